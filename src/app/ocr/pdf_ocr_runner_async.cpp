/*
 * Recognizes the text of chosen pages of a document held by the worker, as a chain of coroutines.
 * RunAsync prepares the models, sorts out which pages need recognition and puts them in one shared
 * OcrRunPages. Several RunSlot coroutines then pull pages from it until none is left: each page is
 * rendered by the worker, recognized on the pool, and its result or exception is stored in the
 * shared run. RunAsync awaits the slots before it takes the pages.
 */
#include "app/ocr/pdf_ocr_runner_async.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/async.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfvantle {

using pdfengine::OcrPageRender;
using pdfengine::OcrPageResult;
using pdfengine::OcrRunPages;
using pdfengine::PdfPageSize;

std::int32_t RemoteOcrRunSteps::PageCount() {
    return document_->PageCount();
}

std::string RemoteOcrRunSteps::PageText(std::int32_t page) {
    return document_->GetText(page);
}

PdfPageSize RemoteOcrRunSteps::PageSize(std::int32_t page) {
    // The index is checked against the size list first, because operator[] does no range check of
    // its own.
    const auto sizes = document_->PageSizes();
    pdfengine::PdfOcrRunner::CheckPage(page, static_cast<std::int32_t>(sizes.size()));
    return sizes[static_cast<std::size_t>(page)];
}

std::vector<std::uint8_t> RemoteOcrRunSteps::Render(std::int32_t page, std::int32_t width,
                                                    std::int32_t height, std::stop_token stop) {
    return document_->Render(page, width, height, 0, std::move(stop));
}

namespace {

// The tasks below start their pool work from plain functions, so that no lambda sits in a co_await
// expression (see RunOnPool).
QCoro::Task<void> PrepareModelsAsync(std::shared_ptr<RemoteOcrRunSteps> steps,
                                     std::vector<std::string> languages, std::stop_token stop) {
    // The closure owns the steps, the languages and the stop token, since the pool may still be
    // using them after this function has handed back its task.
    return RunOnPool([steps = std::move(steps), languages = std::move(languages), stop = std::move(stop)] {
        steps->PrepareModels(languages, stop);
    });
}

QCoro::Task<OcrPageResult> RecognizeAsync(std::shared_ptr<RemoteOcrRunSteps> steps, std::int32_t page,
                                          std::vector<std::uint8_t> bgra, OcrPageRender render,
                                          std::stop_token stop) {
    return RunOnPool([steps = std::move(steps), page, bgra = std::move(bgra), render = std::move(render),
                      stop = std::move(stop)] {
        return steps->Recognize(page, bgra, render.Width, render.Height, render.Options, stop);
    });
}

// One slot of the gate: takes the next waiting page until none is left. A page failure stays with its page.
QCoro::Task<void> RunSlot(std::shared_ptr<RemoteOcrRunSteps> steps, std::shared_ptr<OcrRunPages> run,
                          pdfengine::OcrOptions options, std::function<void(std::int32_t)> progress,
                          std::stop_token stop) {
    while (const auto i = run->Next()) {
        const std::int32_t page = run->Page(*i);
        try {
            // Next hands out an index into the run, which Page turns into the page number. Sizing
            // happens inside the try, so a page that has no valid size fails alone.
            const OcrPageRender render = pdfengine::PdfOcrRunner::PageRender(options, steps->PageSize(page));
            auto rendering = RenderAsync(steps->Document(), page, render.Width, render.Height, 0, stop);
            auto bgra = co_await std::move(rendering);
            // A stop that arrives during rendering is noticed here, before recognition is started.
            // The exception ends in the catch below like any other failure of the page.
            if (stop.stop_requested()) throw OperationCanceledException();
            auto recognizing = RecognizeAsync(steps, page, std::move(bgra), render, stop);
            run->Finish(*i, co_await std::move(recognizing), progress);
        } catch (...) {
            run->Fail(*i, std::current_exception());
        }
    }
}

}  // namespace

QCoro::Task<OcrRunResult> PdfOcrRunner::RunAsync(std::shared_ptr<RemotePdfDocument> document,
                                                 std::filesystem::path executable,
                                                 std::filesystem::path modelFolder, OcrRunRequest request,
                                                 std::function<void(std::int32_t)> progress,
                                                 std::stop_token stop, std::optional<unsigned> processors) {
    // The document is copied, not moved, because the text check further down still reads from it.
    auto steps = std::make_shared<RemoteOcrRunSteps>(document, std::move(executable), std::move(modelFolder));
    // A missing model fails the run before any page work.
    auto preparing = PrepareModelsAsync(steps, request.Options.Languages, stop);
    co_await std::move(preparing);

    const std::vector<std::int32_t> requested = Distinct(request.Pages);
    OcrRunResult result;
    std::vector<std::int32_t> toRecognize;
    const std::int32_t pageCount = requested.empty() ? 0 : steps->PageCount();
    // The whole list is checked before the first text request, so one bad page number ends the run
    // early.
    for (std::int32_t page : requested) CheckPage(page, pageCount);
    for (std::int32_t page : requested) {
        // With this option no text is read at all. Otherwise the pages are read one after another,
        // and those that have text are reported as skipped.
        if (request.IncludePagesWithText) {
            toRecognize.push_back(page);
            continue;
        }
        auto reading = GetTextAsync(document, page, stop);
        const std::string text = co_await std::move(reading);
        (HasText(text) ? result.SkippedWithText : toRecognize).push_back(page);
    }

    auto run = std::make_shared<OcrRunPages>(std::move(toRecognize), stop);
    // There are never more slots than pages: 8 gate slots and 3 pages start 3 slots, and no pages
    // start none.
    const auto slotCount = std::min<std::size_t>(
        static_cast<std::size_t>(GateSlots(processors.value_or(std::thread::hardware_concurrency()))),
        run->Count());
    // The slots start at once; every one has ended before the outcome is taken.
    std::vector<QCoro::Task<void>> gate;
    for (std::size_t s = 0; s < slotCount; ++s)
        gate.push_back(RunSlot(steps, run, request.Options, progress, stop));
    for (auto& slot : gate) co_await std::move(slot);
    result.Pages = run->Take();
    co_return result;
}

}  // namespace vantle::pdfvantle
