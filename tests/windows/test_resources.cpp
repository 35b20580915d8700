// The program's resources as the windows use them, read from TessaroNotifier.exe and the test
// language library Xx.dll: the dialog templates (walked item by item, and created hidden),
// the icons and their image sizes, the tray images, the alert image strip, the tray menu
// and the manifest.
//
// For a look at the windows: run this binary with "--child ShowDialogs" in the sandbox; it
// shows the three dialogs, creates shot.ready beside itself and waits for shot.done.
#include <windows.h>

#include <commctrl.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "resources/StringIds.h"
#include "resources/resource.h"
#include "tests/support/ChildScenario.h"

namespace {

// The class name that the main template names and that RegisterMainClass registers. The template
// checks compare it without case, and the created window compares it exactly.
const wchar_t kMainClass[] = L"CLASS_NAME_E9EA2470-3110-4a26-A0F4-261D9E43750A";

std::wstring OwnDir()  // with its trailing backslash
{
    wchar_t sz[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring path(sz, n);
    // rfind finds the last backslash and the +1 keeps it, so "dir\x.exe" gives "dir\". With no
    // backslash at all, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.rfind(L'\\') + 1);
}

std::wstring ProgramPath()
{
    // The executable is looked for two directories above the folder that holds this test binary.
    return OwnDir() + L"..\\..\\TessaroNotifier.exe";
}

HMODULE LoadResources(const std::wstring& path)
{
    // Loading as a data file and image resource runs nothing in the module and only exposes its
    // resources. On failure the handle is null, which ResourceBytes turns into empty bytes.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

// Loaded once for the whole run; the process ends with them.
HMODULE Program()
{
    // A function-local static: the first caller loads the module, every later caller gets the same
    // handle, and it is never freed.
    static const HMODULE s_h = LoadResources(ProgramPath());
    return s_h;
}
HMODULE Library()
{
    static const HMODULE s_h = LoadResources(OwnDir() + L"Xx.dll");
    return s_h;
}

// A string of the language library, empty when it is missing.
std::wstring LibraryString(UINT nId)
{
    const wchar_t* pszText = nullptr;
    // With a buffer length of 0, LoadStringW stores a pointer to the resource's own text in
    // pszText and returns its length. That text is not NUL-terminated, so the string is built from
    // the count.
    const int nChars = LoadStringW(Library(), nId, reinterpret_cast<LPWSTR>(&pszText), 0);
    return nChars > 0 ? std::wstring(pszText, static_cast<size_t>(nChars)) : std::wstring();
}

// Raw bytes of a resource, empty when it is missing.
struct Bytes {
    // Points into the loaded module's image, so it stays valid while the module is loaded, which
    // for Program and Library is the whole run.
    const uint8_t* p = nullptr;
    size_t n = 0;
};
Bytes ResourceBytes(HMODULE hModule, LPCWSTR type, LPCWSTR name)
{
    Bytes bytes;
    // Each step runs only if the one before it succeeded, so a null module, a missing resource or
    // a failed load all leave p null and n 0.
    HRSRC hInfo = hModule ? FindResourceW(hModule, name, type) : nullptr;
    HGLOBAL hData = hInfo ? LoadResource(hModule, hInfo) : nullptr;
    if (hData) {
        bytes.p = static_cast<const uint8_t*>(LockResource(hData));
        // The size is taken only once the lock gave a pointer, so n is never nonzero while p is
        // null.
        bytes.n = bytes.p ? SizeofResource(hModule, hInfo) : 0;
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------
// Dialog templates (the extended format), read with every step bounded by the resource size.

struct DialogItem {
    int nId = 0;
    DWORD nStyle = 0, nExStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring strClass;  // predefined classes by name
    std::wstring strText;   // an ordinal as "#n"
};

// bValid is true only when the template had the extended header and every read stayed within the
// resource.
struct DialogTemplate {
    bool bValid = false;
    DWORD nStyle = 0, nExStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring strMenu, strClass, strCaption, strFace;
    WORD nPointSize = 0;
    std::vector<DialogItem> items;
};

// Reads fields in order from a resource's bytes. A read that would run past the end sets m_bOk
// false and returns a zero value without moving. m_bOk is never set back, so one failed read marks
// the whole parse as cut short, even if later, smaller reads fit.
class Reader {
public:
    Reader(Bytes bytes) : m_bytes(bytes) {}
    bool Ok() const { return m_bOk; }
    template <typename T>
    T Get()
    {
        T value{};
        // For example, with n = 10 and m_nAt = 8, Get<DWORD> needs 12 bytes and fails, while
        // Get<WORD> needs exactly 10 and succeeds.
        if (m_nAt + sizeof(T) > m_bytes.n) {
            m_bOk = false;
            return value;
        }
        // memcpy rather than a pointer cast, because fields inside a template need not be aligned
        // for T.
        memcpy(&value, m_bytes.p + m_nAt, sizeof(T));
        m_nAt += sizeof(T);
        return value;
    }
    std::wstring String()
    {
        std::wstring s;
        // Stops at the terminating NUL, which is consumed but not added, or at the first failed
        // read.
        for (wchar_t c = Get<wchar_t>(); m_bOk && c; c = Get<wchar_t>())
            s += c;
        return s;
    }
    // A name or ordinal field: nothing, 0xFFFF and a number, or a string.
    std::wstring NameOrOrdinal()
    {
        const WORD w = Get<WORD>();
        if (w == 0)
            return L"";
        if (w == 0xFFFF)
            return L"#" + std::to_wstring(Get<WORD>());
        // The WORD was the first character of a string, so the position steps back to read it
        // again as part of the text.
        m_nAt -= sizeof(WORD);
        return String();
    }
    // Rounds the position up to a multiple of n: with n = 4, 37 becomes 40 and 40 stays 40. It may
    // move past the end, in which case the next Get fails.
    void Align(size_t n) { m_nAt = (m_nAt + n - 1) / n * n; }
    // No bounds check here; the following Align and Get calls detect an overrun.
    void Skip(size_t n) { m_nAt += n; }

private:
    Bytes m_bytes;
    size_t m_nAt = 0;
    bool m_bOk = true;
};

// Maps the ordinals 0x80 to 0x85 ("#128" to "#133"), the predefined control classes of dialog
// templates, to these names in order, so "#130" becomes "Static". Any other text is returned
// unchanged.
std::wstring PredefinedClass(const std::wstring& strClass)
{
    static const wchar_t* const s_names[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar", L"ComboBox"};
    for (int i = 0; i < 6; ++i)
        if (strClass == L"#" + std::to_wstring(0x80 + i))
            return s_names[i];
    return strClass;
}

DialogTemplate ReadDialog(HMODULE hModule, int nId)
{
    DialogTemplate t;
    Reader r(ResourceBytes(hModule, RT_DIALOG, MAKEINTRESOURCEW(nId)));
    // The extended format starts with version 1 and signature 0xFFFF; anything else leaves bValid
    // false. A missing resource fails its first read and returns 0, so it lands here too. The ||
    // skips the second read when the version is wrong.
    if (r.Get<WORD>() != 1 || r.Get<WORD>() != 0xFFFF)
        return t;
    r.Get<DWORD>();  // help id
    t.nExStyle = r.Get<DWORD>();
    t.nStyle = r.Get<DWORD>();
    // Read before the coordinates because the header stores it there; the item loop below uses it
    // as its bound.
    const WORD nItems = r.Get<WORD>();
    t.x = r.Get<short>(), t.y = r.Get<short>(), t.cx = r.Get<short>(), t.cy = r.Get<short>();
    t.strMenu = r.NameOrOrdinal();
    t.strClass = r.NameOrOrdinal();
    t.strCaption = r.String();
    // DS_SHELLFONT includes DS_SETFONT, so every case here carries this font block. Without the
    // flag, the header ends after the caption.
    if (t.nStyle & DS_SETFONT) {
        t.nPointSize = r.Get<WORD>();
        r.Get<WORD>();  // weight
        r.Get<BYTE>();  // italic
        r.Get<BYTE>();  // character set
        t.strFace = r.String();
    }
    // The loop stops at the first item that ran out of bytes, so a truncated template is not
    // walked to its full count.
    for (WORD i = 0; i < nItems && r.Ok(); ++i) {
        // Each item starts on a 4-byte boundary counted from the start of the resource, after the
        // previous item's text or creation data.
        r.Align(4);
        DialogItem item;
        r.Get<DWORD>();  // help id
        item.nExStyle = r.Get<DWORD>();
        item.nStyle = r.Get<DWORD>();
        item.x = r.Get<short>(), item.y = r.Get<short>(), item.cx = r.Get<short>(), item.cy = r.Get<short>();
        item.nId = static_cast<int>(r.Get<DWORD>());
        item.strClass = PredefinedClass(r.NameOrOrdinal());
        item.strText = r.NameOrOrdinal();
        // The WORD gives the byte count of the creation data that follows. Skipping it lands on
        // the padding before the next item.
        r.Skip(r.Get<WORD>());  // creation data
        t.items.push_back(item);
    }
    // One overrun anywhere leaves bValid false, which the tests report as missing or cut short.
    t.bValid = r.Ok();
    return t;
}

bool SameText(const std::wstring& a, const std::wstring& b)
{
    // Case-insensitive, so a class stored as "STATIC" matches "Static".
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// ---------------------------------------------------------------------------------------
// What the templates must hold.

// Style bits checked on every item; each row gives their exact value.
constexpr DWORD kStaticBits =
    SS_TYPEMASK | SS_NOTIFY | SS_REALSIZEIMAGE | SS_CENTERIMAGE | SS_NOPREFIX | WS_VISIBLE | WS_BORDER;
constexpr DWORD kEditBits = ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_VISIBLE;
constexpr DWORD kListBits = LVS_TYPEMASK | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_VISIBLE;
// For buttons, BS_TYPEMASK holds the button type. The same low bits are compared for the link and
// progress rows, where they must be clear.
constexpr DWORD kOtherBits = BS_TYPEMASK | WS_BORDER | WS_VISIBLE;

// Row values are compared with item.nStyle & nBits. For IDC_SMS_TITLE under kStaticBits, the
// masked bits must be exactly SS_LEFT, WS_VISIBLE and SS_NOTIFY. An added SS_NOPREFIX or WS_BORDER
// fails, while WS_GROUP or WS_TABSTOP, outside the mask, are ignored. SS_LEFT is 0, so the type
// bits must all be clear.
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kRight = SS_RIGHT | WS_VISIBLE;
constexpr DWORD kCentred = SS_CENTER | WS_VISIBLE;
// SS_ICON lies within SS_TYPEMASK, so an icon row also fails if the template gave another static
// type.
constexpr DWORD kIcon = SS_ICON | WS_VISIBLE;

// One expected item. Rows must follow the template's own item order, because the tests compare
// item i with row i.
struct ExpectedItem {
    int nId;
    const wchar_t* pszClass;
    DWORD nBits;  // which style bits to compare
    // The value that item.nStyle & nBits must equal exactly.
    DWORD nStyle;
    short x, y, cx, cy;
    const wchar_t* pszText;  // template text of the program; "#n" an icon id
};

// Labels that show the router's or a server's text draw "&" as itself (SS_NOPREFIX): the
// sender, the time, the status line with the operator's name, the downloaded file's name.
const ExpectedItem kMainItems[] = {
    {IDC_SMS_TITLE, L"Static", kStaticBits, kLabel | SS_NOTIFY, 7, 7, 79, 8, L"SMS Messages"},
    {IDC_SMS_COUNTER, L"Static", kStaticBits, kRight, 75, 7, 98, 8, L"-"},
    {IDC_SMS_PREV, L"Static", kStaticBits, kIcon | SS_NOTIFY | SS_REALSIZEIMAGE, 176, 8, 20, 20, L"#137"},
    {IDC_SMS_NEXT, L"Static", kStaticBits, kIcon | SS_NOTIFY | SS_REALSIZEIMAGE, 186, 8, 20, 20, L"#138"},
    {IDC_SMS_ICON, L"Static", kStaticBits, kIcon | SS_NOTIFY, 7, 20, 20, 20, L"#139"},
    {IDC_SMS_SENDER, L"Static", kStaticBits, kLabel | SS_NOTIFY | SS_NOPREFIX, 34, 19, 85, 8, L"-"},
    {IDC_SMS_TIME, L"Static", kStaticBits, kRight | SS_NOTIFY | SS_NOPREFIX, 110, 19, 91, 8, L"-"},
    {IDC_SMS_TEXT, L"Edit", kEditBits, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_VISIBLE, 33, 30, 168,
     47, L""},
    {IDC_CALLS_TITLE, L"Static", kStaticBits, kLabel | SS_NOTIFY, 7, 85, 86, 8, L"Missed Calls"},
    {IDC_CALLS_COUNTER, L"Static", kStaticBits, kRight, 104, 85, 96, 8, L""},
    {IDC_CALLS_ICON, L"Static", kStaticBits, kIcon | SS_NOTIFY, 7, 99, 20, 20, L"#140"},
    {IDC_CALLS_LIST, L"SysListView32", kListBits,
     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_VISIBLE, 33, 96, 168, 51, L""},
    {IDC_STATUS_TITLE, L"Static", kStaticBits, kLabel | SS_NOTIFY, 7, 155, 100, 8, L"Device Status"},
    {IDC_SIGNAL_ICON, L"Static", kStaticBits, kIcon | SS_NOTIFY | SS_REALSIZEIMAGE, 180, 157, 20, 20, L"#133"},
    {IDC_STATUS_LINE, L"Static", kStaticBits, kLabel | SS_NOPREFIX, 7, 169, 169, 8, L"-"},
    {IDC_NO_CONNECTION, L"Static", kStaticBits, kCentred, 7, 169, 194, 8, L"No connection to the router"},
    {IDC_USERS, L"Static", kStaticBits, kLabel, 7, 180, 100, 8, L"-"},
    {IDC_TECHNOLOGY, L"Static", kStaticBits, kRight, 153, 180, 48, 8, L"-"},
    {IDC_UPDATE_TITLE, L"Static", kStaticBits, kLabel | SS_NOTIFY, 7, 193, 61, 8, L"Upgrade"},
    {IDC_UPDATE_LINK, L"SysLink", kOtherBits, WS_VISIBLE, 7, 205, 196, 17, L"-"},
};

// IDC_STATIC rows are checked here by position but skipped when CreatedDialogTest looks controls
// up by id.
const ExpectedItem kAboutItems[] = {
    {IDC_STATIC, L"Static", kStaticBits, kIcon, 14, 14, 20, 20, L"#128"},
    {IDC_ABOUT_NAME, L"Static", kStaticBits, kLabel | SS_NOPREFIX, 48, 11, 166, 8, L"-"},
    {IDC_ABOUT_VERSION, L"Static", kStaticBits, kLabel, 48, 23, 166, 8, L"-"},
    {IDC_ABOUT_COPYRIGHT, L"Static", kStaticBits, kLabel, 48, 35, 166, 16, L"  "},
    {IDOK, L"Button", kOtherBits, BS_DEFPUSHBUTTON | WS_VISIBLE, 164, 51, 50, 14, L"OK"},
};

// The transfer label and the progress bar are listed without WS_VISIBLE, so both must start
// hidden. The progress bar shares its place, 11,42, with the prompt.
const ExpectedItem kUpdaterItems[] = {
    {IDOK, L"Button", kOtherBits, BS_DEFPUSHBUTTON | WS_VISIBLE, 168, 64, 50, 14, L"OK"},
    {IDCANCEL, L"Button", kOtherBits, BS_PUSHBUTTON | WS_VISIBLE, 220, 64, 50, 14, L"Cancel"},
    {IDC_STATIC, L"Button", kOtherBits, BS_GROUPBOX | WS_VISIBLE, 7, 3, 263, 58, L""},
    {IDC_UPDATER_DOWNLOADING, L"Static", kStaticBits, kLabel, 11, 11, 142, 8, L" "},
    {IDC_UPDATER_FILE_NAME, L"Static", kStaticBits, kLabel | SS_NOPREFIX, 158, 11, 106, 8, L"-"},
    {IDC_UPDATER_TRANSFER_LABEL, L"Static", kStaticBits, SS_LEFT, 11, 11, 107, 8, L" "},
    {IDC_UPDATER_SIZE_LABEL, L"Static", kStaticBits, kLabel, 11, 23, 142, 8, L" "},
    {IDC_UPDATER_SIZE, L"Static", kStaticBits, kLabel, 158, 23, 105, 8, L"-"},
    {IDC_UPDATER_STATUS, L"Static", kStaticBits, kCentred, 11, 32, 256, 8, L" "},
    {IDC_UPDATER_PROGRESS, L"msctls_progress32", kOtherBits, WS_BORDER, 11, 42, 256, 14, L""},
    {IDC_UPDATER_PROMPT, L"Static", kStaticBits, kLabel, 11, 42, 256, 8, L" "},
};

// An empty pszClass means the template names no class. The created window then gets the standard
// dialog class, which CreatedDialogTest does not check.
struct DialogCase {
    const char* pszName;
    int nId;
    DWORD nStyle;  // exact window style
    DWORD nExStyle;
    // The template size in dialog units, which CreatedDialogTest maps to pixels.
    short cx, cy;
    const wchar_t* pszClass;
    const wchar_t* pszCaption;
    const ExpectedItem* pItems;
    size_t nItems;
};

// The About caption keeps its "%s" exactly as the template stores it, and it is compared
// literally.
const DialogCase kDialogs[] = {
    {"Main", IDD_MAIN, DS_SHELLFONT | WS_POPUP | WS_BORDER | WS_SYSMENU, WS_EX_TOOLWINDOW, 208, 225, kMainClass, L"",
     kMainItems, std::size(kMainItems)},
    {"About", IDD_ABOUTBOX, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 221, 72, L"",
     L"About %s", kAboutItems, std::size(kAboutItems)},
    {"Updater", IDD_UPDATER, DS_SHELLFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 277, 85,
     L"", L"Live Update", kUpdaterItems, std::size(kUpdaterItems)},
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const DialogCase& c)
{
    return os << c.pszName;
}

// ---------------------------------------------------------------------------------------

class DialogTemplateTest : public testing::TestWithParam<DialogCase> {};

TEST_P(DialogTemplateTest, ProgramTemplateHasThePlacesKindsAndStylesOfItsControls)
{
    const DialogCase& c = GetParam();
    const DialogTemplate t = ReadDialog(Program(), c.nId);
    ASSERT_TRUE(t.bValid) << "template " << c.nId << " missing or cut short";
    EXPECT_EQ(t.nStyle, c.nStyle) << std::hex << t.nStyle;
    EXPECT_EQ(t.nExStyle, static_cast<DWORD>(c.nExStyle));
    // A template without WS_VISIBLE creates windows that stay hidden until shown.
    EXPECT_FALSE(t.nStyle & WS_VISIBLE);
    EXPECT_EQ(t.cx, c.cx);
    EXPECT_EQ(t.cy, c.cy);
    EXPECT_EQ(t.nPointSize, 8);
    EXPECT_EQ(t.strFace, L"MS Shell Dlg");
    EXPECT_EQ(t.strMenu, L"");
    // The resource compiler stores class names in capitals; window classes match without case.
    EXPECT_TRUE(SameText(t.strClass, c.pszClass)) << t.strClass;
    EXPECT_EQ(t.strCaption, c.pszCaption);

    // ASSERT rather than EXPECT, so the index loop below never reads past either list.
    ASSERT_EQ(t.items.size(), c.nItems);
    for (size_t i = 0; i < c.nItems; ++i) {
        const ExpectedItem& e = c.pItems[i];
        const DialogItem& item = t.items[i];
        SCOPED_TRACE(testing::Message() << "item " << i << ", id " << e.nId);
        EXPECT_EQ(item.nId, e.nId);
        EXPECT_TRUE(SameText(item.strClass, e.pszClass)) << item.strClass;
        // Only the bits in the row's mask take part, as in the kLabel example.
        EXPECT_EQ(item.nStyle & e.nBits, e.nStyle) << std::hex << item.nStyle;
        EXPECT_TRUE(item.nStyle & WS_CHILD);
        EXPECT_EQ(item.nExStyle, 0u);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
        EXPECT_EQ(item.strText, e.pszText);
    }
}

// A language library replaces the templates wholesale, so its copies must keep the layout.
TEST_P(DialogTemplateTest, LanguageLibraryCopyKeepsTheLayoutWithItsOwnTexts)
{
    const DialogCase& c = GetParam();
    const DialogTemplate program = ReadDialog(Program(), c.nId);
    const DialogTemplate library = ReadDialog(Library(), c.nId);
    ASSERT_TRUE(program.bValid);
    ASSERT_TRUE(library.bValid) << "Xx.dll lacks template " << c.nId;
    // Styles and sizes are compared exactly, not through a mask, so any change to the program's
    // template must be copied into the library's.
    EXPECT_EQ(library.nStyle, program.nStyle);
    EXPECT_EQ(library.nExStyle, program.nExStyle);
    EXPECT_EQ(library.cx, program.cx);
    EXPECT_EQ(library.cy, program.cy);
    EXPECT_EQ(library.strFace, program.strFace);
    EXPECT_EQ(library.nPointSize, program.nPointSize);
    EXPECT_EQ(library.strClass, program.strClass);
    // Main's caption is empty and skips this check. "About %s" must read "[Xx] About %s".
    if (!program.strCaption.empty()) {
        EXPECT_EQ(library.strCaption, L"[Xx] " + program.strCaption);
    }
    ASSERT_EQ(library.items.size(), program.items.size());
    for (size_t i = 0; i < program.items.size(); ++i) {
        const DialogItem& p = program.items[i];
        const DialogItem& l = library.items[i];
        SCOPED_TRACE(testing::Message() << "id " << p.nId);
        EXPECT_EQ(l.nId, p.nId);
        EXPECT_EQ(l.strClass, p.strClass);
        EXPECT_EQ(l.nStyle, p.nStyle);
        EXPECT_EQ(l.x, p.x);
        EXPECT_EQ(l.y, p.y);
        EXPECT_EQ(l.cx, p.cx);
        EXPECT_EQ(l.cy, p.cy);
        // Empty texts and ordinals such as "#137" must be identical; only real text carries the
        // prefix.
        if (p.strText.empty() || p.strText[0] == L'#') {
            EXPECT_EQ(l.strText, p.strText);
        } else if (c.nId == IDD_MAIN && p.nId == IDC_STATUS_TITLE) {
            // Fitted to this text once and then given string 2506 unfitted: the library's
            // own heading, as the program's is its string.
            EXPECT_EQ(l.strText, LibraryString(IDS_DEVICE_STATUS));
        } else {
            // For example, "SMS Messages" must read "[Xx] SMS Messages".
            EXPECT_EQ(l.strText, L"[Xx] " + p.strText);
        }
    }
}

// Instances are named after pszName, for example
// Resources/DialogTemplateTest.LanguageLibraryCopyKeepsTheLayoutWithItsOwnTexts/Main.
INSTANTIATE_TEST_SUITE_P(Resources, DialogTemplateTest, testing::ValuesIn(kDialogs),
                         [](const testing::TestParamInfo<DialogCase>& info) { return info.param.pszName; });

// ---------------------------------------------------------------------------------------
// Dialogs created from the templates, in the activation context of the program's manifest
// (the link control exists only in common controls 6).

INT_PTR CALLBACK QuietDialogProc(HWND, UINT nMsg, WPARAM, LPARAM)
{
    // TRUE for WM_INITDIALOG lets the dialog manager set the default focus. FALSE for every other
    // message leaves it to default dialog handling, so the dialogs run with none of the program's
    // behaviour.
    return nMsg == WM_INITDIALOG;
}

class ProgramContext {
public:
    // Builds an activation context from the program's own manifest resource, activates it on this
    // thread, then registers the link, list view and progress classes under it. Ready is true only
    // if all three steps succeed.
    ProgramContext()
    {
        const std::wstring path = ProgramPath();
        ACTCTXW ctx = {};
        ctx.cbSize = sizeof(ctx);
        ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        ctx.lpSource = path.c_str();
        // Resource id 1 is the manifest an executable uses for its own process, the same one the
        // manifest test reads.
        ctx.lpResourceName = MAKEINTRESOURCEW(1);
        m_hContext = CreateActCtxW(&ctx);
        // Read at once, before later calls can overwrite it; it is the reason reported when
        // creation failed.
        m_nError = GetLastError();
        if (m_hContext != INVALID_HANDLE_VALUE && ActivateActCtx(m_hContext, &m_nCookie)) {
            INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LINK_CLASS | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
            // Runs while the context is active, so the classes come from the common controls
            // version that the manifest resolves.
            m_bReady = InitCommonControlsEx(&icc) != FALSE;
        }
    }
    ~ProgramContext()
    {
        // A cookie of 0 means activation never happened. Only an activated context is deactivated,
        // and that happens before it is released.
        if (m_nCookie)
            DeactivateActCtx(0, m_nCookie);
        if (m_hContext != INVALID_HANDLE_VALUE)
            ReleaseActCtx(m_hContext);
    }
    bool Ready() const { return m_bReady; }
    DWORD Error() const { return m_nError; }
    HANDLE Handle() const { return m_hContext; }

private:
    // CreateActCtxW fails with INVALID_HANDLE_VALUE, not null, so the checks compare against that
    // value.
    HANDLE m_hContext = INVALID_HANDLE_VALUE;
    ULONG_PTR m_nCookie = 0;
    DWORD m_nError = 0;
    bool m_bReady = false;
};

// The main window's class as start-up registers it: a dialog class. Global, because a
// template from a language library is created with the library's instance handle.
bool RegisterMainClass()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    // An earlier test in this process may already have registered the class; it is then reused and
    // registration is skipped.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kMainClass, &wc))
        return true;
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = DefDlgProcW;
    // DefDlgProcW as the window procedure needs DLGWINDOWEXTRA extra bytes for the dialog
    // manager's data.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // COLOR_BTNFACE + 1 is how a system colour is given as a class brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kMainClass;
    return RegisterClassExW(&wc) != 0;
}

std::wstring ClassOf(HWND hWnd)
{
    wchar_t sz[256] = {};
    GetClassNameW(hWnd, sz, 256);
    return sz;
}

std::wstring TextOf(HWND hWnd)
{
    wchar_t sz[256] = {};
    GetWindowTextW(hWnd, sz, 256);
    return sz;
}

SIZE WindowSize(HWND hWnd)
{
    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    // The outer size in pixels, frame included.
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// Each test builds a fresh activation context with the fixture before SetUp and releases it after
// TearDown, so windows are destroyed while their context is still active.
class CreatedDialogTest : public testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_context.Ready()) << "manifest context: error " << m_context.Error();
        ASSERT_TRUE(RegisterMainClass());
    }
    // The module passed becomes the dialog's instance: its template, and the icon ids in its
    // static controls, load from that module.
    HWND Create(HMODULE hModule, int nId)
    {
        HWND hDlg = CreateDialogParamW(hModule, MAKEINTRESOURCEW(nId), nullptr, QuietDialogProc, 0);
        // Every created window is recorded, so TearDown destroys it even when an assertion ends
        // the test early.
        if (hDlg)
            m_windows.push_back(hDlg);
        return hDlg;
    }
    void TearDown() override
    {
        for (HWND h : m_windows)
            DestroyWindow(h);
    }

private:
    ProgramContext m_context;
    std::vector<HWND> m_windows;
};

TEST_P(CreatedDialogTest, CreatesHiddenWithEveryControlAndTheTemplateSize)
{
    const DialogCase& c = GetParam();
    HWND hDlg = Create(Program(), c.nId);
    ASSERT_NE(hDlg, nullptr) << "error " << GetLastError();
    EXPECT_FALSE(IsWindowVisible(hDlg));
    // An empty expected class skips the check. kMainClass is compared exactly because the window
    // reports the name as registered.
    if (*c.pszClass) {
        EXPECT_EQ(ClassOf(hDlg), c.pszClass);
    }
    // Only the tool-window bit is compared; other extended bits of the created window can differ
    // from the template.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hDlg, GWL_EXSTYLE)) & WS_EX_TOOLWINDOW,
              c.nExStyle & WS_EX_TOOLWINDOW);

    // MapDialogRect scales x by the horizontal base unit over 4 and y by the vertical base unit
    // over 8, using the dialog's font. At a horizontal base unit of 6, Main's 208 units become 312
    // pixels. The client area must match, since frames and captions add to the outer size.
    RECT units = {0, 0, c.cx, c.cy};
    ASSERT_TRUE(MapDialogRect(hDlg, &units));
    RECT client = {};
    GetClientRect(hDlg, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);

    for (size_t i = 0; i < c.nItems; ++i) {
        const ExpectedItem& e = c.pItems[i];
        if (e.nId == IDC_STATIC)
            continue;
        SCOPED_TRACE(testing::Message() << "id " << e.nId);
        HWND hItem = GetDlgItem(hDlg, e.nId);
        ASSERT_NE(hItem, nullptr);
        EXPECT_TRUE(SameText(ClassOf(hItem), e.pszClass)) << ClassOf(hItem);
        // Checked on each child: the hidden dialog leaves each child's own WS_VISIBLE bit as the
        // template set it.
        EXPECT_EQ(GetWindowLongPtrW(hItem, GWL_STYLE) & WS_VISIBLE, static_cast<LONG_PTR>(e.nStyle & WS_VISIBLE));
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, CreatedDialogTest, testing::ValuesIn(kDialogs),
                         [](const testing::TestParamInfo<DialogCase>& info) { return info.param.pszName; });

// Reuses the parameterised fixture's SetUp and Create, without a parameter, for checks on the main
// dialog alone.
class MainDialogTest : public CreatedDialogTest {};

// The icon labels size themselves to their images: the arrows stay small enough to stand
// side by side, the others show 32 by 32.
TEST_F(MainDialogTest, IconLabelsShowTheirImagesAtTheirSizes)
{
    HWND hDlg = Create(Program(), IDD_MAIN);
    ASSERT_NE(hDlg, nullptr);
    // Each expected size equals the first, smallest image listed for that icon in the icon test.
    const struct {
        int nId;
        LONG cx, cy;
    } rows[] = {
        {IDC_SMS_PREV, 6, 9},     {IDC_SMS_NEXT, 6, 9},      {IDC_SMS_ICON, 32, 32},
        {IDC_CALLS_ICON, 32, 32}, {IDC_SIGNAL_ICON, 32, 32},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nId);
        HWND hItem = GetDlgItem(hDlg, row.nId);
        ASSERT_NE(hItem, nullptr);
        // STM_GETICON returns the icon the static control holds; 0 means nothing was loaded for
        // the template's icon id.
        EXPECT_NE(SendMessageW(hItem, STM_GETICON, 0, 0), 0);
        const SIZE size = WindowSize(hItem);
        EXPECT_EQ(size.cx, row.cx);
        EXPECT_EQ(size.cy, row.cy);
    }
    RECT prev = {}, next = {};
    GetWindowRect(GetDlgItem(hDlg, IDC_SMS_PREV), &prev);
    GetWindowRect(GetDlgItem(hDlg, IDC_SMS_NEXT), &next);
    // The arrows sit 10 dialog units apart (176 and 186). At a horizontal base unit of 6 that is
    // 15 pixels, room for 6-pixel arrows but not for 32-pixel icons.
    EXPECT_LT(prev.right, next.left) << "the paging arrows overlap";
}

TEST_F(MainDialogTest, LanguageLibraryTemplateCreatesWithItsTextsAndIcons)
{
    HWND hDlg = Create(Library(), IDD_MAIN);
    ASSERT_NE(hDlg, nullptr) << "error " << GetLastError();
    // The exact name shows that the library's template names the class the program registers.
    EXPECT_EQ(ClassOf(hDlg), kMainClass);
    EXPECT_EQ(TextOf(GetDlgItem(hDlg, IDC_SMS_TITLE)), L"[Xx] SMS Messages");
    EXPECT_EQ(TextOf(GetDlgItem(hDlg, IDC_NO_CONNECTION)), L"[Xx] No connection to the router");
    // These icons load from the library's module, since the dialog was created with its handle.
    for (int nId : {IDC_SMS_PREV, IDC_SMS_NEXT, IDC_SMS_ICON, IDC_CALLS_ICON, IDC_SIGNAL_ICON}) {
        SCOPED_TRACE(nId);
        EXPECT_NE(SendMessageW(GetDlgItem(hDlg, nId), STM_GETICON, 0, 0), 0) << "icon missing from Xx.dll";
    }
}

// ---------------------------------------------------------------------------------------
// Icons.

struct IconEntry {
    // One entry of an icon group: width and height in pixels, bits per pixel, and the id of the
    // RT_ICON resource holding that image.
    int cx, cy, nBits, nId;
};

// A group is a 6-byte header whose count sits in bytes 4 and 5, followed by 14-byte entries. A
// missing group, or one shorter than the header, gives an empty list.
std::vector<IconEntry> IconImages(HMODULE hModule, int nGroup)
{
    std::vector<IconEntry> entries;
    const Bytes b = ResourceBytes(hModule, RT_GROUP_ICON, MAKEINTRESOURCEW(nGroup));
    if (b.n < 6)
        return entries;
    const WORD nCount = b.p[4] | (b.p[5] << 8);
    // Stops at the count or at the first entry that would not fit: a count of 5 needs 6 + 5 × 14 =
    // 76 bytes.
    for (WORD i = 0; i < nCount && 6 + 14u * (i + 1) <= b.n; ++i) {
        const uint8_t* e = b.p + 6 + 14 * i;
        // Byte 0 is the width and byte 1 the height, where 0 stands for 256. Bytes 6–7 hold the
        // bit count and bytes 12–13 the image id, both little-endian.
        entries.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[6] | (e[7] << 8), e[12] | (e[13] << 8)});
    }
    return entries;
}

// nFirst to nLast is an inclusive id range; each id in it must be an icon with exactly these
// images.
struct IconCase {
    int nFirst, nLast;
    std::vector<std::pair<int, int>> sizes;  // every image of the icon, in file order
};

TEST(IconTest, EveryIconHasItsImageSizesInFullColourAndLoadsAt16And32)
{
    const IconCase cases[] = {
        // At the sizes they are shown at at 96, 120, 144 and 192 DPI.
        {IDI_APP, IDI_APP, {{16, 16}, {20, 20}, {24, 24}, {32, 32}, {48, 48}}},
        {IDI_SIGNAL_0, IDI_SIGNAL_5, {{32, 32}, {40, 40}, {48, 48}, {64, 64}}},
        {IDI_ARROW_PREV, IDI_ARROW_NEXT, {{6, 9}, {8, 11}, {9, 14}, {12, 18}}},
        {IDI_ENVELOPE, IDI_HANDSET, {{32, 32}, {40, 40}, {48, 48}, {64, 64}}},
        {IDI_TRAY_UNSEEN_0, IDI_TRAY_NONE, {{16, 16}, {20, 20}, {24, 24}, {32, 32}}},
    };
    ASSERT_NE(Program(), nullptr);
    for (const IconCase& c : cases) {
        for (int nId = c.nFirst; nId <= c.nLast; ++nId) {
            SCOPED_TRACE(nId);
            const std::vector<IconEntry> images = IconImages(Program(), nId);
            // Every id in the range is checked, so a gap in the ids fails here with an empty list.
            ASSERT_EQ(images.size(), c.sizes.size());
            for (size_t i = 0; i < images.size(); ++i) {
                EXPECT_EQ(images[i].cx, c.sizes[i].first);
                EXPECT_EQ(images[i].cy, c.sizes[i].second);
                // Each image must be 32 bits per pixel, the form with an alpha channel.
                EXPECT_EQ(images[i].nBits, 32);
            }
            for (int nSize : {16, 32}) {
                // A null handle means no image of the group could be loaded at that size.
                HANDLE hIcon = LoadImageW(Program(), MAKEINTRESOURCEW(nId), IMAGE_ICON, nSize, nSize, 0);
                EXPECT_NE(hIcon, nullptr) << "at " << nSize;
                if (hIcon)
                    DestroyIcon(static_cast<HICON>(hIcon));
            }
        }
    }
}

// Pixels of an icon's 16 by 16 image, top row first, as BGRA words.
std::vector<uint32_t> TrayPixels(int nId)
{
    // Finds the 16-pixel-wide image through its group. Its RT_ICON data is a 40-byte
    // BITMAPINFOHEADER followed by 32-bit pixels.
    std::vector<uint32_t> pixels;
    for (const IconEntry& e : IconImages(Program(), nId)) {
        if (e.cx != 16)
            continue;
        const Bytes b = ResourceBytes(Program(), RT_ICON, MAKEINTRESOURCEW(e.nId));
        // Image data shorter than 40 + 1024 bytes ends the search, so the caller gets fewer than
        // 256 pixels and its size assertion fails.
        if (b.n < 40 + 16 * 16 * 4)
            break;
        // Rows are stored bottom-up, so y runs from 15 down to return the top row first.
        for (int y = 15; y >= 0; --y)
            for (int x = 0; x < 16; ++x) {
                uint32_t v;
                memcpy(&v, b.p + 40 + (y * 16 + x) * 4, 4);
                pixels.push_back(v);
            }
    }
    return pixels;
}

// The attention images are the plain ones with the spark added in the top-left corner.
TEST(IconTest, TrayAttentionImagesAddOnlyTheMarkToDistinctPlainImages)
{
    // Only the top-left 7 by 7 pixels, 49 of 256, may differ between a plain image and its marked
    // one.
    const int kCorner = 7;
    std::vector<std::vector<uint32_t>> plains;
    // Pairs IDI_TRAY_0 + k with IDI_TRAY_UNSEEN_0 + k, so both runs of ids must be consecutive.
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(IDI_TRAY_0 + k);
        const std::vector<uint32_t> plain = TrayPixels(IDI_TRAY_0 + k);
        const std::vector<uint32_t> marked = TrayPixels(IDI_TRAY_UNSEEN_0 + k);
        ASSERT_EQ(plain.size(), 256u);
        ASSERT_EQ(marked.size(), 256u);
        int nCornerChanges = 0;
        for (int i = 0; i < 256; ++i) {
            // i / 16 is the row and i % 16 the column, so pixel 35, at column 3 of row 2, lies in
            // the corner.
            if (i / 16 < kCorner && i % 16 < kCorner)
                nCornerChanges += plain[i] != marked[i];
            else
                EXPECT_EQ(plain[i], marked[i]) << "pixel " << i % 16 << "," << i / 16;
        }
        // The mark must change more than 10 of the 49 corner pixels.
        EXPECT_GT(nCornerChanges, 10);
        // Each plain image is compared with all earlier ones, so no two of the seven may be
        // identical.
        for (const auto& other : plains)
            EXPECT_NE(plain, other);
        plains.push_back(plain);
    }
}

TEST(IconTest, LanguageLibraryCarriesTheWindowIconsButNoTrayImages)
{
    ASSERT_NE(Library(), nullptr);
    for (int nId : {IDI_APP, IDI_SIGNAL_0, IDI_SIGNAL_5, IDI_ARROW_PREV, IDI_ARROW_NEXT, IDI_ENVELOPE, IDI_HANDSET})
        EXPECT_FALSE(IconImages(Library(), nId).empty()) << nId;
    // An empty list means the group is absent from the library.
    EXPECT_TRUE(IconImages(Library(), IDI_TRAY_NONE).empty());
}

// ---------------------------------------------------------------------------------------
// The alert image strip.

TEST(BitmapTest, AlertStripHoldsFourImagesOnItsTransparentGrey)
{
    // LR_CREATEDIBSECTION keeps the image as a DIB section whose pixels are readable through
    // bmBits.
    HBITMAP hBitmap = static_cast<HBITMAP>(
        LoadImageW(Program(), MAKEINTRESOURCEW(IDB_ALERT_IMAGES), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(hBitmap, nullptr);
    DIBSECTION dib = {};
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so this also proves the flag
    // took effect.
    ASSERT_EQ(GetObjectW(hBitmap, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
    EXPECT_EQ(dib.dsBm.bmWidth, 128);
    // A 128-by-32 strip holds four 32-by-32 images side by side.
    EXPECT_EQ(dib.dsBm.bmHeight, 32);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 24);
    const uint8_t* pBits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
    auto grey = [&](int x, int y) {  // bottom-up rows of 3-byte pixels
        // Rows are bottom-up, so top-down y maps to row 31 - y. bmWidthBytes is the padded row
        // length, 384 bytes for 128 three-byte pixels.
        const uint8_t* p = pBits + (31 - y) * dib.dsBm.bmWidthBytes + 3 * x;
        return p[0] == 192 && p[1] == 192 && p[2] == 192;
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // The top-left and top-right pixels of image k, at x = 32k and 32k + 31, must be the grey.
        EXPECT_TRUE(grey(32 * k, 0));
        EXPECT_TRUE(grey(32 * k + 31, 0));
        int nDrawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                nDrawn += !grey(32 * k + x, y);
        // More than 200 of the image's 1024 pixels must differ from the grey.
        EXPECT_GT(nDrawn, 200) << "image " << k << " is (nearly) empty";
    }
    DeleteObject(hBitmap);
}

// ---------------------------------------------------------------------------------------
// The tray menu.

TEST(MenuTest, TrayMenuHasItsFourCommandsInOrderInBothModules)
{
    const struct {
        UINT nId;
        const wchar_t* pszText;
    } items[] = {
        {ID_TRAY_NOTIFIER_VIEW, L"Notifier View"},
        {ID_TRAY_WEB_VIEW, L"Web View"},
        {IDM_ABOUTBOX, L"About..."},
        {ID_TRAY_EXIT, L"Exit"},
    };
    const struct {
        HMODULE hModule;
        const wchar_t* pszPrefix;
    } modules[] = {{Program(), L""}, {Library(), L"[Xx] "}};
    for (const auto& m : modules) {
        SCOPED_TRACE(testing::Message() << "prefix '" << m.pszPrefix << "'");
        HMENU hMenu = LoadMenuW(m.hModule, MAKEINTRESOURCEW(IDR_TRAY_MENU));
        ASSERT_NE(hMenu, nullptr);
        // The resource is a bar holding a single popup, the menu the tray shows.
        EXPECT_EQ(GetMenuItemCount(hMenu), 1);
        HMENU hPopup = GetSubMenu(hMenu, 0);
        ASSERT_NE(hPopup, nullptr);
        ASSERT_EQ(GetMenuItemCount(hPopup), static_cast<int>(std::size(items)));
        for (int i = 0; i < static_cast<int>(std::size(items)); ++i) {
            wchar_t sz[64] = {};
            // Reading by position checks the order of the items along with their ids.
            GetMenuStringW(hPopup, i, sz, 64, MF_BYPOSITION);
            EXPECT_EQ(GetMenuItemID(hPopup, i), items[i].nId);
            EXPECT_EQ(std::wstring(sz), std::wstring(m.pszPrefix) + items[i].pszText);
        }
        DestroyMenu(hMenu);
    }
}

// ---------------------------------------------------------------------------------------
// The manifest.

TEST(ManifestTest, AsksForCommonControls6PerMonitorDpiAndWindows10)
{
    const Bytes b = ResourceBytes(Program(), RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_GT(b.n, 0u);
    // The manifest is only searched for substrings, so attributes within each snippet must appear
    // in exactly that order and spacing.
    const std::string text(reinterpret_cast<const char*>(b.p), b.n);
    for (const char* psz :
         {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "publicKeyToken=\"6595b64144ccf1df\"",
          ">true/pm</dpiAware>", ">PerMonitorV2, PerMonitor</dpiAwareness>", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
          "level=\"asInvoker\""})
        EXPECT_NE(text.find(psz), std::string::npos) << psz;
}

// The assemblies the context resolved, as encoded identities ("name,attribute=value,...").
std::vector<std::wstring> ContextAssemblies(HANDLE hContext)
{
    std::vector<std::wstring> assemblies;
    SIZE_T nNeeded = 0;
    // The first call, without a buffer, only reports the size needed; the second fills a buffer of
    // that size.
    QueryActCtxW(0, hContext, nullptr, ActivationContextDetailedInformation, nullptr, 0, &nNeeded);
    std::vector<BYTE> info(nNeeded);
    // A size smaller than the header, or a failing second call, gives an empty list.
    if (nNeeded < sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION) ||
        !QueryActCtxW(0, hContext, nullptr, ActivationContextDetailedInformation, info.data(), nNeeded, &nNeeded))
        return assemblies;
    const DWORD nCount = reinterpret_cast<ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(info.data())->ulAssemblyCount;
    for (DWORD i = 1; i <= nCount; ++i) {
        nNeeded = 0;
        // Each assembly is sized and queried the same way; one that fails or has no encoded
        // identity is left out.
        QueryActCtxW(0, hContext, &i, AssemblyDetailedInformationInActivationContext, nullptr, 0, &nNeeded);
        std::vector<BYTE> buffer(nNeeded);
        auto* pAssembly = reinterpret_cast<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
        if (nNeeded >= sizeof(*pAssembly) &&
            QueryActCtxW(0, hContext, &i, AssemblyDetailedInformationInActivationContext, pAssembly, nNeeded,
                         &nNeeded) &&
            pAssembly->lpAssemblyEncodedAssemblyIdentity)
            assemblies.emplace_back(pAssembly->lpAssemblyEncodedAssemblyIdentity);
    }
    return assemblies;
}

// On Windows the link control exists only with common controls 6; Wine has it in any case,
// so the test looks at what the manifest's context resolved rather than at the class.
TEST(ManifestTest, ItsActivationContextResolvesCommonControls6)
{
    ProgramContext context;
    ASSERT_TRUE(context.Ready()) << "error " << context.Error();
    bool bFound = false;
    for (const std::wstring& identity : ContextAssemblies(context.Handle())) {
        // rfind at position 0 can match only at the start, so this tests the identity's name as a
        // prefix.
        if (identity.rfind(L"Microsoft.Windows.Common-Controls,", 0) == 0) {
            bFound = true;
            // Only "6." is required, so any 6.x version passes.
            EXPECT_NE(identity.find(L"version=\"6."), std::wstring::npos) << identity;
        }
    }
    EXPECT_TRUE(bFound);
}

// ---------------------------------------------------------------------------------------
// For screenshots: the three dialogs shown until shot.done appears beside this binary (at
// most two minutes).

TN_CHILD_SCENARIO(ShowDialogs)
{
    ProgramContext context;
    // Exit code 1 means the context or the class failed; 2 means a dialog could not be created.
    if (!context.Ready() || !RegisterMainClass())
        return 1;
    RECT work = {};
    // The work area excludes the taskbar, so dialogs placed at its edges stay fully visible.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const struct {
        int nId;
        bool bRight, bBottom;
    } places[] = {{IDD_MAIN, true, true}, {IDD_ABOUTBOX, false, false}, {IDD_UPDATER, false, true}};
    for (const auto& place : places) {
        HWND hDlg = CreateDialogParamW(Program(), MAKEINTRESOURCEW(place.nId), nullptr, QuietDialogProc, 0);
        if (!hDlg)
            return 2;
        const SIZE size = WindowSize(hDlg);
        // Main goes to the bottom-right corner, About 20 pixels in from the top-left, and Updater
        // to the bottom-left.
        const int x = place.bRight ? work.right - size.cx : work.left + 20;
        const int y = place.bBottom ? work.bottom - size.cy : work.top + 20;
        // SWP_NOSIZE keeps the template size; SWP_SHOWWINDOW shows the hidden dialog.
        SetWindowPos(hDlg, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        UpdateWindow(hDlg);
    }
    const std::wstring ready = OwnDir() + L"shot.ready", done = OwnDir() + L"shot.done";
    // The empty file only signals readiness, so its handle is closed at once.
    CloseHandle(CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const ULONGLONG nEnd = GetTickCount64() + 120000;
    // Messages are pumped so the dialogs keep painting. Each round waits up to 100 ms for input
    // before checking the file and the deadline again.
    while (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < nEnd) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    // Both marker files are removed so the next run starts without them.
    DeleteFileW(ready.c_str());
    DeleteFileW(done.c_str());
    return 0;
}

}  // namespace
