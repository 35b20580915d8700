// CAsyncSocket for native tests, driven by FakeSocket().
#include "tests/native/FakeAsyncSocket.h"

#include <cstring>

#include "core/AsyncSocket.h"

FakeSocketScript& FakeSocket()
{
    // A function-local static, so every CAsyncSocket and every test shares this one script, and
    // its counters and queued deliveries carry over from call to call.
    static FakeSocketScript s_script;
    return s_script;
}

FakeSocketScript::Delivery Bytes(std::vector<uint8_t> bytes)
{
    FakeSocketScript::Delivery delivery;
    delivery.bytes = std::move(bytes);
    return delivery;
}

FakeSocketScript::Delivery ReceiveError(int nError)
{
    FakeSocketScript::Delivery delivery;
    delivery.nError = nError;
    return delivery;
}

CAsyncSocket::~CAsyncSocket()
{
    Close();
}

bool CAsyncSocket::Create(unsigned nSocketPort, int nSocketType, long lEvents, const wchar_t* pszSocketAddress)
{
    FakeSocketScript& script = FakeSocket();
    ++script.nCreateCalls;
    script.nCreatePort = nSocketPort;
    script.nCreateType = nSocketType;
    script.nCreateEvents = lEvents;
    script.bCreateHadAddress = pszSocketAddress != nullptr;
    // The call and its arguments are recorded before this check, so failed calls are counted too;
    // a socket that already holds a handle fails as if the script said so.
    if (!script.bCreateSucceeds || m_hSocket != kInvalidSocketHandle) {
        script.nLastError = script.nCreateError;
        return false;
    }
    // Each successful Create takes the next counter value: with nNextHandle at 5, the first gets 5
    // and the next gets 6.
    m_hSocket = script.nNextHandle++;
    return true;
}

bool CAsyncSocket::Connect(const wchar_t* pszHostAddress, unsigned nHostPort)
{
    FakeSocketScript& script = FakeSocket();
    ++script.nConnectCalls;
    script.strConnectHost = pszHostAddress != nullptr ? pszHostAddress : L"";
    script.nConnectPort = nHostPort;
    if (!script.bConnectSucceeds) {
        script.nLastError = script.nConnectError;
        return false;
    }
    return true;
}

int CAsyncSocket::Receive(void* pBuf, int nBufLen, int /*nFlags*/)
{
    FakeSocketScript& script = FakeSocket();
    // The length is recorded on every call, including zero-length ones that leave the deliveries
    // untouched.
    script.receiveLengths.push_back(nBufLen);
    if (nBufLen == 0)
        return 0;
    if (script.receives.empty()) {
        script.nLastError = 10035;
        return kSocketError;
    }
    FakeSocketScript::Delivery& next = script.receives.front();
    // An error delivery is used by exactly one Receive call and then discarded.
    if (next.nError != 0) {
        script.nLastError = next.nError;
        script.receives.pop_front();
        return kSocketError;
    }
    // A delivery larger than the buffer is handed out over several calls: 10 bytes read with a
    // 4-byte buffer return 4, then 4, then 2.
    const size_t nCopy =
        next.bytes.size() < static_cast<size_t>(nBufLen) ? next.bytes.size() : static_cast<size_t>(nBufLen);
    if (nCopy > 0)
        std::memcpy(pBuf, next.bytes.data(), nCopy);
    // An empty byte delivery is also removed here and returns 0.
    if (nCopy == next.bytes.size())
        script.receives.pop_front();
    else
        next.bytes.erase(next.bytes.begin(), next.bytes.begin() + static_cast<std::ptrdiff_t>(nCopy));
    return static_cast<int>(nCopy);
}

void CAsyncSocket::Close()
{
    // Closing an unopened socket is not counted, so the destructor after an explicit Close adds no
    // second count.
    if (m_hSocket == kInvalidSocketHandle)
        return;
    ++FakeSocket().nCloseCalls;
    m_hSocket = kInvalidSocketHandle;
}

int CAsyncSocket::GetLastSocketError()
{
    return FakeSocket().nLastError;
}
