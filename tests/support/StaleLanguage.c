// The entry point of the test language library "St": if it ever runs, it leaves a trace
// that a test can see, in its process (an environment variable) and on the debugger output
// channel (a line that the end-to-end runs capture).
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD nReason, LPVOID pReserved)
{
    (void)hInstance;
    (void)pReserved;
    if (nReason == DLL_PROCESS_ATTACH) {
        SetEnvironmentVariableW(L"TN_LANGUAGE_ENTRY_RAN", L"St.dll");
        OutputDebugStringW(L"St.dll: entry point ran");
    }
    return TRUE;
}
