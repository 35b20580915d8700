// The mark of the web that a downloaded installer carries where the file system keeps it:
// the text of its "Zone.Identifier" stream, which Windows' own checks read when the file
// is opened.
#pragma once
#include <string>

// "[ZoneTransfer]", ZoneId=3 (the internet) and HostUrl=the address it came from, each
// line ended by CR LF. The address is written in ASCII: control characters are dropped
// (the address comes from the router and must not add lines of its own), and other
// characters beyond ASCII are percent-encoded as UTF-8.
std::string ZoneIdentifierText(const std::wstring& strUrl);
