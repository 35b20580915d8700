// What the updater dialog and the worker of one showing share. The dialog makes it and
// hands a reference to the worker; each keeps its own, because the worker may outlive the
// dialog's wait for it (a call that a closed handle does not end). Who owns what:
//   - the worker object belongs to its thread and deletes itself when the thread ends;
//     the dialog keeps only a handle of the thread and its id;
//   - the internet handles are the worker's: it opens, uses and closes them; the dialog
//     may close them once through the canceller, which ends a call that waits on them;
//   - the file is the worker's alone;
//   - a report is the worker's until PostMessageW has taken it, then the dialog's: handled
//     and freed by OnProgress, or freed unread when the dialog's window goes. The gate
//     makes sure that none is posted once the dialog has stopped the worker.
#pragma once
#include <cstdint>
#include <memory>

#include "framework/InternetHandle.h"
#include "logic/update/StallWatch.h"
#include "logic/update/TransferGate.h"

struct CWorkerControl {
    // nStallLimitMs: how long the worker may be busy without progress, also the session's
    // connect, send and receive time-outs; nMaxBodyBytes: the largest installer stored.
    CWorkerControl(uint32_t nStallLimitMs, uint64_t nMaxBodyBytes)
        : nStallLimitMs(nStallLimitMs), nMaxBodyBytes(nMaxBodyBytes)
    {
    }

    // The dialog, when the showing ends: the worker is turned back at its next step, sends
    // no more reports, and its waiting call is ended. Returns at once.
    void Stop()
    {
        gate.Stop();
        pCancel->Cancel();
    }

    const uint32_t nStallLimitMs;
    const uint64_t nMaxBodyBytes;
    CTransferGate gate;
    CStallWatch progress;
    const std::shared_ptr<CInternetCancel> pCancel = std::make_shared<CInternetCancel>();
};
