#include "logic/update/InstallerTrust.h"

#include <cstdint>
#include <cwchar>

#include "core/AppString.h"
#include "resources/StringIds.h"

namespace {

// WinVerifyTrust's answers that get a reason of their own.
constexpr uint32_t kNoSignature = 0x800B0100;  // TRUST_E_NOSIGNATURE
constexpr uint32_t kBadDigest = 0x80096010;    // TRUST_E_BAD_DIGEST

// The chain's error bits (CERT_TRUST_IS_...) as the log names them.
struct CChainError {
    uint32_t nBit;
    const wchar_t* pszName;
};
constexpr CChainError kChainErrors[] = {
    {0x00000001, L"not time valid"},
    {0x00000004, L"revoked"},
    {0x00000008, L"signature of a certificate not valid"},
    {0x00000010, L"not valid for code signing"},
    {0x00000020, L"untrusted root"},
    {0x00000040, L"revocation unknown"},
    {0x00000080, L"cyclic"},
    {0x00010000, L"incomplete"},
    {0x04000000, L"explicitly distrusted"},
    {0x10000000, L"weak signature"},
};

std::wstring Hex(uint32_t nValue)
{
    wchar_t szText[16];
    swprintf(szText, 16, L"0x%08X", static_cast<unsigned int>(nValue));
    return szText;
}

// "0x00000021: not time valid, untrusted root"; bits without a name show in the number.
std::wstring ChainErrorText(uint32_t nErrors)
{
    std::wstring strText = Hex(nErrors);
    const wchar_t* pszSeparator = L": ";
    for (const CChainError& error : kChainErrors) {
        if ((nErrors & error.nBit) == 0)
            continue;
        strText += pszSeparator;
        strText += error.pszName;
        pszSeparator = L", ";
    }
    return strText;
}

CSignatureJudgement Refused(SignatureVerdict nVerdict, std::wstring strReason)
{
    return {nVerdict, std::move(strReason)};
}

}  // namespace

CSignatureJudgement JudgeSignature(const CSignatureFacts& facts, const CPublisher& publisher)
{
    // WinVerifyTrust's success says no more than "signed, and the bytes are the signed ones":
    // some systems accept any chain there, so the chain is judged from its own status.
    if (facts.nTrustResult == kNoSignature)
        return Refused(SignatureVerdict::Unsigned, L"not signed (" + Hex(facts.nTrustResult) + L")");
    if (facts.nTrustResult == kBadDigest)
        return Refused(SignatureVerdict::Altered, L"changed after signing (" + Hex(facts.nTrustResult) + L")");
    if (facts.nTrustResult != 0)
        return Refused(SignatureVerdict::InvalidSignature, L"signature not valid (" + Hex(facts.nTrustResult) + L")");
    if (!facts.bSignerFound)
        return Refused(SignatureVerdict::NoSigner, L"the signer's certificate is not in the signature");
    // A chain that was never built has no error bits to show: it is no chain at all.
    if (!facts.bChainBuilt)
        return Refused(SignatureVerdict::NoChain, L"the signer's chain cannot be built");
    if (facts.nChainErrors != 0)
        return Refused(SignatureVerdict::UntrustedChain,
                       L"the signer's chain is not trusted (" + ChainErrorText(facts.nChainErrors) + L")");
    // A certificate without the extension counts as good for every use in the chain: the
    // publisher's own names code signing, so nothing less is taken.
    if (!facts.bCodeSigningListed)
        return Refused(SignatureVerdict::NotCodeSigning, L"the signer's certificate does not name code signing");
    if (publisher.strCommonName.empty() || facts.strSignerCommonName != publisher.strCommonName ||
        facts.strSignerOrganization != publisher.strOrganization)
        return Refused(SignatureVerdict::OtherPublisher, L"signed by \"" + facts.strSignerCommonName + L"\" (\"" +
                                                             facts.strSignerOrganization + L"\"), not by \"" +
                                                             publisher.strCommonName + L"\" (\"" +
                                                             publisher.strOrganization + L"\")");
    return {SignatureVerdict::Trusted, std::wstring()};
}

std::wstring RefusalText(const CPublisher& publisher)
{
    std::wstring strText = AppString(IDS_NOT_SIGNED_BY);
    // The text is a template, never a format: a translation's "%" signs stay as they are.
    const size_t nMark = strText.find(L"%s");
    if (nMark != std::wstring::npos)
        strText.replace(nMark, 2, publisher.strCommonName);
    return strText;
}
