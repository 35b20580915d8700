/*
 * Wraps a list-view control with thin methods that each send one list-view message to m_hWnd. Each
 * method fills a zeroed LVCOLUMNW or LVITEMW, or packs its arguments into wParam and lParam, then
 * converts the message's result to an int index, a bool or a style mask.
 */
#include "framework/ListCtrl.h"

#include <commctrl.h>

int CListCtrl::InsertColumn(int nCol, const wchar_t* pszHeading, int nFormat, int nWidth)
{
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_TEXT;
    column.fmt = nFormat;
    // A null heading is sent as an empty text.
    column.pszText = const_cast<wchar_t*>(pszHeading ? pszHeading : L"");
    // A negative width, such as -1, leaves LVCF_WIDTH out, so the control chooses the width
    // itself.
    if (nWidth >= 0) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    return static_cast<int>(
        ::SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&column)));
}

bool CListCtrl::SetColumnWidth(int nCol, int nWidth)
{
    return ::SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(nWidth, 0)) != 0;
}

int CListCtrl::InsertItem(int nItem, const wchar_t* pszText)
{
    // Only LVIF_TEXT is set and iSubItem stays 0, so the text goes into column 0 of the new row.
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<wchar_t*>(pszText ? pszText : L"");
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

bool CListCtrl::DeleteItem(int nItem)
{
    return ::SendMessageW(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(nItem), 0) != FALSE;
}

bool CListCtrl::DeleteAllItems()
{
    return ::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0) != FALSE;
}

bool CListCtrl::SetItemText(int nItem, int nSubItem, const wchar_t* pszText)
{
    LVITEMW item = {};
    // The row index is passed in wParam; the struct carries only the column and the text.
    item.iSubItem = nSubItem;
    item.pszText = const_cast<wchar_t*>(pszText ? pszText : L"");
    return ::SendMessageW(m_hWnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)) != 0;
}

int CListCtrl::GetItemCount() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

DWORD CListCtrl::SetExtendedStyle(DWORD nExStyle)
{
    return static_cast<DWORD>(::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(nExStyle)));
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return static_cast<DWORD>(::SendMessageW(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

bool CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMW item = {};
    // Only the bits in stateMask change: for example, nMask LVIS_SELECTED with nState 0 clears the
    // selection of the row.
    item.stateMask = nMask;
    item.state = nState;
    return ::SendMessageW(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)) != 0;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    // The flags go in the low word of lParam; for example, nItem -1 with LVNI_SELECTED returns the
    // first selected row.
    return static_cast<int>(
        ::SendMessageW(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(static_cast<WORD>(nFlags), 0)));
}

bool CListCtrl::EnsureVisible(int nItem, bool bPartialOK)
{
    return ::SendMessageW(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK ? TRUE : FALSE) != 0;
}
