/*
 * Wraps a tooltip window. Create makes the window and subclasses it. AddTool and UpdateTipText
 * then register tools or change their text; each tool is a control, identified by its window
 * handle and owned by the control's parent. RelayEvent passes messages on to the tooltip so that
 * it can show. ToolFor builds every tool record, so a lookup or text update matches the record
 * that was added.
 */
#include "framework/ToolTipCtrl.h"

#include <commctrl.h>

#include "sys/ResourceModule.h"
#include "sys/StringLoader.h"
#include "sys/SysWrappers.h"

namespace {

// The record size that every common-controls version takes.
TTTOOLINFOW ToolFor(HWND hControl)
{
    TTTOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = GetParent(hControl);
    tool.uId = reinterpret_cast<UINT_PTR>(hControl);
    return tool;
}
}  // namespace

CToolTipCtrl::~CToolTipCtrl()
{
    if (m_hWnd)
        DestroyWindow();
}

bool CToolTipCtrl::Create(CWnd* pParentWnd, DWORD nStyle)
{
    if (m_hWnd) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    HWND hWnd = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | nStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr, AfxGetInstanceHandle(), nullptr);
    if (!hWnd)
        return false;
    // If subclassing fails, the new window is destroyed, and the subclassing error is kept for the
    // caller across DestroyWindow.
    if (!SubclassWindow(hWnd)) {
        const DWORD nError = GetLastError();
        ::DestroyWindow(hWnd);
        SetLastError(nError);
        return false;
    }
    return true;
}

bool CToolTipCtrl::AddTool(HWND hControl, const wchar_t* pszText)
{
    if (!hControl)
        return false;
    TTTOOLINFOW tool = ToolFor(hControl);
    // A tool already registered for this control only gets new text, so calling AddTool again
    // never adds a duplicate.
    if (::SendMessageW(m_hWnd, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) {
        UpdateTipText(pszText, hControl);
        return true;
    }
    tool = ToolFor(hControl);
    tool.lpszText = const_cast<wchar_t*>(pszText ? pszText : L"");
    return ::SendMessageW(m_hWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

bool CToolTipCtrl::AddTool(HWND hControl, UINT nIdText)
{
    // A string that fails to load still registers the tool, with empty text.
    XBuffer<wchar_t> text(LoadAppString(nIdText));
    return AddTool(hControl, text.Get() ? text.Get() : L"");
}

void CToolTipCtrl::UpdateTipText(const wchar_t* pszText, HWND hControl)
{
    TTTOOLINFOW tool = ToolFor(hControl);
    tool.lpszText = const_cast<wchar_t*>(pszText ? pszText : L"");
    ::SendMessageW(m_hWnd, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CToolTipCtrl::RelayEvent(MSG* pMsg)
{
    // Does nothing before Create or for a null message.
    if (m_hWnd && pMsg)
        ::SendMessageW(m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
}

