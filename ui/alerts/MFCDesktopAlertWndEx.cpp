/*
 * Links the popup to the alert manager and the main window: link clicks become posted main-window
 * commands, and the small icon comes from the manager's per-size cache.
 */
#include "ui/alerts/MFCDesktopAlertWndEx.h"

#include "framework/WinApp.h"
#include "ui/alerts/DesktopAlert.h"

CMFCDesktopAlertWndEx::~CMFCDesktopAlertWndEx()
{
    CDesktopAlert::OnPopupGone(this);
}

bool CMFCDesktopAlertWndEx::OnClickLinkButton(UINT nURLCmdID)
{
    if (nURLCmdID == 0)
        return false;
    CWinApp* pApp = AfxGetApp();
    CWnd* pMainWnd = pApp != nullptr ? pApp->m_pMainWnd : nullptr;
    // A main window object without a live window has no queue to post to.
    if (pMainWnd == nullptr || pMainWnd->m_hWnd == nullptr)
        return false;
    // Posting returns at once; the main window runs the command later, from its own queue.
    return pMainWnd->PostMessage(WM_COMMAND, MAKEWPARAM(nURLCmdID, 0), 0);
}

void CMFCDesktopAlertWndEx::DestroyPopup()
{
    DestroyWindow();
}

void CMFCDesktopAlertWndEx::ReloadIcons(UINT nDpi)
{
    SetIcon(CDesktopAlert::GetInstance().SmallAppIcon(nDpi), false);
}
