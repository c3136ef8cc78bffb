// One card of the signature list: every text it shows, derived from one signature check result on each read
// (in the current language and culture), nothing cached. Times are shown in this machine's zone.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>
#include <optional>

#include "engine/signing/pdf_signing_types.h"

namespace vantle::pdfvantle {

class SignatureRow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Signature rows come from the signature list.")
    Q_PROPERTY(QString signer READ Signer CONSTANT)
    Q_PROPERTY(QString status READ Status CONSTANT)
    Q_PROPERTY(QColor toneBrush READ ToneBrush CONSTANT)
    Q_PROPERTY(QString when READ When CONSTANT)
    Q_PROPERTY(QString timestamp READ Timestamp CONSTANT)
    Q_PROPERTY(bool hasTimestamp READ HasTimestamp CONSTANT)
    Q_PROPERTY(QString purpose READ Purpose CONSTANT)
    Q_PROPERTY(bool hasPurpose READ HasPurpose CONSTANT)
    Q_PROPERTY(QString changes READ Changes CONSTANT)
    Q_PROPERTY(bool changedAfter READ ChangedAfter CONSTANT)
    Q_PROPERTY(QString longTerm READ LongTerm CONSTANT)
    Q_PROPERTY(bool hasLongTerm READ HasLongTerm CONSTANT)
    Q_PROPERTY(bool isRevoked READ IsRevoked CONSTANT)
    Q_PROPERTY(QString detail READ Detail CONSTANT)
    Q_PROPERTY(QString page READ Page CONSTANT)

public:
    explicit SignatureRow(pdfengine::PdfSignatureInfo info, QObject* parent = nullptr);

    const pdfengine::PdfSignatureInfo& Info() const { return info_; }

    QString Signer() const;
    QString Status() const;
    QColor ToneBrush() const;
    QString When() const;
    QString Timestamp() const;
    bool HasTimestamp() const { return !Timestamp().isEmpty(); }
    QString Purpose() const;
    bool HasPurpose() const { return !Purpose().isEmpty(); }
    QString Changes() const;
    bool ChangedAfter() const;
    QString LongTerm() const;
    bool HasLongTerm() const { return !LongTerm().isEmpty(); }
    bool IsRevoked() const { return info_.Revocation == pdfengine::PdfRevocationStatus::Revoked; }
    QString Detail() const { return QString::fromStdString(info_.Detail); }
    QString Page() const;

    // The moment in local time in the culture's short date and short time patterns; "?" when absent.
    static QString Time(const std::optional<pdfengine::PdfTime>& time);
    // The moment in local time in the culture's long date and short time patterns; empty when absent.
    static QString FullTime(const std::optional<pdfengine::PdfTime>& time);

private:
    pdfengine::PdfSignatureInfo info_;
};

}  // namespace vantle::pdfvantle
