/*
 * Turns a dialog name into a dialog window filled with made-up data. MakeSampleDialog tests the
 * name against one branch after another; a typical branch builds a view model, fills it through
 * its setters and commands, and hands the raw pointer to the dialog made around it. The helpers
 * above it supply what the models need: pictures and a certificate written to the caller's folder,
 * image bytes, a document report, pen strokes and signature records. The folder must exist
 * beforehand, since the helpers write into it without creating it.
 */
#include "sample_dialogs.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "app/conversion/export_dialog.h"
#include "app/conversion/inspect_dialog.h"
#include "app/creation/create_pdf_dialog.h"
#include "app/forms/field_properties_dialog.h"
#include "app/security/compress_dialog.h"
#include "app/security/export_images_dialog.h"
#include "app/security/protect_dialog.h"
#include "app/signing/certificate_sign_dialog.h"
#include "app/signing/signature_dialog.h"
#include "app/signing/signatures_dialog.h"
#include "core/async.h"
#include "sample_history_dialog.h"
#include "sample_print_dialog.h"
#include "ui/shell/null_dialog_service.h"

namespace vantle::ui_shot {

namespace {

using namespace vantle::pdfvantle;
using pdfengine::PdfCheckStatus;

// A model the window does not own: it lives as long as the process.
template <typename T, typename... Args>
T* Sample(Args&&... args) {
    return new T(std::forward<Args>(args)...);
}

// Paints a paler ellipse, right of the centre, on a flat colour. The extension in the name decides
// the file format, and the path is returned whether or not the save succeeded.
QString Picture(const QString& folder, const QString& name, QColor colour, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setBrush(colour.lighter(160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width * 0.6, height * 0.45), width * 0.25, height * 0.3);
    painter.end();
    const QString path = folder + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

// A crop of a photo as PNG bytes: soft when blurred, as a compressed picture looks.
std::vector<std::uint8_t> SampleCrop(bool blurred) {
    QImage image(300, 210, QImage::Format_RGB32);
    image.fill(QColor(60, 110, 160));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    // The ovals step 25 pixels to the right and cycle through three rows at y 65, 105 and 145. The
    // colour sums stay within 0 to 255 for 12 ovals: the last one is (90, 216, 212).
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor(200 - 10 * i, 150 + 6 * i, 80 + 12 * i));
        painter.drawEllipse(QPointF(20 + 25 * i, 105 + 40 * ((i % 3) - 1)), 18, 26);
    }
    // The painter has to let go of the image before the next line can replace it.
    painter.end();
    // Shrinking to 75 by 52 leaves about one pixel in sixteen, and scaling back up cannot restore
    // the rest. The result is 300 by 210 again, so the sharp and the blurred crop have the same
    // size.
    if (blurred) image = image.scaled(75, 52, Qt::IgnoreAspectRatio).scaled(300, 210);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// The figures agree with each other, so change them together: 2480 and 20 pages of the two sizes
// make the 2500 pages, the fonts warning names the one font entry marked false, and zero bookmarks
// goes with the bookmarks warning. The checks include a pass, a warning and a fail.
pdfengine::PdfInspection SampleReport() {
    pdfengine::PdfInspection report;
    report.FileSize = 1310720;
    report.Version = "1.7";
    report.Pages = 2500;
    report.ScannedPages = 2000;
    report.PageSizes = {"612 × 792 pt (2480)", "1224 × 792 pt (20)"};
    report.Words = 812345;
    report.Images = 37;
    report.Annotations = 4;
    report.Links = 120;
    report.FormFields = 6;
    report.Bookmarks = 0;
    report.Signatures = 1;
    report.PdfAClaim = "2B";
    report.JavaScripts = 2;
    report.Fonts = {{"DejaVuSans", true, 2400}, {"Helvetica", false, 1}, {"NotoSerif-Bold", true, 37}};
    report.Attachments = {{"data.csv", 2048}};
    report.Accessibility = {{"tagged", PdfCheckStatus::Fail, ""},
                            {"language", PdfCheckStatus::Pass, "en-US"},
                            {"title", PdfCheckStatus::Pass, "Annual report"},
                            {"text", PdfCheckStatus::Warning, "3"},
                            {"fonts", PdfCheckStatus::Warning, "Helvetica"},
                            {"fieldNames", PdfCheckStatus::Pass, ""},
                            {"bookmarks", PdfCheckStatus::Warning, ""}};
    return report;
}

// A flowing sample signature drawn on the pad, as a hand would: a few strokes of many points.
void DrawSample(SignatureViewModel& vm) {
    // Strokes start at x 40, 190 and 340 and are 130 wide, which leaves gaps of 20 between them.
    for (int stroke = 0; stroke < 3; ++stroke) {
        const double x0 = 40 + stroke * 150;
        vm.BeginStroke(x0, 110);
        // Counting starts at 1 because BeginStroke has already set the point for t = 0.
        for (int i = 1; i <= 60; ++i) {
            const double t = i / 60.0;
            // A sine with 2, 3 or 4 half waves, its height fading from 50 to 25 along the stroke.
            // For the first stroke at i = 15, t is 0.25, the sine about 1 and the fade 0.875,
            // giving the point (72.5, 66.25).
            vm.ExtendStroke(x0 + t * 130, 110 - 50 * std::sin(t * 3.14159 * (2 + stroke)) * (1 - t * 0.5));
        }
        vm.EndStroke();
    }
}

// A PKCS #12 file with a self-signed signer made by the openssl tool; empty when it cannot be made.
QString SampleCertificate(const QString& folder) {
    const QString key = folder + "/signer.key", certificate = folder + "/signer.crt",
                  file = folder + "/signer.p12";
    // The second command needs the key and certificate of the first, and the || skips it when the
    // first fails. QProcess::execute blocks until the tool ends and gives a negative number when
    // it cannot start, so a machine without openssl also ends in the empty return. The key is
    // written unencrypted (-nodes), so the export does not ask for a passphrase.
    if (QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                      certificate, "-utf8", "-subj", "/CN=Maria Fernández/O=Example GmbH",
                                      "-days", "700", "-addext", "keyUsage=digitalSignature"}) != 0 ||
        QProcess::execute("openssl", {"pkcs12", "-export", "-in", certificate, "-inkey", key, "-out", file,
                                      "-passout", "pass:sample"}) != 0)
        return {};
    return file;
}

// Three records with three different statuses: a fully filled one, one without a signer or times,
// and one whose digest does not match. Together they give the dialog both rich and sparse entries
// to lay out.
std::vector<pdfengine::PdfSignatureInfo> SampleSignatures() {
    using namespace std::chrono;
    pdfengine::PdfSignatureInfo first;
    first.FieldName = "Signature1";
    first.Signer = "Maria Fernández";
    first.Status = pdfengine::PdfSignatureStatus::Valid;
    // The sum of a date and hours counts in whole hours, so it is cast to Ticks to fit the field.
    // The timestamp and revocation times below copy this value and move with it.
    first.SigningTime =
        pdfengine::PdfTime{time_point_cast<Ticks>(sys_days{year{2026} / 3 / 14} + hours{9}), minutes{60}};
    first.TimestampTime = first.SigningTime;
    first.TimestampValid = true;
    first.TimestampAuthority = "DigiCert Timestamp 2025";
    first.HasValidationData = true;
    first.Revocation = pdfengine::PdfRevocationStatus::Good;
    first.RevocationTime = first.SigningTime;
    first.Reason = "I approve this document";
    first.Location = "Madrid";
    first.OnlyValidationDataAfter = false;
    first.CoversWholeFile = false;
    first.Detail = "Signed with SHA-256 (adbe.pkcs7.detached); the certificate chains to a trusted root.";
    first.Page = 2;
    pdfengine::PdfSignatureInfo second;
    second.FieldName = "Signature2";
    second.Status = pdfengine::PdfSignatureStatus::ValidUntrusted;
    second.CoversWholeFile = true;
    second.Detail = "The certificate's issuer is not trusted on this computer.";
    second.Page = -1;
    pdfengine::PdfSignatureInfo third;
    third.FieldName = "Approval";
    third.Signer = "Jonas Berg";
    third.Status = pdfengine::PdfSignatureStatus::Invalid;
    third.Detail = "The document's digest does not match the signed digest.";
    third.Page = 0;
    return {first, second, third};
}

}  // namespace

// MakeSampleDialog does not consult this list; it compares names itself. A new dialog needs an
// entry here to be listed in the help and a branch there to be made.
QStringList SampleDialogNames() {
    return {QStringLiteral("field-properties"),
            QStringLiteral("create-pdf-blank"),
            QStringLiteral("create-pdf-images"),
            QStringLiteral("create-pdf-text"),
            QStringLiteral("export"),
            QStringLiteral("inspect"),
            QStringLiteral("export-images"),
            QStringLiteral("protect"),
            QStringLiteral("compress"),
            QStringLiteral("signature-draw"),
            QStringLiteral("signature-type"),
            QStringLiteral("signature-image"),
            QStringLiteral("certificate"),
            QStringLiteral("signatures"),
            QStringLiteral("print"),
            QStringLiteral("print-no-printer"),
            QStringLiteral("history"),
            QStringLiteral("history-empty")};
}

// Exact names and prefixes are mixed, so the order and spelling of the tests matter. Models are
// filled before their dialog is constructed, and the dialog is returned without being shown.
std::unique_ptr<DialogWindow> MakeSampleDialog(const QString& name, const QString& folder) {
    if (name == QLatin1String("field-properties")) {
        auto* vm =
            Sample<FieldPropertiesViewModel>(pdfengine::PdfFieldType::ComboBox, QStringLiteral("Country"),
                                             QSet<QString>{QStringLiteral("Country")}, true);
        vm->SetTooltip(QStringLiteral("Where you live"));
        vm->SetOptionsText(QStringLiteral("Germany\nFrance\nJapan"));
        vm->SetRequired(true);
        return std::make_unique<FieldPropertiesDialog>(vm);
    }
    // One branch serves the three create-pdf names, and the ending picks the kind. The blank one
    // matches neither ending and keeps the model's initial state.
    if (name.startsWith(QLatin1String("create-pdf"))) {
        auto* vm = Sample<CreatePdfViewModel>(*NullDialogService::Instance());
        if (name.endsWith(QLatin1String("images"))) {
            vm->SetKindIndex(1);
            vm->AddImageFiles(
                {Picture(folder, QStringLiteral("Harbour at dawn.png"), QColor(40, 90, 140), 400, 260),
                 Picture(folder, QStringLiteral("Meadow.png"), QColor(70, 120, 50), 300, 400),
                 Picture(folder, QStringLiteral("Sunset over the old town hall.png"), QColor(170, 80, 40),
                         500, 300)});
            // Index 1 is the second item. It is read straight after the files are added, so the
            // list must be filled by the time AddImageFiles returns.
            vm->SetSelectedImage(vm->Images()->At<CreateImageItem>(1));
        } else if (name.endsWith(QLatin1String("text"))) {
            vm->SetKindIndex(2);
            vm->SetDocumentTitle(QStringLiteral("Meeting notes"));
            // The last line mixes Latin, Japanese and Arabic text, which brings font fallback and
            // right-to-left runs into the picture.
            vm->SetText(
                QStringLiteral("# Meeting notes\n\n- Budget approved\n- Next review in March\n\n"
                               "> Every language works: Grüße, こんにちは, مرحبا"));
        }
        return std::make_unique<CreatePdfDialog>(vm);
    }
    if (name == QLatin1String("export")) {
        auto* vm = Sample<ExportViewModel>(12, 4, pdfengine::PdfExportFormat::Excel);
        vm->SetScopeIndex(2);
        vm->SetRangeText(QStringLiteral("3-20"));
        return std::make_unique<ExportDialog>(vm);
    }
    if (name == QLatin1String("inspect")) {
        InspectViewModel::Work nothing = []() -> QCoro::Task<> { co_return; };
        // Neither coroutine captures or awaits anything, so there is no closure data to outlive
        // and the check finishes within the call that starts it.
        InspectViewModel::CheckWork check = []() -> QCoro::Task<std::optional<pdfengine::PdfStructureCheck>> {
            co_return pdfengine::PdfStructureCheck{
                pdfengine::PdfStructureStatus::Repairable,
                {"The cross-reference table points at the wrong offset.", "Object 12 has no endobj."}};
        };
        auto* vm = Sample<InspectViewModel>(QStringLiteral("Annual report 2026.pdf"), SampleReport(), nothing,
                                            nothing, check, nothing);
        // Run before the dialog is made, so that the model already has the structure check under
        // way or done.
        vm->CheckStructureCommand()->Execute();
        return std::make_unique<InspectDialog>(vm);
    }
    if (name == QLatin1String("export-images")) {
        auto* vm = Sample<ExportImagesViewModel>(12, 4);
        vm->SetFormatIndex(1);
        vm->SetScopeIndex(2);
        vm->SetRangeText(QStringLiteral("3-20"));
        return std::make_unique<ExportImagesDialog>(vm);
    }
    if (name == QLatin1String("protect")) {
        auto* vm = Sample<ProtectViewModel>();
        // The password and its confirmation have to be the same text for the two fields to match.
        vm->SetOpenPassword(QStringLiteral("correct horse"));
        vm->SetOpenConfirm(QStringLiteral("correct horse"));
        vm->SetPrintIndex(1);
        vm->SetAllowCopy(false);
        return std::make_unique<ProtectDialog>(vm);
    }
    if (name == QLatin1String("compress")) {
        // The folder is captured by value because the model keeps this function after
        // MakeSampleDialog has returned. The trial is a real file on disk, filled with one
        // repeated byte, since the result carries its path and size.
        CompressViewModel::CompressFunction compress =
            [folder](std::int32_t level, bool, std::stop_token) -> QCoro::Task<CompressTrial> {
            const QString path = folder + QStringLiteral("/trial-%1.pdf").arg(level);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            // A higher level gives a smaller file: level 1 writes 750000 bytes, level 2 600000 and
            // level 3 450000.
            file.write(QByteArray(900000 - 150000 * level, 'x'));
            co_return CompressTrial{path, file.size()};
        };
        CompressViewModel::PreviewFunction preview =
            [](QString, std::stop_token) -> QCoro::Task<pdfengine::PdfQualityPreview> {
            co_return pdfengine::PdfQualityPreview{true, 2, SampleCrop(false), SampleCrop(true)};
        };
        auto* vm =
            Sample<CompressViewModel>(QStringLiteral("Holiday photos.pdf"), 5347738, compress, preview);
        // Half a megabyte lies between the trial sizes of level 2 and level 3, so some levels miss
        // the target and others meet it. It is set before the try command runs.
        vm->SetTargetMegabytes(0.5);
        vm->TryCommand()->Execute();
        return std::make_unique<CompressDialog>(vm);
    }
    // The hyphen keeps the name "signatures" out of this branch; it has its own further down.
    // Strokes and typed name are set for each of the three modes, and only the mode index and the
    // picture differ.
    if (name.startsWith(QLatin1String("signature-"))) {
        auto* vm = Sample<SignatureViewModel>(*NullDialogService::Instance());
        DrawSample(*vm);
        vm->SetTypedName(QStringLiteral("Maria Fernández"));
        if (name.endsWith(QLatin1String("type"))) vm->SetModeIndex(1);
        if (name.endsWith(QLatin1String("image"))) {
            vm->SetModeIndex(2);
            // Waits for the load to finish, so the dialog is built with the picture already
            // handled.
            WaitFor(vm->LoadPictureAsync(
                Picture(folder, QStringLiteral("scan.png"), QColor(245, 245, 240), 900, 300)));
        }
        return std::make_unique<SignatureDialog>(vm);
    }
    if (name == QLatin1String("certificate")) {
        // Nothing here creates the "none" path, so the model gets a location inside the temporary
        // folder instead of one from the user's own data.
        auto* vm = Sample<CertificateSignViewModel>(*NullDialogService::Instance(),
                                                    std::filesystem::path(folder.toStdString()) / "none");
        const QString file = SampleCertificate(folder);
        // The password must equal the one SampleCertificate exports with. When no certificate
        // could be made, the dialog still opens, just without a loaded file.
        if (!file.isEmpty()) vm->LoadFile(file, QStringLiteral("sample"));
        vm->SetLocation(QStringLiteral("Madrid"));
        vm->SetAddTimestamp(true);
        return std::make_unique<CertificateSignDialog>(vm);
    }
    // This dialog takes the records directly, so no view model is made for it.
    if (name == QLatin1String("signatures"))
        return std::make_unique<SignaturesDialog>(QStringLiteral("Purchase agreement.pdf"),
                                                  SampleSignatures());
    if (name == QLatin1String("print")) return MakeSamplePrintDialog(true);
    if (name == QLatin1String("print-no-printer")) return MakeSamplePrintDialog(false);
    if (name == QLatin1String("history")) return MakeSampleHistoryDialog(true, folder);
    if (name == QLatin1String("history-empty")) return MakeSampleHistoryDialog(false, folder);
    // The caller takes null to mean an unknown name, reports it and exits with code 2.
    return nullptr;
}

}  // namespace vantle::ui_shot
