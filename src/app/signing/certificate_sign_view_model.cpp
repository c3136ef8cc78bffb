/*
 * Gathers certificates that can sign and hands the chosen one over when the dialog closes.
 * Candidates arrive by two paths, the store read in the constructor and a file opened later; both
 * pass CanSign, become SigningCertificate entries in certificates_ and end in SetSelected. Sign
 * copies the selected entry's certificate and chain into the result fields and then asks for the
 * window to close, while cancelling closes without touching them. Dispose releases the entries
 * afterwards, so the result has to be held separately from the list.
 */
#include "app/signing/certificate_sign_view_model.h"

#include <QFile>
#include <exception>

#include "app/signing/personal_certificate_store.h"
#include "app/signing/timestamp_client.h"
#include "common/errors.h"
#include "common/time_text.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

using pdfengine::PdfCertificate;

namespace {

// A file that cannot be read at all is no cryptographic failure: its own reason is the notice.
class UnreadableFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> ReadCertificateFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw UnreadableFile(file.errorString().toStdString());
    // No further than one byte past the cap: a larger file is no certificate file.
    const QByteArray bytes = file.read(CertificateSignViewModel::MaxFileBytes + 1);
    // A failed read can still return some bytes or none, so the error state is checked before the
    // size is judged.
    if (file.error() != QFileDevice::NoError) throw UnreadableFile(file.errorString().toStdString());
    // The cap is 16777216 bytes and the read asks for 16777217: a file of exactly the cap passes,
    // while any larger one yields the extra byte and is refused.
    if (bytes.size() > CertificateSignViewModel::MaxFileBytes)
        throw InvalidDataException("The certificate file is too large.");
    return {bytes.begin(), bytes.end()};
}

}  // namespace

const QList<FileFilter>& CertificateSignViewModel::CertificateFilter() {
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QList<FileFilter> filters{
        FileFilter{QStringLiteral("PKCS #12"), {QStringLiteral("*.pfx"), QStringLiteral("*.p12")}}};
    return filters;
}

CertificateSignViewModel::CertificateSignViewModel(IDialogService& dialogs, QObject* parent)
    : CertificateSignViewModel(dialogs, PersonalCertificateStore::DefaultFolder(), parent) {}

CertificateSignViewModel::CertificateSignViewModel(IDialogService& dialogs,
                                                   const std::filesystem::path& storeFolder, QObject* parent)
    : DialogViewModel(parent),
      dialogs_(dialogs),
      certificates_(this),
      timestampServer_(QString::fromUtf8(TimestampClient::DefaultServer.data(),
                                         static_cast<qsizetype>(TimestampClient::DefaultServer.size()))) {
    // Runs while nothing can be connected to this object yet, so the signals raised by the first
    // selection reach no one; views read the starting state through the properties.
    LoadStore(storeFolder);
    for (const char* key : {"pdf.cert.reason.approve", "pdf.cert.reason.author", "pdf.cert.reason.reviewed",
                            "pdf.cert.reason.agree"})
        reasons_.append(vantle::Text(key));
    reason_ = reasons_.front();
}

// Dispose walks certificates_, which is still alive here because members are destroyed only after
// this body.
CertificateSignViewModel::~CertificateSignViewModel() {
    Dispose();
}

bool CertificateSignViewModel::CanSign(const PdfCertificate& certificate) {
    if (certificate.IsEmpty() || !certificate.HasPrivateKey()) return false;
    const auto usage = certificate.KeyUsage();
    // A missing key-usage value means no restriction. When one is present, either of the two bits
    // is enough.
    return !usage ||
           (*usage & (PdfCertificate::KeyUsageDigitalSignature | PdfCertificate::KeyUsageNonRepudiation));
}

void CertificateSignViewModel::LoadStore(const std::filesystem::path& folder) {
    QList<QObject*> entries;
    // Taken once, so that the whole store is judged against the same instant.
    const UtcTime now = UtcNow();
    try {
        for (PdfCertificate& certificate : PersonalCertificateStore::Read(folder)) {
            // A certificate without an end date is skipped, as is one whose end equals now. Listed
            // store entries get an empty chain, unlike those from a file.
            const auto notAfter = certificate.NotAfter();
            // Not-yet-valid certificates are listed all the same; no chain or trust check is made here.
            if (CanSign(certificate) && notAfter && *notAfter > now)
                entries.append(new SigningCertificate(std::move(certificate), {}, this));
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory must not pass for an unreadable store, so it escapes the quiet
        // handler below.
        throw;
    } catch (const std::exception&) {
        // A store that fails ends the reading quietly; what was read stays.
    }
    certificates_.AppendRange(entries);
    // With nothing listed this passes null, which equals the initial selection, so SetSelected
    // returns without a signal.
    SetSelected(entries.isEmpty() ? nullptr : static_cast<SigningCertificate*>(entries.front()));
}

void CertificateSignViewModel::SetSelected(SigningCertificate* value) {
    // Compares entries by pointer, so another entry holding the same certificate counts as a new
    // selection.
    if (value == selected_) return;
    selected_ = value;
    emit selectedChanged();
    emit hasCertificateChanged();
    if (signCommand_) signCommand_->RaiseCanExecuteChanged();
}

void CertificateSignViewModel::SetReason(const QString& value) {
    if (value == reason_) return;
    reason_ = value;
    emit reasonChanged();
}

void CertificateSignViewModel::SetLocation(const QString& value) {
    if (value == location_) return;
    location_ = value;
    emit locationChanged();
}

void CertificateSignViewModel::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    emit visibleChanged();
}

void CertificateSignViewModel::SetFilePassword(const QString& value) {
    if (value == filePassword_) return;
    filePassword_ = value;
    emit filePasswordChanged();
}

void CertificateSignViewModel::SetAddTimestamp(bool value) {
    if (value == addTimestamp_) return;
    addTimestamp_ = value;
    emit addTimestampChanged();
}

void CertificateSignViewModel::SetTimestampServer(const QString& value) {
    if (value == timestampServer_) return;
    timestampServer_ = value;
    emit timestampServerChanged();
}

void CertificateSignViewModel::SetAddValidationData(bool value) {
    if (value == addValidationData_) return;
    addValidationData_ = value;
    emit addValidationDataChanged();
}

void CertificateSignViewModel::SetProblem(const QString& value) {
    if (value == problem_) return;
    problem_ = value;
    emit problemChanged();
    emit hasProblemChanged();
}

bool CertificateSignViewModel::LoadFile(const QString& path, const QString& password) {
    // Clears the notice of an earlier attempt. A null QString equals an empty one, so no signal is
    // raised when there was no notice.
    SetProblem(QString());
    std::vector<PdfCertificate> all;
    // UnreadableFile derives from std::exception, so its handler has to stay ahead of the general
    // one or the file's own reason would be replaced by the general message.
    try {
        all = PdfCertificate::FromPkcs12(ReadCertificateFile(path), password.toStdString());
    } catch (const UnreadableFile& failure) {
        SetProblem(QString::fromStdString(failure.what()));
        return false;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        SetProblem(vantle::Text("pdf.cert.file.failed"));
        return false;
    }
    if (all.empty()) {
        SetProblem(vantle::Text("pdf.cert.file.failed"));
        return false;
    }
    // The certificate the key belongs to comes first; without a key the file's first certificate, which
    // cannot sign.
    PdfCertificate signer = all.front();
    // Only CanSign is asked here; the end date that LoadStore tests plays no part in this method.
    if (!CanSign(signer)) {
        SetProblem(vantle::Text("pdf.cert.file.cannotSign"));
        return false;
    }
    const std::string thumbprint = signer.Thumbprint();
    std::vector<PdfCertificate> chain;
    // Starts after the signer and drops entries with a private key and repeats of the signer. For
    // signer, issuer, signer again without its key, the chain is just the issuer.
    for (std::size_t i = 1; i < all.size(); ++i)
        if (!all[i].HasPrivateKey() && all[i].Thumbprint() != thumbprint) chain.push_back(all[i]);
    auto* entry = new SigningCertificate(std::move(signer), std::move(chain), this);
    // Inserted before it is selected, so a view reacting to selectedChanged can already find the
    // entry in the list.
    certificates_.InsertRange(0, {entry});
    emit hasNoCertificatesChanged();
    SetSelected(entry);
    return true;
}

QCoro::Task<> CertificateSignViewModel::OpenFile() {
    auto picking = dialogs_.OpenFilesAsync(vantle::Text("pdf.cert.file.choose"), false, CertificateFilter());
    const QStringList paths = co_await picking;
    // A dismissed picker leaves the list, the selection and any earlier notice as they were.
    if (paths.isEmpty()) co_return;
    // The password is read after the wait, so it is the one present once the picker has closed.
    // The return value can be dropped because a failure shows through Problem.
    LoadFile(paths.front(), filePassword_);
}

void CertificateSignViewModel::Sign() {
    if (!selected_) return;
    // Both results are stored before CloseRequested, since whoever handles the signal may read
    // them at once.
    result_ = selected_->Certificate();
    resultChain_ = selected_->Chain();
    emit CloseRequested();
}

void CertificateSignViewModel::Dispose() {
    // The reader's call is followed by the destructor's, so the second one must do nothing.
    if (disposed_) return;
    disposed_ = true;
    // The entries let go of their certificates; Result and ResultChain keep their own hold.
    for (QObject* entry : certificates_.Items()) static_cast<SigningCertificate*>(entry)->Release();
}

AsyncCommand* CertificateSignViewModel::OpenFileCommand() {
    if (!openFileCommand_)
        openFileCommand_ = new AsyncCommand([this](QVariant) { return OpenFile(); }, {}, this);
    return openFileCommand_;
}

Command* CertificateSignViewModel::SignCommand() {
    // Created on first use and then returned unchanged, as the CONSTANT property requires.
    // SetSelected triggers the re-evaluation of the condition.
    if (!signCommand_)
        signCommand_ = new Command([this](const QVariant&) { Sign(); },
                                   [this](const QVariant&) { return selected_ != nullptr; }, this);
    return signCommand_;
}

Command* CertificateSignViewModel::CancelCommand() {
    if (!cancelCommand_)
        cancelCommand_ = new Command([this](const QVariant&) { emit CloseRequested(); }, {}, this);
    return cancelCommand_;
}

}  // namespace vantle::pdfvantle
