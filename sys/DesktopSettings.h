// The user's desktop settings that the program's windows follow: whether the user accepts
// notifications now, how long notifications show, high contrast, and whether the taskbar
// is light. Each is read through one replaceable function, so that tests can put in what
// Wine never reports (it always accepts notifications, knows no message duration and cannot
// turn high contrast on).
#pragma once
#include <windows.h>

#include <cstdint>

class CDesktopSettings {
public:
    // SHQueryUserNotificationState's state (QUNS_*), 0 when the shell cannot tell.
    static int32_t (*s_pfnNotificationState)();
    // SPI_GETMESSAGEDURATION: how many seconds notifications show; false when the system
    // cannot tell.
    static bool (*s_pfnMessageDuration)(uint32_t* pnSeconds);
    // SPI_GETHIGHCONTRAST: high contrast is on.
    static bool (*s_pfnHighContrast)();
    // SystemUsesLightTheme of the user's Personalize key: the taskbar is light; absent, dark.
    static bool (*s_pfnLightTaskbar)();

    // The system's own readers, which the pointers hold unless a test replaced them.
    static int32_t ReadNotificationState();
    static bool ReadMessageDuration(uint32_t* pnSeconds);
    static bool ReadHighContrast();
    static bool ReadLightTaskbar();

    static bool IsHighContrast() { return s_pfnHighContrast(); }
    static bool IsLightTaskbar() { return s_pfnLightTaskbar(); }
};

// The lParam of WM_SETTINGCHANGE that announces a change of the light or dark theme.
inline bool IsThemeChange(LPARAM lParam)
{
    const auto* pszArea = reinterpret_cast<const wchar_t*>(lParam);
    return pszArea != nullptr && lstrcmpW(pszArea, L"ImmersiveColorSet") == 0;
}
