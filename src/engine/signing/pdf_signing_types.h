// The records of signing, signature checks, revocation and long-term validation data.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/time_text.h"
#include "engine/pdf_rect.h"
#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

// A moment with the clock offset it was written with. Equality compares both, as the offset is part of what
// a document says.
struct PdfTime {
    UtcTime Utc;
    std::chrono::minutes Offset{0};

    // The clock time of the writer: Utc shifted by Offset.
    CivilTime Clock() const { return ToCivil(Utc + Offset); }
    static PdfTime FromUtc(UtcTime utc) { return PdfTime{utc, std::chrono::minutes(0)}; }
    bool operator==(const PdfTime&) const = default;
};

struct PdfSignRequest {
    std::int32_t Page = 0;
    std::optional<PdfRect> Rect;  // none: an invisible signature with an all-zero rectangle
    std::string Reason;
    std::string Location;
    std::string ContactInfo;
    std::string FieldName;  // empty: choose one
    bool operator==(const PdfSignRequest&) const = default;
};

enum class PdfSignatureStatus : std::int32_t { Valid = 0, ValidUntrusted = 1, Invalid = 2, Unsupported = 3 };

enum class PdfRevocationStatus : std::int32_t { NotChecked = 0, Good = 1, Incomplete = 2, Revoked = 3 };

struct PdfSignatureInfo {
    std::string FieldName;
    std::string Signer;
    std::string Issuer;
    std::optional<PdfTime> SigningTime;
    std::string Reason;
    std::string Location;
    std::string SubFilter;
    PdfSignatureStatus Status = PdfSignatureStatus::Invalid;
    std::string Detail;
    bool CoversWholeFile = false;
    std::int32_t Page = -1;
    std::optional<UtcTime> CertificateNotAfter;
    std::optional<PdfTime> TimestampTime;
    bool TimestampValid = false;
    std::string TimestampAuthority;
    bool HasValidationData = false;
    PdfRevocationStatus Revocation = PdfRevocationStatus::NotChecked;
    std::optional<PdfTime> RevocationTime;
    bool OnlyValidationDataAfter = false;
    bool operator==(const PdfSignatureInfo&) const = default;
};

// One revocation answer for a certificate: from an OCSP single response or a CRL.
struct RevocationAnswer {
    bool Revoked = false;
    PdfTime IssuedAt;
    std::optional<PdfTime> RevokedAt;  // present exactly when Revoked
    bool FromOcsp = false;
    bool operator==(const RevocationAnswer&) const = default;
};

struct PdfValidationDataResult {
    PdfBytes Pdf;
    std::int32_t Certificates = 0;
    std::int32_t RevocationAnswers = 0;
    std::vector<std::string> NotCovered;
    bool operator==(const PdfValidationDataResult&) const = default;
};

// The caller's transport for time-stamp requests: the DER TimeStampReq in, the server's DER TimeStampResp
// out (none counts as an empty reply). Its own failures (network, time-out) reach the signer's caller as they
// are.
using PdfTimestampFunction = std::function<std::optional<PdfBytes>(const PdfBytes& request)>;

// The caller's transport for revocation data: an absolute http(s) address and, for an OCSP responder, the DER
// OCSPRequest to post; none as body downloads a CRL. Returns the reply body, or none when there is no answer.
using PdfFetchFunction =
    std::function<std::optional<PdfBytes>(const std::string& address, const std::optional<PdfBytes>& body)>;

}  // namespace vantle::pdfengine
