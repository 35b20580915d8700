// Appends one time-stamped line to "Trace.Log" beside the executable, or, where the user may
// not write there (an installation for all users), to "Trace.Log" in the program's folder of
// the local application data ("%LOCALAPPDATA%\Tessaro Notifier"). Start-up only; never
// filtered, never reports a failure: a line that cannot be written is dropped.
#pragma once
#include <windows.h>

void WriteTraceLog(const wchar_t* pszFormat, ...);

// The function that opens the file for appending (CreateFileW; INVALID_HANDLE_VALUE with the
// last error on failure); null puts the system's back. For tests: Wine run as root writes
// wherever it is asked to, so a folder the user may not write to is theirs to play.
void SetTraceFileOpener(HANDLE (*pfnOpen)(const wchar_t* pszPath));
