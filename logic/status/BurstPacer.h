// When the window shows what a burst of router messages changed (CDlgMain's deferred
// changes, ui/status/DlgMain.cpp): once the burst is over, that is when no other message
// waits behind the request to show them, and while a long flood lasts at least every
// kMaxDelayMs, so that a window on the screen still follows it.
#pragma once
#include <cstdint>

class CBurstPacer {
public:
    static constexpr uint64_t kMaxDelayMs = 100;

    // A change to show later was made at nNowMs (milliseconds of any steady clock).
    void OnChange(uint64_t nNowMs)
    {
        if (!m_bPending) {
            m_bPending = true;
            m_nSinceMs = nNowMs;
        }
    }
    // Whether the changes are to be shown now, at the request to show them: false while
    // messages wait behind it and the first change is younger than kMaxDelayMs.
    bool ShowNow(bool bMessagesWaiting, uint64_t nNowMs) const
    {
        return !m_bPending || !bMessagesWaiting || nNowMs - m_nSinceMs >= kMaxDelayMs;
    }
    // Everything changed so far is shown.
    void OnShown() { m_bPending = false; }

private:
    bool m_bPending = false;
    uint64_t m_nSinceMs = 0;
};
