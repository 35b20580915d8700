#include "logic/alerts/AlertQueue.h"

#include <iterator>

#include <utility>

#include "core/Log.h"

namespace {
// The order in which the waiting alerts are shown. A call comes first: the phone rings
// now, and a call shown a minute later is news of nothing; so a call waits at most for the
// popup that is open (6 s), whatever else is waiting.
constexpr AlertKind kShowOrder[] = {AlertIncomingCall, AlertError, AlertSms, AlertUpdate};
// Every kind has its place in the order: a kind left out would never show nor be cleared.
static_assert(std::size(kShowOrder) == kAlertKindCount);
}  // namespace

CAlertQueue::CAlertQueue(IAlertPopupFactory& factory, IAlertPopup*& rpPopup, AlertPoint& rptLastPos)
    : m_factory(factory), m_rpPopup(rpPopup), m_rptLastPos(rptLastPos)
{
}

void CAlertQueue::AddAlert(const CDesktopAlertItem& item)
{
    // The kind indexes the queues: anything else would write outside them.
    if (m_bShutDown || item.m_nKind < 0 || item.m_nKind >= kAlertKindCount)
        return;
    std::deque<CDesktopAlertItem>& queue = m_Queues[item.m_nKind];
    if (queue.size() >= kMaxWaiting) {
        // The newest alerts are the ones worth showing. Said once for a burst of drops, and
        // once more with their number when the queue has room again.
        if (m_nDropped[item.m_nKind]++ == 0)
            XLog(2, L"CDesktopAlert::AddAlert: NOK, %d alerts of kind %d waiting, the oldest dropped.",
                 static_cast<int>(queue.size()), static_cast<int>(item.m_nKind));
        queue.pop_front();
    }
    queue.push_back(item);
    ShowNext();
}

void CAlertQueue::EndDropBurst(AlertKind nKind)
{
    if (m_nDropped[nKind] == 0)
        return;
    XLog(2, L"CDesktopAlert::AddAlert: %u alerts of kind %d dropped.", m_nDropped[nKind], static_cast<int>(nKind));
    m_nDropped[nKind] = 0;
}

bool CAlertQueue::NextKind(AlertKind& nKind) const
{
    for (AlertKind nNext : kShowOrder) {
        if (!m_Queues[nNext].empty()) {
            nKind = nNext;
            return true;
        }
    }
    return false;
}

void CAlertQueue::ShowNext()
{
    while (!m_bShutDown && !m_bOpening && m_rpPopup == nullptr) {
        AlertKind nKind = AlertIncomingCall;
        if (!NextKind(nKind))
            return;
        if (!m_factory.MayShowPopup()) {
            m_factory.ShowLater();
            return;
        }
        std::deque<CDesktopAlertItem>& queue = m_Queues[nKind];
        const CDesktopAlertItem item = std::move(queue.front());
        queue.pop_front();
        EndDropBurst(nKind);

        m_bOpening = true;
        IAlertPopup* pPopup = m_factory.ShowAlert(item, m_rptLastPos);
        m_bOpening = false;
        // Null: the popup could not be made; the loop goes on with the next alert.
        m_rpPopup = pPopup;
    }
}

void CAlertQueue::OnPopupClosed(AlertPoint ptLastPos)
{
    m_rptLastPos = ptLastPos;
    m_rpPopup = nullptr;
    ShowNext();
}

void CAlertQueue::OnPopupGone(const IAlertPopup* pPopup)
{
    if (pPopup != nullptr && pPopup == m_rpPopup)
        m_rpPopup = nullptr;
}

void CAlertQueue::Shutdown()
{
    m_bShutDown = true;
    for (AlertKind nKind : kShowOrder) {
        m_Queues[nKind].clear();
        EndDropBurst(nKind);
    }
    if (IAlertPopup* pPopup = std::exchange(m_rpPopup, nullptr))
        pPopup->DestroyPopup();
}

size_t CAlertQueue::GetWaitingCount() const
{
    size_t nCount = 0;
    for (const auto& queue : m_Queues)
        nCount += queue.size();
    return nCount;
}
