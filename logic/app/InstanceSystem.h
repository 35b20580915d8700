// The seam between start-up's instance rule (logic/app/InstanceRule) and the system: the
// session's claim of the one instance (a named mutex on Windows), the running instance's main
// window, its process, and the clock. The Windows side is ui/app/WindowInstanceSystem.
#pragma once
#include <cstdint>

// A window of the main window class, as the system names it; 0 is none.
using InstanceWindow = uintptr_t;

enum class InstanceClaim {
    Taken,          // this process holds the claim now, until it ends
    HeldElsewhere,  // another process holds it and did not let go within the wait
    Failed,         // the claim cannot be had at all: only the window tells then
};

enum class InstanceRequest {
    Show,  // WM_APP + 2: show the status window
    Stop,  // WM_APP + 3: end the instance
};

enum class ProcessWait {
    Ended,
    TimedOut,
    Failed,
};

class IInstanceSystem {
public:
    virtual ~IInstanceSystem() = default;

    // Waits up to nWaitMs for the claim; a holder that ends lets it go (also by crashing).
    virtual InstanceClaim TryClaim(uint32_t nWaitMs) = 0;
    // Lets a claim taken with TryClaim go again.
    virtual void ReleaseClaim() = 0;

    // The main window of the running instance; 0 if there is none.
    virtual InstanceWindow FindInstanceWindow() = 0;
    // The id of the process that owns the window; 0 when the window is gone.
    virtual uint32_t WindowProcessId(InstanceWindow window) = 0;
    // Lets that process bring a window to the front, as this starting process may.
    virtual void AllowForeground(uint32_t nProcessId) = 0;
    virtual void PostRequest(InstanceWindow window, InstanceRequest request) = 0;

    // Opens the process, to wait for it and to terminate it; false with the error kept for
    // LastError. The opened process is the one the calls below act on.
    virtual bool OpenInstanceProcess(uint32_t nProcessId) = 0;
    virtual ProcessWait WaitForProcess(uint32_t nWaitMs) = 0;
    virtual bool TerminateInstanceProcess(uint32_t nExitCode) = 0;
    virtual void CloseInstanceProcess() = 0;

    // The error code of the last call that failed.
    virtual uint32_t LastError() = 0;
    // A millisecond clock.
    virtual uint64_t NowMs() = 0;
};
