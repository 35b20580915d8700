// The internet session of the updater's worker: synchronous, the system's proxy settings,
// the application's name as agent, time-outs for connecting, sending and receiving, and
// the library's progress notifications in the log.
#pragma once
#include <windows.h>

#include <memory>

#include "framework/InternetSession.h"

class CUpdaterInternetSession : public CInternetSession {
public:
    // Opens the session (throws CInternetException when the library refuses), sets the
    // connect, send and receive time-outs to nTimeoutMs, then enables the notifications;
    // without them (logged) the session works all the same. Its handles are adopted by
    // pCancel, through which the dialog ends a call that waits.
    CUpdaterInternetSession(DWORD nTimeoutMs, std::shared_ptr<CInternetCancel> pCancel);
    ~CUpdaterInternetSession() override;

    // Logs a finished status text at level 2 (at most 511 characters of it).
    static void SetStatus(const wchar_t* pszText);

protected:
    void OnStatusCallback(DWORD_PTR dwContext, DWORD dwInternetStatus, LPVOID pvStatusInformation,
                          DWORD dwStatusInformationLength) override;

private:
    void EnableStatusCallback();
};
