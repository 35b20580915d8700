// For tests that run the program's windows in their own process: the desktop's settings
// that Wine cannot report (a busy user, a message duration, high contrast) answered by the
// test for as long as the object lives, through the program's one reader of each
// (sys/DesktopSettings.h); the system's readers come back after it.
#pragma once
#include <cstdint>

#include "sys/DesktopSettings.h"

class CDesktopAnswers {
public:
    CDesktopAnswers()
    {
        s_nNotificationState = kAccepts;
        s_nStateQueries = 0;
        s_nMessageDuration = -1;
        s_bHighContrast = false;
        CDesktopSettings::s_pfnNotificationState = [] {
            ++s_nStateQueries;
            return s_nNotificationState;
        };
        CDesktopSettings::s_pfnMessageDuration = [](uint32_t* pnSeconds) {
            if (s_nMessageDuration < 0)
                return false;
            *pnSeconds = static_cast<uint32_t>(s_nMessageDuration);
            return true;
        };
        CDesktopSettings::s_pfnHighContrast = [] { return s_bHighContrast; };
    }
    ~CDesktopAnswers()
    {
        CDesktopSettings::s_pfnNotificationState = &CDesktopSettings::ReadNotificationState;
        CDesktopSettings::s_pfnMessageDuration = &CDesktopSettings::ReadMessageDuration;
        CDesktopSettings::s_pfnHighContrast = &CDesktopSettings::ReadHighContrast;
    }
    CDesktopAnswers(const CDesktopAnswers&) = delete;
    CDesktopAnswers& operator=(const CDesktopAnswers&) = delete;

    // The shell's states (QUNS_*) that matter here.
    static constexpr int32_t kAccepts = 5;
    static constexpr int32_t kBusy = 2;

    // What the shell's notification state answers, and how often it was asked.
    static inline int32_t s_nNotificationState = kAccepts;
    static inline int s_nStateQueries = 0;
    // The user's message duration in seconds; negative: the system cannot tell (Wine).
    static inline int32_t s_nMessageDuration = -1;
    static inline bool s_bHighContrast = false;
};
