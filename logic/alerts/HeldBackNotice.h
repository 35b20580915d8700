// Ids that start again: a router that was reset, or replaced by another at the same address,
// numbers its SMS and missed calls from the beginning, and from then on every one of them is
// not above the stored id and only logged at level 1, invisible without "/LOG". The first
// of them in a run is also told at level 2, once per kind, so that a user's log shows why
// nothing arrives (README, troubleshooting).
#pragma once
#include <cstdint>

enum class HeldBackKind { Sms, MissedCall };

class CHeldBackNotice {
public:
    explicit CHeldBackNotice(HeldBackKind kind) : m_kind(kind) {}

    // An event of id nId was held back by the stored nLastReportedId: logged at level 2 the
    // first time in the run, never again.
    void Note(uint32_t nId, int32_t nLastReportedId);

private:
    HeldBackKind m_kind;
    bool m_bTold = false;
};
