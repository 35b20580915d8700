/*
 * Measures text in the font the label reports through WM_GETFONT, selected into the label's own
 * device context and restored afterwards.
 */
#include "tests/support/TextExtent.h"

namespace {

// Runs measure with the label's font selected into a device context of the label.
template <typename Measure>
void WithLabelFont(HWND hLabel, Measure measure)
{
    HDC hDC = GetDC(hLabel);
    HGDIOBJ hPrevious = SelectObject(hDC, reinterpret_cast<HFONT>(SendMessageW(hLabel, WM_GETFONT, 0, 0)));
    measure(hDC);
    SelectObject(hDC, hPrevious);
    ReleaseDC(hLabel, hDC);
}

}  // namespace

SIZE OneLineExtent(HWND hLabel, const std::wstring& strText)
{
    SIZE size = {};
    WithLabelFont(hLabel, [&](HDC hDC) {
        GetTextExtentPoint32W(hDC, strText.c_str(), static_cast<int>(strText.size()), &size);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(hDC, &metrics);
        // cy is replaced by tmHeight so that it is the font's line height, whatever the text.
        size.cy = metrics.tmHeight;
    });
    return size;
}

SIZE WrappedExtent(HWND hLabel, const std::wstring& strText, int nWidth)
{
    // With bottom 0, DT_CALCRECT grows the rectangle downward to the wrapped height and sets right
    // to the widest line.
    RECT rc = {0, 0, nWidth, 0};
    WithLabelFont(hLabel, [&](HDC hDC) {
        DrawTextW(hDC, strText.c_str(), static_cast<int>(strText.size()), &rc,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    });
    return {rc.right - rc.left, rc.bottom - rc.top};
}
