// The engine's handle on one document held by PDFium. Operations take the engine lock themselves unless they
// say that the caller holds it. A document object is not meant for concurrent use beyond what the lock gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/native/pdfium_types.h"
#include "engine/pdf_document_info.h"
#include "engine/pdf_exception.h"
#include "engine/pdf_page_geometry.h"
#include "engine/pdf_page_size.h"
#include "engine/pdf_page_text.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

class PdfDocument {
public:
    // The engine's limits.
    static constexpr std::int64_t MaxRenderPixels = 100000000;
    static constexpr std::int32_t MaxComposedPages = 100000;
    static constexpr std::int32_t MaxSearchHits = 5000;
    static constexpr std::int32_t MaxContentObjects = 5000;
    static constexpr std::int32_t MaxInspectedPages = 2000;
    static constexpr std::int32_t MaxOutlineItems = 10000;
    static constexpr std::int32_t MaxOutlineDepth = 32;
    static constexpr double RedactScale = 2.0;
    static constexpr const char* MarkKey = "PDFVantleMark";
    static std::int64_t MaxFileLength();

    // Opens a file through block reads; the file stays open until the document is disposed.
    static std::unique_ptr<PdfDocument> Open(const std::filesystem::path& path,
                                             const std::optional<std::string>& password = std::nullopt);
    // An empty document with no pages.
    static std::unique_ptr<PdfDocument> CreateNew();
    // Opens the same file again with the same password; none for a created document.
    std::unique_ptr<PdfDocument> Reopen() const;

    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    std::int32_t PageCount();
    PdfPageSize GetPageSize(std::int32_t pageIndex);
    std::vector<PdfPageSize> GetPageSizes();
    // The caller holds the engine lock and closes the page.
    native::PageHandle LoadPage(std::int32_t pageIndex);

    // Rows top to bottom, 4 bytes per pixel (blue, green, red, alpha), stride width * 4, on opaque white.
    std::vector<std::uint8_t> RenderBgra(std::int32_t pageIndex, std::int32_t width, std::int32_t height,
                                         std::int32_t turns);

    // Writes the document to output, which stays open and unflushed. removeSecurity wins over incremental.
    void Save(std::ostream& output, bool removeSecurity, bool incremental);

    PdfDocumentInfo GetInfo();
    std::int32_t SignatureCount();
    bool HasForm();

    // The caller holds the engine lock for these.
    std::int32_t SignedCount();
    native::FormHandle Form();
    void ReleaseForm();
    void DrawForm(native::PageHandle page, native::BitmapHandle bitmap, std::int32_t width,
                  std::int32_t height, std::int32_t rotate);
    std::string Meta(const char* tag);

    static std::string FormatDate(std::string_view value);
    static PdfException ToException(std::int32_t error);

    // Idempotent. Closes the library document before the file it reads from.
    void Dispose();
    // The library document; throws ObjectDisposedException after Dispose.
    native::DocumentHandle Handle() const;

    // Text, search and outline.
    std::string GetPageText(std::int32_t pageIndex);
    PdfPageText GetPageCharacters(std::int32_t pageIndex);
    // The token is checked before each page; the lock is taken once per page.
    PdfSearchResult Search(std::string_view query, bool matchCase, std::stop_token token = {});
    // Line rectangles of the characters start .. start + count - 1 (the caller holds the engine lock).
    static std::vector<PdfRect> Boxes(native::TextPageHandle textPage, std::int32_t start,
                                      std::int32_t count);
    std::vector<PdfOutlineItem> GetOutline();

    // Page geometry.
    PdfPageGeometry GetPageGeometry(std::int32_t pageIndex);
    // The caller holds the engine lock and a loaded page.
    static PdfRect VisibleBox(native::PageHandle page);
    static native::Matrix DisplayToPage(std::int32_t turns, const PdfRect& box);
    static std::pair<double, double> Map(double x, double y, const native::Matrix& m);
    static PdfRect MapRect(const PdfRect& rect, const native::Matrix& m);

private:
    struct FileState;
    struct WriteState;

    PdfDocument(native::DocumentHandle document, int file, FileState* fileState, native::FileAccess* access);

    static int ReadBlock(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
    static int WriteBlock(native::FileWrite* self, const void* data, unsigned long size);
    [[noreturn]] static void ThrowPageNotFound(std::int32_t pageIndex);
    [[noreturn]] static void ThrowPageNotLoaded();

    // Outline walk (the caller holds the engine lock).
    std::vector<PdfOutlineItem> Children(native::BookmarkHandle parent, std::int32_t depth,
                                         std::unordered_set<native::BookmarkHandle>& visited,
                                         std::int32_t& count);
    static std::string BookmarkTitle(native::BookmarkHandle bookmark);
    std::int32_t BookmarkPage(native::BookmarkHandle bookmark);

    native::DocumentHandle document_ = nullptr;
    int file_ = -1;
    FileState* fileState_ = nullptr;
    native::FileAccess* access_ = nullptr;
    std::optional<std::filesystem::path> path_;
    std::optional<std::string> password_;
    native::FormHandle form_ = nullptr;
    void* formInfo_ = nullptr;
    bool formChecked_ = false;
};

}  // namespace vantle::pdfengine
