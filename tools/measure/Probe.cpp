/*
 * Serves the measurement probes: CProbeRouter runs a scripted router whose log lines are timed on
 * its own thread, and CWindowWatch reads the program's users control from outside. A probe first
 * calls Start, then points the program at Port() with SetRouterAddress, starts it with
 * StartConnected, and then queues floods with AddFlood. Each flood is followed by a user count
 * equal to its number k, so seeing k in the window marks the flood's end. FloodStart reports that
 * flood's first byte, and the mutex guards the start times shared between the router's thread and
 * the probe.
 */
#include "tools/measure/Probe.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "resources/resource.h"

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Vantrel\\Tessaro Notifier\\Common";

}  // namespace

bool CProbeRouter::Start(int64_t nLifetimeMs)
{
    RouterServerOptions options;
    options.nLifetimeMs = nLifetimeMs;
    options.bOpenScript = true;
    options.onLog = [this](const std::string& line) { OnLog(line); };
    // The script waits up to 60 s for the program to connect, then sets the state that
    // StartConnected waits for, ending with a user count of 0.
    const bool bStarted = m_server.Start(0,
                                         "wait-connect 60000\n"
                                         "send registration 1 3 5 \"Bench\"\n"
                                         "send signal 3\n"
                                         "send users 2 0\n"
                                         "send users 1 0\n",
                                         options);
    if (!bStarted)
        std::fprintf(stderr, "%s: the router did not start: %s\n", m_pszProbe, m_server.Error().c_str());
    return bStarted;
}

int CProbeRouter::AddFlood(const std::string& floodStep)
{
    // m_nFloods advances only when the router accepts the steps, so a refused flood does not use
    // up a marker number.
    const int nMarker = m_nFloods + 1;
    if (!m_server.AddSteps(floodStep + "\nsend users 1 " + std::to_string(nMarker) + "\n")) {
        std::fprintf(stderr, "%s: the router refused a flood: %s\n", m_pszProbe, m_server.Error().c_str());
        return 0;
    }
    m_nFloods = nMarker;
    return nMarker;
}

bool CProbeRouter::FloodStart(int nFlood, LARGE_INTEGER& at) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_starts.find(nFlood);
    if (it == m_starts.end())
        return false;
    at = it->second;
    return true;
}

void CProbeRouter::End()
{
    m_server.AddSteps("end\n");
}

void CProbeRouter::OnLog(const std::string& line)
{
    // The time is taken before any parsing, so the string work does not delay the recorded moment.
    const LARGE_INTEGER now = PerformanceNow();
    const size_t nAt = line.find("] flood ");
    if (nAt == std::string::npos)
        return;
    char* pEnd = nullptr;
    // The offset 8 is the length of "] flood ", so for "[  12.345] flood 3: ..." strtol reads 3
    // and stops at ':'.
    const long nFlood = std::strtol(line.c_str() + nAt + 8, &pEnd, 10);
    if (pEnd == nullptr || *pEnd != ':')
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The map is keyed by the number from the log line, and FloodStart looks it up by marker k.
    m_starts[static_cast<int>(nFlood)] = now;
}

long CWindowWatch::UserCount() const
{
    // The main window is found as soon as it exists, before its controls do.
    if (m_hUsers == nullptr)
        m_hUsers = GetDlgItem(m_program.MainWindow(), IDC_USERS);
    wchar_t text[128] = {};
    if (m_hUsers == nullptr || InternalGetWindowText(m_hUsers, text, 128) <= 0)
        return -1;
    // For "Connected users: 7" this finds the last space and parses 7. An empty tail or any
    // trailing non-digit gives -1.
    const wchar_t* pNumber = std::wcsrchr(text, L' ');
    if (pNumber == nullptr)
        return -1;
    wchar_t* pEnd = nullptr;
    const long n = std::wcstol(pNumber + 1, &pEnd, 10);
    return (pEnd != pNumber + 1 && *pEnd == L'\0') ? n : -1;
}

bool SetRouterAddress(uint16_t nPort)
{
    const std::wstring address = L"127.0.0.1:" + std::to_wstring(nPort);
    // The byte count includes the terminating null: port 5000 gives 14 characters, so 15 × 2 = 30
    // bytes.
    return RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"RouterAddress", REG_SZ, address.c_str(),
                           static_cast<DWORD>((address.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool StartConnected(const char* pszProbe, const std::wstring& strProgram, CProgramProcess& program)
{
    if (!program.Start(strProgram) || program.WaitForWindow(30000) < 0) {
        // Exit code 0: it handed over to a notifier that already runs in this prefix.
        std::fprintf(stderr, "%s: no main window (exit code 0x%lx)\n", pszProbe, program.ExitCode());
        return false;
    }
    const CWindowWatch window(program);
    LARGE_INTEGER at;
    // A count of 0 is the last value the router's start script sends.
    if (!window.WaitFor([&] { return window.UserCount() == 0; }, 60000, at)) {
        std::fprintf(stderr, "%s: the program did not show the router's state\n", pszProbe);
        return false;
    }
    std::printf("connected after %.1f s\n", ElapsedSeconds(program.StartedAt(), at));
    return true;
}

bool ParseProbeCommandLine(int argc, wchar_t** argv, std::wstring& strProgram,
                           const std::function<bool(const std::wstring& name, const wchar_t* pszValue)>& option)
{
    strProgram = NotifierPath();
    int nFirst = 1;
    // The first argument is taken as the program unless it starts with "--". In "prog.exe
    // --seconds 5", nFirst becomes 2 and one name/value pair remains.
    if (argc >= 2 && std::wcsncmp(argv[1], L"--", 2) != 0)
        strProgram = argv[nFirst++];
    if ((argc - nFirst) % 2 != 0)
        return false;
    for (int i = nFirst; i + 1 < argc; i += 2)
        if (!option(argv[i], argv[i + 1]))
            return false;
    return true;
}

bool ParseProbeCount(const wchar_t* psz, uint64_t nMin, uint64_t nMax, uint64_t& nValue)
{
    wchar_t* pEnd = nullptr;
    const unsigned long long n = std::wcstoull(psz, &pEnd, 10);
    // This rejects empty input, trailing characters and values outside [nMin, nMax].
    if (pEnd == psz || *pEnd != L'\0' || n < nMin || n > nMax)
        return false;
    nValue = n;
    return true;
}
