// Recognizes the text of chosen pages of an open document: each page is rendered, made a gray PNG and run
// through Tesseract, several pages at once. Pages that already carry text are skipped unless asked otherwise.
// The runner never changes the document; the caller composes the edits of the result.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ocr/tesseract_ocr.h"
#include "engine/pdf_page_items.h"
#include "engine/pdf_page_size.h"

namespace vantle::pdfengine {

struct OcrRunRequest {
    std::vector<std::int32_t> Pages;  // zero-based; may repeat and come in any order
    OcrOptions Options;
    bool IncludePagesWithText = false;
    bool operator==(const OcrRunRequest&) const = default;
};

struct OcrRunResult {
    std::vector<OcrPageResult> Pages;           // one per recognized page, ascending
    std::vector<std::int32_t> SkippedWithText;  // ascending

    // The recognized pages on which Tesseract counted at least one word.
    std::vector<OcrPageResult> WithText() const;
    // One text-layer edit per page of WithText, sharing its layer bytes.
    std::vector<std::shared_ptr<const PdfTextLayerEdit>> Edits() const;
    // The word-weighted mean confidence over WithText; 0 without words.
    double Confidence() const;
    // The non-empty page texts in page order, one empty line between pages.
    std::string Text() const;

    bool operator==(const OcrRunResult&) const = default;
};

std::string ToString(const OcrRunRequest& request);
std::string ToString(const OcrRunResult& result);

// The steps of a run on one document. Calls may come from several threads at once: an implementation over
// the worker serializes its requests itself.
class OcrRunSteps {
public:
    virtual ~OcrRunSteps() = default;
    virtual void PrepareModels(const std::vector<std::string>& languages, std::stop_token stop) = 0;
    virtual std::int32_t PageCount() = 0;
    virtual std::string PageText(std::int32_t page) = 0;  // UTF-8
    virtual PdfPageSize PageSize(std::int32_t page) = 0;  // points
    // BGRA pixels of the page, no rotation.
    virtual std::vector<std::uint8_t> Render(std::int32_t page, std::int32_t width, std::int32_t height,
                                             std::stop_token stop) = 0;
    virtual OcrPageResult Recognize(std::int32_t page, std::span<const std::uint8_t> bgra, std::int32_t width,
                                    std::int32_t height, const OcrOptions& options, std::stop_token stop) = 0;
};

// The recognition steps through the installed Tesseract; the document steps are left to the subclass.
class TesseractRunSteps : public OcrRunSteps {
public:
    TesseractRunSteps(std::filesystem::path executable, std::filesystem::path modelFolder)
        : executable_(std::move(executable)), modelFolder_(std::move(modelFolder)) {}
    void PrepareModels(const std::vector<std::string>& languages, std::stop_token stop) override;
    OcrPageResult Recognize(std::int32_t page, std::span<const std::uint8_t> bgra, std::int32_t width,
                            std::int32_t height, const OcrOptions& options, std::stop_token stop) override;

private:
    std::filesystem::path executable_;
    std::filesystem::path modelFolder_;
};

// The pages one run recognizes and what became of each, shared by the slots of its gate: each page is handed
// out once, in order, and writes only its own entry. Safe to use from several threads.
class OcrRunPages {
public:
    OcrRunPages(std::vector<std::int32_t> pages, std::stop_token stop)
        : pages_(std::move(pages)),
          results_(pages_.size()),
          failures_(pages_.size()),
          stop_(std::move(stop)) {}

    std::size_t Count() const { return pages_.size(); }
    std::int32_t Page(std::size_t index) const { return pages_[index]; }
    // The next waiting page, or none once every page has been handed out. A page still waiting when stop
    // comes ends cancelled without being handed out.
    std::optional<std::size_t> Next();
    // Stores the page's result and reports the count of finished pages.
    void Finish(std::size_t index, OcrPageResult result, const std::function<void(std::int32_t)>& progress);
    void Fail(std::size_t index, std::exception_ptr failure);
    // Once every page has ended: the results in page order, or the earliest page's failure, which outranks a
    // stop.
    std::vector<OcrPageResult> Take();

private:
    std::vector<std::int32_t> pages_;
    std::vector<OcrPageResult> results_;
    std::vector<std::exception_ptr> failures_;
    std::stop_token stop_;
    std::atomic<std::size_t> next_{0};
    std::int32_t finished_ = 0;
    std::mutex progressLock_;
};

// How one page is rendered and recognized.
struct OcrPageRender {
    OcrOptions Options;  // Dpi lowered for a page beyond MaxPixels
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

class PdfOcrRunner {
public:
    PdfOcrRunner() = delete;

    // A page whose existing text holds at least this many letters or digits counts as a page with text.
    static constexpr int TextThreshold = 10;
    // The most pixels rendered for one page; a larger page is rendered and recognized at a lower dpi.
    static constexpr std::int64_t MaxPixels = 100000000;

    // Models first, then the pages checked and partitioned, then every page to recognize through a gate of
    // GateSlots(processors) slots. Progress gets the count of finished pages, from the finishing thread.
    // When pages fail, the earliest page's failure is thrown once every page has ended; a failure outranks
    // a stop, which otherwise ends the run with OperationCanceledException.
    // processors: this machine's count unless given.
    static OcrRunResult Run(OcrRunSteps& steps, const OcrRunRequest& request,
                            const std::function<void(std::int32_t)>& progress = {}, std::stop_token stop = {},
                            std::optional<unsigned> processors = std::nullopt);

    // The distinct requested pages in ascending order.
    static std::vector<std::int32_t> Distinct(std::vector<std::int32_t> pages);
    // PageNotFound unless 0 <= page < pageCount.
    static void CheckPage(std::int32_t page, std::int32_t pageCount);
    // Whether a page's existing text is enough for it to count as a page with text.
    static bool HasText(std::string_view text) { return LettersAndDigits(text) >= TextThreshold; }
    static OcrPageRender PageRender(const OcrOptions& options, PdfPageSize size);
    // The pages at once: half the processors, at least 1 and at most 4.
    static std::int32_t GateSlots(unsigned processors);
    // A page side in pixels: points * dpi / 72 rounded half to even, at least 1, at most the int32 maximum.
    static std::int32_t Pixels(std::int32_t dpi, double points);
    // The dpi a page is rendered at: the requested one, lowered for pages beyond MaxPixels.
    static std::int32_t RenderDpi(std::int32_t dpi, PdfPageSize size);
    // The letters and decimal digits of a text, counted in UTF-16 code units.
    static std::int32_t LettersAndDigits(std::string_view text);
};

}  // namespace vantle::pdfengine
