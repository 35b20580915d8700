// CSockClient: framing of the received stream, the checks on each message, the dispatch to
// the owner, the link-loss paths, and re-entry from inside a receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "link/LinkDriver.h"
#include "link/RouterEvents.h"
#include "link/SockClient.h"
#include "link/WireProtocol.h"
#include "tests/native/FakeAsyncSocket.h"
#include "tests/native/LogCapture.h"

namespace {

using Bytes_t = std::vector<uint8_t>;

// A message with header length nHeaderLength and nSize bytes in all, the rest 'Z'.
Bytes_t Message(uint8_t nType, size_t nSize, uint16_t nHeaderLength, uint8_t nVersion = 1)
{
    // Header bytes are written only where nSize has room, so messages of one to three bytes carry
    // a truncated header. The header length may differ from nSize to trigger the size checks.
    Bytes_t msg(nSize, 'Z');
    if (nSize >= 1)
        msg[0] = static_cast<uint8_t>(nHeaderLength >> 8);
    if (nSize >= 2)
        msg[1] = static_cast<uint8_t>(nHeaderLength);
    if (nSize >= 3)
        msg[2] = nType;
    if (nSize >= 4)
        msg[3] = nVersion;
    return msg;
}

// A well-formed message of its type: header length and real size are both MsgTotalSize(nType),
// with protocol version 1.
Bytes_t Message(MsgType nType)
{
    return Message(nType, MsgTotalSize(nType), MsgTotalSize(nType));
}

Bytes_t WithByte(Bytes_t msg, size_t nOffset, uint8_t nValue)
{
    msg[nOffset] = nValue;
    return msg;
}

Bytes_t WithText(Bytes_t msg, const WireTextField& field, const std::string& text)
{
    // Length fields are one or two bytes wide, the two-byte form big-endian. The text bytes go
    // into the area unchanged, and the rest stays 'Z'.
    if (field.nLengthBytes == 1) {
        msg[field.nLengthOffset] = static_cast<uint8_t>(text.size());
    } else {
        msg[field.nLengthOffset] = static_cast<uint8_t>(text.size() >> 8);
        msg[field.nLengthOffset + 1] = static_cast<uint8_t>(text.size());
    }
    std::copy(text.begin(), text.end(), msg.begin() + static_cast<std::ptrdiff_t>(field.nAreaOffset));
    return msg;
}

// Takes bytes from nFrom up to but not including nTo, so Slice(m, 0, 20) and Slice(m, 20, 48)
// split a 48-byte message with nothing lost or repeated.
Bytes_t Slice(const Bytes_t& bytes, size_t nFrom, size_t nTo)
{
    return Bytes_t(bytes.begin() + static_cast<std::ptrdiff_t>(nFrom),
                   bytes.begin() + static_cast<std::ptrdiff_t>(nTo));
}

Bytes_t Join(std::initializer_list<Bytes_t> parts)
{
    Bytes_t all;
    for (const Bytes_t& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes_t Signal(uint8_t nLevel)
{
    return WithByte(Message(MsgSignalStrength), SignalStrengthLayout::Level, nLevel);
}

// The registration message is 48 bytes of type 5. The spaces on both sides of the operator must be
// trimmed by the time the owner sees it.
Bytes_t Registration()
{
    Bytes_t msg = Message(MsgRegistrationState);
    msg[RegistrationStateLayout::CsState] = 2;
    msg[RegistrationStateLayout::PsState] = 7;
    msg[RegistrationStateLayout::Technology] = 5;
    return WithText(msg, RegistrationStateLayout::Operator, " Tessanet ");
}

Bytes_t SoftwareRequired()
{
    return WithText(WithText(Message(MsgSoftwareRequired), SoftwareRequiredLayout::Version, "2.1"),
                    SoftwareRequiredLayout::Url, "http://127.0.0.1/n.exe");
}

// Numbering restarts with each receive, so the second part of a split message is logged again as
// message 1.
const wchar_t kProcessing1[] = L"CSockClient::ProcessReceivedData, processing message 1.";
const wchar_t kProcessing2[] = L"CSockClient::ProcessReceivedData, processing message 2.";
const wchar_t kComplete[] = L"CSockClient::ProcessReceivedData, complete messages.";
const wchar_t kTooSmall[] = L"CSockClient::ProcessMessage, NOK: message is too small, ignored.";

// The type appears in decimal, as TypeLine(6) for a signal strength message.
std::wstring TypeLine(int nType)
{
    return L"CSockClient::ProcessMessage, message of type " + std::to_wstring(nType) + L" to be processed.";
}

// The quotes make leading or trailing white space in a reported text visible in a failed
// comparison.
std::wstring Text(const std::wstring& s)
{
    return L"\"" + s + L"\"";
}

// Records every call as one line of text, in order.
class CRecordingOwner : public IRouterEvents {
public:
    void SetConnectionState(int32_t nState) override { Add(L"SetConnectionState(" + N(nState) + L")"); }
    // The id is read with SmsId from the bytes the client passes on, so a wrong offset or byte
    // order shows up as a wrong number.
    void ProcessReceivedSmsMessage(const uint8_t* pMessage, uint32_t nLength) override
    {
        Add(L"ProcessReceivedSmsMessage(" + N(nLength) + L", id " + N(SmsId(pMessage, nLength)) + L")");
    }
    void ReportCall(const std::wstring& strCaller) override { Add(L"ReportCall(" + Text(strCaller) + L")"); }
    void ProcessMissedCallMessage(const uint8_t* pMessage, uint32_t nLength) override
    {
        Add(L"ProcessMissedCallMessage(" + N(nLength) + L", id " + N(MissedCallId(pMessage, nLength)) + L")");
    }
    void SetRegistrationState(int32_t nCS, int32_t nPS, int32_t nTechnology, const std::wstring& strOperator) override
    {
        Add(L"SetRegistrationState(" + N(nCS) + L", " + N(nPS) + L", " + N(nTechnology) + L", " + Text(strOperator) +
            L")");
    }
    void SetSignalStrength(int32_t nLevel) override { Add(L"SetSignalStrength(" + N(nLevel) + L")"); }
    void SetConnectedUsersCount(int32_t nKind, int32_t nCount) override
    {
        Add(L"SetConnectedUsersCount(" + N(nKind) + L", " + N(nCount) + L")");
    }
    void ReportError(const std::wstring& strText) override { Add(L"ReportError(" + Text(strText) + L")"); }
    void ReportSoftwareRequired(const std::wstring& strVersion, const std::wstring& strUrl) override
    {
        Add(L"ReportSoftwareRequired(" + Text(strVersion) + L", " + Text(strUrl) + L")");
    }
    void ReportLiveUpdateStatus(int32_t nStatus) override { Add(L"ReportLiveUpdateStatus(" + N(nStatus) + L")"); }
    // m_bConnected mirrors the last value passed in, so IsRouterConnected answers with what the
    // client last reported.
    void SetRouterConnected(bool bConnected) override
    {
        Add(bConnected ? L"SetRouterConnected(true)" : L"SetRouterConnected(false)");
        m_bConnected = bConnected;
    }
    bool IsRouterConnected() const override { return m_bConnected; }
    void ReportReceiveError(const std::wstring& strText) override
    {
        Add(L"ReportReceiveError(" + Text(strText) + L")");
    }

    // Calls appear in the order they were made, including calls made from inside another call.
    std::vector<std::wstring> m_calls;
    bool m_bConnected = false;
    // Runs once, inside the first call: what a modal loop opened there would deliver.
    std::function<void()> m_pfnInFirstCall;

private:
    template <typename T>
    static std::wstring N(T n)
    {
        return std::to_wstring(n);
    }
    // std::exchange takes the hook out before it runs, so a call made from inside the hook finds
    // it empty and the hook runs only once.
    void Add(std::wstring call)
    {
        m_calls.push_back(std::move(call));
        if (m_pfnInFirstCall)
            std::exchange(m_pfnInFirstCall, nullptr)();
    }
};

class SockClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FakeSocket() is shared state, reset here so that queued receives and close counts from
        // one test cannot reach the next.
        FakeSocket() = {};
        // A fixed clock lets tests compare m_tLastMessage with g_tNow exactly. TearDown puts back
        // the previous clock function.
        g_tNow = 1700000000;
        m_pfnPreviousNow = CSockClient::s_pfnNow;
        CSockClient::s_pfnNow = &FakeNow;
        // Create must succeed before any event is delivered, since the drop tests compare
        // m_hSocket with kInvalidSocketHandle.
        ASSERT_TRUE(m_client.Create(0, kSocketStream, kSocketAllEvents, nullptr));
    }
    void TearDown() override { CSockClient::s_pfnNow = m_pfnPreviousNow; }

    // One OnReceive per chunk, each chunk a separate arrival.
    void Deliver(const std::vector<Bytes_t>& chunks)
    {
        // The fake hands back queued chunks in order, one per receive. Each chunk is therefore one
        // arrival, even if it holds several messages or only part of one.
        for (const Bytes_t& chunk : chunks) {
            FakeSocket().receives.push_back(Bytes(chunk));
            m_client.OnReceive(0);
        }
    }

    // The log without the hexadecimal dumps of OnReceive.
    static std::vector<std::wstring> LinesWithoutDumps()
    {
        // rfind at position 0 tests for the prefix only, dropping every OnReceive dump line.
        std::vector<std::wstring> lines;
        for (const std::wstring& line : g_lines)
            if (line.rfind(L"CSockClient::OnReceive: ", 0) != 0)
                lines.push_back(line);
        return lines;
    }

    CRecordingOwner m_owner;
    // m_client is declared after m_owner, so the owner exists when the client is built and is
    // destroyed after it.
    CSockClient m_client{&m_owner};

private:
    CSockClient::NowFn m_pfnPreviousNow = nullptr;
    // The capture fills g_lines at level 1 for every test, so detail lines appear unless a test
    // lowers the level.
    CLogCapture m_log{1};
};

// ---------------------------------------------------------------------------------------
// Framing and checks, through the socket: what arrives, what is logged, what is called.

struct DeliveryCase {
    const char* pszName;
    std::vector<Bytes_t> chunks;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> calls;
    int32_t nLeft;      // m_nReceived afterwards
    bool bStamped;      // m_tLastMessage set to now
    bool bLinkDropped;  // the socket closed
};

// One case a row, as the table reads best.
// clang-format off
const DeliveryCase kDeliveryCases[] = {
    {"TwoMessagesInOneReceive",
     {Join({Signal(3), WithByte(Message(MsgConnectionState), ConnectionStateLayout::State, 3)})},
     {kProcessing1, TypeLine(6), kProcessing2, TypeLine(1), kComplete},
     {L"SetSignalStrength(3)", L"SetConnectionState(3)"},
     0, true, false},
    {"RegistrationIn20Then28Bytes",
     {Slice(Registration(), 0, 20), Slice(Registration(), 20, 48)},
     {kProcessing1, L"CSockClient::ProcessReceivedData, incomplete message 1, left 20 bytes.",
      kProcessing1, TypeLine(5), kComplete},
     {L"SetRegistrationState(2, 7, 5, \"Tessanet\")"},
     0, true, false},
    {"SingleByteStaysForLater",
     {{0x00}},
     {L"CSockClient::ProcessReceivedData, incomplete message 0, left 1 bytes."},
     {},
     1, false, false},
    {"Version2SkippedByItsLength",
     {Join({Message(MsgSignalStrength, 6, 6, 2), Signal(4)})},
     {kProcessing1, L"CSockClient::ProcessMessage, NOK: unsupported protocol (2).", kProcessing2, TypeLine(6),
      kComplete},
     {L"SetSignalStrength(4)"},
     0, true, false},
    {"SevenByteSignalNamesTheRequiredSize",
     {Message(MsgSignalStrength, 7, 7)},
     {kProcessing1,
      L"CSockClient::ProcessMessage, NOK: message type (6) and message size (6) mismatch, ignored.", kComplete},
     {},
     0, false, false},
    {"Type12Skipped",
     {Join({Message(12, 6, 6), Signal(1)})},
     {kProcessing1, L"CSockClient::ProcessMessage, NOK: unknown type (12), ignored.", kProcessing2, TypeLine(6),
      kComplete},
     {L"SetSignalStrength(1)"},
     0, true, false},
    // Length 1 skips one byte only: the next header starts at the length's low byte, here
    // the first byte of a 478-byte (0x01DE) message.
    {"HeaderLength1SkipsOneByte",
     {Join({{0x00}, SoftwareRequired()})},
     {kProcessing1, kTooSmall, kProcessing2, TypeLine(10), kComplete},
     {L"ReportSoftwareRequired(\"2.1\", \"http://127.0.0.1/n.exe\")"},
     0, true, false},
    {"HeaderLength2SkipsTwoBytes",
     {Join({{0x00, 0x02}, Signal(2)})},
     {kProcessing1, kTooSmall, kProcessing2, TypeLine(6), kComplete},
     {L"SetSignalStrength(2)"},
     0, true, false},
    {"HeaderLength3SkipsThreeBytes",
     {Join({{0x00, 0x03, 0x06}, Signal(5)})},
     {kProcessing1, kTooSmall, kProcessing2, TypeLine(6), kComplete},
     {L"SetSignalStrength(5)"},
     0, true, false},
    // The buffer fills, the next receive asks for nothing and gets nothing: link dropped.
    {"Header5000FillsTheBufferAndDropsTheLink",
     {Join({Message(MsgSignalStrength, 4, 5000), Bytes_t(2000, 0)}), Bytes_t(2092, 0), Bytes_t(10, 0)},
     {kProcessing1, L"CSockClient::ProcessReceivedData, incomplete message 1, left 2004 bytes.", kProcessing1,
      L"CSockClient::ProcessReceivedData, incomplete message 1, left 4096 bytes."},
     {L"SetRouterConnected(false)"},
     0, false, true},
    // Length 0 cannot be skipped: what came before it counts, the rest goes with the link.
    {"HeaderLength0DropsTheLink",
     {Join({Signal(3), {0x00, 0x00, 0x06, 0x01}, Signal(4)})},
     {kProcessing1, TypeLine(6), kProcessing2, kTooSmall},
     {L"SetSignalStrength(3)", L"SetRouterConnected(false)"},
     0, true, true},
    {"RouterClosesTheConnection",
     {Bytes_t()},
     {},
     {L"SetRouterConnected(false)"},
     0, false, true},
};
// clang-format on

void PrintTo(const DeliveryCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class SockClientDeliveryTest : public SockClientTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(SockClientDeliveryTest, LogsAndCalls)
{
    const DeliveryCase& c = GetParam();
    // m_tLastMessage starts at 5. A case that handles no message must leave it at 5, while any
    // handled message stamps g_tNow.
    m_client.m_tLastMessage = 5;
    Deliver(c.chunks);

    EXPECT_EQ(LinesWithoutDumps(), c.lines);
    EXPECT_EQ(m_owner.m_calls, c.calls);
    EXPECT_EQ(m_client.m_nReceived, c.nLeft);
    EXPECT_EQ(m_client.m_tLastMessage, c.bStamped ? g_tNow : 5);
    EXPECT_EQ(FakeSocket().nCloseCalls, c.bLinkDropped ? 1 : 0);
    // A dropped link shows in two ways: one Close on the fake, and m_hSocket reset to
    // kInvalidSocketHandle.
    EXPECT_EQ(m_client.m_hSocket == kInvalidSocketHandle, c.bLinkDropped);
}

// The generator names each test after pszName, so every name must be a valid test name, with no
// spaces.
INSTANTIATE_TEST_SUITE_P(Framing, SockClientDeliveryTest, ::testing::ValuesIn(kDeliveryCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

// A lone byte is too little even for the header length. It waits in the buffer until the other
// five bytes of the signal message arrive.
TEST_F(SockClientTest, SingleByteIsKeptAndCompletedByTheNextReceive)
{
    const Bytes_t msg = Signal(2);
    Deliver({Bytes_t(msg.begin(), msg.begin() + 1), Bytes_t(msg.begin() + 1, msg.end())});
    EXPECT_EQ(m_owner.m_calls, std::vector<std::wstring>{L"SetSignalStrength(2)"});
    EXPECT_EQ(m_client.m_nReceived, 0);
}

TEST_F(SockClientTest, ReceiveAsksForTheFreeRoomOfTheBuffer)
{
    const Bytes_t msg = Registration();
    Deliver({Bytes_t(msg.begin(), msg.begin() + 20), Bytes_t(msg.begin() + 20, msg.end())});
    // Each receive asks for the free room in the buffer: 4096 when it is empty, then 4096 - 20 =
    // 4076 while 20 bytes of the registration are held.
    EXPECT_EQ(FakeSocket().receiveLengths, (std::vector<int>{4096, 4076}));
}

TEST_F(SockClientTest, RemainderMovesToTheFront)
{
    const Bytes_t second = Signal(4);
    // Signal(1) is handled and the 3 bytes of Signal(4) after it are left over. They must be
    // copied to the front of m_receiveBuffer, where the next receive appends the other 3.
    Deliver({Join({Signal(1), Bytes_t(second.begin(), second.begin() + 3)})});
    EXPECT_EQ(g_lines.back(), L"CSockClient::ProcessReceivedData, incomplete message 2, left 3 bytes.");
    EXPECT_EQ(Bytes_t(m_client.m_receiveBuffer, m_client.m_receiveBuffer + 3),
              Bytes_t(second.begin(), second.begin() + 3));
    Deliver({Bytes_t(second.begin() + 3, second.end())});
    EXPECT_EQ(m_owner.m_calls, (std::vector<std::wstring>{L"SetSignalStrength(1)", L"SetSignalStrength(4)"}));
}

// ---------------------------------------------------------------------------------------
// The hexadecimal dump of each receive and the level-1 filter.

TEST_F(SockClientTest, ReceiveIsDumpedInHexadecimal)
{
    // The dump gives the byte count, a comma, and each byte as two upper-case hexadecimal digits.
    // The second receive's dump is searched for because other lines come between the two dumps.
    Deliver({{0x00, 0x06, 0x01}, {0xAB, 0xCD, 0xEF}});
    ASSERT_GE(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], L"CSockClient::OnReceive: 3,000601");
    EXPECT_NE(std::find(g_lines.begin(), g_lines.end(), L"CSockClient::OnReceive: 3,ABCDEF"), g_lines.end());
}

TEST_F(SockClientTest, FullBufferIsDumpedWhole)
{
    // A 5000-byte header length fills the 4096-byte buffer in one receive. The dump starts with
    // 1388, which is 5000 in hexadecimal, then 06, the signal strength type.
    Deliver({Join({Message(MsgSignalStrength, 4, 5000), Bytes_t(4092, 0xA5)})});
    ASSERT_GE(g_lines.size(), 1u);
    std::wstring expected = L"CSockClient::OnReceive: 4096,138806";
    expected += L"01";  // version byte
    for (int i = 0; i < 4092; ++i)
        expected += L"A5";
    EXPECT_EQ(g_lines[0], expected);
}

TEST_F(SockClientTest, DetailLinesNeedLevel1ButWarningsDoNot)
{
    // At level 0 the dumps, the processing lines and the incomplete-message line for the trailing
    // byte all vanish. Only the unsupported-protocol warning stays, and the first signal is still
    // handled.
    XLogSetLevel(0);
    Deliver({Join({Signal(3), Message(MsgSignalStrength, 6, 6, 2), {0x00}})});
    EXPECT_EQ(g_lines, std::vector<std::wstring>{L"CSockClient::ProcessMessage, NOK: unsupported protocol (2)."});
    EXPECT_EQ(m_owner.m_calls, std::vector<std::wstring>{L"SetSignalStrength(3)"});
}

// ---------------------------------------------------------------------------------------
// Checks of ProcessMessage in their order, called directly (the framer always passes the
// header's own length, so some of them are reachable only this way).

struct CheckCase {
    const char* pszName;
    Bytes_t message;
    uint32_t nLength;  // 0: the message's size
    std::wstring line;
};

// Each case fails one check and passes every check before it, which shows the order. A bad header
// length is reported before a bad version 9, a bad version 0 before unknown type 0, and unknown
// type 12 before any size check.
const CheckCase kCheckCases[] = {
    {"HeaderAndSizeMismatch", Message(MsgSignalStrength, 6, 8), 0,
     L"CSockClient::ProcessMessage, NOK: header message size (8) and message size (6) mismatch, ignored."},
    {"HeaderCheckedBeforeVersion", Message(MsgSignalStrength, 6, 7, 9), 0,
     L"CSockClient::ProcessMessage, NOK: header message size (7) and message size (6) mismatch, ignored."},
    {"VersionCheckedBeforeType", Message(0, 6, 6, 0), 0,
     L"CSockClient::ProcessMessage, NOK: unsupported protocol (0)."},
    {"Type0", Message(0, 6, 6), 0, L"CSockClient::ProcessMessage, NOK: unknown type (0), ignored."},
    {"Type255", Message(255, 6, 6), 0, L"CSockClient::ProcessMessage, NOK: unknown type (255), ignored."},
    {"TypeCheckedBeforeSize", Message(12, 886, 886), 0,
     L"CSockClient::ProcessMessage, NOK: unknown type (12), ignored."},
    {"SmsOneByteShort", Message(MsgSmsReceived, 885, 885), 0,
     L"CSockClient::ProcessMessage, NOK: message type (2) and message size (886) mismatch, ignored."},
    {"LiveUpdateOneByteLong", Message(MsgLiveUpdateStatus, 6, 6), 0,
     L"CSockClient::ProcessMessage, NOK: message type (11) and message size (5) mismatch, ignored."},
    {"ThreeBytes", Message(MsgSignalStrength, 6, 6), 3, kTooSmall},
};

void PrintTo(const CheckCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class SockClientCheckTest : public SockClientTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SockClientCheckTest, FailingCheckLogsAndDoesNothingElse)
{
    // 885 bytes is one short of the SMS type's 886, and 6 is one over the live-update status's 5.
    // The log names the size the type requires, not the size received.
    const CheckCase& c = GetParam();
    m_client.m_tLastMessage = 5;
    // A zero nLength means the whole buffer. ThreeBytes passes 3 for a six-byte buffer, so only
    // the length is too small.
    m_client.ProcessMessage(c.message.data(), c.nLength != 0 ? c.nLength : static_cast<uint32_t>(c.message.size()));
    EXPECT_EQ(g_lines, std::vector<std::wstring>{c.line});
    EXPECT_TRUE(m_owner.m_calls.empty());
    // A failed check never stamps the time.
    EXPECT_EQ(m_client.m_tLastMessage, 5);
}

INSTANTIATE_TEST_SUITE_P(Checks, SockClientCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(SockClientTest, NullMessageIsAnError)
{
    // Even at level 3, a null message yields the single error line and nothing else.
    XLogSetLevel(3);
    m_client.ProcessMessage(nullptr, 6);
    EXPECT_EQ(g_lines, std::vector<std::wstring>{L"CSockClient::ProcessMessage, NOK: NULL, ignored."});
    EXPECT_TRUE(m_owner.m_calls.empty());
}

// ---------------------------------------------------------------------------------------
// Dispatch: every type reaches its receiver with the fields from their own places.

struct DispatchCase {
    const char* pszName;
    Bytes_t message;
    std::vector<std::wstring> calls;
};

// The id bytes are 01 02 04 08, which read big-endian as 0x01020408, the 16909320 in the expected
// call.
Bytes_t Sms()
{
    Bytes_t msg = Message(MsgSmsReceived);
    for (int i = 0; i < 4; ++i)
        msg[SmsReceivedLayout::SmsId + i] = static_cast<uint8_t>(0x01 << i);
    return msg;
}

// The id bytes 00 00 00 2A give 42, and the message is 84 bytes long, the length the owner
// receives.
Bytes_t MissedCall()
{
    Bytes_t msg = Message(MsgMissedCall);
    for (int i = 0; i < 3; ++i)
        msg[MissedCallLayout::CallId + i] = 0;
    msg[MissedCallLayout::CallId + 3] = 42;
    return msg;
}

// The connected-users count bytes 01 02 make 258 big-endian. The connection state byte 0xC8
// arrives as 200, unsigned, while the live-update status 0xFE becomes -2, signed. A blank caller
// falls back to Withheld.
const DispatchCase kDispatchCases[] = {
    {"ConnectionState",
     WithByte(Message(MsgConnectionState), ConnectionStateLayout::State, 0xC8),
     {L"SetConnectionState(200)"}},
    {"Sms", Sms(), {L"ProcessReceivedSmsMessage(886, id 16909320)"}},
    {"IncomingCall",
     WithText(Message(MsgIncomingCall), IncomingCallLayout::Caller, "+4930123"),
     {L"ReportCall(\"+4930123\")"}},
    {"IncomingCallWithoutCaller",
     WithText(Message(MsgIncomingCall), IncomingCallLayout::Caller, " \r\n "),
     {L"ReportCall(\"Withheld\")"}},
    {"MissedCall", MissedCall(), {L"ProcessMissedCallMessage(84, id 42)"}},
    {"RegistrationState", Registration(), {L"SetRegistrationState(2, 7, 5, \"Tessanet\")"}},
    {"SignalStrength", Signal(9), {L"SetSignalStrength(9)"}},
    {"ConnectedUsers",
     WithByte(WithByte(WithByte(Message(MsgConnectedUsers), ConnectedUsersLayout::Kind, 2), ConnectedUsersLayout::Count,
                       0x01),
              ConnectedUsersLayout::Count + 1, 0x02),
     {L"SetConnectedUsersCount(2, 258)"}},
    {"KeepAlive", Message(MsgKeepAlive), {}},
    {"ErrorReport",
     WithText(Message(MsgErrorReport), ErrorReportLayout::Text, "SIM locked"),
     {L"ReportError(\"SIM locked\")"}},
    {"SoftwareRequired", SoftwareRequired(), {L"ReportSoftwareRequired(\"2.1\", \"http://127.0.0.1/n.exe\")"}},
    {"LiveUpdateStatusIsSigned",
     WithByte(Message(MsgLiveUpdateStatus), LiveUpdateStatusLayout::Status, 0xFE),
     {L"ReportLiveUpdateStatus(-2)"}},
};

void PrintTo(const DispatchCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class SockClientDispatchTest : public SockClientTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(SockClientDispatchTest, ReachesItsReceiverAndStampsTheTime)
{
    const DispatchCase& c = GetParam();
    // Every case, the keep-alive included, must stamp g_tNow and leave no bytes in the buffer.
    Deliver({c.message});
    EXPECT_EQ(m_owner.m_calls, c.calls);
    EXPECT_EQ(m_client.m_tLastMessage, g_tNow);
    EXPECT_EQ(m_client.m_nReceived, 0);
}

INSTANTIATE_TEST_SUITE_P(Dispatch, SockClientDispatchTest, ::testing::ValuesIn(kDispatchCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

// ---------------------------------------------------------------------------------------
// Connection events.

struct ConnectCase {
    int nErrorCode;
    const wchar_t* pszLine;
    const wchar_t* pszCall;
};

TEST_F(SockClientTest, OnConnectReportsOutcomeDropsLeftoversAndStamps)
{
    // Error code 0 must give SetRouterConnected(true) and 10061 must give
    // SetRouterConnected(false), each with its code in the log line.
    const ConnectCase cases[] = {
        {0, L"CSockClient::OnConnect, 0.", L"SetRouterConnected(true)"},
        {10061, L"CSockClient::OnConnect, 10061.", L"SetRouterConnected(false)"},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.nErrorCode);
        g_lines.clear();
        m_owner.m_calls.clear();
        // m_nReceived is preset to 5 so that each outcome must drop leftover bytes of an earlier
        // link. The time is preset to 0 so that the stamp shows.
        m_client.m_nReceived = 5;
        m_client.m_tLastMessage = 0;
        m_client.OnConnect(c.nErrorCode);
        EXPECT_EQ(g_lines, std::vector<std::wstring>{c.pszLine});
        EXPECT_EQ(m_owner.m_calls, std::vector<std::wstring>{c.pszCall});
        EXPECT_EQ(m_client.m_nReceived, 0);
        EXPECT_EQ(m_client.m_tLastMessage, g_tNow);
        EXPECT_EQ(FakeSocket().nCloseCalls, 0);  // a failed attempt keeps its socket
    }
}

TEST_F(SockClientTest, OnCloseClosesAndReportsTheLoss)
{
    // One log line, one close and one loss report are expected, with no trace of the code passed
    // in.
    m_client.OnClose(10053);
    EXPECT_EQ(g_lines, std::vector<std::wstring>{L"CSockClient::OnClose."});
    EXPECT_EQ(m_owner.m_calls, std::vector<std::wstring>{L"SetRouterConnected(false)"});
    EXPECT_EQ(FakeSocket().nCloseCalls, 1);
    EXPECT_EQ(m_client.m_hSocket, kInvalidSocketHandle);
}

TEST_F(SockClientTest, WouldBlockReceiveHasNoEffect)
{
    // The fake returns error 10035 for this receive. The held byte count and the socket must stay
    // as they were, and nothing is logged.
    FakeSocket().receives.push_back(ReceiveError(10035));
    m_client.m_nReceived = 1;
    m_client.OnReceive(0);
    EXPECT_TRUE(g_lines.empty());
    EXPECT_TRUE(m_owner.m_calls.empty());
    EXPECT_EQ(FakeSocket().nCloseCalls, 0);
    EXPECT_EQ(m_client.m_nReceived, 1);
}

TEST_F(SockClientTest, ReceiveErrorDropsTheLinkThenAsksForTheBox)
{
    int nClosesAtTheLoss = -1;
    // The hook runs inside the first owner call and records the close count at that moment. A
    // count of 1 shows the socket was already closed when the loss was reported.
    m_owner.m_pfnInFirstCall = [&] { nClosesAtTheLoss = FakeSocket().nCloseCalls; };
    m_client.m_nReceived = 3;
    FakeSocket().receives.push_back(ReceiveError(10054));
    m_client.OnReceive(0);
    EXPECT_EQ(m_owner.m_calls,
              (std::vector<std::wstring>{L"SetRouterConnected(false)", L"ReportReceiveError(\"Error occured:\n\")"}));
    EXPECT_EQ(nClosesAtTheLoss, 1);
    EXPECT_EQ(FakeSocket().nCloseCalls, 1);
    EXPECT_EQ(m_client.m_hSocket, kInvalidSocketHandle);
    // The three held bytes go with the link.
    EXPECT_EQ(m_client.m_nReceived, 0);
}

// ---------------------------------------------------------------------------------------
// Re-entry: a modal loop opened inside a receiver would deliver the socket's events there.
// Whatever comes, every message is handled once and the framer touches no bytes that a drop
// or a new connection has taken from it.

struct NestedCase {
    const char* pszName;
    // Runs inside the receiver of the first of two status messages.
    std::function<void(CSockClient&)> pfnInReceiver;
    std::vector<std::wstring> calls;
    std::vector<std::wstring> handledTypes;  // the "message of type" lines, in order
    bool bSocketOpen;
};

Bytes_t ConnectionState3()
{
    return WithByte(Message(MsgConnectionState), ConnectionStateLayout::State, 3);
}

// Each hook runs inside SetSignalStrength(3), while the connection state message still waits in
// the buffer. After a close or a receive error that message is never handled. A keep-alive
// received there is appended behind it and handled after it.
const NestedCase kNestedCases[] = {
    {"KeepAliveIsAppendedAndHandledOnce",
     [](CSockClient& client) {
         FakeSocket().receives.push_back(Bytes(Message(MsgKeepAlive)));
         client.OnReceive(0);
     },
     {L"SetSignalStrength(3)", L"SetConnectionState(3)"},
     {TypeLine(6), TypeLine(1), TypeLine(8)},
     true},
    {"CloseEndsTheLoop",
     [](CSockClient& client) { client.OnClose(0); },
     {L"SetSignalStrength(3)", L"SetRouterConnected(false)"},
     {TypeLine(6)},
     false},
    {"ReceiveErrorEndsTheLoop",
     [](CSockClient& client) {
         FakeSocket().receives.push_back(ReceiveError(10054));
         client.OnReceive(0);
     },
     {L"SetSignalStrength(3)", L"SetRouterConnected(false)", L"ReportReceiveError(\"Error occured:\n\")"},
     {TypeLine(6)},
     false},
    // The old bytes are gone with their connection; the new one's are framed from their start.
    {"NewConnectionIsFramedFromItsStart",
     [](CSockClient& client) {
         client.OnClose(0);
         ASSERT_TRUE(client.Create(0, kSocketStream, kSocketAllEvents, nullptr));
         client.OnConnect(0);
         FakeSocket().receives.push_back(Bytes(Signal(5)));
         client.OnReceive(0);
     },
     {L"SetSignalStrength(3)", L"SetRouterConnected(false)", L"SetRouterConnected(true)", L"SetSignalStrength(5)"},
     {TypeLine(6), TypeLine(6)},
     true},
};

void PrintTo(const NestedCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class SockClientNestedTest : public SockClientTest, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(SockClientNestedTest, HandlesEveryMessageOnceAndKeepsTheBufferSound)
{
    const NestedCase& c = GetParam();
    // The hook goes through m_pfnInFirstCall, so it runs once, inside the first of the two owner
    // calls.
    m_owner.m_pfnInFirstCall = [&] { c.pfnInReceiver(m_client); };
    Deliver({Join({Signal(3), ConnectionState3()})});

    EXPECT_EQ(m_owner.m_calls, c.calls);
    // The "to be processed." lines are counted because a keep-alive makes no owner call and shows
    // only there.
    std::vector<std::wstring> handled;
    for (const std::wstring& line : g_lines)
        if (line.find(L"to be processed.") != std::wstring::npos)
            handled.push_back(line);
    EXPECT_EQ(handled, c.handledTypes);
    EXPECT_EQ(m_client.m_nReceived, 0);
    EXPECT_EQ(m_client.m_hSocket != kInvalidSocketHandle, c.bSocketOpen);
    // All queued receives were consumed, so nothing delivered inside the hook was left unread.
    EXPECT_TRUE(FakeSocket().receives.empty());
}

INSTANTIATE_TEST_SUITE_P(Reentry, SockClientNestedTest, ::testing::ValuesIn(kNestedCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

// A full buffer has no room for a nested receive until the running loop has moved its
// remainder to the front: the bytes are read then, and the link stays up.
TEST_F(SockClientTest, NestedReceiveIntoAFullBufferWaitsForRoom)
{
    // 682 signal messages (4092 bytes) and the first 4 bytes of a keep-alive fill the buffer.
    Bytes_t full;
    // 682 six-byte signals fill 4092 bytes, and the keep-alive's first four bytes bring the total
    // to 4096, the buffer size.
    for (int i = 0; i < 682; ++i)
        full = Join({full, Signal(static_cast<uint8_t>(i % 6))});
    const Bytes_t keepAlive = Message(MsgKeepAlive);
    full = Join({full, Slice(keepAlive, 0, 4)});
    ASSERT_EQ(full.size(), static_cast<size_t>(CSockClient::kBufferSize));

    // Inside the first signal's call the buffer is still full. The nested receive brings the
    // keep-alive's other four bytes and a connection state, which must be read once there is room.
    m_owner.m_pfnInFirstCall = [&] {
        FakeSocket().receives.push_back(Bytes(Join({Slice(keepAlive, 4, 8), ConnectionState3()})));
        m_client.OnReceive(0);
    };
    Deliver({full});

    // 682 signals and one connection state make 683 calls. The keep-alive adds no call, so its
    // type line is counted instead.
    ASSERT_EQ(m_owner.m_calls.size(), 683u);
    EXPECT_EQ(m_owner.m_calls.back(), L"SetConnectionState(3)");
    EXPECT_EQ(std::count(g_lines.begin(), g_lines.end(), TypeLine(8)), 1);
    EXPECT_EQ(m_client.m_nReceived, 0);
    EXPECT_NE(m_client.m_hSocket, kInvalidSocketHandle);
    EXPECT_TRUE(FakeSocket().receives.empty());
}

TEST_F(SockClientTest, DestructionClosesAnOpenSocket)
{
    {
        CSockClient client(&m_owner);
        ASSERT_TRUE(client.Create(0, kSocketStream, kSocketAllEvents, nullptr));
    }
    // Destroying the client closes its socket once and reports nothing to the owner.
    EXPECT_EQ(FakeSocket().nCloseCalls, 1);
    EXPECT_TRUE(m_owner.m_calls.empty());
}

}  // namespace
