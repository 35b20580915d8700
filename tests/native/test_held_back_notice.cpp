// The level-2 line of an SMS or missed call held back by the stored id: once per run and
// kind, shown without "/LOG".
#include <gmock/gmock.h>

#include "LogCapture.h"
#include "logic/alerts/HeldBackNotice.h"

namespace {

using testing::ElementsAre;

TEST(HeldBackNotice, TheFirstOfEachKindIsToldOnceAtLevelTwo)
{
    CLogCapture log(0);  // the filter of a start without "/LOG"
    CHeldBackNotice sms(HeldBackKind::Sms);
    CHeldBackNotice calls(HeldBackKind::MissedCall);

    sms.Note(1, 57);
    sms.Note(2, 57);
    calls.Note(0x10, -5);
    sms.Note(3, 57);
    calls.Note(0x11, -5);

    EXPECT_THAT(g_lines, ElementsAre(L"CDlgMain::ProcessReceivedSmsMessage: Id=0x1 not above LastReceivedSmsId=57, held back.",
                                     L"CDlgMain::ProcessMissedCallMessage: Id=0x10 not above LastMissedCallId=-5, held back."));
}

}  // namespace
