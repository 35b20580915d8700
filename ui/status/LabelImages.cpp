/*
 * Caches each label image by icon id, loaded on first request at the size LabelImageSize gives for
 * the set's DPI; IdOf maps a handle back to its id.
 */
#include "ui/status/LabelImages.h"

#include "logic/status/WindowMetrics.h"
#include "sys/ResourceModule.h"

HICON CLabelImages::Get(uint32_t nIconId)
{
    const Size size = LabelImageSize(nIconId, m_nDpi);
    if (size.cx <= 0 || size.cy <= 0)
        return nullptr;
    XIcon& icon = m_icons[nIconId];
    // A failed load leaves an empty entry in the map, so the next call tries the load again.
    if (!icon)
        icon.Reset(static_cast<HICON>(LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(nIconId), IMAGE_ICON, size.cx,
                                                 size.cy, LR_DEFAULTCOLOR)));
    return icon.Get();
}

uint32_t CLabelImages::IdOf(HICON hIcon) const
{
    for (const auto& [nId, icon] : m_icons)
        if (hIcon != nullptr && icon.Get() == hIcon)
            return nId;
    return 0;
}
