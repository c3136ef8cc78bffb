// An X.509 certificate, with its private key when it can sign: an owning pair of OpenSSL handles. Copies
// share the handles (OpenSSL reference counts); the key never leaves memory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/time_text.h"
#include "engine/writing/pdf_object.h"

using X509 = struct x509_st;
using EVP_PKEY = struct evp_pkey_st;

namespace vantle::pdfengine {

class PdfCertificate {
public:
    PdfCertificate() = default;
    // Takes a reference of its own on each handle; key may be null.
    PdfCertificate(X509* certificate, EVP_PKEY* key);

    // A certificate (DER); InvalidDataException when it does not parse.
    static PdfCertificate FromDer(const PdfBytes& der);
    // The first certificate of a PEM text and, when keyPem is not empty, its private key (PKCS #8 or
    // traditional, unencrypted). InvalidDataException when either does not parse or the key does not match.
    static PdfCertificate FromPem(std::string_view certificatePem, std::string_view keyPem = {});
    // Every certificate of a PEM text, in order.
    static std::vector<PdfCertificate> AllFromPem(std::string_view pem);

    bool IsEmpty() const { return !_certificate; }
    bool HasPrivateKey() const { return _key != nullptr; }
    X509* Handle() const { return _certificate.get(); }
    EVP_PKEY* Key() const { return _key.get(); }

    PdfBytes Der() const;
    // SHA-1 of the DER encoding, upper-case hexadecimal: the identity used to drop duplicates.
    std::string Thumbprint() const;
    // The simple display names of the subject and the issuer.
    std::string SubjectName() const;
    std::string IssuerName() const;
    std::optional<UtcTime> NotAfter() const;

private:
    struct X509Free {
        void operator()(X509* x) const;
    };
    struct KeyFree {
        void operator()(EVP_PKEY* k) const;
    };
    std::shared_ptr<X509> _certificate;
    std::shared_ptr<EVP_PKEY> _key;
};

}  // namespace vantle::pdfengine
