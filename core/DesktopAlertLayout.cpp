/*
 * Computes the alert popup's geometry as plain arithmetic. ScaleDesktopAlertMetrics scales the
 * 96-DPI constants below, ArrangeDesktopAlert places the caption and body parts from those metrics
 * and the measured text sizes, and PlaceDesktopAlert fits the resulting window size into a work
 * area. SlideHeight gives the visible height at each step of the opening slide. CutTextToFit
 * shortens a text by binary search over the caller's fits test. No function keeps state; each
 * result depends only on its arguments.
 */
#include "core/DesktopAlertLayout.h"

#include <algorithm>

#include "core/DpiScale.h"

namespace {

// The popup at 96 DPI.
constexpr int32_t kBorder = 1;
constexpr int32_t kSmallCaptionHeight = 20;
constexpr int32_t kCaptionHeight = 26;
constexpr int32_t kCaptionMargin = 4;
constexpr int32_t kCloseBox = 16;
constexpr int32_t kCloseGlyph = 8;
constexpr int32_t kPadding = 10;
constexpr int32_t kIcon = 32;
constexpr int32_t kIconGap = 10;
constexpr int32_t kTextGap = 6;
constexpr int32_t kMinTextWidth = 160;
constexpr int32_t kMaxTextWidth = 260;
// Enough for an SMS's sender and time and a few lines of its body.
constexpr int32_t kMaxTextLines = 10;

// One character; Shortened appends it, and CutTextToFit returns it alone as the last resort.
constexpr wchar_t kEllipsis[] = L"\u2026";

// Turns a position and size into edges: RectAt(4, 10, 16, 16) is {4, 10, 20, 26}.
Rect RectAt(int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    return Rect{x, y, x + cx, y + cy};
}

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsTrailingBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// The first nChars of the text with an ellipsis after them.
std::wstring Shortened(const std::wstring& strText, size_t nChars)
{
    // Needs nChars <= strText.size(). A high surrogate at the cut is dropped too, so a UTF-16 pair
    // is never split.
    if (nChars > 0 && IsHighSurrogate(strText[nChars - 1]))
        --nChars;
    // "ab \n" cut at 4 becomes "ab" plus the ellipsis.
    while (nChars > 0 && IsTrailingBlank(strText[nChars - 1]))
        --nChars;
    return strText.substr(0, nChars) + kEllipsis;
}

}  // namespace

DesktopAlertMetrics ScaleDesktopAlertMetrics(uint32_t nDpi, bool bSmallCaption, int32_t nSmallIconAtDpi)
{
    DesktopAlertMetrics m;
    // Below 48 DPI a 1-pixel border would round to 0, so the border is kept at least 1 pixel.
    m.nBorder = std::max(1, ScaleToDpi(kBorder, nDpi));
    m.nCaptionHeight = ScaleToDpi(bSmallCaption ? kSmallCaptionHeight : kCaptionHeight, nDpi);
    m.nCaptionMargin = ScaleToDpi(kCaptionMargin, nDpi);
    // Capped at the caption height, so the icon fits when centred on the caption's middle.
    m.nSmallIcon = std::min(nSmallIconAtDpi, m.nCaptionHeight);
    m.nCloseBox = ScaleToDpi(kCloseBox, nDpi);
    m.nCloseGlyph = ScaleToDpi(kCloseGlyph, nDpi);
    m.nPadding = ScaleToDpi(kPadding, nDpi);
    m.nIcon = ScaleToDpi(kIcon, nDpi);
    m.nIconGap = ScaleToDpi(kIconGap, nDpi);
    m.nTextGap = ScaleToDpi(kTextGap, nDpi);
    m.nMinTextWidth = ScaleToDpi(kMinTextWidth, nDpi);
    m.nMaxTextWidth = ScaleToDpi(kMaxTextWidth, nDpi);
    // A line count, not pixels, so it is not scaled.
    m.nMaxTextLines = kMaxTextLines;
    return m;
}

DesktopAlertParts ArrangeDesktopAlert(const DesktopAlertMetrics& m, bool bIcon, Size szText, Size szLink)
{
    DesktopAlertParts parts;
    // At 96 DPI a text 100 pixels wide still gets a 160-pixel column, and a 300-pixel one is held
    // to 260.
    const int32_t nColumnWidth = std::clamp(std::max(szText.cx, szLink.cx), m.nMinTextWidth, m.nMaxTextWidth);
    const bool bBoth = szText.cy > 0 && szLink.cy > 0;
    const int32_t nTextsHeight = szText.cy + szLink.cy + (bBoth ? m.nTextGap : 0);
    // The body is never shorter than the icon, even when bIcon is false or both texts are empty.
    const int32_t nBodyHeight = std::max(m.nIcon, nTextsHeight);
    // At 96 DPI with a 200-pixel column the width is 2 + 20 + 32 + 10 + 200 = 264.
    const int32_t nWidth = 2 * m.nBorder + 2 * m.nPadding + m.nIcon + m.nIconGap + nColumnWidth;
    const int32_t nHeight = 2 * m.nBorder + m.nCaptionHeight + 2 * m.nPadding + nBodyHeight;
    parts.szWindow = Size{nWidth, nHeight};

    // Caption: small icon, title, close button.
    parts.rcCaption = Rect{m.nBorder, m.nBorder, nWidth - m.nBorder, m.nBorder + m.nCaptionHeight};
    const int32_t nCaptionMiddle = parts.rcCaption.top + m.nCaptionHeight / 2;
    parts.rcSmallIcon =
        RectAt(parts.rcCaption.left + m.nCaptionMargin, nCaptionMiddle - m.nSmallIcon / 2, m.nSmallIcon, m.nSmallIcon);
    parts.rcClose = RectAt(parts.rcCaption.right - m.nCaptionMargin / 2 - m.nCloseBox, nCaptionMiddle - m.nCloseBox / 2,
                           m.nCloseBox, m.nCloseBox);
    // At 96 DPI this is (16 - 8) / 2 = 4, which centres the cross in the box.
    const int32_t nGlyphInset = (m.nCloseBox - m.nCloseGlyph) / 2;
    parts.rcCloseGlyph =
        RectAt(parts.rcClose.left + nGlyphInset, parts.rcClose.top + nGlyphInset, m.nCloseGlyph, m.nCloseGlyph);
    parts.rcTitle = Rect{parts.rcSmallIcon.right + m.nCaptionMargin, parts.rcCaption.top,
                         parts.rcClose.left - m.nCaptionMargin, parts.rcCaption.bottom};

    // Body: the icon at the left, the texts beside it, centred on the icon when shorter.
    const int32_t nBodyTop = parts.rcCaption.bottom + m.nPadding;
    const int32_t nIconLeft = m.nBorder + m.nPadding;
    if (bIcon)
        parts.rcIcon = RectAt(nIconLeft, nBodyTop, m.nIcon, m.nIcon);
    const int32_t nColumnLeft = nIconLeft + m.nIcon + m.nIconGap;
    // Shorter texts are centred on the icon: with a body 32 high and texts 20 high, they start 6
    // pixels below nBodyTop.
    int32_t y = nBodyTop + (nBodyHeight - nTextsHeight) / 2;
    if (szText.cy > 0) {
        parts.rcText = RectAt(nColumnLeft, y, nColumnWidth, szText.cy);
        y = parts.rcText.bottom + (bBoth ? m.nTextGap : 0);
    }
    if (szLink.cy > 0)
        parts.rcLink = RectAt(nColumnLeft, y, std::min(szLink.cx, nColumnWidth), szLink.cy);
    return parts;
}

Rect PlaceDesktopAlert(const Rect& rcWork, Size szWindow, Point ptRequested)
{
    Point pt = ptRequested;
    // Only exactly (-1, -1) means the default place; other negative points are clamped below.
    if (pt.x == -1 && pt.y == -1)
        pt = Point{rcWork.right - szWindow.cx, rcWork.bottom - szWindow.cy};
    // The min is applied before the max, so a window wider than the work area ends up at
    // rcWork.left. Example: work area 0 to 1920, width 264, requested x 1800 gives 1656.
    pt.x = std::max(std::min(pt.x, rcWork.right - szWindow.cx), rcWork.left);
    pt.y = std::max(std::min(pt.y, rcWork.bottom - szWindow.cy), rcWork.top);
    return RectAt(pt.x, pt.y, szWindow.cx, szWindow.cy);
}

int32_t SlideHeight(int32_t nFullHeight, int32_t nStep, int32_t nSteps)
{
    if (nSteps <= 0 || nStep >= nSteps)
        return nFullHeight;
    if (nStep <= 0)
        return 0;
    // Rounds up in 64 bits: 88 high at step 1 of 10 gives (88 + 9) / 10 = 9.
    return static_cast<int32_t>((static_cast<int64_t>(nFullHeight) * nStep + nSteps - 1) / nSteps);
}

std::wstring CutTextToFit(const std::wstring& strText, const std::function<bool(const std::wstring&)>& fits)
{
    if (fits(strText))
        return strText;
    // The longest beginning that fits: fits(Shortened(n)) holds at nLow, fails at nHigh.
    size_t nLow = 0;
    size_t nHigh = strText.size();
    // If even the ellipsis after no characters fails, the ellipsis is still returned.
    if (!fits(Shortened(strText, 0)))
        return kEllipsis;
    // Assumes fits turns false only once as the text gets longer; about log2(size) calls to fits
    // are made.
    while (nHigh - nLow > 1) {
        const size_t nMiddle = nLow + (nHigh - nLow) / 2;
        if (fits(Shortened(strText, nMiddle)))
            nLow = nMiddle;
        else
            nHigh = nMiddle;
    }
    return Shortened(strText, nLow);
}

std::wstring DesktopAlertName(const std::wstring& strTitle, const std::wstring& strText, const std::wstring& strLink)
{
    std::wstring strName;
    // "Title", "" and "Open" give "Title\nOpen".
    for (const std::wstring* pPart : {&strTitle, &strText, &strLink}) {
        if (pPart->empty())
            continue;
        if (!strName.empty())
            strName += L'\n';
        strName += *pPart;
    }
    return strName;
}
