/*
 * Fits a static label to its wrapped text and, for a bold label, replaces its font with a semibold
 * copy. PreSubclassWindow records the client width, DPI and dialog font at binding as the base
 * that every later DPI change scales from, then fits once. OnDpiChanged rescales that width and
 * font from the base and fits again. AutoResize measures the text with DrawText in the current
 * font and resizes the window by LabelFit's rules, keeping its position.
 */
#include "ui/status/StaticRegular.h"

#include <utility>
#include <vector>

#include "core/DpiScale.h"
#include "core/LastError.h"
#include "core/Log.h"
#include "framework/ClientDC.h"
#include "logic/status/LabelFit.h"

namespace {

Rect ToRect(const RECT& rc)
{
    return Rect{rc.left, rc.top, rc.right, rc.bottom};
}

}  // namespace

void CStaticRegular::PreSubclassWindow()
{
    RECT rcClient = {};
    // If the client rect cannot be read, the wrap width keeps its earlier value, 0 for a new
    // control.
    if (GetClientRect(&rcClient))
        m_nInitialWidth = rcClient.right - rcClient.left;
    const UINT nDpi = GetDpiForWindow(m_hWnd);
    // GetDpiForWindow returns 0 on failure, in which case the base DPI is assumed.
    m_nDpi = nDpi != 0 ? nDpi : kBaseDpi;
    m_nBoundDpi = m_nDpi;
    m_nBoundWidth = m_nInitialWidth;

    if (m_bBold) {
        HFONT hFont = GetFont();
        if (!hFont) {
            XLog(2, L"CStaticRegular::PreSubclassWindow, GetFont: 0x%x.", XGetLastError());
            // Without the dialog font there is nothing to embolden, so this returns before any
            // fitting.
            return;
        }
        LOGFONTW logFont = {};
        if (GetObjectW(hFont, sizeof(logFont), &logFont) != static_cast<int>(sizeof(logFont))) {
            XLog(2, L"CStaticRegular::PreSubclassWindow, GetLogFont: NOK.");
            return;
        }
        // Kept unbolded so that a later DPI change can scale its height from the bound DPI.
        m_boundFont = logFont;
        if (!SetSemibold(logFont))
            return;
    }

    AutoResize();
    CStatic::PreSubclassWindow();
}

bool CStaticRegular::SetSemibold(LOGFONTW logFont)
{
    logFont.lfWeight = kSemiboldWeight;
    // Kept for the control's life; a font of another DPI replaces it.
    XFont bold(CreateFontIndirectW(&logFont));
    if (!bold) {
        XLog(2, L"CStaticRegular::PreSubclassWindow, CreateFontIndirect: 0x%x.", XGetLastError());
        return false;
    }
    SetFont(bold.Get(), true);
    // The earlier semibold font is released only here, after the control has already switched to
    // the new one.
    m_semibold = std::move(bold);
    return true;
}

void CStaticRegular::OnDpiChanged(uint32_t nDpi)
{
    // A repeat of the current DPI returns early, so a duplicate notification neither recreates the
    // font nor refits.
    if (m_hWnd == nullptr || nDpi == 0 || nDpi == m_nDpi)
        return;
    // Scaled from the bound width rather than the current one, so a series of DPI changes does not
    // compound rounding.
    m_nInitialWidth = ScaleBetweenDpi(m_nBoundWidth, m_nBoundDpi, nDpi);
    m_nDpi = nDpi;
    if (m_bBold && m_semibold) {
        // Where the dialog gave its controls the dialog font of the new DPI (as Windows does
        // for a per-monitor dialog), that font is the one to embolden; else the bound one, scaled.
        LOGFONTW logFont = m_boundFont;
        logFont.lfHeight = ScaleBetweenDpi(m_boundFont.lfHeight, m_nBoundDpi, nDpi);
        HFONT hNow = GetFont();
        LOGFONTW given = {};
        // A font equal to the label's own semibold one means the dialog gave no new font, so the
        // scaled bound font is used.
        if (hNow != nullptr && hNow != m_semibold.Get() &&
            GetObjectW(hNow, sizeof(given), &given) == static_cast<int>(sizeof(given)))
            logFont = given;
        SetSemibold(logFont);
    }
    AutoResize();
}

void CStaticRegular::AutoResize()
{
    HFONT hFont = GetFont();
    if (!hFont) {
        XLog(2, L"CStaticRegular::PreSubclassWindow AutoResize, GetFont: 0x%x.", XGetLastError());
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return;
    }
    {
        // The client DC is released at the end of this block, before the repaint is requested.
        CClientDC dc(m_hWnd);
        if (!dc.Get()) {
            XLog(2, L"CStaticRegular::PreSubclassWindow AutoResize, GetDC: 0x%x.", XGetLastError());
        } else {
            RECT rcClient = {};
            // DT_CALCRECT makes DrawText only adjust rcText without drawing, wrapping within the
            // rect LabelMeasureRect derives from the client rect and wrap width.
            if (dc.Select(hFont) && GetClientRect(&rcClient)) {
                const Rect rcMeasure = LabelMeasureRect(ToRect(rcClient), m_nInitialWidth);
                RECT rcText = {rcMeasure.left, rcMeasure.top, rcMeasure.right, rcMeasure.bottom};
                const std::wstring strText = GetWindowText();
                // An empty text measures as nothing, which DrawText also reports as 0.
                if (DrawTextW(dc.Get(), strText.c_str(), static_cast<int>(strText.size()), &rcText,
                              DT_CALCRECT | DT_WORDBREAK) != 0 ||
                    strText.empty()) {
                    const Size size = FittedLabelSize(ToRect(rcText));
                    // SWP_NOMOVE keeps the label in place; only its width and height change.
                    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
                }
            }
        }
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
