#include "logic/app/InstanceRule.h"

#include "core/Log.h"

StartRole CInstanceRule::Start()
{
    const InstanceClaim claim = m_system.TryClaim(0);
    if (claim == InstanceClaim::Taken)
        return StartRole::Run;

    InstanceWindow window = 0;
    Search search = Search::Failed;
    if (claim == InstanceClaim::Failed) {
        // Without a claim only the window can tell, as a plain search.
        window = m_system.FindInstanceWindow();
        if (window != 0)
            search = Search::Window;
    } else {
        search = WaitForWindow(m_system.NowMs() + kWindowWaitMs, &window,
                               L"CAppMain::InitInstance: waiting for the window of the running instance.");
    }

    switch (search) {
    case Search::Window:
        HandOver(window);
        return StartRole::HandedOver;
    case Search::TimedOut:
        XLog(2, L"CAppMain::InitInstance: no window of the running instance, NOK.");
        return StartRole::NoWindow;
    case Search::Free:
    case Search::Failed:
        break;
    }
    return StartRole::Run;
}

uint32_t CInstanceRule::Stop()
{
    XLog(1, L"CAppMain::TerminateExistingInstance");
    const uint64_t nDeadline = m_system.NowMs() + kWindowWaitMs;
    for (;;) {
        InstanceWindow window = 0;
        const Search search = WaitForWindow(
            nDeadline, &window, L"CAppMain::TerminateExistingInstance: waiting for the window of the running instance.");
        if (search == Search::Free)
            m_system.ReleaseClaim();  // a stop never becomes the instance
        if (search == Search::TimedOut) {
            XLog(2, L"CAppMain::TerminateExistingInstance: no window of the running instance, NOK.");
            return kTimeoutError;
        }
        if (search != Search::Window) {
            XLog(1, L"CAppMain::TerminateExistingInstance: not found.");
            return 0;
        }

        // The process is opened before it is asked to end, so one that ends at once is
        // still ours to wait for. A window that goes meanwhile is an instance ending by
        // itself: look again.
        const uint32_t nProcessId = m_system.WindowProcessId(window);
        if (nProcessId != 0) {
            if (!m_system.OpenInstanceProcess(nProcessId)) {
                const uint32_t nError = m_system.LastError();
                if (m_system.WindowProcessId(window) == nProcessId)
                    return nError;
            } else if (m_system.WindowProcessId(window) != nProcessId) {
                // Its window went before the open: the id may name another process by now.
                m_system.CloseInstanceProcess();
            } else {
                return EndOpenedProcess(window);
            }
        }
        if (m_system.NowMs() >= nDeadline) {
            XLog(2, L"CAppMain::TerminateExistingInstance: no window of the running instance, NOK.");
            return kTimeoutError;
        }
    }
}

CInstanceRule::Search CInstanceRule::WaitForWindow(uint64_t nDeadline, InstanceWindow* pWindow,
                                                  const wchar_t* pszWaiting)
{
    bool bTold = false;
    for (;;) {
        *pWindow = m_system.FindInstanceWindow();
        if (*pWindow != 0)
            return Search::Window;
        // The wait for the claim is the pause between two looks, and sees a holder that ends.
        switch (m_system.TryClaim(kPollMs)) {
        case InstanceClaim::Taken:
            return Search::Free;
        case InstanceClaim::Failed:
            return Search::Failed;
        case InstanceClaim::HeldElsewhere:
            break;
        }
        if (!bTold) {
            XLog(1, pszWaiting);
            bTold = true;
        }
        if (m_system.NowMs() >= nDeadline)
            return Search::TimedOut;
    }
}

void CInstanceRule::HandOver(InstanceWindow window)
{
    // This process may bring a window to the front (the user just started it); the instance
    // may not, unless it is given that right before the request arrives.
    const uint32_t nProcessId = m_system.WindowProcessId(window);
    if (nProcessId != 0)
        m_system.AllowForeground(nProcessId);
    m_system.PostRequest(window, InstanceRequest::Show);
}

uint32_t CInstanceRule::EndOpenedProcess(InstanceWindow window)
{
    struct CloseAtEnd {
        IInstanceSystem& system;
        ~CloseAtEnd() { system.CloseInstanceProcess(); }
    } closeAtEnd{m_system};

    m_system.PostRequest(window, InstanceRequest::Stop);
    if (m_system.WaitForProcess(kStopWaitMs) == ProcessWait::Ended) {
        XLog(1, L"CAppMain::TerminateExistingInstance: stopped.");
        return 0;
    }
    if (!m_system.TerminateInstanceProcess(kTerminatedExitCode)) {
        const uint32_t nError = m_system.LastError();
        // A process that is ending cannot be terminated: it did what was asked.
        if (m_system.WaitForProcess(0) == ProcessWait::Ended) {
            XLog(1, L"CAppMain::TerminateExistingInstance: stopped.");
            return 0;
        }
        return nError;
    }
    // Termination only starts the end: the program's file is free once the process is gone.
    const ProcessWait gone = m_system.WaitForProcess(kStopWaitMs);
    if (gone == ProcessWait::Ended) {
        XLog(1, L"CAppMain::TerminateExistingInstance: terminated.");
        return 0;
    }
    const uint32_t nError = gone == ProcessWait::TimedOut ? kTimeoutError : m_system.LastError();
    XLog(2, L"CAppMain::TerminateExistingInstance, WaitForSingleObject: NOK (0x%x).", nError);
    return nError;
}
