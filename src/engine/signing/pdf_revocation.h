// Certificate revocation data of the public standards (OCSP, RFC 6960; CRLs, RFC 5280): where a
// certificate's revocation can be asked, the OCSP request, and the judgement of OCSP responses and CRLs for a
// certificate and its issuer. No network access; bad input never raises, it gives no answer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/signing/pdf_certificate.h"
#include "engine/signing/pdf_signing_types.h"

namespace vantle::pdfengine {

class PdfRevocation {
public:
    static constexpr std::string_view OcspBasic = "1.3.6.1.5.5.7.48.1.1";
    static constexpr std::string_view Sha1 = "1.3.14.3.2.26";
    static constexpr std::string_view Sha256 = "2.16.840.1.101.3.4.2.1";
    static constexpr std::string_view OcspSigning = "1.3.6.1.5.5.7.3.9";

    enum class OcspStatus : std::int32_t {
        Successful = 0,
        MalformedRequest = 1,
        InternalError = 2,
        TryLater = 3,
        SigRequired = 5,
        Unauthorized = 6,
    };

    // Absolute http and https addresses of the OCSP responders named in the certificate's Authority
    // Information Access extensions, in order.
    static std::vector<std::string> OcspUris(const PdfCertificate& certificate);
    // Absolute http and https addresses of its CRL distribution points, in order.
    static std::vector<std::string> CrlUris(const PdfCertificate& certificate);
    // The DER OCSPRequest for the certificate: one SHA-1 CertID, no nonce, no extensions.
    static PdfBytes OcspRequest(const PdfCertificate& certificate, const PdfCertificate& issuer);
    static std::optional<RevocationAnswer> CheckOcsp(std::span<const std::uint8_t> response,
                                                     const PdfCertificate& certificate,
                                                     const PdfCertificate& issuer);
    static std::optional<RevocationAnswer> CheckCrl(std::span<const std::uint8_t> crl,
                                                    const PdfCertificate& certificate,
                                                    const PdfCertificate& issuer);
    // Whether signature is a valid signature of data under the signer's key with the algorithm (OID text);
    // RSA PKCS #1 v1.5 or ECDSA with SHA-1 or SHA-2 only.
    static bool Verify(const PdfCertificate& signer, std::string_view algorithm,
                       std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature);
    static bool IsOcspSigner(const PdfCertificate& certificate);
    static bool IssuedBy(const PdfCertificate& certificate, const PdfCertificate& issuer);

    // Whether text is an absolute http or https address (the only ones revocation data is fetched from).
    static bool IsWebAddress(std::string_view text);
};

}  // namespace vantle::pdfengine
