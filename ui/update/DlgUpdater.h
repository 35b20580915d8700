// The "Live Update" dialog (template 155): shows which installer will be downloaded and its
// size, starts the transfer on OK, shows its progress, and asks before cancelling. Each
// showing has a worker of its own (CUpdaterThread), made when the dialog opens; the two
// talk only through posted messages and the CWorkerControl they share.
// One object serves every showing of the process (GetInstance); its window exists only
// while it is shown.
//
// However the dialog ends (OK at the end, Cancel answered Yes, the close box, a stop
// request of the program), the user-interface thread is back within a second: the worker
// is stopped and its waiting call ended by closing its internet handles, and the dialog
// waits for it only a short, bounded time. A worker that is still in its call then ends on
// its own, touching nothing of the dialog.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/Dialog.h"
#include "framework/ProgressCtrl.h"
#include "framework/Static.h"
#include "logic/update/DownloadAnswer.h"
#include "logic/update/StallWatch.h"
#include "logic/update/UpdateProgress.h"
#include "sys/SysWrappers.h"
#include "ui/status/StaticBold.h"
#include "ui/update/UpdaterThread.h"
#include "ui/update/WorkerControl.h"

class CDlgUpdater : public CDialog {
public:
    CDlgUpdater();
    ~CDlgUpdater() override;

    // The process's one updater dialog, made on first use.
    static CDlgUpdater& GetInstance();

    // The URL of the next showing; a running worker keeps its own copy.
    void SetUrl(const std::wstring& strUrl);

    LRESULT WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    // WM_UPDATER_PROGRESS: wParam the new state, lParam the record, freed here. Result 0.
    LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
    // Enables OK and shows the controls by the state.
    void UpdateControls();

    CUpdaterThread* m_pThread = nullptr;  // the worker of this showing; null when none
    std::wstring m_strUrl;
    int32_t m_nState = Checking;
    CProgressCtrl m_progress;
    CStaticBold m_prompt;
    CStatic m_status;
    // How long the worker may be busy (opening the address, transferring) without progress
    // before the download is given up; tests shorten it.
    uint32_t m_nStallLimitMs = CStallWatch::kLimitMs;
    // The largest installer stored, announced or received; tests lower it.
    uint64_t m_nMaxBodyBytes = kMaxInstallerBytes;

    // The longest the dialog waits for its worker to end as it closes.
    static constexpr DWORD kEndWaitMs = 250;

protected:
    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    // OK in Ready: the worker starts the transfer; the dialog stays.
    void OnOK() override;
    // Cancel, Escape, the close box: question 110 with the worker held.
    void OnCancel() override;
    void OnDestroy() override;
    // IDT_UPDATER_STALL: gives the download up when the worker makes no progress.
    void OnTimer(UINT_PTR nIdEvent) override;
    // Starts the worker's thread (CWinThread::CreateThread); false with the last error. A
    // test stands in a failure here.
    virtual bool StartThread(CUpdaterThread& worker, HANDLE* phWait);

private:
    void StartWorker();
    // Stops the worker, waits a bounded time for its end and frees the reports left in the
    // queue, also when there was no worker.
    void EndWorker();
    // The failure's end of a showing: the dialog hides, the text is shown, the dialog ends.
    void ShowFailure(const std::wstring& strText);

    // What the dialog keeps of its worker, which deletes itself when its thread ends: a
    // handle of the thread to wait on, the thread's id to post to, and the shared control.
    XHandle m_hWorker;
    DWORD m_nWorkerId = 0;
    std::shared_ptr<CWorkerControl> m_pControl;
    // The cancel question is open: the worker is held by the dialog, not stalled.
    bool m_bAsking = false;
};
