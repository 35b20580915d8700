// Which texts of "AppLang" may name a language library: "<code>.dll" beside the program is
// loaded, so the code must stay a plain file name in that folder.
#pragma once
#include <string>

// True for a plain language code: one or more ASCII letters, digits and "-". Anything with
// a path separator, a dot, a colon, a wildcard, a space or another character is not, nor a
// device name of the system (CON, NUL, COM1...), which names no file in any folder.
bool IsPlainLanguageCode(const std::wstring& strCode);
