/*
 * Thin wrappers returning the rectangles that the layout tests compare by value.
 */
#include "tests/support/WindowRects.h"

RECT WindowRect(HWND hWnd)
{
    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    return rc;
}

RECT ItemRect(HWND hDialog, int nId)
{
    RECT rc = WindowRect(GetDlgItem(hDialog, nId));
    // The two points are the rectangle's corners, mapped from the screen to the dialog's client
    // coordinates.
    MapWindowPoints(nullptr, hDialog, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

RECT WorkArea()
{
    RECT rc = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
    return rc;
}
