/*
 * Runs a batch of PDF files as one job. Define packs the payload as JSON; Execute reads it back,
 * checks it and hands the inputs one by one to RunOne, which applies the steps of the plan in
 * order. Each step opens the previous result through the shared worker client and writes a new
 * temporary file, and the last of these is moved to the output name; an image export writes into a
 * folder instead. The exception types caught in Execute's loop count against one file, and others
 * end the job.
 */
#include "app/batch/pdf_batch_job.h"

#include <QDate>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <span>
#include <system_error>
#include <utility>

#include "app/ocr/pdf_ocr_runner_async.h"
#include "common/atomic_write.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/guid.h"
#include "core/filesystem/output_path_resolver.h"
#include "core/filesystem/path_guard.h"
#include "engine/ocr/pdf_ocr_runner.h"
#include "engine/ocr/tesseract_ocr.h"
#include "engine/pdf_exception.h"
#include "engine/pdf_page_edit.h"
#include "engine/worker/remote_pdf_document.h"
#include "ui/shell/culture_format.h"

namespace vantle::pdfvantle {

namespace fs = std::filesystem;
using pdfengine::PdfEditList;
using pdfengine::PdfPagePlan;
using pdfengine::PdfWorkerClient;
using pdfengine::RemotePdfDocument;

namespace {

// The program's writers never leave these out or null; anything else is no batch this handler can run.
bool IsComplete(const PdfBatchPayload& p) {
    // Only null fails here, and the later code dereferences these fields without asking again.
    // Empty strings pass: an empty SecretKey stands for a batch without passwords, an empty
    // Tesseract for no chosen program.
    if (!p.Inputs || !p.OutputFolder || !p.Suffix || !p.SecretKey) return false;
    for (const PdfBatchPayload& step : p.Plan())
        if (!step.Text || !step.Tesseract || !step.ModelFolder) return false;
    return true;
}

std::string FileNameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// Files directly in the folder, of any kind; subfolders do not count.
bool HoldsAnyFile(const fs::path& folder) {
    // A folder that is missing or cannot be listed counts as holding nothing, as the error ends
    // the loop instead of throwing.
    std::error_code error;
    if (!fs::is_directory(folder, error)) return false;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->is_directory(error)) return true;
    return false;
}

// Links are not followed, so a link to nowhere counts too: its name is taken all the same.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Deletes the step files of one input on every way out; the one already moved into place is gone already.
struct TempFiles {
    std::vector<fs::path> paths;
    ~TempFiles() {
        for (const fs::path& path : paths) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
};

// While a step runs, a cancellation gives up on its request in the worker too: the client waits its grace
// before it kills a request that does not end, and the cancelling thread (often the UI's) must not wait
// that long, so a pool thread does it.
class AbandonOnStop {
public:
    // If the stop was requested before, the callback runs at once, inside this constructor.
    AbandonOnStop(std::stop_token stop, std::shared_ptr<RemotePdfDocument> document)
        : callback_(std::move(stop), Abandon{std::move(document)}) {}

private:
    struct Abandon {
        std::shared_ptr<RemotePdfDocument> document;
        void operator()() const noexcept {
            // The pool's task holds its own reference to the document, because it may run after
            // the step has ended and this object is gone.
            QThreadPool::globalInstance()->start(
                [document = document] { document->Client()->Abandon(document.get()); });
        }
    };
    // Its destructor unregisters the callback, so a cancellation after the step starts no Abandon.
    std::stop_callback<Abandon> callback_;
};

// Closes the step's document in the worker however the step ends.
struct OpenDocument {
    std::shared_ptr<RemotePdfDocument> document;
    ~OpenDocument() {
        if (document) document->Dispose();
    }
};

// Page numbers count from 0: three pages give 0, 1, 2. A negative count becomes an empty list;
// cast to size_t as it is, it would ask for an enormous vector.
std::vector<std::int32_t> AllPages(const RemotePdfDocument& doc) {
    std::vector<std::int32_t> pages(static_cast<std::size_t>(std::max(doc.PageCount(), 0)));
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = static_cast<std::int32_t>(i);
    return pages;
}

// Keeps every page in its place and turns each by the given number of quarter turns to the right;
// a turn to the left is therefore 3.
std::vector<PdfPagePlan> Identity(const RemotePdfDocument& doc, std::int32_t turns) {
    std::vector<PdfPagePlan> plan;
    for (std::int32_t page : AllPages(doc)) plan.push_back(PdfPagePlan{0, page, turns, 0, 0});
    return plan;
}

void Compose(PdfWorkerClient& worker, const std::shared_ptr<RemotePdfDocument>& doc,
             const std::vector<PdfPagePlan>& plan, const PdfEditList& edits, const fs::path& temp,
             std::stop_token stop) {
    FileOutputStream out = FileOutputStream::CreateNew(temp);
    worker.Compose(std::span(&doc, 1), plan, edits, &out, std::move(stop));
    // The file is closed before the next step opens it by its path or RunOne moves it.
    out.Close();
}

// Writes the result of one step on the open document into temp.
void Apply(PdfWorkerClient& worker, const PdfBatchPayload& step,
           const std::shared_ptr<RemotePdfDocument>& doc, const std::string& source, const fs::path& temp,
           const std::optional<std::string>& password, const std::optional<PdfBatchPasswords>& secrets,
           std::stop_token stop) {
    // The payload's numbers are clamped before they become enum values, so a Level of 9 compresses
    // as 3.
    switch (step.Action) {
        case PdfBatchAction::Compress:
            worker.Compress(doc.get(), temp.string(),
                            static_cast<pdfengine::PdfCompression>(std::clamp(step.Level, 0, 3)),
                            step.RemoveMetadata, stop);
            return;
        case PdfBatchAction::Protect: {
            pdfengine::PdfProtection protection;
            protection.UserPassword = secrets ? secrets->Open : std::string();
            protection.OwnerPassword = secrets ? secrets->Permissions : std::string();
            // The index runs against the enum's values: 0 gives 2, 1 stays 1, and 2 gives 0.
            protection.Print =
                static_cast<pdfengine::PdfPrintPermission>(2 - std::clamp(step.PrintIndex, 0, 2));
            protection.AllowCopy = step.AllowCopy;
            protection.AllowEdit = step.AllowEdit;
            // The payload has a say only in printing, copying and editing; these three are allowed
            // in every protected file.
            protection.AllowComments = true;
            protection.AllowForms = true;
            protection.AllowAssemble = true;
            worker.Protect(doc.get(), temp.string(), &protection, stop);
            return;
        }
        case PdfBatchAction::RemovePassword:
            // The password is the one RunOne chose for this step, which for a first step may be
            // the permissions password.
            worker.RemoveProtection(doc.get(), password.value_or(std::string()), temp.string(), stop);
            return;
        case PdfBatchAction::PageNumbers:
        // Page numbers and watermarks are the same text stamp on all pages; only the step's
        // settings tell them apart.
        case PdfBatchAction::Watermark: {
            auto stamp = std::make_shared<pdfengine::PdfTextStampEdit>(AllPages(*doc));
            stamp->Template = step.Text.value_or(std::string());
            stamp->Position = static_cast<pdfengine::StampPosition>(std::clamp(step.Position, 0, 6));
            stamp->FontSize = step.FontSize;
            // Only the low 24 bits of the step's colour count and the top byte is always FF:
            // 0x00336699 becomes 0xFF336699. Opacity is set apart from it.
            stamp->Color = 0xFF000000u | (step.Color & 0xFFFFFFu);
            stamp->Opacity = step.Opacity;
            stamp->Rotation = step.Rotation;
            stamp->Margin = 36;
            stamp->StartNumber = 1;
            // The input's name also in later steps of a workflow, never the step file's.
            stamp->FileName = FileNameOf(source);
            // The date is read anew for each file, so a batch that runs past midnight stamps two
            // dates.
            stamp->Date = FormatShortDate(QDate::currentDate()).toStdString();
            Compose(worker, doc, Identity(*doc, 0), PdfEditList{stamp}, temp, stop);
            return;
        }
        case PdfBatchAction::RotateRight:
            Compose(worker, doc, Identity(*doc, 1), {}, temp, stop);
            return;
        case PdfBatchAction::RotateLeft:
            Compose(worker, doc, Identity(*doc, 3), {}, temp, stop);
            return;
        case PdfBatchAction::Flatten:
            Compose(worker, doc, Identity(*doc, 0),
                    PdfEditList{std::make_shared<pdfengine::PdfFlattenEdit>(AllPages(*doc))}, temp, stop);
            return;
        case PdfBatchAction::Ocr: {
            // IsComplete has ruled out null, so value() does not throw here. An empty string is
            // passed on as no choice, and Locate then searches without one.
            const std::string& chosen = step.Tesseract.value();
            const auto executable =
                pdfengine::TesseractOcr::Locate(chosen.empty() ? std::nullopt : std::optional(chosen));
            if (!executable) throw FileNotFoundException(PdfBatchJob::TesseractMissing);
            pdfengine::OcrRunRequest request;
            request.Pages = AllPages(*doc);
            // Pages that already have text are not recognised again.
            request.IncludePagesWithText = false;
            // A missing list and an empty one both mean English.
            request.Options.Languages = step.Languages && !step.Languages->empty()
                                            ? *step.Languages
                                            : std::vector<std::string>{"eng"};
            request.Options.Dpi = step.OcrDpi;
            request.Options.PageSegmentation = 3;
            RemoteOcrRunSteps steps(doc, *executable, fs::path(step.ModelFolder.value()));
            // Recognition runs over the pages first; its results then go into the file as edits of
            // a single Compose.
            const pdfengine::OcrRunResult result = pdfengine::PdfOcrRunner::Run(steps, request, {}, stop);
            PdfEditList edits;
            for (auto& edit : result.Edits()) edits.push_back(std::move(edit));
            Compose(worker, doc, Identity(*doc, 0), edits, temp, stop);
            return;
        }
        // Not reached from RunOne, which exports the pictures itself and returns before it would
        // call Apply.
        case PdfBatchAction::ExportImages:
            return;
    }
    // A number outside the actions asks nothing of the worker: the file then fails at the next open or the
    // final move, as no step file was written.
}

}  // namespace

PdfBatchJob::PdfBatchJob(pdfengine::PdfWorkerStarter startWorker) : startWorker_(std::move(startWorker)) {}

// If Create throws, call_once does not count as done, and the next call tries again.
std::shared_ptr<PdfWorkerClient> PdfBatchJob::Worker() {
    // Two jobs starting at the same moment still make one client: one worker process serves every batch.
    std::call_once(workerOnce_, [this] { worker_ = PdfWorkerClient::Create(startWorker_); });
    return worker_;
}

// The job carries the payload as JSON for Execute to read back; the passwords are looked up
// separately, by the payload's SecretKey.
JobDefinition PdfBatchJob::Define(const PdfBatchPayload& payload, std::string displayName) {
    return JobDefinition(JobKind, std::move(displayName), PdfBatchJson::Write(payload), JobPriority::Normal,
                         payload.OutputFolder);
}

// Takes the inputs in order and goes on after a failed one. With one file done and two failed the
// job still succeeds, and the log names the failures; it fails when all of them failed. An empty
// list of inputs ends normally.
void PdfBatchJob::Execute(JobContext& context) {
    const std::optional<PdfBatchPayload> read = PdfBatchJson::Read(context.PayloadJson());
    if (!read || !IsComplete(*read)) throw InvalidDataException(InvalidBatch);
    const PdfBatchPayload& p = *read;

    const std::optional<PdfBatchPasswords> secrets = PdfBatchSecrets::Get(*p.SecretKey);
    // A key without its passwords has to stop the batch before any file is touched, since Protect
    // would otherwise go on with empty passwords.
    if (!p.SecretKey->empty() && !secrets) throw InvalidOperationException(PasswordsLost);

    // Called ahead of the loop so that a failure to create the client ends the job once, instead
    // of being caught for file after file.
    Worker();

    std::error_code error;
    fs::create_directories(fs::path(*p.OutputFolder), error);
    if (error)
        ThrowSystemError(error.value(), "Could not create the output folder '" + *p.OutputFolder + "'");

    const std::vector<std::string>& inputs = *p.Inputs;
    const std::stop_token stop = context.CancellationToken();
    int done = 0;
    int skipped = 0;
    int failed = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Pausing takes effect between files only, while a cancellation also reaches into a
        // running step through the stop token.
        context.WaitIfPaused();
        context.ThrowIfCancellationRequested();
        const std::string& input = inputs[i];
        const std::string name = FileNameOf(input);
        // Progress counts the files before this one: the second of four starts at 0.25.
        context.ReportProgress(static_cast<double>(i) / static_cast<double>(inputs.size()), name);
        std::string failure;
        try {
            if (RunOne(p, input, secrets, stop)) {
                ++done;
                context.Log("Done: " + name);
            } else {
                ++skipped;
                context.Log("Skipped (output exists): " + name);
            }
            continue;
        } catch (const pdfengine::PdfException& e) {
            failure = e.what();
        } catch (const IOException& e) {  // the worker's failures included
            failure = e.what();
        } catch (const UnauthorizedAccessException& e) {
            failure = e.what();
        } catch (const InvalidDataException& e) {
            failure = e.what();
        } catch (const fs::filesystem_error& e) {
            failure = e.code().message() + ": " + e.path1().string();
        }
        ++failed;
        context.Log("Failed: " + name + ": " + failure);
    }

    context.ReportProgress(1.0, std::to_string(done) + " done, " + std::to_string(skipped) + " skipped, " +
                                    std::to_string(failed) + " failed");
    if (failed > 0 && done == 0 && skipped == 0)
        throw InvalidOperationException("No file could be processed (" + std::to_string(failed) +
                                        " failed; see the job's log).");
    // A run that ended in an exception does not get here, so its passwords are not forgotten at
    // this point.
    if (!p.SecretKey->empty()) PdfBatchSecrets::Forget(*p.SecretKey);
}

// Returns true when the output was made and false when it was skipped because it exists; every
// failure is thrown.
bool PdfBatchJob::RunOne(const PdfBatchPayload& p, const std::string& input,
                         const std::optional<PdfBatchPasswords>& secrets, std::stop_token stop) {
    // Only a regular file is opened: a folder, a pipe or a device in its place is as good as gone.
    std::error_code error;
    if (input.empty() || !fs::is_regular_file(input, error)) throw FileNotFoundException(FileGone);

    const std::string stem = OutputPathResolver::SanitizeFileName(fs::path(input).stem().string());
    const std::shared_ptr<PdfWorkerClient> worker = Worker();
    // This password opens the input and the step files after it, until a RemovePassword step
    // clears it.
    std::optional<std::string> currentPassword;
    if (secrets && !secrets->Input.empty()) currentPassword = secrets->Input;
    const std::vector<PdfBatchPayload> plan = p.Plan();
    const bool picturesLast = plan.back().Action == PdfBatchAction::ExportImages;
    const fs::path folder(*p.OutputFolder);

    // For "report.pdf" and the suffix "_new", pictures go into the folder "report_new", while any
    // other plan ends in "report_new.pdf".
    const fs::path pictureFolder = folder / (stem + *p.Suffix);
    // An existing but empty folder is no finished export and does not cause a skip.
    if (picturesLast && p.Existing == PdfBatchExisting::Skip && HoldsAnyFile(pictureFolder)) return false;

    fs::path output = folder / (stem + *p.Suffix + ".pdf");
    if (!picturesLast) {
        // Checked whatever the Existing choice is, so that even Replace cannot overwrite the input
        // with its own result.
        if (PathGuard::IsSameFile(input, output)) throw IOException(WouldReplaceSource);
        if (Exists(output)) {
            // Another input of this job in the output's place would be destroyed by the move before its own
            // turn came (or read from the wrong content after it): inputs are never touched.
            for (const std::string& other : *p.Inputs)
                if (!other.empty() && PathGuard::IsSameFile(other, output))
                    throw IOException(WouldReplaceSource);
            // Asked only after the comparison with the inputs, so an output that is itself an
            // input is reported as a failure and not as skipped.
            if (p.Existing == PdfBatchExisting::Skip) return false;
            if (p.Existing == PdfBatchExisting::Rename)
                output = OutputPathResolver::Resolve(output, CollisionPolicy::AutoRename).Path;
        }
    }

    // Lives outside the loop because a step's file is the input of the next step; the files go
    // when RunOne is left, by return or exception.
    TempFiles temps;
    fs::path current = input;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        if (stop.stop_requested()) throw OperationCanceledException();
        const PdfBatchPayload& step = plan[k];
        // The plan comes from stored JSON, so the order that the page enforces is checked again
        // here.
        if (PdfBatchPayload::IsFinal(step.Action) && k + 1 != plan.size())
            throw InvalidDataException(FinalStepNotLast);

        // The permissions password replaces the usual one only where RemovePassword is the first
        // step and so works on the input itself.
        std::optional<std::string> stepPassword = currentPassword;
        if (step.Action == PdfBatchAction::RemovePassword && k == 0 && secrets &&
            !secrets->Permissions.empty())
            stepPassword = secrets->Permissions;

        // The handle exists before its open request, so that a cancellation reaches the open as well.
        OpenDocument doc{std::make_shared<RemotePdfDocument>(worker, current.string(), stepPassword)};
        // Declared after doc and therefore destroyed before it: the callback is unregistered
        // before the document is disposed of.
        AbandonOnStop abandon(stop, doc.document);
        worker->Request(doc.document.get(), nullptr, nullptr, stop);

        // Pictures go straight to their folder, with no step file and no final move; the files of
        // earlier steps are still removed on return.
        if (step.Action == PdfBatchAction::ExportImages) {
            pdfengine::PdfImageExportRequest request;
            request.Format = static_cast<pdfengine::PdfImageFormat>(std::clamp(step.ImageFormat, 0, 3));
            request.Dpi = step.Dpi;
            request.Quality = step.Quality;
            doc.document->ExportImages(request, pictureFolder.string(), stem, stop);
            return true;
        }

        // The step file lies in the output's own folder, so the final move is a rename within one
        // directory. The fresh GUID keeps steps and parallel jobs apart, and the leading dot hides
        // the file.
        const fs::path next = folder / ("." + Guid::NewGuid().ToStringN() + ".partial");
        // Noted before Apply runs, so that a half-written file is removed as well when the step
        // throws.
        temps.paths.push_back(next);
        Apply(*worker, step, doc.document, input, next, stepPassword, secrets, stop);
        current = next;
        // The result no longer has a password, so in a plan of RemovePassword and then Compress
        // the second step opens its file without one.
        if (step.Action == PdfBatchAction::RemovePassword) currentPassword.reset();
    }

    // On Linux a rename puts the new file in the old one's place in a single step, so a reader
    // finds either the old or the new output, never a part of one.
    if (p.Existing == PdfBatchExisting::Replace) {
        fs::rename(current, output, error);
        if (error) ThrowSystemError(error.value(), "Could not move the result to '" + output.string() + "'");
    } else if (const int failure = RenameWithoutReplacing(current, output); failure != 0) {
        // A file that appeared at the output meanwhile is never replaced under Skip and Rename.
        ThrowSystemError(failure, "Could not move the result to '" + output.string() + "'");
    }
    return true;
}

}  // namespace vantle::pdfvantle
