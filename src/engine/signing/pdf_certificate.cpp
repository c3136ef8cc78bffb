/*
 * Loads certificates and keys from DER and PEM and answers simple questions about them, holding
 * the OpenSSL handles by reference count. The loaders parse into a temporary owner and pass the
 * raw handle to the constructor, which takes its own reference, so the temporary can be released
 * normally. FromPem builds on AllFromPem and adds the key only after checking that it matches. The
 * accessors accept an empty object and then return an empty or absent value, except for
 * Thumbprint.
 */
#include "engine/signing/pdf_certificate.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "common/errors.h"
#include "engine/signing/openssl_support.h"

namespace vantle::pdfengine {

void PdfCertificate::X509Free::operator()(X509* x) const {
    X509_free(x);
}

void PdfCertificate::KeyFree::operator()(EVP_PKEY* k) const {
    EVP_PKEY_free(k);
}

PdfCertificate::PdfCertificate(X509* certificate, EVP_PKEY* key) {
    if (certificate) {
        // The added reference is the one X509Free gives back when the last copy goes; the caller
        // keeps its own and must still release it. Null handles are simply left out.
        X509_up_ref(certificate);
        _certificate.reset(certificate, X509Free{});
    }
    if (key) {
        EVP_PKEY_up_ref(key);
        _key.reset(key, KeyFree{});
    }
}

PdfCertificate PdfCertificate::FromDer(const PdfBytes& der) {
    const unsigned char* cursor = der.data();
    ossl::X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    if (!certificate) throw InvalidDataException(ossl::ErrorText("The certificate could not be read."));
    return PdfCertificate(certificate.get(), nullptr);
}

PdfCertificate PdfCertificate::FromPem(std::string_view certificatePem, std::string_view keyPem) {
    auto certificates = AllFromPem(certificatePem);
    if (certificates.empty()) throw InvalidDataException("The text holds no certificate.");
    // Without key text the first certificate is returned alone, and HasPrivateKey is then false.
    if (keyPem.empty()) return certificates.front();
    ossl::Bio bio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
    std::unique_ptr<EVP_PKEY, ossl::Deleter<EVP_PKEY_free>> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) throw InvalidDataException(ossl::ErrorText("The private key could not be read."));
    // Compares the key with the certificate's public key, so a mismatched pair is refused here
    // rather than producing signatures that do not verify.
    if (X509_check_private_key(certificates.front().Handle(), key.get()) != 1)
        throw InvalidDataException(ossl::ErrorText("The private key does not belong to the certificate."));
    return PdfCertificate(certificates.front().Handle(), key.get());
}

std::vector<PdfCertificate> PdfCertificate::AllFromPem(std::string_view pem) {
    std::vector<PdfCertificate> out;
    ossl::Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    while (true) {
        // Each read continues where the last one stopped and skips PEM blocks of other kinds, so a
        // text that also holds a key can be passed whole. A text without certificates gives an
        // empty list, which FromPem turns into an exception.
        ossl::X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!certificate) break;
        out.emplace_back(certificate.get(), nullptr);
    }
    ERR_clear_error();  // the end of the text reads as an error
    return out;
}

PdfBytes PdfCertificate::Der() const {
    if (!_certificate) return {};
    return ossl::ToDer(_certificate.get(), i2d_X509);
}

std::string PdfCertificate::Thumbprint() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Each byte gives two digits, high half first: 0xAF becomes AF, and the text is 40 characters
    // long. An empty object yields the hash of no bytes, not an empty text, so test IsEmpty first
    // where that matters.
    for (std::uint8_t byte : ossl::Digest(EVP_sha1(), Der())) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string PdfCertificate::SubjectName() const {
    return _certificate ? ossl::SimpleName(X509_get_subject_name(_certificate.get())) : std::string();
}

std::string PdfCertificate::IssuerName() const {
    return _certificate ? ossl::SimpleName(X509_get_issuer_name(_certificate.get())) : std::string();
}

std::optional<UtcTime> PdfCertificate::NotAfter() const {
    if (!_certificate) return std::nullopt;
    // Absent as well when the date in the certificate cannot be converted, so no value does not
    // mean that it never expires.
    return ossl::ToUtc(X509_get0_notAfter(_certificate.get()));
}

}  // namespace vantle::pdfengine
