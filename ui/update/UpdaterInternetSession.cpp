#include "ui/update/UpdaterInternetSession.h"

#include <cwchar>
#include <string>
#include <utility>

#include "core/Log.h"
#include "framework/InternetException.h"
#include "logic/update/InternetStatusText.h"

namespace {
constexpr size_t kStatusChars = 512;
}  // namespace

CUpdaterInternetSession::CUpdaterInternetSession(DWORD nTimeoutMs, std::shared_ptr<CInternetCancel> pCancel)
    : CInternetSession(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0, std::move(pCancel))
{
    // Without them a connection that takes long or a server that stops sending holds the
    // worker for as long as the system's own limits (a minute and more); the requests made
    // from the session inherit them.
    for (DWORD nOption : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        if (!SetOption(nOption, nTimeoutMs))
            XLog(2, L"CUpdaterInternetSession::SetOption(%d): NOK, %d.", static_cast<int>(nOption),
                 static_cast<int>(GetLastError()));
    EnableStatusCallback();
}

CUpdaterInternetSession::~CUpdaterInternetSession()
{
    // Closed here, while the notifications of the closing still reach this class.
    Close();
}

void CUpdaterInternetSession::EnableStatusCallback()
{
    try {
        CInternetSession::EnableStatusCallback(true);
    } catch (const CInternetException&) {
        XLog(2, L"CUpdaterInternetSession::EnableStatusCallback failed!");
    }
}

void CUpdaterInternetSession::SetStatus(const wchar_t* pszText)
{
    wchar_t szStatus[kStatusChars];
    const size_t nChars = pszText ? wcsnlen(pszText, kStatusChars - 1) : 0;
    if (nChars)
        wmemcpy(szStatus, pszText, nChars);
    szStatus[nChars] = L'\0';
    XLog(2, L"CUpdaterInternetSession::SetStatus: %s", szStatus);
}

void CUpdaterInternetSession::OnStatusCallback(DWORD_PTR, DWORD dwInternetStatus, LPVOID pvStatusInformation,
                                               DWORD dwStatusInformationLength)
{
    // Called inside the library: nothing may leave it.
    try {
        std::wstring strText;
        if (!InternetStatusText(dwInternetStatus, pvStatusInformation, dwStatusInformationLength, strText))
            return;
        SetStatus(strText.c_str());
        XLog(2, L"CUpdaterInternetSession::OnStatusCallback: %s", strText.c_str());
    } catch (...) {
    }
}
