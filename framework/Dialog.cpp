/*
 * Builds dialogs from templates found by AfxLoadAppResource: modeless through
 * CreateDialogIndirectParamW or modal through DialogBoxIndirectParamW, both with the program's
 * instance and this object as the creation parameter. DialogProc catches the first WM_INITDIALOG,
 * binds the object with SubclassWindow, gives a modal dialog's window to its CModalLoop, and
 * routes the message on. Later messages reach WindowProc instead. DoModal sets m_bModal and
 * m_pModalLoop only for the span of the system's modal call. OnOK, OnCancel and
 * PreTranslateMessage read m_bModal to choose between EndDialog, DestroyWindow or
 * IsDialogMessageW.
 */
#include "framework/Dialog.h"

#include "framework/ModalLoop.h"
#include "framework/WinApp.h"
#include "sys/ResourceModule.h"

namespace {

const DLGTEMPLATE* FindTemplate(UINT nIdTemplate)
{
    return static_cast<const DLGTEMPLATE*>(AfxLoadAppResource(MAKEINTRESOURCEW(nIdTemplate), RT_DIALOG));
}

}  // namespace

CDialog::CDialog(UINT nIdTemplate, CWnd* pParentWnd) : m_nIdTemplate(nIdTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    // A modal dialog's window is ended by EndDialog and removed by the system's loop, so only a
    // modeless one is destroyed here.
    if (m_hWnd && !m_bModal)
        DestroyWindow();
}

bool CDialog::Create(UINT nIdTemplate, CWnd* pParentWnd)
{
    if (m_hWnd) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    m_nIdTemplate = nIdTemplate;
    m_pParentWnd = pParentWnd;
    m_bModal = false;
    const DLGTEMPLATE* pTemplate = FindTemplate(nIdTemplate);
    if (!pTemplate)
        return false;
    // Made as the program's window from the template's memory: the module it came from may
    // be a language library mapped as data, which can be read but is no module to make
    // windows or load icons with.
    HWND hWnd = CreateDialogIndirectParamW(AfxGetInstanceHandle(), pTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                                           &DialogProc, reinterpret_cast<LPARAM>(this));
    if (hWnd && hWnd != m_hWnd) {
        // Made but never bound (WM_INITDIALOG did not reach this object): not ours to keep.
        ::DestroyWindow(hWnd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return hWnd != nullptr;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return -1;
    }
    HWND hOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // Without a parent, the main window owns the dialog, except when this dialog is itself the
    // main window, which cannot own itself.
    if (!hOwner) {
        CWinApp* pApp = AfxGetApp();
        if (pApp && pApp->m_pMainWnd && pApp->m_pMainWnd != this)
            hOwner = pApp->m_pMainWnd->m_hWnd;
    }
    const DLGTEMPLATE* pTemplate = FindTemplate(m_nIdTemplate);
    if (!pTemplate)
        return -1;
    CModalLoop loop(IDCANCEL);
    // When the loop refuses to start, IDCANCEL comes back with no window made and no OnInitDialog
    // run.
    if (loop.IsRefused())
        return IDCANCEL;
    // Set before the call because WM_INITDIALOG arrives inside it and DialogProc reads
    // m_pModalLoop then. Both are cleared afterwards, since the loop lives only in this frame.
    m_bModal = true;
    m_pModalLoop = &loop;
    const INT_PTR nResult = DialogBoxIndirectParamW(AfxGetInstanceHandle(), pTemplate, hOwner, &DialogProc,
                                                    reinterpret_cast<LPARAM>(this));
    m_pModalLoop = nullptr;
    m_bModal = false;
    return nResult;
}

bool CDialog::EndDialog(int nResult)
{
    return ::EndDialog(m_hWnd, nResult) != FALSE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // A bound dialog's messages reach WindowProc through its window procedure before they
    // get here; getting here means Default(): not handled.
    if (nMsg != WM_INITDIALOG || FromHandlePermanent(hWnd))
        return FALSE;
    CDialog* pDialog = reinterpret_cast<CDialog*>(lParam);
    if (!pDialog || !pDialog->SubclassWindow(hWnd))
        return FALSE;
    if (pDialog->m_pModalLoop != nullptr)
        pDialog->m_pModalLoop->SetWindow(hWnd, ModalWindowKind::Dialog);
    // The object is bound now, so RouteMessage brings this first WM_INITDIALOG to WindowProc and
    // OnInitDialog, whose result becomes the dialog procedure's answer.
    return RouteMessage(pDialog, hWnd, nMsg, wParam, lParam);
}

LRESULT CDialog::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(nMsg, wParam, lParam);
}

bool CDialog::PreTranslateMessage(MSG& msg)
{
    if (m_bModal || !m_hWnd)
        return false;
    return IsDialogMessageW(m_hWnd, &msg) != FALSE;
}

BOOL CDialog::OnInitDialog()
{
    DoDataExchange();
    return TRUE;
}

void CDialog::OnOK()
{
    if (m_bModal)
        EndDialog(IDOK);
    else
        DestroyWindow();
}

void CDialog::OnCancel()
{
    if (m_bModal)
        EndDialog(IDCANCEL);
    else
        DestroyWindow();
}

bool CDialog::OnCommand(UINT nId, UINT nCode, HWND hControl)
{
    // Notifications with a code above 1 for these ids go to the base handler instead.
    if (nCode <= 1) {
        if (nId == IDOK) {
            OnOK();
            return true;
        }
        if (nId == IDCANCEL) {
            OnCancel();
            return true;
        }
    }
    return CWnd::OnCommand(nId, nCode, hControl);
}

bool CDialog::DDX_Control(int nId, CWnd& control)
{
    HWND hItem = ::GetDlgItem(m_hWnd, nId);
    if (!hItem)
        return false;
    // An object already bound is not rebound; this counts as success only when it is bound to this
    // very item.
    if (control.m_hWnd)
        return control.m_hWnd == hItem;
    return control.SubclassWindow(hItem);
}
