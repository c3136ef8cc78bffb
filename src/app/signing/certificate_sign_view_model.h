// The model of the certificate signing dialog: the certificate to sign with, from the personal store or from
// a PKCS #12 file opened with its password, and the options of the signature (reason, location, visible, time
// stamp and its server, long-term validation data). The reader makes it with its dialog service, shows
// CertificateSignDialog and, once the window has closed, reads Result (none when cancelled), ResultChain and
// the options, then disposes the model, which lets go of every listed certificate but Result. Problem reports
// only a failed file opening and never blocks Sign. The dialog signs nothing; the file password is held only
// for the next opening and never logged.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/signing/signing_certificate.h"
#include "engine/signing/pdf_certificate.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle::pdfvantle {

class CertificateSignViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The certificate dialog's model comes from the reader.")
    Q_PROPERTY(vantle::QObjectListModel* certificates READ Certificates CONSTANT)
    Q_PROPERTY(vantle::pdfvantle::SigningCertificate* selected READ Selected WRITE SetSelected NOTIFY
                   selectedChanged)
    Q_PROPERTY(bool hasCertificate READ HasCertificate NOTIFY hasCertificateChanged)
    Q_PROPERTY(bool hasNoCertificates READ HasNoCertificates NOTIFY hasNoCertificatesChanged)
    Q_PROPERTY(QStringList reasons READ Reasons CONSTANT)
    Q_PROPERTY(QString reason READ Reason WRITE SetReason NOTIFY reasonChanged)
    Q_PROPERTY(QString location READ Location WRITE SetLocation NOTIFY locationChanged)
    Q_PROPERTY(bool visible READ Visible WRITE SetVisible NOTIFY visibleChanged)
    Q_PROPERTY(QString filePassword READ FilePassword WRITE SetFilePassword NOTIFY filePasswordChanged)
    Q_PROPERTY(bool addTimestamp READ AddTimestamp WRITE SetAddTimestamp NOTIFY addTimestampChanged)
    Q_PROPERTY(
        QString timestampServer READ TimestampServer WRITE SetTimestampServer NOTIFY timestampServerChanged)
    Q_PROPERTY(bool addValidationData READ AddValidationData WRITE SetAddValidationData NOTIFY
                   addValidationDataChanged)
    Q_PROPERTY(QString problem READ Problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ HasProblem NOTIFY hasProblemChanged)
    Q_PROPERTY(vantle::AsyncCommand* openFileCommand READ OpenFileCommand CONSTANT)
    Q_PROPERTY(vantle::Command* signCommand READ SignCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    // The largest certificate file read: far above any real PKCS #12 file.
    static constexpr std::int64_t MaxFileBytes = 16 * 1024 * 1024;
    static const QList<FileFilter>& CertificateFilter();

    // Lists the signing certificates of the personal store (the NSS database in storeFolder).
    explicit CertificateSignViewModel(IDialogService& dialogs, QObject* parent = nullptr);
    CertificateSignViewModel(IDialogService& dialogs, const std::filesystem::path& storeFolder,
                             QObject* parent = nullptr);
    ~CertificateSignViewModel() override;

    QObjectListModel* Certificates() { return &certificates_; }
    SigningCertificate* Selected() const { return selected_; }
    void SetSelected(SigningCertificate* value);
    bool HasCertificate() const { return selected_ != nullptr; }
    bool HasNoCertificates() const { return certificates_.Count() == 0; }
    const QStringList& Reasons() const { return reasons_; }
    const QString& Reason() const { return reason_; }
    void SetReason(const QString& value);
    const QString& Location() const { return location_; }
    void SetLocation(const QString& value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    const QString& FilePassword() const { return filePassword_; }
    void SetFilePassword(const QString& value);
    bool AddTimestamp() const { return addTimestamp_; }
    void SetAddTimestamp(bool value);
    const QString& TimestampServer() const { return timestampServer_; }
    void SetTimestampServer(const QString& value);
    bool AddValidationData() const { return addValidationData_; }
    void SetAddValidationData(bool value);
    const QString& Problem() const { return problem_; }
    bool HasProblem() const { return !problem_.isEmpty(); }

    // Set by Sign; none until then, and after a cancel.
    const std::optional<pdfengine::PdfCertificate>& Result() const { return result_; }
    const std::vector<pdfengine::PdfCertificate>& ResultChain() const { return resultChain_; }

    // A certificate has a private key, and no key-usage extension or one that allows digital signatures or
    // non-repudiation.
    static bool CanSign(const pdfengine::PdfCertificate& certificate);
    // Opens a PKCS #12 file: on success its signing certificate is listed on top and selected. Sets Problem
    // and returns false otherwise.
    bool LoadFile(const QString& path, const QString& password);
    // Lets go of every listed certificate but Result. The reader calls it once it has read the outcome.
    void Dispose();

    AsyncCommand* OpenFileCommand();
    Command* SignCommand();
    Command* CancelCommand();

signals:
    void selectedChanged();
    void hasCertificateChanged();
    void hasNoCertificatesChanged();
    void reasonChanged();
    void locationChanged();
    void visibleChanged();
    void filePasswordChanged();
    void addTimestampChanged();
    void timestampServerChanged();
    void addValidationDataChanged();
    void problemChanged();
    void hasProblemChanged();

private:
    void LoadStore(const std::filesystem::path& folder);
    QCoro::Task<> OpenFile();
    void Sign();
    void SetProblem(const QString& value);

    IDialogService& dialogs_;
    QObjectListModel certificates_;
    SigningCertificate* selected_ = nullptr;
    QStringList reasons_;
    QString reason_ = QStringLiteral("");
    QString location_ = QStringLiteral("");
    bool visible_ = true;
    QString filePassword_ = QStringLiteral("");
    bool addTimestamp_ = false;
    QString timestampServer_;
    bool addValidationData_ = false;
    QString problem_ = QStringLiteral("");
    std::optional<pdfengine::PdfCertificate> result_;
    std::vector<pdfengine::PdfCertificate> resultChain_;
    bool disposed_ = false;

    AsyncCommand* openFileCommand_ = nullptr;
    Command* signCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
