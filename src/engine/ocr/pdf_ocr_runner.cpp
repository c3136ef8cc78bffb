/*
 * Runs one recognition: models are prepared, the requested pages sorted, checked and split by
 * whether they already carry text, and the rest worked off by a few threads. The threads share one
 * OcrRunPages: Next hands out an index through an atomic counter, and Finish or Fail writes the
 * entry of that index, so just the progress count needs a lock. Take reads those entries unguarded
 * and so must come after the threads have been joined. OcrRunResult then derives text, edits and
 * confidence from the finished pages.
 */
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

// Each page's mean is turned back into a sum by its word count: 90 over 10 words and 60 over 30
// words give (900 + 1800) / 40 = 67.5, where the plain mean would be 75.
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
    // Run fills Pages in ascending order, but the field is public, so the order is not taken for
    // granted. Sorting pointers spares copying the texts and leaves Pages as it is.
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
    // The stop is looked at once, before the copying: TesseractOcr::PrepareModels takes no token
    // and runs to its end.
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

// hardware_concurrency may report 0 when the count is unknown, which the lower bound turns into
// one slot. 6 processors give 3 slots, 32 give 4.
std::int32_t PdfOcrRunner::GateSlots(unsigned processors) {
    return static_cast<std::int32_t>(std::clamp(processors / 2, 1u, 4u));
}

std::int32_t PdfOcrRunner::Pixels(std::int32_t dpi, double points) {
    const double exact = points * dpi / 72.0;
    // NaN would slip through every comparison below and reach the cast, which is undefined for it.
    // The limits are applied in double for the same reason: a value outside int32 must not be
    // cast. 612 points at 300 dpi give 2550.
    if (std::isnan(exact)) return 1;
    const double rounded = std::nearbyint(exact);  // the default rounding mode: halves to even
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::max(rounded, 0.0)));
}

// The pixel count grows with the square of the dpi, hence the root. 4800 x 4800 points at 300 dpi
// would be 20000 x 20000 = 400,000,000 pixels; the factor is sqrt(1/4), so the page is rendered at
// 150 dpi with 10000 x 10000 pixels.
std::int32_t PdfOcrRunner::RenderDpi(std::int32_t dpi, PdfPageSize size) {
    const std::int64_t pixels = static_cast<std::int64_t>(Pixels(dpi, size.Width)) *
                                static_cast<std::int64_t>(Pixels(dpi, size.Height));
    if (pixels <= MaxPixels) return dpi;
    const double scaled = dpi * std::sqrt(static_cast<double>(MaxPixels) / static_cast<double>(pixels));
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(scaled));
}

// Spaces, punctuation and marks do not count: a page that holds just "Page 12" reaches 6, stays
// below TextThreshold and is still recognized.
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

std::vector<std::int32_t> PdfOcrRunner::Distinct(std::vector<std::int32_t> pages) {
    // unique drops only neighbouring repeats, so the sort must come first. The ascending order
    // also carries through Run: it orders both lists of the result and makes the lowest index in
    // OcrRunPages the earliest page.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

// The message counts pages from one. The sum is made in 64 bits because the highest int32 page
// plus one would overflow.
void PdfOcrRunner::CheckPage(std::int32_t page, std::int32_t pageCount) {
    if (page < 0 || page >= pageCount)
        throw PdfException(
            PdfError::PageNotFound,
            "Page " + std::to_string(static_cast<std::int64_t>(page) + 1) + " does not exist.");
}

OcrPageRender PdfOcrRunner::PageRender(const OcrOptions& options, PdfPageSize size) {
    OcrPageRender render{options, 0, 0};
    // The sides are computed from the lowered dpi, and the same dpi travels on to Tesseract in
    // Options, so the picture and its stated resolution agree.
    render.Options.Dpi = RenderDpi(options.Dpi, size);
    render.Width = Pixels(render.Options.Dpi, size.Width);
    render.Height = Pixels(render.Options.Dpi, size.Height);
    return render;
}

std::optional<std::size_t> OcrRunPages::Next() {
    for (;;) {
        const std::size_t i = next_.fetch_add(1);
        if (i >= pages_.size()) return std::nullopt;
        if (!stop_.stop_requested()) return i;
        // After a stop the loop goes on instead of returning, so a single thread is enough to mark
        // all waiting pages as cancelled for Take.
        failures_[i] = std::make_exception_ptr(OperationCanceledException());
    }
}

void OcrRunPages::Finish(std::size_t index, OcrPageResult result,
                         const std::function<void(std::int32_t)>& progress) {
    // Needs no lock: the index went to one thread only, and the vector never changes its size
    // during the run.
    results_[index] = std::move(result);
    // Counted and reported under one lock, so reports arrive as 1, 2, 3 whatever thread finishes.
    std::lock_guard lock(progressLock_);
    ++finished_;
    // Runs under the lock, so a slow callback holds up other finishing threads. If it throws,
    // Run's work loop records that exception as the failure of this page.
    if (progress) progress(finished_);
}

void OcrRunPages::Fail(std::size_t index, std::exception_ptr failure) {
    failures_[index] = std::move(failure);
}

std::vector<OcrPageResult> OcrRunPages::Take() {
    std::exception_ptr canceled;
    for (const auto& failure : failures_) {
        if (!failure) continue;
        try {
            // An exception_ptr does not tell its type, so each failure is thrown again to sort it.
            // The first that is no cancellation leaves at once; a cancellation is kept until the
            // rest has been looked at. Entries "cancelled, failed, failed" thus end in the second
            // one.
            std::rethrow_exception(failure);
        } catch (const OperationCanceledException&) {
            if (!canceled) canceled = failure;
        } catch (...) {
            throw;
        }
    }
    if (canceled) std::rethrow_exception(canceled);
    return std::move(results_);
}

OcrRunResult PdfOcrRunner::Run(OcrRunSteps& steps, const OcrRunRequest& request,
                               const std::function<void(std::int32_t)>& progress, std::stop_token stop,
                               std::optional<unsigned> processors) {
    // A missing model fails the run before any page work.
    steps.PrepareModels(request.Options.Languages, stop);

    const std::vector<std::int32_t> requested = Distinct(request.Pages);
    OcrRunResult result;
    std::vector<std::int32_t> toRecognize;
    // An empty request never asks the document for its page count.
    const std::int32_t pageCount = requested.empty() ? 0 : steps.PageCount();
    for (std::int32_t page : requested) {
        CheckPage(page, pageCount);
        if (request.IncludePagesWithText || !HasText(steps.PageText(page)))
            toRecognize.push_back(page);
        else
            result.SkippedWithText.push_back(page);
    }

    // The gate: as many threads as slots, each taking the next waiting page, first come first served.
    OcrRunPages run(std::move(toRecognize), stop);
    auto work = [&] {
        while (const auto i = run.Next()) {
            const std::int32_t page = run.Page(*i);
            try {
                const OcrPageRender render = PageRender(request.Options, steps.PageSize(page));
                const auto bgra = steps.Render(page, render.Width, render.Height, stop);
                // Keeps a stop that came during rendering from starting the PNG encoding.
                if (stop.stop_requested()) throw OperationCanceledException();
                run.Finish(*i, steps.Recognize(page, bgra, render.Width, render.Height, render.Options, stop),
                           progress);
            } catch (...) {
                // An exception that left a thread's function would end the process. Caught here,
                // it costs this page alone and the slot goes on with the next.
                run.Fail(*i, std::current_exception());
            }
        }
    };
    const auto slots = std::min<std::size_t>(
        static_cast<std::size_t>(GateSlots(processors.value_or(std::thread::hardware_concurrency()))),
        run.Count());
    {
        // The end of this block joins the threads, which is what makes the Take below it valid.
        std::vector<std::jthread> gate;
        // Starts at 1 because the calling thread is a slot itself: 3 slots are 2 new threads and
        // the caller.
        for (std::size_t s = 1; s < slots; ++s) gate.emplace_back(work);
        if (run.Count() > 0) work();
    }
    result.Pages = run.Take();
    return result;
}

}  // namespace vantle::pdfengine
