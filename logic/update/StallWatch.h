// Whether the updater's worker is stuck in a call that makes no progress: a server that
// accepts and never answers, or that sends its head a byte at a time, holds the worker in
// one blocking call that the library's own time-outs do not end (they bound each receive,
// not the whole). The worker stamps the watch, the dialog asks it on a timer and ends the
// download when the worker has been busy without progress for the limit.
#pragma once
#include <atomic>
#include <cstdint>

class CStallWatch {
public:
    // How long a busy worker may go without progress.
    static constexpr uint64_t kLimitMs = 30000;

    // The worker, on its thread: busy from nNowMs (opening the address, transferring).
    void Begin(uint64_t nNowMs);
    // The worker: some of the body came. The dialog too, after it held the worker itself
    // (its cancel question): the time held does not count.
    void Progress(uint64_t nNowMs);
    // The worker: idle (waiting for OK, or done).
    void End();

    // Any thread: busy, and nothing since for nLimitMs or more.
    bool IsStalled(uint64_t nNowMs, uint64_t nLimitMs) const;

private:
    std::atomic<bool> m_bBusy{false};
    std::atomic<uint64_t> m_nLastMs{0};
};
