// flood_cost [--total N] [--step N]
// The portable part of a flood, natively (behind scripts/measure-floods.sh --native): the
// router link's receive path (CSockClient: framing, checks, decoding) and the receivers'
// decisions as the program runs them (CEventReporter on the two lists, the alerts queued
// behind a popup that stays open, the ids stored once a receive), fed N distinct SMS and
// then N error reports (default 100000 each) in chunks of up to 4096 bytes. After each S
// messages (default 10000) it prints the time per message and the heap in use beside its
// figure before the first message, so that a cost or a memory that grows shows.
// Exit code 0 when it could measure, 2 for usage.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/AsyncSocket.h"
#include "core/Settings.h"
#include "core/SettingsStore.h"
#include "link/RouterEvents.h"
#include "link/SockClient.h"
#include "logic/alerts/AlertQueue.h"
#include "logic/alerts/EventReport.h"
#include "logic/alerts/MissedCallList.h"
#include "logic/alerts/SmsMessageList.h"
#include "tools/sim/MessageEncoder.h"

namespace {

constexpr size_t kChunk = 4096;

// The router's bytes, made as they are read: the next message of the flood each time the
// ones made so far run out.
class CFloodStream {
public:
    void Start(bool bSms, uint64_t nCount)
    {
        m_bSms = bSms;
        m_nLeft = nCount;
    }
    bool IsOver() const { return m_nLeft == 0 && m_bytes.empty(); }
    // Up to nMax bytes of the flood; 0 when it is over.
    size_t Read(uint8_t* pOut, size_t nMax)
    {
        while (m_bytes.size() < nMax && m_nLeft > 0) {
            const SimBytes message =
                m_bSms ? EncodeSms("07/03/2009 14:05", "+4917712345", "Flood: see you at eight.", m_nNextId++)
                       : EncodeError("SIM card missing");
            m_bytes.insert(m_bytes.end(), message.begin(), message.end());
            --m_nLeft;
        }
        const size_t nCount = std::min(nMax, m_bytes.size());
        std::copy(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(nCount), pOut);
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(nCount));
        return nCount;
    }

private:
    std::deque<uint8_t> m_bytes;
    bool m_bSms = true;
    uint64_t m_nLeft = 0;
    uint32_t m_nNextId = 1;
};

CFloodStream g_stream;

// The settings store of the registry, in memory: it only counts writes.
class CCountingStore : public ISettingsStore {
public:
    std::wstring GetProfileString(const wchar_t*, const wchar_t*, const wchar_t* pszDefault) override
    {
        return pszDefault;
    }
    bool WriteProfileString(const wchar_t*, const wchar_t*, const wchar_t*) override
    {
        ++m_nWrites;
        return true;
    }
    uint64_t m_nWrites = 0;
};

// The popup that is open for the whole flood, as a popup of 6 s is for a flood that
// takes less.
class COpenPopup : public IAlertPopup {
public:
    void DestroyPopup() override {}
};

// CDlgMain's portable part: the receivers as the program runs them, the rest ignored.
class CFloodOwner : public IRouterEvents, private IAlertSink, private IAlertPopupFactory {
public:
    CFloodOwner() { CSettings::SetStore(&m_store, nullptr); }
    ~CFloodOwner() override { CSettings::SetStore(nullptr, nullptr); }

    void SetConnectionState(int32_t) override {}
    void ProcessReceivedSmsMessage(const uint8_t* pMessage, uint32_t nLength) override
    {
        m_events.OnSms(pMessage, nLength);
    }
    void ReportCall(const std::wstring& strCaller) override { m_events.OnIncomingCall(strCaller); }
    void ProcessMissedCallMessage(const uint8_t* pMessage, uint32_t nLength) override
    {
        m_events.OnMissedCall(pMessage, nLength);
    }
    void SetRegistrationState(int32_t, int32_t, int32_t, const std::wstring&) override {}
    void SetSignalStrength(int32_t) override {}
    void SetConnectedUsersCount(int32_t, int32_t) override {}
    void ReportError(const std::wstring& strText) override { m_events.OnError(strText); }
    void ReportSoftwareRequired(const std::wstring&, const std::wstring&) override {}
    void ReportLiveUpdateStatus(int32_t) override {}
    void SetRouterConnected(bool bConnected) override { m_bDropped |= !bConnected; }
    bool IsRouterConnected() const override { return !m_bDropped; }
    void ReportReceiveError(const std::wstring&) override { m_bDropped = true; }

    // What the window does once a burst is over.
    void AfterReceive() { m_events.StoreIds(); }

    bool m_bDropped = false;
    CCountingStore m_store;

private:
    void AddAlert(const CDesktopAlertItem& item) override { m_queue.AddAlert(item); }
    IAlertPopup* ShowAlert(const CDesktopAlertItem&, AlertPoint) override { return &m_popup; }

    CSettings m_settings;
    CSmsMessageList m_smsList;
    CMissedCallList m_missedCallList;
    CEventReporter m_events{m_smsList, m_missedCallList, m_settings, *this};
    COpenPopup m_popup;
    IAlertPopup* m_pOpenPopup = nullptr;
    AlertPoint m_ptLastPos;
    CAlertQueue m_queue{*this, m_pOpenPopup, m_ptLastPos};
};

double HeapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Runs nTotal messages of one kind through the client, reporting every nStep.
bool Flood(const char* pszKind, bool bSms, uint64_t nTotal, uint64_t nStep, CSockClient& client, CFloodOwner& owner,
           double nIdleMiB)
{
    std::printf("\n%-8s %10s %14s %16s\n", pszKind, "messages", "us/message", "heap - idle");
    for (uint64_t nDone = 0; nDone < nTotal;) {
        const uint64_t nCount = std::min(nStep, nTotal - nDone);
        g_stream.Start(bSms, nCount);
        const auto start = std::chrono::steady_clock::now();
        while (!g_stream.IsOver()) {
            client.OnReceive(0);
            owner.AfterReceive();
            if (owner.m_bDropped)
                return false;
        }
        const double nSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        nDone += nCount;
        std::printf("%-8s %10llu %14.3f %12.2f MiB\n", pszKind, static_cast<unsigned long long>(nDone),
                    nSeconds * 1e6 / static_cast<double>(nCount), HeapMiB() - nIdleMiB);
    }
    return true;
}

bool ParseCount(const char* psz, uint64_t& nValue)
{
    char* pEnd = nullptr;
    const unsigned long long n = std::strtoull(psz, &pEnd, 10);
    if (pEnd == psz || *pEnd != '\0' || n == 0)
        return false;
    nValue = n;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t nTotal = 100000;
    uint64_t nStep = 10000;
    bool bOk = argc % 2 == 1;
    for (int i = 1; bOk && i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--total") == 0)
            bOk = ParseCount(argv[i + 1], nTotal);
        else if (std::strcmp(argv[i], "--step") == 0)
            bOk = ParseCount(argv[i + 1], nStep);
        else
            bOk = false;
    }
    if (!bOk) {
        std::fprintf(stderr, "usage: flood_cost [--total N] [--step N]\n");
        return 2;
    }

    auto pOwner = std::make_unique<CFloodOwner>();
    auto pClient = std::make_unique<CSockClient>(pOwner.get());
    pClient->Create(0, kSocketStream, kSocketAllEvents, nullptr);
    pClient->OnConnect(0);
    const double nIdleMiB = HeapMiB();
    std::printf("heap in use before the floods: %.2f MiB\n", nIdleMiB);
    if (!Flood("SMS", true, nTotal, nStep, *pClient, *pOwner, nIdleMiB) ||
        !Flood("errors", false, nTotal, nStep, *pClient, *pOwner, nIdleMiB)) {
        std::fprintf(stderr, "flood_cost: the link was dropped\n");
        return 1;
    }
    std::printf("\nstored ids written %llu times; goal: within 16 MiB of idle, the cost per message flat\n",
                static_cast<unsigned long long>(pOwner->m_store.m_nWrites));
    std::fflush(stdout);
    return 0;
}

// The socket layer of this program, besides tools/measure/SocketStub.cpp: the flood, up to
// 4096 bytes a receive.
int CAsyncSocket::Receive(void* pBuf, int nBufLen, int)
{
    if (nBufLen <= 0)
        return 0;
    const size_t nMax = static_cast<size_t>(nBufLen) < kChunk ? static_cast<size_t>(nBufLen) : kChunk;
    const size_t nRead = g_stream.Read(static_cast<uint8_t*>(pBuf), nMax);
    return nRead > 0 ? static_cast<int>(nRead) : kSocketError;
}

int CAsyncSocket::GetLastSocketError()
{
    return kSocketWouldBlock;
}
