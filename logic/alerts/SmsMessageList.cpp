/*
 * Keeps received SMS in the shared record chain with a paging cursor: m_pCurrent and its index
 * m_nCurrent always move together, Add resets both to the newest record, and the counter text
 * reads them.
 */
#include "logic/alerts/SmsMessageList.h"

#include "core/AppString.h"
#include "logic/alerts/LabelText.h"
#include "logic/alerts/RecordChain.h"
#include "logic/alerts/SmsMessage.h"
#include "resources/StringIds.h"

CSmsMessageList::~CSmsMessageList()
{
    record_chain::DeleteAll(m_pNewest);
}

void CSmsMessageList::Add(const uint8_t* pMessage, size_t nSize)
{
    // The new record is shown, so the one that may go is never the current one.
    m_pCurrent = record_chain::PushNewest(record_chain::CChain<CSmsMessage>{m_pNewest, m_pOldest, m_nCount, m_ids},
                                          kMaxCount, pMessage, nSize);
    m_nCurrent = 0;
}

bool CSmsMessageList::Contains(uint32_t nId) const
{
    return m_ids.Contains(nId);
}

std::wstring CSmsMessageList::GetCounterText() const
{
    // Example: an empty list (cursor -1) gives no text; index 0 of 3 records gives the label
    // followed by "1/3".
    if (m_nCurrent < 0 || m_nCount <= 0)
        return std::wstring();
    return FormatCounterText(AppString(IDS_SMS_MESSAGES), m_nCurrent + 1, m_nCount);
}

void CSmsMessageList::MoveToNewer()
{
    // The m_nCurrent > 0 test stops at the newest record, so the index never drops below 0.
    if (m_nCurrent > 0 && m_pCurrent != nullptr && m_pCurrent->m_pNewer != nullptr) {
        --m_nCurrent;
        m_pCurrent = m_pCurrent->m_pNewer;
    }
}

void CSmsMessageList::MoveToOlder()
{
    if (m_nCurrent >= 0 && m_nCurrent < m_nCount - 1 && m_pCurrent != nullptr && m_pCurrent->m_pOlder != nullptr) {
        ++m_nCurrent;
        m_pCurrent = m_pCurrent->m_pOlder;
    }
}
