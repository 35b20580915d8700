/*
 * Keeps one missed call's message bytes and decodes its id, time and caller from them through the
 * wire-protocol readers on each call.
 */
#include "logic/alerts/MissedCall.h"

#include <cstring>

#include "core/AppString.h"
#include "resources/StringIds.h"

namespace {
}

CMissedCall::CMissedCall(const uint8_t* pMessage, size_t nSize)
{
    if (pMessage != nullptr)
        std::memcpy(m_message, pMessage, nSize < kMessageSize ? nSize : kMessageSize);
}

uint32_t CMissedCall::GetId() const
{
    return MissedCallId(m_message, kMessageSize);
}

std::wstring CMissedCall::GetTimeText() const
{
    return MissedCallTime(m_message, kMessageSize);
}

std::wstring CMissedCall::GetCallerText() const
{
    // Fetched on every call, so the fallback follows the language current at that moment.
    const std::wstring strWithheld = AppString(IDS_WITHHELD);
    return MissedCallCaller(m_message, kMessageSize, strWithheld.c_str());
}
