/*
 * Translates a signature check result into the texts and colour of a list card. Each getter works
 * from the stored result alone, so they can be called in any order. An empty string means "nothing
 * to show": the Has... properties in the header call the matching getter and test for it. Moments
 * pass through Local first, then through Time for short forms or FullTime for long ones.
 */
#include "app/signing/signature_row.h"

#include <QDateTime>
#include <QTimeZone>
#include <chrono>

#include "ui/shell/culture_format.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

using pdfengine::PdfRevocationStatus;
using pdfengine::PdfSignatureStatus;

// The engine's time counts from the epoch in UTC; anything finer than a millisecond is cut off, as
// QDateTime holds no more.
QDateTime Local(const pdfengine::PdfTime& time) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.Utc.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
}

}  // namespace

SignatureRow::SignatureRow(pdfengine::PdfSignatureInfo info, QObject* parent)
    : QObject(parent), info_(std::move(info)) {}

QString SignatureRow::Time(const std::optional<pdfengine::PdfTime>& time) {
    if (!time) return QStringLiteral("?");
    const QDateTime local = Local(*time);
    return FormatShortDate(local.date()) + QLatin1Char(' ') + FormatShortTime(local.time());
}

QString SignatureRow::FullTime(const std::optional<pdfengine::PdfTime>& time) {
    if (!time) return {};
    const QDateTime local = Local(*time);
    return FormatLongDate(local.date()) + QLatin1Char(' ') + FormatShortTime(local.time());
}

QString SignatureRow::Signer() const {
    // A signature without a signer name is listed under its form field's name.
    return QString::fromStdString(info_.Signer.empty() ? info_.FieldName : info_.Signer);
}

QString SignatureRow::Status() const {
    switch (info_.Status) {
        case PdfSignatureStatus::Valid:
            return vantle::Text("pdf.sigs.valid");
        case PdfSignatureStatus::ValidUntrusted:
            return vantle::Text("pdf.sigs.untrusted");
        case PdfSignatureStatus::Invalid:
            return vantle::Text("pdf.sigs.invalid");
        // Also catches any status added to the enum later; ToneBrush falls back in the same way,
        // so a new status needs a case in both.
        default:
            return vantle::Text("pdf.sigs.unsupported");
    }
}

QColor SignatureRow::ToneBrush() const {
    switch (info_.Status) {
        case PdfSignatureStatus::Valid:
            return QColor(0x16, 0xA3, 0x4A);
        case PdfSignatureStatus::ValidUntrusted:
            return QColor(0xD9, 0x77, 0x06);
        case PdfSignatureStatus::Invalid:
            return QColor(0xDC, 0x26, 0x26);
        default:
            return QColor(0x6B, 0x72, 0x80);
    }
}

QString SignatureRow::When() const {
    return FullTime(info_.SigningTime);
}

QString SignatureRow::Timestamp() const {
    // The time decides whether there is a line at all; an authority without a time shows nothing.
    if (!info_.TimestampTime) return {};
    const QString authority = info_.TimestampAuthority.empty()
                                  ? QStringLiteral("?")
                                  : QString::fromStdString(info_.TimestampAuthority);
    // A timestamp that failed its check still shows its time and authority, only under a different
    // text.
    return vantle::Format(info_.TimestampValid ? "pdf.sigs.timestamp" : "pdf.sigs.timestamp.bad",
                          FullTime(info_.TimestampTime), authority);
}

QString SignatureRow::Purpose() const {
    QStringList parts;
    if (!info_.Reason.empty()) parts.append(QString::fromStdString(info_.Reason));
    if (!info_.Location.empty()) parts.append(QString::fromStdString(info_.Location));
    // The separator appears only between two parts: "Approved" and "Oslo" give "Approved · Oslo",
    // while either alone stands without it.
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString SignatureRow::Changes() const {
    // The order matters: full coverage wins, and the validation-data text is reached only when
    // something follows the signed bytes.
    if (info_.CoversWholeFile) return vantle::Text("pdf.sigs.whole");
    if (info_.OnlyValidationDataAfter) return vantle::Text("pdf.sigs.onlyLtv");
    return vantle::Text("pdf.sigs.changedAfter");
}

bool SignatureRow::ChangedAfter() const {
    // Narrower than the last text of Changes: an invalid signature can show that text while this
    // stays false.
    return !info_.CoversWholeFile && !info_.OnlyValidationDataAfter &&
           info_.Status != PdfSignatureStatus::Invalid;
}

QString SignatureRow::LongTerm() const {
    // Without validation data the line is empty whatever the revocation status says; IsRevoked
    // reads the status directly and does not pass through this test.
    if (!info_.HasValidationData) return {};
    switch (info_.Revocation) {
        case PdfRevocationStatus::Good:
            // A missing revocation time shows as "?" inside the sentence, because Time is used
            // here and not FullTime.
            return vantle::Format("pdf.sigs.ltv.good", Time(info_.RevocationTime));
        case PdfRevocationStatus::Incomplete:
            return vantle::Text("pdf.sigs.ltv.incomplete");
        case PdfRevocationStatus::Revoked:
            return vantle::Format("pdf.sigs.ltv.revoked", Time(info_.RevocationTime));
        default:
            return vantle::Text("pdf.sigs.ltv.none");
    }
}

QString SignatureRow::Page() const {
    // Pages count from zero and a negative one means no page to name: -1 gives an empty text, 0
    // gives page 1.
    if (info_.Page < 0) return {};
    return vantle::Format("pdf.sigs.page", static_cast<std::int64_t>(info_.Page) + 1);
}

}  // namespace vantle::pdfvantle
