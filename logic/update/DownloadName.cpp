/*
 * Takes the stored installer's name from its URL, then judges whether that name can only mean a
 * file directly inside the download folder.
 */
#include "logic/update/DownloadName.h"

#include <string_view>

#include "core/DeviceName.h"

std::wstring FileNameFromUrl(const std::wstring& strUrl)
{
    const size_t nSlash = strUrl.rfind(L'/');
    // A URL ending in "/" gives an empty name, which IsPlainFileName refuses.
    return nSlash == std::wstring::npos ? strUrl : strUrl.substr(nSlash + 1);
}

bool IsPlainFileName(const std::wstring& strName)
{
    if (strName.empty() || strName.back() == L'.' || strName.back() == L' ')
        return false;
    for (wchar_t ch : strName) {
        if (ch < 0x20 || ch == 0x7F || std::wstring_view(L"\\/:*?\"<>|").find(ch) != std::wstring_view::npos)
            return false;
    }
    return !IsDeviceName(strName);
}
