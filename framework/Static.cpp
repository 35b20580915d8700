/*
 * Sets a static control's icon with STM_SETICON and returns the previous icon.
 */
#include "framework/Static.h"

HICON CStatic::SetIcon(HICON hIcon)
{
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
}

