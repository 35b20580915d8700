#include "logic/app/LanguageCode.h"

#include "core/DeviceName.h"

namespace {

bool IsCodeCharacter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-';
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
    // "CON.dll" opens the console, "COM1.dll" a serial port: never a file to look at.
    return !IsDeviceName(strCode);
}
