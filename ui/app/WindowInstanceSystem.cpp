#include "ui/app/WindowInstanceSystem.h"

#include "core/Log.h"
#include "ui/app/AppMain.h"
#include "ui/status/DlgMain.h"

namespace {
constexpr DWORD kStopRights = SYNCHRONIZE | PROCESS_TERMINATE;  // 0x100001
}  // namespace

InstanceClaim CWindowInstanceSystem::TryClaim(uint32_t nWaitMs)
{
    if (!m_mutex) {
        m_mutex.Reset(CreateMutexW(nullptr, FALSE, kInstanceMutexName));
        if (!m_mutex) {
            m_nError = XLastError();
            // Made by another user of this session: held by an instance we cannot reach
            // but through its window. The wait is the caller's pause all the same.
            if (m_nError == ERROR_ACCESS_DENIED) {
                Sleep(nWaitMs);
                return InstanceClaim::HeldElsewhere;
            }
            XLog(2, L"CWindowInstanceSystem::TryClaim, CreateMutexW: NOK (0x%x).", m_nError);
            return InstanceClaim::Failed;
        }
    }
    switch (WaitForSingleObject(m_mutex.Get(), nWaitMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its holder ended without letting go
        return InstanceClaim::Taken;
    case WAIT_TIMEOUT:
        return InstanceClaim::HeldElsewhere;
    default:
        m_nError = XLastError();
        return InstanceClaim::Failed;
    }
}

void CWindowInstanceSystem::ReleaseClaim()
{
    if (m_mutex)
        ReleaseMutex(m_mutex.Get());
}

InstanceWindow CWindowInstanceSystem::FindInstanceWindow()
{
    return reinterpret_cast<InstanceWindow>(FindWindowW(kMainWindowClassName, nullptr));
}

uint32_t CWindowInstanceSystem::WindowProcessId(InstanceWindow window)
{
    DWORD nProcessId = 0;
    if (GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &nProcessId) == 0)
        return 0;
    return nProcessId;
}

void CWindowInstanceSystem::AllowForeground(uint32_t nProcessId)
{
    // Fails when this process has no right to give (started in the background); the
    // request then shows the window without bringing it to the front.
    AllowSetForegroundWindow(nProcessId);
}

void CWindowInstanceSystem::PostRequest(InstanceWindow window, InstanceRequest request)
{
    PostMessageW(reinterpret_cast<HWND>(window), request == InstanceRequest::Show ? WM_APP_SHOW_STATUS : WM_APP_STOP,
                 0, 0);
}

bool CWindowInstanceSystem::OpenInstanceProcess(uint32_t nProcessId)
{
    m_process.Reset(OpenProcess(kStopRights, FALSE, nProcessId));
    if (!m_process) {
        m_nError = XLastError();
        return false;
    }
    return true;
}

ProcessWait CWindowInstanceSystem::WaitForProcess(uint32_t nWaitMs)
{
    switch (WaitForSingleObject(m_process.Get(), nWaitMs)) {
    case WAIT_OBJECT_0:
        return ProcessWait::Ended;
    case WAIT_TIMEOUT:
        return ProcessWait::TimedOut;
    default:
        m_nError = XLastError();
        return ProcessWait::Failed;
    }
}

bool CWindowInstanceSystem::TerminateInstanceProcess(uint32_t nExitCode)
{
    if (!TerminateProcess(m_process.Get(), nExitCode)) {
        m_nError = XLastError();
        return false;
    }
    return true;
}

void CWindowInstanceSystem::CloseInstanceProcess()
{
    m_process.Reset();
}
