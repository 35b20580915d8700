/*
 * Holds, for the dialog's timer, whether the worker is busy and when it last made progress.
 */
#include "logic/update/StallWatch.h"

void CStallWatch::Begin(uint64_t nNowMs)
{
    m_nLastMs.store(nNowMs, std::memory_order_relaxed);
    // Stored after the stamp with release, so a reader that sees busy also sees this start, not an
    // older stamp.
    m_bBusy.store(true, std::memory_order_release);
}

void CStallWatch::Progress(uint64_t nNowMs)
{
    m_nLastMs.store(nNowMs, std::memory_order_release);
}

void CStallWatch::End()
{
    m_bBusy.store(false, std::memory_order_release);
}

bool CStallWatch::IsStalled(uint64_t nNowMs, uint64_t nLimitMs) const
{
    if (!m_bBusy.load(std::memory_order_acquire))
        return false;
    const uint64_t nLastMs = m_nLastMs.load(std::memory_order_acquire);
    // A stamp newer than nNowMs counts as no stall instead of giving a wrapped difference.
    return nNowMs >= nLastMs && nNowMs - nLastMs >= nLimitMs;
}
