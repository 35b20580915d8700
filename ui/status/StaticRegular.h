// A text label that fits itself to its text when the dialog binds it, and again whenever its
// owner asks after changing the text; optionally in a semibold variant of its dialog font.
// Its rules, without a window, are logic/status/LabelFit.h.
#pragma once
#include <windows.h>

#include <cstdint>

#include "framework/Static.h"
#include "sys/SysWrappers.h"

class CStaticRegular : public CStatic {
public:
    CStaticRegular() = default;
    ~CStaticRegular() override = default;

    // Fits the control to its current text, wrapped at words at m_nInitialWidth; the control
    // keeps its place. On failure the control keeps its size (logged at level 2).
    void AutoResize();
    // The window now has nDpi: the wrap width and, for a bold label, the semibold font are
    // those of nDpi (from the control's new font where the dialog gave it one, else from the
    // font it had when bound, scaled), and the control fits its text again.
    void OnDpiChanged(uint32_t nDpi);
    // The width the text is wrapped at, in pixels of the window's DPI.
    int32_t WrapWidth() const { return m_nInitialWidth; }

protected:
    // Records the wrap width, derives the semibold font for a bold label, then fits.
    void PreSubclassWindow() override;

    int32_t m_bBold = 0;
    int32_t m_nInitialWidth = 0;  // client width when bound, in pixels, at m_nDpi

private:
    // Makes the semibold variant of the description the control's font; false on failure.
    bool SetSemibold(LOGFONTW logFont);

    uint32_t m_nDpi = 0;  // the DPI of m_nInitialWidth and m_boundFont
    // When bound: the wrap width and the dialog's font; a new DPI scales them from there.
    uint32_t m_nBoundDpi = 0;
    int32_t m_nBoundWidth = 0;
    LOGFONTW m_boundFont = {};
    XFont m_semibold;  // the bold label's font; the control uses it until it goes
};
