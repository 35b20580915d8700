// The measuring program behind scripts/measure-updater.sh: one download of the URL by the
// updater dialog in this process, driven as a user would (tests/support/UpdaterDialogDriver:
// Ready, then OK), while a helper thread probes how soon the dialog answers. Prints
//   MEASURE bytes= seconds= MiBps= reports= probes= max_sent_ms= max_posted_ms=
//           peak_working_set_kib= peak_pagefile_kib= vmhwm_kib=
// and a SLOW line for each sent probe that waited more than 100 ms; exit code 0 when it
// measured, 1 when the download did not complete, 2 on wrong use.
//   UpdaterMeasure.exe URL        (under Wine, in the sandbox; the URL on 127.0.0.1)
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "resources/resource.h"
#include "tests/support/DownloadFolder.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/UpdaterDialogDriver.h"

namespace {

constexpr WPARAM kProbeTag = 0x7E57;
// The longest a download may take here.
constexpr DWORD kDownloadMs = 600000;

// Answer times of the dialog's thread: (when the probe was sent or posted, how long until
// it was taken), both in performance-counter ticks.
struct ProbeTimes {
    std::mutex mutex;
    std::vector<std::pair<LONGLONG, LONGLONG>> sent;
    std::vector<std::pair<LONGLONG, LONGLONG>> posted;
};
ProbeTimes s_probes;
LARGE_INTEGER s_frequency;

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Sees each message the dialog's thread takes from its queue; a probe carries the time it
// was posted.
LRESULT CALLBACK GetMessageHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
        if (pMsg->message == WM_NULL && pMsg->wParam == kProbeTag) {
            const LONGLONG nPosted = static_cast<LONGLONG>(pMsg->lParam);
            std::lock_guard<std::mutex> lock(s_probes.mutex);
            s_probes.posted.emplace_back(nPosted, Now() - nPosted);
        }
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// The longest answer among the probes made before nEnd (the dialog's closing afterwards
// is not the transfer's).
LONGLONG LongestBefore(const std::vector<std::pair<LONGLONG, LONGLONG>>& probes, LONGLONG nEnd)
{
    LONGLONG nLongest = 0;
    for (const auto& [nAt, nTicks] : probes)
        if (nAt < nEnd && nTicks > nLongest)
            nLongest = nTicks;
    return nLongest;
}

double Ms(LONGLONG nTicks)
{
    return nTicks * 1000.0 / static_cast<double>(s_frequency.QuadPart);
}

// The Unix side's peak resident size of this process in KiB; -1 outside Wine.
long UnixPeakResidentKib()
{
    const std::string strStatus = ReadBytes(L"Z:\\proc\\self\\status");
    const size_t nHwm = strStatus.find("VmHWM:");
    return nHwm == std::string::npos ? -1 : strtol(strStatus.c_str() + nHwm + 6, nullptr, 10);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: UpdaterMeasure.exe URL\n");
        return 2;
    }
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&init);
    QueryPerformanceFrequency(&s_frequency);
    const std::wstring strUrl = argv[1];
    const std::wstring strFile = UpdaterDownloadFolder() + L'\\' + strUrl.substr(strUrl.rfind(L'/') + 1);
    DeleteFileW(strFile.c_str());

    CRecordingUpdater dialog;
    dialog.SetUrl(strUrl);
    const HHOOK hHook = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId());
    if (!hHook) {
        fprintf(stderr, "UpdaterMeasure: no message hook (%lu)\n", GetLastError());
        return 1;
    }
    LONGLONG nStart = 0;
    std::atomic<bool> bProbing{false};
    std::thread prober;
    bool bReady = false;
    const UpdaterRun run = RunUpdaterDialog(dialog, [&](DWORD, HWND hDlg) {
        if (!(bReady = WaitForReady(hDlg)))
            return;
        bProbing = true;
        // Every 50 ms: one sent message (answered between two others) and one posted
        // message (taken in its turn, behind every report already queued).
        prober = std::thread([&, hDlg] {
            while (bProbing) {
                PostMessageW(hDlg, WM_NULL, kProbeTag, static_cast<LPARAM>(Now()));
                const LONGLONG nSent = Now();
                DWORD_PTR nIgnored = 0;
                SendMessageTimeoutW(hDlg, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &nIgnored);
                {
                    std::lock_guard<std::mutex> lock(s_probes.mutex);
                    s_probes.sent.emplace_back(nSent, Now() - nSent);
                }
                Sleep(50);
            }
        });
        nStart = Now();
        Press(hDlg, IDOK);
        PollUntil([&] { return dialog.m_doneTime.QuadPart != 0 || !IsWindow(hDlg); }, kDownloadMs);
        bProbing = false;
    });
    bProbing = false;
    if (prober.joinable())
        prober.join();
    UnhookWindowsHookEx(hHook);
    if (!bReady || !run.strProblem.empty() || dialog.m_doneTime.QuadPart == 0) {
        fprintf(stderr, "UpdaterMeasure: no download measured (%s; Ready %s, result %lld, last error %lu)\n",
                run.strProblem.c_str(), bReady ? "shown" : "not shown", static_cast<long long>(run.nResult),
                run.nError);
        return 1;
    }
    const LONGLONG nDone = dialog.m_doneTime.QuadPart;
    std::lock_guard<std::mutex> lock(s_probes.mutex);

    const LONGLONG nBytes = FileSize(strFile);
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    const double dSeconds = Ms(nDone - nStart) / 1000.0;
    printf("MEASURE bytes=%lld seconds=%.3f MiBps=%.1f reports=%zu probes=%zu max_sent_ms=%.1f max_posted_ms=%.1f "
           "peak_working_set_kib=%zu peak_pagefile_kib=%zu vmhwm_kib=%ld\n",
           nBytes, dSeconds, nBytes / 1048576.0 / dSeconds, dialog.Reports().size(), s_probes.sent.size(),
           Ms(LongestBefore(s_probes.sent, nDone)), Ms(LongestBefore(s_probes.posted, nDone)),
           counters.PeakWorkingSetSize / 1024, counters.PeakPagefileUsage / 1024, UnixPeakResidentKib());
    for (const auto& [nAt, nTicks] : s_probes.sent)
        if (Ms(nTicks) > 100)
            printf("SLOW sent probe at %.1f ms after OK (Done at %.1f): %.1f ms\n", Ms(nAt - nStart),
                   Ms(nDone - nStart), Ms(nTicks));
    fflush(stdout);
    DeleteFileW(strFile.c_str());
    return 0;
}
