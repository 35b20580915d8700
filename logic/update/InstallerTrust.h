// Whether a downloaded installer may be opened: the verdict on the facts of its signature
// (core/SignatureFacts.h), the reason that the log gives for a refusal, and the text the
// user sees. Only a file whose signature is intact, made by the publisher with a
// certificate that names code signing itself and chains without any error to a root the
// computer trusts, is opened.
#pragma once
#include <string>

#include "core/SignatureFacts.h"

// Who signs the program and its installers: the subject's common name and organisation,
// both compared exactly.
struct CPublisher {
    std::wstring strCommonName;
    std::wstring strOrganization;
};

enum class SignatureVerdict {
    Trusted,
    Unsigned,          // no signature at all
    Altered,           // the file's bytes are not the signed ones
    InvalidSignature,  // any other refusal of the signature itself
    NoSigner,          // the signer's certificate is not in the signature
    NoChain,           // the signer's chain could not be built
    UntrustedChain,    // the chain has errors: untrusted root, expired, incomplete, not for code signing...
    NotCodeSigning,    // the signer's certificate does not name code signing itself
    OtherPublisher,    // a sound signature, by someone else
};

struct CSignatureJudgement {
    SignatureVerdict nVerdict = SignatureVerdict::Unsigned;
    // Why it was refused, with the system's codes, for the log; empty when trusted.
    std::wstring strReason;
};

CSignatureJudgement JudgeSignature(const CSignatureFacts& facts, const CPublisher& publisher);

// What the user is shown when a download is refused: the string table's text with its
// "%s" replaced by the publisher's common name (the name Windows shows as the verified
// publisher). Empty when the current table lacks the text.
std::wstring RefusalText(const CPublisher& publisher);
