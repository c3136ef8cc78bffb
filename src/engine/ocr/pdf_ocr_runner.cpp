#include "engine/ocr/pdf_ocr_runner.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "common/errors.h"
#include "common/utf.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

std::vector<OcrPageResult> OcrRunResult::WithText() const {
    std::vector<OcrPageResult> pages;
    std::copy_if(Pages.begin(), Pages.end(), std::back_inserter(pages),
                 [](const OcrPageResult& page) { return page.Words > 0; });
    return pages;
}

std::vector<std::shared_ptr<const PdfTextLayerEdit>> OcrRunResult::Edits() const {
    std::vector<std::shared_ptr<const PdfTextLayerEdit>> edits;
    for (const auto& page : WithText())
        edits.push_back(std::make_shared<PdfTextLayerEdit>(page.Page, page.Layer));
    return edits;
}

double OcrRunResult::Confidence() const {
    double weighted = 0;
    std::int64_t words = 0;
    for (const auto& page : WithText()) {
        weighted += page.Confidence * page.Words;
        words += page.Words;
    }
    return words == 0 ? 0.0 : weighted / static_cast<double>(words);
}

std::string OcrRunResult::Text() const {
    std::vector<const OcrPageResult*> ordered;
    for (const auto& page : Pages) ordered.push_back(&page);
    std::stable_sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->Page < b->Page; });
    std::string text;
    for (const auto* page : ordered) {
        if (page->Text.empty()) continue;
        if (!text.empty()) text += "\n\n";
        text += page->Text;
    }
    return text;
}

namespace {

std::string Join(const std::vector<std::int32_t>& values) {
    std::string out;
    for (auto v : values) out += (out.empty() ? "" : ", ") + std::to_string(v);
    return "[" + out + "]";
}

}  // namespace

std::string ToString(const OcrRunRequest& request) {
    return "OcrRunRequest { Pages = " + Join(request.Pages) + ", Options = " + ToString(request.Options) +
           ", IncludePagesWithText = " + (request.IncludePagesWithText ? "True" : "False") + " }";
}

std::string ToString(const OcrRunResult& result) {
    std::string pages;
    for (const auto& page : result.Pages) pages += (pages.empty() ? "" : ", ") + ToString(page);
    return "OcrRunResult { Pages = [" + pages + "], SkippedWithText = " + Join(result.SkippedWithText) + " }";
}

void TesseractRunSteps::PrepareModels(const std::vector<std::string>& languages, std::stop_token stop) {
    if (stop.stop_requested()) throw OperationCanceledException();
    TesseractOcr::PrepareModels(executable_, modelFolder_, languages);
}

OcrPageResult TesseractRunSteps::Recognize(std::int32_t page, std::span<const std::uint8_t> bgra,
                                           std::int32_t width, std::int32_t height, const OcrOptions& options,
                                           std::stop_token stop) {
    if (stop.stop_requested()) throw OperationCanceledException();
    const auto png = TesseractOcr::ToPng(bgra, width, height);
    return TesseractOcr::Recognize(executable_, modelFolder_, page, png, options, stop);
}

std::int32_t PdfOcrRunner::GateSlots(unsigned processors) {
    return static_cast<std::int32_t>(std::clamp(processors / 2, 1u, 4u));
}

std::int32_t PdfOcrRunner::Pixels(std::int32_t dpi, double points) {
    const double exact = points * dpi / 72.0;
    if (std::isnan(exact)) return 1;
    const double rounded = std::nearbyint(exact);  // the default rounding mode: halves to even
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::max(rounded, 0.0)));
}

std::int32_t PdfOcrRunner::RenderDpi(std::int32_t dpi, PdfPageSize size) {
    const std::int64_t pixels = static_cast<std::int64_t>(Pixels(dpi, size.Width)) *
                                static_cast<std::int64_t>(Pixels(dpi, size.Height));
    if (pixels <= MaxPixels) return dpi;
    const double scaled = dpi * std::sqrt(static_cast<double>(MaxPixels) / static_cast<double>(pixels));
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(scaled));
}

std::int32_t PdfOcrRunner::LettersAndDigits(std::string_view text) {
    std::int32_t count = 0;
    for (char16_t unit : Utf8ToUtf16(text)) {
        // A surrogate half is neither; a letter beyond the BMP does not count, as a code unit it is none.
        const auto type = static_cast<UCharCategory>(u_charType(unit));
        switch (type) {
            case U_UPPERCASE_LETTER:
            case U_LOWERCASE_LETTER:
            case U_TITLECASE_LETTER:
            case U_MODIFIER_LETTER:
            case U_OTHER_LETTER:
            case U_DECIMAL_DIGIT_NUMBER:
                ++count;
                break;
            default:
                break;
        }
    }
    return count;
}

OcrRunResult PdfOcrRunner::Run(OcrRunSteps& steps, const OcrRunRequest& request,
                               const std::function<void(std::int32_t)>& progress, std::stop_token stop,
                               std::optional<unsigned> processors) {
    // A missing model fails the run before any page work.
    steps.PrepareModels(request.Options.Languages, stop);

    std::vector<std::int32_t> requested = request.Pages;
    std::sort(requested.begin(), requested.end());
    requested.erase(std::unique(requested.begin(), requested.end()), requested.end());

    OcrRunResult result;
    std::vector<std::int32_t> toRecognize;
    const std::int32_t pageCount = requested.empty() ? 0 : steps.PageCount();
    for (std::int32_t page : requested) {
        if (page < 0 || page >= pageCount)
            throw PdfException(
                PdfError::PageNotFound,
                "Page " + std::to_string(static_cast<std::int64_t>(page) + 1) + " does not exist.");
        if (request.IncludePagesWithText || LettersAndDigits(steps.PageText(page)) < TextThreshold)
            toRecognize.push_back(page);
        else
            result.SkippedWithText.push_back(page);
    }

    // The gate: as many threads as slots, each taking the next waiting page, first come first served. Each
    // page writes only its own slot.
    const std::size_t count = toRecognize.size();
    std::vector<OcrPageResult> pages(count);
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    std::atomic<std::int32_t> finished{0};
    std::mutex progressLock;
    auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            // A page still waiting for a slot stops here.
            if (stop.stop_requested()) {
                failures[i] = std::make_exception_ptr(OperationCanceledException());
                continue;
            }
            const std::int32_t page = toRecognize[i];
            try {
                const PdfPageSize size = steps.PageSize(page);
                OcrOptions options = request.Options;
                options.Dpi = RenderDpi(options.Dpi, size);
                const std::int32_t width = Pixels(options.Dpi, size.Width);
                const std::int32_t height = Pixels(options.Dpi, size.Height);
                const auto bgra = steps.Render(page, width, height, stop);
                if (stop.stop_requested()) throw OperationCanceledException();
                pages[i] = steps.Recognize(page, bgra, width, height, options, stop);
                // Counted and reported under one lock, so reports arrive as 1, 2, 3 whatever thread finishes.
                std::lock_guard lock(progressLock);
                const std::int32_t done = finished.fetch_add(1) + 1;
                if (progress) progress(done);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    const auto slots = std::min<std::size_t>(
        static_cast<std::size_t>(GateSlots(processors.value_or(std::thread::hardware_concurrency()))), count);
    {
        std::vector<std::jthread> gate;
        for (std::size_t s = 1; s < slots; ++s) gate.emplace_back(work);
        if (count > 0) work();
    }

    // Every page has ended: the earliest real failure wins over later ones and over a stop.
    std::exception_ptr canceled;
    for (const auto& failure : failures) {
        if (!failure) continue;
        try {
            std::rethrow_exception(failure);
        } catch (const OperationCanceledException&) {
            if (!canceled) canceled = failure;
        } catch (...) {
            throw;
        }
    }
    if (canceled) std::rethrow_exception(canceled);
    result.Pages = std::move(pages);
    return result;
}

}  // namespace vantle::pdfengine
