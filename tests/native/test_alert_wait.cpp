// Desktop alerts while the user is busy: they wait in their queues, the factory is asked to
// try again later (never in a loop), and once the user accepts alerts again they open in
// their order, one at a time. Also which of the shell's states hold them back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "logic/alerts/AlertQueue.h"
#include "logic/alerts/UserNotificationState.h"

namespace {

class CPopup final : public IAlertPopup {
public:
    void DestroyPopup() override {}
};

class AlertWaitTest : public testing::Test, public IAlertPopupFactory {
protected:
    bool MayShowPopup() override
    {
        ++m_nAsked;
        return m_bAccepts;
    }
    void ShowLater() override { ++m_nLater; }
    IAlertPopup* ShowAlert(const CDesktopAlertItem& item, AlertPoint) override
    {
        EXPECT_TRUE(m_bAccepts) << "opened while the user is busy";
        m_opened.push_back(item.m_strLinkText);
        m_popups.push_back(std::make_unique<CPopup>());
        return m_popups.back().get();
    }

    void Add(AlertKind nKind, const wchar_t* pszText) { m_queue.AddAlert(CDesktopAlertItem(nKind, L"", pszText)); }
    void CloseOpen() { m_queue.OnPopupClosed(AlertPoint{}); }

    bool m_bAccepts = true;
    int m_nAsked = 0;
    int m_nLater = 0;
    std::vector<std::wstring> m_opened;
    std::vector<std::unique_ptr<CPopup>> m_popups;
    IAlertPopup* m_pPopup = nullptr;
    AlertPoint m_ptLastPos;
    CAlertQueue m_queue{*this, m_pPopup, m_ptLastPos};
};

TEST_F(AlertWaitTest, WaitWhileBusyThenOpenInTheirOrderOneAtATime)
{
    m_bAccepts = false;
    Add(AlertSms, L"sms 1");
    Add(AlertUpdate, L"update");
    Add(AlertError, L"error");
    Add(AlertSms, L"sms 2");
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_pPopup, nullptr);
    EXPECT_EQ(m_queue.GetWaitingCount(), 4u);
    // Each attempt that found the user busy asked to be tried again later.
    EXPECT_EQ(m_nLater, 4);

    // The factory's later try while the user is still busy: nothing opens, another later.
    m_queue.ShowNext();
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_nLater, 5);

    m_bAccepts = true;
    m_queue.ShowNext();
    EXPECT_EQ(m_opened, (std::vector<std::wstring>{L"error"}));
    EXPECT_EQ(m_queue.GetWaitingCount(), 3u);
    for (int i = 0; i < 3; ++i)
        CloseOpen();
    EXPECT_EQ(m_opened, (std::vector<std::wstring>{L"error", L"sms 1", L"sms 2", L"update"}));
    EXPECT_EQ(m_nLater, 5) << "no later try once the user accepts alerts";
}

// The user turns busy while a popup is open: it stays, the next one waits for the user.
TEST_F(AlertWaitTest, BusyAgainBetweenTwoPopups)
{
    Add(AlertIncomingCall, L"call");
    Add(AlertSms, L"sms");
    ASSERT_EQ(m_opened.size(), 1u);
    m_bAccepts = false;
    CloseOpen();
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_pPopup, nullptr);
    EXPECT_EQ(m_nLater, 1);
    m_bAccepts = true;
    m_queue.ShowNext();
    EXPECT_EQ(m_opened, (std::vector<std::wstring>{L"call", L"sms"}));
}

// The shell is asked only when an alert could open: not while a popup is open, not with
// nothing waiting, not after the end; and nothing asks for a later try then.
TEST_F(AlertWaitTest, AsksOnlyWhenAnAlertCouldOpen)
{
    m_queue.ShowNext();
    EXPECT_EQ(m_nAsked, 0);
    Add(AlertSms, L"sms 1");
    Add(AlertSms, L"sms 2");
    EXPECT_EQ(m_nAsked, 1) << "the second waits behind the open popup";
    CloseOpen();
    CloseOpen();
    m_queue.ShowNext();
    EXPECT_EQ(m_nAsked, 2);

    m_bAccepts = false;
    Add(AlertError, L"error");
    const int nAsked = m_nAsked;
    m_queue.Shutdown();
    m_queue.ShowNext();
    Add(AlertError, L"after the end");
    EXPECT_EQ(m_nAsked, nAsked);
    EXPECT_EQ(m_nLater, 1);
    EXPECT_EQ(m_queue.GetWaitingCount(), 0u);
}

TEST(UserNotificationStateTest, AlertsOpenOnlyWhenTheUserAccepts)
{
    const struct {
        int32_t nState;
        bool bOpens;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, false},
                 {5, true}, {6, false}, {7, false}, {8, true},  {-1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(AlertsMayOpen(static_cast<UserNotificationState>(c.nState)), c.bOpens) << c.nState;
}

}  // namespace
