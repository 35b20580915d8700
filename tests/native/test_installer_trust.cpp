// The verdict on a downloaded installer's signature, from the facts the system reports:
// only an intact signature by the publisher, with a certificate that names code signing and
// a chain without any error, is trusted; each refusal says why for the log. And the mark
// of the web that the stored file carries.
#include <gtest/gtest.h>

#include <string>

#include "logic/update/InstallerTrust.h"
#include "logic/update/ZoneIdentifier.h"

namespace {

const CPublisher kPublisher = {L"Tessaro Test Publisher", L"Tessaro Test"};

// What the system reports for a file signed by the publisher, all well.
CSignatureFacts GoodFacts()
{
    CSignatureFacts facts;
    facts.bSignerFound = true;
    facts.bChainBuilt = true;
    facts.bCodeSigningListed = true;
    facts.strSignerCommonName = kPublisher.strCommonName;
    facts.strSignerOrganization = kPublisher.strOrganization;
    return facts;
}

struct VerdictCase {
    const char* pszName;
    void (*change)(CSignatureFacts&);
    SignatureVerdict nVerdict;
    const wchar_t* pszReason;
};

const VerdictCase kCases[] = {
    {"the publisher's", [](CSignatureFacts&) {}, SignatureVerdict::Trusted, L""},
    {"unsigned", [](CSignatureFacts& f) { f = CSignatureFacts(); f.nTrustResult = 0x800B0100; },
     SignatureVerdict::Unsigned, L"not signed (0x800B0100)"},
    {"changed after signing", [](CSignatureFacts& f) { f.nTrustResult = 0x80096010; }, SignatureVerdict::Altered,
     L"changed after signing (0x80096010)"},
    {"signature bytes broken", [](CSignatureFacts& f) { f.nTrustResult = 0x80096004; },
     SignatureVerdict::InvalidSignature, L"signature not valid (0x80096004)"},
    {"no signer", [](CSignatureFacts& f) { f.bSignerFound = false; }, SignatureVerdict::NoSigner,
     L"the signer's certificate is not in the signature"},
    // A chain that was not built reports no error bits: that is no pass.
    {"chain not built", [](CSignatureFacts& f) { f.bChainBuilt = false; }, SignatureVerdict::NoChain,
     L"the signer's chain cannot be built"},
    {"untrusted root", [](CSignatureFacts& f) { f.nChainErrors = 0x20; }, SignatureVerdict::UntrustedChain,
     L"the signer's chain is not trusted (0x00000020: untrusted root)"},
    {"expired", [](CSignatureFacts& f) { f.nChainErrors = 0x1; }, SignatureVerdict::UntrustedChain,
     L"the signer's chain is not trusted (0x00000001: not time valid)"},
    {"for server authentication only", [](CSignatureFacts& f) { f.nChainErrors = 0x10; },
     SignatureVerdict::UntrustedChain, L"the signer's chain is not trusted (0x00000010: not valid for code signing)"},
    {"incomplete", [](CSignatureFacts& f) { f.nChainErrors = 0x10000; }, SignatureVerdict::UntrustedChain,
     L"the signer's chain is not trusted (0x00010000: incomplete)"},
    {"several errors and an unnamed one", [](CSignatureFacts& f) { f.nChainErrors = 0x21 | 0x2000; },
     SignatureVerdict::UntrustedChain,
     L"the signer's chain is not trusted (0x00002021: not time valid, untrusted root)"},
    // The chain engine takes a certificate without the extension as good for every use.
    {"no code-signing usage of its own", [](CSignatureFacts& f) { f.bCodeSigningListed = false; },
     SignatureVerdict::NotCodeSigning, L"the signer's certificate does not name code signing"},
    {"another publisher", [](CSignatureFacts& f) { f.strSignerCommonName = L"Other Publisher"; f.strSignerOrganization = L"Other"; },
     SignatureVerdict::OtherPublisher,
     L"signed by \"Other Publisher\" (\"Other\"), not by \"Tessaro Test Publisher\" (\"Tessaro Test\")"},
    {"the publisher's name in another organisation", [](CSignatureFacts& f) { f.strSignerOrganization = L"Tessaro"; },
     SignatureVerdict::OtherPublisher,
     L"signed by \"Tessaro Test Publisher\" (\"Tessaro\"), not by \"Tessaro Test Publisher\" (\"Tessaro Test\")"},
    {"names differ in letter case only", [](CSignatureFacts& f) { f.strSignerCommonName = L"tessaro test publisher"; },
     SignatureVerdict::OtherPublisher,
     L"signed by \"tessaro test publisher\" (\"Tessaro Test\"), not by \"Tessaro Test Publisher\" (\"Tessaro Test\")"},
};

TEST(InstallerTrust, OnlyAnIntactSignatureOfThePublisherWithASoundChainIsTrusted)
{
    for (const VerdictCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        CSignatureFacts facts = GoodFacts();
        c.change(facts);
        const CSignatureJudgement judgement = JudgeSignature(facts, kPublisher);
        EXPECT_EQ(judgement.nVerdict, c.nVerdict);
        EXPECT_EQ(judgement.strReason, c.pszReason);
    }
}

// A build without a publisher's name trusts nobody, not even a signer without names.
TEST(InstallerTrust, NoPublisherNameTrustsNoSigner)
{
    CSignatureFacts facts = GoodFacts();
    facts.strSignerCommonName.clear();
    facts.strSignerOrganization.clear();
    EXPECT_EQ(JudgeSignature(facts, CPublisher()).nVerdict, SignatureVerdict::OtherPublisher);
}

TEST(InstallerTrust, RefusalTextNamesThePublisher)
{
    EXPECT_EQ(RefusalText(kPublisher),
              L"The downloaded file is not signed by Tessaro Test Publisher. It has been deleted and will not be "
              L"opened.");
    // The name goes in as text, never as a format.
    EXPECT_EQ(RefusalText({L"100%s %d Ltd", L"x"}),
              L"The downloaded file is not signed by 100%s %d Ltd. It has been deleted and will not be opened.");
}

TEST(ZoneIdentifier, MarksTheInternetZoneAndTheAddressInAscii)
{
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"http://127.0.0.1:8080/dl/setup.exe", "http://127.0.0.1:8080/dl/setup.exe"},
        // The router's address must not add lines of its own.
        {L"http://host/a.exe\r\nZoneId=0", "http://host/a.exeZoneId=0"},
        {L"http://host/\x0085x\x007F.exe", "http://host/x.exe"},
        {L"http://host/n\x00E9o.exe", "http://host/n%C3%A9o.exe"},
        {L"http://host/\x20AC.msi", "http://host/%E2%82%AC.msi"},
        // A surrogate pair is one code point; a lone half is none.
        {L"http://host/\xD83D\xDE00.exe", "http://host/%F0%9F%98%80.exe"},
        {L"http://host/\xD83D.exe", "http://host/%EF%BF%BD.exe"},
    };
    for (const auto& [pszUrl, pszHost] : cases)
        EXPECT_EQ(ZoneIdentifierText(pszUrl), std::string("[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=") + pszHost + "\r\n")
            << pszHost;
}

}  // namespace
