// The Windows side of start-up's instance rule (logic/app/InstanceRule): the claim is a named
// mutex in the session's namespace, the running instance is the window of the main window
// class, its requests are posted window messages.
#pragma once
#include <windows.h>

#include "logic/app/InstanceSystem.h"
#include "sys/SysWrappers.h"

// The session's claim of the one instance. The window class (kMainWindowClassName) stays the
// marker that other starts and the installer look for.
inline constexpr wchar_t kInstanceMutexName[] = L"Local\\TessaroNotifier.Instance.E9EA2470-3110-4a26-A0F4-261D9E43750A";

class CWindowInstanceSystem : public IInstanceSystem {
public:
    InstanceClaim TryClaim(uint32_t nWaitMs) override;
    void ReleaseClaim() override;
    InstanceWindow FindInstanceWindow() override;
    uint32_t WindowProcessId(InstanceWindow window) override;
    void AllowForeground(uint32_t nProcessId) override;
    void PostRequest(InstanceWindow window, InstanceRequest request) override;
    bool OpenInstanceProcess(uint32_t nProcessId) override;
    ProcessWait WaitForProcess(uint32_t nWaitMs) override;
    bool TerminateInstanceProcess(uint32_t nExitCode) override;
    void CloseInstanceProcess() override;
    uint32_t LastError() override { return m_nError; }
    uint64_t NowMs() override { return GetTickCount64(); }

private:
    // Open for the life of the object; a claim taken is held until the thread that took it
    // ends, which for start-up's thread is the end of the process.
    XHandle m_mutex;
    XHandle m_process;
    DWORD m_nError = 0;
};
