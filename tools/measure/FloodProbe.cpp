// FloodProbe.exe [PROGRAM] [--burst N] [--rounds K] [--total N] [--step N]
// How the real notifier takes floods of router events, measured from outside (behind
// scripts/measure-floods.sh). The program (default: TessaroNotifier.exe of this build) is
// started plainly (no "/LOG", no debugger) with "RouterAddress" set to a router that this
// probe plays on 127.0.0.1 (a free port) and the stored last ids set to 0, so that every
// SMS and missed call of the floods is new. It measures:
// - the burst rate of each kind: a flood of N messages (default 5000) of unchanged signal
//   levels, distinct SMS, distinct missed calls, error reports and incoming calls, then a
//   user-count message (the marker); the rate is N over the time from the flood's first byte
//   to the marker's text in the users control, the median of K floods (default 3);
// - meanwhile, how the window answers: a thread of the probe sends the main window WM_NULL
//   (SendMessageTimeout) again and again, and the longest answer is kept. A window that
//   answers within 250 ms throughout takes each message turn in that time;
// - memory, time per message and the window's longest answer while N distinct SMS and then
//   N error reports arrive (default 100000 each), in floods of S (default 10000): the
//   program's private bytes (Wine counts them as the commit charge) and working set after
//   each flood, beside its idle figure before the first flood, and the microseconds per
//   message of each flood, so that a cost that grows shows.
// Prints what it measures as it goes and two tables at the end. Exit code 0 when everything
// could be measured, 1 when not, 2 for usage.
#include <windows.h>
#include <winsock2.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramProcess.h"
#include "tools/measure/Probe.h"

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Vantrel\\Tessaro Notifier\\Common";
// The router's whole life; the sandbox bounds the run as a whole too.
constexpr int64_t kRouterLifetimeMs = 3600000;
// No single flood may take longer: that means the measurement went wrong.
constexpr DWORD kWaitBoundMs = 300000;
// The idle figure is taken this long after the link is up and the state shown.
constexpr DWORD kSettleMs = 2000;
// Between two pings of the window.
constexpr DWORD kPingGapMs = 5;

struct Options {
    std::wstring strProgram;
    uint64_t nBurst = 5000;
    int nRounds = 3;
    uint64_t nTotal = 100000;
    uint64_t nStep = 10000;
};

// One kind of event and the flood step of nCount of them, each new (the probe counts ids).
struct FloodKind {
    const char* pszName;
    bool bHasIds;
    const char* pszMessage;  // after the id, if any
};

const FloodKind kKinds[] = {
    {"signal, unchanged", false, "signal 3"},
    {"SMS, distinct", true, "sms %ID% \"07/03/2009 14:05\" \"+4917712345\" \"Flood: see you at eight.\""},
    {"missed calls, distinct", true, "missed %ID% \"07/03/2009 14:10\" \"+4930998877\""},
    {"error reports", false, "error \"SIM card missing\""},
    {"incoming calls", false, "call \"+4930998877\""},
};
constexpr size_t kSmsKind = 1;
constexpr size_t kErrorKind = 3;

class CFloodBench {
public:
    CFloodBench(CProbeRouter& router, const CWindowWatch& window)
        : m_router(router), m_window(window), m_started(PerformanceNow())
    {
    }
    const LARGE_INTEGER& StartedAt() const { return m_started; }

    // One flood of nCount messages of the kind and its marker: seconds from the first byte
    // to the marker seen, or a negative value.
    double TimeFlood(const FloodKind& kind, uint64_t nCount)
    {
        std::string message = kind.pszMessage;
        if (kind.bHasIds) {
            message.replace(message.find("%ID%"), 4, std::to_string(m_nNextId));
            m_nNextId += static_cast<uint32_t>(nCount);
        }
        const int nMarker = m_router.AddFlood("flood " + std::to_string(nCount) + " " + message);
        LARGE_INTEGER seen, start;
        if (nMarker == 0 || !m_window.WaitFor([&] { return m_window.MarkerSeen(nMarker); }, kWaitBoundMs, seen) ||
            !m_router.FloodStart(nMarker, start)) {
            std::fprintf(stderr, "FloodProbe: %s, flood of %llu: no marker %d within %lu ms\n", kind.pszName,
                         static_cast<unsigned long long>(nCount), nMarker, kWaitBoundMs);
            return -1;
        }
        return ElapsedSeconds(start, seen);
    }

private:
    CProbeRouter& m_router;
    const CWindowWatch& m_window;
    uint32_t m_nNextId = 1;
    LARGE_INTEGER m_started;
};

// Sends the window WM_NULL again and again on a thread of its own and keeps the longest
// answer since the last Take.
class CPinger {
public:
    explicit CPinger(HWND hWnd) : m_hWnd(hWnd), m_thread([this] { Run(); }) {}
    ~CPinger()
    {
        m_bStop = true;
        m_thread.join();
    }
    CPinger(const CPinger&) = delete;
    CPinger& operator=(const CPinger&) = delete;

    // The longest answer in ms since the last call, and whether one went unanswered.
    double Take(bool& bUnanswered)
    {
        bUnanswered = m_bUnanswered.exchange(false);
        return m_nLongestUs.exchange(0) / 1000.0;
    }

private:
    void Run()
    {
        while (!m_bStop) {
            const LARGE_INTEGER sent = PerformanceNow();
            DWORD_PTR nResult = 0;
            if (!SendMessageTimeoutW(m_hWnd, WM_NULL, 0, 0, SMTO_NORMAL, kWaitBoundMs, &nResult))
                m_bUnanswered = true;
            const auto nUs = static_cast<uint64_t>(ElapsedSeconds(sent, PerformanceNow()) * 1e6);
            uint64_t nLongest = m_nLongestUs.load();
            while (nUs > nLongest && !m_nLongestUs.compare_exchange_weak(nLongest, nUs)) {
            }
            Sleep(kPingGapMs);
        }
    }

    HWND m_hWnd;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bUnanswered{false};
    std::atomic<uint64_t> m_nLongestUs{0};
    std::thread m_thread;
};

struct Memory {
    double nPrivateMiB = 0;
    double nWorkingSetMiB = 0;
};

bool ReadMemory(HANDLE hProcess, Memory& memory)
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters)))
        return false;
    // Wine leaves the private bytes 0 and counts them as the commit charge.
    const SIZE_T nPrivate = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    memory.nPrivateMiB = static_cast<double>(nPrivate) / (1024.0 * 1024.0);
    memory.nWorkingSetMiB = static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
    return true;
}

struct BurstResult {
    const char* pszName;
    double nRate;       // messages per second, median of the rounds
    double nLongestMs;  // longest answer of the window during the floods
    bool bUnanswered;   // a ping went unanswered within the bound
};

struct StepResult {
    uint64_t nDone;  // messages of the kind so far
    double nUsPerMessage;
    Memory memory;
    double nLongestMs;  // longest answer of the window during the flood
    bool bUnanswered = false;
};

bool MeasureBursts(CFloodBench& bench, CPinger& pinger, const Options& options, std::vector<BurstResult>& results)
{
    std::printf("\nbursts of %llu, %d rounds each\n", static_cast<unsigned long long>(options.nBurst), options.nRounds);
    for (const FloodKind& kind : kKinds) {
        std::vector<double> rates;
        bool bUnanswered = false;
        pinger.Take(bUnanswered);
        for (int i = 0; i < options.nRounds; ++i) {
            const double nSeconds = bench.TimeFlood(kind, options.nBurst);
            if (nSeconds <= 0)
                return false;
            rates.push_back(static_cast<double>(options.nBurst) / nSeconds);
            std::printf("  %-24s %8.3f s  %10.0f/s\n", kind.pszName, nSeconds, rates.back());
            std::fflush(stdout);
        }
        const double nLongestMs = pinger.Take(bUnanswered);
        results.push_back({kind.pszName, Median(rates), nLongestMs, bUnanswered});
    }
    return true;
}

bool MeasureSeries(CFloodBench& bench, CPinger& pinger, HANDLE hProcess, const FloodKind& kind, const Options& options,
                   std::vector<StepResult>& results)
{
    std::printf("\n%llu %s in floods of %llu\n", static_cast<unsigned long long>(options.nTotal), kind.pszName,
                static_cast<unsigned long long>(options.nStep));
    for (uint64_t nDone = 0; nDone < options.nTotal;) {
        const uint64_t nCount = std::min(options.nStep, options.nTotal - nDone);
        bool bUnanswered = false;
        pinger.Take(bUnanswered);
        const double nSeconds = bench.TimeFlood(kind, nCount);
        if (nSeconds <= 0)
            return false;
        nDone += nCount;
        StepResult step{nDone, nSeconds * 1e6 / static_cast<double>(nCount), {}, pinger.Take(bUnanswered)};
        step.bUnanswered = bUnanswered;
        if (!ReadMemory(hProcess, step.memory)) {
            std::fprintf(stderr, "FloodProbe: the program's memory cannot be read, error %lu\n", GetLastError());
            return false;
        }
        // When, so that a slow flood can be set beside what else the machine did then.
        std::printf("  %8llu  %8.2f us/message  private %7.2f MiB  working set %7.2f MiB  longest answer %.1f ms%s"
                    "  (at %.1f s)\n",
                    static_cast<unsigned long long>(nDone), step.nUsPerMessage, step.memory.nPrivateMiB,
                    step.memory.nWorkingSetMiB, step.nLongestMs, step.bUnanswered ? " (unanswered!)" : "",
                    ElapsedSeconds(bench.StartedAt(), PerformanceNow()));
        std::fflush(stdout);
        results.push_back(step);
    }
    return true;
}

void PrintTables(const std::vector<BurstResult>& bursts, const Options& options, const Memory& idle,
                 const std::vector<StepResult>& sms, const std::vector<StepResult>& errors)
{
    std::printf("\nburst of %-16llu %12s  %16s   %s\n", static_cast<unsigned long long>(options.nBurst), "per second",
                "longest answer", "goal");
    for (const BurstResult& burst : bursts)
        std::printf("%-25s %12.0f  %13.1f ms%s  >= 10000/s, <= 250 ms\n", burst.pszName, burst.nRate, burst.nLongestMs,
                    burst.bUnanswered ? " (unanswered!)" : "   ");
    std::printf("\nidle: private %.2f MiB, working set %.2f MiB\n", idle.nPrivateMiB, idle.nWorkingSetMiB);
    std::printf("%-10s %-14s %14s %16s %16s %16s\n", "kind", "messages", "us/message", "private - idle",
                "working - idle", "longest answer");
    const auto print = [&](const char* pszKind, const std::vector<StepResult>& steps) {
        for (const StepResult& step : steps)
            std::printf("%-10s %-14llu %14.2f %12.2f MiB %12.2f MiB %13.1f ms%s\n", pszKind,
                        static_cast<unsigned long long>(step.nDone), step.nUsPerMessage,
                        step.memory.nPrivateMiB - idle.nPrivateMiB, step.memory.nWorkingSetMiB - idle.nWorkingSetMiB,
                        step.nLongestMs, step.bUnanswered ? " (unanswered!)" : "");
    };
    print("SMS", sms);
    print("errors", errors);
    std::printf("goal: within 16 MiB of idle, the cost per message flat\n");
    std::fflush(stdout);
}

// Loopback only, and every SMS and missed call of the floods new: both before the program
// reads them.
bool PrepareSettings(uint16_t nPort)
{
    if (!SetRouterAddress(nPort))
        return false;
    for (const wchar_t* pszName : {L"LastReceivedSmsId", L"LastMissedCallId"})
        if (RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, pszName, REG_SZ, L"0", 2 * sizeof(wchar_t)) !=
            ERROR_SUCCESS)
            return false;
    return true;
}

int Run(const Options& options)
{
    CProbeRouter router("FloodProbe");
    if (!router.Start(kRouterLifetimeMs))
        return 1;
    if (!PrepareSettings(router.Port())) {
        std::fprintf(stderr, "FloodProbe: cannot write the settings\n");
        return 1;
    }
    std::printf("router on 127.0.0.1:%u; program %ls\n", router.Port(), options.strProgram.c_str());
    CProgramProcess program;
    if (!StartConnected("FloodProbe", options.strProgram, program))
        return 1;
    CWindowWatch window(program);
    Sleep(kSettleMs);
    Memory idle;
    if (!ReadMemory(program.ProcessHandle(), idle)) {
        std::fprintf(stderr, "FloodProbe: the program's memory cannot be read, error %lu\n", GetLastError());
        return 1;
    }

    CFloodBench bench(router, window);
    std::vector<BurstResult> bursts;
    std::vector<StepResult> sms, errors;
    bool bMeasured = false;
    {
        CPinger pinger(program.MainWindow());
        bMeasured = MeasureBursts(bench, pinger, options, bursts) &&
                    MeasureSeries(bench, pinger, program.ProcessHandle(), kKinds[kSmsKind], options, sms) &&
                    MeasureSeries(bench, pinger, program.ProcessHandle(), kKinds[kErrorKind], options, errors);
    }
    router.End();
    if (!program.Close())
        std::fprintf(stderr, "FloodProbe: the program did not end when asked\n");
    if (!bMeasured)
        return 1;
    PrintTables(bursts, options, idle, sms, errors);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    const bool bOk =
        ParseProbeCommandLine(argc, argv, options.strProgram, [&](const std::wstring& name, const wchar_t* psz) {
            uint64_t nRounds = 0;
            if (name == L"--burst")
                return ParseProbeCount(psz, 1, 10000000, options.nBurst);
            if (name == L"--rounds")
                return ParseProbeCount(psz, 1, 50, nRounds) && (options.nRounds = static_cast<int>(nRounds)) > 0;
            if (name == L"--total")
                return ParseProbeCount(psz, 1, 100000000, options.nTotal);
            if (name == L"--step")
                return ParseProbeCount(psz, 1, 100000000, options.nStep);
            return false;
        });
    if (!bOk) {
        std::fprintf(stderr, "usage: FloodProbe.exe [PROGRAM] [--burst N] [--rounds K] [--total N] [--step N]\n");
        return 2;
    }
    return Run(options);
}
