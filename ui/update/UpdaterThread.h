// The updater's worker: a thread with its own message queue that opens the installer's URL
// (at its start), stores the body in the download folder when the dialog posts
// WM_UPDATER_START, and opens the stored file with the shell. It reports to the dialog only
// by posting WM_UPDATER_PROGRESS with a new UpdateProgress that the dialog frees; it ends
// on WM_QUIT and then deletes itself.
//
// What it shares with the dialog is a CWorkerControl (ui/update/WorkerControl.h, which
// also says who owns what): it passes the control's gate between its steps (held there
// while the dialog's cancel question is open, turned back once the dialog has stopped
// it: the transfer abandoned, its file removed, nothing opened or reported), stamps its
// progress for the dialog's stall watch, and opens its internet handles through the
// control's canceller, by which the dialog ends a call that waits on a server.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/HttpFile.h"
#include "framework/WinThread.h"
#include "logic/update/TransferCount.h"
#include "logic/update/UpdateProgress.h"
#include "ui/update/UpdaterInternetSession.h"
#include "ui/update/WorkerControl.h"

class CDlgUpdater;
class CInternetException;

// Dialog -> worker (thread message, both parameters 0): start the transfer.
constexpr UINT WM_UPDATER_START = WM_USER + 1;
// Worker -> dialog: wParam the new UpdaterState, lParam an UpdateProgress* that the
// receiver frees.
constexpr UINT WM_UPDATER_PROGRESS = WM_USER + 2;

class CUpdaterThread : public CWinThread {
public:
    // The worker of one showing: the URL is copied. hDialog is the dialog's window, the
    // only thing of it the worker uses (pDialog is never followed: the dialog may be gone
    // when the worker ends).
    CUpdaterThread(const std::wstring& strUrl, CDlgUpdater* pDialog, HWND hDialog,
                   std::shared_ptr<CWorkerControl> pControl);
    ~CUpdaterThread() override;

    // Opens the session and the URL, then reports Ready or Failed; always true (the loop
    // follows either way).
    bool InitInstance() override;
    // Closes the response and the session.
    int ExitInstance() override;
    bool OnThreadMessage(const MSG& msg) override;

    // WM_UPDATER_START: stores the body in the download folder and opens it.
    void OnStartUpdate();
    // Posts one report to the dialog after passing the gate; false when the gate turned the
    // worker back (nothing posted). A report that cannot be posted is freed here.
    bool PostProgress(UpdaterState nState, const std::wstring& strMessage, const std::wstring& strFileName,
                      int32_t nTotalBytes, int32_t nBytesReceived);

    CDlgUpdater* m_pDialog;
    std::wstring m_strUrl;
    std::wstring m_strFileName;
    std::unique_ptr<CHttpFile> m_pFile;
    int32_t m_nFileSize = 0;
    std::unique_ptr<CUpdaterInternetSession> m_pSession;

private:
    // Opens the URL and judges the answer's head. Throws CInternetException.
    void OpenUrl();
    // Stores the body as strPath, under a temporary name until it is whole; false when the
    // gate turned the worker back (nothing is left then). Throws CFileException and
    // CInternetException; nothing is left then either, and a file that had the name before
    // is untouched.
    bool Store(const std::wstring& strPath);
    // Hands the stored installer to the shell, after the dialog has been told it is done.
    void OpenInstaller(const std::wstring& strPath);
    // Logs and reports a failure of OnStartUpdate.
    void ReportFailure(const wchar_t* pszKind, const std::wstring& strText);
    // The text the user is shown for an internet error.
    std::wstring InternetErrorText(const CInternetException& error) const;

    HWND m_hDialog;
    std::shared_ptr<CWorkerControl> m_pControl;
    CContentLength m_contentLength;
    bool m_bComInitialized = false;
};
