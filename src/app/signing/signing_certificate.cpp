/*
 * Holds a certificate and its chain for one list entry and builds the line of text that describes
 * it.
 */
#include "app/signing/signing_certificate.h"

#include <QDateTime>
#include <QTimeZone>
#include <chrono>

#include "ui/shell/culture_format.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

SigningCertificate::SigningCertificate(pdfengine::PdfCertificate certificate,
                                       std::vector<pdfengine::PdfCertificate> chain, QObject* parent)
    : QObject(parent), certificate_(std::move(certificate)), chain_(std::move(chain)) {}

QString SigningCertificate::Details() const {
    QString expiry;
    // Without an expiry date the text stays empty and the line is still built.
    if (const auto notAfter = certificate_.NotAfter()) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(notAfter->time_since_epoch()).count();
        // The day is taken after the change to local time: 23:30 UTC on 31 May shows as 1 June at
        // UTC+2.
        expiry = FormatShortDate(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime().date());
    }
    return vantle::Format("pdf.cert.details", Issuer(), expiry);
}

void SigningCertificate::Release() {
    certificate_ = {};
    chain_.clear();
}

}  // namespace vantle::pdfvantle
