/*
 * Adds missed calls to the shared record chain and answers repeat tests from the chain's id index.
 */
#include "logic/alerts/MissedCallList.h"

#include "logic/alerts/MissedCall.h"
#include "logic/alerts/RecordChain.h"

CMissedCallList::~CMissedCallList()
{
    record_chain::DeleteAll(m_pNewest);
}

void CMissedCallList::Add(const uint8_t* pMessage, size_t nSize)
{
    record_chain::PushNewest(record_chain::CChain<CMissedCall>{m_pNewest, m_pOldest, m_nCount, m_ids}, kMaxCount,
                             pMessage, nSize);
    // Counted only after PushNewest returns, so a push that throws leaves m_nAdded unchanged.
    ++m_nAdded;
}

bool CMissedCallList::Contains(uint32_t nId) const
{
    return m_ids.Contains(nId);
}
