/*
 * Binds each replaceable pointer to its system reader during static initialization; the readers
 * turn every failure into a fixed answer instead of an error.
 */
#include "sys/DesktopSettings.h"

#include <shellapi.h>

int32_t (*CDesktopSettings::s_pfnNotificationState)() = &CDesktopSettings::ReadNotificationState;
bool (*CDesktopSettings::s_pfnMessageDuration)(uint32_t*) = &CDesktopSettings::ReadMessageDuration;
bool (*CDesktopSettings::s_pfnHighContrast)() = &CDesktopSettings::ReadHighContrast;
bool (*CDesktopSettings::s_pfnLightTaskbar)() = &CDesktopSettings::ReadLightTaskbar;

int32_t CDesktopSettings::ReadNotificationState()
{
    QUERY_USER_NOTIFICATION_STATE nState = {};
    // 0 is not a QUNS_* value, so a failed query can still be told apart from a real state.
    if (FAILED(SHQueryUserNotificationState(&nState)))
        return 0;
    return static_cast<int32_t>(nState);
}

bool CDesktopSettings::ReadMessageDuration(uint32_t* pnSeconds)
{
    ULONG nSeconds = 0;
    // *pnSeconds is written only on success; on failure the caller's value is left as it was.
    if (!SystemParametersInfoW(SPI_GETMESSAGEDURATION, 0, &nSeconds, 0))
        return false;
    *pnSeconds = nSeconds;
    return true;
}

bool CDesktopSettings::ReadHighContrast()
{
    HIGHCONTRASTW contrast = {};
    contrast.cbSize = sizeof(contrast);
    // Only the flags are read: the scheme's name may be null.
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

bool CDesktopSettings::ReadLightTaskbar()
{
    DWORD nValue = 0;
    DWORD nSize = sizeof(nValue);
    // A missing key or value, or one that is not a DWORD, fails the read and counts as a dark
    // taskbar.
    return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                        L"SystemUsesLightTheme", RRF_RT_REG_DWORD, nullptr, &nValue, &nSize) == ERROR_SUCCESS &&
           nValue != 0;
}
