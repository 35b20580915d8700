// Whether a text from outside (a router message) is a web address that the program may
// fetch or hand to the shell.
#pragma once
#include <string>

// True only for an absolute http or https URL (the scheme in any letter case) that parses
// strictly: "//", an authority with a host (a name of letters, digits, "-", ".", "_" and
// "~", or an address in brackets), an optional user part before "@" and an optional port of
// 1 to 65535, then path, query and fragment; every character of it a URL character (ASCII
// letters and digits, "-._~:/?#[]@!$&()*+,;=", and "%" with two hexadecimal digits).
// So no blank, no quote, no control or other character that the shell or a command line
// could read differently, and nothing beyond ASCII. Anything else (other schemes, file
// paths, "http:x", "http:///path") is false.
bool IsWebAddress(const std::wstring& strUrl);
