// An X.509 certificate, with its private key when it can sign: an owning pair of OpenSSL handles. Copies
// share the handles (OpenSSL reference counts); the key never leaves memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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
    // Every certificate of a PKCS #12 file opened with the password: the one its private key belongs to
    // first, carrying the key (held in memory only), then the others in file order. Files protected with the
    // old algorithms (RC2, triple DES) open too: they are read in a library context of their own, and the
    // certificates and key come back in the default one, which never gets those algorithms.
    // InvalidDataException for a wrong password, a damaged file or bytes that are no PKCS #12 file.
    static std::vector<PdfCertificate> FromPkcs12(std::span<const std::uint8_t> bytes,
                                                  const std::string& password);
    // The certificate with the private key that belongs to it; InvalidDataException when the key does not
    // match.
    PdfCertificate WithKey(EVP_PKEY* key) const;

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
    // The key-usage bits (KeyUsageDigitalSignature, ...) of the certificate's key-usage extension; none when
    // it has none.
    std::optional<std::uint32_t> KeyUsage() const;
    static constexpr std::uint32_t KeyUsageDigitalSignature = 0x80;
    static constexpr std::uint32_t KeyUsageNonRepudiation = 0x40;
    static constexpr std::uint32_t KeyUsageKeyEncipherment = 0x20;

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
