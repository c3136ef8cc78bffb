// Long-term validation data: for every certificate signature and embedded time stamp of a document, the
// certificate chain and one revocation answer per chain certificate, stored in the document security store
// (DSS) in one incremental update. Revocation data is fetched only through the caller's function.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/signing/pdf_certificate.h"
#include "engine/signing/pdf_signing_types.h"

namespace vantle::pdfengine {

class PdfLongTermValidation {
public:
    // The certificates of the newest signature (the one just made) are always asked about; those of older
    // signatures only when their path verifies to a trusted root (validity dates aside), since their
    // addresses come from whoever made the document. The others are listed in NotCovered without a request.
    // Failures: ArgumentNullException "fetch", the file reader's failures, PdfException when the document has
    // no certificate signature, and whatever fetch throws beyond the failures Ask swallows.
    static PdfValidationDataResult Add(const PdfBytes& pdf, const PdfFetchFunction& fetch,
                                       const std::optional<std::string>& password = std::nullopt);

    struct Answer {
        PdfBytes Bytes;
        bool FromOcsp = false;
    };
    // The first usable answer for a certificate: its OCSP responders first, then its CRL distribution points.
    static std::optional<Answer> Revocation(const PdfCertificate& certificate, const PdfCertificate& issuer,
                                            const PdfFetchFunction& fetch);
    // Runs one fetch; an I/O failure of any kind (HTTP failures among them), a cancellation or time-out, or
    // an invalid-operation failure gives none. Other failures propagate.
    static std::optional<PdfBytes> Ask(const std::function<std::optional<PdfBytes>()>& call);
    // A Flate-compressed stream object of the bytes.
    static std::shared_ptr<PdfStream> Stream(const PdfBytes& bytes);
};

}  // namespace vantle::pdfengine
