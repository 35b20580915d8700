// CAsyncSocket over non-blocking Winsock. Events come as window messages to one hidden
// message-only window per thread, so every callback runs on the thread that made the socket,
// between other window messages. A socket is used only on the thread that created it.
// Host names are looked up on worker threads, one per name at a time, whose answers come
// back as a message to the same window: the socket's thread never waits for them.
#include "core/AsyncSocket.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sys/SysWrappers.h"

static_assert(kSocketError == SOCKET_ERROR);
static_assert(kSocketStream == SOCK_STREAM);
static_assert(kSocketWouldBlock == WSAEWOULDBLOCK);
static_assert(kInvalidSocketHandle == INVALID_SOCKET && sizeof(SOCKET) == sizeof(uintptr_t));

namespace {

const wchar_t kSinkClassName[] = L"TessaroNotifierSocketSink";

// Each socket gets a message id of its own from this range. A message still queued for a
// closed socket then never reaches a newer one that Winsock gave the same handle value.
constexpr UINT kFirstSocketMessage = WM_APP + 0x100;
constexpr UINT kLastSocketMessage = 0xBFFF;
// A worker's answer for a host name: lParam is its CLookup, which the message owns.
constexpr UINT kLookupDoneMessage = WM_APP + 0xFF;

struct SinkEntry {
    SOCKET hSocket;
    UINT nMessage;
    CAsyncSocket* pSocket;
    // As Create made it, so that a connection to the other address family can make it anew.
    int nType;
    unsigned nLocalPort;
    long lEvents;
    bool bLocalAddress;
    // The host name the socket waits for, and the port to connect to then; empty: none.
    std::wstring strLookup;
    unsigned nLookupPort;
};

struct SinkState {
    HWND hWnd = nullptr;
    UINT nNextMessage = kFirstSocketMessage;
    std::vector<SinkEntry> entries;
    // Host names whose worker has not answered yet.
    std::vector<std::wstring> lookups;
};

// One host name looked up on a worker thread: made by the socket's thread, then the
// worker's, then, once posted, the sink's.
struct CLookup {
    std::wstring strHost;
    CAsyncSocket::ResolveHostFn pfnResolve;
    HWND hSink;
    int nError = 0;
    uint32_t nAddress = 0;
};

thread_local SinkState t_sink;

SinkEntry* FindEntry(SOCKET hSocket, UINT nMessage)
{
    for (SinkEntry& entry : t_sink.entries)
        if (entry.hSocket == hSocket && entry.nMessage == nMessage)
            return &entry;
    return nullptr;
}

SinkEntry* FindEntry(SOCKET hSocket)
{
    for (SinkEntry& entry : t_sink.entries)
        if (entry.hSocket == hSocket)
            return &entry;
    return nullptr;
}

void Unregister(SOCKET hSocket)
{
    std::vector<SinkEntry>& entries = t_sink.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].hSocket == hSocket) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool IsMessageInUse(UINT nMessage)
{
    for (const SinkEntry& entry : t_sink.entries)
        if (entry.nMessage == nMessage)
            return true;
    return false;
}

UINT NextMessage()
{
    UINT nMessage = t_sink.nNextMessage;
    while (IsMessageInUse(nMessage))
        nMessage = nMessage == kLastSocketMessage ? kFirstSocketMessage : nMessage + 1;
    t_sink.nNextMessage = nMessage == kLastSocketMessage ? kFirstSocketMessage : nMessage + 1;
    return nMessage;
}

// Closes hSocket and leaves the error code that made the caller give up.
bool FailAndClose(SOCKET hSocket)
{
    const int nError = WSAGetLastError();
    closesocket(hSocket);
    WSASetLastError(nError);
    return false;
}

// Runs one event of a socket. Out of memory in the middle of it: what it had received may be
// half processed, which no later byte can continue, so the connection starts again.
template <typename TEvent>
void RunEvent(CAsyncSocket* pSocket, TEvent event)
{
    try {
        event();
    } catch (...) {
        try {
            pSocket->OnClose(WSAENOBUFS);
        } catch (...) {
        }
    }
}

void DispatchSocketEvent(SOCKET hSocket, UINT nMessage, LPARAM lParam)
{
    // Events of a socket closed since they were posted find no entry and are dropped.
    const SinkEntry* pEntry = FindEntry(hSocket, nMessage);
    if (pEntry == nullptr)
        return;
    CAsyncSocket* pSocket = pEntry->pSocket;
    const int nError = WSAGETSELECTERROR(lParam);
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_CONNECT:
        RunEvent(pSocket, [&] { pSocket->OnConnect(nError); });
        break;
    case FD_READ:
        RunEvent(pSocket, [&] { pSocket->OnReceive(nError); });
        break;
    case FD_CLOSE:
        RunEvent(pSocket, [&] { pSocket->OnClose(nError); });
        break;
    default:
        // Write, out-of-band and accept have no handlers here.
        break;
    }
}

int ResolveWithTheSystem(const wchar_t* pszHost, uint32_t& nAddress)
{
    ADDRINFOW hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* pResult = nullptr;
    const int nResult = GetAddrInfoW(pszHost, nullptr, &hints, &pResult);
    if (nResult != 0 || pResult == nullptr)
        return nResult != 0 ? nResult : WSAHOST_NOT_FOUND;
    const bool bUsable = pResult->ai_addr != nullptr && pResult->ai_addrlen >= sizeof(sockaddr_in);
    if (bUsable)
        nAddress = reinterpret_cast<const sockaddr_in*>(pResult->ai_addr)->sin_addr.s_addr;
    FreeAddrInfoW(pResult);
    return bUsable ? 0 : WSAHOST_NOT_FOUND;
}

DWORD WINAPI LookupThread(void* pParameter)
{
    std::unique_ptr<CLookup> pLookup(static_cast<CLookup*>(pParameter));
    pLookup->nError = pLookup->pfnResolve(pLookup->strHost.c_str(), pLookup->nAddress);
    // A sink that is gone (its thread ended) takes no answer; the record then goes here.
    if (PostMessageW(pLookup->hSink, kLookupDoneMessage, 0, reinterpret_cast<LPARAM>(pLookup.get())))
        pLookup.release();
    return 0;
}

// The address family of a socket; AF_UNSPEC if it cannot be told.
int FamilyOf(SOCKET hSocket)
{
    sockaddr_storage local = {};
    int nSize = sizeof(local);
    if (getsockname(hSocket, reinterpret_cast<sockaddr*>(&local), &nSize) == SOCKET_ERROR)
        return AF_UNSPEC;
    return local.ss_family;
}

// Makes the socket one of nFamily for its connection, anew as Create made it if it is of
// the other family. False, with the error set, if that cannot be done; the old one stays.
bool UseFamily(CAsyncSocket& socket, int nFamily)
{
    const SOCKET hOld = static_cast<SOCKET>(socket.m_hSocket);
    const int nFamilyNow = FamilyOf(hOld);
    if (nFamilyNow == nFamily || nFamilyNow == AF_UNSPEC)
        return true;  // an unknown family: connect says what is wrong
    SinkEntry* pEntry = FindEntry(hOld);
    if (pEntry == nullptr || pEntry->bLocalAddress) {
        WSASetLastError(WSAEAFNOSUPPORT);
        return false;
    }
    const SOCKET hNew = ::socket(nFamily, pEntry->nType, 0);
    if (hNew == INVALID_SOCKET)
        return false;
    sockaddr_storage local = {};
    int nLocalSize = 0;
    if (nFamily == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(local);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<u_short>(pEntry->nLocalPort));
        nLocalSize = sizeof(v6);
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(local);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<u_short>(pEntry->nLocalPort));
        nLocalSize = sizeof(v4);
    }
    const UINT nMessage = NextMessage();
    if (bind(hNew, reinterpret_cast<const sockaddr*>(&local), nLocalSize) == SOCKET_ERROR ||
        WSAAsyncSelect(hNew, t_sink.hWnd, nMessage, pEntry->lEvents) == SOCKET_ERROR)
        return FailAndClose(hNew);
    pEntry->hSocket = hNew;
    pEntry->nMessage = nMessage;
    socket.m_hSocket = static_cast<uintptr_t>(hNew);
    closesocket(hOld);
    return true;
}

// Starts the connection to a whole address. On a non-blocking socket this fails with
// WSAEWOULDBLOCK while the attempt is under way.
bool ConnectTo(CAsyncSocket& socket, const sockaddr* pAddress, int nSize)
{
    if (!UseFamily(socket, pAddress->sa_family))
        return false;
    return connect(static_cast<SOCKET>(socket.m_hSocket), pAddress, nSize) != SOCKET_ERROR;
}

bool ConnectToIpv4(CAsyncSocket& socket, uint32_t nAddress, unsigned nPort)
{
    sockaddr_in remote = {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<u_short>(nPort));
    remote.sin_addr.s_addr = nAddress;
    return ConnectTo(socket, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote));
}

// A worker has answered for a name: every socket still waiting for it connects now, or
// learns through OnConnect that it cannot.
void OnLookupDone(CLookup* pAnswer)
{
    const std::unique_ptr<CLookup> pLookup(pAnswer);
    std::vector<std::wstring>& lookups = t_sink.lookups;
    for (size_t i = 0; i < lookups.size(); ++i) {
        if (lookups[i] == pLookup->strHost) {
            lookups.erase(lookups.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    // Taken first: an OnConnect may close sockets or make new ones.
    std::vector<std::pair<SOCKET, UINT>> waiting;
    for (const SinkEntry& entry : t_sink.entries)
        if (entry.strLookup == pLookup->strHost)
            waiting.emplace_back(entry.hSocket, entry.nMessage);
    for (const auto& [hSocket, nMessage] : waiting) {
        SinkEntry* pEntry = FindEntry(hSocket, nMessage);
        if (pEntry == nullptr || pEntry->strLookup != pLookup->strHost)
            continue;
        pEntry->strLookup.clear();
        CAsyncSocket* pSocket = pEntry->pSocket;
        int nError = pLookup->nError;
        if (nError == 0 && !ConnectToIpv4(*pSocket, pLookup->nAddress, pEntry->nLookupPort) &&
            WSAGetLastError() != WSAEWOULDBLOCK)
            nError = WSAGetLastError();
        if (nError != 0)
            RunEvent(pSocket, [&] { pSocket->OnConnect(nError); });
    }
}

// Looks the name up for the socket on a worker thread, or joins the worker that already
// does. False with WSAEWOULDBLOCK when under way; with another error if no worker starts.
bool StartLookup(CAsyncSocket& socket, const wchar_t* pszHost, unsigned nPort)
{
    SinkEntry* pEntry = FindEntry(static_cast<SOCKET>(socket.m_hSocket));
    if (pEntry == nullptr) {
        WSASetLastError(WSAENOTSOCK);
        return false;
    }
    const std::wstring strHost(pszHost);
    bool bUnderWay = false;
    for (const std::wstring& strLookup : t_sink.lookups)
        bUnderWay = bUnderWay || strLookup == strHost;
    if (!bUnderWay) {
        auto pLookup = std::make_unique<CLookup>();
        pLookup->strHost = strHost;
        pLookup->pfnResolve = CAsyncSocket::s_pfnResolveHost;
        pLookup->hSink = t_sink.hWnd;
        t_sink.lookups.push_back(strHost);
        const XHandle thread(CreateThread(nullptr, 0, LookupThread, pLookup.get(), 0, nullptr));
        if (!thread.IsValid()) {
            t_sink.lookups.pop_back();
            WSASetLastError(WSAENOBUFS);
            return false;
        }
        pLookup.release();
    }
    pEntry->strLookup = strHost;
    pEntry->nLookupPort = nPort;
    WSASetLastError(WSAEWOULDBLOCK);
    return false;
}

LRESULT CALLBACK SinkWindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (nMessage == kLookupDoneMessage) {
        try {
            OnLookupDone(reinterpret_cast<CLookup*>(lParam));
        } catch (...) {
            // Out of memory: the sockets that wait for the name go on waiting, until the
            // link's watchdog gives up on them.
        }
        return 0;
    }
    if (nMessage < kFirstSocketMessage || nMessage > kLastSocketMessage)
        return DefWindowProcW(hWnd, nMessage, wParam, lParam);
    DispatchSocketEvent(static_cast<SOCKET>(wParam), nMessage, lParam);
    return 0;
}

// The calling thread's sink window, made on first use; null (last error set) on failure.
HWND SinkWindow()
{
    if (t_sink.hWnd != nullptr)
        return t_sink.hWnd;
    const HINSTANCE hInstance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = SinkWindowProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = kSinkClassName;
    // Another thread may have registered the class already.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    t_sink.hWnd = CreateWindowExW(0, kSinkClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, hInstance, nullptr);
    return t_sink.hWnd;
}

}  // namespace

CAsyncSocket::ResolveHostFn CAsyncSocket::s_pfnResolveHost = &ResolveWithTheSystem;

CAsyncSocket::~CAsyncSocket()
{
    Close();
}

bool CAsyncSocket::Create(unsigned nSocketPort, int nSocketType, long lEvents, const wchar_t* pszSocketAddress)
{
    if (m_hSocket != kInvalidSocketHandle || nSocketPort > 0xFFFF) {
        WSASetLastError(WSAEINVAL);
        return false;
    }
    const HWND hWnd = SinkWindow();
    if (hWnd == nullptr)
        return false;

    const SOCKET hSocket = socket(AF_INET, nSocketType, 0);
    if (hSocket == INVALID_SOCKET)
        return false;

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(nSocketPort));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (pszSocketAddress != nullptr && InetPtonW(AF_INET, pszSocketAddress, &local.sin_addr) != 1) {
        WSASetLastError(WSAEINVAL);
        return FailAndClose(hSocket);
    }
    if (bind(hSocket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR)
        return FailAndClose(hSocket);

    const UINT nMessage = NextMessage();
    t_sink.entries.push_back(
        SinkEntry{hSocket, nMessage, this, nSocketType, nSocketPort, lEvents, pszSocketAddress != nullptr, {}, 0});
    // This also makes the socket non-blocking.
    if (WSAAsyncSelect(hSocket, hWnd, nMessage, lEvents) == SOCKET_ERROR) {
        Unregister(hSocket);
        return FailAndClose(hSocket);
    }
    m_hSocket = static_cast<uintptr_t>(hSocket);
    return true;
}

bool CAsyncSocket::Connect(const wchar_t* pszHostAddress, unsigned nHostPort)
{
    if (m_hSocket == kInvalidSocketHandle) {
        WSASetLastError(WSAENOTSOCK);
        return false;
    }
    if (pszHostAddress == nullptr || nHostPort > 0xFFFF) {
        WSASetLastError(WSAEINVAL);
        return false;
    }
    const SinkEntry* pEntry = FindEntry(static_cast<SOCKET>(m_hSocket));
    if (pEntry != nullptr && !pEntry->strLookup.empty()) {
        WSASetLastError(WSAEALREADY);
        return false;
    }

    in_addr ipv4 = {};
    if (InetPtonW(AF_INET, pszHostAddress, &ipv4) == 1)
        return ConnectToIpv4(*this, ipv4.s_addr, nHostPort);
    if (std::wcschr(pszHostAddress, L':') == nullptr)
        return StartLookup(*this, pszHostAddress, nHostPort);

    // A colon: an IPv6 address, read as a number only (its zone too), so no name service
    // is asked and nothing waits.
    ADDRINFOW hints = {};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    ADDRINFOW* pResult = nullptr;
    const int nResult = GetAddrInfoW(pszHostAddress, nullptr, &hints, &pResult);
    if (nResult != 0 || pResult == nullptr || pResult->ai_addrlen < sizeof(sockaddr_in6)) {
        if (pResult != nullptr)
            FreeAddrInfoW(pResult);
        WSASetLastError(nResult != 0 ? nResult : WSAEINVAL);
        return false;
    }
    sockaddr_in6 remote = *reinterpret_cast<const sockaddr_in6*>(pResult->ai_addr);
    FreeAddrInfoW(pResult);
    remote.sin6_port = htons(static_cast<u_short>(nHostPort));
    return ConnectTo(*this, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote));
}

int CAsyncSocket::Receive(void* pBuf, int nBufLen, int nFlags)
{
    if (m_hSocket == kInvalidSocketHandle) {
        WSASetLastError(WSAENOTSOCK);
        return kSocketError;
    }
    return recv(static_cast<SOCKET>(m_hSocket), static_cast<char*>(pBuf), nBufLen, nFlags);
}

void CAsyncSocket::Close()
{
    if (m_hSocket == kInvalidSocketHandle)
        return;
    const int nError = WSAGetLastError();
    const SOCKET hSocket = static_cast<SOCKET>(m_hSocket);
    m_hSocket = kInvalidSocketHandle;
    Unregister(hSocket);
    // Closing also ends the event selection: nothing more is posted for this socket.
    closesocket(hSocket);
    WSASetLastError(nError);
}

int CAsyncSocket::GetLastSocketError()
{
    return WSAGetLastError();
}
