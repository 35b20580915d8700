/*
 * Pause and Stop set their flags under the mutex, Resume and Stop wake a held worker, and PassAnd
 * waits on the condition and runs its act under that same mutex.
 */
#include "logic/update/TransferGate.h"

void CTransferGate::Pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bPaused.store(true, std::memory_order_release);
}

void CTransferGate::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bPaused.store(false, std::memory_order_release);
    }
    m_changed.notify_all();
}

void CTransferGate::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Under the lock, so an act already running finishes before Stop returns and none starts
        // after it.
        m_bStopped.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

bool CTransferGate::Pass()
{
    // The common case, once per chunk: no lock.
    if (!m_bPaused.load(std::memory_order_acquire))
        return !IsStopped();
    // A pause set right after this check holds the worker at its next pass.
    return PassAnd([] {});
}

bool CTransferGate::PassAnd(const std::function<void()>& act)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_bPaused.load(std::memory_order_relaxed) || IsStopped(); });
    if (IsStopped())
        return false;
    act();
    return true;
}
