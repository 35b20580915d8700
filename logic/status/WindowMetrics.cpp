/*
 * Scales the status window's fixed 96-DPI sizes to a given DPI through ScaleToDpi: the missed-call
 * list's two column widths and the image size of each icon label.
 */
#include "logic/status/WindowMetrics.h"

#include "core/DpiScale.h"

namespace {

// At 96 DPI.
constexpr int32_t kCallerColumn = 115;
constexpr int32_t kDateColumnMargin = 132;
constexpr Size kSignalImage = {32, 32};
constexpr Size kGroupImage = {32, 32};
constexpr Size kArrowImage = {6, 9};

Size Scaled(Size size, uint32_t nDpi)
{
    return Size{ScaleToDpi(size.cx, nDpi), ScaleToDpi(size.cy, nDpi)};
}

}  // namespace

MissedCallColumns MissedCallColumnWidths(int32_t nClientWidth, uint32_t nDpi)
{
    // The date column takes what is left: at 96 DPI, a client width of 300 gives 168.
    return MissedCallColumns{ScaleToDpi(kCallerColumn, nDpi), nClientWidth - ScaleToDpi(kDateColumnMargin, nDpi)};
}

Size LabelImageSize(uint32_t nIconId, uint32_t nDpi)
{
    // The six signal ids are tested as one range, so they must be consecutive resource ids.
    if (nIconId >= IDI_SIGNAL_0 && nIconId <= IDI_SIGNAL_5)
        return Scaled(kSignalImage, nDpi);
    switch (nIconId) {
    case IDI_ENVELOPE:
    case IDI_HANDSET:
        return Scaled(kGroupImage, nDpi);
    case IDI_ARROW_PREV:
    case IDI_ARROW_NEXT:
        return Scaled(kArrowImage, nDpi);
    default:
        return Size{};
    }
}
