#include "logic/app/LanguageCode.h"

#include <cwctype>

namespace {

bool IsCodeCharacter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-';
}

// "CON.dll" opens the console, "COM1.dll" a serial port: never a file to look at.
bool IsDeviceName(const std::wstring& strCode)
{
    std::wstring upper;
    for (const wchar_t c : strCode)
        upper += static_cast<wchar_t>(std::towupper(c));
    for (const wchar_t* pszName : {L"CON", L"PRN", L"AUX", L"NUL"}) {
        if (upper == pszName)
            return true;
    }
    return upper.size() == 4 && (upper.compare(0, 3, L"COM") == 0 || upper.compare(0, 3, L"LPT") == 0) &&
           upper[3] >= L'0' && upper[3] <= L'9';
}

}  // namespace

bool IsPlainLanguageCode(const std::wstring& strCode)
{
    if (strCode.empty())
        return false;
    for (const wchar_t c : strCode) {
        if (!IsCodeCharacter(c))
            return false;
    }
    return !IsDeviceName(strCode);
}
