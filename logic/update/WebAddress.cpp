#include "logic/update/WebAddress.h"

#include <initializer_list>
#include <string_view>

#include "core/AsciiCase.h"

namespace {

// Length of the "http://" or "https://" prefix (letter case ignored), or 0.
size_t WebSchemeLength(const std::wstring& strUrl)
{
    for (const std::wstring strScheme : {L"http://", L"https://"})
        if (StartsWithIgnoringAsciiCase(strUrl, strScheme))
            return strScheme.size();
    return 0;
}

bool IsAsciiLetterOrDigit(wchar_t ch)
{
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9');
}

bool IsHexDigit(wchar_t ch)
{
    return (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f') || (ch >= L'A' && ch <= L'F');
}

// The characters a URL is written in, "%" aside. The single quote, allowed in URLs, is left
// out with the other quotes: a command line could take it for one.
bool IsUrlCharacter(wchar_t ch)
{
    return IsAsciiLetterOrDigit(ch) || std::wstring_view(L"-._~:/?#[]@!$&()*+,;=").find(ch) != std::wstring_view::npos;
}

// Every character a URL character, and every "%" followed by two hexadecimal digits.
bool HasOnlyUrlCharacters(const std::wstring& strUrl)
{
    for (size_t i = 0; i < strUrl.size(); ++i) {
        if (strUrl[i] == L'%') {
            if (i + 2 >= strUrl.size() || !IsHexDigit(strUrl[i + 1]) || !IsHexDigit(strUrl[i + 2]))
                return false;
            i += 2;
        } else if (!IsUrlCharacter(strUrl[i])) {
            return false;
        }
    }
    return true;
}

bool IsHostName(std::wstring_view host)
{
    if (host.empty())
        return false;
    if (host.front() == L'[') {
        // An address literal: hexadecimal digits, colons and dots between the brackets.
        if (host.size() < 3 || host.back() != L']')
            return false;
        for (wchar_t ch : host.substr(1, host.size() - 2))
            if (!IsHexDigit(ch) && ch != L':' && ch != L'.')
                return false;
        return true;
    }
    for (wchar_t ch : host)
        if (!IsAsciiLetterOrDigit(ch) && ch != L'-' && ch != L'.' && ch != L'_' && ch != L'~')
            return false;
    return true;
}

bool IsPort(std::wstring_view port)
{
    if (port.empty() || port.size() > 5)
        return false;
    unsigned nPort = 0;
    for (wchar_t ch : port) {
        if (ch < L'0' || ch > L'9')
            return false;
        nPort = nPort * 10 + static_cast<unsigned>(ch - L'0');
    }
    return nPort >= 1 && nPort <= 65535;
}

}  // namespace

bool IsWebAddress(const std::wstring& strUrl)
{
    const size_t nScheme = WebSchemeLength(strUrl);
    if (nScheme == 0 || !HasOnlyUrlCharacters(strUrl))
        return false;
    const std::wstring_view rest = std::wstring_view(strUrl).substr(nScheme);
    std::wstring_view authority = rest.substr(0, rest.find_first_of(L"/?#"));
    const size_t nAt = authority.rfind(L'@');
    if (nAt != std::wstring_view::npos) {
        if (nAt == 0)
            return false;  // "http://@host": a user part that is not there
        authority.remove_prefix(nAt + 1);
    }
    // The port's colon is the last one outside an address literal's brackets.
    const size_t nClose = authority.rfind(L']');
    const size_t nColon = authority.rfind(L':');
    if (nColon != std::wstring_view::npos && (nClose == std::wstring_view::npos || nColon > nClose))
        return IsHostName(authority.substr(0, nColon)) && IsPort(authority.substr(nColon + 1));
    return IsHostName(authority);
}
