// Text recognition of a document open in the PDF worker, for the main process's coroutines: the worker reads
// and renders the pages through the client's awaitable forms (a page waiting for the worker holds no thread),
// while model preparation and Tesseract run on the pool. The gate and the failure rule are the engine
// runner's own.
#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "engine/ocr/pdf_ocr_runner.h"
#include "engine/worker/remote_pdf_document.h"

namespace vantle::pdfvantle {

using pdfengine::OcrRunRequest;
using pdfengine::OcrRunResult;
using pdfengine::RemotePdfDocument;

// The steps of a run on a document open in the worker, as blocking calls: the page count and sizes come from
// the document's cache, the text and the pixels are one request each through its client.
class RemoteOcrRunSteps : public pdfengine::TesseractRunSteps {
public:
    RemoteOcrRunSteps(std::shared_ptr<RemotePdfDocument> document, std::filesystem::path executable,
                      std::filesystem::path modelFolder)
        : TesseractRunSteps(std::move(executable), std::move(modelFolder)), document_(std::move(document)) {}

    const std::shared_ptr<RemotePdfDocument>& Document() const { return document_; }
    std::int32_t PageCount() override;
    std::string PageText(std::int32_t page) override;
    pdfengine::PdfPageSize PageSize(std::int32_t page) override;
    std::vector<std::uint8_t> Render(std::int32_t page, std::int32_t width, std::int32_t height,
                                     std::stop_token stop) override;

private:
    std::shared_ptr<RemotePdfDocument> document_;
};

class PdfOcrRunner : public pdfengine::PdfOcrRunner {
public:
    // As Run, with the document in the worker: progress is called on the awaiting coroutine's thread.
    // processors: this machine's count unless given.
    static QCoro::Task<OcrRunResult> RunAsync(std::shared_ptr<RemotePdfDocument> document,
                                              std::filesystem::path executable,
                                              std::filesystem::path modelFolder, OcrRunRequest request,
                                              std::function<void(std::int32_t)> progress = {},
                                              std::stop_token stop = {},
                                              std::optional<unsigned> processors = std::nullopt);
};

}  // namespace vantle::pdfvantle
