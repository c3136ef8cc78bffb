// Recognizes the text of chosen pages of an open document: each page is rendered, made a gray PNG and run
// through Tesseract, several pages at once. Pages that already carry text are skipped unless asked otherwise.
// The runner never changes the document; the caller composes the edits of the result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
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
