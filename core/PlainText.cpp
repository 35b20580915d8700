/*
 * Cleans text for display. PlainText makes each CR, LF or CRLF one break (a line feed, or a blank
 * on a single line), turns tabs into blanks, drops control codes and the listed ranges, and then
 * trims white space. EditBoxLineBreaks writes every break as CRLF.
 */
#include "core/PlainText.h"

#include <cstdint>
#include <cwctype>

namespace {

bool IsRemoved(wchar_t ch)
{
    const auto n = static_cast<uint32_t>(ch);
    // Tab, CR and LF are handled before this test, so they are never dropped.
    return n < 0x20 || (n >= 0x7F && n <= 0x9F) || (n >= 0x202A && n <= 0x202E) || (n >= 0x2066 && n <= 0x2069);
}

bool IsSpace(wchar_t ch)
{
    return std::iswspace(static_cast<wint_t>(ch)) != 0;
}

}  // namespace

std::wstring PlainText(const std::wstring& strText, TextLines nLines)
{
    const wchar_t chBreak = nLines == TextLines::Several ? L'\n' : L' ';
    std::wstring strPlain;
    strPlain.reserve(strText.size());
    for (size_t i = 0; i < strText.size(); ++i) {
        const wchar_t ch = strText[i];
        if (ch == L'\r' || ch == L'\n') {
            // CRLF is one break: "a\r\nb" becomes "a\nb".
            if (ch == L'\r' && i + 1 < strText.size() && strText[i + 1] == L'\n')
                ++i;
            strPlain.push_back(chBreak);
        } else if (ch == L'\t') {
            strPlain.push_back(L' ');
        } else if (!IsRemoved(ch)) {
            strPlain.push_back(ch);
        }
    }
    // Trimming runs after the mapping, so leading and trailing breaks are removed too.
    size_t nEnd = strPlain.size();
    while (nEnd > 0 && IsSpace(strPlain[nEnd - 1]))
        --nEnd;
    size_t nBegin = 0;
    while (nBegin < nEnd && IsSpace(strPlain[nBegin]))
        ++nBegin;
    return strPlain.substr(nBegin, nEnd - nBegin);
}

std::wstring EditBoxLineBreaks(const std::wstring& strText)
{
    std::wstring strBox;
    strBox.reserve(strText.size() + strText.size() / 8);
    for (size_t i = 0; i < strText.size(); ++i) {
        const wchar_t ch = strText[i];
        if (ch != L'\r' && ch != L'\n') {
            strBox.push_back(ch);
            continue;
        }
        if (ch == L'\r' && i + 1 < strText.size() && strText[i + 1] == L'\n')
            ++i;
        strBox += L"\r\n";
    }
    return strBox;
}
