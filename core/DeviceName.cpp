/*
 * Treats a name as a device name when the part before its first dot, with trailing blanks trimmed,
 * matches one of the fixed names or COM or LPT plus one digit, ignoring ASCII case.
 */
#include "core/DeviceName.h"

#include "core/AsciiCase.h"

bool IsDeviceName(const std::wstring& strName)
{
    // Without a dot, find returns npos and the whole name is kept.
    std::wstring strBase = strName.substr(0, strName.find(L'.'));
    while (!strBase.empty() && strBase.back() == L' ')
        strBase.pop_back();
    static const wchar_t* const s_apszNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* pszName : s_apszNames)
        if (EqualsIgnoringAsciiCase(strBase, pszName))
            return true;
    if (strBase.size() != 4)
        return false;
    const std::wstring strStem = strBase.substr(0, 3);
    const wchar_t chDigit = strBase[3];
    const bool bDigit =
        (chDigit >= L'0' && chDigit <= L'9') || chDigit == L'\x00B9' || chDigit == L'\x00B2' || chDigit == L'\x00B3';
    return bDigit && (EqualsIgnoringAsciiCase(strStem, L"COM") || EqualsIgnoringAsciiCase(strStem, L"LPT"));
}
