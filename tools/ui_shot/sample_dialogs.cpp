#include "sample_dialogs.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include "app/conversion/export_dialog.h"
#include "app/conversion/inspect_dialog.h"
#include "app/creation/create_pdf_dialog.h"
#include "app/forms/field_properties_dialog.h"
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
    report.Accessibility = {{"tagged", PdfCheckStatus::Fail, ""},        {"language", PdfCheckStatus::Pass, "en-US"},
                            {"title", PdfCheckStatus::Pass, "Annual report"}, {"text", PdfCheckStatus::Warning, "3"},
                            {"fonts", PdfCheckStatus::Warning, "Helvetica"}, {"fieldNames", PdfCheckStatus::Pass, ""},
                            {"bookmarks", PdfCheckStatus::Warning, ""}};
    return report;
}

}  // namespace

QStringList SampleDialogNames() {
    return {QStringLiteral("field-properties"), QStringLiteral("create-pdf-blank"), QStringLiteral("create-pdf-images"),
            QStringLiteral("create-pdf-text"),  QStringLiteral("export"),           QStringLiteral("inspect"),
            QStringLiteral("print"),            QStringLiteral("print-no-printer")};
}

std::unique_ptr<DialogWindow> MakeSampleDialog(const QString& name, const QString& folder) {
    if (name == QLatin1String("field-properties")) {
        auto* vm = Sample<FieldPropertiesViewModel>(pdfengine::PdfFieldType::ComboBox, QStringLiteral("Country"),
                                                    QSet<QString>{QStringLiteral("Country")}, true);
        vm->SetTooltip(QStringLiteral("Where you live"));
        vm->SetOptionsText(QStringLiteral("Germany\nFrance\nJapan"));
        vm->SetRequired(true);
        return std::make_unique<FieldPropertiesDialog>(vm);
    }
    if (name.startsWith(QLatin1String("create-pdf"))) {
        auto* vm = Sample<CreatePdfViewModel>(*NullDialogService::Instance());
        if (name.endsWith(QLatin1String("images"))) {
            vm->SetKindIndex(1);
            vm->AddImageFiles({Picture(folder, QStringLiteral("Harbour at dawn.png"), QColor(40, 90, 140), 400, 260),
                               Picture(folder, QStringLiteral("Meadow.png"), QColor(70, 120, 50), 300, 400),
                               Picture(folder, QStringLiteral("Sunset over the old town hall.png"),
                                       QColor(170, 80, 40), 500, 300)});
            vm->SetSelectedImage(vm->Images()->At<CreateImageItem>(1));
        } else if (name.endsWith(QLatin1String("text"))) {
            vm->SetKindIndex(2);
            vm->SetDocumentTitle(QStringLiteral("Meeting notes"));
            vm->SetText(QStringLiteral("# Meeting notes\n\n- Budget approved\n- Next review in March\n\n"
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
        InspectViewModel::CheckWork check = []() -> QCoro::Task<std::optional<pdfengine::PdfStructureCheck>> {
            co_return pdfengine::PdfStructureCheck{pdfengine::PdfStructureStatus::Repairable,
                                                   {"The cross-reference table points at the wrong offset.",
                                                    "Object 12 has no endobj."}};
        };
        auto* vm = Sample<InspectViewModel>(QStringLiteral("Annual report 2026.pdf"), SampleReport(), nothing,
                                            nothing, check, nothing);
        vm->CheckStructureCommand()->Execute();
        return std::make_unique<InspectDialog>(vm);
    }
    if (name == QLatin1String("print")) return MakeSamplePrintDialog(true);
    if (name == QLatin1String("print-no-printer")) return MakeSamplePrintDialog(false);
    return nullptr;
}

}  // namespace vantle::ui_shot
