// The router link over real Winsock: the connection tick and the socket client against the
// simulated router on the IPv4 and on the IPv6 loopback address, and host names looked up
// without the user-interface thread ever waiting for the name service.
#include <windows.h>
#include <winsock2.h>

#include <gmock/gmock.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/Log.h"
#include "framework/SocketInit.h"
#include "link/LinkDriver.h"
#include "link/RouterEvents.h"
#include "link/SockClient.h"
#include "tests/support/MessagePump.h"
#include "tools/sim/RouterServer.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

std::vector<std::wstring> g_log;

void CaptureLine(const wchar_t* pszLine)
{
    std::wstring line(pszLine);
    if (!line.empty() && line.back() == L'\n')
        line.pop_back();
    g_log.push_back(line);
}

// The main window's part: the link's state and the signal level, recorded.
class CLinkOwner : public IRouterEvents {
public:
    void SetConnectionState(int32_t) override {}
    void ProcessReceivedSmsMessage(const uint8_t*, uint32_t) override {}
    void ReportCall(const std::wstring&) override {}
    void ProcessMissedCallMessage(const uint8_t*, uint32_t) override {}
    void SetRegistrationState(int32_t, int32_t, int32_t, const std::wstring&) override {}
    void SetSignalStrength(int32_t nLevel) override { m_calls.push_back(L"signal " + std::to_wstring(nLevel)); }
    void SetConnectedUsersCount(int32_t, int32_t) override {}
    void ReportError(const std::wstring&) override {}
    void ReportSoftwareRequired(const std::wstring&, const std::wstring&) override {}
    void ReportLiveUpdateStatus(int32_t) override {}
    void SetRouterConnected(bool bConnected) override
    {
        m_bConnected = bConnected;
        m_calls.push_back(bConnected ? L"connected" : L"lost");
    }
    bool IsRouterConnected() const override { return m_bConnected; }
    void ReportReceiveError(const std::wstring&) override { m_calls.push_back(L"receive error"); }

    std::vector<std::wstring> m_calls;
    bool m_bConnected = false;
};

// A name service that answers only when the test lets it, as one that takes half a minute
// would: every lookup waits for g_hAnswer (bounded, so that a failing test still ends).
HANDLE g_hAnswer = nullptr;
std::atomic<int> g_nLookups{0};
std::atomic<int> g_nAnswered{0};

int SlowNameService(const wchar_t* pszHost, uint32_t& nAddress)
{
    ++g_nLookups;
    WaitForSingleObject(g_hAnswer, 60000);
    ++g_nAnswered;
    if (std::wstring(pszHost) != L"router.test")
        return WSAHOST_NOT_FOUND;
    nAddress = htonl(INADDR_LOOPBACK);
    return 0;
}

// The simulated router on the loopback address of a family: it waits for the client, sends
// signal level 4 and keeps the link.
bool StartRouter(CRouterServer& router, bool bIpv6)
{
    RouterServerOptions options;
    options.nLifetimeMs = 30000;
    options.bIpv6 = bIpv6;
    return router.Start(0, "wait-connect 20000\nsend signal 4\nsleep 20000\nend\n", options);
}

class AsyncSocketTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        g_log.clear();
        m_pfnPreviousSink = XLogSetSink(&CaptureLine);
        m_nPreviousLevel = XLogGetLevel();
        XLogSetLevel(1);
        m_pfnPreviousResolve = CAsyncSocket::s_pfnResolveHost;
    }
    void TearDown() override
    {
        if (g_hAnswer != nullptr) {
            // A lookup still waiting ends now; its answer finds no socket.
            SetEvent(g_hAnswer);
            PumpUntil([] { return g_nAnswered == g_nLookups; }, 10000);
            CloseHandle(g_hAnswer);
            g_hAnswer = nullptr;
        }
        CAsyncSocket::s_pfnResolveHost = m_pfnPreviousResolve;
        XLogSetSink(m_pfnPreviousSink);
        XLogSetLevel(m_nPreviousLevel);
    }

private:
    XLogSinkFn m_pfnPreviousSink = nullptr;
    uint16_t m_nPreviousLevel = 0;
    CAsyncSocket::ResolveHostFn m_pfnPreviousResolve = nullptr;
};

// "[::1]:1337" reaches the socket as "::1": it connects over IPv6 (the router listens on ::1
// only); a dotted address over IPv4 as before.
TEST_F(AsyncSocketTest, ConnectsToTheRouterOverIpv4AndIpv6)
{
    const struct {
        const wchar_t* pszAddress;
        bool bIpv6;
        const char* pszPeer;
    } cases[] = {{L"127.0.0.1", false, "from 127.0.0.1:"}, {L"::1", true, "from [::1]:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pszAddress)));
        CRouterServer router;
        ASSERT_TRUE(StartRouter(router, c.bIpv6)) << router.Error();
        CLinkOwner owner;
        CSockClient client(&owner);
        ConnectIfNeeded(client, c.pszAddress, router.Port(), owner);
        EXPECT_TRUE(PumpUntil([&] { return owner.m_calls.size() >= 2; }, 10000));
        EXPECT_THAT(owner.m_calls, ElementsAre(L"connected", L"signal 4"));
        EXPECT_GE(router.WaitForLog(c.pszPeer, 0), 0);
        EXPECT_THAT(g_log, Contains(L"CSockClient::OnConnect, 0."));
        router.Stop();
    }
}

// A name that takes long to look up: the tick returns at once, closing the socket (the
// watchdog, a stop) does not wait either, and the next socket for the same name joins the
// lookup under way. Its answer connects the socket still waiting, and only that one.
TEST_F(AsyncSocketTest, HostNameIsLookedUpWithoutWaiting)
{
    g_hAnswer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(g_hAnswer, nullptr);
    CAsyncSocket::s_pfnResolveHost = &SlowNameService;
    g_nLookups = 0;
    g_nAnswered = 0;
    CRouterServer router;
    ASSERT_TRUE(StartRouter(router, false)) << router.Error();

    CLinkOwner firstOwner;
    CSockClient first(&firstOwner);
    ULONGLONG nStart = GetTickCount64();
    ConnectIfNeeded(first, L"router.test", router.Port(), firstOwner);
    EXPECT_LT(GetTickCount64() - nStart, 1000u);
    ASSERT_NE(first.m_hSocket, kInvalidSocketHandle);
    EXPECT_TRUE(PumpUntil([] { return g_nLookups == 1; }, 5000));
    nStart = GetTickCount64();
    first.Close();
    EXPECT_LT(GetTickCount64() - nStart, 1000u);

    CLinkOwner secondOwner;
    CSockClient second(&secondOwner);
    ConnectIfNeeded(second, L"router.test", router.Port(), secondOwner);
    EXPECT_EQ(g_nAnswered, 0);
    // Until the name is known another attempt on the socket is refused as one under way.
    EXPECT_FALSE(second.Connect(L"router.test", router.Port()));
    EXPECT_EQ(CAsyncSocket::GetLastSocketError(), WSAEALREADY);

    SetEvent(g_hAnswer);
    EXPECT_TRUE(PumpUntil([&] { return secondOwner.m_calls.size() >= 2; }, 10000));
    EXPECT_THAT(secondOwner.m_calls, ElementsAre(L"connected", L"signal 4"));
    EXPECT_THAT(firstOwner.m_calls, IsEmpty());
    EXPECT_EQ(g_nLookups, 1);
    EXPECT_EQ(router.ConnectionCount(), 1);
}

// A name that cannot be looked up ends the attempt as a refused connection does.
TEST_F(AsyncSocketTest, UnknownHostNameEndsTheAttemptThroughOnConnect)
{
    g_hAnswer = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(g_hAnswer, nullptr);
    CAsyncSocket::s_pfnResolveHost = &SlowNameService;
    CLinkOwner owner;
    CSockClient client(&owner);
    ConnectIfNeeded(client, L"nowhere.test", 1337, owner);
    EXPECT_TRUE(PumpUntil([&] { return !owner.m_calls.empty(); }, 10000));
    EXPECT_THAT(owner.m_calls, ElementsAre(L"lost"));
    EXPECT_THAT(g_log, Contains(L"CSockClient::OnConnect, " + std::to_wstring(WSAHOST_NOT_FOUND) + L"."));
    // The socket stays for the next ticks to try again, as after any failed attempt.
    EXPECT_NE(client.m_hSocket, kInvalidSocketHandle);
}

}  // namespace
