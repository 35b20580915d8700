/*
 * Drives the updater dialog from a second thread while the calling thread runs it modally. The
 * driver finds the UI thread's dialogs by enumerating its windows, reads their controls and posts
 * button commands. CRecordingUpdater appends each progress report under a mutex so that the
 * reports can be read from another thread. RunUpdaterDialog joins the driver only after DoModal
 * returns.
 */
#include "tests/support/UpdaterDialogDriver.h"

#include <thread>

#include "logic/update/UpdaterView.h"
#include "resources/resource.h"

namespace {

bool IsShown(HWND hDlg, int nId)
{
    HWND hItem = GetDlgItem(hDlg, nId);
    // Tests the control's own WS_VISIBLE bit, not IsWindowVisible, so a control counts as shown
    // even while the dialog itself is hidden.
    return hItem && (GetWindowLongPtrW(hItem, GWL_STYLE) & WS_VISIBLE);
}

// The state-dependent controls for which isShown holds, in table order.
std::vector<int> ControlsWhere(const std::function<bool(int nId)>& isShown)
{
    std::vector<int> shown;
    // Following the table keeps both lists in one order, so they can be compared with ==.
    for (const CUpdaterControlRule& rule : kUpdaterControlRules)
        if (isShown(rule.nId))
            shown.push_back(rule.nId);
    return shown;
}

// The updater (it has the prompt; it may be hidden already when a failure came at once)
// or a visible message box (its text is item 0xFFFF; the updater's group box has that id
// too, so it is left out).
struct WindowSearch {
    bool bBox;
    HWND hExclude;
    HWND hFound;
};

BOOL CALLBACK FindDialogProc(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<WindowSearch*>(lParam);
    // #32770 is the dialog class; 16 characters hold it, and a longer class name is cut and never
    // matches.
    wchar_t szClass[16] = {};
    GetClassNameW(hWnd, szClass, 16);
    if (lstrcmpW(szClass, L"#32770") != 0 || hWnd == pSearch->hExclude || (pSearch->bBox && !IsWindowVisible(hWnd)))
        return TRUE;
    const bool bUpdater = GetDlgItem(hWnd, IDC_UPDATER_PROMPT) != nullptr;
    // A box search skips the updater and any dialog without item 0xFFFF; an updater search skips
    // every dialog without the prompt.
    if (pSearch->bBox ? (bUpdater || !GetDlgItem(hWnd, 0xFFFF)) : !bUpdater)
        return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

}  // namespace

bool PollUntil(const std::function<bool()>& done, DWORD nTimeoutMs)
{
    const ULONGLONG nDeadline = GetTickCount64() + nTimeoutMs;
    while (!done()) {
        if (GetTickCount64() >= nDeadline)
            return false;
        Sleep(5);
    }
    return true;
}

std::vector<int> ShownControls(HWND hDlg)
{
    return ControlsWhere([hDlg](int nId) { return IsShown(hDlg, nId); });
}

std::vector<int> ControlsOf(UpdaterState nState)
{
    return ControlsWhere([nState](int nId) { return IsUpdaterControlShown(nState, nId); });
}

std::wstring ItemText(HWND hDlg, int nId)
{
    wchar_t szText[512] = {};
    GetDlgItemTextW(hDlg, nId, szText, 512);
    return szText;
}

bool IsOkEnabled(HWND hDlg)
{
    return IsWindowEnabled(GetDlgItem(hDlg, IDOK)) != FALSE;
}

HWND FindDialog(DWORD nThreadId, bool bBox, HWND hExclude)
{
    WindowSearch search = {bBox, hExclude, nullptr};
    EnumThreadWindows(nThreadId, &FindDialogProc, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

std::wstring WaitForBox(DWORD nThreadId, HWND hDlg, HWND* phBox)
{
    HWND hBox = nullptr;
    // Waits the default 20 seconds; when no box comes, *phBox is null and the text empty.
    PollUntil([&] { return (hBox = FindDialog(nThreadId, true, hDlg)) != nullptr; });
    if (phBox)
        *phBox = hBox;
    // The box's window comes before its text.
    std::wstring strText;
    if (hBox)
        PollUntil([&] { return !(strText = ItemText(hBox, 0xFFFF)).empty(); }, 5000);
    return strText;
}

void Press(HWND hWnd, int nId)
{
    // lParam carries the button's window as a real BN_CLICKED does; posting returns without
    // waiting for the handler.
    PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hWnd, nId)));
}

bool WaitForReady(HWND hDlg)
{
    static const std::vector<int> s_ready = ControlsOf(Ready);
    return PollUntil([&] {
        // All three must hold at the same poll: OK enabled, exactly Ready's controls shown, and a
        // size other than "-".
        return IsOkEnabled(hDlg) && ShownControls(hDlg) == s_ready && ItemText(hDlg, IDC_UPDATER_SIZE) != L"-";
    });
}

LRESULT CRecordingUpdater::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // The UpdateProgress that lParam points to is copied into the record; a zero lParam is passed
    // on unrecorded.
    if (nMsg == WM_UPDATER_PROGRESS && lParam) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({static_cast<int32_t>(wParam), *reinterpret_cast<UpdateProgress*>(lParam)});
        if (wParam == Done)
            QueryPerformanceCounter(&m_doneTime);
    }
    return CDlgUpdater::WindowProc(nMsg, wParam, lParam);
}

std::vector<Report> CRecordingUpdater::Reports()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

std::vector<int32_t> CRecordingUpdater::States()
{
    std::vector<int32_t> states;
    // Consecutive repeats collapse: states 1, 1, 2, 1 give 1, 2, 1.
    for (const Report& report : Reports())
        if (states.empty() || states.back() != report.nState)
            states.push_back(report.nState);
    return states;
}

void CRecordingUpdater::ClearReports()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports.clear();
}

BOOL CRecordingUpdater::OnInitDialog()
{
    const BOOL bResult = CDlgUpdater::OnInitDialog();
    m_initialShown = ShownControls(m_hWnd);
    m_bInitialOk = IsOkEnabled(m_hWnd);
    m_strInitialStatus = ItemText(m_hWnd, IDC_UPDATER_STATUS);
    return bResult;
}

UpdaterRun RunUpdaterDialog(CDlgUpdater& dialog, const std::function<void(DWORD nUiThread, HWND hDlg)>& drive)
{
    UpdaterRun run;
    const DWORD nUiThread = GetCurrentThreadId();
    // The driver captures run by reference; the join after DoModal keeps it alive and orders its
    // writes to strProblem before the return.
    std::thread driver([&] {
        HWND hDlg = nullptr;
        if (!PollUntil([&] { return (hDlg = FindDialog(nUiThread, false)) != nullptr; })) {
            run.strProblem = "the updater dialog did not show";
            return;
        }
        drive(nUiThread, hDlg);
        if (PollUntil([&] { return !IsWindow(hDlg); }))
            return;
        run.strProblem = "the updater dialog is still open";
        PollUntil([&] {
            if (HWND hBox = FindDialog(nUiThread, true, hDlg))
                PostMessageW(hBox, WM_COMMAND, GetDlgItem(hBox, IDYES) ? IDYES : IDOK, 0);
            else
                Press(hDlg, IDCANCEL);
            Sleep(50);
            return !IsWindow(hDlg);
        });
    });
    run.nResult = dialog.DoModal();
    // Read at once, before the join or any other call can change the thread's last error.
    run.nError = GetLastError();
    driver.join();
    return run;
}
