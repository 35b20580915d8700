/*
 * Logs the first held-back SMS or missed call of each notice at level 2, with the id in hex and
 * the stored last id.
 */
#include "logic/alerts/HeldBackNotice.h"

#include "core/Log.h"

void CHeldBackNotice::Note(uint32_t nId, int32_t nLastReportedId)
{
    if (m_bTold)
        return;
    // Set before logging, so every later call returns at the test above.
    m_bTold = true;
    if (m_kind == HeldBackKind::Sms)
        XLog(2, L"CDlgMain::ProcessReceivedSmsMessage: Id=0x%X not above LastReceivedSmsId=%d, held back.", nId,
             nLastReportedId);
    else
        XLog(2, L"CDlgMain::ProcessMissedCallMessage: Id=0x%X not above LastMissedCallId=%d, held back.", nId,
             nLastReportedId);
}
