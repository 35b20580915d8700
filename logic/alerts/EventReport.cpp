/*
 * Decides what becomes of each router event and builds its alert text. SMS and missed calls go
 * through TakeRecord, which ignores a record already in its list. A new record whose id is above
 * the last reported one joins the list and moves that id in the settings held in memory. Any other
 * new record is only logged and noted as held back. StoreIds later writes the changed ids. Calls
 * and errors are alerted every time, and PlanMissedCallRows works out how the missed-call view
 * follows its list.
 */
#include "logic/alerts/EventReport.h"

#include <utility>

#include "core/AppString.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "logic/alerts/LabelText.h"
#include "logic/alerts/MissedCall.h"
#include "logic/alerts/MissedCallList.h"
#include "logic/alerts/SmsMessage.h"
#include "logic/alerts/SmsMessageList.h"
#include "resources/StringIds.h"

namespace {
// With this many rows or fewer the list shows them all, and the counter stays empty.
constexpr int32_t kRowsWithoutCounter = 3;
}  // namespace

EventVerdict JudgeEvent(bool bInList, uint32_t nId, int32_t nLastReportedId)
{
    if (bInList)
        return EventVerdict::Repeat;
    // The comparison is unsigned, so a stored negative id counts as 0x80000000 or more. With last
    // 5, id 7 is accepted and id 3 only logged.
    return nId > static_cast<uint32_t>(nLastReportedId) ? EventVerdict::Accept : EventVerdict::OnlyLog;
}

std::wstring SmsAlertText(const CSmsMessage& sms)
{
    return sms.GetSenderText() + L"\n" + sms.GetReceivedText() + L"\n" + sms.GetMessageText();
}

std::wstring CallAlertText(const std::wstring& strCaller)
{
    return AppString(IDS_INCOMING_CALL) + strCaller;
}

std::wstring ErrorAlertText(const std::wstring& strError)
{
    return AppString(IDS_ERROR_OCCURRED) + strError;
}

std::wstring MissedCallCounterText(int32_t nRows, int32_t nSelected)
{
    if (nRows <= kRowsWithoutCounter)
        return std::wstring();
    // nSelected counts from 0 and is passed from 1: with 5 rows and the first selected,
    // FormatCounterText gets 1 and 5.
    return FormatCounterText(AppString(IDS_MISSED_CALLS), nSelected + 1, nRows);
}

namespace {

// The two tests against repetition, the log line (written only when the log takes it: a flood
// must not pay for decoding a filtered line), the first held back one told, and, for a new
// record, the list and its id.
template <class TList, class TRecord, class TLogLine>
EventVerdict TakeRecord(TList& list, const TRecord& record, const uint8_t* pMessage, uint32_t nLength, int32_t& nLastId,
                        bool& bIdToStore, CHeldBackNotice& heldBack, TLogLine logLine)
{
    const uint32_t nId = record.GetId();
    const EventVerdict verdict = JudgeEvent(list.Contains(nId), nId, nLastId);
    if (verdict == EventVerdict::Repeat)
        return verdict;
    if (XLogIsLevelEnabled(1))
        logLine(nId);
    if (verdict == EventVerdict::OnlyLog)
        heldBack.Note(nId, nLastId);
    if (verdict == EventVerdict::Accept) {
        // Only accepted records join the list, so a held back id is judged again when it next
        // arrives. nLastId refers to the settings value itself and changes at once; only its write
        // waits for StoreIds.
        list.Add(pMessage, nLength);
        nLastId = static_cast<int32_t>(nId);
        bIdToStore = true;
    }
    return verdict;
}

}  // namespace

EventVerdict CEventReporter::OnSms(const uint8_t* pMessage, uint32_t nLength)
{
    const CSmsMessage sms(pMessage, nLength);
    const EventVerdict verdict =
        TakeRecord(m_smsList, sms, pMessage, nLength, m_settings.m_nLastReceivedSmsId, m_bSmsIdToStore, m_smsHeldBack,
                   [&](uint32_t nId) {
                       XLog(1, L"CDlgMain::ProcessReceivedSmsMessage: Id=0x%X, Time=%s, Sender=%s, Text=%s", nId,
                            sms.GetReceivedText().c_str(), sms.GetSenderText().c_str(), sms.GetMessageText().c_str());
                   });
    // Only an accepted SMS raises an alert, with its whole text in the link slot and the plain
    // slot empty.
    if (verdict == EventVerdict::Accept)
        m_alerts.AddAlert(CDesktopAlertItem(AlertSms, L"", SmsAlertText(sms).c_str()));
    return verdict;
}

EventVerdict CEventReporter::OnMissedCall(const uint8_t* pMessage, uint32_t nLength)
{
    const CMissedCall call(pMessage, nLength);
    // A missed call raises no alert here; it only joins its list and moves its last id.
    return TakeRecord(m_missedCallList, call, pMessage, nLength, m_settings.m_nLastMissedCallId, m_bMissedCallIdToStore,
                      m_missedCallHeldBack, [&](uint32_t nId) {
                          XLog(1, L"CDlgMain::ProcessMissedCallMessage: Id=0x%X, Time=%s, Phone=%s", nId,
                               call.GetTimeText().c_str(), call.GetCallerText().c_str());
                      });
}

void CEventReporter::OnIncomingCall(const std::wstring& strCaller)
{
    XLog(1, L"CDlgMain::ReportCall: %s", strCaller.c_str());
    // Calls pass no repetition test, so each report queues one alert.
    m_alerts.AddAlert(CDesktopAlertItem(AlertIncomingCall, L"", CallAlertText(strCaller).c_str()));
}

void CEventReporter::OnError(const std::wstring& strText)
{
    const std::wstring strAlert = ErrorAlertText(strText);
    XLog(1, L"CDlgMain::ReportError: %s", strText.c_str());
    m_alerts.AddAlert(CDesktopAlertItem(AlertError, strAlert.c_str(), L""));
}

// std::exchange clears each flag before the write, so a failed write is not retried until a new id
// is accepted.
void CEventReporter::StoreIds()
{
    // A failed write is the store's to log; the id stays in memory either way.
    if (std::exchange(m_bSmsIdToStore, false))
        m_settings.SetLastReceivedSmsId(m_settings.m_nLastReceivedSmsId);
    if (std::exchange(m_bMissedCallIdToStore, false))
        m_settings.SetLastMissedCallId(m_settings.m_nLastMissedCallId);
}

CMissedCallRowChange PlanMissedCallRows(CShownRows shown, int32_t nRowsInView, uint64_t nAdded, int32_t nCount)
{
    CMissedCallRowChange change;
    // Records are numbered by the count added so far. nHeldFirst is the number of the oldest one
    // still held, and shown is the range [nFirst, nEnd) of numbers in the view.
    const uint64_t nHeldFirst = nAdded - static_cast<uint64_t>(nCount);
    const bool bRowsAsGiven = static_cast<uint64_t>(nRowsInView) == shown.nEnd - shown.nFirst;
    // Held records older than those shown, or fewer added than shown: another list.
    const bool bSameList = nHeldFirst >= shown.nFirst && nAdded >= shown.nEnd;
    // Example: shown {10, 15} with 5 rows, nAdded 18 and nCount 6 give nHeldFirst 12. Then 2 rows
    // leave the top, 3 are appended, and shown becomes {12, 18}. With nAdded 30, 15 <= 24, so all
    // rows are replaced by 6.
    if (!bRowsAsGiven || !bSameList || shown.nEnd <= nHeldFirst) {
        change.bDeleteAll = nRowsInView > 0;
        change.nAppend = nCount;
    } else {
        change.nDeleteTop = static_cast<int32_t>(nHeldFirst > shown.nFirst ? nHeldFirst - shown.nFirst : 0);
        change.nAppend = static_cast<int32_t>(nAdded - shown.nEnd);
    }
    change.shown = CShownRows{nHeldFirst, nAdded};
    return change;
}
