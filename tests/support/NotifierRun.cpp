/*
 * Drives the notifier program in tests. CNotifierRun runs it under RunDebugSession on its own
 * thread, whose callbacks add each debug string to a locked list of lines and record the process
 * id and exit code. Every change is signalled through one condition variable, which all of the
 * Wait methods block on. Free functions prepare and read the registry settings, find windows by
 * class and process with EnumWindows, post the stop message to main windows, and read controls of
 * windows in other processes.
 */
#include "tests/support/NotifierRun.h"

#include <winsock2.h>

#include "tools/debug/DebugSession.h"

namespace {

// Finds a window of a class owned by the process that the debugger thread started (of any
// process when nProcessId is 0), to reach it; counts the matches on the way.
struct FindWindowOfProcess {
    const wchar_t* pszClass;
    DWORD nProcessId;
    HWND hFound;
    int nCount;
};

// Enumeration goes on after a match, so nCount counts every match and hFound ends up as the last
// one.
BOOL CALLBACK FindWindowProc(HWND hWnd, LPARAM lParam)
{
    auto* pFind = reinterpret_cast<FindWindowOfProcess*>(lParam);
    wchar_t cls[128];
    if (GetClassNameW(hWnd, cls, 128) == 0 || lstrcmpW(cls, pFind->pszClass) != 0)
        return TRUE;
    DWORD nPid = 0;
    GetWindowThreadProcessId(hWnd, &nPid);
    // A process id of 0 accepts windows of every process.
    if (pFind->nProcessId != 0 && nPid != pFind->nProcessId)
        return TRUE;
    pFind->hFound = hWnd;
    ++pFind->nCount;
    return TRUE;
}

}  // namespace

bool SetRouterAddress(const std::wstring& strAddress)
{
    return WriteSetting(L"RouterAddress", strAddress);
}

bool WriteSetting(const wchar_t* pszName, const std::wstring& strValue)
{
    // RegCreateKeyExW creates any missing keys on the way, so writing works even after
    // DeleteSettings has removed the tree.
    const std::wstring key = std::wstring(kSettingsKey) + L"\\Common";
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size in bytes includes the terminating null: 12 characters are stored as 26 bytes.
    const LONG nResult = RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                                        static_cast<DWORD>((strValue.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
    return nResult == ERROR_SUCCESS;
}

void DeleteSettings()
{
    // Removes the key and all its subkeys; the result is ignored, so a missing tree is not an
    // error.
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
}

std::wstring ReadSetting(const wchar_t* pszName)
{
    const std::wstring key = std::wstring(kSettingsKey) + L"\\Common";
    wchar_t value[512] = {};
    // Holding back one character leaves the buffer's final zero as a terminator. A value too long
    // for the rest does not succeed and is read as empty.
    DWORD nBytes = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), pszName, RRF_RT_REG_SZ, nullptr, value, &nBytes) != ERROR_SUCCESS)
        return std::wstring();
    return value;
}

uint16_t ClosedLoopbackPort()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 0;
    uint16_t nPort = 0;
    // Binding to port 0 lets the system pick a free loopback port, and getsockname reports which
    // one; closing the socket leaves nothing listening there.
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int nLength = sizeof(address);
    if (s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &nLength) == 0)
        nPort = ntohs(address.sin_port);
    if (s != INVALID_SOCKET)
        closesocket(s);
    // This balances the successful WSAStartup whether or not a port was found.
    WSACleanup();
    return nPort;
}

CNotifierRun::~CNotifierRun()
{
    // Ends whatever of the run still lives.
    m_bCancel = true;
    // The cancel flag set above is the one handed to the session as pCancel; join blocks until the
    // debugger thread returns.
    if (m_thread.joinable())
        m_thread.join();
}

bool CNotifierRun::Start(const std::wstring& strArguments, DWORD nLifetimeMs)
{
    // The program path is quoted so that a build folder whose name has spaces stays one argument.
    return StartCommandLine(L"\"" + NotifierPath() + L"\" " + strArguments, nLifetimeMs);
}

bool CNotifierRun::StartCommandLine(const std::wstring& strCommandLine, DWORD nLifetimeMs, bool bFollowChildren)
{
    CDebugSessionOptions options;
    options.bFollowChildren = bFollowChildren;
    options.pCancel = &m_bCancel;
    // onStart runs on the debugger thread; setting the id under the mutex and notifying wakes the
    // wait at the end of this method.
    options.onStart = [this](DWORD nProcessId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nProcessId = nProcessId;
        m_changed.notify_all();
    };
    options.onExit = [this](DWORD nExitCode) { OnExit(nExitCode); };
    // The lambda copies the command line and options so they outlive this call. Because it also
    // captures this, the object must outlive the thread, which the destructor's join makes sure
    // of.
    m_thread = std::thread([this, strCommandLine, nLifetimeMs, options] {
        const CDebugSessionResult result = RunDebugSession(
            strCommandLine, nLifetimeMs, [this](const std::wstring& s) { OnString(s); }, options);
        // A program that could not start, or whose exit went unseen.
        OnExit(result.bStarted ? result.nExitCode : static_cast<DWORD>(-1));
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_bOver is set only after the final OnExit, so WaitForEnd cannot succeed before the exit
        // has been recorded.
        m_bOver = true;
        m_changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waking on m_bExited as well keeps a program that never starts from blocking here; its id
    // stays 0 and Start returns false.
    m_changed.wait(lock, [&] { return m_nProcessId != 0 || m_bExited; });
    m_bStarted = m_nProcessId != 0;
    return m_bStarted;
}

void CNotifierRun::OnExit(DWORD nExitCode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the first report counts. The session's onExit and the thread's closing call both come
    // here, and the closing call's fallback code of -1 must not overwrite a real exit code.
    if (m_bExited)
        return;
    m_bExited = true;
    m_nExitCode = nExitCode;
    m_changed.notify_all();
}

bool CNotifierRun::WaitForEnd(DWORD nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns false on time-out. m_bOver is set only once the debugger thread has finished,
    // followed child processes included.
    return m_changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_bOver; });
}

void CNotifierRun::OnString(const std::wstring& strText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::wstring line = strText;
    // Only one trailing '\n' is removed, so "done\r\n" is stored as "done\r".
    if (!line.empty() && line.back() == L'\n')
        line.pop_back();
    m_lines.push_back(line);
    m_changed.notify_all();
}

int CNotifierRun::WaitForLine(const std::wstring& strText, DWORD nTimeoutMs, size_t nFrom)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    int nFound = -1;
    // The predicate scans again from nFrom on each wake-up, so a line that came before this call
    // is found at once. Once the run is over with no match, the wait ends early and returns -1.
    m_changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
        for (size_t i = nFrom; i < m_lines.size(); ++i) {
            if (m_lines[i].find(strText) != std::wstring::npos) {
                nFound = static_cast<int>(i);
                return true;
            }
        }
        return m_bOver;
    });
    return nFound;
}

size_t CNotifierRun::CountLines(const std::wstring& strText) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const std::wstring& line : m_lines)
        n += line.find(strText) != std::wstring::npos ? 1 : 0;
    return n;
}

std::vector<std::wstring> CNotifierRun::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so the caller can read it while the debugger thread keeps adding lines.
    return m_lines;
}

bool CNotifierRun::WaitForExit(DWORD nTimeoutMs, DWORD* pExitCode)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_bExited; }))
        return false;
    if (pExitCode != nullptr)
        *pExitCode = m_nExitCode;
    return true;
}

bool CNotifierRun::HasExited() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bExited;
}

HWND CNotifierRun::WaitForMainWindow(DWORD nTimeoutMs)
{
    return WaitForWindowOfClass(kMainWindowClass, nTimeoutMs);
}

HWND CNotifierRun::WaitForWindowOfClass(const wchar_t* pszClass, DWORD nTimeoutMs)
{
    // Without a started process there is nothing to search for, and this also keeps out the id 0,
    // which FindWindowProc treats as any process.
    if (m_nProcessId == 0)
        return nullptr;
    FindWindowOfProcess find = {pszClass, m_nProcessId, nullptr, 0};
    WaitUntil(
        [&] {
            EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&find));
            // The wait also ends when the program has exited, so an early end does not cost the
            // whole time-out.
            return find.hFound != nullptr || HasExited();
        },
        nTimeoutMs);
    return find.hFound;
}

int CNotifierRun::CountWindowsOfClass(const wchar_t* pszClass) const
{
    if (m_nProcessId == 0)
        return 0;
    FindWindowOfProcess find = {pszClass, m_nProcessId, nullptr, 0};
    EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&find));
    return find.nCount;
}

int CountMainWindows()
{
    FindWindowOfProcess find = {kMainWindowClass, 0, nullptr, 0};
    EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&find));
    return find.nCount;
}

HWND CNotifierRun::OpenTrayMenu()
{
    HWND hIcon = nullptr;
    // Waits for the icon window itself for up to 10 s before clicking.
    if (!WaitUntil([&] { return (hIcon = FindTrayIcon()) != nullptr; }, 10000))
        return nullptr;
    RECT rc = {};
    GetClientRect(hIcon, &rc);
    // The click lands in the middle of the client area, in client coordinates as mouse messages
    // carry them; a 24×24 icon gets (12, 12).
    const LPARAM pt = MAKELPARAM(rc.right / 2, rc.bottom / 2);
    PostMessageW(hIcon, WM_RBUTTONDOWN, MK_RBUTTON, pt);
    PostMessageW(hIcon, WM_RBUTTONUP, 0, pt);
    // "#32768" is the system class of popup menus, searched for only among the program's own
    // windows.
    HWND hMenu = WaitForWindowOfClass(L"#32768", 10000);
    if (hMenu == nullptr || !WaitUntil([&] { return IsWindowVisible(hMenu) != FALSE; }, 5000))
        return nullptr;
    return hMenu;
}

bool CNotifierRun::Stop(DWORD nTimeoutMs)
{
    // A time-out of 0 looks once. With no main window nothing is posted, and only the wait for the
    // exit follows.
    HWND hWnd = WaitForMainWindow(0);
    if (hWnd != nullptr)
        PostMessageW(hWnd, WM_APP + 3, 0, 0);
    return WaitForExit(nTimeoutMs);
}

DWORD WaitForMainWindowProcess(DWORD nTimeoutMs, DWORD nNotProcessId)
{
    DWORD nProcessId = 0;
    const bool bFound = WaitUntil(
        [&] {
            HWND hWnd = FindWindowW(kMainWindowClass, nullptr);
            nProcessId = 0;
            // A window owned by nNotProcessId keeps the wait going, so a test can wait for an
            // instance other than the one it already knows.
            return hWnd != nullptr && GetWindowThreadProcessId(hWnd, &nProcessId) != 0 && nProcessId != 0 &&
                   nProcessId != nNotProcessId;
        },
        nTimeoutMs);
    return bFound ? nProcessId : 0;
}

bool StopNotifiers(DWORD nTimeoutMs)
{
    HWND hAsked = nullptr;
    return WaitUntil(
        [&] {
            HWND hWnd = FindWindowW(kMainWindowClass, nullptr);
            // The message is posted once per window handle, not on every 50 ms round. A notifier
            // whose window shows up next is asked in turn, and success means no main window is
            // left.
            if (hWnd != nullptr && hWnd != hAsked)
                PostMessageW(hWnd, WM_APP + 3, 0, 0);
            hAsked = hWnd;
            return hWnd == nullptr;
        },
        nTimeoutMs);
}

std::wstring ProcessImage(DWORD nProcessId)
{
    // Limited query rights are enough for QueryFullProcessImageNameW.
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, nProcessId);
    if (hProcess == nullptr)
        return std::wstring();
    wchar_t path[MAX_PATH * 2] = {};
    DWORD nChars = MAX_PATH * 2;
    if (!QueryFullProcessImageNameW(hProcess, 0, path, &nChars))
        path[0] = L'\0';
    CloseHandle(hProcess);
    return path;
}

bool RunTreeToEnd(const std::wstring& strCommandLine, DWORD nTimeoutMs)
{
    HANDLE hJob = CreateJobObjectW(nullptr, nullptr);
    if (hJob == nullptr)
        return false;
    std::wstring line = strCommandLine;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    bool bEnded = false;
    // Starting suspended puts the process into the job before it can run, so every process it
    // starts is created inside the job and counted there.
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
        const bool bInJob = AssignProcessToJobObject(hJob, pi.hProcess) != FALSE;
        ResumeThread(pi.hThread);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // If the process could not join the job, the result is false without waiting.
        bEnded = bInJob && WaitUntil(
                               [&] {
                                   JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
                                   // The job counts its live processes; zero means the started
                                   // process and all its descendants have ended.
                                   return QueryInformationJobObject(hJob, JobObjectBasicAccountingInformation, &info,
                                                                    sizeof(info), nullptr) &&
                                          info.ActiveProcesses == 0;
                               },
                               nTimeoutMs);
    }
    CloseHandle(hJob);
    return bEnded;
}

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
}

HWND FindTrayIcon()
{
    HWND hTray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    return hTray != nullptr ? FindWindowExW(hTray, nullptr, L"__winex11_tray_icon", nullptr) : nullptr;
}

std::wstring WaitForBoxText(HWND hBox, DWORD nTimeoutMs)
{
    // The static control of a message box's text.
    constexpr int kBoxTextId = 0xFFFF;
    std::wstring strText;
    // "<no control>" from ControlText means the box has no text control yet, so the wait goes on
    // for it just as for empty text.
    WaitUntil([&] { return !(strText = ControlText(hBox, kBoxTextId)).empty() && strText != L"<no control>"; },
              nTimeoutMs);
    return strText == L"<no control>" ? std::wstring() : strText;
}

std::wstring ControlText(HWND hWnd, int nId)
{
    HWND hControl = GetDlgItem(hWnd, nId);
    if (hControl == nullptr)
        return L"<no control>";
    wchar_t text[1024] = {};
    // WM_GETTEXT is marshalled across processes for the system's controls.
    SendMessageTimeoutW(hControl, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

bool IsControlVisible(HWND hWnd, int nId)
{
    HWND hControl = GetDlgItem(hWnd, nId);
    // Tests the control's own WS_VISIBLE style, whether or not its parent windows are shown.
    return hControl != nullptr && (GetWindowLongW(hControl, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string DescribeRun(const CNotifierRun& run)
{
    std::string text = run.HasExited() ? "the program has ended; its log:" : "the program runs; its log:";
    for (const std::wstring& line : run.Lines())
        text += "\n  " + Narrow(line);
    return text;
}
