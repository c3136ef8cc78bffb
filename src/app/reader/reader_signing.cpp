// Certificate signing from the reader and the signature check. The signing dialog hands over a certificate
// with its private key; the signer works on the bytes of the tab's working copy on a pool thread (the
// time-stamp and revocation requests go out from there), and the signed bytes become a new working copy in
// the tab's place: one undo step, kept by Save as. The worker only opens the result. Checking is offline and
// reads the stored validation data alone.
#include <QPointer>
#include <exception>
#include <filesystem>
#include <string>

#include "app/file_names.h"
#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/signing/certificate_sign_dialog.h"
#include "app/signing/certificate_sign_view_model.h"
#include "app/signing/revocation_client.h"
#include "app/signing/signatures_dialog.h"
#include "app/signing/timestamp_client.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "core/async.h"
#include "core/filesystem/atomic_file_writer.h"
#include "core/filesystem/temp_file_manager.h"
#include "engine/pdf_exception.h"
#include "engine/signing/openssl_support.h"
#include "engine/signing/pdf_long_term_validation.h"
#include "engine/signing/pdf_signature_validator.h"
#include "engine/signing/pdf_signer.h"
#include "engine/writing/pdf_file.h"
#include "ui/shell/culture_format.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfBytes;
using pdfengine::PdfCertificate;
using pdfengine::PdfException;
using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;
using pdfengine::PdfSignatureInfo;
using pdfengine::PdfSignRequest;
using pdfengine::PdfWorkerException;
using pdfengine::ossl::CryptographicException;

namespace {

// What signing survives and reports: the engine's and the worker's failures, the cryptographic library's,
// a file that is no valid data, and refused or failed file access. Anything else is a fault of the program.
bool IsSigningFailure(const std::exception_ptr& failure) {
    // An exception_ptr does not show its type, so it is thrown again and sorted by the catch
    // clauses, which also match derived types. SignDocumentAsync rethrows whatever gives false
    // here.
    try {
        std::rethrow_exception(failure);
    } catch (const PdfException&) {
        return true;
    } catch (const PdfWorkerException&) {
        return true;
    } catch (const CryptographicException&) {
        return true;
    } catch (const InvalidDataException&) {
        return true;
    } catch (const IOException&) {
        return true;
    } catch (const UnauthorizedAccessException&) {
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        return true;
    } catch (...) {
        return false;
    }
}

// What the check survives and reports: a document the engine cannot read and failed file access.
bool IsCheckFailure(const std::exception_ptr& failure) {
    // A shorter list than for signing: the check runs without the worker and does not sign, so a
    // worker or cryptographic exception reaching this point is passed on by ShowSignatures.
    try {
        std::rethrow_exception(failure);
    } catch (const PdfException&) {
        return true;
    } catch (const InvalidDataException&) {
        return true;
    } catch (const IOException&) {
        return true;
    } catch (const UnauthorizedAccessException&) {
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        return true;
    } catch (...) {
        return false;
    }
}

PdfBytes ReadBytes(const std::filesystem::path& path) {
    const std::string bytes = ReadAllBytes(path);
    return PdfBytes(bytes.begin(), bytes.end());
}

// The password the signer and the worker need: the one the document was opened with when it is encrypted.
std::optional<std::string> PasswordFor(const PdfTabViewModel& tab) {
    // An encrypted document without a known password gives an empty text and not nullopt, so
    // callers can still tell it from a document that is not encrypted.
    if (!tab.Info().IsEncrypted) return std::nullopt;
    return tab.Document()->Password().value_or(std::string());
}

struct Signed {
    PdfBytes Pdf;
    std::vector<std::string> NotCovered;
};

// Runs on a pool thread: signs, then adds validation data for the signature just made when asked.
Signed SignBytes(const std::filesystem::path& working, const PdfSignRequest& request,
                 const PdfCertificate& certificate, const QString& timestampServer,
                 const std::optional<std::string>& password, const std::vector<PdfCertificate>& chain) {
    // Left empty when no server is given; the signer then gets no function to ask for a time
    // stamp.
    pdfengine::PdfTimestampFunction timestamp;
    if (!timestampServer.isEmpty()) {
        // The address is converted once and held by the function itself, so it does not depend on
        // the caller's QString.
        timestamp = [server = timestampServer.toStdString()](const PdfBytes& query) -> std::optional<PdfBytes> {
            return TimestampClient::Request(server, query);
        };
    }
    // The file is read here, on the pool thread, so a large document does not hold up the window.
    // NotCovered stays empty, as validation data is added in a later step.
    return Signed{pdfengine::PdfSigner::Sign(ReadBytes(working), request, certificate, timestamp, password, chain),
                  {}};
}

// The field the signer has just added: it appends its field after the document's own.
std::optional<std::string> NewestSignatureField(const PdfBytes& pdf, const std::optional<std::string>& password) {
    // Opens the signed bytes, not the working copy on disk, which does not have the new field yet.
    pdfengine::PdfFile file(pdf, password);
    const auto fields = pdfengine::PdfSignatureValidator::Signatures(file);
    if (fields.empty()) return std::nullopt;
    return fields.back().Name;
}

pdfengine::PdfValidationDataResult AddValidationData(const PdfBytes& pdf, const pdfengine::PdfFetchFunction& fetch,
                                                     const std::optional<std::string>& password) {
    // The certificates of the signature just made are the user's own: they are always asked about, whatever
    // the document's older signatures name.
    return pdfengine::PdfLongTermValidation::Add(pdf, fetch, password, NewestSignatureField(pdf, password));
}

QCoro::Task<Signed> SignOnPoolAsync(std::filesystem::path working, PdfSignRequest request,
                                    PdfCertificate certificate, QString timestampServer,
                                    std::optional<std::string> password, std::vector<PdfCertificate> chain) {
    // This is a plain function that returns the task, so its parameters are gone when it returns.
    // The lambda must copy them; captured by reference, they would be dead by the time the pool
    // runs it.
    return RunOnPool([=] { return SignBytes(working, request, certificate, timestampServer, password, chain); });
}

QCoro::Task<pdfengine::PdfValidationDataResult> ValidationDataOnPoolAsync(PdfBytes pdf,
                                                                         pdfengine::PdfFetchFunction fetch,
                                                                         std::optional<std::string> password) {
    // Moved into the lambda, which owns them until the work is done, to spare another copy of the
    // whole document.
    return RunOnPool([pdf = std::move(pdf), fetch = std::move(fetch), password = std::move(password)] {
        return AddValidationData(pdf, fetch, password);
    });
}

QCoro::Task<std::vector<PdfSignatureInfo>> CheckOnPoolAsync(std::filesystem::path working,
                                                            std::optional<std::string> password) {
    // The path and the password are all the pool thread gets; it does not touch the tab, which may
    // close meanwhile.
    return RunOnPool([working = std::move(working), password = std::move(password)] {
        return pdfengine::PdfSignatureValidator::Validate(ReadBytes(working), password);
    });
}

QString SignerName(const PdfCertificate& certificate) {
    return QString::fromStdString(certificate.SubjectName());
}

}  // namespace

pdfengine::PdfFetchFunction ReaderPageViewModel::DefaultRevocationFetch() {
    return [](const std::string& address, const std::optional<PdfBytes>& body) {
        return RevocationClient::Fetch(address, body);
    };
}

QString ReaderPageViewModel::CertificateStampText(const QString& signer, const QDateTime& when,
                                                  const QString& reason) {
    // The signer and the time take a line each, and the reason adds a third only when there is
    // one, so the box has no blank line at its end.
    QString text = Format("pdf.cert.stamp.by", signer) + QLatin1Char('\n') + FormatShortDateTime(when);
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    return text;
}

// Asks for a certificate, then goes one of two ways: a visible signature waits for a click and
// continues in PlaceCertificateSignatureAsync, an invisible one is signed at once. Both end in
// SignDocumentAsync.
QCoro::Task<> ReaderPageViewModel::SignWithCertificate() {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    // This reference belongs to the tab and may be used only before the first wait; the tab can
    // close while the dialog is open.
    const pdfengine::PdfDocumentInfo& info = tab->Info();
    if (info.IsEncrypted && !info.CanModify) {
        Warn(Text("pdf.cert.failed"), Text("pdf.cert.encrypted"));
        co_return;
    }
    QPointer<ReaderPageViewModel> self(this);
    auto* model = new CertificateSignViewModel(context_->Dialogs());
    {
        CertificateSignDialog dialog(model, DialogOwner());
        co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
    }
    // Everything needed is copied out of the model before Dispose, which lets go of its
    // certificates.
    std::optional<PdfCertificate> certificate = model->Result();
    const bool visible = model->Visible();
    const QString reason = model->Reason().trimmed();
    const QString location = model->Location().trimmed();
    const QString server = model->TimestampServer().trimmed();
    const bool timestamp = model->AddTimestamp();
    const bool validationData = model->AddValidationData();
    std::vector<PdfCertificate> chain = model->ResultChain();
    // The listed certificates that were not chosen go with the model.
    model->Dispose();
    model->ReleaseWhenIdle();
    if (!self || !certificate) co_return;

    // These three choices are kept in members because a visible signature is made only after a
    // later click; SignDocumentAsync reads them from there. An empty server means no time stamp,
    // so a ticked box with a blank address adds none.
    timestampServer_ = timestamp ? server : QString();
    addValidationDataOnSign_ = validationData;
    signingChain_ = std::move(chain);
    if (visible) {
        BeginCertificatePlacing(std::move(*certificate), reason, location);
        co_return;
    }
    // Checked again because the dialog may have been open while the tab was closed.
    if (!tab) co_return;
    PdfSignRequest request;
    // CurrentPage counts from 1 and the request from 0, so page 3 is passed as 2. Rect is left
    // unset, as this signature shows nothing on the page.
    request.Page = tab->CurrentPage() - 1;
    request.Reason = reason.toStdString();
    request.Location = location.toStdString();
    auto signing = SignDocumentAsync(tab, std::move(*certificate), std::move(request));
    co_await std::move(signing);
}

void ReaderPageViewModel::BeginCertificatePlacing(PdfCertificate certificate, QString reason, QString location) {
    // An older pending certificate is let go first, and the new one is stored only after the tool
    // has changed, so neither step can act on it.
    ReleasePendingCertificate();
    SetTool(MarkTool::Signature);
    pendingCertificate_ = PendingCertificate{std::move(certificate), std::move(reason), std::move(location)};
    Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.sign.place.title"), Text("pdf.cert.place"));
}

QCoro::Task<bool> ReaderPageViewModel::PlaceCertificateSignatureAsync(PdfPageViewModel* page, double x, double y) {
    if (!pendingCertificate_ || page == nullptr) co_return false;
    // Both checks come before the certificate is taken, so a click on a turned view leaves it
    // pending for another try.
    if (!ViewIsUpright()) co_return false;
    // From here this operation owns the certificate; it goes when the operation ends, whatever the outcome.
    const PendingCertificate pending = std::move(*pendingCertificate_);
    // Moving the value out does not empty the optional. Without the reset, HasPendingCertificate
    // could still report it and the next click would place a certificate that has been moved away.
    pendingCertificate_.reset();

    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfPageViewModel> alive(page);
    QPointer<PdfTabViewModel> tab(page->Owner());
    if (!tab) co_return false;
    auto geometry = tab->EnsureGeometryAsync(page);
    co_await std::move(geometry);
    // The wait may have outlived the page or its tab; the certificate is then dropped with this
    // operation, and signing needs a new run of the dialog.
    if (!self || !alive || !tab) co_return false;
    const QPointF point = tab->ToPdf(*page, x, y);

    PdfMark mark;
    mark.Kind = PdfMarkKind::TextBox;
    mark.Page = page->Index();
    mark.Text = CertificateStampText(SignerName(pending.Certificate), QDateTime::currentDateTime(), pending.Reason)
                    .toStdString();
    mark.Font = "Sans";
    mark.FontSize = 8.5;
    mark.Color = 0xFF1E3A8A;
    mark.Fill = 0xFFEFF4FF;
    // The box starts as a single point at the click. Its real size is known only after the mark is
    // added, which is why the rectangle below comes from the placed mark and not from this one.
    mark.Left = mark.Right = point.x();
    mark.Bottom = mark.Top = point.y();
    SetTool(MarkTool::Select);
    auto adding = AddMarkAsync(std::move(mark));
    const bool added = co_await std::move(adding);
    // The code relies on AddMarkAsync leaving the new box selected: its bounds are read from
    // selectedMark_ and the document to sign is selectedDocument_, so both must be set.
    if (!self || !added || !selectedMark_ || !selectedDocument_) co_return false;

    // The signature's widget covers the text box, which carries what the page shows.
    const PdfMark placed = selectedMark_->Clone();
    // Comes after the clone, since the selection is what gives access to the mark; from here only
    // the copy is used.
    ClearMarkSelection();
    PdfSignRequest request;
    request.Page = placed.Page;
    request.Rect = pdfengine::PdfRect{placed.Left, placed.Bottom, placed.Right, placed.Top};
    request.Reason = pending.Reason.toStdString();
    request.Location = pending.Location.toStdString();
    auto signing = SignDocumentAsync(selectedDocument_, pending.Certificate, std::move(request));
    co_return co_await std::move(signing);
}

// Signs the working copy, adds validation data when asked, writes the result to a temporary file,
// opens it in the worker and puts it in the tab's place. Returns true only when that last step has
// succeeded.
QCoro::Task<bool> ReaderPageViewModel::SignDocumentAsync(PdfTabViewModel* tab, PdfCertificate certificate,
                                                         PdfSignRequest request) {
    // The busy flag keeps a second signing from starting on the same working copy. A tab that is
    // no longer in the list is refused as well.
    if (isBusy_ || tab == nullptr || !documents_->Contains(tab)) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    SetBusyText(Text("pdf.cert.signing"));
    SetIsBusy(true);
    const std::filesystem::path temp = context_->Temp().CreateTempFilePath(".pdf");
    // All that is needed from the tab is read before the first wait, because the tab may be gone
    // afterwards. The history is held by a shared pointer and so outlives it.
    const std::filesystem::path working = ToPath(tab->WorkingPath());
    const std::optional<std::string> password = PasswordFor(*tab);
    const std::shared_ptr<EditHistory> history = tab->History();
    const QString userFile = tab->Path();
    // Taken now because the certificate is moved into the signing task below, while the name is
    // still needed for the message.
    const QString signer = SignerName(certificate);

    std::shared_ptr<RemotePdfDocument> opened;
    std::vector<std::string> notCovered;
    // Tells the clean-up whether the undo history has taken over the temporary file; until then
    // the file belongs to this method.
    bool pushed = false;
    // A coroutine cannot wait inside a catch block, and closing the document needs a wait, so the
    // exception is kept here and dealt with after the clean-up.
    std::exception_ptr failure;
    try {
        auto signing = SignOnPoolAsync(working, std::move(request), std::move(certificate), timestampServer_,
                                       password, signingChain_);
        Signed result = co_await std::move(signing);
        // Thrown only to leave the block and reach the clean-up. With the view model gone, the
        // method returns right after it and the exception is never reported.
        if (!self) throw OperationCanceledException();
        // Must follow the signing, because the data is meant to cover the new signature too, and
        // this step finds its field in the signed bytes.
        if (addValidationDataOnSign_) {
            SetBusyText(Text("pdf.cert.ltv.busy"));
            auto adding = ValidationDataOnPoolAsync(std::move(result.Pdf), revocationFetch_, password);
            pdfengine::PdfValidationDataResult added = co_await std::move(adding);
            if (!self) throw OperationCanceledException();
            result.Pdf = std::move(added.Pdf);
            notCovered = std::move(added.NotCovered);
        }
        auto writing =
            AtomicFileWriter::WriteAllTextAsync(temp, std::string(result.Pdf.begin(), result.Pdf.end()), false);
        co_await std::move(writing);
        // The worker opens the file by its path, so the write has to be finished first.
        opened = co_await OpenAsync(worker_, temp.string(), password);
        if (!self) throw OperationCanceledException();

        // The signed copy joins the undo list and the versions only once it is in its tab's place; a tab that
        // left meanwhile gets nothing, and the new document is closed.
        std::shared_ptr<RemotePdfDocument> document = std::move(opened);
        // Asked only now, so the reader stays on the page shown at the time of the swap and not
        // the one shown when signing began. A closed tab gives page 1.
        const int page = guarded ? guarded->CurrentPage() : 1;
        PdfTabViewModel* replacement = co_await PutInPlaceAsync(guarded, std::move(document), page, nullptr, true);
        if (!self) throw OperationCanceledException();
        if (replacement != nullptr) {
            // From here the history refers to the file. The flag is set straight after, so a
            // failure in AnnounceWorkingCopy does not delete a file the undo list needs.
            history->Push(temp);
            pushed = true;
            AnnounceWorkingCopy(replacement, userFile, temp);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (!pushed) AtomicFileWriter::TryDelete(temp);
    // Still set only when something failed between opening the document and handing it over; after
    // the move it is empty and the document is not closed here.
    if (opened) co_await DisposeAsync(opened);
    if (!self) co_return false;
    // Reset before the failure is looked at, so the reader does not stay busy when an unexpected
    // exception is thrown on from here.
    SetIsBusy(false);
    if (failure) {
        if (!IsSigningFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.cert.failed"), failure);
        co_return false;
    }
    // No failure, but the tab left while signing ran: the signed copy has been discarded and no
    // success is shown.
    if (!pushed) co_return false;

    Notify(static_cast<int>(NotificationSeverity::Success), Format("pdf.cert.signed", signer),
           Text("pdf.cert.signed.hint"));
    // The signature itself is valid work done, so this is a warning beside the success message and
    // the result is still true. It names the certificates for which no validation data could be
    // added.
    if (!notCovered.empty()) {
        QStringList names;
        for (const std::string& name : notCovered) names.append(QString::fromStdString(name));
        Warn(Text("pdf.cert.ltv.partial.title"), Format("pdf.cert.ltv.partial", names.join(QStringLiteral(", "))));
    }
    co_return true;
}

void ReaderPageViewModel::NotifySignatures(int count) {
    ShellViewModel* shell = context_->Shell();
    // Without a shell there is nowhere to show the notice, so it is dropped. Otherwise its button
    // runs ShowSignaturesCommand, which starts the check only on request.
    if (shell == nullptr) return;
    shell->Notify(NotificationSeverity::Info, Format("pdf.sigs.opened.title", count), Text("pdf.sigs.opened"),
                  {NotificationAction(Text("pdf.sigs.check"), SharedCommand("ShowSignaturesCommand"), true)});
}

// Checks the working copy, so the result includes changes not saved yet, while the dialog shows
// the name of the user's own file.
QCoro::Task<> ReaderPageViewModel::ShowSignatures() {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    // Taken before the wait, as the tab may be closed by the time the dialog opens.
    const QString fileName = FileNameOf(tab->Path());
    std::vector<PdfSignatureInfo> infos;
    std::exception_ptr failure;
    try {
        auto checking = CheckOnPoolAsync(ToPath(tab->WorkingPath()), PasswordFor(*tab));
        infos = co_await std::move(checking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // A failure outside the known kinds is thrown on to the command; a known one becomes a
        // message and no dialog opens.
        if (!IsCheckFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.sigs.failed"), failure);
        co_return;
    }
    // A document without signatures gets a notice in place of an empty dialog.
    if (infos.empty()) {
        Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.sigs.none.title"), Text("pdf.sigs.none"));
        co_return;
    }
    // The dialog lives in the coroutine's frame, so it must be awaited here; it is destroyed when
    // the wait for its window ends.
    SignaturesDialog dialog(fileName, infos, DialogOwner());
    co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
}

}  // namespace vantle::pdfvantle
