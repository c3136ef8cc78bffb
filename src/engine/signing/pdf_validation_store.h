// The document security store (DSS) of a PDF read back: the certificates and revocation answers that
// long-term validation data keeps in the document, and the verdict they give on a certificate chain.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "engine/signing/pdf_certificate.h"
#include "engine/signing/pdf_signing_types.h"
#include "engine/writing/pdf_file.h"

namespace vantle::pdfengine {

class PdfValidationStore {
public:
    // The most items read from each of the DSS arrays, and the most bytes decoded from all their streams
    // together: a hostile store cannot make the main process inflate without end.
    static constexpr std::size_t kMaxItems = 10000;
    static constexpr std::size_t kMaxDecodedBytes = std::size_t{256} << 20;

    static PdfValidationStore Read(PdfFile& file);

    // The verdict of the stored answers on a chain (leaf first): each certificate but the last against the
    // next. A revocation counts when there is no time stamp or when it happened at or before the time stamp.
    std::pair<PdfRevocationStatus, std::optional<PdfTime>> Check(
        const std::vector<PdfCertificate>& chain, const std::optional<PdfTime>& timestamp) const;

    bool IsPresent = false;
    std::vector<PdfCertificate> Certificates;
    std::vector<PdfBytes> Crls;
    std::vector<PdfBytes> Ocsps;
};

}  // namespace vantle::pdfengine
