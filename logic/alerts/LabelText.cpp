/*
 * Builds label texts by appending to a copy of the label; no format string is parsed.
 */
#include "logic/alerts/LabelText.h"

std::wstring FormatCounterText(const std::wstring& strLabel, int32_t nPosition, int32_t nTotal)
{
    std::wstring strText = strLabel;
    strText += L' ';
    // Example: label L, position 3 and total 10 give "L 3/10".
    strText += std::to_wstring(nPosition);
    strText += L'/';
    strText += std::to_wstring(nTotal);
    return strText;
}

std::wstring FormatLabelledText(const std::wstring& strLabel, const std::wstring& strValue)
{
    std::wstring strText = strLabel;
    strText += L' ';
    strText += strValue;
    return strText;
}
