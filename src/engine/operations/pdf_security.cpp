/*
 * Carries out whole-document operations by setting up qpdf jobs or opening a PDFium document, and
 * turns failed jobs into exceptions. Most methods configure one job and hand its result to
 * ThrowOnFailure, whereas ReadCheck treats a bad exit code as a finding. Compress has the longest
 * path: PDFium produces smaller pictures, qpdf puts them into a hidden intermediate copy,
 * CompressWithQpdf writes the output from that copy, and MergeDuplicatePictures may then replace
 * the output once more. The class holds no state between calls; intermediate files belong to
 * guards that delete them on return or exception.
 */
#include "engine/operations/pdf_security.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <qpdf/QPDFJob.hh>
#include <set>
#include <system_error>

#include "common/atomic_write.h"
#include "common/errors.h"
#include "common/private_temp_folder.h"
#include "common/text.h"
#include "engine/pdf_document.h"
#include "engine/pdf_exception.h"
#include "engine/writing/pdf_image_dedupe.h"
#include "engine/writing/qpdf_jobs.h"

namespace vantle::pdfengine {

namespace {

// Matches are found in lower-case copies but cut from the original text, which works because ASCII
// lowering keeps every position. Replacing "/docs/a.pdf" by "a.pdf" in "WARNING: /Docs/A.pdf: x"
// gives "WARNING: a.pdf: x". An empty search text has to return early, since it would match
// without ever moving forward.
std::string ReplaceIgnoringCase(const std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return text;
    const std::string lowerText = ToLowerAscii(text);
    const std::string lowerWhat = ToLowerAscii(what);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = lowerText.find(lowerWhat); at != std::string::npos;
         at = lowerText.find(lowerWhat, from)) {
        result.append(text, from, at - from);
        result += with;
        // The search resumes behind the match in the source text, so inserted text is never
        // searched again, even when it contains the search text.
        from = at + what.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string YesNo(bool allowed) {
    return allowed ? "y" : "n";
}

// The words are those qpdf's print option accepts. Full leaves the switch and shares the final
// return.
std::string PrintName(PdfPrintPermission print) {
    switch (print) {
        case PdfPrintPermission::None:
            return "none";
        case PdfPrintPermission::Low:
            return "low";
        case PdfPrintPermission::Full:
            break;
    }
    return "full";
}

// A hidden work file beside the output for an intermediate copy, named like the atomic writer's; deleted
// when the guard goes.
class PartialFile {
public:
    // The absolute path keeps the guard pointing at the same file if the current directory changes
    // later.
    explicit PartialFile(const std::filesystem::path& besides)
        : path_(AtomicWorkPathFor(std::filesystem::absolute(besides))) {}
    // The overload with an error code does not throw, which matters in a destructor that may run
    // during another exception. A file that was never written or has been renamed away is no
    // error.
    ~PartialFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // A copy would make two guards delete the same path, the first while the other's file is still
    // in use.
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Callers can then test the optional alone and need not look for an empty string as well.
std::optional<std::string> Given(const std::optional<std::string>& password) {
    if (password && !password->empty()) return password;
    return std::nullopt;
}

}  // namespace

// Levels 1, 2 and 3 give 200, 150 and 100 dpi. Every other value, 0 included, also falls to 100,
// so callers must rule out level 0 before asking.
std::int32_t PdfSecurity::TargetDpi(std::int32_t level) {
    return level == 1 ? 200 : level == 2 ? 150 : 100;
}

// The qualities 80, 60 and 40 pair with the resolutions of TargetDpi, and level 0 again has to be
// excluded by the caller.
std::int32_t PdfSecurity::JpegQuality(std::int32_t level) {
    return level == 1 ? 80 : level == 2 ? 60 : 40;
}

// Warnings count as success because qpdf has still written its output then. Otherwise the message
// is the fixed password text, the log, or a general sentence when the log is empty.
void PdfSecurity::ThrowOnFailure(const QpdfResult& result) {
    if (result.ExitCode == Qpdf::Success || result.ExitCode == Qpdf::Warnings) return;
    std::string message = ContainsIgnoringAsciiCase(result.Log, "invalid password")
                              ? "The password is not correct."
                          : !result.Log.empty() ? result.Log
                                                : "The document could not be written.";
    // The code is derived from the chosen message, not from the exit code. A log with "invalid
    // password" becomes "The password is not correct.", which contains "password" and so gives
    // PasswordRequired; a longer log that mentions a password elsewhere does too.
    const PdfError code =
        ContainsIgnoringAsciiCase(message, "password") ? PdfError::PasswordRequired : PdfError::Unknown;
    throw PdfException(code, message);
}

void PdfSecurity::Protect(const std::filesystem::path& input, const std::optional<std::string>& password,
                          const std::filesystem::path& output,
                          const std::optional<PdfProtection>& protection) {
    if (!protection) throw ArgumentNullException("protection");
    const PdfProtection& p = *protection;
    if (p.UserPassword.empty() && p.OwnerPassword.empty())
        throw PdfException(PdfError::Unknown,
                           "Enter a password to open the document or one to change its permissions.");
    // Without this check the open password would become the permissions password further down, and
    // everyone able to open the file could lift the restrictions.
    if (p.RestrictsAnything() && p.OwnerPassword.empty())
        throw PdfException(
            PdfError::Unknown,
            "Restricting permissions needs a permissions password (else anyone who can open the file "
            "could lift them).");
    // A document protected only by an open password gets the same text as its permissions password.
    const std::string owner = p.OwnerPassword.empty() ? p.UserPassword : p.OwnerPassword;
    // This password opens the input, which may itself be encrypted; the passwords in p apply to
    // the output only.
    const auto given = Given(password);
    ThrowOnFailure(QpdfJobs::RunJob([&](QPDFJob::Config& config) {
        config.inputFile(input.string());
        if (given) config.password(*given);
        // The 256 is the key length in bits. Extraction for accessibility stays allowed even when
        // AllowCopy is false, while the other permissions follow p.
        config.encrypt(256, p.UserPassword, owner)
            ->print(PrintName(p.Print))
            ->extract(YesNo(p.AllowCopy))
            ->accessibility("y")
            ->modifyOther(YesNo(p.AllowEdit))
            ->annotate(YesNo(p.AllowComments))
            ->form(YesNo(p.AllowForms))
            ->assemble(YesNo(p.AllowAssemble))
            ->endEncrypt();
        config.outputFile(output.string());
    }));
}

void PdfSecurity::RemoveProtection(const std::filesystem::path& input,
                                   const std::optional<std::string>& password,
                                   const std::filesystem::path& output) {
    auto document = PdfDocument::Open(input, Given(password));
    // The guard disposes the document on every way out, including the exceptions below, and is
    // destroyed before the pointer it refers to.
    struct Closer {
        PdfDocument& Document;
        ~Closer() { Document.Dispose(); }
    } closer{*document};
    const PdfDocumentInfo info = document->GetInfo();
    if (!info.IsEncrypted) throw PdfException(PdfError::Unknown, "This document is not protected.");
    // Having all three permissions is taken as proof that no restriction applies to this password.
    // A file that forbids printing, opened with its open password, stops here.
    if (!(info.CanPrint && info.CanCopy && info.CanModify))
        throw PdfException(
            PdfError::PasswordRequired,
            "This password only opens the document: enter the permissions password to remove the "
            "protection.");
    // The output is truncated only after all checks have passed, so a refused call leaves an
    // existing file as it was.
    std::ofstream stream(output, std::ios::binary | std::ios::trunc);
    if (!stream) throw PdfException(PdfError::WriteFailed, "The document could not be saved.");
    document->Save(stream, true, false);
    // Flushing pushes buffered bytes out while the stream state can still be tested. A full disk
    // would otherwise surface in the destructor, which reports nothing.
    stream.flush();
    if (!stream) throw PdfException(PdfError::WriteFailed, "The document could not be saved.");
}

std::int64_t PdfSecurity::Compress(const std::filesystem::path& input,
                                   const std::optional<std::string>& password,
                                   const std::filesystem::path& output, std::int32_t level,
                                   bool removeMetadata) {
    const auto given = Given(password);
    // This lives at function level because the final qpdf step reads the intermediate copy; the
    // file goes when the function ends.
    std::optional<PartialFile> downsampled;
    // The replacements are collected here so that they outlast the document, which is closed at
    // the end of the block below.
    std::vector<PdfPictureReplacement> pictures;
    if (level != 0 && !given) {
        // The PDFium pass ends (document closed) before qpdf starts, so the two locks are never held
        // together.
        auto document = PdfDocument::Open(input);
        struct Closer {
            PdfDocument& Document;
            ~Closer() { Document.Dispose(); }
        } closer{*document};
        // A file with permission restrictions alone can open without a password and still be
        // encrypted. It skips this pass and goes to qpdf unchanged.
        if (!document->GetInfo().IsEncrypted) {
            document->DownsampleImages(TargetDpi(level), JpegQuality(level));
            pictures = document->TakePictureReplacements();
        }
    }
    // The list stays empty at level 0, with a password, for an encrypted file, or when the pass
    // yielded no replacement; the input then goes straight to the last step.
    if (!pictures.empty()) {
        // Only the pictures' streams change: the pages' content stays as the file has it.
        downsampled.emplace(output);
        std::int32_t replaced = 0;
        ThrowOnFailure(QpdfJobs::ReplacePictures(input, downsampled->Path(), pictures, replaced));
        // When no picture was exchanged the copy brings nothing, so it is deleted and the original
        // input is compressed instead.
        if (replaced == 0) downsampled.reset();
    }
    // The copy comes from an unencrypted input opened without a password, so none is passed on.
    if (downsampled)
        return CompressWithQpdf(downsampled->Path(), std::nullopt, output, level, removeMetadata);
    return CompressWithQpdf(input, given, output, level, removeMetadata);
}

std::int64_t PdfSecurity::CompressWithQpdf(const std::filesystem::path& input,
                                           const std::optional<std::string>& password,
                                           const std::filesystem::path& output, std::int32_t level,
                                           bool removeMetadata) {
    const auto given = Given(password);
    QpdfJobs::CompressOptions options;
    // Level 0 leaves the quality unset, which keeps pictures out of lossy recompression; level 2
    // sets 60.
    options.PictureQuality = level != 0 ? std::optional<int>(JpegQuality(level)) : std::nullopt;
    options.MinPictureArea = MinPictureArea;
    options.RemoveMetadata = removeMetadata;
    ThrowOnFailure(QpdfJobs::Compress(input, given, output, options));
    // The merge opens the file without a password, so it is tried only when none was needed. It
    // may replace the output, which is why the size is read afterwards.
    if (!given) MergeDuplicatePictures(output);
    return static_cast<std::int64_t>(std::filesystem::file_size(output));
}

std::vector<std::uint8_t> PdfSecurity::RemoveUnused(std::span<const std::uint8_t> pdf,
                                                    const std::optional<std::string>& password,
                                                    PdfRedactionCleanup* cleanup) {
    std::vector<std::uint8_t> output;
    ThrowOnFailure(QpdfJobs::RemoveUnused(pdf, password, output, cleanup));
    // A job can end well and still report a refused redaction through cleanup. Throwing here
    // discards the output, so the caller never receives a document with an incomplete redaction.
    if (cleanup && !cleanup->Refused.empty()) throw PdfException(PdfError::Unknown, cleanup->Refused);
    return output;
}

std::vector<std::uint8_t> PdfSecurity::PrepareRewrite(
    std::span<const std::uint8_t> pdf, const std::optional<std::string>& password,
    const std::set<std::int32_t>& pages, const std::set<std::int32_t>& tagged,
    std::map<std::int32_t, std::vector<std::int32_t>>& contents) {
    std::vector<std::uint8_t> output;
    std::string refused;
    // The job fills contents through the reference, so after an exception the caller should not
    // rely on what the map holds.
    ThrowOnFailure(QpdfJobs::PrepareRewrite(pdf, password, pages, tagged, output, contents, refused));
    if (!refused.empty()) throw PdfException(PdfError::Unknown, refused);
    return output;
}

bool PdfSecurity::CarryForms(const std::filesystem::path& composed, std::span<const PdfPageSource> sources,
                             std::span<const PdfPagePlan> plan, std::optional<std::size_t> protectLike,
                             const std::filesystem::path& output) {
    const QpdfResult result = QpdfJobs::CarryForms(composed, sources, plan, protectLike, output);
    ThrowOnFailure(result);
    // ThrowOnFailure has let only success and warnings through, so any other code than Success
    // means warnings here.
    return result.ExitCode != Qpdf::Success;
}

// Unlike ThrowOnFailure, this reports a failing exit code as Damaged; a rejected password is the
// one result that throws.
PdfStructureCheck PdfSecurity::ReadCheck(const QpdfResult& result, const std::filesystem::path& path) {
    // A missing or wrong password says nothing about the file's structure.
    if (result.ExitCode != Qpdf::Success && result.ExitCode != Qpdf::Warnings &&
        ContainsIgnoringAsciiCase(result.Log, "invalid password"))
        throw PdfException(PdfError::PasswordRequired, "The password is not correct.");
    PdfStructureCheck check;
    std::set<std::string> seen;
    const std::string fullPath = path.string();
    const std::string fileName = path.filename().string();
    for (const std::string_view raw : Split(result.Log, '\n')) {
        std::string line = TrimWhiteSpace(raw);
        if (line.empty()) continue;
        if (!ContainsIgnoringAsciiCase(line, "warning") && !ContainsIgnoringAsciiCase(line, "error"))
            continue;
        // These lines belong to qpdf's report of a good file, yet they contain the word "errors"
        // and would pass the filter above as problems.
        if (StartsWithIgnoringAsciiCase(line, "No syntax or stream encoding errors") ||
            StartsWithIgnoringAsciiCase(line, "errors that qpdf cannot detect"))
            continue;
        // Shortening comes before the duplicate test, so the set and the list hold the same form
        // of a line.
        line = ReplaceIgnoringCase(line, fullPath, fileName);
        if (!seen.insert(line).second) continue;
        // Lines beyond the limit are dropped without affecting the status, which depends only on
        // whether the list is empty.
        if (check.Problems.size() < MaxProblems) check.Problems.push_back(std::move(line));
    }
    // Exit code 0 with a problem line still gives Repairable, as does the warnings code without
    // any line. Every remaining code gives Damaged.
    if (result.ExitCode == Qpdf::Success)
        check.Status = check.Problems.empty() ? PdfStructureStatus::Sound : PdfStructureStatus::Repairable;
    else if (result.ExitCode == Qpdf::Warnings)
        check.Status = PdfStructureStatus::Repairable;
    else
        check.Status = PdfStructureStatus::Damaged;
    return check;
}

PdfStructureCheck PdfSecurity::CheckStructure(const std::filesystem::path& path,
                                              const std::optional<std::string>& password) {
    const auto given = Given(password);
    // The result is not passed to ThrowOnFailure, because errors in the file are the answer sought
    // here. The job has no output file.
    const QpdfResult result = QpdfJobs::RunJob([&](QPDFJob::Config& config) {
        config.inputFile(path.string());
        if (given) config.password(*given);
        config.check();
    });
    return ReadCheck(result, path);
}

void PdfSecurity::Repair(const std::filesystem::path& input, const std::optional<std::string>& password,
                         const std::filesystem::path& output) {
    const auto given = Given(password);
    // The rewrite itself is the repair: qpdf recovers what it can while reading and writes a new
    // file with a fresh cross-reference. Damage it could work around ends as warnings, which count
    // as success.
    ThrowOnFailure(QpdfJobs::RunJob([&](QPDFJob::Config& config) {
        config.inputFile(input.string());
        if (given) config.password(*given);
        // Objects that are not streams are packed into compressed object streams, which makes the
        // file smaller.
        config.objectStreams("generate");
        config.outputFile(output.string());
    }));
}

std::int32_t PdfSecurity::MergeDuplicatePictures(const std::filesystem::path& path) {
    // The merge is an optional saving, so the failures listed below end as 0 and the caller keeps
    // a usable file. Other exceptions, such as std::bad_alloc, still reach the caller.
    try {
        // Declared first so that it goes last: the work folder is deleted before the partial file.
        PartialFile partial(path);
        // The folder must last until the job has finished, since the update prepared with it is
        // read during the job.
        PrivateTempFolder work("vantle-pdf-dedupe");
        const auto prepared = PdfImageDedupe::Prepare(path, work.Path(), {});
        // Without an update there is nothing to merge, and the file is not rewritten.
        if (!prepared.UpdatePath) return 0;
        // The job reads path and writes to the partial file, as its input cannot also be its
        // output. A failure throws before the rename and leaves path untouched.
        ThrowOnFailure(QpdfJobs::RunJob([&](QPDFJob::Config& config) {
            config.inputFile(path.string());
            config.updateFromJson(prepared.UpdatePath->string());
            config.objectStreams("generate");
            config.compressionLevel("9");
            config.outputFile(partial.Path().string());
        }));
        // Renaming within one folder replaces the old file in a single step, so readers do not
        // meet a half-written document. The guard then finds nothing left to delete.
        std::filesystem::rename(partial.Path(), path);
        return prepared.Duplicates;
    } catch (const PdfException&) {
        return 0;
    } catch (const IOException&) {
        return 0;
    } catch (const UnauthorizedAccessException&) {
        return 0;
    } catch (const InvalidDataException&) {
        return 0;
    } catch (const std::filesystem::filesystem_error&) {
        return 0;
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
}

}  // namespace vantle::pdfengine
