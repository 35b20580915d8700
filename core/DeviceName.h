// The names the system maps to devices in any folder (CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM0-9, LPT0-9): a file of such a name can never be one to read or to store.
#pragma once
#include <string>

// True for a device name, also with an extension ("nul.exe") and with blanks before it; the
// superscript digits count as digits for COM and LPT; case does not matter.
bool IsDeviceName(const std::wstring& strName);
