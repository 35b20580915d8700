// The owner of a handle of the internet library (a session, a connection, a request), and
// the canceller that lets another thread close a thread's handles.
//
// The library's calls are synchronous here: a call waits for the server, and a server that
// never answers holds it. The library's documentation names closing the handle from another
// thread (InternetCloseHandle) as the way to end such a call and unblock its thread (its
// newer pages only say that closing is safe while no call uses the handle; under Wine the
// call goes on). A handle must be closed exactly once, though, and its owner goes on using
// and closing it, so the two threads meet in a CInternetCancel that both hold: the owner
// adopts each handle it opens there; Cancel closes the adopted ones that are still open and
// every one adopted later; the owner's own close skips a handle that Cancel has closed.
// Cancel does not wait for the blocked call to return, so a canceller never waits on the
// owner; and once it has come, the owner hands out no handle to call with (Get answers
// null), as a new handle of another session could by then have the same value.
#pragma once
#include <windows.h>

#include <wininet.h>

#include <memory>
#include <mutex>
#include <vector>

// Closes an internet handle; keeps the last-error value and logs a failure, as the other
// release wrappers do.
void XInternetCloseHandle(HINTERNET hInternet);

class CInternetCancel {
public:
    CInternetCancel() = default;
    CInternetCancel(const CInternetCancel&) = delete;
    CInternetCancel& operator=(const CInternetCancel&) = delete;

    // The owner's thread, for a handle it has just opened: from now on Cancel closes it
    // too. False when Cancel has come already: the handle is then closed here.
    bool Adopt(HINTERNET hInternet);
    // The owner's thread: closes the handle, unless Cancel has closed it.
    void Close(HINTERNET hInternet);
    // Any thread: closes the adopted handles still open, the newest first (a request
    // before its session); the owner's blocked call on them ends. Final.
    void Cancel();
    bool IsCancelled() const;

private:
    mutable std::mutex m_mutex;
    std::vector<HINTERNET> m_open;
    bool m_bCancelled = false;
};

// Owns one internet handle and closes it when it goes: through its canceller when it has
// one, else directly. Move-only.
class CInternetHandle {
public:
    CInternetHandle() = default;
    // Takes hInternet; with pCancel, adopts it there (when Cancel has come already, the
    // handle is closed at once and this owner is empty).
    explicit CInternetHandle(HINTERNET hInternet, std::shared_ptr<CInternetCancel> pCancel = nullptr);
    CInternetHandle(CInternetHandle&& other) noexcept;
    CInternetHandle& operator=(CInternetHandle&& other) noexcept;
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    ~CInternetHandle() { Reset(); }

    // The handle to call with; null once the canceller has cancelled (see the file's head).
    HINTERNET Get() const { return IsCancelled() ? nullptr : m_hInternet; }
    explicit operator bool() const { return m_hInternet != nullptr; }
    // The canceller, or null.
    const std::shared_ptr<CInternetCancel>& GetCancel() const { return m_pCancel; }
    // True when the handle's canceller has cancelled: a call on it would fail.
    bool IsCancelled() const { return m_pCancel && m_pCancel->IsCancelled(); }
    // Closes the handle (see the class); the owner is empty afterwards.
    void Reset();

private:
    HINTERNET m_hInternet = nullptr;
    std::shared_ptr<CInternetCancel> m_pCancel;
};
