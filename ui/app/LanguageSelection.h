// Start-up's choice of the language library: the registry value "AppLang" names a code,
// and "<code>.dll" beside the executable becomes the module the texts come from (strings,
// dialog templates, menus; sys/ResourceModule.h). The library is mapped as data, never run;
// a code that is not plain (logic/app/LanguageCode.h) means English.
#pragma once
#include <windows.h>

// Runs the choice once and returns the loaded library (the caller frees it at exit), or
// null when the built-in English resources stay in use. A loaded library is made the
// framework's current resource module. Leaves its steps in "Trace.Log": a code that is not
// plain leaves only the failed selection's last line, and a level-1 "Loading" line that
// names the code and ERROR_INVALID_NAME.
HMODULE SelectLanguageLibrary();
