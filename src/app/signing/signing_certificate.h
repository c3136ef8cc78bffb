// One entry of the certificate signing dialog's list: a certificate with its private key and, for one opened
// from a PKCS #12 file, the file's further certificates as its chain. The entry holds the certificate until
// the dialog returns it as its Result.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <vector>

#include "engine/signing/pdf_certificate.h"

namespace vantle::pdfvantle {

class SigningCertificate final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Certificate entries come from the certificate dialog.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString issuer READ Issuer CONSTANT)
    Q_PROPERTY(QString details READ Details CONSTANT)

public:
    SigningCertificate(pdfengine::PdfCertificate certificate, std::vector<pdfengine::PdfCertificate> chain,
                       QObject* parent = nullptr);

    const pdfengine::PdfCertificate& Certificate() const { return certificate_; }
    const std::vector<pdfengine::PdfCertificate>& Chain() const { return chain_; }
    // The simple display names of the subject and the issuer (their common names, for ordinary certificates).
    QString Name() const { return QString::fromStdString(certificate_.SubjectName()); }
    QString Issuer() const { return QString::fromStdString(certificate_.IssuerName()); }
    // "Issued by {issuer} · valid until {expiry, local short date}".
    QString Details() const;
    // Drops this entry's hold on the certificate and its chain.
    void Release();

private:
    pdfengine::PdfCertificate certificate_;
    std::vector<pdfengine::PdfCertificate> chain_;
};

}  // namespace vantle::pdfvantle
