/*
 * Turns the router's fixed-size event messages into values. Each accessor or decoder first checks
 * that the size holds its whole type, then reads integers big-endian at the layout offsets. Every
 * text field goes through DecodeTextField, which picks the length field's width and hands length,
 * area and width to CTools::Utf8ToUtf16. It cleans all but address fields with PlainText before
 * applying any fallback. Nothing here keeps state, and the struct decoders write their outputs
 * only after the size check passes.
 */
#include "link/WireProtocol.h"

#include "core/PlainText.h"
#include "link/Tools.h"

namespace {

// Used only by SmsSender. Sender is one-line text, so this replaces a sender that is blank or left
// empty by the cleaning.
const wchar_t kSmsSenderFallback[] = L"Withheld";

}  // namespace

std::wstring DecodeTextField(const uint8_t* pMsg, const WireTextField& field, const wchar_t* pFallback)
{
    // A 16-bit length goes on bit for bit; the decoder cuts what does not fit the area.
    const uint8_t* pLength = pMsg + field.nLengthOffset;
    // A one-byte length is 0 to 255 and never negative. A two-byte 0xFFFF becomes -1 here and is
    // cut to the width, as is 0x0100 (256) against a 40-byte area.
    const int16_t nLength =
        field.nLengthBytes == 1 ? static_cast<int16_t>(ReadU8(pLength)) : static_cast<int16_t>(ReadU16BE(pLength));
    // An address keeps its text as decoded, with white space trimmed from both ends, and the
    // decoder applies the fallback when nothing is left.
    if (field.nUse == WireTextUse::Address)
        return CTools::Utf8ToUtf16(field.nAreaWidth, nLength, pMsg + field.nAreaOffset, pFallback);
    // Cleaned where the text enters, so that no label, tooltip, popup or box meets a control
    // character or a direction override, and the log shows what the user sees.
    std::wstring strText = PlainText(CTools::Utf8ToUtf16(field.nAreaWidth, nLength, pMsg + field.nAreaOffset),
                                     field.nUse == WireTextUse::Lines ? TextLines::Several : TextLines::One);
    // The fallback is tested after PlainText, so a text that the cleaning empties also gets it.
    // The decoder above is given no fallback, so this is the one place it applies.
    if (strText.empty() && pFallback != nullptr)
        strText = pFallback;
    return strText;
}

std::wstring SmsTime(const uint8_t* pMsg, size_t nSize)
{
    if (!HasTypeSize(nSize, MsgSmsReceived))
        return std::wstring();
    return DecodeTextField(pMsg, SmsReceivedLayout::Time);
}

std::wstring SmsSender(const uint8_t* pMsg, size_t nSize)
{
    if (!HasTypeSize(nSize, MsgSmsReceived))
        return std::wstring();
    return DecodeTextField(pMsg, SmsReceivedLayout::Sender, kSmsSenderFallback);
}

std::wstring SmsText(const uint8_t* pMsg, size_t nSize)
{
    if (!HasTypeSize(nSize, MsgSmsReceived))
        return std::wstring();
    return DecodeTextField(pMsg, SmsReceivedLayout::Text);
}

uint32_t SmsId(const uint8_t* pMsg, size_t nSize)
{
    if (!HasTypeSize(nSize, MsgSmsReceived))
        return 0;
    // Four big-endian bytes at 882 end the 886-byte message.
    return ReadU32BE(pMsg + SmsReceivedLayout::SmsId);
}

bool DecodeIncomingCall(const uint8_t* pMsg, size_t nSize, const wchar_t* pFallback, std::wstring& strCaller)
{
    if (!HasTypeSize(nSize, MsgIncomingCall))
        return false;
    strCaller = DecodeTextField(pMsg, IncomingCallLayout::Caller, pFallback);
    return true;
}

std::wstring MissedCallTime(const uint8_t* pMsg, size_t nSize)
{
    if (!HasTypeSize(nSize, MsgMissedCall))
        return std::wstring();
    return DecodeTextField(pMsg, MissedCallLayout::Time);
}

std::wstring MissedCallCaller(const uint8_t* pMsg, size_t nSize, const wchar_t* pFallback)
{
    if (!HasTypeSize(nSize, MsgMissedCall))
        return std::wstring();
    return DecodeTextField(pMsg, MissedCallLayout::Caller, pFallback);
}

uint32_t MissedCallId(const uint8_t* pMsg, size_t nSize)
{
    if (!HasTypeSize(nSize, MsgMissedCall))
        return 0;
    return ReadU32BE(pMsg + MissedCallLayout::CallId);
}

bool DecodeRegistrationState(const uint8_t* pMsg, size_t nSize, RegistrationStateFields& fields)
{
    if (!HasTypeSize(nSize, MsgRegistrationState))
        return false;
    // Each state is one unsigned byte, 0 to 255. The operator is one-line text with no fallback,
    // so it may come back empty.
    fields.nCsState = ReadU8(pMsg + RegistrationStateLayout::CsState);
    fields.nPsState = ReadU8(pMsg + RegistrationStateLayout::PsState);
    fields.nTechnology = ReadU8(pMsg + RegistrationStateLayout::Technology);
    fields.strOperator = DecodeTextField(pMsg, RegistrationStateLayout::Operator);
    return true;
}

bool DecodeErrorReport(const uint8_t* pMsg, size_t nSize, std::wstring& strText)
{
    if (!HasTypeSize(nSize, MsgErrorReport))
        return false;
    strText = DecodeTextField(pMsg, ErrorReportLayout::Text);
    return true;
}

bool DecodeSoftwareRequired(const uint8_t* pMsg, size_t nSize, SoftwareRequiredFields& fields)
{
    if (!HasTypeSize(nSize, MsgSoftwareRequired))
        return false;
    fields.strVersion = DecodeTextField(pMsg, SoftwareRequiredLayout::Version);
    // The URL is an address: it skips PlainText and has no fallback, so an empty area gives empty
    // text.
    fields.strUrl = DecodeTextField(pMsg, SoftwareRequiredLayout::Url);
    return true;
}
