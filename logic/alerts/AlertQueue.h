// The waiting desktop alerts, one first-in first-out queue per kind, and the bookkeeping of
// the one popup that is open: one popup at a time, the next waiting alert when it closes,
// calls first, then errors, then SMS, then updates. Each queue holds the newest kMaxWaiting
// alerts of its kind; a flood of one kind never holds back a call for longer than the open
// popup stays.
//
// The open popup and the position for the next one are the manager's once-per-process
// values; the queue is given them to keep. Everything runs on one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "logic/alerts/AlertPopup.h"
#include "logic/alerts/DesktopAlertItem.h"

class CAlertQueue {
public:
    // Waiting alerts of one kind, at most: with a popup every 6 s, five minutes of popups.
    static constexpr size_t kMaxWaiting = 50;

    CAlertQueue(IAlertPopupFactory& factory, IAlertPopup*& rpPopup, AlertPoint& rptLastPos);
    CAlertQueue(const CAlertQueue&) = delete;
    CAlertQueue& operator=(const CAlertQueue&) = delete;

    // Appends the alert to the back of its kind's queue, then ShowNext. An alert of no known
    // kind, or one that comes after Shutdown, is dropped. With kMaxWaiting of its kind
    // waiting, the oldest of them is dropped; the first drop of a burst is logged, and their
    // number once the queue has room again (a popup of the kind opens) or at Shutdown.
    void AddAlert(const CDesktopAlertItem& item);
    // Opens the popup of the next waiting alert unless one is open or the factory says the
    // user is busy (the alerts then wait, and the factory asks again later). A popup that
    // cannot be made is forgotten at once and the alert after it is tried.
    void ShowNext();
    // The open popup has closed at ptLastPos: the next popup opens there.
    void OnPopupClosed(AlertPoint ptLastPos);
    // pPopup went without closing (its window was destroyed with its owner): if it is the
    // open one it is forgotten, and nothing opens in its place.
    void OnPopupGone(const IAlertPopup* pPopup);
    // At exit: the waiting alerts are dropped and the open popup is destroyed; from then on
    // nothing opens.
    void Shutdown();

    size_t GetWaitingCount() const;
    bool IsShutDown() const { return m_bShutDown; }

    // Indexed by AlertKind.
    std::deque<CDesktopAlertItem> m_Queues[kAlertKindCount];

private:
    // The kind whose front alert opens next; false when nothing waits.
    bool NextKind(AlertKind& nKind) const;
    // Logs how many alerts of the kind were dropped since the queue was last full, if any.
    void EndDropBurst(AlertKind nKind);

    IAlertPopupFactory& m_factory;
    IAlertPopup*& m_rpPopup;
    AlertPoint& m_rptLastPos;
    // A popup is being made: it counts as open, so a nested ShowNext opens no second one.
    bool m_bOpening = false;
    bool m_bShutDown = false;
    // Alerts dropped in the current burst, per kind.
    uint32_t m_nDropped[kAlertKindCount] = {};
};
