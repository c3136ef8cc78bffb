// Signs a PDF with a certificate and its private key: one incremental update with a signature dictionary, a
// signature field with its widget, and a detached CMS signature (adbe.pkcs7.detached, SHA-256) over every
// byte of the new file except the signature value, optionally with an RFC 3161 time-stamp token obtained
// through the caller's function. No network access of its own.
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

class PdfSigner {
public:
    // The largest encoded CMS, in bytes, that fits the placeholder.
    static constexpr std::int32_t ContentsCapacity = 32768;
    static constexpr std::string_view TimestampTokenOid = "1.2.840.113549.1.9.16.2.14";
    static constexpr std::string_view ByteRangePlaceholder = "[0 9999999999 9999999999 9999999999]";

    // Returns the given bytes followed by the signing update; pdf itself is never changed. certificate must
    // carry its private key; timestamp, when given, is called at most once, on this thread; password opens
    // an encrypted file; chain holds extra certificates to embed. Failures: ArgumentNullException
    // "certificate" for an empty certificate, PdfException (see the messages in the code), the file
    // reader's and writer's failures unchanged, and whatever the time-stamp function throws.
    static PdfBytes Sign(const PdfBytes& pdf, const PdfSignRequest& request,
                         const PdfCertificate& certificate, const PdfTimestampFunction& timestamp = nullptr,
                         const std::optional<std::string>& password = std::nullopt,
                         const std::vector<PdfCertificate>& chain = {});

    // "D:yyyyMMddHHmmss" in the time's own clock, then "Z" or the offset as +hh'mm'.
    static std::string PdfDate(const PdfTime& time);
    // The first complete ASN.1 value (BER lengths) at the start of data; data unchanged when there is none.
    static PdfBytes TrimDer(std::span<const std::uint8_t> data);
    // The current time with the local clock's offset.
    static PdfTime LocalNow();
};

}  // namespace vantle::pdfengine
