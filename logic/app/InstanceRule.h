// The portable half of CAppMain's start and stop (ui/app/AppMain.cpp): one instance per
// session whatever the timing, the hand-over to it, and a stop that is sure.
//
// The claim decides, not the window: the first start takes it before anything else and holds
// it until its process ends. A start that finds it held hands over to the holder's window,
// waiting for that window up to kWindowWaitMs while the holder is still starting; a holder
// that ends meanwhile leaves the claim, and the waiting start becomes the instance. A stop
// opens the instance's process before it asks it to end, and reports success only once the
// process is gone.
#pragma once
#include <cstdint>

#include "logic/app/InstanceSystem.h"

enum class StartRole {
    Run,         // this process is the instance
    HandedOver,  // the running instance was asked to show itself; this process ends
    NoWindow,    // the claim is held but no window came within the wait; this process ends
};

class CInstanceRule {
public:
    // How long a start or a stop waits for the window of an instance that is still starting.
    static constexpr uint32_t kWindowWaitMs = 10000;
    // How often it looks meanwhile.
    static constexpr uint32_t kPollMs = 50;
    // How long a stop waits for the instance to end by itself, and then for its termination.
    static constexpr uint32_t kStopWaitMs = 8192;
    // The exit code a terminated instance gets (E_FAIL).
    static constexpr uint32_t kTerminatedExitCode = 0x80004005;
    // The stop's result when something did not happen within its wait (ERROR_TIMEOUT).
    static constexpr uint32_t kTimeoutError = 1460;

    explicit CInstanceRule(IInstanceSystem& system) : m_system(system) {}

    // A start without "/STOP" and "/BULLDOZE": takes the claim, or hands over.
    StartRole Start();
    // "/STOP": 0 when no instance runs or it has ended (asked, or terminated and gone);
    // otherwise an error code, never 0.
    uint32_t Stop();

private:
    enum class Search { Window, Free, Failed, TimedOut };

    // Looks for the window until it exists, the claim is free (then taken: Free) or the
    // deadline has passed. Logs pszWaiting at level 1 once the claim is found held without
    // a window.
    Search WaitForWindow(uint64_t nDeadline, InstanceWindow* pWindow, const wchar_t* pszWaiting);
    void HandOver(InstanceWindow window);
    // The opened process of the window: asks it to end, terminates it if it does not.
    uint32_t EndOpenedProcess(InstanceWindow window);

    IInstanceSystem& m_system;
};
