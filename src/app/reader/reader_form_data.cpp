// The reader's form data commands: the values of the selected tab's form saved as JSON or XFDF, and the form
// filled from such a file (or any XML of the same structure) as one change. The formats are form_data.cpp.
#include <QFileInfo>
#include <QPointer>
#include <filesystem>

#include "app/reader/form_data.h"
#include "app/reader/reader_page_view_model.h"
#include "common/errors.h"
#include "common/json.h"
#include "core/filesystem/atomic_file_writer.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

QCoro::Task<> ReaderPageViewModel::ExportFormData() {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    const QFileInfo document(tab->Path());
    const QList<FileFilter> filters = {FileFilter{QStringLiteral("JSON"), {QStringLiteral("*.json")}},
                                       FileFilter{QStringLiteral("XFDF"), {QStringLiteral("*.xfdf")}}};
    auto picking = context_->Dialogs().SaveFileAsync(Text("pdf.form.export"),
                                                     document.completeBaseName() + QStringLiteral("-data.json"), filters);
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path) co_return;
    auto reading = AllFieldsAsync();
    const std::vector<PdfFormField> fields = co_await std::move(reading);
    if (!self) co_return;
    const FormDataSet set = FormValues(fields);
    // The ending alone decides the format; the picker's filter does not.
    std::string text = IsXfdfPath(*path) ? WriteFormDataXfdf(set, document.fileName().toStdString())
                                         : WriteFormDataJson(set);
    // The picker has asked before replacing a file.
    auto writing = AtomicFileWriter::WriteAllTextAsync(std::filesystem::path(QFile::encodeName(*path).toStdString()),
                                                       std::move(text), true);
    co_await std::move(writing);
    if (!self) co_return;
    if (ShellViewModel* shell = context_->Shell())
        shell->NotifySaved(Format("pdf.form.exported", static_cast<qlonglong>(set.Size())), *path);
}

QCoro::Task<> ReaderPageViewModel::ImportFormData() {
    return WithPickedFilesAsync(
        Text("pdf.form.import"), false,
        {FileFilter{Text("pdf.form.dataFiles"),
                    {QStringLiteral("*.json"), QStringLiteral("*.xfdf"), QStringLiteral("*.xml")}}},
        [this](QStringList files) { return ImportFormDataAsync(files.front()); });
}

QCoro::Task<bool> ReaderPageViewModel::ImportFormDataAsync(QString path) {
    QPointer<ReaderPageViewModel> self(this);
    std::optional<FormDataSet> set;
    std::exception_ptr unreadable;
    try {
        auto reading = ReadFormDataAsync(path);
        set = co_await std::move(reading);
    } catch (const JsonException&) {
        // A repeated member is one too: the file names it, and the user can mend the file.
        unreadable = std::current_exception();
    } catch (const FormatException&) {
        unreadable = std::current_exception();
    } catch (const IOException&) {
        unreadable = std::current_exception();
    } catch (const UnauthorizedAccessException&) {
        unreadable = std::current_exception();
    }
    if (!self) co_return false;
    if (unreadable) {
        NotifyFailure(Text("pdf.form.importFailed"), unreadable);
        co_return false;
    }
    auto listing = AllFieldsAsync();
    const std::vector<PdfFormField> fields = co_await std::move(listing);
    if (!self) co_return false;
    PdfEditList edits = EditsFor(fields, *set);
    if (edits.empty()) {
        Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.form.importNothing.title"),
               Text("pdf.form.importNothing"));
        co_return false;
    }
    const auto count = static_cast<qlonglong>(edits.size());
    auto filling = FillAsync(std::move(edits));
    const bool made = co_await std::move(filling);
    if (!self || !made) co_return false;
    Notify(static_cast<int>(NotificationSeverity::Success), Format("pdf.form.imported", count), path);
    co_return true;
}

}  // namespace vantle::pdfvantle
