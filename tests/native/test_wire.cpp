// The message layouts: every field read from its own place, integers big-endian and
// unaligned, text fields through their area and length, fallbacks where the layout has one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/WireProtocol.h"

namespace {

// A message of exactly its type's size (so a sanitizer build sees any read past its end),
// every byte preset to 'Z' so that a read outside a field's used bytes shows in the text.
std::vector<uint8_t> MakeMessage(MsgType nType)
{
    // The total length goes into the header big-endian, high byte first; for 886 bytes the two
    // bytes are 0x03 and 0x76.
    std::vector<uint8_t> msg(MsgTotalSize(nType), 'Z');
    msg[WireHeader::TotalLength] = static_cast<uint8_t>(msg.size() >> 8);
    msg[WireHeader::TotalLength + 1] = static_cast<uint8_t>(msg.size());
    msg[WireHeader::Type] = nType;
    msg[WireHeader::Version] = WireHeader::ProtocolVersion;
    return msg;
}

// A one-byte length keeps only the low byte of nLength, so 0x1FF is stored as 0xFF; a two-byte
// length is written big-endian.
void PutLength(std::vector<uint8_t>& msg, const WireTextField& field, uint16_t nLength)
{
    if (field.nLengthBytes == 1) {
        msg[field.nLengthOffset] = static_cast<uint8_t>(nLength);
    } else {
        msg[field.nLengthOffset] = static_cast<uint8_t>(nLength >> 8);
        msg[field.nLengthOffset + 1] = static_cast<uint8_t>(nLength);
    }
}

// ASSERT_LE in a void helper only returns from the helper, and the test goes on. The text is
// copied without a terminator, and the rest of the area keeps its 'Z' fill.
void PutText(std::vector<uint8_t>& msg, const WireTextField& field, const std::string& text)
{
    ASSERT_LE(text.size(), static_cast<size_t>(field.nAreaWidth));
    PutLength(msg, field, static_cast<uint16_t>(text.size()));
    std::copy(text.begin(), text.end(), msg.begin() + static_cast<ptrdiff_t>(field.nAreaOffset));
}

// Writes the value big-endian: 0x80000001 becomes 80 00 00 01 at nOffset onward.
void PutU32(std::vector<uint8_t>& msg, size_t nOffset, uint32_t nValue)
{
    for (int i = 0; i < 4; ++i)
        msg[nOffset + i] = static_cast<uint8_t>(nValue >> (24 - 8 * i));
}

// Reads start at odd offsets to show that no alignment is needed. bytes + 1 gives 0x01 then 0x02,
// so 0x0102. The byte 0xFE read as signed is -2.
TEST(WireReaders, BigEndianAtAnyOffset)
{
    const uint8_t bytes[] = {0x00, 0x01, 0x02, 0xFE, 0xFF, 0x80, 0x7F, 0xDE, 0xAD, 0xBE, 0xEF};
    EXPECT_EQ(ReadU16BE(bytes + 1), 0x0102);
    EXPECT_EQ(ReadU16BE(bytes + 3), 0xFEFF);
    EXPECT_EQ(ReadU32BE(bytes + 7), 0xDEADBEEFu);
    EXPECT_EQ(ReadU32BE(bytes + 1), 0x0102FEFFu);
    EXPECT_EQ(ReadI8(bytes + 3), -2);
    EXPECT_EQ(ReadI8(bytes + 5), -128);
    EXPECT_EQ(ReadI8(bytes + 6), 127);
    EXPECT_EQ(ReadU8(bytes + 4), 0xFF);
}

// Types 1 to 11 each have a fixed size, and the table is indexed by type minus one.
TEST(WireSizes, EveryTypeHasItsSize)
{
    const uint16_t expected[] = {6, 886, 45, 84, 48, 6, 8, 8, 806, 478, 5};
    for (unsigned nType = 1; nType <= 11; ++nType)
        EXPECT_EQ(MsgTotalSize(nType), expected[nType - 1]) << "type " << nType;
    // Types outside 1 to 11 report a size of 0.
    for (unsigned nType : {0u, 12u, 255u})
        EXPECT_EQ(MsgTotalSize(nType), 0) << "type " << nType;
}

// The one-byte codes and counts, each at its offset, with values that show sign or width
// mistakes. Each row names the decoded field it checks.
using IntegerField = int32_t (*)(const std::vector<uint8_t>& msg);

// The -1 preset shows a decoder that returns true without writing. EXPECT_TRUE inside the helper
// records a failure but still returns the value.
int32_t ConnectionState(const std::vector<uint8_t>& msg)
{
    int32_t nValue = -1;
    EXPECT_TRUE(DecodeConnectionState(msg.data(), msg.size(), nValue));
    return nValue;
}

int32_t SignalLevel(const std::vector<uint8_t>& msg)
{
    int32_t nValue = -1;
    EXPECT_TRUE(DecodeSignalStrength(msg.data(), msg.size(), nValue));
    return nValue;
}

int32_t LiveUpdateStatus(const std::vector<uint8_t>& msg)
{
    int32_t nValue = -1;
    EXPECT_TRUE(DecodeLiveUpdateStatus(msg.data(), msg.size(), nValue));
    return nValue;
}

// Each accessor below decodes the whole message again and picks out one field.
ConnectedUsersFields Users(const std::vector<uint8_t>& msg)
{
    ConnectedUsersFields fields;
    EXPECT_TRUE(DecodeConnectedUsers(msg.data(), msg.size(), fields));
    return fields;
}
int32_t UserKind(const std::vector<uint8_t>& msg)
{
    return Users(msg).nKind;
}
int32_t UserCount(const std::vector<uint8_t>& msg)
{
    return Users(msg).nCount;
}

RegistrationStateFields Registration(const std::vector<uint8_t>& msg)
{
    RegistrationStateFields fields;
    EXPECT_TRUE(DecodeRegistrationState(msg.data(), msg.size(), fields));
    return fields;
}
int32_t CsState(const std::vector<uint8_t>& msg)
{
    return Registration(msg).nCsState;
}
int32_t PsState(const std::vector<uint8_t>& msg)
{
    return Registration(msg).nPsState;
}
int32_t Technology(const std::vector<uint8_t>& msg)
{
    return Registration(msg).nTechnology;
}

// bytes lists (offset, value) pairs that overwrite the 'Z' fill; pfnField decodes the message and
// returns the one field this row checks.
struct IntegerCase {
    const char* pszName;
    MsgType nType;
    std::vector<std::pair<size_t, uint8_t>> bytes;
    IntegerField pfnField;
    int32_t nExpected;
};

// The rows expect the one-byte codes as unsigned, so 0xFF is 255, and the live-update status as
// signed, so 0xFE is -2. The user count is two bytes big-endian, so 0x01 0x02 is 258. Values
// outside any known range, such as 200 or technology 6, come through unchanged.
TEST(WireDecode, Integers)
{
    // Neighbouring bytes hold other values, so a field read from the wrong offset shows.
    const IntegerCase cases[] = {
        {"connection state", MsgConnectionState, {{4, 3}, {5, 9}}, ConnectionState, 3},
        {"connection state out of range kept", MsgConnectionState, {{4, 200}}, ConnectionState, 200},
        {"signal level 9", MsgSignalStrength, {{4, 9}, {5, 1}}, SignalLevel, 9},
        {"signal level 255 is not negative", MsgSignalStrength, {{4, 0xFF}}, SignalLevel, 255},
        {"user kind", MsgConnectedUsers, {{4, 2}, {5, 0x01}, {6, 0x02}}, UserKind, 2},
        {"user count 0x01 0x02 is 258", MsgConnectedUsers, {{4, 2}, {5, 0x01}, {6, 0x02}, {7, 9}}, UserCount, 258},
        {"user count full 16 bits", MsgConnectedUsers, {{4, 1}, {5, 0xFF}, {6, 0xFF}}, UserCount, 65535},
        {"live update 0xFE is -2", MsgLiveUpdateStatus, {{4, 0xFE}}, LiveUpdateStatus, -2},
        {"live update 0x80 is -128", MsgLiveUpdateStatus, {{4, 0x80}}, LiveUpdateStatus, -128},
        {"live update 4", MsgLiveUpdateStatus, {{4, 4}}, LiveUpdateStatus, 4},
        {"cs state", MsgRegistrationState, {{4, 1}, {5, 7}, {6, 5}}, CsState, 1},
        {"ps state", MsgRegistrationState, {{4, 1}, {5, 7}, {6, 5}}, PsState, 7},
        {"technology", MsgRegistrationState, {{4, 1}, {5, 7}, {6, 5}}, Technology, 5},
        {"technology 0 kept", MsgRegistrationState, {{4, 3}, {5, 3}, {6, 0}}, Technology, 0},
        {"technology 6 kept", MsgRegistrationState, {{4, 3}, {5, 3}, {6, 6}}, Technology, 6},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> msg = MakeMessage(c.nType);
        // Only the listed bytes change, and every other byte keeps the 'Z' fill.
        for (const auto& [nOffset, nByte] : c.bytes)
            msg[nOffset] = nByte;
        EXPECT_EQ(c.pfnField(msg), c.nExpected);
    }
}

// The 800-character body ends in '!' so that a dropped last byte shows. The id 0x80000001 has its
// top bit set, to show that it is read unsigned.
TEST(WireDecode, SmsFieldsFromTheirPlaces)
{
    std::vector<uint8_t> msg = MakeMessage(MsgSmsReceived);
    PutText(msg, SmsReceivedLayout::Time, "24/05/12 10:15");
    PutText(msg, SmsReceivedLayout::Sender, "+491701234567");
    PutText(msg, SmsReceivedLayout::Text, std::string(799, 't') + "!");
    PutU32(msg, SmsReceivedLayout::SmsId, 0x80000001u);
    EXPECT_EQ(SmsTime(msg.data(), msg.size()), L"24/05/12 10:15");
    EXPECT_EQ(SmsSender(msg.data(), msg.size()), L"+491701234567");
    EXPECT_EQ(SmsText(msg.data(), msg.size()), std::wstring(799, L't') + L"!");
    EXPECT_EQ(SmsId(msg.data(), msg.size()), 0x80000001u);
}

// Only the sender has a fallback, and it is fixed rather than passed in; an empty time or body
// stays empty.
TEST(WireDecode, SmsWithEmptyFieldsHasFixedSenderFallback)
{
    std::vector<uint8_t> msg = MakeMessage(MsgSmsReceived);
    PutLength(msg, SmsReceivedLayout::Time, 0);
    PutLength(msg, SmsReceivedLayout::Sender, 0);
    PutLength(msg, SmsReceivedLayout::Text, 0);
    EXPECT_EQ(SmsTime(msg.data(), msg.size()), L"");
    EXPECT_EQ(SmsSender(msg.data(), msg.size()), L"Withheld");
    EXPECT_EQ(SmsText(msg.data(), msg.size()), L"");
}

// An oversized or negative length reads the whole area and not a byte of what follows: the
// sender area is followed by the text area, which holds other letters.
TEST(WireDecode, OversizedLengthStopsAtTheArea)
{
    // These lengths run from one past the 40-byte sender area up to values that would be negative
    // if read as signed. Each still yields exactly the 40 's' bytes and none of the text area
    // after it.
    for (uint16_t nLength : {uint16_t(41), uint16_t(0x7FFF), uint16_t(0x8000), uint16_t(0xFFFF)}) {
        SCOPED_TRACE(nLength);
        std::vector<uint8_t> msg = MakeMessage(MsgSmsReceived);
        PutText(msg, SmsReceivedLayout::Sender, std::string(40, 's'));
        PutText(msg, SmsReceivedLayout::Text, "text follows");
        PutLength(msg, SmsReceivedLayout::Sender, nLength);
        EXPECT_EQ(SmsSender(msg.data(), msg.size()), std::wstring(40, L's'));
    }
}

// Areas that end the message: an oversized length must not run past the end of the block.
TEST(WireDecode, OversizedLengthAtTheEndOfTheMessage)
{
    // The error text area is the last part of the message: a length of 0xFFFF yields its 800 bytes
    // of 'Z' fill and nothing beyond the buffer.
    std::vector<uint8_t> error = MakeMessage(MsgErrorReport);
    PutLength(error, ErrorReportLayout::Text, 0xFFFF);
    std::wstring strText;
    ASSERT_TRUE(DecodeErrorReport(error.data(), error.size(), strText));
    EXPECT_EQ(strText, std::wstring(800, L'Z'));

    std::vector<uint8_t> call = MakeMessage(MsgIncomingCall);
    PutLength(call, IncomingCallLayout::Caller, 0xFF);
    std::wstring strCaller;
    // The area holds 'Z' bytes rather than blanks, so the fallback is not used.
    ASSERT_TRUE(DecodeIncomingCall(call.data(), call.size(), L"Withheld", strCaller));
    EXPECT_EQ(strCaller, std::wstring(40, L'Z'));

    std::vector<uint8_t> reg = MakeMessage(MsgRegistrationState);
    PutLength(reg, RegistrationStateLayout::Operator, 200);
    RegistrationStateFields fields;
    ASSERT_TRUE(DecodeRegistrationState(reg.data(), reg.size(), fields));
    EXPECT_EQ(fields.strOperator, std::wstring(40, L'Z'));
}

// Surrounding whitespace, including CR, LF and tab, is trimmed. A caller with nothing left takes
// the fallback the caller of DecodeIncomingCall passes.
TEST(WireDecode, IncomingCallCaller)
{
    struct {
        std::string caller;
        std::wstring expected;
    } const cases[] = {
        {"  +49301234 ", L"+49301234"},
        {" \r\n \t", L"Withheld (localised)"},
        {"", L"Withheld (localised)"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> msg = MakeMessage(MsgIncomingCall);
        PutText(msg, IncomingCallLayout::Caller, c.caller);
        std::wstring strCaller;
        ASSERT_TRUE(DecodeIncomingCall(msg.data(), msg.size(), L"Withheld (localised)", strCaller));
        EXPECT_EQ(strCaller, c.expected) << c.caller;
    }
}

TEST(WireDecode, MissedCallFieldsFromTheirPlaces)
{
    std::vector<uint8_t> msg = MakeMessage(MsgMissedCall);
    PutText(msg, MissedCallLayout::Time, "24/05/12 09:00");
    PutText(msg, MissedCallLayout::Caller, "0301234");
    PutU32(msg, MissedCallLayout::CallId, 0xFFFFFFFEu);
    EXPECT_EQ(MissedCallTime(msg.data(), msg.size()), L"24/05/12 09:00");
    EXPECT_EQ(MissedCallCaller(msg.data(), msg.size(), L"FB"), L"0301234");
    EXPECT_EQ(MissedCallId(msg.data(), msg.size()), 0xFFFFFFFEu);

    // PutText writes a length of 3, so the bytes of "0301234" still in the area after the three
    // blanks are not read. The blank caller then takes the fallback.
    PutText(msg, MissedCallLayout::Caller, "   ");
    EXPECT_EQ(MissedCallCaller(msg.data(), msg.size(), L"FB"), L"FB");
}

// An empty or blank operator replaces the earlier "old" with an empty string, so the decoder
// overwrites the field rather than keeping its last value.
TEST(WireDecode, OperatorHasNoFallback)
{
    for (const std::string& op : {std::string(), std::string("    ")}) {
        std::vector<uint8_t> msg = MakeMessage(MsgRegistrationState);
        PutText(msg, RegistrationStateLayout::Operator, op);
        RegistrationStateFields fields;
        fields.strOperator = L"old";
        ASSERT_TRUE(DecodeRegistrationState(msg.data(), msg.size(), fields));
        EXPECT_EQ(fields.strOperator, L"") << '"' << op << '"';
    }
    std::vector<uint8_t> msg = MakeMessage(MsgRegistrationState);
    // As the expected value shows, the two-byte UTF-8 sequence becomes one wide character.
    PutText(msg, RegistrationStateLayout::Operator, "T-Mob\xC3\xADl");
    RegistrationStateFields fields;
    ASSERT_TRUE(DecodeRegistrationState(msg.data(), msg.size(), fields));
    EXPECT_EQ(fields.strOperator, L"T-Mob\u00EDl");
}

TEST(WireDecode, ErrorReportAndSoftwareRequired)
{
    std::vector<uint8_t> error = MakeMessage(MsgErrorReport);
    PutText(error, ErrorReportLayout::Text, "SIM PIN required");
    std::wstring strText;
    ASSERT_TRUE(DecodeErrorReport(error.data(), error.size(), strText));
    EXPECT_EQ(strText, L"SIM PIN required");

    std::vector<uint8_t> offer = MakeMessage(MsgSoftwareRequired);
    PutText(offer, SoftwareRequiredLayout::Version, "2.1.0");
    PutText(offer, SoftwareRequiredLayout::Url, "http://192.168.1.1/notifier/setup.exe");
    SoftwareRequiredFields fields;
    ASSERT_TRUE(DecodeSoftwareRequired(offer.data(), offer.size(), fields));
    EXPECT_EQ(fields.strVersion, L"2.1.0");
    EXPECT_EQ(fields.strUrl, L"http://192.168.1.1/notifier/setup.exe");

    // Empty fields stay empty: neither has a fallback.
    PutLength(offer, SoftwareRequiredLayout::Version, 0);
    PutLength(offer, SoftwareRequiredLayout::Url, 0);
    // Decoding again into the same fields clears both strings.
    ASSERT_TRUE(DecodeSoftwareRequired(offer.data(), offer.size(), fields));
    EXPECT_EQ(fields.strVersion, L"");
    EXPECT_EQ(fields.strUrl, L"");
}

// Every text to be shown leaves the decoder as plain text: no control characters, no
// direction overrides, line breaks only in the SMS body and the error report (an edit box
// and popups of several lines); the fallback stands for a text that nothing is left of. The
// address is left as it came, for the check that refuses it.
TEST(WireDecode, TextsLeaveAsPlainText)
{
    // Each expectation below drops the escape and the final character. In one-line texts, CR LF
    // and the tab each become one space. The SMS body and the error report keep a single LF for
    // the CR LF. A sender with nothing left takes "Withheld", and a missed-call caller with
    // nothing left takes the fallback passed in.
    const std::string dirty = "\xE2\x80\xAE"
                              "exe.txt\x1B\r\nline 2\tend\xC2\x85";  // U+202E ... U+0085
    std::vector<uint8_t> sms = MakeMessage(MsgSmsReceived);
    PutText(sms, SmsReceivedLayout::Time, dirty);
    PutText(sms, SmsReceivedLayout::Sender, "\xE2\x81\xA6\x07\r\n");
    PutText(sms, SmsReceivedLayout::Text, dirty);
    EXPECT_EQ(SmsTime(sms.data(), sms.size()), L"exe.txt line 2 end");
    EXPECT_EQ(SmsSender(sms.data(), sms.size()), L"Withheld");
    EXPECT_EQ(SmsText(sms.data(), sms.size()), L"exe.txt\nline 2 end");

    std::vector<uint8_t> missed = MakeMessage(MsgMissedCall);
    PutText(missed, MissedCallLayout::Time, dirty);
    PutText(missed, MissedCallLayout::Caller, "\x01\x02");
    EXPECT_EQ(MissedCallTime(missed.data(), missed.size()), L"exe.txt line 2 end");
    EXPECT_EQ(MissedCallCaller(missed.data(), missed.size(), L"FB"), L"FB");

    std::vector<uint8_t> call = MakeMessage(MsgIncomingCall);
    PutText(call, IncomingCallLayout::Caller, dirty);
    std::wstring strCaller;
    ASSERT_TRUE(DecodeIncomingCall(call.data(), call.size(), L"FB", strCaller));
    EXPECT_EQ(strCaller, L"exe.txt line 2 end");

    std::vector<uint8_t> reg = MakeMessage(MsgRegistrationState);
    PutText(reg, RegistrationStateLayout::Operator, dirty);
    RegistrationStateFields fields;
    ASSERT_TRUE(DecodeRegistrationState(reg.data(), reg.size(), fields));
    EXPECT_EQ(fields.strOperator, L"exe.txt line 2 end");

    std::vector<uint8_t> error = MakeMessage(MsgErrorReport);
    PutText(error, ErrorReportLayout::Text, dirty);
    std::wstring strError;
    ASSERT_TRUE(DecodeErrorReport(error.data(), error.size(), strError));
    EXPECT_EQ(strError, L"exe.txt\nline 2 end");

    std::vector<uint8_t> offer = MakeMessage(MsgSoftwareRequired);
    PutText(offer, SoftwareRequiredLayout::Version, dirty);
    PutText(offer, SoftwareRequiredLayout::Url, "http://host/a\x01\xE2\x80\xAE.exe");
    SoftwareRequiredFields offerFields;
    ASSERT_TRUE(DecodeSoftwareRequired(offer.data(), offer.size(), offerFields));
    EXPECT_EQ(offerFields.strVersion, L"exe.txt line 2 end");
    // The URL keeps its control byte and override character as they came, unlike every other text.
    EXPECT_EQ(offerFields.strUrl, L"http://host/a\x01\x202E.exe");
}

// A buffer shorter than its type is never read; each decoder gets one byte less than its
// size in a block of exactly that many bytes.
TEST(WireDecode, ShortBufferIsNotRead)
{
    // A block one byte short of its type's size; no type used here has size 0.
    auto Short = [](MsgType nType) { return std::vector<uint8_t>(MsgTotalSize(nType) - 1u, 'Z'); };
    int32_t nValue = 0;
    std::wstring str;
    RegistrationStateFields reg;
    ConnectedUsersFields users;
    SoftwareRequiredFields offer;
    std::vector<uint8_t> b;
    b = Short(MsgConnectionState);
    EXPECT_FALSE(DecodeConnectionState(b.data(), b.size(), nValue));
    b = Short(MsgSmsReceived);
    // The SMS and missed-call readers have no success flag: on a short buffer they return an empty
    // string, not the fallback, and an id of 0.
    EXPECT_EQ(SmsSender(b.data(), b.size()), L"");
    EXPECT_EQ(SmsId(b.data(), b.size()), 0u);
    b = Short(MsgIncomingCall);
    EXPECT_FALSE(DecodeIncomingCall(b.data(), b.size(), L"FB", str));
    b = Short(MsgMissedCall);
    EXPECT_EQ(MissedCallCaller(b.data(), b.size(), L"FB"), L"");
    EXPECT_EQ(MissedCallId(b.data(), b.size()), 0u);
    b = Short(MsgRegistrationState);
    EXPECT_FALSE(DecodeRegistrationState(b.data(), b.size(), reg));
    b = Short(MsgSignalStrength);
    EXPECT_FALSE(DecodeSignalStrength(b.data(), b.size(), nValue));
    b = Short(MsgConnectedUsers);
    EXPECT_FALSE(DecodeConnectedUsers(b.data(), b.size(), users));
    b = Short(MsgErrorReport);
    EXPECT_FALSE(DecodeErrorReport(b.data(), b.size(), str));
    b = Short(MsgSoftwareRequired);
    EXPECT_FALSE(DecodeSoftwareRequired(b.data(), b.size(), offer));
    b = Short(MsgLiveUpdateStatus);
    EXPECT_FALSE(DecodeLiveUpdateStatus(b.data(), b.size(), nValue));
}

}  // namespace
