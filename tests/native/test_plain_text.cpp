// Texts from outside as the program shows them: no control characters, no direction
// overrides, line breaks only where the control shows several lines.
#include <gtest/gtest.h>

#include <string>

#include "core/PlainText.h"

namespace {

// One mode turns each line break into one space, and CR LF counts as one break. Several mode turns
// each break into a line feed, so "a\n\nb" becomes "a  b" in one line. Removal happens before
// trimming, so blanks exposed by a removed character are trimmed too.
TEST(PlainText, RemovesControlsAndDirectionOverrides)
{
    const struct {
        const wchar_t* pszName;
        std::wstring text;
        std::wstring oneLine;
        std::wstring severalLines;
    } cases[] = {
        {L"plain", L"Meet at 8 & bring A&B", L"Meet at 8 & bring A&B", L"Meet at 8 & bring A&B"},
        {L"right-to-left override reorders what follows", L"invoice\x202Etxt.exe", L"invoicetxt.exe",
         L"invoicetxt.exe"},
        {L"every embedding, override and isolate", L"a\x202A\x202B\x202C\x202D\x202E\x2066\x2067\x2068\x2069z", L"az",
         L"az"},
        {L"neighbours of the ranges stay", L"\x2029\x202F\x2065\x206A", L"\x2029\x202F\x2065\x206A",
         L"\x2029\x202F\x2065\x206A"},
        {L"C0 controls, DEL and C1 controls", L"a\x01\x07\x08\x1B[31m\x7F\x80\x85\x9Fz", L"a[31mz", L"a[31mz"},
        {L"Latin-1 after C1 stays", L"a\xA0\xE9", L"a\xA0\xE9", L"a\xA0\xE9"},
        {L"a tab is a blank", L"a\tb", L"a b", L"a b"},
        {L"line breaks", L"one\r\ntwo\nthree\rfour", L"one two three four", L"one\ntwo\nthree\nfour"},
        {L"blank lines stay in a text of several lines", L"a\n\nb", L"a  b", L"a\n\nb"},
        {L"ends exposed by a removal are trimmed", L"\x202E  name \x01", L"name", L"name"},
        {L"nothing left", L"\x202E\x01\r\n", L"", L""},
    };
    for (const auto& c : cases) {
        // The trace names the failing case, since the table has no case number.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pszName)));
        EXPECT_EQ(PlainText(c.text, TextLines::One), c.oneLine);
        EXPECT_EQ(PlainText(c.text, TextLines::Several), c.severalLines);
    }
}

TEST(PlainText, EditBoxBreaksLinesOnlyAtCrLf)
{
    // Each lone CR, each lone LF and each CR LF becomes CR LF. For example, "a\n\r\nb\r" reads as
    // LF, then CR LF, then CR, which gives three breaks.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"one line", L"one line"},         {L"a\nb", L"a\r\nb"}, {L"a\rb", L"a\r\nb"}, {L"a\r\nb", L"a\r\nb"},
        {L"a\n\r\nb\r", L"a\r\n\r\nb\r\n"}, {L"", L""},
    };
    for (const auto& [text, box] : cases)
        EXPECT_EQ(EditBoxLineBreaks(text), box) << testing::PrintToString(text);
}

}  // namespace
