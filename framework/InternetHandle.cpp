/*
 * Closes each internet handle exactly once, even when the owning thread and a cancelling thread
 * race to close it. CInternetCancel keeps, under its mutex, the adopted handles still open and a
 * cancelled flag. Each method decides under the lock whether it is the one to close a handle, then
 * closes it after the lock is released. CInternetHandle sends its own close through the canceller
 * when it has one, so a handle that Cancel already closed is skipped.
 */
#include "framework/InternetHandle.h"

#include <algorithm>
#include <utility>

#include "core/Log.h"
#include "sys/SysWrappers.h"

void XInternetCloseHandle(HINTERNET hInternet)
{
    // The close and its logging could change the thread's error value, so the caller's value is
    // put back afterwards.
    const DWORD nSaved = GetLastError();
    if (!InternetCloseHandle(hInternet))
        XLog(L"XInternetCloseHandle, InternetCloseHandle: 0x%x.\n", XLastError());
    SetLastError(nSaved);
}

bool CInternetCancel::Adopt(HINTERNET hInternet)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bCancelled) {
            m_open.push_back(hInternet);
            return true;
        }
    }
    XInternetCloseHandle(hInternet);
    return false;
}

void CInternetCancel::Close(HINTERNET hInternet)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = std::find(m_open.begin(), m_open.end(), hInternet);
        // A handle not in the list was already taken and closed by Cancel, so closing it again
        // here would close it twice.
        if (it == m_open.end())
            return;
        m_open.erase(it);
    }
    XInternetCloseHandle(hInternet);
}

void CInternetCancel::Cancel()
{
    std::vector<HINTERNET> open;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancelled = true;
        // Swapping empties the list, so a later Close finds nothing to close; the flag makes every
        // later Adopt close its handle at once.
        open.swap(m_open);
    }
    // Closed outside the lock: the library may call the status routine meanwhile.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        XInternetCloseHandle(*it);
}

bool CInternetCancel::IsCancelled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bCancelled;
}

CInternetHandle::CInternetHandle(HINTERNET hInternet, std::shared_ptr<CInternetCancel> pCancel)
    : m_hInternet(hInternet), m_pCancel(std::move(pCancel))
{
    // A false result means Adopt has already closed the handle; nulling it keeps Reset from
    // closing it a second time.
    if (m_hInternet && m_pCancel && !m_pCancel->Adopt(m_hInternet))
        m_hInternet = nullptr;
}

CInternetHandle::CInternetHandle(CInternetHandle&& other) noexcept
    : m_hInternet(std::exchange(other.m_hInternet, nullptr)), m_pCancel(std::move(other.m_pCancel))
{
}

CInternetHandle& CInternetHandle::operator=(CInternetHandle&& other) noexcept
{
    if (this != &other) {
        // The current handle is closed through the current canceller before the other handle and
        // canceller replace them.
        Reset();
        m_hInternet = std::exchange(other.m_hInternet, nullptr);
        m_pCancel = std::move(other.m_pCancel);
    }
    return *this;
}

void CInternetHandle::Reset()
{
    // The handle is taken out first, so a second Reset, such as the destructor's after an explicit
    // call, does nothing.
    const HINTERNET hInternet = std::exchange(m_hInternet, nullptr);
    if (!hInternet)
        return;
    if (m_pCancel)
        m_pCancel->Close(hInternet);
    else
        XInternetCloseHandle(hInternet);
}
