// The document report and its actions: facts about the selected tab's working copy in the report dialog, and
// from there its pictures or attachments saved into a new folder, the structure checked and a repaired copy
// saved. None of them changes the open document; the actions keep to the tab the report was made for.
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <filesystem>
#include <system_error>

#include "app/conversion/inspect_dialog.h"
#include "app/conversion/inspect_view_model.h"
#include "app/file_names.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/filesystem/atomic_file_writer.h"
#include "core/filesystem/output_path_resolver.h"
#include "core/filesystem/temp_file_manager.h"
#include "engine/pdf_exception.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfException;
using pdfengine::PdfFileArgs;
using pdfengine::PdfFolderArgs;
using pdfengine::PdfStructureCheck;
namespace ToolJson = pdfengine::PdfToolJson;

namespace {

// The arguments of the file tools: the working copy with the password it was opened with.
PdfFileArgs FileArgsOf(const PdfTabViewModel& tab, std::string output = {}) {
    // A document without a password sends an empty string. The output stays empty for a tool that
    // writes no file, such as the structure check; only the repair passes a path.
    const auto& document = *tab.Document();
    return PdfFileArgs{document.Path(), document.Password().value_or(std::string()), std::move(output)};
}

// Engine, worker (an input/output failure too) and other input/output failures; a refused access is not one.
bool IsToolFailureWithoutAccess(const std::exception_ptr& failure) {
    // Sorts by rethrowing, so the pointer must not be null. A full disk reported as a
    // filesystem_error gives true and becomes a notice, while permission_denied gives false and is
    // thrown on by the callers.
    try {
        std::rethrow_exception(failure);
    } catch (const PdfException&) {
        return true;
    } catch (const IOException&) {
        return true;
    } catch (const std::filesystem::filesystem_error& e) {
        return e.code() != std::errc::permission_denied && e.code() != std::errc::operation_not_permitted;
    } catch (...) {
        return false;
    }
}

// The folder when it is there and holds nothing; when it cannot go as an empty folder, it goes whole.
void TryDeleteEmpty(const std::filesystem::path& folder) {
    // Each call here takes an error code instead of throwing, so trouble with the cleanup cannot
    // turn an extraction that merely found nothing into a failed one.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    // A folder whose content cannot be read is left alone, just like one that holds something.
    if (!std::filesystem::is_empty(folder, error) || error) return;
    if (!std::filesystem::remove(folder, error)) std::filesystem::remove_all(folder, error);
}

}  // namespace

// Only the last extension is dropped, so "plan.v2.pdf" gives "plan.v2" before cleaning. It starts
// from the tab's path and not from the working copy, whose name the user did not choose.
QString ReaderPageViewModel::OutputStem(const PdfTabViewModel& tab) {
    return QString::fromStdString(
        OutputPathResolver::SanitizeFileName(QFileInfo(tab.Path()).completeBaseName().toStdString()));
}

// Makes the report first, with the page busy, and then opens the dialog with the report and four
// actions. The actions run later, from the dialog, and call back into this page.
QCoro::Task<> ReaderPageViewModel::Inspect() {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    SetBusyText(Text("pdf.inspect.working"));
    SetIsBusy(true);
    std::optional<pdfengine::PdfInspection> report;
    std::exception_ptr failure;
    try {
        PdfFileArgs args;
        // Only the input is set. The tool runs through the tab's own document here, while the
        // check and the repair go through the worker and send the password along.
        args.Input = tab->Document()->Path();
        report = co_await vantle::pdfvantle::RunToolAsync(tab->Document(), "inspect", args,
                                                          &ToolJson::ReadInspection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // The page stops being busy before a failure is thrown on and before the dialog opens.
    SetIsBusy(false);
    if (failure) {
        if (!IsToolFailureWithoutAccess(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.inspect.failed"), failure);
        co_return;
    }
    // If the tab closed while the report was being made, there is nothing left for the actions to
    // work on, so no dialog appears.
    if (!tab) co_return;

    // The actions hold the tab the report is about, whichever tab is selected when they run.
    auto extractImages = [self, tab]() -> QCoro::Task<> {
        // The pointers are tested when the action runs, not when it is made. No parent folder is
        // given, so ExtractAsync asks for one.
        if (self && tab)
            co_await self->ExtractAsync(tab, QStringLiteral("extract-images"), "pdf.inspect.imagesFolder",
                                        "pdf.inspect.imagesDone", std::nullopt);
    };
    // These lambdas are coroutines, and such a coroutine reads its captures from the lambda object
    // and not from a copy of its own. The model must therefore keep the lambda until a started
    // action has ended.
    auto extractAttachments = [self, tab]() -> QCoro::Task<> {
        if (self && tab)
            co_await self->ExtractAsync(tab, QStringLiteral("extract-attachments"),
                                        "pdf.inspect.attachmentsFolder", "pdf.inspect.attachmentsDone",
                                        std::nullopt);
    };
    // An empty result means that there is no answer, because the page or tab is gone or the check
    // failed. It does not mean a sound structure.
    auto check = [self, tab]() -> QCoro::Task<std::optional<PdfStructureCheck>> {
        if (!self || !tab) co_return std::nullopt;
        co_return co_await self->CheckStructureAsync(tab);
    };
    auto repair = [self, tab]() -> QCoro::Task<> {
        if (self && tab) co_await self->RepairAsync(tab, std::nullopt);
    };
    // The report is certain to be set here, since each path without one has returned or thrown
    // above. It is moved out and must not be read again.
    auto* model = new InspectViewModel(FileNameOf(tab->Path()), std::move(*report), std::move(extractImages),
                                       std::move(extractAttachments), std::move(check), std::move(repair));
    {
        InspectDialog dialog(model, DialogOwner());
        co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
    }
    // Work the close did not wait for still ends inside the model, which goes once it has.
    model->ReleaseWhenIdle();
}

// Shared by pictures and attachments, which differ in the tool name and the two text keys. The
// keys are plain pointers used after awaits, so they must outlive the call, as string literals do.
// A given parent skips the folder dialog.
QCoro::Task<QStringList> ReaderPageViewModel::ExtractAsync(PdfTabViewModel* tab, QString toolName,
                                                           const char* folderKey, const char* doneKey,
                                                           std::optional<QString> parent) {
    QStringList written;
    if (tab == nullptr) co_return written;
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    if (!parent) {
        parent = co_await context_->Dialogs().OpenFolderAsync(Text("pdf.inspect.chooseFolder"));
        if (!self || !guarded || !parent) co_return written;
    }
    const QString stem = OutputStem(*guarded);
    const QString name = Format(folderKey, stem);
    // A new folder every time: never into one that holds an earlier extraction or anything else.
    std::filesystem::path folder = ToPath(*parent) / ToPath(name);
    std::error_code error;
    // Counts up from 2 until a name is free: if the plain name and "(2)" exist, "(3)" is taken. A
    // name that cannot be checked counts as taken. This only picks the name and creates nothing.
    for (int n = 2; std::filesystem::exists(folder, error) || error; ++n) {
        error.clear();
        folder = ToPath(*parent) / ToPath(name + QStringLiteral(" (%1)").arg(n));
    }

    std::exception_ptr failure;
    try {
        // The tool gets the folder and the stem separately: where to write, and what to base the
        // file names on.
        const PdfFolderArgs args{folder.string(), stem.toStdString()};
        const std::vector<std::string> paths = co_await vantle::pdfvantle::RunToolAsync(
            guarded->Document(), toolName.toStdString(), args, &ToolJson::ReadTexts);
        if (!self) co_return written;
        for (const std::string& path : paths) written.append(QString::fromStdString(path));
        const QString folderText = QString::fromStdString(folder.string());
        // Success is judged by the returned paths. An empty list is not a failure, but it gets a
        // different notice and any empty folder is cleared away.
        if (!written.isEmpty()) {
            if (ShellViewModel* shell = context_->Shell())
                shell->NotifySavedFolder(Plural(doneKey, written.size()), folderText, folderText);
        } else {
            TryDeleteEmpty(folder);
            Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.inspect.nothing"),
                   QStringLiteral(""));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Failures to write become a notice and an empty list; others reach whoever started the
        // action.
        if (!self || !IsWriteFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.inspect.failed"), failure);
        co_return QStringList();
    }
    co_return written;
}

// Hands the result back without showing it; only a failure brings up a notice here.
QCoro::Task<std::optional<PdfStructureCheck>> ReaderPageViewModel::CheckStructureAsync(PdfTabViewModel* tab) {
    if (tab == nullptr) co_return std::nullopt;
    QPointer<ReaderPageViewModel> self(this);
    std::optional<PdfStructureCheck> check;
    std::exception_ptr failure;
    try {
        // The arguments are built from the tab before the coroutine suspends and the tab is not
        // read afterwards, so only the page needs a guard.
        check = co_await vantle::pdfvantle::RunToolAsync(worker_, "check", FileArgsOf(*tab),
                                                         &ToolJson::ReadStructureCheck);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self || !IsToolFailureWithoutAccess(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.inspect.failed"), failure);
        co_return std::nullopt;
    }
    co_return check;
}

// Writes the repaired copy to a temp file and then puts it at the target, which the repair tool
// itself never sees. True means that the copy is in place. A given target skips the file dialog.
QCoro::Task<bool> ReaderPageViewModel::RepairAsync(PdfTabViewModel* tab, std::optional<QString> target) {
    if (tab == nullptr) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    if (!target) {
        target = co_await context_->Dialogs().SaveFileAsync(Text("pdf.inspect.structure.repair"),
                                                            Suggest(*guarded, "pdf.inspect.repairedSuffix"),
                                                            PdfFilters());
        if (!self || !guarded || !target) co_return false;
    }
    const std::filesystem::path temp = context_->Temp().CreateTempFilePath(".pdf");
    std::exception_ptr failure;
    try {
        // The tool's answer is not used; the await is there so that placing starts only after the
        // repair has ended without an exception.
        co_await vantle::pdfvantle::RunToolAsync(worker_, "repair", FileArgsOf(*guarded, temp.string()),
                                                 &ToolJson::ReadFileArgs);
        co_await PlaceAsync(temp, ToPath(*target));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self || !IsWriteFailure(failure)) std::rethrow_exception(failure);
        // The temp file may be incomplete or not placed, so it is removed before the failure is
        // shown.
        AtomicFileWriter::TryDelete(temp);
        NotifyFailure(Text("pdf.inspect.failed"), failure);
        co_return false;
    }
    if (ShellViewModel* shell = context_->Shell())
        shell->NotifySaved(Format("pdf.inspect.repaired", FileNameOf(*target)), *target);
    co_return true;
}

}  // namespace vantle::pdfvantle
