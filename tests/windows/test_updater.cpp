// The updater dialog and its worker against real HTTP servers on 127.0.0.1: Python's stock
// server for ordinary downloads and a scripted one (tests/support) for what the stock one
// cannot answer: no length, error answers, replies that are no answer, a reset or short
// body, a slow body, a server that never answers or answers a byte at a time. Each test
// runs the dialog modally on its own thread and drives it from a second one as a user
// would (tests/support/UpdaterDialogDriver): it waits for what the dialog shows, posts the
// button commands and answers the message boxes it finds. The servers are started once for
// the binary and stop when it removes their ports file (or after their lifetime).
#include <windows.h>

#include <commctrl.h>
#include <wininet.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "framework/ErrorText.h"
#include "framework/File.h"
#include "logic/update/DownloadAnswer.h"
#include "resources/StringIds.h"
#include "resources/resource.h"
#include "sys/StringLoader.h"
#include "sys/SysWrappers.h"
#include "tests/support/DownloadFolder.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/SignedSamples.h"
#include "tests/support/UpdaterDialogDriver.h"
#include "ui/update/DlgUpdater.h"

namespace {

using testing::Contains;
using testing::StartsWith;

constexpr size_t kDataBytes = 1 << 20;

class CommonControls : public testing::Environment {
public:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&init));
    }
};
testing::Environment* const s_pCommonControls = testing::AddGlobalTestEnvironment(new CommonControls);

// ---- the log, from the dialog's thread and the worker's

std::mutex s_logMutex;
std::vector<std::wstring> s_logLines;

void CaptureLine(const wchar_t* pszLine)
{
    std::wstring strLine(pszLine);
    if (!strLine.empty() && strLine.back() == L'\n')
        strLine.pop_back();
    std::lock_guard<std::mutex> lock(s_logMutex);
    s_logLines.push_back(strLine);
}

void ClearLog()
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    s_logLines.clear();
}

std::vector<std::wstring> LogLines()
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    return s_logLines;
}

// ---- files

bool FileExists(const std::wstring& strPath)
{
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring OwnFolder()
{
    XBuffer<wchar_t> path(XGetModuleFileName(nullptr));
    std::wstring strPath = path ? path.Get() : L"";
    return strPath.substr(0, strPath.rfind(L'\\'));
}

// The size of the one pending file, -1 while there is none.
LONGLONG PendingSize()
{
    const std::vector<std::wstring> names = PendingDownloads();
    return names.size() == 1 ? FileSize(UpdaterDownloadFolder() + L'\\' + names[0]) : -1;
}

// ---- the dialog

// The last-error value right after the last DoModal.
DWORD s_nModalError = 0;

// Runs the dialog modally on this thread while drive() acts on it from a second thread; a
// dialog that did not show, or did not end when drive() was done, fails the test.
INT_PTR RunDialog(CDlgUpdater& dialog, const std::function<void(DWORD nUiThread, HWND hDlg)>& drive)
{
    const UpdaterRun run = RunUpdaterDialog(dialog, drive);
    EXPECT_EQ(run.strProblem, "");
    s_nModalError = run.nError;
    return run.nResult;
}

std::wstring InternetText(DWORD nError)
{
    return SystemErrorText(nError, GetModuleHandleW(L"wininet.dll"));
}

// Waits for the log line, as the worker writes it when it ends on its own.
bool WaitForLogLine(const std::wstring& strLine, DWORD nTimeoutMs = kUpdaterWaitMs)
{
    return PollUntil([&] {
        const std::vector<std::wstring> lines = LogLines();
        return std::find(lines.begin(), lines.end(), strLine) != lines.end();
    }, nTimeoutMs);
}

class UpdaterTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    void SetUp() override
    {
        // The servers are Unix programs that Wine starts; elsewhere there are none.
        if (UnixPath(L"C:\\").empty())
            GTEST_SKIP() << "not under Wine: no loopback HTTP servers to test against";
        ASSERT_NE(s_nStockPort, 0) << "the HTTP servers of tests/support did not start";
        ClearLog();
        m_pfnPreviousSink = XLogSetSink(&CaptureLine);
        m_nPreviousLevel = XLogGetLevel();
        XLogSetLevel(1);
    }

    void TearDown() override
    {
        XLogSetSink(m_pfnPreviousSink);
        XLogSetLevel(m_nPreviousLevel);
    }

    static std::wstring StockUrl(const std::wstring& strPath)
    {
        return L"http://127.0.0.1:" + std::to_wstring(s_nStockPort) + strPath;
    }
    static std::wstring ScriptedUrl(const std::wstring& strPath)
    {
        return L"http://127.0.0.1:" + std::to_wstring(s_nScriptedPort) + strPath;
    }

    // Where the downloads go: the local application data's folder of the program.
    static std::wstring Downloaded(const std::wstring& strName) { return UpdaterDownloadFolder() + L'\\' + strName; }
    // Clears what an earlier run left of a download and of its run.
    static void Forget(const std::wstring& strName)
    {
        DeleteFileW(Downloaded(strName).c_str());
        DeleteFileW((Downloaded(strName) + L".ran").c_str());
    }

    static std::wstring s_strTemp;
    static CLoopbackHttp s_servers;
    static std::string s_probe;
    static int s_nStockPort;
    static int s_nScriptedPort;

private:
    XLogSinkFn m_pfnPreviousSink = nullptr;
    uint16_t m_nPreviousLevel = 0;
};

std::wstring UpdaterTest::s_strTemp;
CLoopbackHttp UpdaterTest::s_servers;
std::string UpdaterTest::s_probe;
int UpdaterTest::s_nStockPort = 0;
int UpdaterTest::s_nScriptedPort = 0;

void UpdaterTest::SetUpTestSuite()
{
    s_strTemp = MakeServedFolder(L"tn-updater");
    const std::wstring strRoot = s_strTemp + L"\\www";
    CreateDirectoryW((strRoot + L"\\dl").c_str(), nullptr);

    // The installer is the probe, which records that it ran; the data file is 1 MiB.
    s_probe = ReadBytes(OwnFolder() + L"\\UpdaterProbe.exe");
    std::string data(kDataBytes, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + (i >> 12));
    if (s_probe.empty() || !WriteBytes(strRoot + L"\\dl\\setup.exe", s_probe) ||
        !WriteBytes(strRoot + L"\\setup.exe", s_probe) || !WriteBytes(strRoot + L"\\data.bin", data))
        return;

    if (s_servers.Start(strRoot, s_strTemp, 600)) {
        s_nStockPort = s_servers.StockPort();
        s_nScriptedPort = s_servers.ScriptedPort();
    }
}

void UpdaterTest::TearDownTestSuite()
{
    s_servers.Stop();
    const std::wstring strRoot = s_strTemp + L"\\www";
    for (const wchar_t* pszFile : {L"\\dl\\setup.exe", L"\\setup.exe", L"\\data.bin"})
        DeleteFileW((strRoot + pszFile).c_str());
    RemoveDirectoryW((strRoot + L"\\dl").c_str());
    RemoveDirectoryW(strRoot.c_str());
    RemoveDirectoryW(s_strTemp.c_str());
}

// ---- the tests

// The counts of the Downloading reports, each larger than the one before and each with
// the announced total; the last one (0 when there was none).
int32_t LastCount(const std::vector<Report>& reports, int32_t nTotal)
{
    int32_t nLast = 0;
    for (const Report& report : reports) {
        if (report.nState != Downloading)
            continue;
        EXPECT_GT(report.progress.m_nBytesReceived, nLast);
        EXPECT_EQ(report.progress.m_nTotalBytes, nTotal);
        nLast = report.progress.m_nBytesReceived;
    }
    return nLast;
}

// Shows the dialog for the URL, waits for Ready, notes the size it shows and presses OK;
// DoModal's result.
INT_PTR Download(CRecordingUpdater& dialog, const std::wstring& strUrl, std::wstring& strSizeShown)
{
    dialog.SetUrl(strUrl);
    return RunDialog(dialog, [&](DWORD, HWND hDlg) {
        ASSERT_TRUE(WaitForReady(hDlg));
        strSizeShown = ItemText(hDlg, IDC_UPDATER_SIZE);
        Press(hDlg, IDOK);
    });
}

TEST_F(UpdaterTest, ReadyShowsNameAndSizeAndOkStoresAndOpensTheInstaller)
{
    Forget(L"setup.exe");
    CRecordingUpdater dialog;
    dialog.SetUrl(StockUrl(L"/dl/setup.exe"));
    const std::wstring strSize = std::to_wstring(s_probe.size());
    HWND hShown = nullptr;
    const INT_PTR nResult = RunDialog(dialog, [&](DWORD, HWND hDlg) {
        hShown = hDlg;
        ASSERT_TRUE(WaitForReady(hDlg));
        EXPECT_EQ(ItemText(hDlg, IDC_UPDATER_DOWNLOADING), L"Downloading:");
        EXPECT_EQ(ItemText(hDlg, IDC_UPDATER_FILE_NAME), L"setup.exe");
        EXPECT_EQ(ItemText(hDlg, IDC_UPDATER_SIZE_LABEL), L"Download size:");
        EXPECT_EQ(ItemText(hDlg, IDC_UPDATER_SIZE), strSize);
        EXPECT_EQ(ItemText(hDlg, IDC_UPDATER_PROMPT), L"Press OK button in order to download and install it.");
        // A second press while the first transfer runs must not store the file again.
        Press(hDlg, IDOK);
        Press(hDlg, IDOK);
    });
    EXPECT_EQ(nResult, IDOK);
    // The dialog's window exists only while it is shown; the object stays for the next.
    EXPECT_FALSE(IsWindow(hShown));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(FindDialog(GetCurrentThreadId(), false), nullptr);

    // Every showing starts in Checking.
    EXPECT_EQ(dialog.m_initialShown, ControlsOf(Checking));
    EXPECT_FALSE(dialog.m_bInitialOk);
    EXPECT_EQ(dialog.m_strInitialStatus, L"Checking the available update...");

    const std::vector<int32_t> expectedStates = {Ready, Downloading, Done};
    EXPECT_EQ(dialog.States(), expectedStates);
    EXPECT_EQ(LastCount(dialog.Reports(), static_cast<int32_t>(s_probe.size())), static_cast<int32_t>(s_probe.size()));
    for (const Report& report : dialog.Reports())
        EXPECT_EQ(report.progress.m_strFileName, L"setup.exe");

    EXPECT_EQ(ReadBytes(Downloaded(L"setup.exe")), s_probe);
    EXPECT_THAT(PendingDownloads(), testing::IsEmpty());
    // Stored once: the internet library's cache has no copy of it.
    DWORD nEntryBytes = 0;
    EXPECT_FALSE(GetUrlCacheEntryInfoW(StockUrl(L"/dl/setup.exe").c_str(), nullptr, &nEntryBytes));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The shell's "open" ran the stored installer, once.
    EXPECT_TRUE(PollUntil([] { return ReadBytes(Downloaded(L"setup.exe.ran")) == "ran\n"; }))
        << "the downloaded program did not run";

    // The worker may still be in the shell's "open" as the dialog closes.
    EXPECT_TRUE(WaitForLogLine(L"CUpdaterThread::ExitInstance"));
    const std::vector<std::wstring> lines = LogLines();
    EXPECT_THAT(lines, Contains(StartsWith(L"[")));
    EXPECT_THAT(lines, Contains(L"URL is " + StockUrl(L"/dl/setup.exe")));
    EXPECT_THAT(lines, Contains(L"CUpdaterInternetSession::OnStatusCallback: Sending request..."));
    EXPECT_THAT(lines, Contains(L"CUpdaterInternetSession::SetStatus: Request sent"));
}

TEST_F(UpdaterTest, WithoutContentLengthTheSizeIsZeroAndTheCounterCountsAlone)
{
    Forget(L"setup.exe");
    CRecordingUpdater dialog;
    std::wstring strSize;
    EXPECT_EQ(Download(dialog, ScriptedUrl(L"/nolength/setup.exe"), strSize), IDOK);
    EXPECT_EQ(strSize, L"0");
    EXPECT_EQ(LastCount(dialog.Reports(), 0), static_cast<int32_t>(s_probe.size()));
    EXPECT_EQ(ReadBytes(Downloaded(L"setup.exe")), s_probe);
    EXPECT_TRUE(PollUntil([] { return FileExists(Downloaded(L"setup.exe.ran")); }));
}

// An empty body is no installer signed by the publisher: refused at once, removed, not opened.
TEST_F(UpdaterTest, EmptyBodyIsRefusedAtOnce)
{
    Forget(L"empty.exe");
    CRecordingUpdater dialog;
    dialog.SetUrl(ScriptedUrl(L"/empty/empty.exe"));
    std::wstring strSize;
    std::wstring strBox;
    const INT_PTR nResult = RunDialog(dialog, [&](DWORD nUiThread, HWND hDlg) {
        ASSERT_TRUE(WaitForReady(hDlg));
        strSize = ItemText(hDlg, IDC_UPDATER_SIZE);
        Press(hDlg, IDOK);
        HWND hBox = nullptr;
        strBox = WaitForBox(nUiThread, hDlg, &hBox);
        ASSERT_NE(hBox, nullptr) << "no refusal";
        PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(strSize, L"0");
    const std::vector<int32_t> expectedStates = {Ready, Failed};
    EXPECT_EQ(dialog.States(), expectedStates);
    EXPECT_EQ(strBox, kNotSignedText);
    EXPECT_FALSE(FileExists(Downloaded(L"empty.exe")));
}

// A disk that is full once a file has kFullDiskBytes: CFile's writes go through this.
constexpr LONGLONG kFullDiskBytes = 64 << 10;

BOOL WINAPI FullDiskWriteFile(HANDLE hFile, LPCVOID pBuffer, DWORD nBytes, LPDWORD pnWritten, LPOVERLAPPED pOverlapped)
{
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(hFile, &size) && size.QuadPart + nBytes > kFullDiskBytes) {
        *pnWritten = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return WriteFile(hFile, pBuffer, nBytes, pnWritten, pOverlapped);
}

// Makes the disk full for the scope.
class CFullDisk {
public:
    explicit CFullDisk(bool bFull)
    {
        if (bFull)
            CFile::s_pfnWriteFile = &FullDiskWriteFile;
    }
    ~CFullDisk() { CFile::s_pfnWriteFile = &::WriteFile; }
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;
};

// What an earlier installer of the same name holds; a failed download leaves it so.
const std::string kEarlierInstaller = "an earlier installer\n";

// A failure: the dialog hides, the error box shows the text, and the dialog ends; nothing
// is stored, nothing is opened, no temporary file is left.
struct FailureCase {
    const char* pszName;
    std::function<std::wstring()> url;
    bool bPressOk;                               // the failure comes after OK
    std::function<std::wstring()> expectedText;  // the box's text starts with it; null: a reset
    std::vector<std::wstring> notWritten = {};   // files that must not exist afterwards
    std::wstring strKept = {};                   // a file of the installer's name that must stay as it was
    bool bFullDisk = false;
    uint64_t nMaxBodyBytes = kMaxInstallerBytes;  // the largest installer stored
};

TEST_F(UpdaterTest, FailuresShowTheErrorBoxAndOpenNothing)
{
    // Where the backslash name would have put the file, two folders up.
    wchar_t szEscaped[MAX_PATH] = {};
    GetFullPathNameW(Downloaded(L"..\\..\\escaped.exe").c_str(), MAX_PATH, szEscaped, nullptr);
    const std::vector<FailureCase> cases = {
        // Nothing listens on port 1 of the test's loopback.
        {"closed port",
         [] { return std::wstring(L"http://127.0.0.1:1/dl/closed.exe"); },
         false,
         [] { return InternetText(ERROR_INTERNET_CANNOT_CONNECT); },
         {Downloaded(L"closed.exe")}},
        {"404",
         [] { return ScriptedUrl(L"/status/404/missing.exe"); },
         false,
         [] { return DownloadFaultText(DownloadFault::Status, 404); },
         {Downloaded(L"missing.exe")}},
        {"302 without a Location",
         [] { return ScriptedUrl(L"/redirect/moved.exe"); },
         false,
         [] { return DownloadFaultText(DownloadFault::Status, 302); },
         {Downloaded(L"moved.exe")}},
        {"no HTTP answer",
         [] { return ScriptedUrl(L"/garbage/garbage.exe"); },
         false,
         [] { return DownloadFaultText(DownloadFault::Unreadable, 0); },
         {Downloaded(L"garbage.exe")}},
        {"2 GiB announced",
         [] { return ScriptedUrl(L"/huge/huge.exe"); },
         false,
         [] { return DownloadFaultText(DownloadFault::TooLarge, 0); },
         {Downloaded(L"huge.exe")}},
        {"local file",
         [] { return std::wstring(L"file:///C:/windows/notepad.exe"); },
         false,
         [] { return InternetText(ERROR_INTERNET_UNRECOGNIZED_SCHEME); },
         {Downloaded(L"notepad.exe")}},
        {"reset in mid-body", [] { return ScriptedUrl(L"/reset/data.bin"); }, true, nullptr, {}, L"data.bin"},
        {"body shorter than announced",
         [] { return ScriptedUrl(L"/short/data.bin"); },
         true,
         [] { return DownloadFaultText(DownloadFault::Incomplete, 0); },
         {},
         L"data.bin"},
        {"full disk",
         [] { return StockUrl(L"/data.bin"); },
         true,
         [] { return SystemErrorText(ERROR_DISK_FULL); },
         {},
         L"data.bin",
         true},
        {"over the limit, announced",
         [] { return StockUrl(L"/data.bin"); },
         false,
         [] { return DownloadFaultText(DownloadFault::TooLarge, 0); },
         {},
         L"data.bin",
         false,
         kDataBytes / 2},
        {"over the limit, received without a length",
         [] { return ScriptedUrl(L"/nolength/data.bin"); },
         true,
         [] { return DownloadFaultText(DownloadFault::TooLarge, 0); },
         {},
         L"data.bin",
         false,
         kDataBytes / 2},
        // Not a URL at all: refused before anything is fetched.
        {"backslash",
         [] { return ScriptedUrl(L"/ok/..\\..\\escaped.exe"); },
         false,
         [] { return InternetText(ERROR_INTERNET_UNRECOGNIZED_SCHEME); },
         {szEscaped}},
        {"question mark",
         [] { return ScriptedUrl(L"/ok/setup.exe?lang=en"); },
         true,
         [] { return SystemErrorText(ERROR_INVALID_NAME); },
         {}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (const std::wstring& strPath : c.notWritten)
            DeleteFileW(strPath.c_str());
        if (!c.strKept.empty()) {
            ASSERT_TRUE(WriteBytes(Downloaded(c.strKept), kEarlierInstaller));
        }
        const CFullDisk fullDisk(c.bFullDisk);
        CRecordingUpdater dialog;
        dialog.m_nMaxBodyBytes = c.nMaxBodyBytes;
        dialog.SetUrl(c.url());
        std::wstring strBox;
        bool bHiddenWithBox = false;
        const INT_PTR nResult = RunDialog(dialog, [&](DWORD nUiThread, HWND hDlg) {
            if (c.bPressOk) {
                ASSERT_TRUE(WaitForReady(hDlg));
                Press(hDlg, IDOK);
            }
            HWND hBox = nullptr;
            strBox = WaitForBox(nUiThread, hDlg, &hBox);
            ASSERT_NE(hBox, nullptr) << "no error box";
            bHiddenWithBox = !IsWindowVisible(hDlg);
            PostMessageW(hBox, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(nResult, IDOK);
        EXPECT_TRUE(bHiddenWithBox);
        const std::vector<int32_t> states = dialog.States();
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), Failed);
        EXPECT_THAT(states, testing::Not(Contains(Done)));
        if (c.expectedText) {
            EXPECT_THAT(strBox, StartsWith(c.expectedText()));
        } else {
            // A reset connection: the library's text of a reset or an aborted connection, or
            // the socket's own when the reset comes while the body is read.
            EXPECT_THAT(strBox, testing::AnyOf(StartsWith(InternetText(ERROR_INTERNET_CONNECTION_RESET)),
                                               StartsWith(InternetText(ERROR_INTERNET_CONNECTION_ABORTED)),
                                               StartsWith(SystemErrorText(WSAECONNRESET))));
        }
        EXPECT_NE(strBox.rfind(L"Error ", 0), 0u) << "no text for the error: " << strBox.size();
        for (const std::wstring& strPath : c.notWritten)
            EXPECT_FALSE(FileExists(strPath)) << "written: " << std::string(strPath.begin(), strPath.end());
        if (!c.strKept.empty()) {
            EXPECT_EQ(ReadBytes(Downloaded(c.strKept)), kEarlierInstaller) << "the earlier file was touched";
        }
        EXPECT_THAT(PendingDownloads(), testing::IsEmpty()) << "a partial download was left";
    }
    DeleteFileW(Downloaded(L"data.bin").c_str());
}

TEST_F(UpdaterTest, CancelInReadyAsksNoKeepsYesEndsAndTheNextShowingStartsOver)
{
    CRecordingUpdater dialog;
    dialog.SetUrl(StockUrl(L"/dl/setup.exe"));
    std::wstring strQuestion;
    std::vector<int> shownAfterNo;
    bool bOkAfterNo = false;
    ULONGLONG nYesTick = 0;
    INT_PTR nResult = RunDialog(dialog, [&](DWORD nUiThread, HWND hDlg) {
        ASSERT_TRUE(WaitForReady(hDlg));
        // The close box asks as Cancel does.
        PostMessageW(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        HWND hBox = nullptr;
        strQuestion = WaitForBox(nUiThread, hDlg, &hBox);
        ASSERT_NE(hBox, nullptr);
        PostMessageW(hBox, WM_COMMAND, IDNO, 0);
        ASSERT_TRUE(PollUntil([&] { return !IsWindow(hBox); }));
        shownAfterNo = ShownControls(hDlg);
        bOkAfterNo = IsOkEnabled(hDlg);
        Press(hDlg, IDCANCEL);
        ASSERT_FALSE(WaitForBox(nUiThread, hDlg, &hBox).empty());
        nYesTick = GetTickCount64();
        PostMessageW(hBox, WM_COMMAND, IDYES, 0);
    });
    EXPECT_EQ(nResult, IDCANCEL);
    // The worker was idle: it ends at once.
    EXPECT_LT(GetTickCount64() - nYesTick, 5000u);
    EXPECT_EQ(strQuestion, L"Do you want to cancel the Notifier update?");
    EXPECT_EQ(shownAfterNo, ControlsOf(Ready));
    EXPECT_TRUE(bOkAfterNo);
    const std::vector<int32_t> expectedStates = {Ready};
    EXPECT_EQ(dialog.States(), expectedStates);

    // The same dialog again: Checking first, then Ready from a new worker.
    dialog.ClearReports();
    nResult = RunDialog(dialog, [&](DWORD nUiThread, HWND hDlg) {
        ASSERT_TRUE(WaitForReady(hDlg));
        Press(hDlg, IDCANCEL);
        HWND hBox = nullptr;
        ASSERT_FALSE(WaitForBox(nUiThread, hDlg, &hBox).empty());
        PostMessageW(hBox, WM_COMMAND, IDYES, 0);
    });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(dialog.m_initialShown, ControlsOf(Checking));
    EXPECT_FALSE(dialog.m_bInitialOk);
    EXPECT_EQ(dialog.States(), expectedStates);
    std::vector<std::wstring> workers;
    for (const std::wstring& strLine : LogLines())
        if (strLine.find(L"] CUpdaterThread::InitInstance") != std::wstring::npos)
            workers.push_back(strLine);
    ASSERT_EQ(workers.size(), 2u);
    EXPECT_NE(workers[0], workers[1]) << "the second showing has a worker of its own";
}

TEST_F(UpdaterTest, CancelDuringTransferHoldsTheWorkerAndYesAbandonsIt)
{
    // An earlier installer of the name stays as it is until a new one is whole.
    ASSERT_TRUE(WriteBytes(Downloaded(L"slow.exe"), kEarlierInstaller));
    CRecordingUpdater dialog;
    dialog.SetUrl(ScriptedUrl(L"/slow/slow.exe"));
    LONGLONG nSizeHeld = -1;
    LONGLONG nSizeStillHeld = -1;
    size_t nReportsHeld = 0;
    size_t nReportsStillHeld = 0;
    LONGLONG nSizeAfterNo = -1;
    std::wstring strCounter;
    std::string strEarlierMeanwhile;
    LRESULT nBarPos = -1;
    LRESULT nBarTop = -1;
    ULONGLONG nYesTick = 0;
    const INT_PTR nResult = RunDialog(dialog, [&](DWORD nUiThread, HWND hDlg) {
        ASSERT_TRUE(WaitForReady(hDlg));
        Press(hDlg, IDOK);
        ASSERT_TRUE(PollUntil([&] { return PendingSize() > 0; }));

        Press(hDlg, IDCANCEL);
        HWND hBox = nullptr;
        ASSERT_FALSE(WaitForBox(nUiThread, hDlg, &hBox).empty());
        // The worker holds once the read it was in has returned: from then on nothing is
        // written or reported. The server sends every 20 ms, so a quarter of a second of a
        // running transfer would show.
        Sleep(100);
        nSizeHeld = PendingSize();
        nReportsHeld = dialog.Reports().size();
        Sleep(250);
        nSizeStillHeld = PendingSize();
        nReportsStillHeld = dialog.Reports().size();
        strCounter = ItemText(hDlg, IDC_UPDATER_STATUS);
        HWND hBar = GetDlgItem(hDlg, IDC_UPDATER_PROGRESS);
        nBarPos = SendMessageW(hBar, PBM_GETPOS, 0, 0);
        nBarTop = SendMessageW(hBar, PBM_GETRANGE, FALSE, 0);
        PostMessageW(hBox, WM_COMMAND, IDNO, 0);

        // No: the transfer goes on.
        ASSERT_TRUE(PollUntil([&] { return PendingSize() > nSizeStillHeld; }));
        nSizeAfterNo = PendingSize();
        strEarlierMeanwhile = ReadBytes(Downloaded(L"slow.exe"));
        Press(hDlg, IDCANCEL);
        ASSERT_FALSE(WaitForBox(nUiThread, hDlg, &hBox).empty());
        nYesTick = GetTickCount64();
        PostMessageW(hBox, WM_COMMAND, IDYES, 0);
    });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_LT(GetTickCount64() - nYesTick, 5000u) << "the transfer was not abandoned at the next chunk";
    EXPECT_GT(nSizeHeld, 0);
    EXPECT_EQ(nSizeStillHeld, nSizeHeld) << "written while the question was open";
    EXPECT_EQ(nReportsStillHeld, nReportsHeld) << "reported while the question was open";
    // The counter and the bar show the last count reported of the 64 MiB announced.
    EXPECT_EQ(strCounter, std::to_wstring(nBarPos) + L"/67108864");
    EXPECT_LE(nBarPos, nSizeStillHeld);
    EXPECT_GT(nBarPos, 0);
    EXPECT_EQ(nBarTop, 67108864);
    EXPECT_GT(nSizeAfterNo, nSizeStillHeld);
    EXPECT_EQ(strEarlierMeanwhile, kEarlierInstaller) << "the earlier file was cut during the transfer";
    EXPECT_TRUE(PollUntil([] { return PendingDownloads().empty(); })) << "the partial file was left";
    EXPECT_EQ(ReadBytes(Downloaded(L"slow.exe")), kEarlierInstaller);
    DeleteFileW(Downloaded(L"slow.exe").c_str());
    EXPECT_THAT(dialog.States(), testing::Not(Contains(Done)));
    EXPECT_THAT(LogLines(), Contains(L"CUpdaterThread::OnStartUpdate: cancelled."));
}

// ---- the thread is never held: servers that never answer, or answer a byte at a time

constexpr wchar_t kCancelQuestion[] = L"Do you want to cancel the Notifier update?";

// The worker of a showing waits in a call on a server that does not go on: in the open
// (Checking) until the request is out, in a read (the transfer) once part of the body is
// in. What a user waits for before acting.
void WaitUntilTheWorkerWaits(HWND hDlg, bool bTransfer)
{
    if (bTransfer) {
        ASSERT_TRUE(WaitForReady(hDlg));
        Press(hDlg, IDOK);
        // Part of the body is in: the worker then waits in a read for the rest.
        ASSERT_TRUE(PollUntil([] { return PendingSize() > 0; }));
    } else {
        ASSERT_TRUE(WaitForLogLine(L"CUpdaterInternetSession::SetStatus: Request sent"));
    }
}

// The time the window system spends hiding this thread's windows. Under Wine without a
// window manager (the sandbox's display has none) each hide of a window that has a frame
// waits two seconds for a manager that never answers; on Windows nothing waits there. The
// wait lies between the hide's WM_WINDOWPOSCHANGING and its WM_WINDOWPOSCHANGED.
class CHideTime {
public:
    CHideTime() : m_hHook(SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId())) { s_pThis = this; }
    ~CHideTime()
    {
        s_pThis = nullptr;
        if (m_hHook)
            UnhookWindowsHookEx(m_hHook);
    }
    CHideTime(const CHideTime&) = delete;
    CHideTime& operator=(const CHideTime&) = delete;

    bool IsWatching() const { return m_hHook != nullptr; }
    // Any thread: counts from zero again.
    void Reset() { m_nTotalMs = 0; }
    ULONGLONG TotalMs() const { return m_nTotalMs; }

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        const auto* pCall = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (nCode == HC_ACTION && s_pThis &&
            (pCall->message == WM_WINDOWPOSCHANGING || pCall->message == WM_WINDOWPOSCHANGED) &&
            (reinterpret_cast<const WINDOWPOS*>(pCall->lParam)->flags & SWP_HIDEWINDOW)) {
            const ULONGLONG nNow = GetTickCount64();
            if (pCall->message == WM_WINDOWPOSCHANGING)
                s_pThis->m_nHideStart = nNow;
            else if (s_pThis->m_nHideStart != 0)
                s_pThis->m_nTotalMs += nNow - std::exchange(s_pThis->m_nHideStart, 0);
        }
        return CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    static CHideTime* s_pThis;
    HHOOK m_hHook;
    ULONGLONG m_nHideStart = 0;
    std::atomic<ULONGLONG> m_nTotalMs{0};
};
CHideTime* CHideTime::s_pThis = nullptr;

// Whatever the worker waits in, Cancel answered Yes and the close box end the dialog and
// give the thread back within a second. The dialog object may go at once: the worker, if
// its call goes on (closing its handles does not end it under Wine), ends on its own when
// the server lets it go, leaving nothing behind.
TEST_F(UpdaterTest, EndingTheDialogGivesTheThreadBackWithinASecondWhateverTheServerDoes)
{
    const struct {
        const char* pszName;
        const wchar_t* pszPath;
        const wchar_t* pszStoredName;
        bool bTransfer;
        bool bCloseBox;
    } cases[] = {
        {"Cancel in Checking, no answer", L"/silent/8/silent.exe", L"silent.exe", false, false},
        {"Cancel in Checking, the head a byte a second", L"/trickle/8/trickle.exe", L"trickle.exe", false, false},
        {"the close box during the transfer, the body stalled", L"/stall/8/data.bin", L"data.bin", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        ClearLog();
        DeleteFileW(Downloaded(c.pszStoredName).c_str());
        auto pDialog = std::make_unique<CRecordingUpdater>();
        pDialog->SetUrl(ScriptedUrl(c.pszPath));
        std::wstring strQuestion;
        ULONGLONG nYesTick = 0;
        CHideTime hideTime;
        ASSERT_TRUE(hideTime.IsWatching());
        const INT_PTR nResult = RunDialog(*pDialog, [&](DWORD nUiThread, HWND hDlg) {
            WaitUntilTheWorkerWaits(hDlg, c.bTransfer);
            if (c.bCloseBox)
                PostMessageW(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
            else
                Press(hDlg, IDCANCEL);
            HWND hBox = nullptr;
            strQuestion = WaitForBox(nUiThread, hDlg, &hBox);
            ASSERT_NE(hBox, nullptr);
            nYesTick = GetTickCount64();
            hideTime.Reset();
            PostMessageW(hBox, WM_COMMAND, IDYES, 0);
        });
        // The box and the dialog are hidden on the way: the window system's time is not the
        // program's.
        const ULONGLONG nBackMs = GetTickCount64() - nYesTick - hideTime.TotalMs();
        EXPECT_EQ(nResult, IDCANCEL);
        EXPECT_EQ(strQuestion, kCancelQuestion);
        EXPECT_LT(nBackMs, 1000u) << "the thread came back after " << nBackMs << " ms and " << hideTime.TotalMs()
                                  << " ms of hiding windows";
        pDialog.reset();
        EXPECT_TRUE(WaitForLogLine(L"CUpdaterThread::ExitInstance")) << "the worker did not end";
        EXPECT_THAT(PendingDownloads(), testing::IsEmpty()) << "a partial download was left";
        EXPECT_FALSE(FileExists(Downloaded(c.pszStoredName)));
    }
}

// A server that makes no progress for the stall limit (shortened here) ends the download
// with the string table's text: the head a byte a second is no progress, nor is a
// connection that stays open after part of the body.
TEST_F(UpdaterTest, AServerThatMakesNoProgressEndsTheDownloadWithTheStallText)
{
    constexpr uint32_t kLimitMs = 2000;
    const struct {
        const char* pszName;
        const wchar_t* pszPath;
        bool bTransfer;
    } cases[] = {
        {"the head a byte a second", L"/trickle/6/trickle.exe", false},
        {"the body stalled", L"/stall/6/data.bin", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        ClearLog();
        auto pDialog = std::make_unique<CRecordingUpdater>();
        pDialog->m_nStallLimitMs = kLimitMs;
        pDialog->SetUrl(ScriptedUrl(c.pszPath));
        std::wstring strBox;
        ULONGLONG nWaitingTick = 0;
        ULONGLONG nBoxMs = 0;
        ULONGLONG nHideMs = 0;
        CHideTime hideTime;
        ASSERT_TRUE(hideTime.IsWatching());
        const INT_PTR nResult = RunDialog(*pDialog, [&](DWORD nUiThread, HWND hDlg) {
            WaitUntilTheWorkerWaits(hDlg, c.bTransfer);
            nWaitingTick = GetTickCount64();
            hideTime.Reset();
            HWND hBox = nullptr;
            strBox = WaitForBox(nUiThread, hDlg, &hBox);
            ASSERT_NE(hBox, nullptr) << "no error box";
            // The dialog hides before its box shows.
            nHideMs = hideTime.TotalMs();
            nBoxMs = GetTickCount64() - nWaitingTick - nHideMs;
            EXPECT_FALSE(IsWindowVisible(hDlg));
            PostMessageW(hBox, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(nResult, IDOK);
        EXPECT_EQ(strBox, L"The download made no progress for 2 seconds and was given up.");
        EXPECT_EQ(strBox, DownloadFaultText(DownloadFault::Stalled, kLimitMs / 1000));
        // The limit, and a check of the timer after it (the request or the last chunk may
        // have come a little before the test saw it).
        EXPECT_GE(nBoxMs, kLimitMs - 1000u);
        EXPECT_LT(nBoxMs, kLimitMs + 2000u) << nHideMs << " ms of hiding windows besides";
        EXPECT_THAT(pDialog->States(), testing::Not(Contains(Done)));
        EXPECT_THAT(LogLines(), Contains(L"CDlgUpdater::OnTimer, no progress for 2000 ms: NOK."));
        pDialog.reset();
        EXPECT_TRUE(WaitForLogLine(L"CUpdaterThread::ExitInstance")) << "the worker did not end";
        EXPECT_THAT(PendingDownloads(), testing::IsEmpty()) << "a partial download was left";
    }
}

// An updater whose worker cannot be started; optionally ended before its first message.
class CUnstartableUpdater : public CRecordingUpdater {
public:
    bool m_bEndAtOnce = false;
    // A report was queued for the window as it was destroyed, and still after OnDestroy.
    bool m_bQueuedAtDestroy = false;
    bool m_bQueuedAfterDestroy = false;

protected:
    bool StartThread(CUpdaterThread&, HANDLE* phWait) override
    {
        *phWait = nullptr;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    BOOL OnInitDialog() override
    {
        const BOOL bResult = CRecordingUpdater::OnInitDialog();
        if (m_bEndAtOnce)
            EndDialog(IDCANCEL);
        return bResult;
    }
    void OnDestroy() override
    {
        m_bQueuedAtDestroy = IsReportQueued();
        CRecordingUpdater::OnDestroy();
        // A report left in the queue now goes with the window, unread and never freed.
        m_bQueuedAfterDestroy = IsReportQueued();
    }

private:
    bool IsReportQueued()
    {
        MSG msg;
        return PeekMessageW(&msg, m_hWnd, WM_UPDATER_PROGRESS, WM_UPDATER_PROGRESS, PM_NOREMOVE) != FALSE;
    }
};

TEST_F(UpdaterTest, AWorkerThatCannotStartIsAFailureWhoseReportIsFreedAlsoWhenTheDialogEndsFirst)
{
    {
        SCOPED_TRACE("shown");
        CUnstartableUpdater dialog;
        dialog.SetUrl(StockUrl(L"/dl/setup.exe"));
        std::wstring strBox;
        const INT_PTR nResult = RunDialog(dialog, [&](DWORD nUiThread, HWND hDlg) {
            HWND hBox = nullptr;
            strBox = WaitForBox(nUiThread, hDlg, &hBox);
            ASSERT_NE(hBox, nullptr);
            PostMessageW(hBox, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(nResult, IDOK);
        EXPECT_EQ(strBox, SystemErrorText(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_THAT(LogLines(), Contains(L"CDlgUpdater::OnInitDialog, CreateThread: NOK, 8."));
    }
    {
        SCOPED_TRACE("ended before the report is read, as a stop request ends it");
        CUnstartableUpdater dialog;
        dialog.m_bEndAtOnce = true;
        dialog.SetUrl(StockUrl(L"/dl/setup.exe"));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(dialog.m_bQueuedAtDestroy) << "the case needs the report still queued";
        EXPECT_FALSE(dialog.m_bQueuedAfterDestroy) << "the report was left to go unfreed";
        EXPECT_TRUE(dialog.Reports().empty());
    }
}

}  // namespace
