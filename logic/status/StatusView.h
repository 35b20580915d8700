// The portable half of CDlgMain::RefreshDisplay (ui/status/DlgMain.cpp).
// What a refresh of the main window shows for the router's state: the texts and images of
// the device-status group, the tray icon and its tooltip. The window applies it to its
// controls; everything that needs no window is decided here.
#pragma once
#include <cstdint>
#include <string>

class CDeviceStatus;

struct CStatusView {
    // Shows IDC_STATUS_LINE, IDC_SIGNAL_ICON, IDC_TECHNOLOGY and IDC_USERS and hides
    // IDC_NO_CONNECTION, else the reverse.
    bool bLinkUp = false;
    std::wstring strStatusLine;  // IDC_STATUS_LINE
    std::wstring strTechnology;  // IDC_TECHNOLOGY
    uint32_t nSignalIconId = 0;  // IDC_SIGNAL_ICON; 0 clears the image
    std::wstring strUsers;       // IDC_USERS
    std::wstring strTrayTip;     // one to three lines, or empty
    uint32_t nTrayIconId = 0;
};

// strNoConnection is the text IDC_NO_CONNECTION holds; it is the tooltip while the link is down.
// Controls of a hidden part keep their texts: only the shown part is filled.
CStatusView ComposeStatusView(const CDeviceStatus& status, bool bUnseenEvents, const std::wstring& strNoConnection);
