// Checks every signature field of a PDF: who signed and when, whether the signed bytes are intact, whether
// the certificate chains to a trusted root, what an embedded RFC 3161 time stamp says, what the document's
// own revocation data says, and whether the file changed after signing other than by adding validation
// data. Never goes to the network.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/signing/pdf_certificate.h"
#include "engine/signing/pdf_signing_types.h"
#include "engine/signing/pdf_validation_store.h"
#include "engine/writing/pdf_file.h"

using CMS_SignerInfo = struct CMS_SignerInfo_st;

namespace vantle::pdfengine {

// A signature field as the walk finds it: its fully qualified name, its value and its widget's page.
struct PdfSignatureField {
    std::string Name;
    std::shared_ptr<PdfDictionary> Signature;
    std::shared_ptr<PdfReference> Page;  // null when the field names none
    std::int32_t Number = -1;            // the value's object number; -1 when the value is no reference
};

class PdfSignatureValidator {
public:
    // One result per signature field, in field order. File reader failures propagate.
    static std::vector<PdfSignatureInfo> Validate(const PdfBytes& pdf,
                                                  const std::optional<std::string>& password = std::nullopt);
    // The signature fields of the document's form, in document order. Every node is visited once and at most
    // 32 levels deep, so a hostile field tree cannot hang the walk.
    static std::vector<PdfSignatureField> Signatures(PdfFile& file);
    // dictionaryOffset: where the signature dictionary's object stands in pdf (-1 when it is not stored there
    // directly). The byte range must leave out exactly that dictionary's own /Contents string, so that
    // nothing can be slipped into the gap and the signed bytes cannot be borrowed by another dictionary.
    static PdfSignatureInfo Check(const PdfBytes& pdf, const std::string& fieldName,
                                  const PdfDictionary& signature, std::int32_t page,
                                  const PdfValidationStore& store, std::int64_t dictionaryOffset);

    struct TimestampResult {
        std::string Authority;  // only when Valid
        bool Valid = false;
        std::optional<PdfTime> Time;  // whenever the token decodes
        bool operator==(const TimestampResult&) const = default;
    };
    // The time-stamp token among the signer's unsigned attributes. It is valid only when it verifies, belongs
    // to this signature and its authority's certificate chains to a trusted root at the token's time (extra:
    // further certificates to build that path with).
    static TimestampResult Timestamp(CMS_SignerInfo* signerInfo,
                                     const std::vector<PdfCertificate>& extra = {});
    static std::optional<PdfTime> ParseDate(std::string_view text);
    static bool OnlyValidationDataAfter(PdfFile& file, const PdfBytes& pdf, std::int64_t end,
                                        const std::optional<std::string>& password);
    static bool SameExcept(const std::shared_ptr<PdfDictionary>& a, const std::shared_ptr<PdfDictionary>& b,
                           const std::set<std::string>& ignored);
};

}  // namespace vantle::pdfengine
