// Whether what the server sends may become the installer: the answer's head before any
// byte is stored, the body's size while it comes, and the text the user is shown when it
// may not. Only a readable answer with status 200 and a whole body of at most 1 GiB is
// stored; anything else ends the download with nothing stored and nothing opened.
#pragma once
#include <cstdint>
#include <string>

#include "logic/update/TransferCount.h"

enum class DownloadFault {
    None,
    Status,      // a final status other than 200 (an error, a redirect the library did not follow)
    Unreadable,  // no status that can be read
    TooLarge,    // more than kMaxInstallerBytes, announced or received
    Incomplete,  // the connection ended before the announced size
    Stalled,     // no progress for the stall limit
};

// The largest body stored: an installer of the notifier is a few MiB; anything near this
// is not one, and would fill the user's disk.
constexpr uint64_t kMaxInstallerBytes = uint64_t{1} << 30;

// The head as the library read it: bStatusRead and nStatus its status code, strHead its
// raw text (the status line, then the fields, CR LF between). The library dresses a reply
// that is no HTTP answer at all (a garbage status line) as "HTTP/1.0 200 OK" without any
// field, so a head without a field is taken as unreadable; so is a status that could not
// be read or is no three-digit code. nMaxBytes: the largest body stored.
DownloadFault CheckAnswerHead(bool bStatusRead, uint32_t nStatus, const std::wstring& strHead,
                              const CContentLength& length, uint64_t nMaxBytes = kMaxInstallerBytes);
// True once nBytes of the body have come and that is more than may be stored.
bool IsOverInstallerLimit(uint64_t nBytes, uint64_t nMaxBytes = kMaxInstallerBytes);
// True when the body ended before its announced size (or went past it).
bool IsIncompleteBody(const CContentLength& length, uint64_t nReceived);

// The text of the error box for a fault (string table); nValue is the status for Status
// and the stall limit in seconds for Stalled, unused otherwise.
std::wstring DownloadFaultText(DownloadFault nFault, uint32_t nValue);
