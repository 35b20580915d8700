/*
 * Runs a scripted router on a loopback TCP port, playing its steps to one client at a time on a
 * thread of its own. Start parses and stores the steps, creates the events and the listener, then
 * starts Run, which takes each step through NextStep and plays it with PlayStep. Every wait goes
 * through Serve: while it waits for a condition, it accepts a client, sends keep-alives and
 * handles the client's events. m_nHoldKeepAlives keeps a keep-alive out of the middle of another
 * write. Log lines are kept under m_logMutex, and m_logChanged wakes WaitForLog and
 * WaitUntilFinished on other threads.
 */
#include "tools/sim/RouterServer.h"

#include <windows.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Longest single wait, so that a clock step never leaves the thread asleep for long.
constexpr uint64_t kMaxWaitMs = 1000;
// send is called with at most this many bytes at once, so the length always fits the int it is
// cast to.
constexpr size_t kMaxSendChunk = 65536;
// A flood is written in blocks of whole cycles of about this size.
constexpr size_t kFloodBlockBytes = 65536;

// All ticks here are milliseconds since boot, so m_nEndTick, m_nNextKeepAlive and every deadline
// compare in the same unit.
uint64_t Now()
{
    return GetTickCount64();
}

// A step with type 0 is logged as "raw"; a step with type 8 is logged as "type 8".
std::string LabelOf(const ScenarioStep& step)
{
    return step.nType != 0 ? "type " + std::to_string(step.nType) : std::string("raw");
}

// The loopback address of the family and a port, as the log writes it.
std::string LoopbackText(bool bIpv6, uint16_t nPort)
{
    return (bIpv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(nPort);
}

// A loopback address of either family.
bool IsLoopback(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 24) == 127;
    return address.ss_family == AF_INET6 &&
           IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

// The port of an address of either family.
uint16_t PortOf(const sockaddr_storage& address)
{
    // Any family other than AF_INET6 is read as sockaddr_in.
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                                               : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

}  // namespace

CRouterServer::CRouterServer() = default;

CRouterServer::~CRouterServer()
{
    Stop();
}

// A parse error stops it before anything is opened and puts the failing line number into m_error.
bool CRouterServer::Start(uint16_t nPort, const std::string& script, const RouterServerOptions& options)
{
    std::vector<ScenarioStep> steps;
    ScenarioError error;
    if (!ParseScenario(script, steps, error)) {
        m_error = "script line " + std::to_string(error.nLine) + ": " + error.message;
        return false;
    }
    return Start(nPort, std::move(steps), options);
}

// m_bStarted is set before Winsock starts, so a later Start on this object sees it even when this
// one fails.
bool CRouterServer::Start(uint16_t nPort, std::vector<ScenarioStep> steps, const RouterServerOptions& options)
{
    if (m_bStarted) {
        m_error = "already started";
        return false;
    }
    m_bStarted = true;
    WSADATA wsa;
    const int nStartup = WSAStartup(MAKEWORD(2, 2), &wsa);
    if (nStartup != 0) {
        m_error = "WSAStartup failed, error " + std::to_string(nStartup);
        return false;
    }
    m_bWinsock = true;
    m_options = options;
    m_steps = std::move(steps);
    m_nStartTick = Now();
    // A negative lifetime is clamped to zero, which makes the run over at once. For example, 5000
    // ms at tick 10000 ends at tick 15000.
    m_nEndTick = m_nStartTick + static_cast<uint64_t>(std::max<int64_t>(options.nLifetimeMs, 0));

    // Both events are manual-reset. Once set, stop stays set, so every later wait and IsOver sees
    // it; Serve resets the steps event itself.
    m_stopEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_stepsEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_listenEvent.Reset(WSACreateEvent());
    m_clientEvent.Reset(WSACreateEvent());
    if (!m_stopEvent.IsValid() || !m_stepsEvent.IsValid() || !m_listenEvent.IsValid() || !m_clientEvent.IsValid()) {
        m_error = "cannot create events, error " + std::to_string(GetLastError());
        Release();
        return false;
    }

    // Loopback only, and nothing else: the address is not a parameter, only its family.
    const int nFamily = options.bIpv6 ? AF_INET6 : AF_INET;
    m_listen.Reset(socket(nFamily, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_storage address{};
    int nAddressSize = 0;
    if (options.bIpv6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(nPort);
        // address was value-initialised to zeros, so setting only the last byte gives ::1.
        v6.sin6_addr.s6_addr[15] = 1;  // ::1
        nAddressSize = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(nPort);
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        nAddressSize = sizeof v4;
    }
    // getsockname reads back the address actually bound, which gives the real port when nPort was
    // 0, and IsLoopback checks it. Any failure releases everything, Winsock included.
    if (!m_listen.IsValid() || bind(m_listen.Get(), reinterpret_cast<sockaddr*>(&address), nAddressSize) != 0 ||
        listen(m_listen.Get(), 4) != 0 ||
        getsockname(m_listen.Get(), reinterpret_cast<sockaddr*>(&address), &nAddressSize) != 0 ||
        !IsLoopback(address) || WSAEventSelect(m_listen.Get(), m_listenEvent.Get(), FD_ACCEPT) != 0) {
        m_error =
            "cannot listen on " + LoopbackText(options.bIpv6, nPort) + ", error " + std::to_string(WSAGetLastError());
        Release();
        return false;
    }
    m_nPort = PortOf(address);
    Log("listening on " + LoopbackText(options.bIpv6, m_nPort));
    // From here on, the sockets and the step position belong to the server thread. Only m_steps
    // (under m_stepsMutex) and the log are shared with callers.
    m_thread = std::thread([this] { Run(); });
    return true;
}

// The script is parsed before anything else, so a bad script adds nothing. Steps are only taken
// while an open script is still running. The event wakes a Serve that NextStep is running while it
// waits for steps.
bool CRouterServer::AddSteps(const std::string& script)
{
    std::vector<ScenarioStep> steps;
    ScenarioError error;
    if (!ParseScenario(script, steps, error)) {
        m_error = "script line " + std::to_string(error.nLine) + ": " + error.message;
        return false;
    }
    if (!m_options.bOpenScript || !m_thread.joinable() || m_bFinished.load()) {
        m_error = "no open script runs";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_stepsMutex);
        for (ScenarioStep& step : steps)
            m_steps.push_back(std::move(step));
    }
    SetEvent(m_stepsEvent.Get());
    return true;
}

// The thread sees the stop through IsOver and through the stop handle in Serve's wait. Release
// runs after the join, so no handle is closed while the thread still uses it.
void CRouterServer::Stop()
{
    if (m_thread.joinable()) {
        SetEvent(m_stopEvent.Get());
        m_thread.join();
    }
    Release();
}

void CRouterServer::Release()
{
    m_client.Reset();
    m_listen.Reset();
    m_clientEvent.Reset();
    m_listenEvent.Reset();
    m_stopEvent.Reset();
    m_stepsEvent.Reset();
    if (m_bWinsock) {
        WSACleanup();
        m_bWinsock = false;
    }
}

// Run sets m_bFinished under m_logMutex before it notifies, so this predicate cannot miss the
// change. The result is false on timeout.
bool CRouterServer::WaitUntilFinished(uint32_t nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_logMutex);
    return m_logChanged.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [this] { return m_bFinished.load(); });
}

// nNext survives between wake-ups, so each line is checked once. The result is the index of the
// first match at or after nFrom, or -1; for example, a match at 4 lets the caller pass 5 to look
// for the next one.
int CRouterServer::WaitForLog(const std::string& text, uint32_t nTimeoutMs, size_t nFrom)
{
    std::unique_lock<std::mutex> lock(m_logMutex);
    size_t nNext = nFrom;
    int nFound = -1;
    m_logChanged.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
        for (; nNext < m_log.size(); ++nNext) {
            if (m_log[nNext].find(text) != std::string::npos) {
                nFound = static_cast<int>(nNext);
                return true;
            }
        }
        return false;
    });
    return nFound;
}

std::vector<std::string> CRouterServer::LogLines() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log;
}

// The prefix is seconds since start and milliseconds, so 12345 ms gives "[   12.345] ". onLog is
// called outside the mutex, on whichever thread logged the line.
void CRouterServer::Log(const std::string& text)
{
    const uint64_t nMs = Now() - m_nStartTick;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "[%5llu.%03llu] ", static_cast<unsigned long long>(nMs / 1000),
                  static_cast<unsigned long long>(nMs % 1000));
    const std::string line = prefix + text;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log.push_back(line);
    }
    m_logChanged.notify_all();
    if (m_options.onLog)
        m_options.onLog(line);
}

// A step that fails or ends the script stops the loop. Only a script that runs out of steps
// flushes a pending merge and keeps serving until the lifetime ends. The outcome is only set here
// when no step already set it (Failed, Ended): Stopped if stop was signalled, otherwise Completed
// or Expired.
void CRouterServer::Run()
{
    bool bScriptDone = true;
    ScenarioStep step;
    while (NextStep(step)) {
        Log("line " + std::to_string(step.nLine) + ": " + step.source);
        if (!PlayStep(step)) {
            bScriptDone = false;
            break;
        }
    }
    if (bScriptDone) {
        FlushMerge();
        Log("script done");
        // The router stays: keep-alives go on and clients may come and go until the end.
        Serve(m_nEndTick, [] { return false; });
    }
    if (m_outcome.load() == RouterRunOutcome::Running) {
        if (WaitForSingleObject(m_stopEvent.Get(), 0) == WAIT_OBJECT_0) {
            m_outcome = RouterRunOutcome::Stopped;
            Log("stopped");
        } else {
            m_outcome = bScriptDone ? RouterRunOutcome::Completed : RouterRunOutcome::Expired;
            Log("lifetime over");
        }
    }
    CloseClient(false, false);
    m_listen.Reset();
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_bFinished = true;
    }
    m_logChanged.notify_all();
}

// With a closed script, running out of steps ends the run. With an open script, it serves the link
// until AddSteps adds one, and returns false once the lifetime ends or stop is seen.
bool CRouterServer::NextStep(ScenarioStep& step)
{
    const auto take = [&] {
        std::lock_guard<std::mutex> lock(m_stepsMutex);
        if (m_nNextStep >= m_steps.size())
            return false;
        step = m_steps[m_nNextStep++];
        return true;
    };
    if (take())
        return true;
    if (!m_options.bOpenScript)
        return false;
    // The link is served (keep-alives, clients coming and going) while the script waits.
    return Serve(m_nEndTick, take) == WaitEnd::Condition;
}

// The flag latches. Once the lifetime end, the stop event or a failed wait has set it, every later
// check says over. Stop is polled with a zero timeout.
bool CRouterServer::IsOver()
{
    if (!m_bOver && (Now() >= m_nEndTick || WaitForSingleObject(m_stopEvent.Get(), 0) == WAIT_OBJECT_0))
        m_bOver = true;
    return m_bOver;
}

// Run only changes an outcome that is still Running, so Failed stays.
void CRouterServer::Fail(const ScenarioStep& step, const std::string& why)
{
    m_outcome = RouterRunOutcome::Failed;
    Log("script failed at line " + std::to_string(step.nLine) + ": " + why);
}

// Returns whether the script goes on; most steps give false when the lifetime ended or stop was
// seen while they ran.
bool CRouterServer::PlayStep(const ScenarioStep& step)
{
    switch (step.action) {
    case ScenarioAction::KeepAlive:
        // Zero or a negative value turns keep-alives off. Otherwise the first one is due one
        // interval from now.
        m_nKeepAliveMs = step.nValue;
        m_nNextKeepAlive = Now() + static_cast<uint64_t>(step.nValue);
        return !IsOver();
    case ScenarioAction::WaitConnect: {
        // A value of 0 or less waits until the lifetime ends. A client that is already connected
        // satisfies the step at once.
        const uint64_t nDeadline = step.nValue > 0 ? Now() + static_cast<uint64_t>(step.nValue) : m_nEndTick;
        const WaitEnd end = Serve(nDeadline, [this] { return m_client.IsValid(); });
        if (end == WaitEnd::Deadline)
            Fail(step, "no client within " + std::to_string(step.nValue) + " ms");
        return end == WaitEnd::Condition;
    }
    case ScenarioAction::ExpectReconnect: {
        // Only a connection accepted after this point counts. The current client does not, even
        // though it is valid.
        const int nBefore = m_nConnections.load();
        const WaitEnd end = Serve(Now() + static_cast<uint64_t>(step.nValue),
                                  [&] { return m_client.IsValid() && m_nConnections.load() > nBefore; });
        if (end == WaitEnd::Deadline)
            Fail(step, "no new connection within " + std::to_string(step.nValue) + " ms");
        return end == WaitEnd::Condition;
    }
    case ScenarioAction::Send:
        if (WaitForClient() != WaitEnd::Condition)
            return false;
        // While merging, the bytes are collected and go out in one write once nMergeWanted
        // messages are there.
        if (m_nMergeWanted > 0) {
            m_merge.insert(m_merge.end(), step.bytes.begin(), step.bytes.end());
            m_mergeMessages.push_back({LabelOf(step), step.bytes.size()});
            if (static_cast<int64_t>(m_mergeMessages.size()) >= m_nMergeWanted)
                FlushMerge();
        } else {
            Write(step.bytes, {{LabelOf(step), step.bytes.size()}});
        }
        return !IsOver();
    case ScenarioAction::Flood:
        if (WaitForClient() != WaitEnd::Condition)
            return false;
        // A pending merge goes out first, so the bytes keep the script's order.
        FlushMerge();
        Flood(step);
        return !IsOver();
    case ScenarioAction::Split:
        // It only stores the split; Write uses it on the next write and then clears it.
        m_nSplitAt = step.nValue;
        m_nSplitGapMs = step.nValue2;
        return true;
    case ScenarioAction::Merge:
        FlushMerge();
        m_nMergeWanted = step.nValue;
        return true;
    case ScenarioAction::Sleep:
        // The link keeps being served while sleeping: keep-alives go out and clients may connect.
        Serve(Now() + static_cast<uint64_t>(step.nValue), [] { return false; });
        return !IsOver();
    case ScenarioAction::Close:
    case ScenarioAction::Reset:
        // A close or reset needs a client, so it waits for one until the lifetime ends.
        if (WaitForClient() != WaitEnd::Condition)
            return false;
        CloseClient(step.action == ScenarioAction::Reset, false);
        return true;
    case ScenarioAction::End:
        FlushMerge();
        CloseClient(false, false);
        // It returns false with outcome Ended, so Run neither serves on nor overwrites the
        // outcome.
        m_outcome = RouterRunOutcome::Ended;
        Log("script ended");
        return false;
    }
    return false;
}

// Each round accepts, sends a keep-alive, then checks the condition, then the end, then the
// deadline. This order means a condition that is already true wins over an expired lifetime. The
// result says which of the three ended the wait.
template <typename TPred>
CRouterServer::WaitEnd CRouterServer::Serve(uint64_t nDeadline, TPred pred)
{
    for (;;) {
        if (!m_client.IsValid())
            TryAccept();
        SendKeepAliveIfDue();
        if (pred())
            return WaitEnd::Condition;
        if (IsOver())
            return WaitEnd::Over;
        const uint64_t nNow = Now();
        if (nNow >= nDeadline)
            return WaitEnd::Deadline;

        uint64_t nWake = std::min(nDeadline, m_nEndTick);
        // The next keep-alive only shortens the wait while one could actually be sent; held, it
        // would wake the loop at once again and again.
        if (m_client.IsValid() && m_nKeepAliveMs > 0 && m_nHoldKeepAlives == 0)
            nWake = std::min(nWake, m_nNextKeepAlive);
        // The wait is capped, so 2500 ms to go gives 1000 ms, and the next round works out the
        // wait again.
        const DWORD nTimeout = nWake > nNow ? static_cast<DWORD>(std::min(nWake - nNow, kMaxWaitMs)) : 0;
        HANDLE handles[] = {m_stopEvent.Get(), m_listenEvent.Get(), m_clientEvent.Get(), m_stepsEvent.Get()};
        // Among the signalled handles, the lowest index is reported, so stop wins. Stop is never
        // reset, so after a stop every wait returns at once and IsOver ends the loop.
        const DWORD nResult = WaitForMultipleObjects(4, handles, FALSE, nTimeout);
        if (nResult == WAIT_OBJECT_0 + 3) {
            // New steps: pred() looks at them at the top of the loop.
            ResetEvent(m_stepsEvent.Get());
        } else if (nResult == WAIT_OBJECT_0 + 1) {
            // A client waits; it is taken at the top of the loop once none is served.
            WSANETWORKEVENTS events{};
            // Enumerating resets the manual-reset event; without it, the wait would return again
            // at once. While a client is served, the waiting connection stays in the backlog.
            WSAEnumNetworkEvents(m_listen.Get(), m_listenEvent.Get(), &events);
        } else if (nResult == WAIT_OBJECT_0 + 2) {
            HandleClientEvents();
        } else if (nResult == WAIT_FAILED) {
            Log("wait failed, error " + std::to_string(GetLastError()));
            m_bOver = true;
        }
    }
}

CRouterServer::WaitEnd CRouterServer::WaitForClient()
{
    return Serve(m_nEndTick, [this] { return m_client.IsValid(); });
}

// The listener is non-blocking through WSAEventSelect, so accept does not wait. Client numbers
// count up from 1 over the whole run, and ExpectReconnect reads that count.
void CRouterServer::TryAccept()
{
    sockaddr_storage peer{};
    int nPeerSize = sizeof peer;
    const SOCKET s = accept(m_listen.Get(), reinterpret_cast<sockaddr*>(&peer), &nPeerSize);
    if (s == INVALID_SOCKET)
        return;  // none waiting
    if (!IsLoopback(peer)) {
        closesocket(s);
        Log("refused a client from outside loopback");
        return;
    }
    // The accepted socket inherits the listener's event selection: give it its own.
    BOOL bNoDelay = TRUE;
    if (WSAEventSelect(s, m_clientEvent.Get(), FD_READ | FD_WRITE | FD_CLOSE) != 0 ||
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&bNoDelay), sizeof bNoDelay) != 0) {
        Log("cannot serve a client, error " + std::to_string(WSAGetLastError()));
        closesocket(s);
        return;
    }
    m_client.Reset(s);
    m_bCanWrite = true;
    m_nClientNumber = m_nConnections.load() + 1;
    m_nConnections = m_nClientNumber;
    m_nNextKeepAlive = Now() + static_cast<uint64_t>(std::max<int64_t>(m_nKeepAliveMs, 0));
    Log("connected " + std::to_string(m_nClientNumber) + " from " + LoopbackText(m_options.bIpv6, PortOf(peer)));
}

// Enumerating also resets the client event. FD_WRITE sets the m_bCanWrite that SendAll waits for.
// Reading goes on until WSAEWOULDBLOCK; a zero read or any other error counts as a close.
void CRouterServer::HandleClientEvents()
{
    if (!m_client.IsValid()) {
        WSAResetEvent(m_clientEvent.Get());
        return;
    }
    WSANETWORKEVENTS events{};
    if (WSAEnumNetworkEvents(m_client.Get(), m_clientEvent.Get(), &events) != 0) {
        WSAResetEvent(m_clientEvent.Get());
        return;
    }
    if (events.lNetworkEvents & FD_WRITE)
        m_bCanWrite = true;
    bool bClosed = (events.lNetworkEvents & FD_CLOSE) != 0;
    if (events.lNetworkEvents & (FD_READ | FD_CLOSE)) {
        // The program never writes to the router; whatever comes is noted and dropped.
        char buffer[4096];
        size_t nIgnored = 0;
        for (;;) {
            const int n = recv(m_client.Get(), buffer, sizeof buffer, 0);
            if (n > 0) {
                nIgnored += static_cast<size_t>(n);
                continue;
            }
            if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
                bClosed = true;
            break;
        }
        if (nIgnored > 0)
            Log("received " + std::to_string(nIgnored) + " bytes from the client (ignored)");
    }
    if (bClosed)
        CloseClient(false, true);
}

// The hold covers its own send as well, because SendAll may Serve while the socket is full, and
// Serve calls this again. Without the hold, a second keep-alive could land inside the first.
void CRouterServer::SendKeepAliveIfDue()
{
    if (!m_client.IsValid() || m_nKeepAliveMs <= 0 || m_nHoldKeepAlives > 0)
        return;
    const uint64_t nNow = Now();
    if (nNow < m_nNextKeepAlive)
        return;
    // Counted from now, so that a late wake-up never sends a burst.
    m_nNextKeepAlive = nNow + static_cast<uint64_t>(m_nKeepAliveMs);
    const SimBytes keepAlive = EncodeKeepAlive();
    ++m_nHoldKeepAlives;
    if (SendAll(keepAlive.data(), keepAlive.size()))
        Log("sent type 8 (" + std::to_string(keepAlive.size()) + " bytes)");
    --m_nHoldKeepAlives;
}

// The split is used up by this write whatever happens. For example, split 3 on 10 bytes writes 3,
// serves for the gap, then writes 7, but only to the same client. Messages are logged as sent only
// when every byte went out.
bool CRouterServer::Write(const SimBytes& bytes, const std::vector<SentMessage>& messages)
{
    size_t nFirst = bytes.size();
    const int64_t nSplitAt = m_nSplitAt;
    m_nSplitAt = 0;
    if (nSplitAt > 0 && static_cast<size_t>(nSplitAt) < bytes.size())
        nFirst = static_cast<size_t>(nSplitAt);
    else if (nSplitAt > 0)
        Log("split: " + std::to_string(nSplitAt) + " bytes cover the whole write of " + std::to_string(bytes.size()));

    const int nClient = m_nClientNumber;
    ++m_nHoldKeepAlives;
    bool bSent = SendAll(bytes.data(), nFirst);
    if (bSent && nFirst < bytes.size()) {
        Log("split: wrote " + std::to_string(nFirst) + " of " + std::to_string(bytes.size()) + " bytes");
        // The rest goes to the same client or to nobody.
        Serve(Now() + static_cast<uint64_t>(m_nSplitGapMs),
              [&] { return !m_client.IsValid() || m_nClientNumber != nClient; });
        bSent = m_client.IsValid() && m_nClientNumber == nClient && !IsOver() &&
                SendAll(bytes.data() + nFirst, bytes.size() - nFirst);
    }
    --m_nHoldKeepAlives;
    if (!bSent) {
        Log("write of " + std::to_string(bytes.size()) + " bytes not completed");
        return false;
    }
    if (messages.size() > 1)
        Log("merged " + std::to_string(messages.size()) + " messages (" + std::to_string(bytes.size()) + " bytes)");
    for (const SentMessage& message : messages)
        Log("sent " + message.label + " (" + std::to_string(message.nBytes) + " bytes)");
    return true;
}

// step.bytes is one cycle of nValue2 messages of equal size. The block repeats the cycle while it
// still fits in 64 KiB: a 6-byte single-message cycle gives 10922 copies, 65532 bytes. With ids,
// each block is rebuilt from withId with consecutive ids.
bool CRouterServer::Flood(const ScenarioStep& step)
{
    const size_t nCycleMessages = static_cast<size_t>(step.nValue2);
    const size_t nMessageBytes = step.bytes.size() / nCycleMessages;
    SimBytes block;
    do
        block.insert(block.end(), step.bytes.begin(), step.bytes.end());
    while (block.size() + step.bytes.size() <= kFloodBlockBytes);
    const uint64_t nBlockMessages = block.size() / nMessageBytes;
    // Messages with ids count them up: each block is made anew from the next id.
    uint32_t nNextId = step.nFirstId;
    const auto numberBlock = [&](uint64_t nMessages) {
        block.clear();
        for (uint64_t i = 0; i < nMessages; ++i) {
            const SimBytes message = step.withId(nNextId++);
            block.insert(block.end(), message.begin(), message.end());
        }
    };

    const uint64_t nCount = static_cast<uint64_t>(step.nValue);
    const std::string number = std::to_string(++m_nFloods);
    // Logged before the first byte goes out, so that a reader of the log can time the flood
    // from its start.
    Log("flood " + number + ": " + std::to_string(nCount) + " messages of type " + std::to_string(step.nType) + " (" +
        std::to_string(nCount * nMessageBytes) + " bytes)");
    uint64_t nSent = 0;
    ++m_nHoldKeepAlives;
    // Every block starts at the start of a cycle; only the last one is cut short.
    while (nSent < nCount) {
        const uint64_t nMessages = std::min(nCount - nSent, nBlockMessages);
        if (step.withId)
            numberBlock(nMessages);
        if (!SendAll(block.data(), static_cast<size_t>(nMessages * nMessageBytes)))
            break;
        nSent += nMessages;
    }
    --m_nHoldKeepAlives;
    if (nSent < nCount) {
        Log("flood " + number + " stopped after " + std::to_string(nSent) + " messages");
        return false;
    }
    Log("flood " + number + " done: " + std::to_string(nSent) + " messages (" + std::to_string(nSent * nMessageBytes) +
        " bytes)");
    return true;
}

// Everything goes to the client that was current on entry. On WSAEWOULDBLOCK it serves until
// FD_WRITE arrives or that client goes or changes. Any other send error closes the client. The
// result is false unless every byte was sent.
bool CRouterServer::SendAll(const uint8_t* pBytes, size_t nBytes)
{
    const int nClient = m_nClientNumber;
    size_t nDone = 0;
    while (nDone < nBytes) {
        if (!m_client.IsValid() || m_nClientNumber != nClient)
            return false;
        const int nChunk = static_cast<int>(std::min(nBytes - nDone, kMaxSendChunk));
        const int n = send(m_client.Get(), reinterpret_cast<const char*>(pBytes + nDone), nChunk, 0);
        if (n > 0) {
            nDone += static_cast<size_t>(n);
            continue;
        }
        const int nError = WSAGetLastError();
        if (n == SOCKET_ERROR && nError == WSAEWOULDBLOCK) {
            m_bCanWrite = false;
            if (Serve(m_nEndTick, [&] { return m_bCanWrite || !m_client.IsValid() || m_nClientNumber != nClient; }) !=
                WaitEnd::Condition)
                return false;
            continue;
        }
        Log("send failed, error " + std::to_string(nError));
        CloseClient(false, false);
        return false;
    }
    return true;
}

// SO_LINGER on with a zero timeout makes closing send a reset. The event is reset so a signal left
// over from the old socket does not reach the next wait. m_nClientNumber is kept, and the log uses
// it.
void CRouterServer::CloseClient(bool bReset, bool bByClient)
{
    if (!m_client.IsValid())
        return;
    if (bReset) {
        // No lingering: the close sends a reset instead of the orderly end.
        linger noLinger{1, 0};
        setsockopt(m_client.Get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&noLinger), sizeof noLinger);
    }
    m_client.Reset();
    WSAResetEvent(m_clientEvent.Get());
    const std::string number = std::to_string(m_nClientNumber);
    if (bReset)
        Log("reset " + number);
    else if (bByClient)
        Log("closed " + number + " by the client");
    else
        Log("closed " + number);
}

// Merging always ends here, even when nothing was collected. The buffers are swapped out, so they
// are empty for the next merge even when dropped. For example, merge 3 with only 2 sends before
// End logs "only 2 of 3" and writes both at once.
void CRouterServer::FlushMerge()
{
    const size_t nCollected = m_mergeMessages.size();
    const int64_t nWanted = m_nMergeWanted;
    m_nMergeWanted = 0;
    if (nCollected == 0)
        return;
    if (static_cast<int64_t>(nCollected) < nWanted)
        Log("merge: only " + std::to_string(nCollected) + " of " + std::to_string(nWanted) + " messages");
    SimBytes bytes;
    bytes.swap(m_merge);
    std::vector<SentMessage> messages;
    messages.swap(m_mergeMessages);
    if (!m_client.IsValid()) {
        Log("merge: " + std::to_string(nCollected) + " messages dropped, no client");
        return;
    }
    Write(bytes, messages);
}
