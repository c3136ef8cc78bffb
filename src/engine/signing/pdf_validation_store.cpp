/*
 * Loads the stored certificates, CRLs and OCSP responses once, then judges chains from memory
 * alone. Read tolerates damage, leaving out items it cannot use, so a poor store leads to a weaker
 * verdict rather than a failure. Check takes its answers from Crls and Ocsps and does not consult
 * Certificates.
 */
#include "engine/signing/pdf_validation_store.h"

#include <algorithm>

#include "common/errors.h"
#include "engine/signing/pdf_revocation.h"

namespace vantle::pdfengine {

PdfValidationStore PdfValidationStore::Read(PdfFile& file) {
    PdfValidationStore store;
    auto catalog = file.Dict(file.Root());
    if (!catalog) return store;
    auto dss = As<PdfDictionary>(file.Resolve(catalog->Get("DSS")));
    if (!dss) return store;
    store.IsPresent = true;
    // Shared by the three calls of read below, so the limit holds for them together: once it is
    // passed, later arrays come back empty.
    std::size_t decoded = 0;
    auto read = [&](const char* key) {
        std::vector<PdfBytes> out;
        auto array = As<PdfArray>(file.Resolve(dss->Get(key)));
        if (!array) return out;
        const std::size_t count = std::min(array->Items.size(), kMaxItems);
        for (std::size_t i = 0; i < count && decoded <= kMaxDecodedBytes; ++i) {
            try {
                auto stream = As<PdfStream>(file.Resolve(array->Items[i]));
                if (!stream) continue;
                PdfBytes data = file.Decode(*stream);
                decoded += data.size();
                // The item that crosses the limit is dropped, not kept.
                if (decoded > kMaxDecodedBytes) break;
                out.push_back(std::move(data));
            } catch (const InvalidDataException&) {
            } catch (const FormatException&) {
            }
        }
        return out;
    };
    for (auto& der : read("Certs")) {
        try {
            store.Certificates.push_back(PdfCertificate::FromDer(der));
        } catch (const InvalidDataException&) {
        }
    }
    store.Crls = read("CRLs");
    store.Ocsps = read("OCSPs");
    return store;
}

std::pair<PdfRevocationStatus, std::optional<PdfTime>> PdfValidationStore::Check(
    const std::vector<PdfCertificate>& chain, const std::optional<PdfTime>& timestamp) const {
    // The last certificate has no issuer here to check it against, so a single one cannot be
    // judged.
    if (!IsPresent || chain.size() < 2) return {PdfRevocationStatus::NotChecked, std::nullopt};
    std::optional<PdfTime> time;
    std::size_t covered = 0;
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        std::vector<RevocationAnswer> answers;
        for (const auto& response : Ocsps)
            if (auto answer = PdfRevocation::CheckOcsp(response, chain[i], chain[i + 1]))
                answers.push_back(*answer);
        for (const auto& crl : Crls)
            if (auto answer = PdfRevocation::CheckCrl(crl, chain[i], chain[i + 1]))
                answers.push_back(*answer);
        if (answers.empty()) continue;
        for (const auto& answer : answers) {
            if (!answer.Revoked) continue;
            // With a time stamp, a revocation that came later or has no date does not count
            // against the signature, yet its certificate still counts as covered.
            if (!timestamp || (answer.RevokedAt && answer.RevokedAt->Utc <= timestamp->Utc))
                return {PdfRevocationStatus::Revoked, answer.RevokedAt};
        }
        // Keeps the newest issue time across the whole chain.
        for (const auto& answer : answers)
            if (!time || answer.IssuedAt.Utc > time->Utc) time = answer.IssuedAt;
        ++covered;
    }
    // Three certificates need two covered: one alone gives Incomplete.
    if (covered == chain.size() - 1) return {PdfRevocationStatus::Good, time};
    if (covered > 0) return {PdfRevocationStatus::Incomplete, time};
    return {PdfRevocationStatus::NotChecked, std::nullopt};
}

}  // namespace vantle::pdfengine
