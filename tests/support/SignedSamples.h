// The samples that the tests' own PKI signs at build time (tests/support/CMakeLists.txt):
// the updater probe and an installer package that holds it, signed by the test publisher
// and by each signer the updater must refuse.
#pragma once
#include <string>

// <build>\tests\windows\signed\NAME: probe-publisher.exe, probe-unsigned.exe,
// probe-untrusted.exe (under a root nobody trusts, with the publisher's names),
// probe-other.exe, probe-expired.exe, probe-serverauth.exe (for server authentication
// only), probe-noeku.exe (no extended key usage), probe-leaf-only.exe (the signature lacks
// the issuer); probe-publisher.msi, probe-unsigned.msi, probe-untrusted.msi.
std::wstring SignedSample(const std::wstring& strName);

// The bytes of a signed program with one byte changed after signing, where the program
// still runs as before: a letter of the DOS stub's message, which the signature covers.
std::string Tampered(std::string bytes);

// The message that the updater shows for a refused download of the test build.
constexpr wchar_t kNotSignedText[] =
    L"The downloaded file is not signed by Tessaro Test Publisher. It has been deleted and will not be opened.";
