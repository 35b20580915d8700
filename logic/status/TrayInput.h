// What the tray icon's notifications ask of the status window, by the event the shell
// reports and the notification version it accepted. The mouse keeps its old meaning (a
// double click shows the window, a right click opens the menu once, a single click does
// nothing); the keyboard gets its own (Enter or Space shows the window, Shift+F10 or the
// menu key opens the menu at the icon).
#pragma once
#include <cstdint>

// The events, by the numbers the shell sends (the low word of the notification's lParam).
constexpr uint32_t kTrayContextMenu = 0x007B;      // WM_CONTEXTMENU
constexpr uint32_t kTrayLeftDoubleClick = 0x0203;  // WM_LBUTTONDBLCLK
constexpr uint32_t kTrayRightButtonUp = 0x0205;    // WM_RBUTTONUP
constexpr uint32_t kTraySelect = 0x0400;           // NIN_SELECT: a click, or Enter after one
constexpr uint32_t kTrayKeySelect = 0x0401;        // NIN_KEYSELECT: Enter or Space

enum class TrayAction {
    None,
    ShowStatusWindow,
    // Open the menu: at the point the shell sends with the event (bAtAnchor, version 4, where
    // a keyboard's menu opens at the icon), else at the pointer.
    OpenMenu,
};

struct TrayResponse {
    TrayAction nAction = TrayAction::None;
    bool bAtAnchor = false;
};

// bVersion4: the shell accepted NOTIFYICON_VERSION_4, which sends WM_CONTEXTMENU after a
// right button's release (so the release itself must not open the menu too) and NIN_SELECT
// on a single click and before a double click.
TrayResponse RespondToTray(uint32_t nEvent, bool bVersion4);
