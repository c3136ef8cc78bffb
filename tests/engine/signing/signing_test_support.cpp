/*
 * Supplies the signing tests with a PKI on disk, sample documents, a trust setting, a fake network
 * and readers for finished signatures. SignSample joins a sample, its password and the chain into
 * one signed file. On the way back, ReadSignedParts cuts out the CMS, ReadEmbeddedToken parses it,
 * and VerifyEmbeddedToken hands the token and signature value to openssl. EnginePki, made on first
 * use, stands behind the certificates and the OCSP answers.
 */
#include "engine/signing/signing_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/cms.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "common/hex.h"
#include "common/sha256.h"
#include "engine/engine_fixtures.h"
#include "engine/signing/pdf_signer.h"

namespace vantle::pdfengine::testing {

namespace fs = std::filesystem;

// CTest runs every test case in a process of its own; making the PKI once per build, beside the test
// program, keeps dozens of processes from generating the same keys. It is never changed afterwards (tests
// that revoke make a PKI of their own), and its folder name follows its configuration.
TestPki& EnginePki() {
    static TestPki* pki = [] {
        const fs::path base = fs::read_symlink("/proc/self/exe").parent_path();
        const fs::path dir = base / ("signing-test-pki-" +
                                     Sha256Hex(TestPki::ConfigText("", kOcspUrl, kCrlBase)).substr(0, 16));
        // The lock file lies beside the folder because remove_all below would delete one inside
        // it. O_CLOEXEC keeps child programs from inheriting the descriptor and holding the lock
        // after it is closed here. If the file cannot be opened, the work goes on without a lock.
        const int lock = ::open((base / "signing-test-pki.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (lock >= 0) ::flock(lock, LOCK_EX);
        TestPki* made = nullptr;
        // The marker is written last and only without test failures, so a folder lacking it is
        // incomplete and is rebuilt from nothing.
        if (fs::exists(dir / "ready")) {
            made = new TestPki(TestPki::Adopt{}, dir, kOcspUrl, kCrlBase);
        } else {
            fs::remove_all(dir);
            fs::create_directories(dir);
            made = new TestPki(dir, kOcspUrl, kCrlBase);
            if (!::testing::Test::HasFailure()) vantle::testing::WriteFile(dir / "ready", "");
        }
        if (lock >= 0) ::close(lock);
        return made;
    }();
    return *pki;
}

PdfBytes SampleToSign(const std::string& variant) {
    const std::string plain = MakeTextPdf({TextPage{{"A document to sign."}}, TextPage{{"Its second page."}}},
                                          "<< /Title (Signing test) >>");
    if (variant == "plain") return StringToBytes(plain);
    vantle::testing::TempDir dir;
    vantle::testing::WriteFile(dir / "in.pdf", plain);
    // qpdf refuses RC4 without --allow-weak-crypto, and --use-aes=n is needed because 128-bit keys
    // can also mean AES. The lone -- ends the encryption options, so the file names that follow
    // are not taken as part of them.
    std::vector<std::string> arguments{"qpdf"};
    if (variant == "aes256")
        arguments.insert(arguments.end(), {"--encrypt", "user", "owner", "256", "--"});
    else if (variant == "rc4")
        arguments.insert(arguments.end(),
                         {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"});
    else if (variant == "xrefstream")
        arguments.insert(arguments.end(), {"--object-streams=generate"});
    arguments.insert(arguments.end(), {(dir / "in.pdf").string(), (dir / "out.pdf").string()});
    auto result = RunTool(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return ReadBytes(dir / "out.pdf");
}

std::optional<std::string> PasswordOf(const std::string& variant) {
    if (variant == "aes256" || variant == "rc4") return std::string("user");
    return std::nullopt;
}

ScopedTrust::ScopedTrust(const fs::path& rootFile) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. If the
    // variable was not set, previous_ stays empty and the destructor removes the variable again.
    if (const char* value = std::getenv("SSL_CERT_FILE")) previous_ = value;
    ::setenv("SSL_CERT_FILE", rootFile.c_str(), 1);
}

ScopedTrust::~ScopedTrust() {
    if (previous_)
        ::setenv("SSL_CERT_FILE", previous_->c_str(), 1);
    else
        ::unsetenv("SSL_CERT_FILE");
}

fs::path TrustedRootFile() {
    return EnginePki().Root.Certificate;
}

fs::path NoRootFile() {
    // A file with a certificate that has nothing to do with the test PKI.
    return EnginePki().RogueRoot.Certificate;
}

SignedParts ReadSignedParts(const PdfBytes& pdf) {
    SignedParts parts;
    const std::string text = BytesToString(pdf);
    // Updates are appended, so the last match belongs to the newest signature. The search text has
    // 11 characters, which puts the range text at its opening bracket.
    const auto at = text.rfind("/ByteRange ");
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos) return parts;
    parts.rangeText = text.substr(at + 11, 36);
    long long zero = -1, a = 0, b = 0, c = 0;
    EXPECT_EQ(std::sscanf(parts.rangeText.c_str(), "[%lld %lld %lld %lld]", &zero, &a, &b, &c), 4);
    parts.a = a;
    parts.b = b;
    parts.c = c;
    parts.signedBytes.assign(pdf.begin(), pdf.begin() + a);
    parts.signedBytes.insert(parts.signedBytes.end(), pdf.begin() + b, pdf.begin() + b + c);
    // Skips the opening bracket at a and leaves out the closing one at b - 1. With a = 1000 and b
    // = 66538, this takes 65536 digits from 1001 on, which decode to 32768 bytes.
    parts.contents =
        FromHex(text.substr(static_cast<std::size_t>(a + 1), static_cast<std::size_t>(b - a - 2)));
    return parts;
}

EmbeddedToken ReadEmbeddedToken(const PdfBytes& signedPdf) {
    EmbeddedToken out;
    const PdfBytes der = PdfSigner::TrimDer(ReadSignedParts(signedPdf).contents);
    const unsigned char* cursor = der.data();
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size()));
    if (!cms) return out;
    // The get0 results still belong to cms, so their bytes are copied into out before cms is
    // freed.
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(signer);
    out.signatureValue.assign(ASN1_STRING_get0_data(value),
                              ASN1_STRING_get0_data(value) + ASN1_STRING_length(value));
    if (X509_ATTRIBUTE* attribute = CMS_unsigned_get_attr(signer, 0)) {
        // OpenSSL keeps a SEQUENCE value in its full encoding, tag and length included, so these
        // bytes are already a complete DER token. The token is expected as the first unsigned
        // attribute.
        const ASN1_STRING* token = X509_ATTRIBUTE_get0_type(attribute, 0)->value.sequence;
        out.token.assign(ASN1_STRING_get0_data(token),
                         ASN1_STRING_get0_data(token) + ASN1_STRING_length(token));
    }
    CMS_ContentInfo_free(cms);
    return out;
}

vantle::testing::ToolResult VerifyEmbeddedToken(const PdfBytes& signedPdf, const TestPki& pki) {
    auto embedded = ReadEmbeddedToken(signedPdf);
    vantle::testing::TempDir dir;
    WriteBytes(dir / "value.bin", embedded.signatureValue);
    WriteBytes(dir / "token.der", embedded.token);
    // The token covers the signature value, not the document, so that value is the data here. The
    // option -token_in says that the input is a bare token and not a whole time-stamp response.
    return RunTool({"openssl", "ts", "-verify", "-data", (dir / "value.bin").string(), "-in",
                    (dir / "token.der").string(), "-token_in", "-CAfile", pki.Root.Certificate.string(),
                    "-untrusted", pki.Intermediate.Certificate.string()});
}

PdfFetchFunction FakeNetwork::Function() {
    return
        [this](const std::string& address, const std::optional<PdfBytes>& body) -> std::optional<PdfBytes> {
            // The call is recorded before any answer is chosen, so failed fetches are listed too.
            // A live OCSP answer goes before a canned reply for the same address, and an unknown
            // address gives nullopt. The lambda holds this, so the FakeNetwork must outlive it.
            calls.push_back((body ? "POST " : "GET ") + address);
            if (body && answerOcsp && address == kOcspUrl)
                return EnginePki().OcspResponse(*body, EnginePki().Intermediate);
            auto it = replies.find(address);
            if (it == replies.end()) return std::nullopt;
            return it->second;
        };
}

std::vector<PdfCertificate> TestChain() {
    return {EnginePki().Load(EnginePki().Intermediate, false), EnginePki().Load(EnginePki().Root, false)};
}

PdfBytes SignSample(const std::string& variant, const TestPki::Entity& signer,
                    const PdfTimestampFunction& timestamp) {
    PdfSignRequest request;
    request.Reason = "Approval";
    return PdfSigner::Sign(SampleToSign(variant), request, EnginePki().Load(signer), timestamp,
                           PasswordOf(variant), TestChain());
}

}  // namespace vantle::pdfengine::testing
