// The engine's handle on one document held by PDFium. Every operation takes the engine lock itself. A
// document object is not meant for concurrent use beyond what the lock gives.
//
// Operations are grouped by area, one source file each (pdf_document_<area>.cpp); what they share inside the
// engine (the library handles, the operations that need the engine lock held) is in
// engine/internal/pdf_document_state.h, which no code outside src/engine includes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf_content.h"
#include "engine/pdf_document_info.h"
#include "engine/pdf_exception.h"
#include "engine/pdf_form_field.h"
#include "engine/pdf_inspection.h"
#include "engine/pdf_mark.h"
#include "engine/pdf_page_edit.h"
#include "engine/pdf_page_geometry.h"
#include "engine/pdf_page_items.h"
#include "engine/pdf_page_layout.h"
#include "engine/pdf_page_plan.h"
#include "engine/pdf_page_size.h"
#include "engine/pdf_page_text.h"
#include "engine/pdf_rect.h"
#include "engine/pdf_redaction.h"
#include "engine/writing/pdf_page_redaction.h"
#include "engine/writing/pdf_picture_replacement.h"

namespace vantle::pdfengine {

class PdfDocument {
public:
    // The engine's limits.
    static constexpr std::int64_t MaxRenderPixels = 100000000;
    static constexpr std::int32_t MaxSearchHits = 5000;
    static constexpr std::int32_t MaxOutlineItems = 10000;
    static constexpr std::int32_t MaxOutlineDepth = 32;
    // Pages examined object by object by Inspect.
    static constexpr std::int32_t MaxInspectedPages = 2000;
    static std::int64_t MaxFileLength();
    // The most entries a page plan may have.
    static constexpr std::int32_t MaxComposedPages = 100000;
    // Content objects listed per page.
    static constexpr std::int32_t MaxContentObjects = 5000;
    // Pixels per point of the render that redaction cuts partly covered content from.
    static constexpr double RedactScale = 2.0;

    // Opens a file through block reads; the file stays open until the document is disposed.
    static std::unique_ptr<PdfDocument> Open(const std::filesystem::path& path,
                                             const std::optional<std::string>& password = std::nullopt);
    // An empty document with no pages.
    static std::unique_ptr<PdfDocument> CreateNew();
    // Opens the same file again with the same password; none for a created document.
    std::unique_ptr<PdfDocument> Reopen() const;
    // The file and the password it was opened with; none for a created document (and none when no password
    // was given).
    const std::optional<std::filesystem::path>& FilePath() const;
    const std::optional<std::string>& Password() const;

    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Pages and their sizes (pdf_document.cpp). Sizes are read without loading the pages.
    std::int32_t PageCount();
    PdfPageSize GetPageSize(std::int32_t pageIndex);
    std::vector<PdfPageSize> GetPageSizes();

    // Rendering (pdf_document_render.cpp). Rows top to bottom, 4 bytes per pixel (blue, green, red, alpha),
    // stride width * 4, on opaque white.
    std::vector<std::uint8_t> RenderBgra(std::int32_t pageIndex, std::int32_t width, std::int32_t height,
                                         std::int32_t turns);
    // The same into the caller's buffer of exactly width * height * 4 bytes, whose contents do not matter;
    // a caller that renders page after page reuses one buffer.
    void RenderBgra(std::int32_t pageIndex, std::int32_t width, std::int32_t height, std::int32_t turns,
                    std::span<std::uint8_t> pixels);

    // Saving (pdf_document_save.cpp). Writes the document to output, which stays open and unflushed.
    // removeSecurity wins over incremental. An incremental save keeps the original bytes as they are, or
    // fails without writing anything.
    void Save(std::ostream& output, bool removeSecurity, bool incremental);

    // Metadata (pdf_document.cpp).
    PdfDocumentInfo GetInfo();
    std::int32_t SignatureCount();
    bool HasForm();

    // Text and search (pdf_document_text.cpp). Text and boxes come from the same characters, so that
    // GetPageText equals GetPageCharacters().Text.
    std::string GetPageText(std::int32_t pageIndex);
    PdfPageText GetPageCharacters(std::int32_t pageIndex);
    // The same into a record whose memory is reused (its old contents go): a caller that reads page after
    // page keeps one record instead of allocating text and boxes for every page.
    void GetPageCharacters(std::int32_t pageIndex, PdfPageText& into);
    // The token is checked before each page; the lock is taken once per page.
    PdfSearchResult Search(std::string_view query, bool matchCase, std::stop_token token = {});

    // Outline (pdf_document_outline.cpp).
    std::vector<PdfOutlineItem> GetOutline();

    // Inspection and extraction (pdf_document_inspection.cpp). Inspect reports on the whole document; the
    // path, when given, is the document's file, read for its size and its catalog. The extractions write
    // into the folder (created when missing) under unique names and return the paths written. The token is
    // checked between pages.
    PdfInspection Inspect(const std::optional<std::filesystem::path>& path, std::stop_token token = {});
    std::vector<std::filesystem::path> ExtractImages(const std::filesystem::path& folder,
                                                     const std::string& stem, std::stop_token token = {});
    std::vector<std::filesystem::path> ExtractAttachments(const std::filesystem::path& folder);
    // The embedded files in document order (at most 10000), with their data when asked for.
    std::vector<PdfAttachment> ReadAttachments(bool withData);
    // The parts of the report that need no library.
    static std::int32_t CountOutline(const std::vector<PdfOutlineItem>& items);
    static void ReadCatalog(const std::optional<std::filesystem::path>& path, PdfInspection& inspection);
    static std::string XmpValue(std::string_view xml, std::string_view name);
    static std::string Escape(std::string_view text);
    static std::vector<PdfCheck> Checks(const PdfInspection& inspection,
                                        const std::vector<PdfFormField>& fields);
    // A name that is safe to create as a file in a chosen folder, and a path in the folder that names
    // nothing yet.
    static std::string SafeName(std::string_view name);
    static std::filesystem::path UniquePath(const std::filesystem::path& folder, const std::string& name);

    // Page layout (pdf_document_layout.cpp): words, lines, blocks and tables of one page. The lock is held
    // only while the characters are read.
    PdfPageLayout GetPageLayout(std::int32_t pageIndex);

    // Page geometry (pdf_document_geometry.cpp).
    PdfPageGeometry GetPageGeometry(std::int32_t pageIndex);

    // Page plans (pdf_document_compose.cpp). Compose builds a new document from pages of the sources, which
    // stay unchanged and owned by the caller. TryApplyPlanInPlace carries out a plan that only deletes,
    // reorders and turns pages of this document (all from source 0, none twice), keeping its own objects so
    // that a signed document can be saved incrementally; false (nothing changed) for any other plan.
    // ImportPages inserts the pages a range text names ("1,3-5"; none: all) at an index (none: at the end).
    static std::unique_ptr<PdfDocument> Compose(std::span<PdfDocument* const> sources,
                                                std::span<const PdfPagePlan> plan);
    bool TryApplyPlanInPlace(std::span<const PdfPagePlan> plan);
    void ImportPages(PdfDocument* source, const std::optional<std::string>& range = std::nullopt,
                     std::optional<std::int32_t> insertAt = std::nullopt);

    // Page edits (pdf_document_edits.cpp; crop, resize, stamps and added text in pdf_document_stamps.cpp).
    // Edits are applied in order, each on all its pages before the next; a failure stops at once and leaves
    // what was already done in this document.
    void Apply(std::span<const std::shared_ptr<const PdfPageEdit>> edits);

    // New pages and page items (pdf_document_text_layer.cpp). AddPage appends a blank page of the size in
    // points and returns its index; AddContent draws the items on the page in list order, in page space.
    std::int32_t AddPage(double width, double height);
    void AddContent(std::int32_t pageIndex, std::span<const PdfPageItemPtr> items);
    void AddText(std::int32_t pageIndex, const std::string& text, double x, double y, float fontSize,
                 const std::string& font);
    void AddRectangle(std::int32_t pageIndex, double x, double y, double width, double height, std::uint8_t r,
                      std::uint8_t g, std::uint8_t b);

    // Marks (pdf_document_marks.cpp): every mark of a page in annotation order, foreign ones included.
    std::vector<PdfMark> GetMarks(std::int32_t pageIndex);

    // Form fields (pdf_document_forms.cpp): the widgets of one page, or of every page; empty without a form.
    std::vector<PdfFormField> GetFormFields(std::optional<std::int32_t> pageIndex = std::nullopt);

    // Content objects and links (pdf_document_content.cpp). Objects without bounds are left out; at most
    // MaxContentObjects are looked at. The content edit itself goes through Apply.
    std::vector<PdfContentObject> GetContentObjects(std::int32_t pageIndex);
    std::vector<PdfLinkInfo> GetLinks(std::int32_t pageIndex);
    // How the listed text object at index could take the text; PdfException Unknown when there is no such
    // text object among the listed ones.
    PdfTextEditMode TextEditMode(std::int32_t pageIndex, std::int32_t index, std::string_view text);

    // Redaction (pdf_document_redaction.cpp): whether saving the edit must rewrite the whole file and drop
    // what nothing refers to any more. False for null.
    static bool IsRedaction(const PdfPageEdit* edit);
    // Redactions leave the pages as PDFium reads them: what they decided for each page (zero-based) since the
    // last call is written into the file's content streams by QpdfJobs. The document keeps the areas for
    // CheckRedactedPages.
    std::map<std::int32_t, PdfPageRedaction> TakePageRedactions();
    // Makes sure every page redacted since the last check renders from written (the file as it will be saved,
    // read with this document's password) as it renders here with its fills painted, outside the fills and
    // the painted pictures; PdfException Unknown naming the first page that does not. Forgets the pages.
    void CheckRedactedPages(std::span<const std::uint8_t> written);

    // Picture downsampling (pdf_document_downsample.cpp): every top-level picture shown at more than 1.15 x
    // the target resolution (dots per inch) is scaled down to it and encoded as a JPEG of the quality
    // (clamped to 20..95); pictures stored losslessly only when they are opaque grey or colour photos. The
    // pages are not changed: the new pictures wait in the document for TakePictureReplacements, to be written
    // into the file's picture streams (a picture drawn at several sizes gets the largest). Returns the number
    // of pictures to replace. A page PDFium cannot load is skipped. The lock is taken per page; the token is
    // looked at before each page.
    std::int32_t DownsampleImages(std::int32_t targetDpi, std::int32_t quality, std::stop_token token = {});
    // The pictures downsampling decided on since the last call, for the file's picture streams (QpdfJobs);
    // the document forgets them.
    std::vector<PdfPictureReplacement> TakePictureReplacements();

    // Idempotent. Closes the library document before the file it reads from.
    void Dispose();

    // What the engine keeps behind the document (engine/internal/pdf_document_state.h).
    struct State;

private:
    explicit PdfDocument(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace vantle::pdfengine
