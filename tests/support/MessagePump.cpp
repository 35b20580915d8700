/*
 * Runs this thread's message loop for tests until a condition holds. Each message is first offered
 * to a local CWinThread's PreTranslateMessage, and only the ones it does not take are translated
 * and dispatched. PumpFor uses a condition that never holds, and PumpPending one that holds at
 * once.
 */
#include "tests/support/MessagePump.h"

#include <algorithm>

#include "framework/WinThread.h"

bool PumpUntil(const std::function<bool()>& done, DWORD nTimeoutMs)
{
    CWinThread loop;
    const ULONGLONG nDeadline = GetTickCount64() + nTimeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!loop.PreTranslateMessage(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (done())
            return true;
        const ULONGLONG nNow = GetTickCount64();
        if (nNow >= nDeadline)
            return false;
        // Conditions may change without a message (a file, another thread): look again soon.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(nDeadline - nNow, 20)),
                                  QS_ALLINPUT);
    }
}

void PumpFor(DWORD nMs)
{
    PumpUntil([] { return false; }, nMs);
}

void PumpPending()
{
    // With a time-out of 0, the queue is emptied once, and then the condition ends the loop.
    PumpUntil([] { return true; }, 0);
}
