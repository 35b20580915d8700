/*
 * Wraps an HMENU that is either owned, and destroyed with the object, or borrowed and only used;
 * m_bOwned tells the two apart, and every path that empties m_hMenu also clears it. TrackPopupMenu
 * runs inside a CModalLoop so that a stop request can close the menu.
 */
#include "framework/Menu.h"

#include <utility>

#include "framework/ModalLoop.h"
#include "framework/Wnd.h"
#include "sys/ResourceModule.h"

CMenu::~CMenu()
{
    DestroyMenu();
}

// The source is left empty and unowned, so its destructor destroys nothing.
CMenu::CMenu(CMenu&& other) noexcept
    : m_hMenu(std::exchange(other.m_hMenu, nullptr)), m_bOwned(std::exchange(other.m_bOwned, false))
{
}

CMenu& CMenu::operator=(CMenu&& other) noexcept
{
    if (this != &other) {
        // The menu held until now is destroyed, or forgotten if borrowed, before the other's is
        // taken.
        DestroyMenu();
        m_hMenu = std::exchange(other.m_hMenu, nullptr);
        m_bOwned = std::exchange(other.m_bOwned, false);
    }
    return *this;
}

CMenu CMenu::FromHandle(HMENU hMenu)
{
    CMenu menu;
    menu.m_hMenu = hMenu;
    return menu;
}

bool CMenu::LoadMenu(UINT nId)
{
    if (m_hMenu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // From the template's memory, as dialogs are made (sys/ResourceModule.h).
    const void* pTemplate = AfxLoadAppResource(MAKEINTRESOURCEW(nId), RT_MENU);
    if (!pTemplate)
        return false;
    HMENU hMenu = ::LoadMenuIndirectW(pTemplate);
    if (!hMenu)
        return false;
    return Attach(hMenu);
}

bool CMenu::Attach(HMENU hMenu)
{
    if (m_hMenu || !hMenu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_hMenu = hMenu;
    m_bOwned = true;
    return true;
}

HMENU CMenu::Detach()
{
    m_bOwned = false;
    return std::exchange(m_hMenu, nullptr);
}

bool CMenu::DestroyMenu()
{
    // Both fields are cleared before the call, so the object is empty even when the system fails
    // to destroy the menu.
    HMENU hMenu = std::exchange(m_hMenu, nullptr);
    const bool bOwned = std::exchange(m_bOwned, false);
    if (!hMenu || !bOwned)
        return true;
    return ::DestroyMenu(hMenu) != FALSE;
}

CMenu CMenu::GetSubMenu(int nPos) const
{
    return FromHandle(m_hMenu ? ::GetSubMenu(m_hMenu, nPos) : nullptr);
}

bool CMenu::AppendMenu(UINT nFlags, UINT_PTR nIdNewItem, const wchar_t* pszNewItem)
{
    return ::AppendMenuW(m_hMenu, nFlags, nIdNewItem, pszNewItem) != FALSE;
}

UINT CMenu::TrackPopupMenu(UINT nFlags, int x, int y, const CWnd* pOwner) const
{
    // Dismiss answer 0: a refused or stopped loop reports no command.
    CModalLoop loop(0);
    if (loop.IsRefused())
        return 0;
    const BOOL nResult = ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pOwner ? pOwner->m_hWnd : nullptr, nullptr);
    // With TPM_RETURNCMD the BOOL carries the chosen command id.
    return static_cast<UINT>(nResult);
}
