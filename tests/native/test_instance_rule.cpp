// Start-up's instance rule against a scripted session: who holds the claim and until when,
// when the running instance's window appears, how its process answers a stop request. The
// fake's clock moves only while the rule waits, so every timing is exact.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "logic/app/InstanceRule.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kPid = 42;
constexpr InstanceWindow kWindow = 0x1234;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidParameter = 87;

// How the running instance's process answers.
struct Instance {
    bool bRuns = true;                     // false: no other instance at all
    uint64_t nWindowAtMs = 0;              // its main window exists from then on
    uint64_t nEndsAfterRequestMs = kNever; // after the stop request; kNever: hung
    bool bEndsBeforeWindowMs = false;      // it ends at nEndAtMs without a window ever
    uint64_t nEndAtMs = kNever;            // it ends then by itself
    uint64_t nGoneAfterTerminateMs = 0;    // the termination takes this long
    bool bOpenDenied = false;
    bool bTerminateDenied = false;
    bool bWindowGoesWhenFound = false;     // it ends right after its window is found
    bool bEndingAtTermination = false;     // it is ending when terminated, which then fails
};

class CFakeSession : public IInstanceSystem {
public:
    explicit CFakeSession(const Instance& instance) : m_instance(instance) {}

    std::vector<std::string> m_calls;
    uint64_t m_nNow = 0;
    bool m_bClaimed = false;  // this process holds the claim
    bool m_bClaimFails = false;

    InstanceClaim TryClaim(uint32_t nWaitMs) override
    {
        m_calls.push_back("TryClaim(" + std::to_string(nWaitMs) + ")");
        if (m_bClaimFails)
            return InstanceClaim::Failed;
        const uint64_t nFree = EndAt();
        if (nFree <= m_nNow + nWaitMs) {
            m_nNow = std::max(m_nNow, nFree);
            m_bClaimed = true;
            return InstanceClaim::Taken;
        }
        m_nNow += nWaitMs;
        return InstanceClaim::HeldElsewhere;
    }
    void ReleaseClaim() override
    {
        m_calls.push_back("ReleaseClaim");
        m_bClaimed = false;
    }
    InstanceWindow FindInstanceWindow() override
    {
        if (!HasWindow())
            return 0;
        if (m_instance.bWindowGoesWhenFound)
            m_nEnd = m_nNow;
        return kWindow;
    }
    uint32_t WindowProcessId(InstanceWindow window) override
    {
        return window == kWindow && HasWindow() ? kPid : 0;
    }
    void AllowForeground(uint32_t nProcessId) override
    {
        m_calls.push_back("AllowForeground(" + std::to_string(nProcessId) + ")");
    }
    void PostRequest(InstanceWindow, InstanceRequest request) override
    {
        m_calls.push_back(request == InstanceRequest::Show ? "Post(Show)" : "Post(Stop)");
        if (request == InstanceRequest::Stop && m_instance.nEndsAfterRequestMs != kNever)
            m_nEnd = std::min(m_nEnd, m_nNow + m_instance.nEndsAfterRequestMs);
    }
    bool OpenInstanceProcess(uint32_t nProcessId) override
    {
        m_calls.push_back("Open(" + std::to_string(nProcessId) + ")");
        if (nProcessId != kPid || EndAt() <= m_nNow) {
            m_nError = kInvalidParameter;
            return false;
        }
        if (m_instance.bOpenDenied) {
            m_nError = kAccessDenied;
            return false;
        }
        m_bOpen = true;
        return true;
    }
    ProcessWait WaitForProcess(uint32_t nWaitMs) override
    {
        m_calls.push_back("Wait(" + std::to_string(nWaitMs) + ")");
        if (!m_bOpen)
            return ProcessWait::Failed;
        if (EndAt() <= m_nNow + nWaitMs) {
            m_nNow = std::max(m_nNow, EndAt());
            return ProcessWait::Ended;
        }
        m_nNow += nWaitMs;
        return ProcessWait::TimedOut;
    }
    bool TerminateInstanceProcess(uint32_t nExitCode) override
    {
        m_calls.push_back("Terminate(" + std::to_string(nExitCode) + ")");
        if (m_instance.bEndingAtTermination)
            m_nEnd = m_nNow;
        if (m_instance.bTerminateDenied || m_instance.bEndingAtTermination || EndAt() <= m_nNow) {
            m_nError = kAccessDenied;
            return false;
        }
        if (m_instance.nGoneAfterTerminateMs != kNever)
            m_nEnd = std::min(m_nEnd, m_nNow + m_instance.nGoneAfterTerminateMs);
        return true;
    }
    void CloseInstanceProcess() override
    {
        m_calls.push_back("Close");
        m_bOpen = false;
    }
    uint32_t LastError() override { return m_nError; }
    uint64_t NowMs() override { return m_nNow; }

    // Whether the instance's process has ended by now.
    bool Ended() const { return EndAt() <= m_nNow; }

private:
    uint64_t EndAt() const
    {
        if (!m_instance.bRuns)
            return 0;
        return std::min(m_nEnd, m_instance.nEndAtMs);
    }
    bool HasWindow() const
    {
        return m_instance.bRuns && !m_instance.bEndsBeforeWindowMs && m_nNow >= m_instance.nWindowAtMs &&
               m_nNow < EndAt();
    }

    Instance m_instance;
    uint64_t m_nEnd = kNever;
    bool m_bOpen = false;
    uint32_t m_nError = 0;
};

// The polls of a wait of nMs, as the rule makes them while no window is there.
std::vector<std::string> Polls(uint64_t nMs)
{
    return std::vector<std::string>(nMs / CInstanceRule::kPollMs, "TryClaim(50)");
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------------------------------
// A start.

TEST(InstanceRuleStart, TheFirstStartTakesTheClaimAndLooksForNothing)
{
    CFakeSession session({.bRuns = false});
    CLogCapture log(0);
    EXPECT_EQ(CInstanceRule(session).Start(), StartRole::Run);
    EXPECT_THAT(session.m_calls, ElementsAre("TryClaim(0)"));
    EXPECT_TRUE(session.m_bClaimed);
    EXPECT_THAT(g_lines, IsEmpty());
}

// The running instance gets the right to come to the front before its show request.
TEST(InstanceRuleStart, ASecondStartHandsOverToTheWindowOfTheHolder)
{
    CFakeSession session({});
    EXPECT_EQ(CInstanceRule(session).Start(), StartRole::HandedOver);
    EXPECT_THAT(session.m_calls, ElementsAre("TryClaim(0)", "AllowForeground(42)", "Post(Show)"));
    EXPECT_FALSE(session.m_bClaimed);
}

const wchar_t kStartWaiting[] = L"CAppMain::InitInstance: waiting for the window of the running instance.";
const wchar_t kStopWaiting[] = L"CAppMain::TerminateExistingInstance: waiting for the window of the running instance.";

TEST(InstanceRuleStart, WhileTheHolderStartsTheWindowIsAwaitedWithABound)
{
    const struct {
        const char* pszName;
        Instance instance;
        StartRole role;
        uint64_t nElapsedMs;
        bool bClaimed;
        std::vector<std::string> tail;  // the calls after the polls
        std::vector<std::wstring> log;
    } cases[] = {
        {"its window comes after 300 ms", {.nWindowAtMs = 300}, StartRole::HandedOver, 300, false,
         {"AllowForeground(42)", "Post(Show)"}, {kStartWaiting}},
        {"it ends after 200 ms without a window: this start runs", {.bEndsBeforeWindowMs = true, .nEndAtMs = 200},
         StartRole::Run, 200, true, {"TryClaim(50)"}, {kStartWaiting}},
        {"no window ever", {.nWindowAtMs = kNever}, StartRole::NoWindow, CInstanceRule::kWindowWaitMs, false, {},
         {kStartWaiting, L"CAppMain::InitInstance: no window of the running instance, NOK."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeSession session(c.instance);
        CLogCapture log(1);
        EXPECT_EQ(CInstanceRule(session).Start(), c.role);
        EXPECT_EQ(session.m_nNow, c.nElapsedMs);
        EXPECT_EQ(session.m_bClaimed, c.bClaimed);
        // The last poll of an end is the one that takes the claim.
        const uint64_t nPolled = c.role == StartRole::Run ? c.nElapsedMs - CInstanceRule::kPollMs : c.nElapsedMs;
        EXPECT_THAT(session.m_calls,
                    ElementsAreArray(Join(Join({"TryClaim(0)"}, Polls(nPolled)), c.tail)));
        EXPECT_THAT(g_lines, ElementsAreArray(c.log));
    }
}

// A session where the claim cannot be had falls back to the plain window search.
TEST(InstanceRuleStart, WithoutAClaimTheWindowAloneDecides)
{
    for (const bool bRuns : {true, false}) {
        SCOPED_TRACE(bRuns);
        CFakeSession session({.bRuns = bRuns});
        session.m_bClaimFails = true;
        EXPECT_EQ(CInstanceRule(session).Start(), bRuns ? StartRole::HandedOver : StartRole::Run);
        EXPECT_EQ(session.m_nNow, 0u);
    }
}

// ---------------------------------------------------------------------------------------
// A stop.

struct StopCase {
    const char* pszName;
    Instance instance;
    uint32_t nResult;
    std::vector<std::string> calls;
    std::vector<std::wstring> log;  // after "CAppMain::TerminateExistingInstance"
    bool bEnded;                    // the instance's process is gone when the stop returns
};

const std::string kWait = "Wait(8192)";
const std::string kTerminate = "Terminate(" + std::to_string(CInstanceRule::kTerminatedExitCode) + ")";

const StopCase kStopCases[] = {
    {"no instance", {.bRuns = false}, 0, {"TryClaim(50)", "ReleaseClaim"},
     {L"CAppMain::TerminateExistingInstance: not found."}, true},
    // Opened before the request, so an instance that ends at once is still a success.
    {"it ends at once when asked", {.nEndsAfterRequestMs = 0}, 0, {"Open(42)", "Post(Stop)", kWait, "Close"},
     {L"CAppMain::TerminateExistingInstance: stopped."}, true},
    {"it ends after 3 s", {.nEndsAfterRequestMs = 3000}, 0, {"Open(42)", "Post(Stop)", kWait, "Close"},
     {L"CAppMain::TerminateExistingInstance: stopped."}, true},
    // Terminated, and reported only once it is gone.
    {"hung, gone 500 ms after its termination", {.nGoneAfterTerminateMs = 500}, 0,
     {"Open(42)", "Post(Stop)", kWait, kTerminate, kWait, "Close"},
     {L"CAppMain::TerminateExistingInstance: terminated."}, true},
    {"hung, and its termination never completes", {.nGoneAfterTerminateMs = kNever}, CInstanceRule::kTimeoutError,
     {"Open(42)", "Post(Stop)", kWait, kTerminate, kWait, "Close"},
     {L"CAppMain::TerminateExistingInstance, WaitForSingleObject: NOK (0x5b4)."}, false},
    {"hung, and it may not be terminated", {.bTerminateDenied = true}, kAccessDenied,
     {"Open(42)", "Post(Stop)", kWait, kTerminate, "Wait(0)", "Close"}, {}, false},
    // Ending on its own when the time was up: it did what was asked.
    {"it ends just when it is terminated", {.bEndingAtTermination = true}, 0,
     {"Open(42)", "Post(Stop)", kWait, kTerminate, "Wait(0)", "Close"},
     {L"CAppMain::TerminateExistingInstance: stopped."}, true},
    {"its window goes as it is found", {.bWindowGoesWhenFound = true}, 0, {"TryClaim(50)", "ReleaseClaim"},
     {L"CAppMain::TerminateExistingInstance: not found."}, true},
    {"its process may not be opened", {.bOpenDenied = true}, kAccessDenied, {"Open(42)"}, {}, false},
    // A start that holds the claim but has no window yet is awaited, then stopped.
    {"it is still starting", {.nWindowAtMs = 400, .nEndsAfterRequestMs = 0}, 0,
     Join(Polls(400), {"Open(42)", "Post(Stop)", kWait, "Close"}),
     {kStopWaiting, L"CAppMain::TerminateExistingInstance: stopped."}, true},
    {"it ends while starting", {.bEndsBeforeWindowMs = true, .nEndAtMs = 150}, 0,
     Join(Polls(150), {"ReleaseClaim"}), {kStopWaiting, L"CAppMain::TerminateExistingInstance: not found."}, true},
    {"it never gets a window", {.nWindowAtMs = kNever}, CInstanceRule::kTimeoutError,
     Polls(CInstanceRule::kWindowWaitMs),
     {kStopWaiting, L"CAppMain::TerminateExistingInstance: no window of the running instance, NOK."}, false},
};

TEST(InstanceRuleStop, OpensFirstAndReportsTheTruth)
{
    for (const StopCase& c : kStopCases) {
        SCOPED_TRACE(c.pszName);
        CFakeSession session(c.instance);
        CLogCapture log(1);
        EXPECT_EQ(CInstanceRule(session).Stop(), c.nResult);
        EXPECT_THAT(session.m_calls, ElementsAreArray(c.calls));
        std::vector<std::wstring> lines = {L"CAppMain::TerminateExistingInstance"};
        lines.insert(lines.end(), c.log.begin(), c.log.end());
        EXPECT_THAT(g_lines, ElementsAreArray(lines));
        EXPECT_EQ(session.Ended(), c.bEnded);
        EXPECT_FALSE(session.m_bClaimed) << "a stop never keeps the claim";
    }
}

}  // namespace
