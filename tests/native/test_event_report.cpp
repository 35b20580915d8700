// Whether an SMS or missed call is new, what the receivers record, announce and store, the
// texts that the popups and the missed-call counter show, and how the missed-call list view
// catches up with its list.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/SettingsStore.h"
#include "logic/alerts/EventReport.h"
#include "logic/alerts/MissedCallList.h"
#include "logic/alerts/SmsMessage.h"
#include "logic/alerts/SmsMessageList.h"
#include "tests/native/LogCapture.h"
#include "tools/sim/MessageEncoder.h"

namespace {

// JudgeEvent compares the id with the stored last id as unsigned. A stored -5 therefore reads as
// 4294967291, and 2147483648 lies above 2147483647. An id already in the run's list is a Repeat
// before any comparison. An id that is not strictly above the stored id is only logged, so 0
// against the default 0 is held back.
TEST(EventReport, AnEventIsNewOnlyOutsideItsListAndAboveTheLastReportedIdUnsigned)
{
    const struct {
        const char* pszName;
        bool bInList;
        uint32_t nId;
        int32_t nLast;
        EventVerdict verdict;
    } cases[] = {
        {"5 after a stored 3", false, 5, 3, EventVerdict::Accept},
        {"the same id again in the run", true, 5, 5, EventVerdict::Repeat},
        {"the same id after a restart", false, 5, 5, EventVerdict::OnlyLog},
        {"4 after 5 was accepted", false, 4, 5, EventVerdict::OnlyLog},
        {"a stored -5 is 4294967291 unsigned", false, 4294967291u, -5, EventVerdict::OnlyLog},
        {"above a stored -5", false, 4294967292u, -5, EventVerdict::Accept},
        {"above the largest signed id", false, 2147483648u, 2147483647, EventVerdict::Accept},
        {"0 against the default 0", false, 0, 0, EventVerdict::OnlyLog},
        {"1 against the default 0", false, 1, 0, EventVerdict::Accept},
    };
    // The case name goes into the failure message so a broken row can be told apart in the loop.
    for (const auto& c : cases)
        EXPECT_EQ(JudgeEvent(c.bInList, c.nId, c.nLast), c.verdict) << c.pszName;
}

TEST(EventReport, PopupTexts)
{
    // The time carries leading and trailing spaces and the sender is empty, which shows that the
    // text trims the time and names an empty sender "Withheld".
    const SimBytes message = EncodeSms(" 07/03/2009 14:05 ", "", "Meet at eight", 5);
    const CSmsMessage sms(message.data(), message.size());
    EXPECT_EQ(SmsAlertText(sms), L"From: Withheld\nReceived 07/03/2009 14:05\nMeet at eight");
    EXPECT_EQ(CallAlertText(L"+4912345678"), L"Incoming call:\n+4912345678");
    EXPECT_EQ(CallAlertText(L"Withheld"), L"Incoming call:\nWithheld");
    // An empty error message still gives the header line and its line break.
    EXPECT_EQ(ErrorAlertText(L""), L"Error occured:\n");
}

// The counter text stays empty up to three rows. From four rows on it shows the selected index
// plus one over the row count, so no selection (-1) reads 0/4.
TEST(EventReport, MissedCallCounterShowsFromTheFourthRow)
{
    const struct {
        int32_t nRows;
        int32_t nSelected;
        const wchar_t* pszText;
    } cases[] = {
        {0, -1, L""},
        {3, 2, L""},
        {4, 3, L"Missed Calls 4/4"},
        {4, 1, L"Missed Calls 2/4"},
        {4, -1, L"Missed Calls 0/4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MissedCallCounterText(c.nRows, c.nSelected), c.pszText) << c.nRows << " rows, " << c.nSelected;
}

// Every write, in order, as "Entry=value".
class CWriteRecorder : public ISettingsStore {
public:
    // Every read answers with the caller's default, so settings read through this store keep their
    // built-in values.
    std::wstring GetProfileString(const wchar_t*, const wchar_t*, const wchar_t* pszDefault) override
    {
        return pszDefault;
    }
    // Each write is kept as "Entry=value" and reported as done, so the tests see exactly which
    // entries were written and how often.
    bool WriteProfileString(const wchar_t*, const wchar_t* pszEntry, const wchar_t* pszValue) override
    {
        m_writes.push_back(std::wstring(pszEntry) + L"=" + pszValue);
        return true;
    }
    std::vector<std::wstring> m_writes;
};

// Keeps a copy of each alert in the order it came, so a test can check both its kind and its
// texts.
class CAlertRecorder : public IAlertSink {
public:
    void AddAlert(const CDesktopAlertItem& item) override { m_alerts.push_back(item); }
    std::vector<CDesktopAlertItem> m_alerts;
};

class EventReporterTest : public testing::Test {
protected:
    // Routes settings writes to the recorder for this test only. The destructor unhooks it so no
    // later test writes through a pointer to this fixture's member.
    EventReporterTest() { CSettings::SetStore(&m_store, nullptr); }
    ~EventReporterTest() override { CSettings::SetStore(nullptr, nullptr); }

    // Only the id and text vary, with a fixed time and sender, so the expected log lines and alert
    // texts stay the same across calls.
    EventVerdict Sms(uint32_t nId, const char* pszText = "Meet at eight")
    {
        const SimBytes message = EncodeSms("07/03/2009 14:05", "+4912345", pszText, nId);
        return m_reporter.OnSms(message.data(), static_cast<uint32_t>(message.size()));
    }
    EventVerdict MissedCall(uint32_t nId)
    {
        const SimBytes message = EncodeMissedCall("07/03/2009 09:15", "+4930111", nId);
        return m_reporter.OnMissedCall(message.data(), static_cast<uint32_t>(message.size()));
    }

    CWriteRecorder m_store;
    CSettings m_settings;
    CSmsMessageList m_smsList;
    CMissedCallList m_missedCallList;
    CAlertRecorder m_alerts;
    // Declared last because members are built in declaration order, so the lists, settings and
    // sink it refers to already exist.
    CEventReporter m_reporter{m_smsList, m_missedCallList, m_settings, m_alerts};
};

// Each SMS is judged against what was accepted before it in the same burst, recorded and
// announced at once; its id is kept in memory at once and written once for the burst.
TEST_F(EventReporterTest, SmsAreTakenOneByOneAndTheirIdStoredOncePerBurst)
{
    m_settings.m_nLastReceivedSmsId = 3;
    // Captures log lines at filter level 1 into g_lines.
    CLogCapture log(1);
    EXPECT_EQ(Sms(5), EventVerdict::Accept);
    EXPECT_EQ(Sms(5), EventVerdict::Repeat);
    // Id 4 is judged against 5, accepted just before in this burst, and not against the stored 3.
    // It is logged and held back, with no alert and no list entry.
    EXPECT_EQ(Sms(4), EventVerdict::OnlyLog);
    EXPECT_EQ(Sms(6, "Or at nine"), EventVerdict::Accept);
    // The Repeat of id 5 adds no log line. Only accepted and held-back SMS are logged.
    EXPECT_EQ(g_lines, (std::vector<std::wstring>{
                           L"CDlgMain::ProcessReceivedSmsMessage: Id=0x5, Time=Received 07/03/2009 14:05, "
                           L"Sender=From: +4912345, Text=Meet at eight",
                           L"CDlgMain::ProcessReceivedSmsMessage: Id=0x4, Time=Received 07/03/2009 14:05, "
                           L"Sender=From: +4912345, Text=Meet at eight",
                           L"CDlgMain::ProcessReceivedSmsMessage: Id=0x4 not above LastReceivedSmsId=5, held back.",
                           L"CDlgMain::ProcessReceivedSmsMessage: Id=0x6, Time=Received 07/03/2009 14:05, "
                           L"Sender=From: +4912345, Text=Or at nine",
                       }));
    // Ids 5 and 6 are the two accepted, and the latest accepted is current.
    EXPECT_EQ(m_smsList.m_nCount, 2);
    ASSERT_NE(m_smsList.m_pCurrent, nullptr);
    EXPECT_EQ(m_smsList.m_pCurrent->GetId(), 6u);
    EXPECT_EQ(m_settings.m_nLastReceivedSmsId, 6);
    ASSERT_EQ(m_alerts.m_alerts.size(), 2u);
    EXPECT_EQ(m_alerts.m_alerts[1].m_nKind, AlertSms);
    // An SMS alert carries its text as link text and leaves the plain text empty.
    EXPECT_EQ(m_alerts.m_alerts[1].m_strPlainText, L"");
    EXPECT_EQ(m_alerts.m_alerts[1].m_strLinkText, L"From: +4912345\nReceived 07/03/2009 14:05\nOr at nine");

    EXPECT_TRUE(m_reporter.HasIdsToStore());
    // Accepting updates the id in memory only. Nothing reaches the store until StoreIds.
    EXPECT_TRUE(m_store.m_writes.empty());
    m_reporter.StoreIds();
    // The second StoreIds finds nothing pending and writes nothing, so the burst yields one write.
    m_reporter.StoreIds();
    EXPECT_EQ(m_store.m_writes, std::vector<std::wstring>{L"LastReceivedSmsId=6"});
    EXPECT_FALSE(m_reporter.HasIdsToStore());
}

// A missed call is recorded and remembered, with no popup of its own.
TEST_F(EventReporterTest, MissedCallsAreRecordedWithoutAPopup)
{
    CLogCapture log(1);
    EXPECT_EQ(MissedCall(7), EventVerdict::Accept);
    EXPECT_EQ(MissedCall(7), EventVerdict::Repeat);
    // Id 2 is below the 7 accepted before it, so it is logged and held back.
    EXPECT_EQ(MissedCall(2), EventVerdict::OnlyLog);
    EXPECT_EQ(g_lines, (std::vector<std::wstring>{
                           L"CDlgMain::ProcessMissedCallMessage: Id=0x7, Time=07/03/2009 09:15, Phone=+4930111",
                           L"CDlgMain::ProcessMissedCallMessage: Id=0x2, Time=07/03/2009 09:15, Phone=+4930111",
                           L"CDlgMain::ProcessMissedCallMessage: Id=0x2 not above LastMissedCallId=7, held back.",
                       }));
    EXPECT_EQ(m_missedCallList.m_nCount, 1);
    EXPECT_EQ(m_settings.m_nLastMissedCallId, 7);
    // Missed calls add to the list and the settings but never to the alert sink.
    EXPECT_TRUE(m_alerts.m_alerts.empty());
    m_reporter.StoreIds();
    EXPECT_EQ(m_store.m_writes, std::vector<std::wstring>{L"LastMissedCallId=7"});
}

TEST_F(EventReporterTest, EveryCallAndErrorPopsUp)
{
    CLogCapture log(1);
    m_reporter.OnIncomingCall(L"+4930111");
    // The same number twice gives two popups, since calls are not checked for repeats.
    m_reporter.OnIncomingCall(L"+4930111");
    m_reporter.OnError(L"SIM card missing");
    EXPECT_EQ(g_lines, (std::vector<std::wstring>{L"CDlgMain::ReportCall: +4930111", L"CDlgMain::ReportCall: +4930111",
                                                  L"CDlgMain::ReportError: SIM card missing"}));
    ASSERT_EQ(m_alerts.m_alerts.size(), 3u);
    EXPECT_EQ(m_alerts.m_alerts[1].m_nKind, AlertIncomingCall);
    EXPECT_EQ(m_alerts.m_alerts[1].m_strLinkText, L"Incoming call:\n+4930111");
    EXPECT_EQ(m_alerts.m_alerts[2].m_nKind, AlertError);
    EXPECT_EQ(m_alerts.m_alerts[2].m_strPlainText, L"Error occured:\nSIM card missing");
    EXPECT_EQ(m_alerts.m_alerts[2].m_strLinkText, L"");
    // Calls and errors leave no ids to store, so StoreIds writes nothing.
    m_reporter.StoreIds();
    EXPECT_TRUE(m_store.m_writes.empty());
}

// The list view shows the held records, oldest at the top: it appends what came since, drops
// the top rows of records that went, and starts again when its rows are not the ones it was
// given (a row that could not be inserted) or none of them is held any more.
TEST(EventReport, MissedCallRowsCatchUpWithTheList)
{
    // shown is the range of records already in the view, counted by the total ever added. nAdded
    // is that total now and nCount is how many are held, so the held records run from nAdded -
    // nCount up to nAdded.
    const struct {
        const char* pszName;
        CShownRows shown;
        int32_t nRows;
        uint64_t nAdded;
        int32_t nCount;
        bool bDeleteAll;
        int32_t nDeleteTop;
        int32_t nAppend;
    } cases[] = {
        {"nothing yet", {0, 0}, 0, 0, 0, false, 0, 0},
        {"first calls", {0, 0}, 0, 3, 3, false, 0, 3},
        {"two more", {0, 3}, 3, 5, 5, false, 0, 2},
        {"up to date", {0, 5}, 5, 5, 5, false, 0, 0},
        {"the oldest go", {0, 1000}, 1000, 1010, 1000, false, 10, 10},
        {"the oldest went before", {10, 1010}, 1000, 1011, 1000, false, 1, 1},
        {"all shown went", {0, 1000}, 1000, 5000, 1000, true, 0, 1000},
        {"exactly all shown went", {0, 1000}, 1000, 2000, 1000, true, 0, 1000},
        {"a row is missing", {0, 3}, 2, 4, 4, true, 0, 4},
        {"another list", {0, 5}, 5, 2, 2, true, 0, 2},
        {"another list, empty", {0, 5}, 5, 0, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CMissedCallRowChange change = PlanMissedCallRows(c.shown, c.nRows, c.nAdded, c.nCount);
        EXPECT_EQ(change.bDeleteAll, c.bDeleteAll);
        EXPECT_EQ(change.nDeleteTop, c.nDeleteTop);
        EXPECT_EQ(change.nAppend, c.nAppend);
        // Whatever the plan, the new shown range is exactly the held range.
        EXPECT_EQ(change.shown.nFirst, c.nAdded - static_cast<uint64_t>(c.nCount));
        EXPECT_EQ(change.shown.nEnd, c.nAdded);
    }
}

}  // namespace
