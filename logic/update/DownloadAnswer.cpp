#include "logic/update/DownloadAnswer.h"

#include "core/AppString.h"
#include "resources/StringIds.h"

namespace {

bool IsDigit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

// "HTTP/d.d ddd" at the start of the head, followed by at least one field line.
bool HasStatusLineAndField(const std::wstring& strHead)
{
    if (strHead.compare(0, 5, L"HTTP/") != 0)
        return false;
    const size_t nLineEnd = strHead.find(L"\r\n");
    if (nLineEnd == std::wstring::npos)
        return false;
    // The fields follow the status line; the head ends with an empty line.
    const size_t nField = nLineEnd + 2;
    return nField < strHead.size() && strHead.compare(nField, 2, L"\r\n") != 0;
}

// The text with its first "%d" replaced by the number (the table's texts are not formats).
std::wstring WithNumber(std::wstring strText, uint32_t nValue)
{
    const size_t nAt = strText.find(L"%d");
    if (nAt != std::wstring::npos)
        strText.replace(nAt, 2, std::to_wstring(nValue));
    return strText;
}

}  // namespace

DownloadFault CheckAnswerHead(bool bStatusRead, uint32_t nStatus, const std::wstring& strHead,
                              const CContentLength& length, uint64_t nMaxBytes)
{
    if (!bStatusRead || nStatus < 100 || nStatus > 999 || !HasStatusLineAndField(strHead))
        return DownloadFault::Unreadable;
    // The status code also stands in the line itself: a library that read it differently
    // has not read this head.
    const std::wstring strCode = strHead.substr(strHead.find(L' ') + 1, 3);
    if (strCode.size() != 3 || !IsDigit(strCode[0]) || !IsDigit(strCode[1]) || !IsDigit(strCode[2]) ||
        strCode != std::to_wstring(nStatus))
        return DownloadFault::Unreadable;
    if (nStatus != 200)
        return DownloadFault::Status;
    if (length.bAnnounced && IsOverInstallerLimit(length.nBytes, nMaxBytes))
        return DownloadFault::TooLarge;
    return DownloadFault::None;
}

bool IsOverInstallerLimit(uint64_t nBytes, uint64_t nMaxBytes)
{
    return nBytes > nMaxBytes;
}

bool IsIncompleteBody(const CContentLength& length, uint64_t nReceived)
{
    return length.bAnnounced && nReceived != length.nBytes;
}

std::wstring DownloadFaultText(DownloadFault nFault, uint32_t nValue)
{
    switch (nFault) {
    case DownloadFault::Status:
        return WithNumber(AppString(IDS_DOWNLOAD_STATUS_FAULT), nValue);
    case DownloadFault::Unreadable:
        return AppString(IDS_DOWNLOAD_UNREADABLE_FAULT);
    case DownloadFault::TooLarge:
        return AppString(IDS_DOWNLOAD_TOO_LARGE_FAULT);
    case DownloadFault::Incomplete:
        return AppString(IDS_DOWNLOAD_INCOMPLETE_FAULT);
    case DownloadFault::Stalled:
        return WithNumber(AppString(IDS_DOWNLOAD_STALLED_FAULT), nValue);
    case DownloadFault::None:
        break;
    }
    return {};
}
