/*
 * Reads an Authenticode signature in stages. CTrustVerification runs WinVerifyTrust and keeps its
 * state open; XReadSignatureFacts takes the first signer from that state; SignerCertificate finds
 * that signer's certificate; and NameAttribute, ListsCodeSigning and ReadChain fill in the facts
 * from it. Each stage that fails returns early, so later facts keep their defaults. The provider
 * data and its stores belong to the verification state and are read only while the
 * CTrustVerification object lives.
 */
#include "sys/Authenticode.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>
#include <string>

#include "sys/SysWrappers.h"

namespace {

void FreeCertificate(PCCERT_CONTEXT pCertificate)
{
    CertFreeCertificateContext(pCertificate);
}

void CloseStore(HCERTSTORE hStore)
{
    CertCloseStore(hStore, 0);
}

void FreeChain(PCCERT_CHAIN_CONTEXT pChain)
{
    CertFreeCertificateChain(pChain);
}

using XCertificate = XOwned<PCCERT_CONTEXT, &FreeCertificate>;
using XCertStore = XOwned<HCERTSTORE, &CloseStore>;
using XChain = XOwned<PCCERT_CHAIN_CONTEXT, &FreeChain>;

// One WinVerifyTrust verification whose state (the signer and the signature's stores) is
// kept until the object goes: nothing of it may be read after the close.
class CTrustVerification {
public:
    CTrustVerification(HANDLE hFile, const wchar_t* pszPath)
    {
        m_file.cbStruct = sizeof(m_file);
        m_file.pcwszFilePath = pszPath;
        m_file.hFile = hFile;
        m_data.cbStruct = sizeof(m_data);
        m_data.dwUIChoice = WTD_UI_NONE;
        // Revocation lists are fetched from the network; offline, every chain would fail.
        m_data.fdwRevocationChecks = WTD_REVOKE_NONE;
        m_data.dwUnionChoice = WTD_CHOICE_FILE;
        m_data.pFile = &m_file;
        m_data.dwStateAction = WTD_STATEACTION_VERIFY;
        // The VERIFY action keeps the state in hWVTStateData so the signer can be read afterwards;
        // INVALID_HANDLE_VALUE as the window means there is no interactive user.
        m_nResult = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &m_action, &m_data);
    }
    ~CTrustVerification()
    {
        // CLOSE frees the state opened in the constructor, and any pointer obtained from Provider
        // becomes invalid here.
        m_data.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &m_action, &m_data);
    }
    CTrustVerification(const CTrustVerification&) = delete;
    CTrustVerification& operator=(const CTrustVerification&) = delete;

    LONG Result() const { return m_nResult; }
    CRYPT_PROVIDER_DATA* Provider() const { return WTHelperProvDataFromStateData(m_data.hWVTStateData); }

private:
    GUID m_action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_FILE_INFO m_file = {};
    WINTRUST_DATA m_data = {};
    LONG m_nResult = 0;
};

std::wstring NameAttribute(PCCERT_CONTEXT pCertificate, const char* pszOid)
{
    wchar_t szName[512];
    const DWORD nChars = CertGetNameStringW(pCertificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(pszOid), szName,
                                            static_cast<DWORD>(std::size(szName)));
    // The count includes the terminator, so 1 means an empty name, and the terminator is cut off;
    // a longer name is truncated to 511 characters.
    return nChars > 1 ? std::wstring(szName, nChars - 1) : std::wstring();
}

// True when the certificate's own extended-key-usage extension lists code signing.
bool ListsCodeSigning(PCCERT_CONTEXT pCertificate)
{
    DWORD nBytes = 0;
    // The first call only sizes the buffer. Only the certificate's extension counts, not a usage
    // property set on the context, so a certificate without the extension yields false.
    if (!CertGetEnhancedKeyUsage(pCertificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &nBytes) || nBytes == 0)
        return false;
    XBuffer<CERT_ENHKEY_USAGE> usage(static_cast<CERT_ENHKEY_USAGE*>(XAlloc(nBytes)));
    if (!usage || !CertGetEnhancedKeyUsage(pCertificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, usage.Get(), &nBytes))
        return false;
    for (DWORD i = 0; i < usage.Get()->cUsageIdentifier; ++i)
        if (strcmp(usage.Get()->rgpszUsageIdentifier[i], szOID_PKIX_KP_CODE_SIGNING) == 0)
            return true;
    return false;
}

// The signer's certificate: from the provider's chain, else by issuer and serial number
// among the certificates the signature carries.
XCertificate SignerCertificate(const CRYPT_PROVIDER_DATA& provider, const CRYPT_PROVIDER_SGNR& signer)
{
    // Element 0 of the signer's chain is its own certificate; duplicating it adds a reference, so
    // the result outlives the verification state.
    if (signer.csCertChain > 0 && signer.pasCertChain && signer.pasCertChain[0].pCert)
        return XCertificate(CertDuplicateCertificateContext(signer.pasCertChain[0].pCert));
    if (!signer.psSigner)
        return XCertificate();
    CERT_INFO id = {};
    id.Issuer = signer.psSigner->Issuer;
    id.SerialNumber = signer.psSigner->SerialNumber;
    // Fallback: the issuer and serial number are looked up in each store the signature brought,
    // and the first match is returned already owned by the caller.
    for (DWORD i = 0; i < provider.chStores; ++i)
        if (PCCERT_CONTEXT pFound = CertGetSubjectCertificateFromStore(
                provider.pahStores[i], X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, &id))
            return XCertificate(pFound);
    return XCertificate();
}

// The signer's chain, for code signing, at the signer's verification time, with the
// signature's certificates as the place to find the issuers in; sets bChainBuilt and the
// chain's error bits.
void ReadChain(const CRYPT_PROVIDER_DATA& provider, const CRYPT_PROVIDER_SGNR& signer, PCCERT_CONTEXT pCertificate,
               CSignatureFacts& facts)
{
    // A collection over the signature's stores lets the chain engine find intermediate
    // certificates that the signature carries but the system stores lack; if it cannot be opened,
    // bChainBuilt stays false.
    XCertStore extra(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
    if (!extra)
        return;
    for (DWORD i = 0; i < provider.chStores; ++i)
        CertAddStoreToCollection(extra.Get(), provider.pahStores[i], 0, 0);
    LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_CODE_SIGNING)};
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof(para);
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    // Copied because the call takes a non-const FILETIME pointer; the chain is judged as of the
    // signer's verification time, not the current time.
    FILETIME asOf = signer.sftVerifyAsOf;
    XChain chain;
    if (!CertGetCertificateChain(nullptr, pCertificate, &asOf, extra.Get(), &para, 0, nullptr, chain.Put()))
        return;
    facts.bChainBuilt = true;
    // Zero means no error bit is set; a certificate not valid for code signing shows up here
    // because of the AND usage match.
    facts.nChainErrors = chain.Get()->TrustStatus.dwErrorStatus;
}

}  // namespace

CSignatureFacts XReadSignatureFacts(HANDLE hFile, const wchar_t* pszPath)
{
    CSignatureFacts facts;
    CTrustVerification verification(hFile, pszPath);
    // Stored before the check, so a failed verification still reports its code.
    facts.nTrustResult = static_cast<uint32_t>(verification.Result());
    if (verification.Result() != ERROR_SUCCESS)
        return facts;
    const CRYPT_PROVIDER_DATA* pProvider = verification.Provider();
    const CRYPT_PROVIDER_SGNR* pSigner =
        pProvider ? WTHelperGetProvSignerFromChain(const_cast<CRYPT_PROVIDER_DATA*>(pProvider), 0, FALSE, 0) : nullptr;
    if (!pSigner)
        return facts;
    // Declared after verification, so it is freed first, before the state closes.
    const XCertificate certificate = SignerCertificate(*pProvider, *pSigner);
    if (!certificate)
        return facts;
    facts.bSignerFound = true;
    facts.strSignerCommonName = NameAttribute(certificate.Get(), szOID_COMMON_NAME);
    facts.strSignerOrganization = NameAttribute(certificate.Get(), szOID_ORGANIZATION_NAME);
    facts.bCodeSigningListed = ListsCodeSigning(certificate.Get());
    ReadChain(*pProvider, *pSigner, certificate.Get(), facts);
    return facts;
}
