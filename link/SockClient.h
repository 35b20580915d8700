// The receive-only TCP client of the router's event service: cuts the byte stream into
// messages, checks each one, stamps the time of the last good one and hands it to its
// receiver on the owner.
//
// Re-entry. A receiver runs inside the framing loop, and whatever it calls may deliver this
// socket's events before it returns (a modal loop would; none may open there, see
// framework/ModalLoop.h, but the framer does not rely on it). The framer stays sound all the
// same:
//   - a receive inside a receiver only appends to the buffer (or, with no room left, waits
//     until the running loop has moved its remainder to the front); the running loop frames
//     the new bytes, so every message is handled once and in order;
//   - a drop or a new connection inside a receiver ends the running loop over the old bytes:
//     they are gone with their connection, and the loop touches nothing of them any more.
//     What a new connection has brought by then is framed from its start.
// m_nFramingDepth and m_nConnection are how the code keeps to it.
#pragma once
#include <cstdint>

#include "core/AsyncSocket.h"

class IRouterEvents;

class CSockClient : public CAsyncSocket {
public:
    explicit CSockClient(IRouterEvents* pOwner);
    ~CSockClient() override;

    void OnReceive(int nErrorCode) override;
    void OnConnect(int nErrorCode) override;
    void OnClose(int nErrorCode) override;

    // Empties the buffer, closes the socket and tells the owner the link is down.
    void DropLink();

    // Cuts m_receiveBuffer into messages and processes every complete one; the remainder
    // moves to the front.
    void ProcessReceivedData();
    // Checks one message and calls its receiver. pMessage points into m_receiveBuffer.
    void ProcessMessage(const uint8_t* pMessage, uint32_t nLength);

    // Current time in whole seconds since 1970; replaceable so tests control the clock.
    using NowFn = int64_t (*)();
    static NowFn s_pfnNow;
    static int64_t Now() { return s_pfnNow(); }

    static constexpr int32_t kBufferSize = 4096;

    uint8_t m_receiveBuffer[kBufferSize] = {};  // bytes not yet consumed, from offset 0
    int32_t m_nBufferSize = kBufferSize;        // never changed
    int32_t m_nReceived = 0;                    // bytes held in m_receiveBuffer
    IRouterEvents* m_pOwner;
    int64_t m_tLastMessage = 0;  // last valid message or connect completion, seconds

private:
    // Reads what the buffer has room for and appends it; false when nothing came or the
    // link was dropped.
    bool ReceiveMore();
    // The buffered bytes belong to no connection any more.
    void ForgetConnection();

    int m_nFramingDepth = 0;          // framing loops running (more than 1 only by re-entry)
    uint32_t m_nConnection = 0;       // changes whenever the buffered bytes are forgotten
    bool m_bReceiveDeferred = false;  // a receive found no room inside a receiver
};
