// PKCS #12 files and key usage of PdfCertificate (pdf_certificate.h).
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include "engine/signing/openssl_support.h"
#include "engine/signing/pdf_certificate.h"

namespace vantle::pdfengine {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, ossl::Deleter<EVP_PKEY_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, ossl::Deleter<PKCS12_free>>;

// The library context in which old PKCS #12 files are read: the legacy provider (RC2, RC4, single DES) beside
// the default one. Kept apart so that nothing that signs or checks ever meets those algorithms.
OSSL_LIB_CTX* LegacyContext() {
    static OSSL_LIB_CTX* context = [] {
        OSSL_LIB_CTX* made = OSSL_LIB_CTX_new();
        if (made && (!OSSL_PROVIDER_load(made, "legacy") || !OSSL_PROVIDER_load(made, "default"))) {
            OSSL_LIB_CTX_free(made);
            made = nullptr;
        }
        return made;
    }();
    return context;
}

// The parts of a PKCS #12 file as one library context reads them, each encoded so that another context can
// read them again.
struct Parts {
    PdfBytes Key;                        // PKCS #8, unencrypted: it stays in memory
    PdfBytes Certificate;                // the key's certificate (DER); empty when the file has none
    std::vector<PdfBytes> Certificates;  // the others, in file order
};

std::optional<Parts> Parse(std::span<const std::uint8_t> bytes, const std::string& password) {
    const unsigned char* cursor = bytes.data();
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &cursor, static_cast<long>(bytes.size())));
    if (!p12) return std::nullopt;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* others = nullptr;
    if (PKCS12_parse(p12.get(), password.c_str(), &key, &certificate, &others) != 1) return std::nullopt;
    KeyPtr ownedKey(key);
    ossl::X509Ptr ownedCertificate(certificate);
    ossl::X509Stack ownedOthers(others);
    Parts parts;
    if (key) {
        unsigned char* der = nullptr;
        const int length = i2d_PrivateKey(key, &der);
        if (length <= 0) return std::nullopt;
        parts.Key.assign(der, der + length);
        OPENSSL_clear_free(der, static_cast<std::size_t>(length));
    }
    if (certificate) parts.Certificate = ossl::ToDer(certificate, i2d_X509);
    for (int i = 0; others && i < sk_X509_num(others); ++i)
        parts.Certificates.push_back(ossl::ToDer(sk_X509_value(others, i), i2d_X509));
    return parts;
}

// Parses under the legacy context, as this thread's default for the while.
std::optional<Parts> ParseLegacy(std::span<const std::uint8_t> bytes, const std::string& password) {
    OSSL_LIB_CTX* legacy = LegacyContext();
    if (!legacy) return std::nullopt;
    OSSL_LIB_CTX* previous = OSSL_LIB_CTX_set0_default(legacy);
    std::optional<Parts> parts;
    try {
        parts = Parse(bytes, password);
    } catch (...) {
        OSSL_LIB_CTX_set0_default(previous);
        throw;
    }
    OSSL_LIB_CTX_set0_default(previous);
    return parts;
}

}  // namespace

std::vector<PdfCertificate> PdfCertificate::FromPkcs12(std::span<const std::uint8_t> bytes,
                                                       const std::string& password) {
    std::optional<Parts> parts = Parse(bytes, password);
    if (!parts) parts = ParseLegacy(bytes, password);
    ERR_clear_error();
    if (!parts) throw InvalidDataException("The PKCS #12 file could not be opened with this password.");
    std::vector<PdfCertificate> out;
    if (!parts->Certificate.empty()) {
        PdfCertificate certificate = FromDer(parts->Certificate);
        if (!parts->Key.empty()) {
            const unsigned char* cursor = parts->Key.data();
            KeyPtr key(d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(parts->Key.size())));
            OPENSSL_cleanse(parts->Key.data(), parts->Key.size());
            if (!key) throw InvalidDataException(ossl::ErrorText("The private key could not be read."));
            certificate = certificate.WithKey(key.get());
        }
        out.push_back(std::move(certificate));
    }
    OPENSSL_cleanse(parts->Key.data(), parts->Key.size());
    for (const PdfBytes& der : parts->Certificates) out.push_back(FromDer(der));
    return out;
}

PdfCertificate PdfCertificate::WithKey(EVP_PKEY* key) const {
    if (!_certificate || !key || X509_check_private_key(_certificate.get(), key) != 1) {
        ERR_clear_error();
        throw InvalidDataException("The private key does not belong to the certificate.");
    }
    return PdfCertificate(_certificate.get(), key);
}

std::optional<std::uint32_t> PdfCertificate::KeyUsage() const {
    if (!_certificate) return std::nullopt;
    // The flags are cached from the first key-usage extension the certificate has.
    if ((X509_get_extension_flags(_certificate.get()) & EXFLAG_KUSAGE) == 0) return std::nullopt;
    return X509_get_key_usage(_certificate.get());
}

}  // namespace vantle::pdfengine
