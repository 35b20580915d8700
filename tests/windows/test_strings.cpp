// String lookups against real resource modules: the English table of this binary (built
// from the same list as the program's), the program's own executable, the test language
// library Xx.dll, a malformed block; the title insertion; and start-up's language choice
// with the registry value "AppLang", the library files beside the executable and the
// lines it leaves in "Trace.Log" and the log.
#include <windows.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

#include "core/AppString.h"
#include "core/Log.h"
#include "sys/ResourceModule.h"
#include "sys/StringLoader.h"
#include "sys/SysWrappers.h"
#include "ui/app/LanguageSelection.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// TN_STRING is defined only around the include, so each list line becomes {id, text}, its name
// dropped, and kTable holds the whole list in order.
struct TableString {
    uint32_t nId;
    const wchar_t* pszText;
};
#define TN_STRING(name, id, text) {id, text},
const TableString kTable[] = {
#include "resources/StringTable.inc"
};
#undef TN_STRING

// Opened under HKEY_USERS by the language tests; string 107 of the program must equal it.
const wchar_t kLanguageKey[] = L".DEFAULT\\Software\\Vantrel\\Tessaro Notifier\\ApplicationSettings";

// Filled while CaptureLine is the log sink; each test clears it before the lines it checks.
std::vector<std::wstring> g_logLines;
void CaptureLine(const wchar_t* pszLine)
{
    g_logLines.emplace_back(pszLine);
}

std::wstring OwnDir()  // with its trailing backslash
{
    wchar_t sz[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring path(sz, n);
    return path.substr(0, path.rfind(L'\\') + 1);
}

// Copies the text out while the XBuffer holds it; "(null)" lets a missing string show apart from
// an empty one in a failed check.
std::wstring Take(wchar_t* pszText)  // takes a wrapper buffer; null reads as "(null)"
{
    XBuffer<wchar_t> text(pszText);
    return text ? std::wstring(text.Get()) : std::wstring(L"(null)");
}

std::wstring TracePath()
{
    return OwnDir() + L"Trace.Log";
}

// The messages of "Trace.Log", without their time stamps.
std::vector<std::wstring> TraceMessages()
{
    std::vector<std::wstring> messages;
    // Shared for writing, so it reads while another handle has it open; a missing file gives no
    // messages, as cases with an empty trace expect.
    HANDLE hFile = CreateFileW(TracePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return messages;
    char buffer[16384];
    DWORD nRead = 0;
    // One read of at most 16384 bytes; a longer file would be cut there.
    ReadFile(hFile, buffer, sizeof(buffer), &nRead, nullptr);
    CloseHandle(hFile);
    const std::string text(buffer, nRead);
    // A text ending in '\n' stops with nStart equal to its size, so no empty last message is
    // added.
    for (size_t nStart = 0; nStart < text.size();) {
        size_t nEnd = text.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        const std::string line = text.substr(nStart, nEnd - nStart);
        const size_t nMessage = line.find("]  ");
        // Everything through the bracket and two spaces is dropped: "x]  IsFileExisting failed"
        // gives "IsFileExisting failed"; a line without that mark stays whole.
        messages.emplace_back(line.begin() + (nMessage == std::string::npos ? 0 : nMessage + 3), line.end());
        nStart = nEnd + 1;
    }
    return messages;
}

class ResourceModuleGuard : public testing::Test {
protected:
    // The handle goes back to null, which makes lookups use this binary's English again, before
    // any module it could point at is freed.
    void TearDown() override
    {
        AfxSetResourceHandle(nullptr);
        for (HMODULE h : m_modules)
            FreeLibrary(h);
    }
    HMODULE LoadData(const std::wstring& path)
    {
        // Mapped as data, so its resources can be read and none of its code runs; only modules
        // that loaded are kept for freeing.
        HMODULE h = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (h)
            m_modules.push_back(h);
        return h;
    }

private:
    std::vector<HMODULE> m_modules;
};

// ---------------------------------------------------------------------------------------
// The English table and the lookup.

class StringTableTest : public ResourceModuleGuard {};

TEST_F(StringTableTest, EveryIdOfTheListReadsBackExactlyFromThisModuleAndTheProgram)
{
    // Two levels up from tests/windows is the build directory, where the program is.
    const HMODULE hProgram = LoadData(OwnDir() + L"..\\..\\TessaroNotifier.exe");
    ASSERT_NE(hProgram, nullptr) << "TessaroNotifier.exe not beside the build's tests";
    for (const TableString& s : kTable) {
        SCOPED_TRACE(s.nId);
        EXPECT_EQ(Take(LoadAppString(s.nId)), s.pszText);
        EXPECT_EQ(Take(LoadAppString(hProgram, s.nId)), s.pszText);
    }
    // Written out here rather than taken from the list, so an escape the resource
    // compiler reads differently from the C++ compiler shows.
    EXPECT_EQ(Take(LoadAppString(hProgram, 107)), kLanguageKey);
    const std::wstring str119 = Take(LoadAppString(hProgram, 119));
    EXPECT_EQ(std::count(str119.begin(), str119.end(), L'\n'), 2) << str119;
    EXPECT_EQ(Take(LoadAppString(hProgram, 2500)), L"-");
    EXPECT_EQ(Take(LoadAppString(hProgram, 57344)), L"Tessaro Notifier");
}

TEST_F(StringTableTest, AbsentIdsGiveNoTextWithTheReason)
{
    struct Row {
        uint32_t nId;
        DWORD nError;
    };
    // Strings are stored in blocks of sixteen: 2504 lies in the block of 2496 to 2511, which holds
    // other entries, and 108 shares the block of 96 to 111 with 107.
    const Row rows[] = {
        {2504, ERROR_RESOURCE_NAME_NOT_FOUND},  // empty entry of a present block
        {108, ERROR_RESOURCE_NAME_NOT_FOUND},
        {4000, ERROR_RESOURCE_NAME_NOT_FOUND},  // no such block
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nId);
        // Cleared so a code left by an earlier call cannot pass.
        SetLastError(0);
        EXPECT_EQ(LoadAppString(row.nId), nullptr);
        EXPECT_EQ(GetLastError(), row.nError);
        EXPECT_EQ(AppString(row.nId), L"");
    }
}

TEST_F(StringTableTest, EntryImageIsTheCountFollowedByTheTextInsideTheResource)
{
    const CResolver resolver(AfxGetInstanceHandle());
    // An entry is a WORD count and that many UTF-16 characters with no terminator, so the text is
    // built from the count: 27 is the length of "No connection to the router".
    const WORD* pEntry = GetStringResourceImage(2512, resolver);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry[0], 27);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(pEntry + 1), pEntry[0]), L"No connection to the router");
}

TEST_F(StringTableTest, MalformedBlockIsReportedAndGivesNoText)
{
    // The previous sink is put back at the end; only non-fatal checks come between, so that line
    // is always reached.
    const XLogSinkFn pfnPrevious = XLogSetSink(CaptureLine);
    struct Row {
        uint32_t nId;
        const wchar_t* pszLine;
    };
    // Both IDs lie in the malformed block; each must leave ERROR_INVALID_DATA and exactly one line
    // naming its fault.
    const Row rows[] = {
        {4800, L"GetStringResourceImage: invalid resources [2].\n"},  // truncated inside the entry
        {4801, L"GetStringResourceImage: invalid resources.\n"},      // past the block's end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nId);
        g_logLines.clear();
        EXPECT_EQ(LoadAppString(row.nId), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_THAT(g_logLines, ElementsAre(row.pszLine));
    }
    XLogSetSink(pfnPrevious);
}

TEST_F(StringTableTest, ProgramCarriesItsVersionAndTheCopyrightOfString2502)
{
    const std::wstring path = OwnDir() + L"..\\..\\TessaroNotifier.exe";
    VS_FIXEDFILEINFO info;
    ASSERT_TRUE(XGetFileVersion(path.c_str(), &info));
    // 0x00010000 in the high half is 1.0 and 91 in the low half is 0.91, so both versions read
    // 1.0.0.91.
    EXPECT_EQ(info.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(info.dwProductVersionLS, 91u);
    EXPECT_EQ(info.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(info.dwFileVersionLS, 91u);

    XBuffer<void> block(XGetFileVersionInfo(path.c_str(), nullptr));
    ASSERT_TRUE(block);
    auto value = [&](const wchar_t* pszName) {
        // The version block's strings under US English and the Unicode code page, 0409 and 04b0.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + pszName;
        void* p = nullptr;
        UINT n = 0;
        // A missing value gives "(none)", which no expected text equals.
        if (!VerQueryValueW(block.Get(), query.c_str(), &p, &n) || !p)
            return std::wstring(L"(none)");
        return std::wstring(static_cast<const wchar_t*>(p));
    };
    const HMODULE hProgram = LoadData(path);
    ASSERT_NE(hProgram, nullptr);
    EXPECT_EQ(value(L"LegalCopyright"), Take(LoadAppString(hProgram, 2502)));
    EXPECT_EQ(value(L"CompanyName"), L"Vantrel");
    EXPECT_EQ(value(L"ProductName"), L"Tessaro Notifier");
    EXPECT_EQ(value(L"ProductVersion"), L"1.0.0.91");
}

// What a library has comes from it; what it lacks (one made for an older program) is the
// program's English, so that no label or box is left without its text.
TEST_F(StringTableTest, LanguageLibraryTextsComeFirstAndWhatItLacksIsEnglish)
{
    const HMODULE hXx = LoadData(OwnDir() + L"Xx.dll");
    const HMODULE hSt = LoadData(OwnDir() + L"St.dll");
    ASSERT_NE(hXx, nullptr);
    ASSERT_NE(hSt, nullptr);
    // With a library as resource handle AppString reads it first: 2512 and 2506 come from Xx,
    // while 107, 2529 and 119 are expected as the English texts.
    AfxSetResourceHandle(hXx);
    EXPECT_EQ(AppString(2512), L"[Xx] No connection to the router");
    EXPECT_EQ(AppString(2506), L"[Xx] Ger\u00e4testatus \u2013 \u0237");  // UTF-8 script read as such
    EXPECT_EQ(AppString(107), kLanguageKey);
    // LoadAppString falls back as well: the English text, not null.
    EXPECT_EQ(Take(LoadAppString(2529)), L"Withheld");
    EXPECT_EQ(AppString(119).substr(0, 40), L"You do not have administrator privileges");
    AfxSetResourceHandle(hSt);
    EXPECT_EQ(AppString(2512), L"[St] No connection to the router");
    EXPECT_EQ(AppString(2506), L"Device Status");
    EXPECT_EQ(AppString(57344), L"Tessaro Notifier");
    // Absent from both: still no text.
    SetLastError(0);
    // In neither the library nor the English table, so the fallback still ends without text.
    EXPECT_EQ(LoadAppString(2504), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // A lookup in a named module reads that module alone.
    EXPECT_EQ(LoadAppString(hSt, 2506), nullptr);
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(AppString(2512), L"No connection to the router");
}

TEST_F(StringTableTest, InsertAppTitleReplacesEveryMarkWithTheTitleOfTheCurrentModule)
{
    const HMODULE hXx = LoadData(OwnDir() + L"Xx.dll");
    ASSERT_NE(hXx, nullptr);
    struct Row {
        HMODULE hModule;  // null: this binary's English table
        const wchar_t* pszCaption;
        const wchar_t* pszResult;
    };
    // Every "%s" becomes the title, even several together; "%%", "%d" and a lone "%" stay as
    // written, and an empty caption stays empty.
    const Row rows[] = {
        {nullptr, L"About %s", L"About Tessaro Notifier"},
        {nullptr, L"No mark here", L"No mark here"},
        {nullptr, L"%s, %s%s", L"Tessaro Notifier, Tessaro NotifierTessaro Notifier"},
        {nullptr, L"100%% %d %", L"100%% %d %"},
        {nullptr, L"", L""},
        {hXx, L"About %s", L"About [Xx] Tessaro Notifier"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.pszCaption)));
        AfxSetResourceHandle(row.hModule);
        // A plain top-level STATIC holds the caption; it is destroyed at the end of each row.
        HWND hWnd = CreateWindowExW(0, L"STATIC", row.pszCaption, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hWnd, nullptr);
        EXPECT_TRUE(InsertAppTitle(hWnd));
        EXPECT_EQ(Take(XGetWindowText(hWnd)), row.pszResult);
        DestroyWindow(hWnd);
    }
}

// ---------------------------------------------------------------------------------------
// Language selection at start-up.

enum class LibraryFile { None, CopyOfXx, NotALibrary };
// What the log says of a library that is not loaded.
enum class LoadLine { None, Failed, InvalidName };

// trace lists the messages of "Trace.Log" in order, an empty list meaning no file or no lines.
struct LanguageCase {
    const char* name;
    DWORD nType;              // REG_NONE: no value
    const wchar_t* pszValue;  // the text of REG_SZ and REG_EXPAND_SZ
    const wchar_t* pszFile;   // file placed beside the executable for the case
    LibraryFile file;
    const wchar_t* pszLoaded;  // file name of the library expected loaded; null: English
    LoadLine loadLine;
    std::vector<std::wstring> trace;
    const wchar_t* pszNoConnection = L"No connection to the router";  // string 2512 afterwards
};

// Lets gtest name a failing case by its name instead of printing its bytes.
void PrintTo(const LanguageCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

const wchar_t kEnglishLine[] = L"Default Language English Selected since registry value was empty.";
const wchar_t kNotExisting[] = L"IsFileExisting failed";
const wchar_t kLoadFailed[] = L"LoadLibrary failed [m_hLangDLL is NULL]";
const wchar_t kNoHandle[] = L"AfxSetResourceHandle failed [m_hLangDLL is NULL]";

const wchar_t kXxNoConnection[] = L"[Xx] No connection to the router";

// Only "En" in that exact case means English: "en" is a code and loads en.dll, a copy of Xx.
// Expandable values use the variables SetUp sets, so %TN_TEST_LANGUAGE% becomes Xx and
// %TN_TEST_LANGUAGE_DIR%Xx a full path, which is refused.
const LanguageCase kLanguageCases[] = {
    {"Absent", REG_NONE, nullptr, nullptr, LibraryFile::None, nullptr, LoadLine::None, {kEnglishLine}},
    {"Empty", REG_SZ, L"", nullptr, LibraryFile::None, nullptr, LoadLine::None, {kEnglishLine}},
    {"En", REG_SZ, L"En", nullptr, LibraryFile::None, nullptr, LoadLine::None, {kEnglishLine}},
    {"NotAString", REG_DWORD, nullptr, nullptr, LibraryFile::None, nullptr, LoadLine::None, {kEnglishLine}},
    {"Xx", REG_SZ, L"Xx", nullptr, LibraryFile::None, L"Xx.dll", LoadLine::None, {}, kXxNoConnection},
    {"FrWithoutLibrary", REG_SZ, L"Fr", nullptr, LibraryFile::None, nullptr, LoadLine::None, {kNotExisting, kNoHandle}},
    {"LowerCaseEnIsACode", REG_SZ, L"en", L"en.dll", LibraryFile::CopyOfXx, L"en.dll", LoadLine::None, {},
     kXxNoConnection},
    {"ExpandedReference", REG_EXPAND_SZ, L"%TN_TEST_LANGUAGE%", nullptr, LibraryFile::None, L"Xx.dll", LoadLine::None,
     {}, kXxNoConnection},
    {"NotALibrary", REG_SZ, L"Zz", L"Zz.dll", LibraryFile::NotALibrary, nullptr, LoadLine::Failed,
     {kLoadFailed, kNoHandle}},
    // Its entry point would leave a trace: it never runs (checked for every case).
    {"StaleLibraryWithAnEntryPoint", REG_SZ, L"St", nullptr, LibraryFile::None, L"St.dll", LoadLine::None, {},
     L"[St] No connection to the router"},
    // Not a plain code: English, and no file is looked for, not even one that exists there.
    {"PathOutOfTheFolder", REG_SZ, L"..\\windows\\Xx", nullptr, LibraryFile::None, nullptr, LoadLine::InvalidName,
     {kNoHandle}},
    {"FileNameWithADot", REG_SZ, L"Xx.dll", nullptr, LibraryFile::None, nullptr, LoadLine::InvalidName, {kNoHandle}},
    {"Wildcard", REG_SZ, L"X?", nullptr, LibraryFile::None, nullptr, LoadLine::InvalidName, {kNoHandle}},
    {"FullPath", REG_EXPAND_SZ, L"%TN_TEST_LANGUAGE_DIR%Xx", nullptr, LibraryFile::None, nullptr, LoadLine::InvalidName,
     {kNoHandle}},
};

// Holds the registry value, the files beside the executable, the log and the resource
// module for one case, and puts everything back afterwards.
class LanguageSelectionTest : public testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override
    {
        // Created if absent; a failure leaves m_hKey null for TearDown.
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_USERS, kLanguageKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_hKey, nullptr),
            ERROR_SUCCESS);
        DWORD nSize = 0;
        // An existing AppLang is saved, type and bytes, for TearDown to put back; then it is
        // removed so each case starts without a value.
        if (RegQueryValueExW(m_hKey, L"AppLang", nullptr, &m_nSavedType, nullptr, &nSize) == ERROR_SUCCESS) {
            m_saved.resize(nSize);
            RegQueryValueExW(m_hKey, L"AppLang", nullptr, &m_nSavedType, m_saved.data(), &nSize);
            m_bSaved = true;
        }
        RegDeleteValueW(m_hKey, L"AppLang");
        // Deleted so the trace holds only this case's lines.
        DeleteFileW(TracePath().c_str());
        SetEnvironmentVariableW(L"TN_TEST_LANGUAGE", L"Xx");
        SetEnvironmentVariableW(L"TN_TEST_LANGUAGE_DIR", OwnDir().c_str());
        // Cleared so that afterwards its presence can only mean a library's entry code ran.
        SetEnvironmentVariableW(L"TN_LANGUAGE_ENTRY_RAN", nullptr);
        g_logLines.clear();
        m_pfnPreviousSink = XLogSetSink(CaptureLine);
        m_nPreviousLevel = XLogGetLevel();
        XLogSetLevel(1);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, the resource handle reset before the loaded
        // library is freed.
        XLogSetLevel(m_nPreviousLevel);
        XLogSetSink(m_pfnPreviousSink);
        AfxSetResourceHandle(nullptr);
        if (m_hLoaded)
            FreeLibrary(m_hLoaded);
        if (GetParam().pszFile)
            DeleteFileW((OwnDir() + GetParam().pszFile).c_str());
        SetEnvironmentVariableW(L"TN_TEST_LANGUAGE", nullptr);
        SetEnvironmentVariableW(L"TN_TEST_LANGUAGE_DIR", nullptr);
        DeleteFileW(TracePath().c_str());
        // Null only if SetUp could not open the key; then nothing is restored.
        if (m_hKey) {
            if (m_bSaved)
                RegSetValueExW(m_hKey, L"AppLang", 0, m_nSavedType, m_saved.data(), static_cast<DWORD>(m_saved.size()));
            else
                RegDeleteValueW(m_hKey, L"AppLang");
            RegCloseKey(m_hKey);
        }
    }
    void SetValue(const LanguageCase& c)
    {
        // The size counts the terminator; a DWORD case writes a number, and REG_NONE writes
        // nothing, leaving the value absent.
        if (c.nType == REG_SZ || c.nType == REG_EXPAND_SZ) {
            const DWORD nBytes = static_cast<DWORD>((wcslen(c.pszValue) + 1) * sizeof(wchar_t));
            ASSERT_EQ(RegSetValueExW(m_hKey, L"AppLang", 0, c.nType, reinterpret_cast<const BYTE*>(c.pszValue), nBytes),
                      ERROR_SUCCESS);
        } else if (c.nType == REG_DWORD) {
            const DWORD nValue = 0x5878;
            ASSERT_EQ(RegSetValueExW(m_hKey, L"AppLang", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&nValue),
                                     sizeof(nValue)),
                      ERROR_SUCCESS);
        }
    }
    void PlaceFile(const LanguageCase& c)
    {
        // Only the two file kinds write anything; each overwrites a file of that name, and
        // TearDown deletes it by pszFile.
        const std::wstring path = OwnDir() + (c.pszFile ? c.pszFile : L"");
        if (c.file == LibraryFile::CopyOfXx) {
            ASSERT_TRUE(CopyFileW((OwnDir() + L"Xx.dll").c_str(), path.c_str(), FALSE));
        } else if (c.file == LibraryFile::NotALibrary) {
            HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            const char kJunk[] = "not a library at all";
            DWORD n = 0;
            WriteFile(h, kJunk, sizeof(kJunk), &n, nullptr);
            CloseHandle(h);
        }
    }

    // Protected so the test body stores what was loaded and TearDown frees it.
    HMODULE m_hLoaded = nullptr;

private:
    HKEY m_hKey = nullptr;
    bool m_bSaved = false;
    DWORD m_nSavedType = REG_NONE;
    std::vector<BYTE> m_saved;
    XLogSinkFn m_pfnPreviousSink = nullptr;
    uint16_t m_nPreviousLevel = 0;
};

TEST_P(LanguageSelectionTest, ChoosesTheLibraryAndLeavesItsTrace)
{
    const LanguageCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(SetValue(c));
    ASSERT_NO_FATAL_FAILURE(PlaceFile(c));
    // Checked first because several cases need Xx.dll there, including those that must not load it
    // even so.
    ASSERT_TRUE(IsFileExisting((OwnDir() + L"Xx.dll").c_str())) << "Xx.dll not beside the test";

    m_hLoaded = SelectLanguageLibrary();

    // GetEnvironmentVariableW gives 0 when the variable is absent.
    EXPECT_EQ(GetEnvironmentVariableW(L"TN_LANGUAGE_ENTRY_RAN", nullptr, 0), 0u) << "a library's code ran";
    EXPECT_THAT(TraceMessages(), ElementsAreArray(c.trace));
    if (c.pszLoaded) {
        ASSERT_NE(m_hLoaded, nullptr);
        EXPECT_EQ(AfxGetResourceHandle(), m_hLoaded);
        EXPECT_THAT(g_logLines, ElementsAre(L"Loading " + OwnDir() + c.pszLoaded + L" suceeded (0x0)\n"));
        // Mapped as data, not as a module whose code could run.
        EXPECT_EQ(GetModuleHandleW((OwnDir() + c.pszLoaded).c_str()), nullptr);
        EXPECT_EQ(AppString(2529), L"Withheld");  // lacking from the library: the English text
    } else {
        EXPECT_EQ(m_hLoaded, nullptr);
        EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
        if (c.loadLine == LoadLine::Failed) {
            ASSERT_EQ(g_logLines.size(), 1u);
            const std::wstring strPrefix = L"Loading " + OwnDir() + c.pszFile + L" failed (0x";
            // rfind at position 0 giving 0 means the line starts with the prefix.
            EXPECT_EQ(g_logLines[0].rfind(strPrefix, 0), 0u) << g_logLines[0];
            EXPECT_NE(g_logLines[0], strPrefix + L"0)\n");  // the load's error code, not 0
        } else if (c.loadLine == LoadLine::InvalidName) {
            wchar_t szValue[MAX_PATH] = {};
            // The expected name is the value after expansion, and 0x7b is ERROR_INVALID_NAME.
            ExpandEnvironmentStringsW(c.pszValue, szValue, MAX_PATH);
            EXPECT_THAT(g_logLines, ElementsAre(L"Loading " + std::wstring(szValue) + L" failed (0x7b)\n"));
        } else {
            EXPECT_THAT(g_logLines, IsEmpty());
        }
    }
    // Every case, loaded or not, must leave string 2512 as it expects.
    EXPECT_EQ(AppString(2512), c.pszNoConnection);
}

// Test names come from the case names, which gtest accepts only as letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AppLang, LanguageSelectionTest, testing::ValuesIn(kLanguageCases),
                         [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
