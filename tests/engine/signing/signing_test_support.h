// Shared helpers of the signing tests: one test PKI per build (its addresses are loopback addresses
// that no test listens on: the engine tests answer fetches themselves), documents to sign, the trust setting
// and reading a signed file's byte range and signature value from outside the engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/signing/pdf_signing_types.h"
#include "engine/signing/test_pki.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine::testing {

// The PKI of the engine tests, made once per build beside the test program and shared by its processes.
TestPki& EnginePki();
inline const std::string kOcspUrl = "http://127.0.0.1:9/ocsp";
inline const std::string kCrlBase = "http://127.0.0.1:9/crl/";

// A two-page text document; variant "plain", "aes256", "rc4" (qpdf --encrypt with user password "user"),
// or "xrefstream" (object streams and a cross-reference stream).
PdfBytes SampleToSign(const std::string& variant = "plain");
std::optional<std::string> PasswordOf(const std::string& variant);

// Sets SSL_CERT_FILE (the system's trusted roots as OpenSSL reads them) for the life of the object.
class ScopedTrust {
public:
    explicit ScopedTrust(const std::filesystem::path& rootFile);
    ~ScopedTrust();

private:
    std::optional<std::string> previous_;
};
// Trust nothing but the root of the test PKI, or nothing of it.
std::filesystem::path TrustedRootFile();
std::filesystem::path NoRootFile();

// The last signature of a signed file as an outside reader sees it.
struct SignedParts {
    std::int64_t a = 0, b = 0, c = 0;
    std::string rangeText;  // the 36 characters after "/ByteRange "
    PdfBytes signedBytes;
    PdfBytes contents;  // decoded hexadecimal, zero padding included
};
SignedParts ReadSignedParts(const PdfBytes& pdf);

// The time-stamp token and the signature value it should cover, taken from the last signature of a file.
struct EmbeddedToken {
    PdfBytes token;  // empty when the signature has none
    PdfBytes signatureValue;
};
EmbeddedToken ReadEmbeddedToken(const PdfBytes& signedPdf);
// Runs openssl ts -verify on the file's token over its signature value with the PKI's root; the tool's
// output.
vantle::testing::ToolResult VerifyEmbeddedToken(const PdfBytes& signedPdf, const TestPki& pki);

// A fetch function over canned replies, recording every call as "GET address" or "POST address".
struct FakeNetwork {
    std::map<std::string, PdfBytes> replies;
    std::vector<std::string> calls;
    // OCSP answers made by the test PKI for each request posted to kOcspUrl, when set.
    bool answerOcsp = false;
    PdfFetchFunction Function();
};

// The intermediate and the root, as a PKCS #12 file would bring them with the signer.
std::vector<PdfCertificate> TestChain();
PdfBytes SignSample(const std::string& variant, const TestPki::Entity& signer,
                    const PdfTimestampFunction& timestamp = nullptr);

}  // namespace vantle::pdfengine::testing
