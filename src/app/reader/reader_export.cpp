// Documents made from the open one or from other files: exporting the selected tab's working copy (its
// unsaved changes included) to Word, Excel, PowerPoint, HTML, Markdown, text or JSON; Word, Excel and
// PowerPoint files converted into new PDFs; and new documents from the create dialog. A new document is
// written into a folder of its own in the temp folder, so two documents of one title never meet and the title
// names the tab.
#include <QFileInfo>
#include <QPointer>
#include <QUuid>
#include <filesystem>

#include "app/conversion/export_dialog.h"
#include "app/creation/create_pdf_dialog.h"
#include "app/file_names.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/filesystem/output_path_resolver.h"
#include "engine/creation/office_reader.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::OfficePdfRequest;
using pdfengine::PdfCreateRequest;
using pdfengine::PdfExportFormat;
using pdfengine::PdfExportRequest;
using pdfengine::PdfExportResult;

namespace {

// Office files are converted at A4.
constexpr double A4Width = 595.28;
// Both sizes are in PDF points of 1/72 inch: 210 mm / 25.4 × 72 gives 595.28, and 297 mm gives
// 841.89.
constexpr double A4Height = 841.89;

}  // namespace

const std::map<QString, QList<FileFilter>>& ReaderPageViewModel::ExportFilters() {
    // The keys carry the leading dot, because ExportAs looks them up by the extension it also
    // appends to the suggested name. An extension missing here still exports, only without a
    // filter in the save picker.
    static const std::map<QString, QList<FileFilter>> filters = {
        {QStringLiteral(".docx"), {{QStringLiteral("Word"), {QStringLiteral("*.docx")}}}},
        {QStringLiteral(".xlsx"), {{QStringLiteral("Excel"), {QStringLiteral("*.xlsx")}}}},
        {QStringLiteral(".pptx"), {{QStringLiteral("PowerPoint"), {QStringLiteral("*.pptx")}}}},
        {QStringLiteral(".html"),
         {{QStringLiteral("HTML"), {QStringLiteral("*.html"), QStringLiteral("*.htm")}}}},
        {QStringLiteral(".md"), {{QStringLiteral("Markdown"), {QStringLiteral("*.md")}}}},
        {QStringLiteral(".txt"), {{QStringLiteral("Text"), {QStringLiteral("*.txt")}}}},
        {QStringLiteral(".json"), {{QStringLiteral("JSON"), {QStringLiteral("*.json")}}}},
    };
    return filters;
}

// ---- Export ----

QCoro::Task<> ReaderPageViewModel::ExportAs(std::optional<PdfExportFormat> format) {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    auto* model =
        new ExportViewModel(tab->PageCount(), tab->CurrentPage(), format.value_or(PdfExportFormat::WordText));
    {
        // The inner block destroys the dialog before the model it was given is released.
        ExportDialog dialog(model, DialogOwner());
        co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
    }
    const bool accepted = model->Accepted();
    const ExportChoice* choice = model->Selected();
    // The format and the extension fall back together, so a missing choice still gives a matching
    // pair: Word text and .docx.
    const PdfExportFormat chosen = choice != nullptr ? choice->Format() : PdfExportFormat::WordText;
    const QString extension = choice != nullptr ? choice->Extension() : QStringLiteral(".docx");
    std::vector<std::int32_t> pages = model->Pages();
    // Everything needed from the model has been copied by now. It must not be used after this
    // line, and it is released on the cancelled path as well.
    model->ReleaseWhenIdle();
    if (!self || !tab || !accepted) co_return;

    // completeBaseName cuts only the last suffix: "report.v2.pdf" suggests "report.v2.docx".
    const QString suggested = QFileInfo(tab->Path()).completeBaseName() + extension;
    const auto filter = ExportFilters().find(extension);
    std::optional<QList<FileFilter>> filters;
    if (filter != ExportFilters().end()) filters = filter->second;
    const QString title = Text("pdf.export.title");
    const std::optional<QString> path = co_await context_->Dialogs().SaveFileAsync(title, suggested, filters);
    if (!self || !tab || !path || path->isEmpty()) co_return;
    co_await ExportToAsync(tab, chosen, std::move(pages), *path);
}

QCoro::Task<std::optional<PdfExportResult>> ReaderPageViewModel::ExportToAsync(
    PdfTabViewModel* tab, PdfExportFormat format, std::vector<std::int32_t> pages, QString path) {
    if (tab == nullptr) co_return std::nullopt;
    QPointer<ReaderPageViewModel> self(this);
    SetBusyText(Text("pdf.export.working"));
    // Close does nothing while the page is busy, so the flag also keeps tabs from being closed
    // through it during the export. It is cleared before either outcome is reported.
    SetIsBusy(true);

    PdfExportRequest request;
    request.Format = format;
    request.Pages = std::move(pages);
    request.Output = path.toStdString();
    std::optional<PdfExportResult> result;
    std::exception_ptr failure;
    try {
        // Named before it is awaited: the compiler mishandles temporaries in awaited expressions.
        auto exporting = WithWorkerAsync(worker_, {}, [document = tab->Document(), json = request.ToJson()] {
            return document->RunTool("export", json);
        });
        const std::string reply = co_await std::move(exporting);
        result = PdfExportResult::FromJson(reply);
        // An unreadable reply is thrown so that it takes the same path as a failed export, and the
        // code further down can rely on a result being there.
        if (!result) throw InvalidDataException("The worker gave no export result.");
    } catch (...) {
        // Everything is caught here so that the busy state is cleared before the failure is dealt
        // with.
        failure = std::current_exception();
    }
    // Without the page there is nobody to tell and no busy state to clear, so a stored failure is
    // dropped as well.
    if (!self) co_return std::nullopt;
    SetIsBusy(false);
    if (failure) {
        // Only the failures IsWriteFailure accepts become a notice; the others go on to the caller
        // as exceptions.
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.export.failed"), failure);
        co_return std::nullopt;
    }

    QStringList notes;
    if (format == PdfExportFormat::Excel) {
        // Only the Excel export speaks of tables, and it also says so when none were found.
        notes.append(result->Tables > 0 ? Plural("pdf.export.tables", result->Tables)
                                        : Text("pdf.export.noTables"));
    }
    // Pages as pictures need no text of their own.
    if (format != PdfExportFormat::WordPictures && result->PagesWithoutText > 0)
        notes.append(Plural("pdf.export.noText", result->PagesWithoutText));
    const QString name = FileNameOf(path);
    // The notes become the text of the notification; without notes the file name stands there.
    // With no shell the export still succeeds and returns its result.
    if (ShellViewModel* shell = context_->Shell())
        shell->NotifySaved(Format("pdf.export.done", name), path,
                           notes.isEmpty() ? name : notes.join(QLatin1Char(' ')));
    co_return result;
}

// ---- Office files and new documents ----

QCoro::Task<PdfTabViewModel*> ReaderPageViewModel::OpenOfficeAsync(QString path) {
    QPointer<ReaderPageViewModel> self(this);
    const OfficePdfRequest request{path.toStdString(), A4Width, A4Height};
    const QString name = QFileInfo(path).completeBaseName();
    PdfTabViewModel* tab = co_await CreateDocumentAsync(request, name);
    // A null tab ends quietly here, since CreateDocumentAsync has already reported write failures.
    if (!self || tab == nullptr) co_return nullptr;
    Notify(static_cast<int>(NotificationSeverity::Info), Format("pdf.office.opened", FileNameOf(path)),
           Text("pdf.office.opened.note"));
    co_return tab;
}

QCoro::Task<PdfTabViewModel*> ReaderPageViewModel::CreateDocumentAsync(PdfCreateRequest request,
                                                                       QString name) {
    QPointer<ReaderPageViewModel> self(this);
    // The id makes the folder new for each call, so the file name can stay the plain title without
    // a counter.
    const std::filesystem::path folder =
        context_->Temp().Root() / QUuid::createUuid().toString(QUuid::Id128).toStdString();
    // Blank names are replaced before the clean-up: "  " becomes the untitled text, while " Plan "
    // becomes "Plan" and then "Plan.pdf".
    QString title = name.trimmed();
    if (title.isEmpty()) title = Text("pdf.create.untitled");
    std::string fileName = OutputPathResolver::SanitizeFileName(title.toStdString());
    // A title of dots and blanks alone leaves nothing to name the file by.
    if (fileName.empty())
        fileName = OutputPathResolver::SanitizeFileName(Text("pdf.create.untitled").toStdString());
    const std::filesystem::path file = folder / (fileName + ".pdf");

    SetBusyText(Text("pdf.create.working"));
    SetIsBusy(true);
    std::exception_ptr failure;
    try {
        // Creating the folder is part of the try, so a full or read-only disk is handled like a
        // failure of the conversion itself.
        std::filesystem::create_directories(folder);
        QCoro::Task<std::int32_t> creating = CreateAsync(worker_, std::move(request), file, false);
        co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return nullptr;
    SetIsBusy(false);
    if (failure) {
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.create.failed"), failure);
        co_return nullptr;
    }

    const QString created = QString::fromStdString(file.string());
    // The new file is opened by the same route as any other PDF, which adds and selects its tab.
    // The busy state has already been cleared by then.
    QPointer<PdfTabViewModel> tab = co_await OpenPathAsync(created, std::nullopt, true);
    if (!self || !tab) co_return nullptr;
    // The mark can only be set after opening, when the tab exists; the edit state is raised
    // afterwards so that it is worked out with the mark in place.
    tab->SetIsNew(true);
    if (ShellViewModel* shell = context_->Shell()) shell->Navigate(Id());
    RaiseEditState();
    co_return tab.data();
}

QCoro::Task<> ReaderPageViewModel::NewDocument() {
    QPointer<ReaderPageViewModel> self(this);
    auto* model = new CreatePdfViewModel(context_->Dialogs());
    {
        CreatePdfDialog dialog(model, DialogOwner());
        co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
    }
    // The request and the name are copied out while the model is still there. A dialog closed
    // without a result leaves the request empty, and nothing is created.
    const std::optional<PdfCreateRequest> request = model->Result();
    const QString name = model->ResultName();
    // A text file or a picker may still be in flight.
    model->ReleaseWhenIdle();
    if (!self || !request) co_return;
    co_await CreateDocumentAsync(*request, name);
}

}  // namespace vantle::pdfvantle
