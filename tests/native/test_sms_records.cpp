// The SMS and missed-call records and their lists: display texts with their labels and
// fallbacks, ids in host order, newest-first chains, the SMS page counter and its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AppString.h"
#include "link/WireProtocol.h"
#include "logic/alerts/MissedCall.h"
#include "logic/alerts/MissedCallList.h"
#include "logic/alerts/SmsMessage.h"
#include "logic/alerts/SmsMessageList.h"

namespace {

// A message of exactly its type's size (a sanitizer build sees any read past its end),
// preset to 'Z' so that a read beyond a field's used bytes shows in the text.
std::vector<uint8_t> MakeMessage(MsgType nType)
{
    std::vector<uint8_t> msg(MsgTotalSize(nType), 'Z');
    // The header's total length goes in big-endian, high byte first: an 886-byte message gets 0x03
    // then 0x76, since 886 is 0x0376.
    msg[WireHeader::TotalLength] = static_cast<uint8_t>(msg.size() >> 8);
    msg[WireHeader::TotalLength + 1] = static_cast<uint8_t>(msg.size());
    msg[WireHeader::Type] = nType;
    msg[WireHeader::Version] = WireHeader::ProtocolVersion;
    return msg;
}

// Writes a text field in wire form: a two-byte big-endian length, then the raw bytes at the
// field's area. The area's unused bytes keep their 'Z', so a reader that ignores the length shows
// them.
void PutText(std::vector<uint8_t>& msg, const WireTextField& field, const std::string& text)
{
    // ASSERT_LE returns from this void helper on failure, so a text wider than its area is never
    // copied past it.
    ASSERT_LE(text.size(), static_cast<size_t>(field.nAreaWidth));
    msg[field.nLengthOffset] = static_cast<uint8_t>(text.size() >> 8);
    msg[field.nLengthOffset + 1] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), msg.begin() + static_cast<ptrdiff_t>(field.nAreaOffset));
}

// Writes nValue big-endian. For 0x01020304 the loop shifts by 24, 16, 8 and 0 and stores 01 02 03
// 04 from nOffset on.
void PutU32(std::vector<uint8_t>& msg, size_t nOffset, uint32_t nValue)
{
    for (size_t i = 0; i < 4; ++i)
        msg[nOffset + i] = static_cast<uint8_t>(nValue >> (24 - 8 * i));
}

// The defaults give a plain record, so the id-only helpers and the text cases share one builder.
std::vector<uint8_t> MakeSms(uint32_t nId, const std::string& time = "01.02.09 10:15",
                             const std::string& sender = "+491701234", const std::string& text = "Hi")
{
    std::vector<uint8_t> msg = MakeMessage(MsgSmsReceived);
    PutText(msg, SmsReceivedLayout::Time, time);
    PutText(msg, SmsReceivedLayout::Sender, sender);
    PutText(msg, SmsReceivedLayout::Text, text);
    PutU32(msg, SmsReceivedLayout::SmsId, nId);
    return msg;
}

std::vector<uint8_t> MakeMissedCall(uint32_t nId, const std::string& time = "01.02.09 10:15",
                                    const std::string& caller = "+491701234")
{
    std::vector<uint8_t> msg = MakeMessage(MsgMissedCall);
    PutText(msg, MissedCallLayout::Time, time);
    PutText(msg, MissedCallLayout::Caller, caller);
    PutU32(msg, MissedCallLayout::CallId, nId);
    return msg;
}

// Each message is built, handed over by pointer and size, and destroyed once Add returns. The
// lists must therefore keep their own copies, as the copy tests below check for single records.
template <class TList, class TMake>
void AddAll(TList& list, const std::vector<uint32_t>& ids, TMake make)
{
    for (uint32_t nId : ids) {
        const std::vector<uint8_t> msg = make(nId);
        list.Add(msg.data(), msg.size());
    }
}

// These are one-argument makers for AddAll and ExpectNewestKept, because a function pointer to
// MakeSms would not carry its default arguments.
std::vector<uint8_t> MakeSmsWithId(uint32_t nId)
{
    return MakeSms(nId);
}

std::vector<uint8_t> MakeMissedCallWithId(uint32_t nId)
{
    return MakeMissedCall(nId);
}

// The chain from the newest along m_pOlder holds the ids in order, and m_pNewer leads
// back from the oldest the same way.
template <class TRecord>
void ExpectChain(const TRecord* pNewest, const std::vector<uint32_t>& newestFirst)
{
    // The newest record has no newer neighbour. Without this check the walk below could start
    // mid-chain and still pass.
    ASSERT_NE(pNewest, nullptr);
    EXPECT_EQ(pNewest->m_pNewer, nullptr);
    std::vector<uint32_t> ids;
    const TRecord* pOldest = nullptr;
    for (const TRecord* p = pNewest; p != nullptr; p = p->m_pOlder) {
        ids.push_back(p->GetId());
        pOldest = p;
    }
    EXPECT_EQ(ids, newestFirst);
    // Walking back along m_pNewer from the last record reached must give the reverse order, so
    // both links of every pair agree.
    std::vector<uint32_t> oldestFirst;
    for (const TRecord* p = pOldest; p != nullptr; p = p->m_pNewer)
        oldestFirst.push_back(p->GetId());
    EXPECT_EQ(oldestFirst, std::vector<uint32_t>(newestFirst.rbegin(), newestFirst.rend()));
}

// ---- SMS record texts ----

struct SmsTextCase {
    // pszName only labels failures. time, sender and text go on the wire as UTF-8 bytes, and the
    // three wide strings are the expected display texts.
    const char* pszName;
    std::string time, sender, text;
    std::wstring strReceived, strSender, strText;
};

// "all empty" shows that the received label keeps its trailing space with no time after it. An
// empty or blank sender falls back to Withheld, and an empty text stays empty.
const SmsTextCase kSmsTextCases[] = {
    {"plain", "01.02.09 10:15", "+491701234", "See you at 8", L"Received 01.02.09 10:15", L"From: +491701234",
     L"See you at 8"},
    {"all empty", "", "", "", L"Received ", L"From: Withheld", L""},
    {"blank sender", "10:15", "  \t ", "x", L"Received 10:15", L"From: Withheld", L"x"},
    {"outer white space trimmed, inner kept", " \t10:15 \r\n", "\n Anna  Maria \t", "\r\n line 1\nline 2 \t",
     L"Received 10:15", L"From: Anna  Maria", L"line 1\nline 2"},
    // Texts stay in UTF-16 code units: one letter outside the basic plane is two units.
    {"non-ASCII", "10:15", "J\xC3\xB6rg", "\xF0\x9F\x98\x80!", L"Received 10:15", L"From: J\u00F6rg",
     std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), L'!'}},
};

class SmsRecordTexts : public ::testing::TestWithParam<SmsTextCase> {};

TEST_P(SmsRecordTexts, LabelsAndFallbacks)
{
    const SmsTextCase& c = GetParam();
    const std::vector<uint8_t> msg = MakeSms(1, c.time, c.sender, c.text);
    const CSmsMessage record(msg.data(), msg.size());
    // Streaming pszName into each expectation names the failing case, since the parameter index
    // alone is hard to read.
    EXPECT_EQ(record.GetReceivedText(), c.strReceived) << c.pszName;
    EXPECT_EQ(record.GetSenderText(), c.strSender) << c.pszName;
    EXPECT_EQ(record.GetMessageText(), c.strText) << c.pszName;
}

INSTANTIATE_TEST_SUITE_P(Cases, SmsRecordTexts, ::testing::ValuesIn(kSmsTextCases));

TEST(SmsRecord, KeepsItsOwnCopyAndReadsTheIdInHostOrder)
{
    // The buffer is overwritten with a second SMS after construction, so the texts and id checked
    // below can only come from a copy the constructor made. 0xDEADBEEF goes on the wire high byte
    // first and must come back as the same host value.
    std::vector<uint8_t> msg = MakeSms(0xDEADBEEF, "10:15", "Anna", "Hello");
    const CSmsMessage record(msg.data(), msg.size());
    msg = MakeSms(2, "11:00", "Bert", "Bye");

    EXPECT_EQ(record.GetId(), 0xDEADBEEFu);
    EXPECT_EQ(record.GetReceivedText(), L"Received 10:15");
    EXPECT_EQ(record.GetSenderText(), L"From: Anna");
    EXPECT_EQ(record.GetMessageText(), L"Hello");
}

TEST(SmsRecord, ShortMessageIsNotReadBeyondItsSize)
{
    // Twenty zero bytes are far shorter than the SMS layout, so the id, sender and text areas all
    // lie past the end. The record must give id 0, Withheld and an empty text without reading
    // there.
    const std::vector<uint8_t> msg(20, 0);
    const CSmsMessage record(msg.data(), msg.size());
    EXPECT_EQ(record.GetId(), 0u);
    EXPECT_EQ(record.GetSenderText(), L"From: Withheld");
    EXPECT_EQ(record.GetMessageText(), L"");
}

// ---- SMS list ----

// Walks m_nCurrent steps from the newest record: the list's own position invariant.
const CSmsMessage* RecordAtCurrentPosition(const CSmsMessageList& list)
{
    // A negative m_nCurrent, as on an empty list, makes no steps and returns m_pNewest. The null
    // check stops the walk if m_nCurrent runs past the chain.
    const CSmsMessage* pRecord = list.m_pNewest;
    for (int32_t i = 0; i < list.m_nCurrent && pRecord != nullptr; ++i)
        pRecord = pRecord->m_pOlder;
    return pRecord;
}

TEST(SmsList, EmptyListShowsNothingAndIgnoresMoves)
{
    // Both moves come before any Add, so they must cope with a null m_pNewest and m_pCurrent.
    CSmsMessageList list;
    list.MoveToNewer();
    list.MoveToOlder();
    EXPECT_EQ(list.GetCounterText(), L"");
    EXPECT_EQ(list.m_pCurrent, nullptr);
    EXPECT_EQ(list.m_pNewest, nullptr);
    EXPECT_EQ(list.m_nCount, 0);
    // -1 is the position of an empty list, one less than the newest record's 0.
    EXPECT_EQ(list.m_nCurrent, -1);
    EXPECT_FALSE(list.Contains(0));
}

enum class SmsStep { Add, Newer, Older };

// After each step, pszCounter is the exact counter text and nCurrentId is the id m_pCurrent must
// hold.
struct SmsPagingStep {
    SmsStep nStep;
    uint32_t nId;  // Add: the new SMS's id; moves: unused
    const wchar_t* pszCounter;
    uint32_t nCurrentId;
};

struct SmsPagingCase {
    const char* pszName;
    std::vector<SmsPagingStep> steps;
};

// The counter reads position over count, with position 1 for the newest. With three SMS, two moves
// older give "3/3" at id 1, and a third move older leaves it there.
const SmsPagingCase kSmsPagingCases[] = {
    {"one SMS: both moves keep it",
     {{SmsStep::Add, 1, L"SMS Messages 1/1", 1},
      {SmsStep::Newer, 0, L"SMS Messages 1/1", 1},
      {SmsStep::Older, 0, L"SMS Messages 1/1", 1}}},
    {"three SMS: to the oldest and back, no wrap at either end",
     {{SmsStep::Add, 1, L"SMS Messages 1/1", 1},
      {SmsStep::Add, 2, L"SMS Messages 1/2", 2},
      {SmsStep::Add, 3, L"SMS Messages 1/3", 3},
      {SmsStep::Newer, 0, L"SMS Messages 1/3", 3},
      {SmsStep::Older, 0, L"SMS Messages 2/3", 2},
      {SmsStep::Older, 0, L"SMS Messages 3/3", 1},
      {SmsStep::Older, 0, L"SMS Messages 3/3", 1},
      {SmsStep::Newer, 0, L"SMS Messages 2/3", 2},
      {SmsStep::Newer, 0, L"SMS Messages 1/3", 3},
      {SmsStep::Newer, 0, L"SMS Messages 1/3", 3}}},
    {"a new SMS while an older one is shown becomes current",
     {{SmsStep::Add, 10, L"SMS Messages 1/1", 10},
      {SmsStep::Add, 20, L"SMS Messages 1/2", 20},
      {SmsStep::Older, 0, L"SMS Messages 2/2", 10},
      {SmsStep::Add, 30, L"SMS Messages 1/3", 30},
      {SmsStep::Older, 0, L"SMS Messages 2/3", 20},
      {SmsStep::Older, 0, L"SMS Messages 3/3", 10}}},
    {"order of arrival, not of ids",
     {{SmsStep::Add, 9, L"SMS Messages 1/1", 9},
      {SmsStep::Add, 3, L"SMS Messages 1/2", 3},
      {SmsStep::Older, 0, L"SMS Messages 2/2", 9}}},
};

class SmsListPaging : public ::testing::TestWithParam<SmsPagingCase> {};

TEST_P(SmsListPaging, CounterAndCurrentAfterEachStep)
{
    const SmsPagingCase& c = GetParam();
    CSmsMessageList list;
    // nAdded counts the Add steps run so far, which is the expected m_nCount while no case reaches
    // kMaxCount.
    int32_t nAdded = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const SmsPagingStep& step = c.steps[i];
        if (step.nStep == SmsStep::Add) {
            const std::vector<uint8_t> msg = MakeSms(step.nId);
            list.Add(msg.data(), msg.size());
            ++nAdded;
        } else if (step.nStep == SmsStep::Newer) {
            list.MoveToNewer();
        } else {
            list.MoveToOlder();
        }
        // The trace is set after the step runs, so a failure names the case and the index of the
        // step just taken.
        SCOPED_TRACE(std::string(c.pszName) + ", step " + std::to_string(i));
        EXPECT_EQ(list.GetCounterText(), step.pszCounter);
        EXPECT_EQ(list.m_nCount, nAdded);
        ASSERT_NE(list.m_pCurrent, nullptr);
        EXPECT_EQ(list.m_pCurrent->GetId(), step.nCurrentId);
        // m_pCurrent and m_nCurrent must name the same record, so a move that updates only one of
        // them fails here.
        EXPECT_EQ(RecordAtCurrentPosition(list), list.m_pCurrent);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SmsListPaging, ::testing::ValuesIn(kSmsPagingCases));

TEST(SmsList, ChainIsNewestFirstWhateverTheIds)
{
    CSmsMessageList list;
    // Ids 7, 3 and 9 arrive in that order, so the newest-first chain is 9, 3, 7 and not sorted by
    // id.
    AddAll(list, {7, 3, 9}, MakeSmsWithId);
    EXPECT_EQ(list.m_nCount, 3);
    ExpectChain(list.m_pNewest, {9, 3, 7});
}

// ---- Duplicate test, both lists ----

// Ids are compared in host order: 5 on the wire is 00 00 00 05, so 0x05000000 is absent.
struct ContainsCase {
    uint32_t nId;
    bool bHeld;
};

// On a little-endian host, 0x05000000 is 5 with its bytes reversed, so a list that compared raw
// wire bytes with the host value would report it held. 0 is never added and must be absent.
const ContainsCase kContainsCases[] = {
    {5, true}, {0xFFFFFFFF, true}, {0x80000000, true}, {4, false}, {0x05000000, false}, {0, false},
};
// Id 5 is added twice, and the expected count of 4 checks that Add stores a repeat as a record of
// its own.
const std::vector<uint32_t> kHeldIds = {5, 0xFFFFFFFF, 5, 0x80000000};

TEST(SmsList, ContainsComparesIdsInHostOrderAndHoldsRepeats)
{
    CSmsMessageList list;
    AddAll(list, kHeldIds, MakeSmsWithId);
    EXPECT_EQ(list.m_nCount, 4);
    for (const ContainsCase& c : kContainsCases)
        EXPECT_EQ(list.Contains(c.nId), c.bHeld) << std::hex << c.nId;
}

TEST(MissedCallList, ContainsComparesIdsInHostOrderAndHoldsRepeats)
{
    CMissedCallList list;
    AddAll(list, kHeldIds, MakeMissedCallWithId);
    EXPECT_EQ(list.m_nCount, 4);
    for (const ContainsCase& c : kContainsCases)
        EXPECT_EQ(list.Contains(c.nId), c.bHeld) << std::hex << c.nId;
}

// ---- Bounds, both lists ----

// Ids 1 to n, in that order.
std::vector<uint32_t> Ids(uint32_t nFirst, uint32_t nLast)
{
    // Both ends are included, and an nFirst greater than nLast gives an empty vector.
    std::vector<uint32_t> ids;
    for (uint32_t nId = nFirst; nId <= nLast; ++nId)
        ids.push_back(nId);
    return ids;
}

// A flood keeps the newest kMaxCount records: the oldest go, with their ids, from both ends
// of the chain; an id held twice stays held while one of its records is left.
template <class TList, class TMake>
void ExpectNewestKept(TMake make)
{
    // Worked through: {1, 1} plus 2 to nMax-1 make nMax records. Adding nMax drops the first 1.
    // Adding nMax+1 to nMax+5 drops five more, the second 1 and ids 2 to 5. That leaves 6 to
    // nMax+5, exactly nMax ids.
    constexpr uint32_t nMax = static_cast<uint32_t>(TList::kMaxCount);
    TList list;
    AddAll(list, {1, 1}, make);
    AddAll(list, Ids(2, nMax - 1), make);
    ASSERT_EQ(list.m_nCount, TList::kMaxCount);
    AddAll(list, {nMax}, make);  // the first 1 goes, the second stays
    EXPECT_EQ(list.m_nCount, TList::kMaxCount);
    // Id 1 is still held through its second record, so Contains must look at the records left
    // rather than at which ids were evicted.
    EXPECT_TRUE(list.Contains(1));
    AddAll(list, Ids(nMax + 1, nMax + 5), make);
    EXPECT_EQ(list.m_nCount, TList::kMaxCount);
    for (uint32_t nId : {1u, 2u, 5u})
        EXPECT_FALSE(list.Contains(nId)) << nId;
    for (uint32_t nId : {6u, nMax + 5})
        EXPECT_TRUE(list.Contains(nId)) << nId;
    const std::vector<uint32_t> oldestFirst = Ids(6, nMax + 5);
    ExpectChain(list.m_pNewest, std::vector<uint32_t>(oldestFirst.rbegin(), oldestFirst.rend()));
}

TEST(SmsList, KeepsTheNewestRecordsOnly)
{
    ExpectNewestKept<CSmsMessageList>(MakeSmsWithId);
}

TEST(MissedCallList, KeepsTheNewestRecordsOnly)
{
    ExpectNewestKept<CMissedCallList>(MakeMissedCallWithId);
}

// Paging stays within what is held: a full list counts to its bound, and a new SMS while
// the user looks at the oldest one shows the new one and lets the oldest go.
TEST(SmsList, PagingAndCounterWhenTheOldestGo)
{
    CSmsMessageList list;
    // Adding ids 1 to kMaxCount+1 pushes id 1 out, so the oldest left is 2 and the counter shows
    // the bound of 1000.
    AddAll(list, Ids(1, CSmsMessageList::kMaxCount + 1), MakeSmsWithId);
    EXPECT_EQ(list.GetCounterText(), L"SMS Messages 1/1000");
    // Five moves more than needed check that MoveToOlder stops at the oldest record instead of
    // stepping onto null.
    for (int i = 0; i < CSmsMessageList::kMaxCount + 5; ++i)
        list.MoveToOlder();
    EXPECT_EQ(list.GetCounterText(), L"SMS Messages 1000/1000");
    ASSERT_NE(list.m_pCurrent, nullptr);
    EXPECT_EQ(list.m_pCurrent->GetId(), 2u);
    EXPECT_EQ(list.m_pCurrent->m_pOlder, nullptr);

    // With the oldest record, id 2, current, the new SMS both evicts it and becomes current, so
    // m_pCurrent never points at the removed record.
    AddAll(list, {5000}, MakeSmsWithId);
    EXPECT_EQ(list.GetCounterText(), L"SMS Messages 1/1000");
    EXPECT_EQ(list.m_pCurrent->GetId(), 5000u);
    EXPECT_FALSE(list.Contains(2));
    // MoveToNewer at the newest record keeps position 1.
    list.MoveToNewer();
    EXPECT_EQ(list.GetCounterText(), L"SMS Messages 1/1000");
}

TEST(MissedCallList, CountsEveryRecordEverAdded)
{
    CMissedCallList list;
    // kMaxCount+3 ids plus a repeat of 7 means m_nAdded counts all kMaxCount+4 adds, evicted and
    // repeated ones included. m_nCount stays at the bound.
    AddAll(list, Ids(1, CMissedCallList::kMaxCount + 3), MakeMissedCallWithId);
    AddAll(list, {7}, MakeMissedCallWithId);
    EXPECT_EQ(list.m_nAdded, static_cast<uint64_t>(CMissedCallList::kMaxCount) + 4);
    EXPECT_EQ(list.m_nCount, CMissedCallList::kMaxCount);
}

// ---- Missed-call records and list ----

struct CallTextCase {
    // Unlike the SMS texts, the time has no label and the caller has no "From: " prefix.
    const char* pszName;
    std::string time, caller;
    std::wstring strTime, strCaller;
};

// The caller's fallback is looked up (string 2529); natively the English table.
const CallTextCase kCallTextCases[] = {
    {"plain", "01.02.09 10:15", "+491701234", L"01.02.09 10:15", L"+491701234"},
    {"empty caller", "10:15", "", L"10:15", L"Withheld"},
    {"blank caller", "10:15", " \r\n\t ", L"10:15", L"Withheld"},
    {"empty time has no label", "", "0301234", L"", L"0301234"},
    {"outer white space trimmed, inner kept", "\t 01.02.09  10:15 \n", "  +49 170 1234 ", L"01.02.09  10:15",
     L"+49 170 1234"},
};

class MissedCallRecordTexts : public ::testing::TestWithParam<CallTextCase> {};

TEST_P(MissedCallRecordTexts, TimeAloneAndCallerWithFallback)
{
    const CallTextCase& c = GetParam();
    const std::vector<uint8_t> msg = MakeMissedCall(1, c.time, c.caller);
    const CMissedCall record(msg.data(), msg.size());
    EXPECT_EQ(record.GetTimeText(), c.strTime) << c.pszName;
    EXPECT_EQ(record.GetCallerText(), c.strCaller) << c.pszName;
}

INSTANTIATE_TEST_SUITE_P(Cases, MissedCallRecordTexts, ::testing::ValuesIn(kCallTextCases));

TEST(MissedCallRecord, FallbackIsTheStringTablesWithheld)
{
    // The first check pins the native table's text, so the second shows the record takes the table
    // entry for its fallback.
    ASSERT_EQ(AppString(2529), L"Withheld");
    const std::vector<uint8_t> msg = MakeMissedCall(1, "10:15", "");
    EXPECT_EQ(CMissedCall(msg.data(), msg.size()).GetCallerText(), AppString(2529));
}

TEST(MissedCallRecord, KeepsItsOwnCopyAndReadsTheIdInHostOrder)
{
    // 01 02 03 04 on the wire must read back as 0x01020304. The buffer is then overwritten to show
    // the record keeps its own copy.
    std::vector<uint8_t> msg = MakeMissedCall(0x01020304, "10:15", "0301234");
    const CMissedCall record(msg.data(), msg.size());
    msg = MakeMissedCall(2, "11:00", "999");

    EXPECT_EQ(record.GetId(), 0x01020304u);
    EXPECT_EQ(record.GetTimeText(), L"10:15");
    EXPECT_EQ(record.GetCallerText(), L"0301234");
}

TEST(MissedCallList, EmptyThenNewestFirstWhateverTheIds)
{
    CMissedCallList list;
    // A fresh list holds no records, and Contains(0) is false, so an id of zero matches nothing.
    EXPECT_EQ(list.m_pNewest, nullptr);
    EXPECT_EQ(list.m_nCount, 0);
    EXPECT_FALSE(list.Contains(0));

    AddAll(list, {7, 3, 9}, MakeMissedCallWithId);
    EXPECT_EQ(list.m_nCount, 3);
    ExpectChain(list.m_pNewest, {9, 3, 7});
}

}  // namespace
