// A downloaded installer, checked before the shell may open it: it must be signed by the
// program's own publisher (logic/update/InstallerTrust judges what sys/Authenticode reads).
// From the check until the shell has started it, the file is held open for reading with
// writing, renaming and deleting denied to everyone else, so what is opened is what was
// checked. A refused file is removed and never opened.
#pragma once
#include <windows.h>

#include <string>

#include "core/SignatureFacts.h"
#include "sys/SysWrappers.h"

class CInstallerCheck {
public:
    // What the system says of a file's signature: XReadSignatureFacts. Tests put their own
    // reader here to give the answer that Windows gives where Wine cannot (Wine never
    // checks the contents of a signed installer package).
    using ReadSignatureFn = CSignatureFacts (*)(HANDLE hFile, const wchar_t* pszPath);
    static ReadSignatureFn s_pfnReadSignature;

    CInstallerCheck() = default;
    CInstallerCheck(const CInstallerCheck&) = delete;
    CInstallerCheck& operator=(const CInstallerCheck&) = delete;

    // Marks the stored file with the address it came from (the mark of the web), holds it
    // and judges its signature. True: it may be opened, and stays held. False: refused,
    // logged at level 3 with the reason, let go and removed; RefusalText says it to the user.
    bool Check(const std::wstring& strPath, const std::wstring& strUrl);
    // The user's text for a refusal: the file is not signed by the publisher.
    std::wstring RefusalText() const;
    // Opens the checked file with the shell while it is still held, then lets go. Without
    // it the file is let go unopened when the object goes.
    void Open();

private:
    void MarkOfTheWeb(const std::wstring& strUrl) const;
    void Remove();

    std::wstring m_strPath;
    XHandle m_hFile;
};
