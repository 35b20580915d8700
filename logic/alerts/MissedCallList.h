// The newest missed calls reported since the program started, newest first. Lives in
// memory only; owns its records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "logic/alerts/RecordChain.h"

class CMissedCall;

class CMissedCallList {
public:
    // At most this many records: a router's call list holds tens of calls, so a thousand is
    // more than any would show, and keeps the list view short enough to stay quick.
    static constexpr int32_t kMaxCount = 1000;

    CMissedCallList() = default;
    virtual ~CMissedCallList();
    CMissedCallList(const CMissedCallList&) = delete;
    CMissedCallList& operator=(const CMissedCallList&) = delete;

    // Stores a copy of the MsgMissedCall message as the newest record. Beyond kMaxCount
    // records the oldest goes.
    void Add(const uint8_t* pMessage, size_t nSize);
    // True if a record with this id (host byte order) is held; as fast for any length.
    bool Contains(uint32_t nId) const;

    // Read by the main window; changed only by Add.
    CMissedCall* m_pNewest = nullptr;  // start of the chain along m_pOlder
    int32_t m_nCount = 0;
    // Records ever added: the records held are the last m_nCount of them.
    uint64_t m_nAdded = 0;

private:
    CMissedCall* m_pOldest = nullptr;  // end of the chain
    record_chain::CIdIndex m_ids;
};
