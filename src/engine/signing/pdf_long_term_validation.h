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
    // signedField names the signature field the caller has just signed: its certificates are always asked
    // about. Every other signature came with the document, and so did the addresses its certificates name:
    // those are asked only when the path verifies to a trusted root (validity dates aside), and listed in
    // NotCovered without a request otherwise. Without signedField (validation data for a document as it was
    // received) no signature counts as the caller's own. The caller's word decides, never anything the
    // document says about itself (such as its byte ranges). When several fields carry the name, the last one
    // in field order counts, as the signer appends its field after the existing ones.
    // Failures: ArgumentNullException "fetch", the file reader's failures, PdfException when the document has
    // no certificate signature, and whatever fetch throws beyond the failures Ask swallows.
    static PdfValidationDataResult Add(const PdfBytes& pdf, const PdfFetchFunction& fetch,
                                       const std::optional<std::string>& password = std::nullopt,
                                       const std::optional<std::string>& signedField = std::nullopt);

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
