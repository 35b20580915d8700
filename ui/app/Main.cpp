// Program entry: the one application object, built before wWinMain runs, takes over.
#include <windows.h>

#include "framework/WinApp.h"
#include "ui/app/AppMain.h"

CAppMain theApp;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR pCmdLine, int)
{
    // Libraries loaded from here on (by name, by the system on our behalf) come from the
    // system folder only, never from the program's folder or the current one, where anyone
    // may have put a file of the same name.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return AfxWinMain(pCmdLine);
}
