// The mark of the web on a stored download, so that Windows' own checks (the attachment
// services, reputation checks) see where the file came from when it is opened: through
// the attachment services, or as a "Zone.Identifier" stream written by hand where they
// are missing.
#pragma once
#include <windows.h>

#include <string>

// Hands the stored file and the address it came from to the attachment services
// (IAttachmentExecute::Save, COM initialised on the calling thread): S_OK, or the failure.
HRESULT XSaveAttachment(const wchar_t* pszPath, const wchar_t* pszUrl);
// True when the volume that holds the file keeps named streams. Where it does not, a
// name "file:stream" may make an ordinary file of that name instead (Wine 8 does).
bool XHasNamedStreams(const wchar_t* pszPath);
// Writes the text as the file's "Zone.Identifier" stream: true and last error 0, or false
// with the reason.
bool XWriteZoneIdentifier(const wchar_t* pszPath, const std::string& strText);
