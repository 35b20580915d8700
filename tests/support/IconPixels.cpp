/*
 * Turns an icon into one vector of numbers so that tests can compare icons by their pixels rather
 * than by their handles. GetIconInfo gives the colour and mask bitmaps. Each bitmap that exists is
 * read back as 32-bit pixels and added after its width and height.
 */
#include "tests/support/IconPixels.h"

std::vector<uint32_t> IconPixels(HICON hIcon)
{
    std::vector<uint32_t> pixels;
    ICONINFO info = {};
    if (hIcon == nullptr || !GetIconInfo(hIcon, &info))
        return pixels;
    HDC hDC = GetDC(nullptr);
    for (HBITMAP hBitmap : {info.hbmColor, info.hbmMask}) {
        BITMAP bm = {};
        if (hBitmap == nullptr || !GetObjectW(hBitmap, sizeof(bm), &bm))
            continue;
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = bm.bmWidth;
        // A negative height makes GetDIBits return rows top-down, so pixel (x, y) is at index y *
        // width + x.
        bi.bmiHeader.biHeight = -bm.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        std::vector<uint32_t> bits(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
        GetDIBits(hDC, hBitmap, 0, bm.bmHeight, bits.data(), &bi, DIB_RGB_COLORS);
        pixels.push_back(static_cast<uint32_t>(bm.bmWidth));
        pixels.push_back(static_cast<uint32_t>(bm.bmHeight));
        pixels.insert(pixels.end(), bits.begin(), bits.end());
    }
    ReleaseDC(nullptr, hDC);
    // GetIconInfo creates both bitmaps for the caller, so they are deleted here once both have
    // been read.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return pixels;
}
