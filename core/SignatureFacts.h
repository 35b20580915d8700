// What the system reports of a file's Authenticode signature: the facts that the updater's
// verdict is made of (logic/update/InstallerTrust), read on Windows by sys/Authenticode.
#pragma once
#include <cstdint>
#include <string>

struct CSignatureFacts {
    // WinVerifyTrust's result: 0 when the file is signed and its bytes are the signed ones.
    uint32_t nTrustResult = 0;
    // The signer's certificate was found among those the signature carries.
    bool bSignerFound = false;
    // The signer's chain could be built (for code signing, at the signing time).
    bool bChainBuilt = false;
    // The chain's error bits (CERT_TRUST_STATUS dwErrorStatus); 0: none.
    uint32_t nChainErrors = 0;
    // The signer's certificate itself lists code signing among its extended key usages.
    bool bCodeSigningListed = false;
    // The signer's subject: its common name and its organisation.
    std::wstring strSignerCommonName;
    std::wstring strSignerOrganization;
};
