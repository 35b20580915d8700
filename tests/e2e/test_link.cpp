// The live link, end to end: the real program against the simulated router on loopback.
// One run of the program plays the whole life of a link, since every step waits on the
// program's 4096 ms timer; another plays a shell that refuses the tray icon while the
// router goes on sending.
#include <windows.h>

#include <shellapi.h>

#include <gmock/gmock.h>

#include <string>

#include "resources/resource.h"
#include "tests/support/NotifierRun.h"
#include "tools/sim/RouterServer.h"

namespace {

class LinkTest : public testing::Test {
protected:
    void SetUp() override { DeleteSettings(); }
    void TearDown() override { DeleteSettings(); }
};

TEST_F(LinkTest, ConnectsShowsStatusSurvivesKeepAlivesAndReconnectsAfterSilenceAndClose)
{
    // The router listens only once the window's first state has been read, however late a
    // busy machine lets the test read it; the program's first attempts fail meanwhile.
    const uint16_t nPort = ClosedLoopbackPort();
    ASSERT_TRUE(SetRouterAddress(L"127.0.0.1:" + std::to_wstring(nPort)));

    CNotifierRun notifier;
    ASSERT_TRUE(notifier.Start(L"/LOG", 150000));
    HWND hMain = notifier.WaitForMainWindow(15000);
    ASSERT_NE(hMain, nullptr) << DescribeRun(notifier);

    // The hidden window shows only the missing link (the window is found as soon as it
    // exists; its controls are filled while it initialises).
    EXPECT_TRUE(
        WaitUntil([&] { return ControlText(hMain, IDC_NO_CONNECTION) == L"No connection to the router"; }, 5000));
    EXPECT_TRUE(IsControlVisible(hMain, IDC_NO_CONNECTION));
    EXPECT_FALSE(IsControlVisible(hMain, IDC_STATUS_LINE));

    CRouterServer router;
    ASSERT_TRUE(router.Start(nPort, R"(
wait-connect 30000
send registration 1 3 5 "Provider"
send signal 3
send users 1 2
send users 2 1
sleep 12000
silence
expect-reconnect 25000
keepalive 5000
sleep 1000
close
expect-reconnect 15000
sleep 1000
end
)",
                             {150000, nullptr}))
        << router.Error();

    // A following tick connects (a failed attempt keeps its socket for up to ten seconds);
    // the status messages reach the window's controls.
    ASSERT_GE(notifier.WaitForLine(L"CSockClient::OnConnect, 0.", 25000), 0) << DescribeRun(notifier);
    ASSERT_GE(notifier.WaitForLine(L"CDlgMain::SetConnectedUsersCount: 2, 1", 10000), 0);
    EXPECT_TRUE(WaitUntil([&] { return ControlText(hMain, IDC_USERS) == L"Connected users: 3"; }, 5000));
    EXPECT_EQ(ControlText(hMain, IDC_STATUS_LINE), L"Registered to Provider");
    EXPECT_EQ(ControlText(hMain, IDC_TECHNOLOGY), L"HSDPA");
    EXPECT_TRUE(IsControlVisible(hMain, IDC_STATUS_LINE));
    EXPECT_FALSE(IsControlVisible(hMain, IDC_NO_CONNECTION));

    // 12 s with keep-alives every 5 s: the link stays up (no second connection).
    ASSERT_GE(router.WaitForLog("line 8: silence", 20000), 0) << Narrow(notifier.Lines().back());
    EXPECT_EQ(router.ConnectionCount(), 1);

    // Silent router: dropped after more than 10 s and a new attempt in the same tick.
    const size_t nBeforeSilence = notifier.Lines().size();
    ASSERT_GE(router.WaitForLog("connected 2", 25000), 0);
    const int nWatchdogConnect = notifier.WaitForLine(L"CSockClient::OnConnect, 0.", 10000, nBeforeSilence);
    EXPECT_GE(nWatchdogConnect, 0);

    // The router closes: the client logs it and reconnects at a following tick.
    ASSERT_GE(notifier.WaitForLine(L"CSockClient::OnClose.", 15000, nBeforeSilence), 0);
    EXPECT_TRUE(WaitUntil(
                    [&] {
                        return ControlText(hMain, IDC_NO_CONNECTION) == L"No connection to the router" &&
                               IsControlVisible(hMain, IDC_NO_CONNECTION);
                    },
                    5000) ||
                router.ConnectionCount() >= 3);
    ASSERT_GE(router.WaitForLog("connected 3", 15000), 0);

    EXPECT_TRUE(router.WaitUntilFinished(20000));
    EXPECT_TRUE(notifier.Stop());
    EXPECT_EQ(router.Outcome(), RouterRunOutcome::Ended);
}

// Waits for the one box of the program, with the text "Application error."; null if it does
// not come, or comes with another.
HWND WaitForTheErrorBox(CNotifierRun& notifier)
{
    const HWND hBox = notifier.WaitForWindowOfClass(L"#32770", 15000);
    if (hBox == nullptr || notifier.CountWindowsOfClass(L"#32770") != 1)
        return nullptr;
    return WaitForBoxText(hBox, 5000) == L"Application error." ? hBox : nullptr;
}

// The user presses OK.
bool Dismiss(HWND hBox)
{
    PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    return WaitUntil([&] { return !IsWindow(hBox); }, 10000);
}

// The box of a refused tray icon is a modal loop, in which the router's data goes on
// arriving. It opens after the messages that asked for it, never inside one of them: every
// message is handled once, the program goes on, and once the shell takes the icon again
// no box is left.
TEST_F(LinkTest, RefusedTrayIconBoxWhileTheRouterSends)
{
    CRouterServer router;
    RouterServerOptions options;
    options.nLifetimeMs = 150000;
    options.bOpenScript = true;
    ASSERT_TRUE(router.Start(0, "wait-connect 30000\n", options)) << router.Error();
    ASSERT_TRUE(SetRouterAddress(L"127.0.0.1:" + std::to_wstring(router.Port())));

    CNotifierRun notifier;
    ASSERT_TRUE(notifier.Start(L"/LOG", 150000));
    const HWND hMain = notifier.WaitForMainWindow(15000);
    ASSERT_NE(hMain, nullptr) << DescribeRun(notifier);
    ASSERT_GE(notifier.WaitForLine(L"CSockClient::OnConnect, 0.", 20000), 0) << DescribeRun(notifier);
    ASSERT_TRUE(WaitUntil([] { return FindTrayIcon() != nullptr; }, 10000));

    // A new taskbar, as the shell announces it when it restarts; but this shell still holds
    // the icon and refuses to add it a second time. The box of the refusal.
    PostMessageW(hMain, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    HWND hBox = WaitForTheErrorBox(notifier);
    ASSERT_NE(hBox, nullptr) << DescribeRun(notifier);
    ASSERT_TRUE(Dismiss(hBox));

    // Three messages in one receive; the signal's refresh tries the icon again, refused again.
    ASSERT_TRUE(router.AddSteps("merge 3\nsend call \"+4900001\"\nsend signal 2\nsend call \"+4900002\"\n"));
    hBox = WaitForTheErrorBox(notifier);
    ASSERT_NE(hBox, nullptr) << DescribeRun(notifier);

    // While the box is open the shell forgets the icon, so that the next add succeeds, and
    // the router sends on: the box's loop handles it.
    NOTIFYICONDATAW probe = {};
    probe.cbSize = sizeof(probe);
    probe.hWnd = hMain;
    probe.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &probe));
    ASSERT_TRUE(router.AddSteps("merge 2\nsend call \"+4900003\"\nsend signal 4\n"));
    EXPECT_GE(notifier.WaitForLine(L"CDlgMain::ReportCall: +4900003", 15000), 0) << DescribeRun(notifier);
    EXPECT_TRUE(WaitUntil([] { return FindTrayIcon() != nullptr; }, 10000));
    EXPECT_EQ(notifier.CountWindowsOfClass(L"#32770"), 1);
    ASSERT_TRUE(Dismiss(hBox));

    // The program goes on: a later message arrives, and no box comes back.
    ASSERT_TRUE(router.AddSteps("send call \"+4900004\"\n"));
    EXPECT_GE(notifier.WaitForLine(L"CDlgMain::ReportCall: +4900004", 15000), 0) << DescribeRun(notifier);
    EXPECT_EQ(notifier.CountWindowsOfClass(L"#32770"), 0);
    for (const wchar_t* pszCaller : {L"+4900001", L"+4900002", L"+4900003", L"+4900004"})
        EXPECT_EQ(notifier.CountLines(std::wstring(L"CDlgMain::ReportCall: ") + pszCaller), 1u) << Narrow(pszCaller);
    EXPECT_EQ(notifier.CountLines(L"CSockClient::ProcessMessage, message of type 6 to be processed."), 2u);

    ASSERT_TRUE(router.AddSteps("end\n"));
    DWORD nExit = 99;
    EXPECT_TRUE(notifier.Stop());
    EXPECT_TRUE(notifier.WaitForExit(0, &nExit));
    EXPECT_EQ(nExit, 0u) << DescribeRun(notifier);
    router.Stop();
}

}  // namespace
