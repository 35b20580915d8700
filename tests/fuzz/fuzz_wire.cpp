// Fuzzes the message decoders and the text decoder. The first byte picks the target:
// 1 to 11 a message type (the rest of the input fills a block of exactly that type's size),
// anything else the text decoder straight over an area of exactly its width. The text
// decoder's output is compared with a slow byte-by-byte reference.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>

#include "core/Log.h"
#include "link/Tools.h"
#include "link/WireProtocol.h"

namespace {

// Throws every log line away; the entry point installs it once through a static, so decoding
// writes no output.
void DropLine(const wchar_t*) {}

// Aborts on a broken invariant, so libFuzzer records the input as a crash.
void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

// Reference decoder: a prefix of a multi-byte sequence is accepted while some completion of
// it is a well-formed scalar value; each maximal ill-formed subpart gives one U+FFFD.
bool PrefixCanComplete(uint32_t nPrefix, size_t nHave, size_t nTotal)
{
    // The unread continuation bits span from all zeros (nLow) to all ones (nHigh). That range is
    // cut to the values that need exactly nTotal bytes. Example: E0 80 leaves 0..0x3F, below
    // 0x800, so the pair is overlong and refused at its second byte.
    const size_t nMissingBits = 6 * (nTotal - nHave);
    const uint32_t nLow = nPrefix << nMissingBits;
    const uint32_t nHigh = nLow | ((1u << nMissingBits) - 1);
    // Only indices 2 to 4 are read, because Reference handles one-byte and invalid lead bytes
    // before calling here.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    const uint32_t nMin = kMin[nTotal];
    const uint32_t nMax = nTotal == 2 ? 0x7FF : nTotal == 3 ? 0xFFFF : 0x10FFFF;
    const uint32_t nFrom = nLow > nMin ? nLow : nMin;
    const uint32_t nTo = nHigh < nMax ? nHigh : nMax;
    if (nFrom > nTo)
        return false;
    // Surrogates are never well-formed: the range must hold something outside them.
    return !(nFrom >= 0xD800 && nTo <= 0xDFFF);
}

std::u16string Reference(const uint8_t* p, size_t n)
{
    std::u16string out;
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        // 0 covers bytes that cannot lead a sequence: lone continuations 80-BF and F8-FF.
        size_t nTotal = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (nTotal == 1) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        if (nTotal == 0) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
        uint32_t nCode = b & (0x7Fu >> nTotal);
        size_t nHave = 1;
        if (!PrefixCanComplete(nCode, 1, nTotal)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Extends only while the next byte is a continuation inside the input and the grown prefix
        // can still complete. The byte that stops it is not consumed, so the prefix taken is the
        // maximal ill-formed subpart.
        while (nHave < nTotal && i + nHave < n && (p[i + nHave] & 0xC0) == 0x80 &&
               PrefixCanComplete((nCode << 6) | (p[i + nHave] & 0x3F), nHave + 1, nTotal)) {
            nCode = (nCode << 6) | (p[i + nHave] & 0x3F);
            ++nHave;
        }
        // A short prefix yields one U+FFFD. The byte that stopped it is decoded again from the top
        // of the loop.
        i += nHave;
        if (nHave < nTotal) {
            out += u'\uFFFD';
        } else if (nCode >= 0x10000) {
            // Splits into a surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600, giving D83D
            // then DE00.
            out += static_cast<char16_t>(0xD800 + ((nCode - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((nCode - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(nCode);
        }
    }
    return out;
}

std::u16string Trimmed(std::u16string s)
{
    // Trims the same whitespace at both ends that CheckText requires the decoder to have trimmed.
    auto IsSpace = [](char16_t ch) { return std::iswspace(static_cast<wint_t>(ch)) != 0; };
    while (!s.empty() && IsSpace(s.back()))
        s.pop_back();
    size_t nBegin = 0;
    while (nBegin < s.size() && IsSpace(s[nBegin]))
        ++nBegin;
    return s.substr(nBegin);
}

// FuzzText's expected fallback, u"Withheld", must spell the same text.
const wchar_t kFallback[] = L"Withheld";

// Invariants of every decoded text field of at most nWidth bytes.
void CheckText(const std::wstring& str, size_t nWidth, const wchar_t* pFallback)
{
    // The 2048 cap is checked before the fallback return, so it binds the fallback too.
    Check(str.size() <= 2048);
    if (pFallback != nullptr && str == pFallback)
        return;
    // Each byte adds at most one UTF-16 unit (four bytes give two), so the length never exceeds
    // the width.
    Check(str.size() <= nWidth);
    for (wchar_t ch : str) {
        Check(ch != 0);
        Check(static_cast<uint32_t>(ch) <= 0xFFFF);
    }
    if (!str.empty()) {
        Check(!std::iswspace(static_cast<wint_t>(str.front())));
        Check(!std::iswspace(static_cast<wint_t>(str.back())));
    }
}

void CheckField(const std::wstring& str, const WireTextField& field, const wchar_t* pFallback)
{
    CheckText(str, static_cast<size_t>(field.nAreaWidth), pFallback);
}

void FuzzMessage(MsgType nType, const uint8_t* pData, size_t nData)
{
    // The block is exactly the type's size, filled by repeating the input; empty input gives all
    // zeros.
    const size_t nSize = MsgTotalSize(nType);
    std::unique_ptr<uint8_t[]> pMsg(new uint8_t[nSize]);
    for (size_t i = 0; i < nSize; ++i)
        pMsg[i] = nData > 0 ? pData[i % nData] : 0;
    const uint8_t* p = pMsg.get();

    int32_t nValue = 0;
    std::wstring str;
    switch (nType) {
    case MsgConnectionState:
        Check(DecodeConnectionState(p, nSize, nValue) && nValue >= 0 && nValue <= 255);
        break;
    case MsgSmsReceived:
        CheckField(SmsTime(p, nSize), SmsReceivedLayout::Time, nullptr);
        CheckField(SmsSender(p, nSize), SmsReceivedLayout::Sender, kFallback);
        // An empty sender must have been replaced by the fallback.
        Check(!SmsSender(p, nSize).empty());
        CheckField(SmsText(p, nSize), SmsReceivedLayout::Text, nullptr);
        Check(SmsId(p, nSize) == ReadU32BE(p + SmsReceivedLayout::SmsId));
        break;
    case MsgIncomingCall:
        Check(DecodeIncomingCall(p, nSize, kFallback, str));
        CheckField(str, IncomingCallLayout::Caller, kFallback);
        Check(!str.empty());
        break;
    case MsgMissedCall:
        CheckField(MissedCallTime(p, nSize), MissedCallLayout::Time, nullptr);
        CheckField(MissedCallCaller(p, nSize, kFallback), MissedCallLayout::Caller, kFallback);
        Check(MissedCallId(p, nSize) == ReadU32BE(p + MissedCallLayout::CallId));
        break;
    case MsgRegistrationState: {
        RegistrationStateFields fields;
        Check(DecodeRegistrationState(p, nSize, fields));
        CheckField(fields.strOperator, RegistrationStateLayout::Operator, nullptr);
        break;
    }
    case MsgSignalStrength:
        Check(DecodeSignalStrength(p, nSize, nValue) && nValue >= 0 && nValue <= 255);
        break;
    case MsgConnectedUsers: {
        ConnectedUsersFields fields;
        Check(DecodeConnectedUsers(p, nSize, fields) && fields.nCount >= 0 && fields.nCount <= 65535);
        break;
    }
    case MsgKeepAlive:
        break;
    case MsgErrorReport:
        Check(DecodeErrorReport(p, nSize, str));
        CheckField(str, ErrorReportLayout::Text, nullptr);
        break;
    case MsgSoftwareRequired: {
        SoftwareRequiredFields fields;
        Check(DecodeSoftwareRequired(p, nSize, fields));
        CheckField(fields.strVersion, SoftwareRequiredLayout::Version, nullptr);
        CheckField(fields.strUrl, SoftwareRequiredLayout::Url, nullptr);
        break;
    }
    case MsgLiveUpdateStatus:
        Check(DecodeLiveUpdateStatus(p, nSize, nValue) && nValue >= -128 && nValue <= 127);
        break;
    }
}

void FuzzText(const uint8_t* pData, size_t nData)
{
    if (nData < 5)
        return;
    // A width of 0 to 2100 reaches both sides of the 2047 limit. The length takes any int16 value,
    // negatives included.
    const int16_t nWidth = static_cast<int16_t>(ReadU16BE(pData) % 2101);
    const int16_t nLength = static_cast<int16_t>(ReadU16BE(pData + 2));
    const wchar_t* pFallback = (pData[4] & 1) ? kFallback : nullptr;
    pData += 5;
    nData -= 5;

    const size_t nArea = static_cast<size_t>(nWidth);
    std::unique_ptr<uint8_t[]> pArea(new uint8_t[nArea]);
    for (size_t i = 0; i < nArea; ++i)
        pArea[i] = nData > 0 ? pData[i % nData] : 0;

    const std::wstring str = CTools::Utf8ToUtf16(nWidth, nLength, pArea.get(), pFallback);
    // A width above 2047 must decode to nothing, whatever the bytes.
    if (nWidth > 2047) {
        Check(str.empty());
        return;
    }
    CheckText(str, nArea, pFallback);

    // A negative or over-wide length means the whole area, then the first NUL cuts it short.
    // Example: width 10, length -1, NUL at index 4 gives 4 bytes.
    size_t nUsed = (nLength < 0 || nLength > nWidth) ? nArea : static_cast<size_t>(nLength);
    if (const void* pNul = std::memchr(pArea.get(), 0, nUsed))
        nUsed = static_cast<size_t>(static_cast<const uint8_t*>(pNul) - pArea.get());
    std::u16string expected = Trimmed(Reference(pArea.get(), nUsed));
    // An empty trimmed result is expected as the fallback when one is given.
    if (expected.empty() && pFallback != nullptr)
        expected = u"Withheld";
    Check(str.size() == expected.size());
    // Compared as integers because wchar_t and char16_t may differ in width.
    for (size_t i = 0; i < str.size(); ++i)
        Check(static_cast<uint32_t>(str[i]) == expected[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const bool s_bQuiet = (XLogSetSink(DropLine), true);
    (void)s_bQuiet;
    if (nSize == 0)
        return 0;
    const uint8_t nPick = pData[0];
    // Bytes in the message-type range pick a decoder; every other byte, 0 included, fuzzes the
    // text decoder.
    if (nPick >= kMsgTypeFirst && nPick <= kMsgTypeLast)
        FuzzMessage(static_cast<MsgType>(nPick), pData + 1, nSize - 1);
    else
        FuzzText(pData + 1, nSize - 1);
    return 0;
}
