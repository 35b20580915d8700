// The socket layer of the native programs that feed the link themselves (the measurements
// and the framer's fuzzer), but for what each plays itself (Receive and GetLastSocketError):
// a socket that is there at once and connects at once.
#include "core/AsyncSocket.h"

CAsyncSocket::~CAsyncSocket()
{
    Close();
}

bool CAsyncSocket::Create(unsigned, int, long, const wchar_t*)
{
    m_hSocket = 1;
    return true;
}

bool CAsyncSocket::Connect(const wchar_t*, unsigned)
{
    return true;
}

void CAsyncSocket::Close()
{
    m_hSocket = kInvalidSocketHandle;
}
