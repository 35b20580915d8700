/*
 * Locates the build's signed samples from the program's path and alters a signed image after
 * signing.
 */
#include "tests/support/SignedSamples.h"

#include <cstring>

#include "tests/support/ProgramProcess.h"

std::wstring SignedSample(const std::wstring& strName)
{
    const std::wstring strProgram = NotifierPath();
    return strProgram.substr(0, strProgram.rfind(L'\\')) + L"\\tests\\windows\\signed\\" + strName;
}

std::string Tampered(std::string bytes)
{
    const size_t nAt = bytes.find("This program cannot be run in DOS mode");
    // 'T' becomes 't'; without the message the bytes come back empty, never unchanged.
    if (nAt != std::string::npos)
        bytes[nAt] = 't';
    else
        bytes.clear();
    return bytes;
}
