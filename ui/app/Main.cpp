// Program entry: the one application object, built before wWinMain runs, takes over.
#include <windows.h>

#include "framework/WinApp.h"
#include "ui/app/AppMain.h"

CAppMain theApp;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR pCmdLine, int)
{
    return AfxWinMain(pCmdLine);
}
