// File-to-file operations of the worker on whole documents: password protection (AES-256), removing it,
// compression at four levels, removing unused resources, a structure check and a repair, and the merge of
// pictures stored more than once. All but the removal of protection are qpdf jobs (engine/writing/qpdf.h);
// removing protection and the picture pass of compression go through the PDFium document, which is closed
// before any qpdf job starts, so no thread holds both locks. Using both the file layer and the document, they
// sit above the two (engine/operations).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/pdf_page_plan.h"
#include "engine/writing/pdf_page_redaction.h"
#include "engine/writing/pdf_picture_replacement.h"
#include "engine/writing/qpdf.h"

namespace vantle::pdfengine {

enum class PdfPrintPermission : std::int32_t { None = 0, Low = 1, Full = 2 };

struct PdfProtection {
    std::string UserPassword;   // needed to open the document; may be empty
    std::string OwnerPassword;  // lifts the restrictions; may be empty
    PdfPrintPermission Print = PdfPrintPermission::Full;
    bool AllowCopy = true;
    bool AllowEdit = true;
    bool AllowComments = true;
    bool AllowForms = true;
    bool AllowAssemble = true;

    bool RestrictsAnything() const {
        return Print != PdfPrintPermission::Full || !AllowCopy || !AllowEdit || !AllowComments ||
               !AllowForms || !AllowAssemble;
    }
    bool operator==(const PdfProtection&) const = default;
};

enum class PdfStructureStatus : std::int32_t { Sound = 0, Repairable = 1, Damaged = 2 };

struct PdfStructureCheck {
    PdfStructureStatus Status = PdfStructureStatus::Sound;
    std::vector<std::string> Problems;  // at most MaxProblems, in qpdf's order
    bool operator==(const PdfStructureCheck&) const = default;
};

// The compression levels as the worker protocol carries them.
enum class PdfCompression : std::int32_t { Lossless = 0, Balanced = 1, Strong = 2, Smallest = 3 };

class PdfSecurity {
public:
    static constexpr std::size_t MaxProblems = 200;
    // Pictures smaller than this many pixels are left as they are by qpdf's picture pass.
    static constexpr std::int64_t MinPictureArea = 40000;

    // The picture pass of each level: target resolution and JPEG quality (level 0 has none).
    static std::int32_t TargetDpi(std::int32_t level);
    static std::int32_t JpegQuality(std::int32_t level);

    // An empty password counts as none throughout.
    static void Protect(const std::filesystem::path& input, const std::optional<std::string>& password,
                        const std::filesystem::path& output, const std::optional<PdfProtection>& protection);
    static void RemoveProtection(const std::filesystem::path& input,
                                 const std::optional<std::string>& password,
                                 const std::filesystem::path& output);
    // Both return the size of the written output in bytes.
    static std::int64_t Compress(const std::filesystem::path& input,
                                 const std::optional<std::string>& password,
                                 const std::filesystem::path& output, std::int32_t level,
                                 bool removeMetadata);
    static std::int64_t CompressWithQpdf(const std::filesystem::path& input,
                                         const std::optional<std::string>& password,
                                         const std::filesystem::path& output, std::int32_t level,
                                         bool removeMetadata);
    // The file rewritten without what nothing refers to; an encrypted file is read with the password (none:
    // the empty user password) and keeps its encryption.
    // With a redaction's cleanup, the redacted pages' content is written first (a page that cannot be written
    // as decided fails the redaction with the reason) and the pages' old content objects emptied.
    static std::vector<std::uint8_t> RemoveUnused(std::span<const std::uint8_t> pdf,
                                                  const std::optional<std::string>& password = std::nullopt,
                                                  PdfRedactionCleanup* cleanup = nullptr);
    // QpdfJobs::PrepareRewrite, failures as PdfException.
    static std::vector<std::uint8_t> PrepareRewrite(
        std::span<const std::uint8_t> pdf, const std::optional<std::string>& password,
        const std::set<std::int32_t>& pages, const std::set<std::int32_t>& tagged,
        std::map<std::int32_t, std::vector<std::int32_t>>& contents);
    static PdfStructureCheck CheckStructure(const std::filesystem::path& path,
                                            const std::optional<std::string>& password);
    static void Repair(const std::filesystem::path& input, const std::optional<std::string>& password,
                       const std::filesystem::path& output);
    // Number of pictures merged away (0 when nothing changed); rewrites the file in place. On any failure of
    // qpdf, the file system or the dump the file stays as it was and the result is 0.
    static std::int32_t MergeDuplicatePictures(const std::filesystem::path& path);

    // Rewrites a composed file (page i made from plan entry i) into output with the form fields of the pages
    // it took from sources whose form is carried: their widgets become qpdf's form-aware copies, the fields
    // join the new form (names that collide are renamed) with their sources' default appearance and
    // resources. With protectLike, the output is encrypted as that source is (it opens with the same
    // passwords). True when qpdf reported warnings, about the composed file or a source.
    static bool CarryForms(const std::filesystem::path& composed, std::span<const PdfPageSource> sources,
                           std::span<const PdfPagePlan> plan, std::optional<std::size_t> protectLike,
                           const std::filesystem::path& output);

    // Turns a finished job into success (exit code 0 or 3) or a PdfException with qpdf's message.
    static void ThrowOnFailure(const QpdfResult& result);
    // The problem lines of a structure check's log and the status its exit code gives; path is the checked
    // file, whose full name in a line is shortened to the file name.
    static PdfStructureCheck ReadCheck(const QpdfResult& result, const std::filesystem::path& path);
};

}  // namespace vantle::pdfengine
