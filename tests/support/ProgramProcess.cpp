/*
 * Starts the program directly with CreateProcessW to time its start-up. Start records a
 * performance-counter time. WaitForWindow polls EnumWindows for the process's main window and
 * returns the seconds since that time. SleepUntil, Close and ExitCode act on the same handles kept
 * in m_pi, and the destructor ends a process that still runs. Free helpers find the program beside
 * the test binaries and compute elapsed times and medians.
 */
#include "tests/support/ProgramProcess.h"

#include <algorithm>
#include <cstdio>

namespace {

struct WindowSearch {
    DWORD nProcessId;
    HWND hFound;
};

BOOL CALLBACK FindWindowProc(HWND hWnd, LPARAM lParam)
{
    auto* pFind = reinterpret_cast<WindowSearch*>(lParam);
    wchar_t cls[64];
    DWORD nPid = 0;
    GetWindowThreadProcessId(hWnd, &nPid);
    // Returning FALSE stops the enumeration at the first main window of the process.
    if (nPid == pFind->nProcessId && GetClassNameW(hWnd, cls, 64) != 0 && lstrcmpW(cls, kMainWindowClass) == 0) {
        pFind->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring folder(path, n);
    // Cuts at the last backslash, so "C:\b\tests\e2e\t.exe" gives "C:\b\tests\e2e".
    return folder.substr(0, folder.find_last_of(L'\\'));
}

}  // namespace

std::wstring NotifierPath()
{
    // Test binaries and probes live in <build>/tests/e2e; the program in <build>.
    std::wstring folder = ModuleFolder();
    // Two more cuts turn "C:\b\tests\e2e" into "C:\b".
    for (int i = 0; i < 2; ++i)
        folder = folder.substr(0, folder.find_last_of(L'\\'));
    return folder + L"\\TessaroNotifier.exe";
}

double ElapsedSeconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER PerformanceNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the middle two values: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives
    // 2.5. An empty list gives 0.
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
}

CProgramProcess::~CProgramProcess()
{
    if (m_pi.hProcess != nullptr) {
        // A wait of 0 tests whether the process still runs; only then is it terminated, with exit
        // code 1.
        if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_pi.hProcess, 1);
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
    }
}

bool CProgramProcess::Start(const std::wstring& strPath, const std::wstring& strArguments, bool bSuspended)
{
    std::wstring line = L"\"" + strPath + L"\"";
    if (!strArguments.empty())
        line += L" " + strArguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    // The clock starts before CreateProcessW, so the measured time includes creating the process.
    m_started = PerformanceNow();
    if (!CreateProcessW(strPath.c_str(), line.data(), nullptr, nullptr, FALSE, bSuspended ? CREATE_SUSPENDED : 0, nullptr,
                        nullptr, &si, &m_pi)) {
        std::fprintf(stderr, "cannot start the program, error %lu\n", GetLastError());
        // m_pi is cleared so that the destructor, which checks hProcess, has nothing to close.
        m_pi = {};
        return false;
    }
    return true;
}

bool CProgramProcess::Resume()
{
    // ResumeThread returns (DWORD)-1 on failure; this matters only after a start with bSuspended.
    return ResumeThread(m_pi.hThread) != static_cast<DWORD>(-1);
}

double CProgramProcess::WaitForWindow(DWORD nTimeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + nTimeoutMs;
    WindowSearch find = {m_pi.dwProcessId, nullptr};
    while (GetTickCount64() < deadline) {
        EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&find));
        if (find.hFound != nullptr) {
            m_hWindow = find.hFound;
            return ElapsedSeconds(m_started, PerformanceNow());
        }
        // The 2 ms wait on the process both paces the search and ends it early if the process
        // exits, which then gives -1.
        if (WaitForSingleObject(m_pi.hProcess, 2) == WAIT_OBJECT_0)
            break;
    }
    return -1.0;
}

void CProgramProcess::SleepUntil(double nSecondsAfterStart) const
{
    for (;;) {
        const double nLeft = nSecondsAfterStart - ElapsedSeconds(m_started, PerformanceNow());
        if (nLeft <= 0)
            return;
        // The cast rounds down, so one extra millisecond avoids waking just before the target; the
        // loop checks again anyway.
        Sleep(static_cast<DWORD>(nLeft * 1000.0) + 1);
    }
}

bool CProgramProcess::Close()
{
    if (m_hWindow != nullptr)
        PostMessageW(m_hWindow, WM_APP + 3, 0, 0);
    // With no window found nothing is posted, and this only waits up to 10 s for the process to
    // end.
    return WaitForSingleObject(m_pi.hProcess, 10000) == WAIT_OBJECT_0;
}

DWORD CProgramProcess::ExitCode() const
{
    DWORD nCode = 0;
    // 0xFFFFFFFF is returned when the query fails; a process that still runs reports STILL_ACTIVE
    // instead of an exit code.
    return GetExitCodeProcess(m_pi.hProcess, &nCode) ? nCode : 0xFFFFFFFF;
}
