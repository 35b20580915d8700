#include "ui/update/InstallerCheck.h"

#include <shellapi.h>

#include "core/Log.h"
#include "logic/update/InstallerTrust.h"
#include "logic/update/Publisher.h"
#include "logic/update/ZoneIdentifier.h"
#include "sys/Authenticode.h"
#include "sys/MarkOfTheWeb.h"

CInstallerCheck::ReadSignatureFn CInstallerCheck::s_pfnReadSignature = &XReadSignatureFacts;

bool CInstallerCheck::Check(const std::wstring& strPath, const std::wstring& strUrl)
{
    m_strPath = strPath;
    MarkOfTheWeb(strUrl);
    // Shared for reading only: others may read the file, nobody may change, rename or
    // delete it while it is held; the shell can still start it.
    m_hFile.Reset(CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_hFile) {
        XLog(3, L"CInstallerCheck::Check, %s: NOK, cannot be held, error %d.", strPath.c_str(),
             static_cast<int>(GetLastError()));
        Remove();
        return false;
    }
    const CPublisher publisher = ProductPublisher();
    const CSignatureFacts facts = s_pfnReadSignature(m_hFile.Get(), strPath.c_str());
    const CSignatureJudgement judgement = JudgeSignature(facts, publisher);
    if (judgement.nVerdict != SignatureVerdict::Trusted) {
        XLog(3, L"CInstallerCheck::Check, %s: NOK, %s.", strPath.c_str(), judgement.strReason.c_str());
        m_hFile.Reset();
        Remove();
        return false;
    }
    XLog(1, L"CInstallerCheck::Check, %s: signed by \"%s\" (\"%s\").", strPath.c_str(),
         facts.strSignerCommonName.c_str(), facts.strSignerOrganization.c_str());
    return true;
}

std::wstring CInstallerCheck::RefusalText() const
{
    return ::RefusalText(ProductPublisher());
}

void CInstallerCheck::Open()
{
    // A program starts at once and keeps its image; a package is read by the installer
    // service the shell starts for it, which may come after the file is let go.
    ShellExecuteW(nullptr, L"open", m_strPath.c_str(), nullptr, nullptr, SW_SHOW);
    m_hFile.Reset();
}

void CInstallerCheck::Remove()
{
    if (!DeleteFileW(m_strPath.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        XLog(3, L"CInstallerCheck::Check, DeleteFile: NOK, %d.", static_cast<int>(GetLastError()));
}

void CInstallerCheck::MarkOfTheWeb(const std::wstring& strUrl) const
{
    const HRESULT hr = XSaveAttachment(m_strPath.c_str(), strUrl.c_str());
    if (SUCCEEDED(hr))
        return;
    // Without the attachment services, the stream by hand; but only where the volume keeps
    // streams: elsewhere the name would make a stray file beside the download.
    if (!XHasNamedStreams(m_strPath.c_str())) {
        XLog(2, L"CInstallerCheck::MarkOfTheWeb, IAttachmentExecute::Save: NOK, 0x%08x; no named streams.",
             static_cast<unsigned int>(hr));
        return;
    }
    if (!XWriteZoneIdentifier(m_strPath.c_str(), ZoneIdentifierText(strUrl)))
        XLog(2, L"CInstallerCheck::MarkOfTheWeb, Zone.Identifier: NOK, %d.", static_cast<int>(GetLastError()));
}
