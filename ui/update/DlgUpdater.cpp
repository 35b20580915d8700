#include "ui/update/DlgUpdater.h"

#include "core/Log.h"
#include "framework/ErrorText.h"
#include "framework/MessageBox.h"
#include "logic/update/UpdaterView.h"
#include "resources/StringIds.h"
#include "resources/resource.h"
#include "sys/StringLoader.h"
#include "sys/SysWrappers.h"

namespace {

// How often the dialog looks at its worker's progress.
constexpr UINT kStallCheckMs = 1000;

std::wstring LoadText(uint32_t nId)
{
    XBuffer<wchar_t> text(LoadAppString(nId));
    return text ? std::wstring(text.Get()) : std::wstring();
}

}  // namespace

CDlgUpdater::CDlgUpdater() : CDialog(IDD_UPDATER, nullptr) {}

CDlgUpdater::~CDlgUpdater() = default;

CDlgUpdater& CDlgUpdater::GetInstance()
{
    static CDlgUpdater s_dialog;
    return s_dialog;
}

void CDlgUpdater::SetUrl(const std::wstring& strUrl)
{
    m_strUrl = strUrl;
}

void CDlgUpdater::DoDataExchange()
{
    DDX_Control(IDC_UPDATER_PROGRESS, m_progress);
    DDX_Control(IDC_UPDATER_PROMPT, m_prompt);
    DDX_Control(IDC_UPDATER_STATUS, m_status);
}

BOOL CDlgUpdater::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_UPDATER_DOWNLOADING, LoadText(IDS_DOWNLOADING).c_str());
    SetDlgItemText(IDC_UPDATER_SIZE_LABEL, LoadText(IDS_DOWNLOAD_SIZE).c_str());
    SetDlgItemText(IDC_UPDATER_STATUS, LoadText(IDS_CHECKING_UPDATE).c_str());
    const std::wstring strPrompt = LoadText(IDS_PRESS_OK_PROMPT);
    SetDlgItemText(IDC_UPDATER_PROMPT, strPrompt.c_str());
    m_prompt.SetWindowText(strPrompt.c_str());
    m_prompt.AutoResize();

    // Every showing starts over, whatever the last one ended in.
    m_nState = Checking;
    UpdateControls();
    StartWorker();
    return TRUE;
}

bool CDlgUpdater::StartThread(CUpdaterThread& worker, HANDLE* phWait)
{
    return worker.CreateThread(phWait);
}

void CDlgUpdater::StartWorker()
{
    auto pControl = std::make_shared<CWorkerControl>(m_nStallLimitMs, m_nMaxBodyBytes);
    auto* pThread = new CUpdaterThread(m_strUrl, this, m_hWnd, pControl);
    HANDLE hWait = nullptr;
    if (!StartThread(*pThread, &hWait)) {
        const DWORD nError = GetLastError();
        delete pThread;
        XLog(3, L"CDlgUpdater::OnInitDialog, CreateThread: NOK, %d.", static_cast<int>(nError));
        // Shown as a failure of the worker would be: the error box, then the dialog ends.
        // Posted like the worker's reports, so freed like them when the dialog ends unread.
        auto pProgress = std::make_unique<UpdateProgress>();
        pProgress->m_strMessage = SystemErrorText(nError);
        if (PostMessage(WM_UPDATER_PROGRESS, Failed, reinterpret_cast<LPARAM>(pProgress.get())))
            pProgress.release();
        return;
    }
    // From here on the worker may delete itself at any time after a WM_QUIT: the dialog
    // keeps to its own handle, the thread's id and the control, never the object.
    m_hWorker.Reset(hWait);
    m_nWorkerId = GetThreadId(hWait);
    m_pControl = std::move(pControl);
    m_pThread = pThread;
    SetTimer(IDT_UPDATER_STALL, kStallCheckMs);
}

void CDlgUpdater::OnOK()
{
    // Enter reaches here while the button is disabled too: only Ready starts anything.
    if (m_pThread && m_nState == Ready)
        PostThreadMessageW(m_nWorkerId, WM_UPDATER_START, 0, 0);
}

void CDlgUpdater::OnCancel()
{
    // The worker holds at its next step while the question is open (no chunk written, no
    // report posted); on Yes it is stopped before it may go on, so it abandons the transfer
    // rather than finishing it, and a call it waits in is ended.
    const std::shared_ptr<CWorkerControl> pControl = m_pControl;
    if (pControl)
        pControl->gate.Pause();
    m_bAsking = true;
    const int nAnswer = AfxMessageBox(IDS_CANCEL_UPDATE_QUESTION, MB_YESNO);
    m_bAsking = false;
    if (pControl) {
        if (nAnswer == IDYES)
            pControl->Stop();
        pControl->gate.Resume();
        // The time the question was open is no silence of the server's.
        pControl->progress.Progress(GetTickCount64());
    }
    if (nAnswer == IDYES)
        CDialog::OnCancel();
}

void CDlgUpdater::OnTimer(UINT_PTR nIdEvent)
{
    if (nIdEvent != IDT_UPDATER_STALL) {
        CDialog::OnTimer(nIdEvent);
        return;
    }
    if (!m_pControl || m_bAsking || m_nState == Failed ||
        !m_pControl->progress.IsStalled(GetTickCount64(), m_nStallLimitMs))
        return;
    // The worker waits in a call that nothing ends (a server that never answers, or sends
    // its head a byte at a time); the dialog gives up for it.
    XLog(3, L"CDlgUpdater::OnTimer, no progress for %d ms: NOK.", static_cast<int>(m_nStallLimitMs));
    m_pControl->Stop();
    m_nState = Failed;
    ShowFailure(DownloadFaultText(DownloadFault::Stalled, m_nStallLimitMs / 1000));
}

void CDlgUpdater::OnDestroy()
{
    EndWorker();
    CDialog::OnDestroy();
}

void CDlgUpdater::EndWorker()
{
    if (m_pThread) {
        m_pControl->Stop();
        PostThreadMessageW(m_nWorkerId, WM_QUIT, 0, 0);
        // A worker that was idle or whose call the closed handles ended is gone at once; one
        // still in its call ends on its own later, with the control as all it touches.
        // Messages sent to this thread meanwhile are answered, so that nothing the worker
        // calls can wait on this thread.
        const HANDLE hWorker = m_hWorker.Get();
        const ULONGLONG nDeadline = GetTickCount64() + kEndWaitMs;
        DWORD nWait = WAIT_TIMEOUT;
        for (;;) {
            const ULONGLONG nNow = GetTickCount64();
            const DWORD nLeftMs = nNow < nDeadline ? static_cast<DWORD>(nDeadline - nNow) : 0;
            nWait = MsgWaitForMultipleObjects(1, &hWorker, FALSE, nLeftMs, QS_SENDMESSAGE);
            if (nWait != WAIT_OBJECT_0 + 1 || nLeftMs == 0)
                break;
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        if (nWait != WAIT_OBJECT_0)
            XLog(2, L"CDlgUpdater::OnDestroy: the worker goes on alone.");
        m_pThread = nullptr;
        m_hWorker.Reset();
        m_nWorkerId = 0;
        m_pControl.reset();
    }
    // Reports still queued for this window are the dialog's to free (the worker's, or the
    // dialog's own when its worker could not start); after the stop none can come.
    MSG msg;
    while (PeekMessageW(&msg, m_hWnd, WM_UPDATER_PROGRESS, WM_UPDATER_PROGRESS, PM_REMOVE))
        delete reinterpret_cast<UpdateProgress*>(msg.lParam);
}

LRESULT CDlgUpdater::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_UPDATER_PROGRESS)
        return OnProgress(wParam, lParam);
    return CDialog::WindowProc(nMsg, wParam, lParam);
}

LRESULT CDlgUpdater::OnProgress(WPARAM wParam, LPARAM lParam)
{
    const std::unique_ptr<UpdateProgress> pProgress(reinterpret_cast<UpdateProgress*>(lParam));
    const int32_t nState = static_cast<int32_t>(wParam);
    // A report that was queued before the dialog stopped its worker is out of date.
    if (!IsUpdaterState(nState) || (m_pControl && m_pControl->gate.IsStopped()))
        return 0;
    if (nState != m_nState) {
        m_nState = nState;
        UpdateControls();
    }
    if (!pProgress)
        return 0;
    switch (m_nState) {
    case Ready:
        SetDlgItemText(IDC_UPDATER_FILE_NAME, pProgress->m_strFileName.c_str());
        SetDlgItemText(IDC_UPDATER_SIZE, FormatDownloadSize(pProgress->m_nTotalBytes).c_str());
        break;
    case Downloading:
        if (pProgress->m_nBytesReceived > 0) {
            m_progress.SetRange32(0, pProgress->m_nTotalBytes);
            m_progress.SetPos(pProgress->m_nBytesReceived);
            m_status.SetWindowText(
                FormatTransferCounter(pProgress->m_nBytesReceived, pProgress->m_nTotalBytes).c_str());
        }
        break;
    case Failed:
        ShowFailure(pProgress->m_strMessage);
        break;
    default:
        break;
    }
    return 0;
}

void CDlgUpdater::ShowFailure(const std::wstring& strText)
{
    KillTimer(IDT_UPDATER_STALL);
    ShowWindow(SW_HIDE);
    AfxMessageBox(strText.c_str(), MB_OK);
    m_nState = Checking;
    CDialog::OnOK();
}

void CDlgUpdater::UpdateControls()
{
    const UpdaterState nState = static_cast<UpdaterState>(m_nState);
    XEnableDlgItem(m_hWnd, IDOK, IsUpdaterOkEnabled(nState));
    if (nState == Done)
        CDialog::OnOK();
    for (const CUpdaterControlRule& rule : kUpdaterControlRules) {
        if (HWND hControl = GetDlgItem(rule.nId))
            ::ShowWindow(hControl, IsUpdaterControlShown(nState, rule.nId) ? SW_SHOW : SW_HIDE);
    }
}
