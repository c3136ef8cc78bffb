// Owning handles and small helpers over OpenSSL shared by the signing code (internal to engine/signing).
#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/time_text.h"
#include "engine/signing/pdf_certificate.h"
#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine::ossl {

template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};

using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using StoreCtx = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>>;
using TsReq = std::unique_ptr<TS_REQ, Deleter<TS_REQ_free>>;
using TsResp = std::unique_ptr<TS_RESP, Deleter<TS_RESP_free>>;
using TstInfo = std::unique_ptr<TS_TST_INFO, Deleter<TS_TST_INFO_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;

struct X509StackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using X509Stack = std::unique_ptr<STACK_OF(X509), X509StackFree>;

// A failure of the cryptographic library, with the library's own reason.
class CryptographicException : public VantleException {
public:
    using VantleException::VantleException;
};

// The library's queued error texts (cleared), or fallback when there is none.
std::string ErrorText(const std::string& fallback);
[[noreturn]] void Throw(const std::string& fallback);

Bio MemoryBio(std::span<const std::uint8_t> bytes);
PdfBytes BioBytes(BIO* bio);

// The DER encoding of an object through its i2d function.
template <class T, class F>
PdfBytes ToDer(const T* object, F i2d) {
    int length = i2d(object, nullptr);
    if (length <= 0) Throw("The value could not be encoded.");
    PdfBytes out(static_cast<std::size_t>(length));
    unsigned char* cursor = out.data();
    i2d(object, &cursor);
    return out;
}

PdfBytes Digest(const EVP_MD* md, std::span<const std::uint8_t> data);
std::optional<UtcTime> ToUtc(const ASN1_TIME* time);
std::string SimpleName(const X509_NAME* name);

struct PathResult {
    bool Trusted = false;
    std::vector<std::string> Problems;  // the path builder's texts, in order, without duplicates
    std::vector<PdfCertificate> Chain;  // leaf first
};
// Builds the path of the certificate against the system's trusted roots (OpenSSL's default verify paths,
// which honour SSL_CERT_FILE and SSL_CERT_DIR) and the extra certificates, revocation checking off. Every
// fault is recorded and overlooked, so the path is built as far as it goes; Trusted only when there is none.
// at: the verification time (now when absent); noTimeCheck: validity dates are not judged; purpose: an
// X509_PURPOSE_* to require, or 0.
PathResult BuildPath(X509* leaf, const std::vector<X509*>& extra, std::optional<UtcTime> at,
                     bool noTimeCheck = false, int purpose = 0);

// An RFC 3161 token (a ContentInfo of signed data) read and checked on its own: the signature under the
// certificate that its signing-certificate attribute names, which must carry the time-stamping key usage.
struct TokenCheck {
    Cms Token;                    // null when the bytes are no signed data
    TstInfo Info;                 // null when the content is no TSTInfo
    PdfCertificate Signer;        // the TSA certificate found in the token (empty when none)
    std::optional<UtcTime> Time;  // genTime, whenever the TSTInfo decodes
    bool Verified = false;        // signature, signing-certificate attribute and key usage all hold
    std::string Problem;          // why not, when not verified
    std::vector<PdfCertificate> Certificates;  // every certificate the token carries
};
TokenCheck CheckToken(std::span<const std::uint8_t> tokenDer);

// The certificates of a CMS, in order.
std::vector<PdfCertificate> CmsCertificates(CMS_ContentInfo* cms);

}  // namespace vantle::pdfengine::ossl
