// The updater's decisions that need no window: the name a download is stored under and
// whether it stays inside the download folder, which addresses are fetched, the sizes of
// a transfer, which answers may become the installer, what the dialog shows per state, the
// status log texts, the gate that holds or stops the worker and the watch that finds it
// stuck.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/AppString.h"
#include "logic/update/DownloadAnswer.h"
#include "logic/update/DownloadName.h"
#include "logic/update/InternetStatusText.h"
#include "logic/update/ProgressPacer.h"
#include "logic/update/ReadSize.h"
#include "logic/update/StallWatch.h"
#include "logic/update/TransferCount.h"
#include "logic/update/TransferGate.h"
#include "logic/update/UpdaterView.h"
#include "logic/update/WebAddress.h"
#include "resources/StringIds.h"
#include "resources/resource.h"

namespace {

// FileNameFromUrl keeps everything after the last '/', including any query, percent sequences and
// backslashes. It yields an empty name for a trailing slash and the whole text when there is no
// slash; it checks nothing itself.
TEST(DownloadName, IsTheTextAfterTheLastSlash)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"http://host/dl/setup.exe", L"setup.exe"},
        {L"http://host/files/setup.exe?lang=en&v=2", L"setup.exe?lang=en&v=2"},
        {L"http://host/a/b/", L""},
        {L"setup.msi", L"setup.msi"},
        {L"http://host/dl/..%2Fsetup.exe", L"..%2Fsetup.exe"},
        {L"http://host/dl/..\\..\\evil.exe", L"..\\..\\evil.exe"},
    };
    for (const auto& [pszUrl, pszName] : cases)
        EXPECT_EQ(FileNameFromUrl(pszUrl), pszName) << pszUrl;
}

// A name passes only if it is non-empty, is not made of dots alone, and ends in neither a dot nor
// a blank. It must hold no separator, colon, wildcard, quote, angle bracket, pipe or control
// character, and must not be a reserved device name with or without an extension. com10 and
// console pass, COM with a superscript digit fails, and a percent sequence stays literal.
TEST(DownloadName, OnlyPlainNamesStayInTheFolder)
{
    const std::pair<std::wstring, bool> cases[] = {
        {L"setup.exe", true},
        {L"Notifier Setup 2.1.msi", true},
        {L"setup.exe?lang=en", false},  // the system refuses these, but only at the end
        {L"set*up.exe", false},
        {L"\"setup\".exe", false},
        {L"<setup>.exe", false},
        {L"set|up.exe", false},
        {L"..%2Fsetup.exe", true},
        {L"n\x00E9o.exe", true},
        {L"console.exe", true},
        {L"com10.exe", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"...", false},
        {L"setup.exe.", false},
        {L"setup.exe ", false},
        {L"..\\..\\evil.exe", false},
        {L"sub\\setup.exe", false},
        {L"a/b.exe", false},
        {L"C:evil.exe", false},
        {L"setup.exe:stream", false},
        {L"set\tup.exe", false},
        {std::wstring(L"set\0up.exe", 10), false},
        {L"setup\x7F.exe", false},
        {L"CON", false},
        {L"nul.exe", false},
        {L"Aux .msi", false},
        {L"com1.exe", false},
        {L"LPT9.msi", false},
        {L"COM\x00B9.exe", false},
        {L"conout$.exe", false},
    };
    for (const auto& [strName, bPlain] : cases)
        EXPECT_EQ(IsPlainFileName(strName), bPlain) << std::string(strName.begin(), strName.end());
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHost)
{
    // Accepted: http or https in any case, then //, a non-empty host (a user part before @
    // allowed, an empty one not) or a bracketed IPv6 literal, and an optional port of 1 to 65535
    // in digits only. Blanks, quotes, backslashes, angle brackets, pipes, commas in the host,
    // non-ASCII characters and broken percent sequences all fail.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"http://host/dl/setup.exe", true},
        {L"HTTPS://host:8443/setup.msi", true},
        {L"http://127.0.0.1", true},
        {L"http://user@host/x.exe", true},
        {L"ftp://host/setup.exe", false},
        {L"file:///C:/Windows/notepad.exe", false},
        {L"C:\\setup.exe", false},
        {L"\\\\server\\share\\setup.exe", false},
        {L"http:/host/setup.exe", false},
        {L"http:host", false},
        {L"http://", false},
        {L"http:///setup.exe", false},
        {L"http://\\host\\x.exe", false},
        {L"http://:80/x.exe", false},
        {L"http://@host/x.exe", false},
        {L"http:// host/x.exe", false},
        {L"httpx://host/x.exe", false},
        {L" http://host/x.exe", false},
        {L"http://host/x.exe\r\nHeader: 1", false},
        {L"", false},
        // Strictly a URL: what the shell or a command line could read otherwise fails.
        {L"http://[::1]:8080/setup.exe", true},
        {L"http://host/a%20b/setup.exe?x=1&y=2#top", true},
        {L"http://host/setup.exe\" --silent", false},
        {L"http://host/it's.exe", false},
        {L"http://host/a b.exe", false},
        {L"http://host/a\tb.exe", false},
        {L"http://host\\setup.exe", false},
        {L"http://host/<x>.exe", false},
        {L"http://host/x.exe|calc", false},
        {L"http://host/x%2.exe", false},
        {L"http://host/x%zz.exe", false},
        {L"http://host/\x202Eexe.txt", false},
        {L"http://host/\x0085x.exe", false},
        {L"http://h\x00F6st/x.exe", false},
        {L"http://host:0/x.exe", false},
        {L"http://host:65536/x.exe", false},
        {L"http://host:/x.exe", false},
        {L"http://host:8o/x.exe", false},
        {L"http://ho,st/x.exe", false},
        {L"http://[::1/x.exe", false},
    };
    for (const auto& [pszUrl, bWeb] : cases)
        EXPECT_EQ(IsWebAddress(pszUrl), bWeb) << std::wstring(pszUrl).size();
}

TEST(TransferCount, ContentLengthTakesTheLeadingDigits)
{
    struct Case {
        const wchar_t* pszValue;
        bool bAnnounced;
        uint64_t nBytes;
        int32_t nReport;
    };
    // Leading blanks are skipped and the leading digits read, so 42abc gives 42; no digit, or a
    // sign, means nothing was announced. Past 64 bits the value sticks at the largest uint64_t,
    // and ForReport caps it at 2147483647, e.g. 5000000000 reports 2147483647.
    const Case cases[] = {
        {L"", false, 0, 0},
        {L"0", true, 0, 0},
        {L"1048576", true, 1048576, 1048576},
        {L" 42", true, 42, 42},
        {L"42abc", true, 42, 42},
        {L"abc", false, 0, 0},
        {L"-5", false, 0, 0},
        {L"+5", false, 0, 0},
        {L"2147483647", true, 2147483647, 2147483647},
        {L"2147483648", true, 2147483648ull, 2147483647},
        {L"5000000000", true, 5000000000ull, 2147483647},
        {L"99999999999999999999999", true, std::numeric_limits<uint64_t>::max(), 2147483647},
    };
    for (const Case& c : cases) {
        const CContentLength length = ParseContentLength(c.pszValue);
        EXPECT_EQ(length.bAnnounced, c.bAnnounced) << std::wstring(c.pszValue).size();
        EXPECT_EQ(length.nBytes, c.nBytes);
        EXPECT_EQ(length.ForReport(), c.nReport);
    }
}

TEST(TransferCount, ReceivedCountStopsAtTheLargestValue)
{
    // AddToCount caps the sum at 2147483647: 2147483547 + 4096 gives 2147483647, and so does a
    // 0xFFFFFFFF increment. A negative count is taken as 0, so -7 + 10 gives 10.
    EXPECT_EQ(AddToCount(0, 4096), 4096);
    EXPECT_EQ(AddToCount(4096, 1), 4097);
    EXPECT_EQ(AddToCount(2147483647 - 100, 4096), 2147483647);
    EXPECT_EQ(AddToCount(2147483647, 4096), 2147483647);
    EXPECT_EQ(AddToCount(0, 0xFFFFFFFFu), 2147483647);
    EXPECT_EQ(AddToCount(-7, 10), 10);
}

// A head as the library keeps it: the status line, the fields, the empty line.
std::wstring Head(const std::wstring& strStatusLine, const std::wstring& strFields = L"Server: x\r\n")
{
    // CRLF after the status line and after the fields, then an empty line closing the head.
    return strStatusLine + L"\r\n" + strFields + L"\r\n";
}

TEST(DownloadAnswer, OnlyAReadable200WithinTheLimitIsStored)
{
    const CContentLength none;
    const CContentLength small = ParseContentLength(L"1000");
    const CContentLength atLimit = ParseContentLength(L"1073741824");
    const CContentLength overLimit = ParseContentLength(L"1073741825");
    const CContentLength twoGiB = ParseContentLength(L"2147483648");
    const CContentLength saturated = ParseContentLength(L"99999999999999999999");
    // Only 200 within the limit passes, and every other code, redirects included, is a Status
    // fault. The code wins over the size, so a 500 with a 2 GiB length is Status. Unreadable
    // covers a status not read, code 0, a code past three digits, and a head with no status line,
    // no fields, or a status line that disagrees with the code. The default limit of 1073741824
    // bytes is inclusive.
    const struct {
        const char* pszName;
        bool bStatusRead;
        uint32_t nStatus;
        std::wstring strHead;
        CContentLength length;
        DownloadFault nFault;
    } cases[] = {
        {"200", true, 200, Head(L"HTTP/1.1 200 OK"), small, DownloadFault::None},
        {"200 without length", true, 200, Head(L"HTTP/1.0 200 OK"), none, DownloadFault::None},
        {"exactly 1 GiB", true, 200, Head(L"HTTP/1.1 200 OK"), atLimit, DownloadFault::None},
        {"1 GiB and a byte", true, 200, Head(L"HTTP/1.1 200 OK"), overLimit, DownloadFault::TooLarge},
        {"2 GiB", true, 200, Head(L"HTTP/1.1 200 OK"), twoGiB, DownloadFault::TooLarge},
        {"a length past 64 bits", true, 200, Head(L"HTTP/1.1 200 OK"), saturated, DownloadFault::TooLarge},
        {"404", true, 404, Head(L"HTTP/1.1 404 Not Found"), small, DownloadFault::Status},
        {"302 not followed", true, 302, Head(L"HTTP/1.1 302 Found"), small, DownloadFault::Status},
        {"304", true, 304, Head(L"HTTP/1.1 304 Not Modified"), none, DownloadFault::Status},
        {"204", true, 204, Head(L"HTTP/1.1 204 No Content"), none, DownloadFault::Status},
        {"206", true, 206, Head(L"HTTP/1.1 206 Partial Content"), small, DownloadFault::Status},
        {"500 with a huge length", true, 500, Head(L"HTTP/1.1 500 Oops"), twoGiB, DownloadFault::Status},
        {"status not read", false, 0, Head(L"HTTP/1.1 200 OK"), small, DownloadFault::Unreadable},
        {"status 0 (no answer)", true, 0, Head(L"HTTP/1.1 0 "), none, DownloadFault::Unreadable},
        {"garbage dressed as 200", true, 200, L"HTTP/1.0 200 OK\r\n\r\n", none, DownloadFault::Unreadable},
        {"no head", true, 200, L"", none, DownloadFault::Unreadable},
        {"no status line", true, 200, L"GARBAGE\r\nServer: x\r\n\r\n", none, DownloadFault::Unreadable},
        {"status line differs", true, 200, Head(L"HTTP/1.1 404 Not Found"), none, DownloadFault::Unreadable},
        {"code past three digits", true, 2000, Head(L"HTTP/1.1 2000 OK"), none, DownloadFault::Unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAnswerHead(c.bStatusRead, c.nStatus, c.strHead, c.length), c.nFault) << c.pszName;
    // Another limit.
    EXPECT_EQ(CheckAnswerHead(true, 200, Head(L"HTTP/1.1 200 OK"), small, 1000), DownloadFault::None);
    EXPECT_EQ(CheckAnswerHead(true, 200, Head(L"HTTP/1.1 200 OK"), ParseContentLength(L"1001"), 1000),
              DownloadFault::TooLarge);
}

TEST(DownloadAnswer, TheBodyStaysWithinTheLimitAndTheAnnouncedSize)
{
    // The limit is inclusive: kMaxInstallerBytes itself passes and one byte more is over; a second
    // argument sets another limit.
    EXPECT_FALSE(IsOverInstallerLimit(0));
    EXPECT_FALSE(IsOverInstallerLimit(kMaxInstallerBytes));
    EXPECT_TRUE(IsOverInstallerLimit(kMaxInstallerBytes + 1));
    EXPECT_EQ(kMaxInstallerBytes, uint64_t{1073741824});
    EXPECT_FALSE(IsOverInstallerLimit(1000, 1000));
    EXPECT_TRUE(IsOverInstallerLimit(1001, 1000));

    // With an announced length the body must match it exactly, whether short or long; an announced
    // 0 is complete with 0 bytes.
    const CContentLength announced = ParseContentLength(L"1000");
    EXPECT_FALSE(IsIncompleteBody(announced, 1000));
    EXPECT_TRUE(IsIncompleteBody(announced, 999));
    EXPECT_TRUE(IsIncompleteBody(announced, 0));
    EXPECT_TRUE(IsIncompleteBody(announced, 1001));
    EXPECT_FALSE(IsIncompleteBody(ParseContentLength(L"0"), 0));
    // Without a length the end of the connection is the end of the body.
    EXPECT_FALSE(IsIncompleteBody(CContentLength(), 12345));
}

TEST(DownloadAnswer, FaultTextsComeFromTheStringTable)
{
    // The Status and Stalled texts embed their number, the code or the seconds; the others come
    // whole from the string table, and None gives an empty text.
    EXPECT_EQ(DownloadFaultText(DownloadFault::Status, 302), L"The server did not send the installer (HTTP status 302).");
    EXPECT_EQ(DownloadFaultText(DownloadFault::Unreadable, 0), AppString(IDS_DOWNLOAD_UNREADABLE_FAULT));
    EXPECT_EQ(DownloadFaultText(DownloadFault::TooLarge, 0), AppString(IDS_DOWNLOAD_TOO_LARGE_FAULT));
    EXPECT_EQ(DownloadFaultText(DownloadFault::Incomplete, 0), AppString(IDS_DOWNLOAD_INCOMPLETE_FAULT));
    EXPECT_EQ(DownloadFaultText(DownloadFault::Stalled, 30),
              L"The download made no progress for 30 seconds and was given up.");
    EXPECT_EQ(DownloadFaultText(DownloadFault::None, 0), L"");
    for (DownloadFault nFault : {DownloadFault::Unreadable, DownloadFault::TooLarge, DownloadFault::Incomplete})
        EXPECT_FALSE(DownloadFaultText(nFault, 0).empty());
}

TEST(StallWatch, OnlyABusyWorkerWithoutProgressIsStalled)
{
    // A busy worker is stalled once kLimitMs or more has passed since its start or last progress
    // stamp: 1000 + 29999 is not, 1000 + 30000 is.
    constexpr uint64_t kLimit = CStallWatch::kLimitMs;
    EXPECT_EQ(kLimit, 30000u);
    CStallWatch watch;
    EXPECT_FALSE(watch.IsStalled(1000000, kLimit)) << "idle from the start";

    watch.Begin(1000);
    EXPECT_FALSE(watch.IsStalled(1000 + kLimit - 1, kLimit));
    EXPECT_TRUE(watch.IsStalled(1000 + kLimit, kLimit));

    // Progress counts again from its time.
    watch.Progress(20000);
    EXPECT_FALSE(watch.IsStalled(20000 + kLimit - 1, kLimit));
    EXPECT_TRUE(watch.IsStalled(20000 + kLimit, kLimit));

    // An idle worker (waiting for OK) is never stalled, however long.
    watch.End();
    EXPECT_FALSE(watch.IsStalled(20000 + 10 * kLimit, kLimit));
    // Busy again: counts from the new start, not from the last progress.
    watch.Begin(500000);
    EXPECT_FALSE(watch.IsStalled(500000 + kLimit - 1, kLimit));
    // A clock read before the last stamp (another thread's) is no stall.
    EXPECT_FALSE(watch.IsStalled(400000, kLimit));
}

TEST(UpdaterView, EachStateShowsItsControls)
{
    // Each state's controls are listed in the order of kUpdaterControlRules. Done, Failed and a
    // value outside the states show none of them, and only Ready enables OK.
    const std::pair<UpdaterState, std::vector<int>> cases[] = {
        {Checking, {IDC_UPDATER_STATUS}},
        {Ready,
         {IDC_UPDATER_DOWNLOADING, IDC_UPDATER_FILE_NAME, IDC_UPDATER_SIZE_LABEL, IDC_UPDATER_SIZE,
          IDC_UPDATER_PROMPT}},
        {Downloading, {IDC_UPDATER_FILE_NAME, IDC_UPDATER_TRANSFER_LABEL, IDC_UPDATER_STATUS, IDC_UPDATER_PROGRESS}},
        {Done, {}},
        {Failed, {}},
        {static_cast<UpdaterState>(3), {}},
    };
    for (const auto& [nState, shown] : cases) {
        std::vector<int> actual;
        for (const CUpdaterControlRule& rule : kUpdaterControlRules)
            if (IsUpdaterControlShown(nState, rule.nId))
                actual.push_back(rule.nId);
        EXPECT_EQ(actual, shown) << "state " << nState;
        EXPECT_EQ(IsUpdaterOkEnabled(nState), nState == Ready) << "state " << nState;
    }
    // An id absent from the rules is not shown, even in Ready.
    EXPECT_FALSE(IsUpdaterControlShown(Ready, IDC_UPDATER_PROMPT + 100));
    EXPECT_FALSE(IsUpdaterState(3));
    EXPECT_FALSE(IsUpdaterState(-1));
    EXPECT_TRUE(IsUpdaterState(Failed));
}

TEST(UpdaterView, SizeAndCounterTexts)
{
    // Sizes print as plain decimal bytes without grouping or units; the counter is received/total,
    // and a total of 0 prints as 0.
    EXPECT_EQ(FormatDownloadSize(0), L"0");
    EXPECT_EQ(FormatDownloadSize(1048576), L"1048576");
    EXPECT_EQ(FormatTransferCounter(4096, 0), L"4096/0");
    EXPECT_EQ(FormatTransferCounter(8192, 1048576), L"8192/1048576");
    EXPECT_EQ(FormatTransferCounter(2147483647, 2147483647), L"2147483647/2147483647");
}

TEST(ProgressPacer, ReportsTheFirstChunkThenOncePerInterval)
{
    // The first call reports, then only once 50 ticks have passed since the last report. +50
    // reports; +60 and +99 do not, as they count from +50; +500 does.
    CProgressPacer pacer;
    const uint64_t kStart = 1000000;
    const std::pair<uint64_t, bool> steps[] = {
        {kStart, true},       {kStart + 1, false},  {kStart + 49, false}, {kStart + 50, true},
        {kStart + 60, false}, {kStart + 99, false}, {kStart + 500, true}, {kStart + 501, false},
    };
    for (const auto& [nNow, bReport] : steps)
        EXPECT_EQ(pacer.ShouldReport(nNow), bReport) << "at +" << nNow - kStart;
}

TEST(ReadSize, FollowsTheLink)
{
    struct Step {
        uint32_t nRead;  // what the read gave of the size asked
        uint64_t nElapsedMs;
        uint32_t nNext;  // the size asked next
    };
    // A fast link: full, quick reads double up to the largest size, and stay there.
    // Then the link slows: a slow read halves, a full read at a middling pace keeps the
    // size, a short read (the end, or what arrived) never grows it.
    const Step steps[] = {
        {4096, 1, 8192},      {8192, 0, 16384},       {16384, 19, 32768},     {32768, 20, 32768},
        {32768, 2, 65536},    {65536, 2, 131072},     {131072, 2, 262144},    {262144, 2, 524288},
        {524288, 2, 1048576}, {1048576, 2, 1048576},  {1048576, 101, 524288}, {524288, 100, 524288},
        {1000, 1, 524288},    {524288, 5000, 262144}, {262144, 5000, 131072}, {0, 5000, 65536},
        {65536, 500, 32768},  {32768, 500, 16384},    {16384, 500, 8192},     {8192, 500, 4096},
        {4096, 500, 4096},
    };
    // The size starts at kMinBytes. A full read under 20 ms doubles it (19 doubles, 20 keeps) up
    // to 1048576. A read over 100 ms halves it (100 keeps, 101 halves) down to 4096, even when
    // nothing was read.
    CReadSize size;
    EXPECT_EQ(size.Get(), CReadSize::kMinBytes);
    for (const Step& step : steps) {
        const uint32_t nAsked = size.Get();
        // The read is clamped to the size asked, so Update never sees more than it asked for.
        size.Update(nAsked, step.nRead > nAsked ? nAsked : step.nRead, step.nElapsedMs);
        EXPECT_EQ(size.Get(), step.nNext) << "after " << step.nRead << " of " << nAsked << " in " << step.nElapsedMs;
    }
}

struct StatusCase {
    const char* pszName;
    uint32_t nStatus;
    std::vector<unsigned char> info;
    bool bLogged;
    const wchar_t* pszText;
};

std::vector<unsigned char> Wide(const char16_t* psz)
{
    std::vector<unsigned char> bytes;
    for (; *psz; ++psz) {
        bytes.push_back(static_cast<unsigned char>(*psz & 0xFF));
        bytes.push_back(static_cast<unsigned char>(*psz >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

std::vector<unsigned char> Narrow(const char* psz)
{
    std::vector<unsigned char> bytes(psz, psz + std::char_traits<char>::length(psz));
    bytes.push_back(0);
    return bytes;
}

class InternetStatusTextTest : public testing::TestWithParam<StatusCase> {};

TEST_P(InternetStatusTextTest, GivesTheLoggedText)
{
    const StatusCase& c = GetParam();
    std::wstring strText = L"untouched";
    // An empty info buffer is passed as a null pointer with size 0.
    const bool bLogged = InternetStatusText(c.nStatus, c.info.empty() ? nullptr : c.info.data(),
                                            static_cast<uint32_t>(c.info.size()), strText);
    EXPECT_EQ(bLogged, c.bLogged);
    // The text is compared only for logged codes.
    if (c.bLogged) {
        EXPECT_EQ(strText, c.pszText);
    }
}

// A name is accepted as narrow or wide bytes, and the given length is used when no terminator
// comes. Completion data of 8 bytes gives two 32-bit values; 16 bytes give two fields 8 bytes
// apart, each printed as 8 hex digits. An unknown code prints signed, so 0xFFFFFFFF shows as -1;
// codes 40 and 70 are not logged.
INSTANTIATE_TEST_SUITE_P(
    Codes, InternetStatusTextTest,
    testing::Values(
        StatusCase{"resolving, wide", 10, Wide(u"updates.example"), true, L"Resolving name for updates.example"},
        StatusCase{"resolving, narrow", 10, Narrow("localhost"), true, L"Resolving name for localhost"},
        StatusCase{"resolved, narrow address", 11, Narrow("127.0.0.1"), true, L"Resolved name for 127.0.0.1"},
        StatusCase{"resolved, wide", 11, Wide(u"host"), true, L"Resolved name for host"},
        StatusCase{"resolved, no terminator", 11, {'a', 'b', 'c'}, true, L"Resolved name for abc"},
        StatusCase{"resolved, nothing", 11, {}, true, L"Resolved name for "},
        StatusCase{"connecting", 20, Narrow("127.0.0.1"), true, L"Connecting to socket address "},
        StatusCase{"connected", 21, {}, true, L"Connected to socket address"},
        StatusCase{"sending", 30, {}, true, L"Sending request..."},
        StatusCase{"sent", 31, {1, 0, 0, 0}, true, L"Request sent"}, StatusCase{"receiving", 40, {}, false, L""},
        StatusCase{"received", 41, {}, true, L"Response received"},
        StatusCase{"closing", 50, {}, true, L"Closing the connection to the server"},
        StatusCase{"closed", 51, {}, true, L"Connection to the server closed"},
        StatusCase{"handle created", 60, {}, true, L""}, StatusCase{"handle closing", 70, {}, false, L""},
        StatusCase{"complete, 32-bit",
                   100,
                   {0x01, 0, 0, 0, 0x1D, 0x2F, 0, 0},
                   true,
                   L"Request complete, dwResult = 00000001, dwError = 00002F1D"},
        StatusCase{"complete, 64-bit",
                   100,
                   {0xEF, 0xBE, 0xAD, 0xDE, 0x78, 0x56, 0x34, 0x12, 0x05, 0, 0, 0, 0, 0, 0, 0},
                   true,
                   L"Request complete, dwResult = DEADBEEF, dwError = 00000005"},
        StatusCase{"complete, other length", 100, {1, 0, 0, 0}, true, L"Request complete"},
        StatusCase{"unknown", 42, {}, true, L"Unknown status: 42"},
        StatusCase{"unknown, large", 0xFFFFFFFFu, {}, true, L"Unknown status: -1"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::to_string(info.index); });

// A worker that passes the gate once, on a thread of its own.
std::future<bool> PassOnce(CTransferGate& gate)
{
    // std::launch::async starts a thread at once, and the returned future waits for that thread
    // when destroyed, so the gate captured by reference outlives the call.
    return std::async(std::launch::async, [&gate] { return gate.Pass(); });
}

// Upper bound on waits that expect the worker to finish.
constexpr auto kBounded = std::chrono::seconds(10);
// How long a held worker is watched for not passing.
constexpr auto kHeldFor = std::chrono::milliseconds(50);

TEST(TransferGate, OpenPassesPausedHoldsStoppedTurnsBack)
{
    // Pass returns true at once when open, blocks while paused and returns false once stopped;
    // Stop releases a worker held by a pause.
    CTransferGate gate;
    EXPECT_TRUE(gate.Pass());

    gate.Pause();
    std::future<bool> held = PassOnce(gate);
    EXPECT_EQ(held.wait_for(kHeldFor), std::future_status::timeout) << "passed while paused";
    gate.Resume();
    ASSERT_EQ(held.wait_for(kBounded), std::future_status::ready);
    EXPECT_TRUE(held.get());

    gate.Pause();
    std::future<bool> stopped = PassOnce(gate);
    EXPECT_EQ(stopped.wait_for(kHeldFor), std::future_status::timeout);
    gate.Stop();
    ASSERT_EQ(stopped.wait_for(kBounded), std::future_status::ready);
    EXPECT_FALSE(stopped.get());

    // Stopped is final, also after a resume.
    gate.Resume();
    EXPECT_FALSE(gate.Pass());
    EXPECT_TRUE(gate.IsStopped());
}

TEST(TransferGate, StopWaitsForAnActUnderWayAndNoneRunsAfterIt)
{
    // The worker's report is being posted while the dialog stops it: Stop returns only
    // once the report is out, and no report follows.
    CTransferGate gate;
    // inAct tells the test that the act has begun; release, shared so the act can wait on its own
    // copy, lets the act end.
    std::promise<void> inAct;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::future<bool> first = std::async(std::launch::async, [&] {
        return gate.PassAnd([&] {
            inAct.set_value();
            released.wait();
        });
    });
    inAct.get_future().wait();
    // Stop runs on its own thread because it must block while the act is running.
    std::future<void> stop = std::async(std::launch::async, [&] { gate.Stop(); });
    EXPECT_EQ(stop.wait_for(kHeldFor), std::future_status::timeout) << "Stop returned with a report under way";
    release.set_value();
    ASSERT_EQ(stop.wait_for(kBounded), std::future_status::ready);
    // The act that began before Stop still counts as passed.
    EXPECT_TRUE(first.get());
    bool bRan = false;
    // After Stop, PassAnd returns false without running its act.
    EXPECT_FALSE(gate.PassAnd([&] { bRan = true; }));
    EXPECT_FALSE(bRan);
}

TEST(TransferGate, StopBeforeResumeTurnsTheHeldWorkerBack)
{
    // The dialog's Yes: stop while the worker is held, then let it go.
    CTransferGate gate;
    gate.Pause();
    std::future<bool> held = PassOnce(gate);
    // Stop comes while the worker is held, so the Resume that follows lets it go only to turn
    // back.
    gate.Stop();
    gate.Resume();
    ASSERT_EQ(held.wait_for(kBounded), std::future_status::ready);
    EXPECT_FALSE(held.get());
}

}  // namespace
