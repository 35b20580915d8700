// The chain both record lists keep: records linked newest first through m_pOlder (and
// back through m_pNewer), each made from a copy of its router message, at most a fixed
// number of them, with an index of the ids held.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace record_chain {

// How many records of each id a chain holds: the repeat test costs the same whatever the
// chain's length.
class CIdIndex {
public:
    void Add(uint32_t nId) { ++m_counts[nId]; }
    void Remove(uint32_t nId)
    {
        const auto it = m_counts.find(nId);
        if (it != m_counts.end() && --it->second == 0)
            m_counts.erase(it);
    }
    bool Contains(uint32_t nId) const { return m_counts.find(nId) != m_counts.end(); }

private:
    std::unordered_map<uint32_t, uint32_t> m_counts;
};

// The ends of a chain, its length and its ids.
template <typename TRecord>
struct CChain {
    TRecord*& pNewest;
    TRecord*& pOldest;
    int32_t& nCount;
    CIdIndex& ids;
};

// Deletes every record; iterative, since a chain can be long.
template <typename TRecord>
void DeleteAll(TRecord* pNewest)
{
    while (pNewest != nullptr) {
        TRecord* pOlder = pNewest->m_pOlder;
        delete pNewest;
        pNewest = pOlder;
    }
}

// Makes a record of the message and puts it in front; then, beyond nMaxCount records, the
// oldest goes. Without memory for the new one, std::bad_alloc leaves the chain as it was.
template <typename TRecord>
TRecord* PushNewest(CChain<TRecord> chain, int32_t nMaxCount, const uint8_t* pMessage, size_t nSize)
{
    TRecord* pRecord = new TRecord(pMessage, nSize);
    try {
        chain.ids.Add(pRecord->GetId());
    } catch (...) {
        delete pRecord;
        throw;
    }
    if (chain.pNewest != nullptr)
        chain.pNewest->m_pNewer = pRecord;
    else
        chain.pOldest = pRecord;
    pRecord->m_pOlder = chain.pNewest;
    chain.pNewest = pRecord;
    ++chain.nCount;

    if (chain.nCount > nMaxCount) {
        TRecord* pOldest = chain.pOldest;
        chain.pOldest = pOldest->m_pNewer;
        chain.pOldest->m_pOlder = nullptr;
        chain.ids.Remove(pOldest->GetId());
        delete pOldest;
        --chain.nCount;
    }
    return pRecord;
}

}  // namespace record_chain
