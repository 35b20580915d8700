// The updater dialog run in this process as a user meets it: modally on the calling
// thread, driven from a second thread that waits for what the dialog shows, posts the
// button commands and answers the boxes it finds. For the updater's tests and for the
// measuring program of its downloads (tools/measure/UpdaterMeasure.cpp).
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "logic/update/UpdateProgress.h"
#include "ui/update/DlgUpdater.h"

// How long the driver waits for what a user waits for.
constexpr DWORD kUpdaterWaitMs = 20000;

// Polls done() every 5 ms (fine enough to time the dialog's answers); false at the deadline.
bool PollUntil(const std::function<bool()>& done, DWORD nTimeoutMs = kUpdaterWaitMs);

// ---- the dialog, seen from the driver's thread

// The state-dependent controls that the window shows, and those the state should show,
// in the order of kUpdaterControlRules.
std::vector<int> ShownControls(HWND hDlg);
std::vector<int> ControlsOf(UpdaterState nState);
std::wstring ItemText(HWND hDlg, int nId);
bool IsOkEnabled(HWND hDlg);
// A dialog of the thread: the updater (bBox false; found hidden too) or a visible message
// box other than hExclude (bBox true); null if none.
HWND FindDialog(DWORD nThreadId, bool bBox, HWND hExclude = nullptr);
// Waits for a message box of the dialog's thread; its text, or empty when none came.
std::wstring WaitForBox(DWORD nThreadId, HWND hDlg, HWND* phBox);
// A click on a button of the window, as its notification reports it.
void Press(HWND hWnd, int nId);
// Waits for Ready, as a user waits for OK, the name and the size.
bool WaitForReady(HWND hDlg);

// ---- the dialog, run

// One report as the dialog received it.
struct Report {
    int32_t nState;
    UpdateProgress progress;
};

// The updater dialog with a record of what reached it and of what it showed as it opened.
class CRecordingUpdater : public CDlgUpdater {
public:
    LRESULT WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;

    std::vector<Report> Reports();
    // The states reported, each run of one state once.
    std::vector<int32_t> States();
    void ClearReports();

    // What the dialog showed as it opened (before any report).
    std::vector<int> m_initialShown;
    bool m_bInitialOk = true;
    std::wstring m_strInitialStatus;
    // When Done arrived (performance counter), 0 before.
    LARGE_INTEGER m_doneTime = {};

protected:
    BOOL OnInitDialog() override;

private:
    std::mutex m_mutex;
    std::vector<Report> m_reports;
};

// How a run of the dialog went.
struct UpdaterRun {
    INT_PTR nResult = -1;       // DoModal's
    DWORD nError = 0;           // the last-error value right after DoModal
    std::string strProblem;     // empty, or why the run failed as a test
};

// Runs the dialog modally on this thread while drive() acts on it from a second thread,
// given the dialog's window once it shows. If the dialog is still open when drive() is
// done, the run has failed: the dialog is then closed (boxes answered, Cancel, Yes).
UpdaterRun RunUpdaterDialog(CDlgUpdater& dialog, const std::function<void(DWORD nUiThread, HWND hDlg)>& drive);
