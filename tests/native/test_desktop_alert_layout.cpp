// The desktop-alert popup's arithmetic: where it opens, how its parts sit and scale with
// the DPI, how far a slide step shows it, and how a text too long for it is cut.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/DesktopAlertLayout.h"

namespace {

// Edges count as inside, so an empty rectangle lying on the boundary also passes. The absent parts
// in the next test rely on that.
bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A ptRequested of {-1, -1} asks for the default corner. Any other point is a request that gets
// moved into the work area.
struct PlaceCase {
    const char* pszName;
    Rect rcWork;
    Point ptRequested;
    Point ptExpected;
};

// A popup of 300 x 100 on a 1280 x 1024 screen whose taskbar takes the bottom 40 pixels.
const Rect kWork = {0, 0, 1280, 984};
// Default worked out: 1280 - 300 = 980 and 984 - 100 = 884. Only the exact pair {-1, -1} picks it,
// so {-1, 300} is clamped to x = 0 instead. A popup larger than its area keeps its top-left corner
// at the area's origin.
const PlaceCase kPlaceCases[] = {
    {"DefaultIsTheLowerRightCorner", kWork, {-1, -1}, {980, 884}},
    {"RequestedInsideStays", kWork, {12, 34}, {12, 34}},
    {"OnlyBothMinusOneIsTheDefault", kWork, {-1, 300}, {0, 300}},
    {"BeyondTheRightEdgeMovesIn", kWork, {1200, 500}, {980, 500}},
    {"BelowTheTaskbarMovesUp", kWork, {500, 950}, {500, 884}},
    {"AboveAndLeftMovesIn", kWork, {-400, -50}, {0, 0}},
    {"MonitorLeftOfThePrimary", {-1920, 0, 0, 1080}, {-1900, 1000}, {-1900, 980}},
    {"LargerThanTheWorkAreaKeepsTheTopLeftInside", {0, 0, 200, 80}, {-1, -1}, {0, 0}},
};

class PlaceTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTest, OpensInsideTheWorkArea)
{
    const PlaceCase& c = GetParam();
    // The table gives only the expected top-left corner. Every case must keep the requested 300 x
    // 100 size.
    const Rect rc = PlaceDesktopAlert(c.rcWork, Size{300, 100}, c.ptRequested);
    EXPECT_EQ(rc.left, c.ptExpected.x);
    EXPECT_EQ(rc.top, c.ptExpected.y);
    EXPECT_EQ(rc.Width(), 300);
    EXPECT_EQ(rc.Height(), 100);
}

// The lambda names each generated test after its pszName, so every name must be a valid identifier
// and unique.
INSTANTIATE_TEST_SUITE_P(Places, PlaceTest, testing::ValuesIn(kPlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.pszName; });

TEST(DesktopAlertArrangeTest, PartsSitInTheWindowAndScaleWithTheDpi)
{
    for (const uint32_t nDpi : {96u, 144u, 192u}) {
        SCOPED_TRACE(nDpi);
        // The scale is in percent. For example, 144 * 100 / 96 = 150, so the checks below expect a
        // 48-pixel icon and a 30-pixel caption at 144 DPI.
        const int32_t nScale100 = static_cast<int32_t>(nDpi * 100 / 96);
        const DesktopAlertMetrics m = ScaleDesktopAlertMetrics(nDpi, true, 16 * nScale100 / 100);
        // The text and link sizes grow with the same scale, so the expected window height is built
        // from the same numbers the arrangement receives.
        const Size szText = {200 * nScale100 / 100, 26 * nScale100 / 100};
        const Size szLink = {120 * nScale100 / 100, 39 * nScale100 / 100};
        const DesktopAlertParts p = ArrangeDesktopAlert(m, true, szText, szLink);
        const Rect rcWindow = {0, 0, p.szWindow.cx, p.szWindow.cy};

        EXPECT_EQ(m.nIcon, 32 * nScale100 / 100);
        EXPECT_EQ(m.nCaptionHeight, 20 * nScale100 / 100);
        EXPECT_EQ(p.rcIcon.Width(), m.nIcon);
        for (const Rect& rc : {p.rcCaption, p.rcSmallIcon, p.rcTitle, p.rcClose, p.rcIcon, p.rcText, p.rcLink})
            EXPECT_TRUE(Inside(rc, rcWindow));
        EXPECT_TRUE(Inside(p.rcSmallIcon, p.rcCaption));
        EXPECT_TRUE(Inside(p.rcClose, p.rcCaption));
        EXPECT_TRUE(Inside(p.rcCloseGlyph, p.rcClose));
        EXPECT_LE(p.rcSmallIcon.right, p.rcTitle.left);
        EXPECT_LE(p.rcTitle.right, p.rcClose.left);
        // The texts beside the icon, the link under the plain text.
        EXPECT_GE(p.rcText.left, p.rcIcon.right + m.nIconGap);
        EXPECT_EQ(p.rcLink.left, p.rcText.left);
        EXPECT_EQ(p.rcLink.top, p.rcText.bottom + m.nTextGap);
        EXPECT_EQ(p.rcText.Width(), szText.cx);
        EXPECT_EQ(p.rcLink.Width(), szLink.cx);
        // The height is the exact stack of two borders, the caption, two paddings, the text, the
        // gap and the link, with no slack.
        EXPECT_EQ(p.szWindow.cy,
                  2 * m.nBorder + m.nCaptionHeight + 2 * m.nPadding + szText.cy + m.nTextGap + szLink.cy);
    }
}

TEST(DesktopAlertArrangeTest, ColumnWidthIsClampedAndAbsentPartsAreEmpty)
{
    const DesktopAlertMetrics m = ScaleDesktopAlertMetrics(96, true, 16);
    // A one-line call alert: narrow text, the column keeps its least width, the text is
    // centred on the icon, there is no plain text.
    const DesktopAlertParts call = ArrangeDesktopAlert(m, true, Size{}, Size{90, 13});
    EXPECT_EQ(call.rcText.Width(), 0);
    EXPECT_EQ(call.rcText.Height(), 0);
    EXPECT_EQ(call.rcLink.Width(), 90);
    EXPECT_EQ(call.rcLink.top - call.rcIcon.top, (m.nIcon - 13) / 2);
    // The width uses nMinTextWidth rather than the link's 90, so a narrow text never narrows the
    // window below that column.
    EXPECT_EQ(call.szWindow.cx, 2 * m.nBorder + 2 * m.nPadding + m.nIcon + m.nIconGap + m.nMinTextWidth);

    // An error alert without a link, wider than the column may be.
    const DesktopAlertParts error = ArrangeDesktopAlert(m, false, Size{900, 52}, Size{});
    EXPECT_EQ(error.rcLink.Width(), 0);
    EXPECT_EQ(error.rcLink.Height(), 0);
    EXPECT_EQ(error.rcIcon.Width(), 0);
    EXPECT_EQ(error.rcText.Width(), m.nMaxTextWidth);
    EXPECT_EQ(error.rcText.top, error.rcCaption.bottom + m.nPadding);
}

TEST(DesktopAlertSlideTest, GrowsFromNothingToTheWholeHeight)
{
    // Taking 1 of 8 steps of 100 gives 13, not the truncated 12. A step past the count stays at
    // the full height, and a count of 0 shows everything at once.
    EXPECT_EQ(SlideHeight(100, 0, 8), 0);
    EXPECT_EQ(SlideHeight(100, 1, 8), 13);
    EXPECT_EQ(SlideHeight(100, 8, 8), 100);
    EXPECT_EQ(SlideHeight(100, 9, 8), 100);
    EXPECT_EQ(SlideHeight(100, 3, 0), 100);
    int32_t nPrevious = 0;
    // Each step must show strictly more than the one before, so no step of the slide repeats a
    // height.
    for (int32_t nStep = 1; nStep <= 8; ++nStep) {
        EXPECT_GT(SlideHeight(100, nStep, 8), nPrevious);
        nPrevious = SlideHeight(100, nStep, 8);
    }
}

// A box of nLines lines of nWidth characters: line feeds break, long lines wrap.
std::function<bool(const std::wstring&)> FitsBox(size_t nWidth, size_t nLines)
{
    // Simulates wrapping. A line feed or a full line opens a new line, and the feed itself takes
    // no column. For example, with width 5, "abcdef" needs 2 lines.
    return [=](const std::wstring& strText) {
        size_t nUsed = 1, nColumn = 0;
        for (wchar_t c : strText) {
            // With nWidth 0 every character opens a line, and even the empty text needs 1 line. So
            // with 0 lines nothing fits, yet the expected result is still the lone ellipsis.
            if (c == L'\n' || nColumn == nWidth) {
                ++nUsed;
                nColumn = 0;
            }
            if (c != L'\n')
                ++nColumn;
        }
        return nUsed <= nLines;
    };
}

struct CutCase {
    const char* pszName;
    std::wstring strText;
    size_t nWidth;
    size_t nLines;
    std::wstring strExpected;
};

// Worked cases. With width 10 and 4 lines, the two header lines leave 20 columns: 19 body
// characters plus the ellipsis. In the surrogate case, "abc" plus the pair already fills all 5
// columns, so the cut falls before the pair instead of between its halves.
const CutCase kCutCases[] = {
    {"FittingTextStays", L"From: +49170\nReceived 07/03\nHi", 20, 3, L"From: +49170\nReceived 07/03\nHi"},
    {"LongBodyIsCutAfterTheHeader", L"From: A\nReceived B\n0123456789abcdefghijk", 10, 4,
     L"From: A\nReceived B\n0123456789abcdefghi\u2026"},
    {"LineBreakBeforeTheCutIsDropped", L"ab\ncd\nef\ngh", 10, 2, L"ab\ncd\u2026"},
    {"BlanksBeforeTheCutAreDropped", L"abcd     efgh", 5, 1, L"abcd\u2026"},
    {"NothingFitsButTheEllipsis", L"abcdef", 1, 1, L"\u2026"},
    {"NoRoomEvenForTheEllipsis", L"abcdef", 0, 0, L"\u2026"},
    // A character outside the basic plane is never split in two.
    {"SurrogatePairStaysWhole", std::wstring(L"abc") + wchar_t(0xD83D) + wchar_t(0xDE00) + L"defg", 5, 1, L"abc\u2026"},
};

class CutTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutTest, KeepsTheLongestBeginningThatFits)
{
    const CutCase& c = GetParam();
    // CutTextToFit sees only this predicate. Every expected string therefore follows from
    // FitsBox's counting, where a surrogate pair takes two columns.
    const std::wstring strCut = CutTextToFit(c.strText, FitsBox(c.nWidth, c.nLines));
    EXPECT_EQ(strCut, c.strExpected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CutTest, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase>& info) { return info.param.pszName; });

// A screen reader reads the whole texts, however the popup cuts them to fit.
TEST(DesktopAlertNameTest, TitleAndTextsEachOnALineOfItsOwnEmptyOnesLeftOut)
{
    // The expected name joins the non-empty parts with line feeds. A part's own line feeds stay as
    // they are.
    const struct {
        const wchar_t* pszTitle;
        const wchar_t* pszText;
        const wchar_t* pszLink;
        const wchar_t* pszName;
    } cases[] = {
        {L"Tessaro Notifier", L"", L"Incoming call:\n+4917712345", L"Tessaro Notifier\nIncoming call:\n+4917712345"},
        {L"Tessaro Notifier", L"Error occured:\nSIM card missing", L"",
         L"Tessaro Notifier\nError occured:\nSIM card missing"},
        {L"Tessaro Notifier", L"Upgrading firmware...", L"New Notifier is available.",
         L"Tessaro Notifier\nUpgrading firmware...\nNew Notifier is available."},
        {L"", L"", L"link", L"link"},
        {L"", L"", L"", L""},
    };
    // With only a link given, the name is the link alone, with no leading line feed. All parts
    // empty give an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(DesktopAlertName(c.pszTitle, c.pszText, c.pszLink), c.pszName);
}

}  // namespace
