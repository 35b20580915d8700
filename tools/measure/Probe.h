// What the probes that measure the real program share: their command line, the router they
// play in their own process on 127.0.0.1, whose floods are each followed by a marker (a user
// count that the status window then shows), and the program's window read from outside
// without sending it anything, so that the reading costs the program nothing.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "tests/support/ProgramProcess.h"
#include "tools/sim/RouterServer.h"

// The router on a free loopback port: connected, registered, signal 3, user counts 0 and 0.
class CProbeRouter {
public:
    // pszProbe names the probe in what it prints.
    explicit CProbeRouter(const char* pszProbe) : m_pszProbe(pszProbe) {}

    // Runs for nLifetimeMs at most.
    bool Start(int64_t nLifetimeMs);
    uint16_t Port() const { return m_server.Port(); }

    // Queues one flood step ("flood N ...") and its marker, the user count k for the k-th
    // flood; returns k, or 0 when the router refused it.
    int AddFlood(const std::string& floodStep);
    // When flood k was about to send its first byte; false if it has not started.
    bool FloodStart(int nFlood, LARGE_INTEGER& at) const;
    void End();

private:
    // "[  12.345] flood 3: 600 messages of type 6 (3600 bytes)": taken on the router's
    // thread just before the first byte goes out.
    void OnLog(const std::string& line);

    const char* m_pszProbe;
    CRouterServer m_server;
    int m_nFloods = 0;
    mutable std::mutex m_mutex;
    std::map<int, LARGE_INTEGER> m_starts;
};

// The program's main window, read from outside.
class CWindowWatch {
public:
    explicit CWindowWatch(const CProgramProcess& program) : m_program(program) {}

    // The number the users control ends with ("Connected users: 7"), or -1.
    long UserCount() const;
    bool MarkerSeen(int nMarker) const { return UserCount() >= nMarker; }
    bool IsShown() const { return IsWindowVisible(m_program.MainWindow()) != FALSE; }

    // Polls pred() about every millisecond until it holds; false after nBoundMs or when the
    // program has ended. at is the moment it was seen to hold.
    template <typename TPred>
    bool WaitFor(TPred pred, DWORD nBoundMs, LARGE_INTEGER& at) const
    {
        const ULONGLONG nDeadline = GetTickCount64() + nBoundMs;
        for (;;) {
            if (pred()) {
                at = PerformanceNow();
                return true;
            }
            if (GetTickCount64() >= nDeadline || WaitForSingleObject(m_program.ProcessHandle(), 0) == WAIT_OBJECT_0)
                return false;
            Sleep(1);
        }
    }

private:
    const CProgramProcess& m_program;
    mutable HWND m_hUsers = nullptr;
};

// Points the program's settings at the probe's router, before the program reads them.
bool SetRouterAddress(uint16_t nPort);

// Starts the program plainly and waits until it shows the router's state (its first timer
// tick connects, about 4 s after the start). False, with the reason printed under the
// probe's name, when it does not.
bool StartConnected(const char* pszProbe, const std::wstring& strProgram, CProgramProcess& program);

// "[PROGRAM] [--NAME VALUE]...": the program (default: TessaroNotifier.exe of this build) and
// each option handed to option(name, value), which answers whether it took it. False when
// the options do not pair up or one is not taken; the probe then prints its usage.
bool ParseProbeCommandLine(int argc, wchar_t** argv, std::wstring& strProgram,
                           const std::function<bool(const std::wstring& name, const wchar_t* pszValue)>& option);
// A decimal count from nMin to nMax.
bool ParseProbeCount(const wchar_t* psz, uint64_t nMin, uint64_t nMax, uint64_t& nValue);
