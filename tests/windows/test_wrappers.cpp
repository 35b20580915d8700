// The X wrappers against the real system calls: buffers, the last-error contract, the
// logged failures of the release functions, module paths, version records, the registry.
#include <windows.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "sys/SysWrappers.h"

namespace {

// A value no system call produces, so a wrapper that touches the caller's last error shows.
constexpr DWORD kCallerError = 0x20000000 | 4711;

std::vector<std::wstring> g_logLines;
// Log sink installed by WrapperTest; it copies each line it is handed, so the tests can compare
// whole lines, terminators included, against the expected log text.
void CaptureLine(const wchar_t* pszLine)
{
    g_logLines.emplace_back(pszLine);
}

// Widens by copying each byte into one wide character, which keeps the plain ASCII names that the
// test framework reports.
std::wstring Widen(const char* psz)
{
    return std::wstring(psz, psz + strlen(psz));
}

// Gives "Suite.Name" for the running test; RegistryTest uses it as a key name, so each test gets
// its own registry key.
std::wstring CurrentTestName()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return Widen(info->test_suite_name()) + L"." + Widen(info->name());
}

std::wstring OwnPath()
{
    // Starts with room for 32768 characters, enough for the longest extended-length path. The
    // resize then cuts the string to the character count that GetModuleFileNameW returns, which
    // excludes the terminator.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::wstring TempDir()  // with its trailing backslash
{
    wchar_t sz[MAX_PATH + 1];
    // GetTempPathW returns the number of characters copied, without the terminator, so the string
    // is built with exactly that length.
    const DWORD n = GetTempPathW(MAX_PATH + 1, sz);
    return std::wstring(sz, n);
}

std::wstring EnvVar(const wchar_t* pszName)
{
    wchar_t sz[4096];
    // A result of 4096 or more means the buffer was too small, and an unset variable gives 0;
    // either way the caller gets an empty string.
    const DWORD n = GetEnvironmentVariableW(pszName, sz, 4096);
    return n < 4096 ? std::wstring(sz, n) : std::wstring();
}

// Routes the log into g_logLines for the test's duration.
class WrapperTest : public testing::Test {
protected:
    // Clears lines left by an earlier test before the capture starts.
    void SetUp() override
    {
        g_logLines.clear();
        // XLogSetSink hands back the sink it replaces, which TearDown puts back.
        m_pfnPreviousSink = XLogSetSink(CaptureLine);
    }
    void TearDown() override { XLogSetSink(m_pfnPreviousSink); }

private:
    // Null until SetUp runs; TearDown restores whatever value it holds.
    XLogSinkFn m_pfnPreviousSink = nullptr;
};

// ---------------------------------------------------------------------------------------
// Release functions: never disturb the caller's last error, log only their own failure.

// Shaped like a moveable-memory handle (8 mod 16) but pointing at zeroes: both the
// system's and Wine's LocalFree reject it with ERROR_INVALID_HANDLE instead of treating
// it as a heap block (a bad heap pointer may end the process on Windows).
alignas(16) unsigned char g_notAHandle[64];

HANDLE InvalidHandle()
{
    // A fixed value used as both a handle and a key for the release wrappers. The table below
    // expects CloseHandle and RegCloseKey to reject it with code 0x6, which is
    // ERROR_INVALID_HANDLE, and expects that code in the logged line.
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7FFFFFF0));
}

// Each case makes its object first (which may set the last error), then releases it
// with the caller's value in place.
struct ReleaseCase {
    // Label shown through SCOPED_TRACE when a case fails.
    const char* name;
    // Creates the object to release; it runs before the caller's last error is set.
    void* (*make)();
    // Plain function pointer, so XRelease fits as it is; captureless lambdas adapt the other
    // wrappers' argument types and drop their results.
    void (*release)(void*);
    // Otherwise, the one exact line expected in the log: "<wrapper>, <system call>: 0x<code>."
    // followed by two line breaks.
    const wchar_t* logLine;  // null: nothing is logged
};

// Each wrapper has a success case that must log nothing and a failure case that must log exactly
// one line. The null case for XRelease counts as a success.
const ReleaseCase kReleaseCases[] = {
    {"XRelease of null", [] { return static_cast<void*>(nullptr); }, XRelease, nullptr},
    {"XRelease of a buffer", [] { return XAlloc(16); }, XRelease, nullptr},
    {"XRelease of a non-buffer", [] { return static_cast<void*>(g_notAHandle + 8); }, XRelease,
     L"XRelease, XFree: 0x6.\n\n"},
    {"XCloseHandle of an event", [] { return static_cast<void*>(CreateEventW(nullptr, TRUE, FALSE, nullptr)); },
     [](void* h) { XCloseHandle(h); }, nullptr},
    {"XCloseHandle of an invalid handle", [] { return static_cast<void*>(InvalidHandle()); },
     [](void* h) { XCloseHandle(h); }, L"XCloseHandle, CloseHandle: 0x6.\n\n"},
    {"XFindClose of a search",
     [] {
         // The search handle comes from listing the root of drive C, so that case needs that drive
         // to exist.
         WIN32_FIND_DATAW data;
         return static_cast<void*>(FindFirstFileW(L"C:\\*", &data));
     },
     [](void* h) { XFindClose(h); }, nullptr},
    {"XFindClose of an invalid handle", [] { return static_cast<void*>(INVALID_HANDLE_VALUE); },
     [](void* h) { XFindClose(h); }, L"XFindClose, CloseHandle: 0x6.\n\n"},
    {"XRegCloseKey of an open key",
     [] {
         HKEY h = nullptr;
         // KEY_READ is enough, because the case only closes the key again.
         RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &h);
         return static_cast<void*>(h);
     },
     [](void* h) { XRegCloseKey(static_cast<HKEY>(h)); }, nullptr},
    {"XRegCloseKey of an invalid key", [] { return static_cast<void*>(InvalidHandle()); },
     [](void* h) { XRegCloseKey(static_cast<HKEY>(h)); }, L"XRegCloseKey, RegCloseKey: 0x6.\n\n"},
};

TEST_F(WrapperTest, ReleaseKeepsLastErrorAndLogsOnlyFailures)
{
    // Runs every case in a single test, so a failing case does not stop the ones after it.
    for (const ReleaseCase& c : kReleaseCases) {
        SCOPED_TRACE(c.name);
        void* pObject = c.make();
        // Clears the log after make, so only lines written by the release call are compared.
        g_logLines.clear();
        SetLastError(kCallerError);
        // Afterwards the last error must still be the caller's value, whether the release worked
        // or failed.
        c.release(pObject);
        EXPECT_EQ(GetLastError(), kCallerError);
        if (c.logLine)
            EXPECT_THAT(g_logLines, testing::ElementsAre(std::wstring(c.logLine)));
        else
            EXPECT_THAT(g_logLines, testing::IsEmpty());
    }
}

// XFree differs from the release wrappers: it returns its outcome, sets the last error, and logs
// nothing, leaving the report to its caller.
TEST_F(WrapperTest, FreeReportsToItsCaller)
{
    SetLastError(kCallerError);
    EXPECT_TRUE(XFree(nullptr));
    // Success sets the last error to 0 and overwrites the caller's value.
    EXPECT_EQ(GetLastError(), 0u);

    // Starting from 0 shows that the next failure sets the last error itself.
    SetLastError(0);
    EXPECT_FALSE(XFree(g_notAHandle + 8));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_THAT(g_logLines, testing::IsEmpty());
}

// XLastError reads the last error and turns 0 into E_FAIL, so a caller always gets a failing code.
// It leaves the last error itself unchanged.
TEST_F(WrapperTest, LastErrorIsNeverZero)
{
    const struct {
        DWORD set, expected;
    } cases[] = {
        {0, static_cast<DWORD>(E_FAIL)},
        {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SetLastError(c.set);
        EXPECT_EQ(XLastError(), c.expected) << c.set;
        EXPECT_EQ(GetLastError(), c.set);
    }
}

// ---------------------------------------------------------------------------------------
// Buffers.

TEST_F(WrapperTest, AllocationFailuresLeaveAReason)
{
    SetLastError(0);
    // No allocation of SIZE_MAX bytes can succeed; the wrapper must still leave a non-zero reason.
    EXPECT_EQ(XAlloc(SIZE_MAX), nullptr);
    EXPECT_NE(GetLastError(), 0u);

    // The byte count of this many characters does not fit a size_t.
    SetLastError(0);
    // With 2-byte wchar_t, SIZE_MAX / 2 + 1 characters take one byte more than SIZE_MAX. On 64-bit
    // that is 2^63 characters × 2 = 2^64 bytes, which wraps to 0, so the wrapper must catch the
    // overflow before it allocates.
    EXPECT_EQ(XAllocChars(SIZE_MAX / 2 + 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ARITHMETIC_OVERFLOW));
}

TEST_F(WrapperTest, StrDupCopiesOrRejectsNull)
{
    const wchar_t szText[] = L"Tessaro";
    SetLastError(kCallerError);
    // XBuffer takes ownership of the copy and frees it when the test ends.
    XBuffer<wchar_t> copy(XStrDup(szText));
    ASSERT_TRUE(copy);
    // A different address proves that a copy was made, not the same pointer handed back.
    EXPECT_NE(copy.Get(), szText);
    EXPECT_STREQ(copy.Get(), szText);
    // The wrappers' success contract, checked throughout this file, is a last error of 0 after any
    // success.
    EXPECT_EQ(GetLastError(), 0u);

    EXPECT_EQ(XStrDup(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// ---------------------------------------------------------------------------------------
// Windows and controls.

class WindowTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        // A hidden popup STATIC window acts as the parent and text holder; no message loop is
        // needed for these calls.
        m_hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        // A fatal failure in SetUp makes the test framework skip the test body.
        ASSERT_NE(m_hWnd, nullptr);
    }
    void TearDown() override
    {
        // Null when the test has already destroyed the window itself, as
        // GetWindowTextOfNoWindowFails does.
        if (m_hWnd)
            DestroyWindow(m_hWnd);
        WrapperTest::TearDown();
    }
    HWND m_hWnd = nullptr;
};

TEST_F(WindowTest, GetWindowTextCopiesEmptyAndRealTexts)
{
    const std::wstring longText(1000, L'w');
    // Tests an empty text, a short one, and one of 1000 characters.
    for (const wchar_t* pszText : {L"", L"Signal: 4 bars", longText.c_str()}) {
        // The trace shows at most 20 characters, so the long text does not flood the failure
        // output.
        SCOPED_TRACE(testing::PrintToString(std::wstring(pszText).substr(0, 20)));
        ASSERT_TRUE(SetWindowTextW(m_hWnd, pszText));
        SetLastError(kCallerError);
        XBuffer<wchar_t> text(XGetWindowText(m_hWnd));
        ASSERT_TRUE(text);  // an empty text is "", not a failure
        EXPECT_STREQ(text.Get(), pszText);
        EXPECT_EQ(GetLastError(), 0u);
    }
}

TEST_F(WindowTest, GetWindowTextOfNoWindowFails)
{
    DestroyWindow(m_hWnd);
    // Nulls m_hWnd so TearDown does not destroy the window a second time; the stale handle stays
    // available for the call.
    HWND hGone = std::exchange(m_hWnd, nullptr);
    SetLastError(0);
    EXPECT_EQ(XGetWindowText(hGone), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, EnableDlgItemSwitchesTheControlOrFails)
{
    constexpr int kId = 1017;
    // A child with control ID kId, so XEnableDlgItem can find it by ID through the parent.
    HWND hButton =
        CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD, 0, 0, 50, 20, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hButton, nullptr);
    // The order false, true, false checks both changes and returns the button to disabled.
    for (bool bEnable : {false, true, false}) {
        SetLastError(kCallerError);
        EXPECT_TRUE(XEnableDlgItem(m_hWnd, kId, bEnable));
        EXPECT_EQ(GetLastError(), 0u);
        // IsWindowEnabled returns a BOOL, so it is compared as a truth value, not with true.
        EXPECT_EQ(IsWindowEnabled(hButton) != FALSE, bEnable);
    }

    SetLastError(0);
    // No child carries ID kId + 1, so the lookup fails and the wrapper must report why.
    EXPECT_FALSE(XEnableDlgItem(m_hWnd, kId + 1, true));
    EXPECT_NE(GetLastError(), 0u);
}

// ---------------------------------------------------------------------------------------
// Files and module paths.

TEST_F(WrapperTest, IsFileExistingTellsAbsenceFromErrors)
{
    const std::wstring temp = TempDir();
    // The temp folder without its backslash checks that a folder counts as existing.
    const std::wstring tempNoSlash = temp.substr(0, temp.size() - 1);
    const std::wstring own = OwnPath();
    const std::wstring absentFile = temp + L"tn-absent-file.txt";
    const std::wstring absentPath = temp + L"tn-absent-folder\\file.txt";
    const std::wstring badName = temp + L"bad*folder\\file.txt";  // no wildcards before the last part
    // An absent file or folder gives false with the last error set to 0, which tells absence apart
    // from a real error such as a bad name or a null path.
    const struct {
        const wchar_t* path;
        bool exists;
        DWORD error;  // after a false result
    } cases[] = {
        {own.c_str(), true, 0},
        {tempNoSlash.c_str(), true, 0},
        {absentFile.c_str(), false, 0},
        {absentPath.c_str(), false, 0},
        {badName.c_str(), false, ERROR_INVALID_NAME},
        {nullptr, false, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path ? std::wstring(c.path) : L"(null)"));
        SetLastError(kCallerError);
        EXPECT_EQ(IsFileExisting(c.path), c.exists);
        // A true result places no rule on the last error, so it is only checked after false.
        if (!c.exists) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // IsFileExisting logs nothing, not even for the error cases.
    EXPECT_THAT(g_logLines, testing::IsEmpty());
}

TEST_F(WrapperTest, ModuleFileNameOfTheExecutable)
{
    SetLastError(kCallerError);
    // A null module means the running executable, so the result must match OwnPath.
    XBuffer<wchar_t> path(XGetModuleFileName(nullptr));
    ASSERT_TRUE(path);
    EXPECT_EQ(std::wstring(path.Get()), OwnPath());
    EXPECT_EQ(GetLastError(), 0u);
}

// Copies of this executable at paths of chosen lengths, loaded as modules (without
// resolving imports or running any code of theirs), so that the path lengths around the
// first buffer (261 characters) and its growth steps of 64 can be asked for.
class ModulePathTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        // The process ID in the folder name keeps test runs of separate processes apart.
        m_root = TempDir() + L"tnw" + std::to_wstring(GetCurrentProcessId());
        // The root may already exist; any other failure ends the test.
        ASSERT_TRUE(CreateDirectoryW(Long(m_root).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    void TearDown() override
    {
        // Removes entries in reverse order of creation, so the copied file and deeper folders go
        // before their parents. RemoveDirectoryW needs an empty folder. DeleteFileW fails on a
        // folder, and RemoveDirectoryW then removes it.
        for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
            if (!DeleteFileW(Long(*it).c_str()))
                RemoveDirectoryW(Long(*it).c_str());
        }
        RemoveDirectoryW(Long(m_root).c_str());
        WrapperTest::TearDown();
    }

    // The \\?\ form lifts the 248-character limit of directory creation on Windows.
    static std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

    // Builds <root>\ddd...\ddd...\m<len>.exe with exactly nLength characters.
    std::wstring CopyOfSelfWithPathLength(size_t nLength)
    {
        // For a length of 400 the file part is "\m400.exe", nine characters.
        const std::wstring file = L"\\m" + std::to_wstring(nLength) + L".exe";
        std::wstring dir = m_root;
        // Characters left for folder parts. With a 30-character root and a length of 400, that is
        // 400 − 30 − 9 = 361, split into 200 and 161.
        size_t nPad = nLength - dir.size() - file.size();
        // Folder components of at most 200 characters, each with its backslash.
        while (nPad > 0) {
            // Each part is one backslash plus nPart − 1 letters. A leftover of 1, as in 201 = 200
            // + 1, would need an empty folder name, so the copy is given up.
            const size_t nPart = std::min<size_t>(nPad, 200);
            if (nPart < 2)
                return {};  // an empty name would be needed
            dir += L"\\" + std::wstring(nPart - 1, L'd');
            nPad -= nPart;
            if (!CreateDirectoryW(Long(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return {};
            m_created.push_back(dir);
        }
        const std::wstring path = dir + file;
        if (!CopyFileW(Long(OwnPath()).c_str(), Long(path).c_str(), FALSE))
            return {};
        m_created.push_back(path);
        return path;
    }

    std::wstring m_root;
    std::vector<std::wstring> m_created;
};

TEST_F(ModulePathTest, WholePathAroundTheBufferSteps)
{
    // 260 fits the first buffer; 261 fills it and needs one growth to 325; 325 two.
    for (size_t nLength : {200u, 260u, 261u, 262u, 324u, 325u, 400u}) {
        SCOPED_TRACE(nLength);
        const std::wstring path = CopyOfSelfWithPathLength(nLength);
        // An empty result from the builder shows up here as a length mismatch.
        ASSERT_EQ(path.size(), nLength);
        HMODULE hModule = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        // Windows loads a path over MAX_PATH only into a long-path-aware process; Wine always does.
        if (!hModule && GetLastError() == ERROR_FILENAME_EXCED_RANGE)
            GTEST_SKIP() << "this process cannot load modules with paths of " << nLength << " characters";
        ASSERT_NE(hModule, nullptr) << GetLastError();
        SetLastError(kCallerError);
        XBuffer<wchar_t> name(XGetModuleFileName(hModule));
        // The last error is saved before FreeLibrary, which could change it. The module is freed
        // before the asserts, so a failed assert does not leave it loaded.
        const DWORD nError = GetLastError();
        FreeLibrary(hModule);
        ASSERT_TRUE(name);
        EXPECT_EQ(std::wstring(name.Get()), path);
        EXPECT_EQ(nError, 0u);
    }
}

// ---------------------------------------------------------------------------------------
// Version resources: the executable carries FILEVERSION 1,2,3,4 and PRODUCTVERSION 5,6,7,8.

TEST_F(WrapperTest, FileVersionOfTheExecutable)
{
    const std::wstring own = OwnPath();
    // A null path stands for the running executable, so both passes must read the same record.
    for (const wchar_t* pszPath : {static_cast<const wchar_t*>(nullptr), own.c_str()}) {
        SCOPED_TRACE(pszPath ? "own path" : "null path");
        VS_FIXEDFILEINFO info = {};
        SetLastError(kCallerError);
        ASSERT_TRUE(XGetFileVersion(pszPath, &info));
        EXPECT_EQ(GetLastError(), 0u);
        // 0xFEEF04BD is the fixed signature that a valid VS_FIXEDFILEINFO carries.
        EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
        // Each DWORD holds two parts, the high word first: 0x00010002 is 1,2, and the LS word
        // 0x00030004 is 3,4.
        EXPECT_EQ(info.dwFileVersionMS, 0x00010002u);
        EXPECT_EQ(info.dwFileVersionLS, 0x00030004u);
        EXPECT_EQ(info.dwProductVersionMS, 0x00050006u);
        EXPECT_EQ(info.dwProductVersionLS, 0x00070008u);
    }
}

TEST_F(WrapperTest, FileVersionInfoIsTheWholeBlock)
{
    DWORD nSize = 0;
    SetLastError(kCallerError);
    // With a null path the wrapper reads the executable's own block and reports its size in bytes
    // through nSize.
    XBuffer<void> block(XGetFileVersionInfo(nullptr, &nSize));
    ASSERT_TRUE(block);
    EXPECT_EQ(GetLastError(), 0u);
    DWORD nHandle = 0;
    // The size must match the system's own size for the block, so nothing is cut off.
    EXPECT_EQ(nSize, GetFileVersionInfoSizeW(OwnPath().c_str(), &nHandle));

    void* pValue = nullptr;
    UINT nChars = 0;
    // Reading a string from the block shows that VerQueryValueW can use it as it is; the name is
    // the one in the executable's string table.
    ASSERT_TRUE(VerQueryValueW(block.Get(), L"\\StringFileInfo\\040904b0\\ProductName", &pValue, &nChars));
    EXPECT_STREQ(static_cast<const wchar_t*>(pValue), L"Wrapper tests");
}

TEST_F(WrapperTest, FileVersionFailures)
{
    // A file that is not an executable has no version resource.
    const std::wstring textFile = TempDir() + L"tnw-version-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    HANDLE hFile =
        CreateFileW(textFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD nWritten = 0;
    // 19 is the byte length of the text, without a terminator.
    WriteFile(hFile, "no resources here\r\n", 19, &nWritten, nullptr);
    CloseHandle(hFile);
    const std::wstring absent = TempDir() + L"tn-absent-file.exe";

    VS_FIXEDFILEINFO info = {};
    const struct {
        const char* name;
        const wchar_t* path;
        VS_FIXEDFILEINFO* record;
        // A file without resources fails with a code that varies by system, so only a non-zero
        // value is required.
        DWORD error;  // 0: any non-zero reason
    } cases[] = {
        {"null record", nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"absent file", absent.c_str(), &info, ERROR_FILE_NOT_FOUND},
        {"no version resource", textFile.c_str(), &info, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(XGetFileVersion(c.path, c.record));
        if (c.error)
            EXPECT_EQ(GetLastError(), c.error);
        else
            EXPECT_NE(GetLastError(), 0u);
        // Runs the block query for the cases that have a real path; it must fail the same way and
        // leave nSize untouched at 12345.
        if (c.record) {
            DWORD nSize = 12345;
            SetLastError(0);
            EXPECT_EQ(XGetFileVersionInfo(c.path, &nSize), nullptr);
            EXPECT_NE(GetLastError(), 0u);
            EXPECT_EQ(nSize, 12345u);
        }
    }
    // Deleted only once all cases are done, because the last case reads the file.
    DeleteFileW(textFile.c_str());
    EXPECT_THAT(g_logLines, testing::IsEmpty());
}

// ---------------------------------------------------------------------------------------
// Registry: each test works in its own key HKCU\Software\TessaroNotifierTests\<test>.

constexpr wchar_t kTestsRoot[] = L"Software\\TessaroNotifierTests";

class RegistryTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        // The key is named after the test, so tests never see each other's values.
        m_subKey = std::wstring(kTestsRoot) + L"\\" + CurrentTestName();
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_subKey.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                  &m_hKey, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        if (m_hKey)
            RegCloseKey(m_hKey);
        // RegDeleteTreeW removes the test key with all its values. The parent then goes only if no
        // other key remains under it.
        RegDeleteTreeW(HKEY_CURRENT_USER, m_subKey.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, kTestsRoot);  // only once it is empty
        WrapperTest::TearDown();
    }

    void Set(const wchar_t* pszName, DWORD nType, const void* pData, DWORD nBytes)
    {
        // A failed ASSERT here returns from Set only; the calling test keeps running.
        ASSERT_EQ(RegSetValueExW(m_hKey, pszName, 0, nType, static_cast<const BYTE*>(pData), nBytes), ERROR_SUCCESS);
    }

    std::wstring m_subKey;
    HKEY m_hKey = nullptr;
};

// Stored with 6 bytes: the system adds a forgotten terminator only when a zero follows the
// counted bytes in memory, so the "d" keeps "abc" unterminated in the registry.
const wchar_t kAbcd[] = L"abcd";
// Stored with 8 bytes, this includes its terminator; stored with 0 bytes it is an empty REG_SZ.
const wchar_t kAbc[] = L"abc";
const wchar_t kExpandable[] = L"%WINDIR%\\x";
// sizeof is 10 bytes: five wide characters.
const wchar_t kMulti[] = L"a\0b\0";  // with the implicit zero: "a", "b", end
const DWORD kDword = 0x01020304;
// Five bytes, so the stored data ends with a zero byte of its own.
const BYTE kBinary[] = {0xde, 0xad, 0xbe, 0xef, 0x00};

TEST_F(RegistryTest, QueryValueHandsOutDataTypeAndSize)
{
    const struct {
        const wchar_t* name;
        DWORD type;
        const void* data;
        DWORD bytes;
    } cases[] = {
        {L"unterminated", REG_SZ, kAbcd, 6},
        {L"terminated", REG_SZ, kAbc, 8},
        {L"empty", REG_SZ, kAbc, 0},
        {L"expandable", REG_EXPAND_SZ, kExpandable, sizeof(kExpandable)},
        {L"multi", REG_MULTI_SZ, kMulti, sizeof(kMulti)},
        {L"dword", REG_DWORD, &kDword, 4},
        {L"binary", REG_BINARY, kBinary, 5},
        {L"nothing", REG_BINARY, kBinary, 0},
    };
    for (const auto& c : cases)
        Set(c.name, c.type, c.data, c.bytes);

    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        XBuffer<void> data;
        DWORD nType = REG_NONE;
        // 0xFFFF is a marker; the wrapper must overwrite it with the real byte count.
        DWORD nSize = 0xFFFF;
        // XRegQueryValue returns an error code, 0 on success, and hands out a buffer even for
        // zero-byte values.
        ASSERT_EQ(XRegQueryValue(m_hKey, c.name, data.Put(), &nType, &nSize), 0u);
        ASSERT_TRUE(data);
        EXPECT_EQ(nType, c.type);
        EXPECT_EQ(nSize, c.bytes);
        EXPECT_EQ(memcmp(data.Get(), c.data, c.bytes), 0);
        // Text types must have a zero after the counted bytes. For "unterminated" (6 bytes) that
        // is at index 3, for "multi" (10 bytes) at index 5, and for "empty" at index 0.
        if (c.type != REG_DWORD && c.type != REG_BINARY) {  // a stored terminator or not, one follows
            EXPECT_EQ(static_cast<const wchar_t*>(data.Get())[c.bytes / 2], L'\0');
        }
    }
    EXPECT_THAT(g_logLines, testing::IsEmpty());
}

TEST_F(RegistryTest, QueryValueFailures)
{
    void* pData = &pData;  // anything but null, to see it cleared
    // On failure the out-pointer is cleared, not left as it was.
    EXPECT_EQ(XRegQueryValue(m_hKey, L"absent", &pData, nullptr, nullptr), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(pData, nullptr);
    // A null out-pointer is refused as a bad parameter before the value is read.
    EXPECT_EQ(XRegQueryValue(m_hKey, L"absent", nullptr, nullptr, nullptr),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    wchar_t* pText = nullptr;
    EXPECT_EQ(XRegQueryString(m_hKey, L"absent", nullptr, false), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A null key fails with ERROR_INVALID_HANDLE and hands out no text.
    EXPECT_EQ(XRegQueryString(nullptr, L"absent", &pText, false), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(pText, nullptr);
}

TEST_F(RegistryTest, QueryStringByTypeAndExpandFlag)
{
    Set(L"unterminated", REG_SZ, kAbcd, 6);
    Set(L"empty", REG_SZ, kAbc, 0);
    Set(L"expandable", REG_EXPAND_SZ, kExpandable, sizeof(kExpandable));
    Set(L"dword", REG_DWORD, &kDword, 4);
    Set(L"multi", REG_MULTI_SZ, kMulti, sizeof(kMulti));

    // The expected expansion is built from the process's own WINDIR, so the test does not depend
    // on where Windows is installed.
    const std::wstring windir = EnvVar(L"WINDIR");
    ASSERT_FALSE(windir.empty());
    const std::wstring expanded = windir + L"\\x";
    const struct {
        const wchar_t* name;
        bool expand;
        DWORD code;
        const wchar_t* text;  // null: nothing handed out
    } cases[] = {
        {L"unterminated", false, 0, L"abc"},
        {L"unterminated", true, 0, L"abc"},  // REG_SZ is never expanded
        {L"empty", false, 0, L""},
        {L"expandable", false, 0, kExpandable},
        {L"expandable", true, 0, expanded.c_str()},
        {L"dword", false, ERROR_INVALID_DATA, nullptr},
        {L"multi", false, ERROR_INVALID_DATA, nullptr},
        {L"absent", true, ERROR_FILE_NOT_FOUND, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name) + (c.expand ? L" expanded" : L"")));
        // Points pText at itself, a non-null marker, so both success and failure must write it.
        wchar_t* pText = reinterpret_cast<wchar_t*>(&pText);
        EXPECT_EQ(XRegQueryString(m_hKey, c.name, &pText, c.expand), c.code);
        // Takes ownership so each case's text is freed at the end of the loop pass.
        XBuffer<wchar_t> text(pText);
        if (c.text) {
            ASSERT_TRUE(text);
            EXPECT_STREQ(text.Get(), c.text);
        } else {
            EXPECT_EQ(pText, nullptr);
        }

        // XRegGetString hands the same code on as the last-error value.
        SetLastError(kCallerError);
        // XRegGetString returns the text and passes on the code that XRegQueryString returns, 0
        // included.
        XBuffer<wchar_t> got(XRegGetString(m_hKey, c.name, c.expand));
        EXPECT_EQ(GetLastError(), c.code);
        EXPECT_EQ(static_cast<bool>(got), c.text != nullptr);
    }
}

TEST_F(RegistryTest, ReadStringOpensReadsAndCloses)
{
    // L"de" is three wide characters, six bytes with the terminator.
    Set(L"AppLang", REG_SZ, L"de", 6);
    const std::wstring missingKey = m_subKey + L"\\absent";
    const struct {
        const wchar_t* subKey;
        const wchar_t* name;
        const wchar_t* text;
        DWORD error;
    } cases[] = {
        {m_subKey.c_str(), L"AppLang", L"de", 0},
        {m_subKey.c_str(), L"absent", nullptr, ERROR_FILE_NOT_FOUND},
        {missingKey.c_str(), L"AppLang", nullptr, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.subKey) + L" " + c.name));
        SetLastError(kCallerError);
        // XRegReadString opens the subkey under HKEY_CURRENT_USER itself. A missing key and a
        // missing value both end with ERROR_FILE_NOT_FOUND.
        XBuffer<wchar_t> text(XRegReadString(HKEY_CURRENT_USER, c.subKey, c.name, false));
        EXPECT_EQ(GetLastError(), c.error);
        if (c.text) {
            ASSERT_TRUE(text);
            EXPECT_STREQ(text.Get(), c.text);
        } else {
            EXPECT_FALSE(text);
        }
    }
    // Neither failure is logged; the reason is left in the last error only.
    EXPECT_THAT(g_logLines, testing::IsEmpty());
}

TEST_F(WrapperTest, ExpandsEnvironmentVariables)
{
    // A reference to an unset variable stays in the text as it is, percent signs included.
    const std::wstring expected = EnvVar(L"WINDIR") + L";%TN_UNSET_VARIABLE%";
    SetLastError(kCallerError);
    XBuffer<wchar_t> text(XExpandEnvironmentStrings(L"%WINDIR%;%TN_UNSET_VARIABLE%"));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::wstring(text.Get()), expected);
    EXPECT_EQ(GetLastError(), 0u);

    // An empty input gives an empty string, not null.
    XBuffer<wchar_t> empty(XExpandEnvironmentStrings(L""));
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty.Get(), L"");

    // The null failure must set its own reason over the 0 left by the successful calls before it.
    EXPECT_EQ(XExpandEnvironmentStrings(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
