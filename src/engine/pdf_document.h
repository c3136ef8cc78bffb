// The engine's handle on one document held by PDFium. Every operation takes the engine lock itself. A
// document object is not meant for concurrent use beyond what the lock gives.
//
// Operations are grouped by area, one source file each (pdf_document_<area>.cpp); what they share inside the
// engine (the library handles, the operations that need the engine lock held) is in
// engine/internal/pdf_document_state.h, which no code outside src/engine includes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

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
    static constexpr std::int32_t MaxSearchHits = 5000;
    static constexpr std::int32_t MaxOutlineItems = 10000;
    static constexpr std::int32_t MaxOutlineDepth = 32;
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

    // Page geometry (pdf_document_geometry.cpp).
    PdfPageGeometry GetPageGeometry(std::int32_t pageIndex);

    // Idempotent. Closes the library document before the file it reads from.
    void Dispose();

    // What the engine keeps behind the document (engine/internal/pdf_document_state.h).
    struct State;

private:
    explicit PdfDocument(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace vantle::pdfengine
