// qpdf jobs set up in-process, for every job that names a user's file or password (such texts never pass
// through qpdf's argument parser) and for what qpdf's job options do not offer: dropping the document's
// metadata and information, and re-encoding pictures as JPEG at a chosen quality.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <qpdf/QPDFJob.hh>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/pdf_page_plan.h"
#include "engine/writing/pdf_page_redaction.h"
#include "engine/writing/pdf_picture_replacement.h"
#include "engine/writing/qpdf.h"

namespace vantle::pdfengine {

class QpdfJobs {
public:
    // A QPDFJob under Qpdf's lock and log: setup fills in the configuration, whose check and run follow.
    static QpdfResult RunJob(const std::function<void(QPDFJob::Config&)>& setup);

    struct CompressOptions {
        // JPEG quality of the picture pass; none: pictures stay as they are.
        std::optional<int> PictureQuality;
        std::int64_t MinPictureArea = 40000;
        // Drop the catalog's Metadata and the trailer's Info.
        bool RemoveMetadata = false;
    };
    // Rewrites input to output with object streams, Flate recompressed at level 9 and unreferenced page
    // resources removed; an encrypted input keeps its encryption.
    static QpdfResult Compress(const std::filesystem::path& input, const std::optional<std::string>& password,
                               const std::filesystem::path& output, const CompressOptions& options);

    // The job of PdfSecurity::CarryForms; warnings of the sources count as the job's.
    static QpdfResult CarryForms(const std::filesystem::path& composed,
                                 std::span<const PdfPageSource> sources, std::span<const PdfPagePlan> plan,
                                 std::optional<std::size_t> protectLike, const std::filesystem::path& output);

    using RedactionCleanup = PdfRedactionCleanup;

    // Rewrites a file held in memory into output with only what its trailer leads to, without the page
    // resources no content stream names, and with object streams; an encrypted file keeps its encryption.
    // With a cleanup, the tagged pages' content is written anew with their redactions carried out and the
    // old content objects that no page shows any more are emptied first; a page that cannot be written as
    // decided sets cleanup->Refused and nothing is written.
    static QpdfResult RemoveUnused(std::span<const std::uint8_t> pdf,
                                   const std::optional<std::string>& password,
                                   std::vector<std::uint8_t>& output, RedactionCleanup* cleanup = nullptr);

    // Rewrites a file held in memory before the content of some of its pages (zero-based) is written anew:
    // their inline pictures become picture objects, which PDFium's content writer keeps, and the drawing
    // operations of the tagged pages among them are tagged for a redaction (TagOperations). contents receives
    // the object numbers, in the written file, of the objects that held those pages' content. An encrypted
    // file keeps its encryption. A tagged page whose content cannot be read sets refused, and nothing is
    // written.
    static QpdfResult PrepareRewrite(std::span<const std::uint8_t> pdf,
                                     const std::optional<std::string>& password,
                                     const std::set<std::int32_t>& pages,
                                     const std::set<std::int32_t>& tagged, std::vector<std::uint8_t>& output,
                                     std::map<std::int32_t, std::vector<std::int32_t>>& contents,
                                     std::string& refused);

    // Writes input to output with the pictures replaced (each stream that matches one, unless streams with
    // other dictionaries match it too; a picture whose new data is not smaller where that is asked keeps its
    // data) and nothing else changed; replaced receives how many streams were replaced.
    static QpdfResult ReplacePictures(const std::filesystem::path& input, const std::filesystem::path& output,
                                      std::span<const PdfPictureReplacement> pictures,
                                      std::int32_t& replaced);
};

}  // namespace vantle::pdfengine
