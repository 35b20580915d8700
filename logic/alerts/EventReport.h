// The portable half of CDlgMain's receivers of SMS, missed calls, incoming calls and router
// errors (ui/status/DlgMain.cpp): whether an event is new, what is recorded and announced,
// the texts its popup and its counter show, and how the missed-call list view catches up
// with the list.
#pragma once
#include <cstdint>
#include <string>

#include "logic/alerts/DesktopAlertItem.h"
#include "logic/alerts/HeldBackNotice.h"

class CMissedCallList;
class CSettings;
class CSmsMessage;
class CSmsMessageList;

enum class EventVerdict {
    Repeat,   // already in the list: nothing is logged and nothing changes
    OnlyLog,  // not above the last reported id: logged, and dropped
    Accept,   // new: recorded, stored, announced
};

// An SMS or missed call of id nId, with bInList telling whether its list holds that id
// already. The stored last id is compared as an unsigned 32-bit number: a stored -5 reads as
// 4294967291, above nearly every id.
EventVerdict JudgeEvent(bool bInList, uint32_t nId, int32_t nLastReportedId);

// The link text of an SMS popup: the sender, the reception time and the body, a line each.
std::wstring SmsAlertText(const CSmsMessage& sms);
// The link text of an incoming call's popup: string 2566 ("Incoming call:\n"), the caller.
std::wstring CallAlertText(const std::wstring& strCaller);
// The plain text of an error report's popup: string 2565 ("Error occured:\n"), the text.
std::wstring ErrorAlertText(const std::wstring& strError);

// The missed-call counter (IDC_CALLS_COUNTER) for a list of nRows rows whose first selected row is
// nSelected (-1: none): string 2505 and the position, only when there are more than three.
std::wstring MissedCallCounterText(int32_t nRows, int32_t nSelected);

// Where the alerts of accepted events go: the alert manager in the program.
class IAlertSink {
public:
    virtual void AddAlert(const CDesktopAlertItem& item) = 0;

protected:
    ~IAlertSink() = default;
};

// The four receivers without the window: each message is judged, logged, recorded and
// announced at once, while what only the window shows (the list view, the texts, the stored
// ids) is left to the window to catch up with once for a burst of messages.
class CEventReporter {
public:
    // Every object must outlive the reporter.
    CEventReporter(CSmsMessageList& smsList, CMissedCallList& missedCallList, CSettings& settings, IAlertSink& alerts)
        : m_smsList(smsList), m_missedCallList(missedCallList), m_settings(settings), m_alerts(alerts)
    {
    }
    CEventReporter(const CEventReporter&) = delete;
    CEventReporter& operator=(const CEventReporter&) = delete;

    // A MsgSmsReceived. Accept: it is the current SMS, its id the last reported one (to be
    // stored, StoreIds) and its alert queued.
    EventVerdict OnSms(const uint8_t* pMessage, uint32_t nLength);
    // A MsgMissedCall. Accept: it is in the list and its id the last reported one.
    EventVerdict OnMissedCall(const uint8_t* pMessage, uint32_t nLength);
    // The decoded caller of a MsgIncomingCall: logged and announced.
    void OnIncomingCall(const std::wstring& strCaller);
    // The decoded text of a MsgErrorReport: logged and announced.
    void OnError(const std::wstring& strText);

    // Writes the ids accepted since the last call to the settings store, each once: a burst
    // of a thousand SMS writes one value.
    void StoreIds();
    bool HasIdsToStore() const { return m_bSmsIdToStore || m_bMissedCallIdToStore; }

private:
    CSmsMessageList& m_smsList;
    CMissedCallList& m_missedCallList;
    CSettings& m_settings;
    IAlertSink& m_alerts;
    bool m_bSmsIdToStore = false;
    bool m_bMissedCallIdToStore = false;
    // The first SMS and missed call of a run held back by the stored ids, told at level 2.
    CHeldBackNotice m_smsHeldBack{HeldBackKind::Sms};
    CHeldBackNotice m_missedCallHeldBack{HeldBackKind::MissedCall};
};

// The missed calls a list view shows, by their numbers in the order of arrival (the list's
// m_nAdded counts them): rows nFirst to nEnd - 1, top to bottom.
struct CShownRows {
    uint64_t nFirst = 0;
    uint64_t nEnd = 0;
};

// What the list view does to show the list's records again: delete every row (when its
// rows are not the ones it was given, none of them is held any more, or the list is another
// one) or the nDeleteTop
// top rows of records that went, then append the newest nAppend records, oldest first.
struct CMissedCallRowChange {
    bool bDeleteAll = false;
    int32_t nDeleteTop = 0;
    int32_t nAppend = 0;
    CShownRows shown;  // what the list view then shows
};

CMissedCallRowChange PlanMissedCallRows(CShownRows shown, int32_t nRowsInView, uint64_t nAdded, int32_t nCount);
