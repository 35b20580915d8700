// What a refresh shows for the router's state: the status group and the tray tooltip.
#include <gtest/gtest.h>

#include <string>

#include "logic/status/DeviceStatus.h"
#include "logic/status/StatusView.h"

namespace {

// The third argument of ComposeStatusView. The expectations show it as the tray tip whenever the
// link is down.
const wchar_t kNoConnection[] = L"No connection to the router";

// One table row. The setup runs on a fresh CDeviceStatus, and the remaining fields are the view
// expected when ComposeStatusView is called with false as its second argument.
struct ViewCase {
    const char* pszName;
    void (*pfnSetUp)(CDeviceStatus&);
    bool bLinkUp;
    const wchar_t* pszStatusLine;
    const wchar_t* pszTechnology;
    uint32_t nSignalIconId;
    const wchar_t* pszUsers;
    const wchar_t* pszTrayTip;
    uint32_t nTrayIconId;
};

// With the link down, every group text is empty and the tray tip is kNoConnection. Once the link
// is up, each field nothing has filled shows "-".
const ViewCase kCases[] = {
    {"JustStarted", [](CDeviceStatus&) {}, false, L"", L"", 0, L"", kNoConnection, 154},
    {"LinkUpNothingKnown", [](CDeviceStatus& s) { s.m_bConnected = 1; }, true, L"-", L"-", 0, L"-", L"", 154},
    {"RegisteredHsdpaGoodSignal",
     [](CDeviceStatus& s) {
         s.m_bConnected = 1;
         StoreRegistrationState(s, 1, 3, 5, L"Provider");
         StoreSignalStrength(s, 3);
     },
     true, L"Registered to Provider", L"HSDPA", 132, L"-", L"Registered to Provider\nHSDPA\nGood signal", 151},
    {"DataConnectedBeforeRegistration",
     [](CDeviceStatus& s) {
         s.m_bConnected = 1;
         StoreConnectionState(s, 3);
     },
     true, L"Connected", L"-", 0, L"-", L"Connected", 154},
    {"OnlySignalKnown",
     [](CDeviceStatus& s) {
         s.m_bConnected = 1;
         StoreSignalStrength(s, 0);
     },
     true, L"-", L"-", 129, L"-", L"No signal", 148},
    {"ConnectingUsesTheConnectionText",
     [](CDeviceStatus& s) {
         s.m_bConnected = 1;
         StoreRegistrationState(s, 1, 3, 2, L"Provider");
         // Connection state 2 takes over the status line: the row expects "Connecting..." instead
         // of "Registered to Provider".
         StoreConnectionState(s, 2);
         // The two stored counts, 2 and 1, are expected to show as their sum: "Connected users:
         // 3".
         StoreConnectedUsersCount(s, 1, 2);
         StoreConnectedUsersCount(s, 2, 1);
     },
     true, L"Connecting...", L"GPRS", 0, L"Connected users: 3", L"Connecting...\nGPRS", 154},
    {"LinkLostKeepsNoTexts",
     [](CDeviceStatus& s) {
         s.m_bConnected = 1;
         StoreSignalStrength(s, 5);
         // After Reset, the expected view is identical to a fresh status, including the tray tip.
         s.Reset();
     },
     false, L"", L"", 0, L"", kNoConnection, 154},
};

class StatusViewTest : public testing::TestWithParam<ViewCase> {};

TEST_P(StatusViewTest, ComposesGroupAndTray)
{
    const ViewCase& c = GetParam();
    CDeviceStatus status;
    c.pfnSetUp(status);
    const CStatusView view = ComposeStatusView(status, false, kNoConnection);
    EXPECT_EQ(view.bLinkUp, c.bLinkUp);
    EXPECT_EQ(view.strStatusLine, c.pszStatusLine);
    EXPECT_EQ(view.strTechnology, c.pszTechnology);
    EXPECT_EQ(view.nSignalIconId, c.nSignalIconId);
    EXPECT_EQ(view.strUsers, c.pszUsers);
    EXPECT_EQ(view.strTrayTip, c.pszTrayTip);
    EXPECT_EQ(view.nTrayIconId, c.nTrayIconId);
    // With true as the second argument, every row expects a tray icon id 7 lower, so 154 becomes
    // 147 and 148 becomes 141.
    EXPECT_EQ(ComposeStatusView(status, true, kNoConnection).nTrayIconId, c.nTrayIconId - 7);
}

// Each instance is named after pszName, so the names must be unique and valid as test names.
INSTANTIATE_TEST_SUITE_P(Refresh, StatusViewTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ViewCase>& info) { return info.param.pszName; });

}  // namespace
