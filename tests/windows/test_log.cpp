// The log and the trace file on Windows: the real OutputDebugStringW seen by a debugger,
// the runtime's wide printf, the last-error promise, and the bytes of "Trace.Log".
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/Log.h"
#include "sys/TraceLog.h"
#include "tests/support/ChildScenario.h"
#include "tests/support/DebugCapture.h"

namespace {

const std::wstring kLongText(5000, L'y');

// Everything here goes through the default sink, OutputDebugStringW.
TN_CHILD_SCENARIO(LogToDebugger)
{
    // The format has no line feed of its own, yet the debugger sees "0x57.\n": every call ends its
    // string with one line feed.
    XLog(3, L"CNotifyIcon::SetText, Shell_NotifyIcon: 0x%x.", 0x57u);
    // The form without a level still appends a line feed, even after the format's own, so this
    // arrives as "0x6.\n\n".
    XLog(L"XFindClose, CloseHandle: 0x%x.\n", 6u);
    // Level 1 is below the starting threshold, so this line is dropped; it is the only call
    // missing from the expected list.
    XLog(1, L"hidden detail");
    // In this wide format %s takes a wide string and %S a narrow one, the runtime's Windows
    // meaning.
    XLog(2, L"%s and %S", L"wide", "narrow");
    // An empty message is not skipped: it comes out as a bare line feed.
    XLog(3, L"");
    // Lowering the threshold to 1 lets the next level-1 call through, unlike the one above.
    XLogSetLevel(1);
    XLog(1, L"shown detail %d", 1);
    // A long formatted line must still reach the debugger as one string, not split into pieces.
    XLog(3, L"<%s>", kLongText.c_str());
    XLogString(L"caf\u00e9");
    // A distinctive exit code lets the test check that the capture reports the child's own code.
    return 7;
}

TEST(LogOnWindows, DebuggerSeesOneStringPerLine)
{
    const DebugCaptureResult result = CaptureDebugOutput(ChildScenarioCommandLine(L"LogToDebugger"));
    ASSERT_TRUE(result.bStarted);
    ASSERT_FALSE(result.bTimedOut);
    EXPECT_EQ(result.nExitCode, 7u);
    // One string per call that was not filtered: six XLog calls that passed and the final
    // XLogString, in call order.
    EXPECT_THAT(result.strings, testing::ElementsAre(L"CNotifyIcon::SetText, Shell_NotifyIcon: 0x57.\n",
                                                     L"XFindClose, CloseHandle: 0x6.\n\n", L"wide and narrow\n", L"\n",
                                                     L"shown detail 1\n", L"<" + kLongText + L">\n", L"caf\u00e9\n"));
}

TN_CHILD_SCENARIO(LogThenHang)
{
    XLogString(L"before");
    // Sleeps far past the capture's deadline, so only the capture can end this child.
    Sleep(60000);
    return 0;
}

TEST(LogOnWindows, CaptureEndsADebuggeeAtItsDeadline)
{
    const ULONGLONG start = GetTickCount64();
    // A deadline of 1500 ms: the capture must end the child, report bTimedOut, and keep what it
    // logged before.
    const DebugCaptureResult result = CaptureDebugOutput(ChildScenarioCommandLine(L"LogThenHang"), 1500);
    EXPECT_TRUE(result.bTimedOut);
    // The bound is well under the child's 60-second sleep, so passing shows the child was ended
    // rather than waited for.
    EXPECT_LT(GetTickCount64() - start, 15000u);
    EXPECT_THAT(result.strings, testing::ElementsAre(L"before\n"));
}

// Logs the argument after its name, for the debugger runner's quoting.
TN_CHILD_SCENARIO(LogArgument)
{
    int argc = 0;
    // The runner starts this program as module, --child, the scenario's name, then the argument,
    // so the argument is argv[3].
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 4)
        return 98;
    XLog(3, L"[%s]", argv[3]);
    // The string already ends in a line feed and XLogString appends one more, which the runner
    // writes as an empty line.
    XLogString(L"no line feed\n");
    // Bypasses XLog with no line feed at all; the runner still ends it with one in its output
    // file.
    OutputDebugStringW(L"raw");
    // CommandLineToArgvW allocates the array with LocalAlloc, so it is freed with LocalFree.
    LocalFree(argv);
    return 5;
}

// DebugRunner.exe is built beside the tests, in tools/ of the same build folder.
TEST(DebugRunner, WritesEveryStringAsUtf8AndPassesTheExitCodeOn)
{
    wchar_t szModule[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, szModule, MAX_PATH);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    std::wstring folder(szModule, n);
    // Keeps the trailing backslash, so names can be appended straight after it.
    folder.resize(folder.rfind(L'\\') + 1);
    const std::wstring runner = folder + L"..\\..\\tools\\DebugRunner.exe";
    // The runner is optional: without it the test is skipped rather than failed.
    if (GetFileAttributesW(runner.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "DebugRunner.exe is not built";
    const std::wstring out = folder + L"debug-runner-test.txt";
    // Removes any earlier run's output so stale contents cannot make the check pass.
    DeleteFileW(out.c_str());

    // The argument must reach the program unchanged through the runner's own quoting.
    const std::wstring commandLine = L"\"" + runner + L"\" --out \"" + out + L"\" -- \"" + std::wstring(szModule, n) +
                                     L"\" --child LogArgument \"a \\\"b\\\" c\u00e9\\\\\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into its command-line buffer, so it gets a writable, terminated
    // copy rather than the string's data.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD nExit = 0;
    GetExitCodeProcess(pi.hProcess, &nExit);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The scenario returns 5; the runner has to pass that exit code on as its own.
    EXPECT_EQ(nExit, 5u);

    std::ifstream file(out.c_str(), std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    DeleteFileW(out.c_str());
    // The argument arrives unescaped by CommandLineToArgvW's rules: each \" becomes a quote and
    // the doubled backslash before the closing quote becomes one backslash.
    EXPECT_EQ(contents, "[a \"b\" c\xc3\xa9\\]\nno line feed\n\nraw\n");
}

std::vector<std::wstring> s_lines;

void CaptureSink(const wchar_t* pszLine)
{
    s_lines.emplace_back(pszLine);
}

class LogSinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        s_lines.clear();
        // Keeps the previous sink so TearDown can put it back; otherwise later tests would write
        // into s_lines.
        m_pfnPrevious = XLogSetSink(&CaptureSink);
        // Threshold 0 keeps the level filter from hiding any line these tests expect.
        XLogSetLevel(0);
    }
    void TearDown() override
    {
        XLogSetSink(m_pfnPrevious);
        XLogSetLevel(0);
    }

private:
    XLogSinkFn m_pfnPrevious = nullptr;
};

TEST_F(LogSinkTest, RuntimeFormatsHaveWindowsMeaning)
{
    struct Case {
        const wchar_t* pszExpected;
        void (*pfnCall)();
    };
    const Case cases[] = {
        {L"wide|narrow|narrow|wide", [] { XLog(3, L"%s|%S|%hs|%ls", L"wide", "narrow", "narrow", L"wide"); }},
        {L"W|n|n|W", [] { XLog(3, L"%c|%C|%hc|%lc", L'W', 'n', 'n', L'W'); }},
        {L"-5 4294967295 0A ff", [] { XLog(3, L"%ld %lu %02X %x", -5L, 0xFFFFFFFFUL, 10u, 255u); }},
        {L"-9000000000 123456789ab", [] { XLog(3, L"%I64d %I64x", -9000000000LL, 0x123456789abULL); }},
        {L"0000000000001234", [] { XLog(3, L"%p", reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234))); }},
        {L"100% [   ab]", [] { XLog(3, L"100%% [%5s]", L"ab"); }},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each case must produce exactly one line of its own.
        s_lines.clear();
        c.pfnCall();
        EXPECT_THAT(s_lines, testing::ElementsAre(std::wstring(c.pszExpected) + L"\n"));
    }
}

TEST_F(LogSinkTest, UnreadableFormatIsReplaced)
{
    // A small non-null address that cannot be read: both forms must log a fixed "<BadPtr>" line
    // instead of faulting.
    XLog(3, reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(8)));
    XLog(reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(8)));
    EXPECT_THAT(s_lines, testing::ElementsAre(L"XLog: <BadPtr>.\n", L"XLog: <BadPtr>.\n"));
}

TEST_F(LogSinkTest, LongMessageComesOutWhole)
{
    // 100000 characters: the sink must receive the whole text plus its line feed, with nothing
    // cut.
    const std::wstring text(100000, L'z');
    XLog(3, L"%s.", text.c_str());
    EXPECT_THAT(s_lines, testing::ElementsAre(text + L".\n"));
}

TEST(LogOnWindows, LastErrorSurvivesEveryCall)
{
    struct Case {
        const char* pszName;
        void (*pfnCall)();
    };
    // The default sink: OutputDebugStringW is free to change the last error.
    const Case cases[] = {
        {"emitted", [] { XLog(3, L"CTools::Utf8ToUtf16, NOK."); }},
        {"filtered", [] { XLog(1, L"CSockClient::ProcessReceivedData, processing message %d.", 3); }},
        {"unleveled", [] { XLog(L"XCloseHandle, CloseHandle: 0x%x.\n", 6u); }},
        {"bad format", [] { XLog(3, reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(8))); }},
        {"string", [] { XLogString(L"text"); }},
        {"null string", [] { XLogString(nullptr); }},
    };
    XLogSetLevel(0);
    for (const Case& c : cases) {
        // A known error is set before each call; whatever OutputDebugStringW or formatting does
        // inside, the caller must see it unchanged afterwards.
        SetLastError(ERROR_FILE_NOT_FOUND);
        c.pfnCall();
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << c.pszName;
    }
}

class TraceLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t szModule[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, szModule, MAX_PATH);
        ASSERT_GT(n, 0u);
        ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
        m_path.assign(szModule, n);
        // "Trace.Log" sits beside the test program; it is deleted in SetUp and TearDown so each
        // test starts with no file and leaves none behind.
        m_path.resize(m_path.rfind(L'\\') + 1);
        m_path += L"Trace.Log";
        DeleteFileW(m_path.c_str());
    }
    void TearDown() override { DeleteFileW(m_path.c_str()); }

    std::string Contents() const
    {
        std::ifstream file(m_path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::wstring m_path;
};

std::string DatePart(const SYSTEMTIME& st)
{
    char sz[32];
    // Builds the 14-character "[dd-mm-yyyy - " prefix of a stamp, day first, for comparison with
    // the file's start.
    wsprintfA(sz, "[%02d-%02d-%04d - ", st.wDay, st.wMonth, st.wYear);
    return sz;
}

TEST_F(TraceLogTest, AppendsStampedLinesInAnsiAndKeepsEarlierOnes)
{
    SYSTEMTIME before;
    GetLocalTime(&before);
    WriteTraceLog(L"IsFileExisting failed");
    WriteTraceLog(L"LoadLibrary failed [m_hLangDLL is NULL]");
    SYSTEMTIME after;
    GetLocalTime(&after);

    const std::string contents = Contents();
    const std::regex shape(
        "\\[\\d{2}-\\d{2}-\\d{4} - \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\]  IsFileExisting failed\\n"
        "\\[\\d{2}-\\d{2}-\\d{4} - \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\]  LoadLibrary failed \\[m_hLangDLL is NULL\\]\\n");
    EXPECT_TRUE(std::regex_match(contents, shape)) << contents;
    // Day first, then month and year.
    const std::string date = contents.substr(0, 14);
    // Either reading is accepted, so a date change between the two GetLocalTime calls cannot fail
    // the test.
    EXPECT_TRUE(date == DatePart(before) || date == DatePart(after)) << date;
}

TEST_F(TraceLogTest, CharactersGoToTheThreadCodePage)
{
    CPINFOEXW info = {};
    ASSERT_TRUE(GetCPInfoExW(CP_THREAD_ACP, 0, &info));
    // The expected bytes hold only for code page 1252; other code pages skip.
    if (info.CodePage != 1252)
        GTEST_SKIP() << "thread code page is " << info.CodePage;
    // U+00E9 exists in 1252; U+4E2D does not and becomes the default character.
    WriteTraceLog(L"caf\u00e9 \u4e2d");
    const std::string contents = Contents();
    ASSERT_GT(contents.size(), 29u);
    // 29 is the stamp's 27 characters, "[dd-mm-yyyy - hh:mm:ss.mmm]", plus the two spaces before
    // the message.
    EXPECT_EQ(contents.substr(29), "caf\xe9 ?\n");
}

TEST_F(TraceLogTest, LongMessageIsCutTo1023Characters)
{
    std::wstring message;
    // Letters cycling a to z make the exact cut point visible in the compared text.
    for (int i = 0; i < 1500; ++i)
        message += static_cast<wchar_t>(L'a' + i % 26);
    WriteTraceLog(message.c_str());
    const std::string contents = Contents();
    // 1053 = 29 for stamp and spaces + 1023 message characters + 1 line feed.
    ASSERT_EQ(contents.size(), 1053u);
    EXPECT_EQ(contents.substr(27, 2), "  ");
    EXPECT_EQ(contents.substr(29, 1023), std::string(message.begin(), message.begin() + 1023));
    EXPECT_EQ(contents.back(), '\n');
}

DWORD WINAPI WriteTraceLogThread(void*)
{
    WriteTraceLog(L"IsFileExisting failed");
    return 0;
}

TEST_F(TraceLogTest, FileThatCannotBeOpenedDropsTheLine)
{
    // Opened with no sharing, so WriteTraceLog's own open of the same path must fail while this
    // handle is held.
    HANDLE hHolder =
        CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hHolder, INVALID_HANDLE_VALUE);
    DWORD nWritten = 0;
    ASSERT_TRUE(WriteFile(hHolder, "kept\n", 5, &nWritten, nullptr));

    HANDLE hThread = CreateThread(nullptr, 0, &WriteTraceLogThread, nullptr, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    // The write happens on its own thread, and the ten-second wait requires it to return while the
    // file is still held.
    EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0);
    CloseHandle(hThread);
    CloseHandle(hHolder);

    // The refused line is dropped and the holder's contents are left as they were.
    EXPECT_EQ(Contents(), "kept\n");
}

// The opener that the next test puts in place: the file beside the program is refused with
// s_nRefusal, as a folder the user may not write to (or a file held open) refuses it.
std::wstring s_strBeside;
// The error OpenRefusingBeside reports for the file beside the program; each case sets it before
// writing.
DWORD s_nRefusal = 0;

HANDLE OpenRefusingBeside(const wchar_t* pszPath)
{
    // Only the path beside the program is refused, compared without regard to case; every other
    // path is opened for real.
    if (lstrcmpiW(pszPath, s_strBeside.c_str()) == 0) {
        SetLastError(s_nRefusal);
        return INVALID_HANDLE_VALUE;
    }
    // OPEN_ALWAYS creates the fallback file when it is absent and opens it when present.
    return CreateFileW(pszPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Where the program's folder may not be written (an installation for all users), the lines
// go to "Trace.Log" in the program's folder of the local application data instead; a file
// that is only held open by someone else keeps its place, and the line is dropped.
TEST_F(TraceLogTest, UnwritableProgramFolderSendsTheLinesToTheLocalApplicationData)
{
    wchar_t szData[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szData)));
    const std::wstring strFallback = std::wstring(szData) + L"\\Tessaro Notifier\\Trace.Log";
    const auto read = [](const std::wstring& strPath) {
        std::ifstream file(strPath.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::regex twoLines(
        "\\[\\d{2}-\\d{2}-\\d{4} - \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\]  IsFileExisting failed\\n"
        "\\[\\d{2}-\\d{2}-\\d{4} - \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\]  LoadLibrary failed \\[m_hLangDLL is NULL\\]\\n");
    const struct {
        const char* pszName;
        DWORD nRefusal;
        bool bMoved;
    } cases[] = {
        {"access denied", ERROR_ACCESS_DENIED, true},
        {"write-protected", ERROR_WRITE_PROTECT, true},
        {"held open elsewhere", ERROR_SHARING_VIOLATION, false},
    };
    s_strBeside = m_path;
    SetTraceFileOpener(&OpenRefusingBeside);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case starts with no fallback file, so it sees only its own two lines.
        DeleteFileW(strFallback.c_str());
        s_nRefusal = c.nRefusal;
        WriteTraceLog(L"IsFileExisting failed");
        WriteTraceLog(L"LoadLibrary failed [m_hLangDLL is NULL]");
        // The file beside the program is refused in every case, so it must never appear.
        EXPECT_EQ(Contents(), "") << "nothing beside the program";
        const std::string moved = read(strFallback);
        // Access denied and write protection send both lines to the fallback; a sharing violation
        // drops them and leaves the fallback empty.
        if (c.bMoved)
            EXPECT_TRUE(std::regex_match(moved, twoLines)) << moved;
        else
            EXPECT_EQ(moved, "");
    }
    // Restores the default opener so later tests write to real files again.
    SetTraceFileOpener(nullptr);
    DeleteFileW(strFallback.c_str());
}

}  // namespace
