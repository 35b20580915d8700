// The status window's tooltips and pointer, control by control.
#include <gtest/gtest.h>

#include "logic/status/ControlPointer.h"
#include "resources/resource.h"

namespace {

// Table-driven: each row sets the three facts that change, asks PointerOfControl for one control
// id and checks three things: whether a tooltip is on, the tooltip's text, and whether the hand
// pointer shows.
TEST(ControlPointer, EachControlShowsItsTooltipAndPointer)
{
    // The same facts object is reused for every row, so the loop must set all three changing
    // members each time. A row that skipped one would inherit the previous row's value.
    ControlFacts facts;
    facts.strText = L"From: A very long sender name indeed";
    facts.strSignalText = L"Good signal";
    const struct {
        int nId;
        // The sender and time rows expect the full strText as their tooltip only when this is
        // true. With it false, the sender gets an empty tip.
        bool bCut;
        bool bOffered;
        const wchar_t* pszOfferTip;  // what the update offer gives as its tooltip
        bool bTool;
        const wchar_t* pszTip;
        // In the table the hand shows on the titles, icons and arrows, and on the update title
        // only while an update is offered. The update link never shows it, even when offered.
        bool bHand;
    } cases[] = {
        {IDC_SMS_TITLE, false, false, L"", true, L"Open Tessaro SMS Inbox", true},
        {IDC_SMS_ICON, false, false, L"", true, L"Open Tessaro SMS Inbox", true},
        {IDC_CALLS_TITLE, false, false, L"", true, L"Open Tessaro Missed Calls List", true},
        {IDC_CALLS_ICON, false, false, L"", true, L"Open Tessaro Missed Calls List", true},
        {IDC_STATUS_TITLE, false, false, L"", true, L"Open Tessaro Overview Page", true},
        {IDC_SMS_PREV, false, false, L"", true, L"Previous SMS message", true},
        {IDC_SMS_NEXT, false, false, L"", true, L"Next SMS message", true},
        {IDC_SMS_SENDER, true, false, L"", true, L"From: A very long sender name indeed", false},
        {IDC_SMS_SENDER, false, false, L"", true, L"", false},
        {IDC_SMS_TIME, true, false, L"", true, L"From: A very long sender name indeed", false},
        {IDC_SIGNAL_ICON, false, false, L"", true, L"Good signal", false},
        {IDC_UPDATE_TITLE, false, true, L"Update Notifier", true, L"Update Notifier", true},
        {IDC_UPDATE_TITLE, false, true, L"Upgrade firmware", true, L"Upgrade firmware", true},
        {IDC_UPDATE_TITLE, false, false, L"", true, L"", false},
        {IDC_UPDATE_LINK, false, true, L"Upgrade firmware", true, L"Upgrade firmware", false},
        {IDC_UPDATE_LINK, false, false, L"", true, L"", false},
        {IDC_USERS, false, false, L"", false, L"", false},
    };
    for (const auto& c : cases) {
        facts.bTextCut = c.bCut;
        facts.bUpdateOffered = c.bOffered;
        facts.strUpdateTip = c.pszOfferTip;
        // IDC_USERS is the only row with bTool false, so it expects no tooltip at all rather than
        // an empty one.
        const ControlPointer pointer = PointerOfControl(c.nId, facts);
        EXPECT_EQ(pointer.bTool, c.bTool) << c.nId;
        EXPECT_EQ(pointer.strTip, c.pszTip) << c.nId;
        EXPECT_EQ(pointer.bHand, c.bHand) << c.nId;
    }
}

}  // namespace
