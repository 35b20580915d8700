// The framework's modules: the program's own, and the one every text resource of the
// framework and the program comes from (strings, dialog templates, menus). The latter is the
// program's own until start-up installs a language library.
//
// A language library is mapped as data only (its code never runs), so its handle is good for
// finding and reading resources and nothing else: windows are made from its templates as the
// program's own (the program's instance), and pictures (icons, bitmaps) always come from the
// program, which also keeps shared icons tied to a real module. What a library lacks (one made
// for an older program) comes from the program's own English, one resource at a time.
#pragma once
#include <windows.h>

// The string id of the application's title in every string table the framework reads: the
// application's name, and the caption of its message boxes.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000;

// The program's own module (the executable).
HINSTANCE AfxGetInstanceHandle();

// The current resource module: the one last set, else the program's own.
HINSTANCE AfxGetResourceHandle();

// Makes hResource the current resource module; null goes back to the program's own. Set
// once at start-up, before a second thread can read it, so no lock is needed.
void AfxSetResourceHandle(HINSTANCE hResource);

// The module to take the resource from: the current resource module if it has it, else the
// program's own.
HINSTANCE AfxFindResourceHandle(LPCWSTR pszName, LPCWSTR pszType);

// The resource's data, from the module AfxFindResourceHandle names, valid while that module
// stays loaded; null with the system's last error when neither module has it.
const void* AfxLoadAppResource(LPCWSTR pszName, LPCWSTR pszType);
