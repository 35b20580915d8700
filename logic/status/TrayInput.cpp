/*
 * Maps a tray notification event to an action, checking the version where version 4 changes which
 * event carries the key select and the right click.
 */
#include "logic/status/TrayInput.h"

TrayResponse RespondToTray(uint32_t nEvent, bool bVersion4)
{
    switch (nEvent) {
    case kTrayLeftDoubleClick:
        return TrayResponse{TrayAction::ShowStatusWindow, false};
    case kTrayKeySelect:
        return TrayResponse{bVersion4 ? TrayAction::ShowStatusWindow : TrayAction::None, false};
    case kTrayContextMenu:
        // Only with version 4 does the menu open at the point sent with the event.
        return TrayResponse{TrayAction::OpenMenu, bVersion4};
    case kTrayRightButtonUp:
        return TrayResponse{bVersion4 ? TrayAction::None : TrayAction::OpenMenu, false};
    default:
        return TrayResponse{};
    }
}
