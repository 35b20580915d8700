// What Windows says of a file's Authenticode signature (programs, libraries, setups and
// installer packages alike), as the facts that the updater's verdict is made of.
#pragma once
#include <windows.h>

#include "core/SignatureFacts.h"

// WinVerifyTrust (generic verify, no user interface, no revocation checks) on the file,
// given by its open handle and its path (a package is read through its path); when that
// succeeds, the signer's certificate and its own chain: built at the signing time with the
// signature's certificates as an extra store and code signing asked for. WinVerifyTrust's
// success alone says only that the signature is intact: some systems (Wine 8) accept any
// chain there. Facts not reached stay as a default CSignatureFacts has them (a refusal).
CSignatureFacts XReadSignatureFacts(HANDLE hFile, const wchar_t* pszPath);
