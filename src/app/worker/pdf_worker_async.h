// The awaitable forms of the worker client for the reader, organizer, compare page and OCR: each queues for
// the client's gate without holding a thread (the coroutine is resumed on its own thread when its turn
// comes), then runs the blocking call on the pool with the gate held. The stop token cancels only the wait
// for the gate, as with the blocking calls.
#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "core/async.h"
#include "engine/creation/pdf_create_request.h"
#include "engine/conversion/pdf_image_export.h"
#include "engine/operations/pdf_security.h"
#include "engine/worker/pdf_tool_json.h"
#include "engine/worker/pdf_worker_client.h"
#include "engine/worker/remote_pdf_document.h"

namespace vantle::pdfvantle {

using pdfengine::PdfWorkerClient;
using pdfengine::RemotePdfDocument;

// Completes once the caller holds the client's gate; OperationCanceledException when stop comes first.
QCoro::Task<void> EnterWorkerGateAsync(std::shared_ptr<PdfWorkerClient> client, std::stop_token stop);

namespace detail {
template <typename F>
QCoro::Task<std::invoke_result_t<F>> RunHeld(std::shared_ptr<PdfWorkerClient> client, F work) {
    return RunOnPool([client = std::move(client), work = std::move(work)]() mutable {
        PdfWorkerClient::HeldGate held(*client);
        return work();
    });
}
}  // namespace detail

// Runs work (a call of the client or of one of its documents) on the pool with the client's gate held.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> WithWorkerAsync(std::shared_ptr<PdfWorkerClient> client,
                                                     std::stop_token stop, F work) {
    co_await EnterWorkerGateAsync(client, stop);
    auto task = detail::RunHeld(std::move(client), std::move(work));
    co_return co_await std::move(task);
}

QCoro::Task<std::shared_ptr<RemotePdfDocument>> OpenAsync(std::shared_ptr<PdfWorkerClient> client,
                                                          std::string path,
                                                          std::optional<std::string> password,
                                                          std::stop_token stop = {});
QCoro::Task<std::vector<std::uint8_t>> RenderAsync(std::shared_ptr<RemotePdfDocument> document,
                                                   std::int32_t page, std::int32_t width, std::int32_t height,
                                                   std::int32_t quarterTurns, std::stop_token stop = {});
QCoro::Task<std::string> GetTextAsync(std::shared_ptr<RemotePdfDocument> document, std::int32_t page,
                                      std::stop_token stop = {});
QCoro::Task<pdfengine::PdfSearchResult> SearchAsync(std::shared_ptr<RemotePdfDocument> document,
                                                    std::string query, bool matchCase,
                                                    std::stop_token stop = {});
QCoro::Task<pdfengine::PdfPageText> GetPageCharactersAsync(std::shared_ptr<RemotePdfDocument> document,
                                                           std::int32_t page, std::stop_token stop = {});
QCoro::Task<std::vector<pdfengine::PdfOutlineItem>> GetOutlineAsync(
    std::shared_ptr<RemotePdfDocument> document, std::stop_token stop = {});
QCoro::Task<pdfengine::PdfPageGeometry> GetPageGeometryAsync(std::shared_ptr<RemotePdfDocument> document,
                                                             std::int32_t page, std::stop_token stop = {});
QCoro::Task<std::vector<pdfengine::PdfMark>> GetMarksAsync(std::shared_ptr<RemotePdfDocument> document,
                                                           std::int32_t page, std::stop_token stop = {});
// Composes the plan's pages of the sources with the edits into a new file at target, in one stay at the gate:
// the atomic writer runs on the pool with the gate held and the worker's reply streams into its hidden
// partial file, so the target appears only complete, and over an existing file only when overwrite is set.
// The page count the worker reports.
QCoro::Task<std::int32_t> ComposeAsync(std::shared_ptr<PdfWorkerClient> client,
                                       std::vector<std::shared_ptr<RemotePdfDocument>> sources,
                                       std::vector<pdfengine::PdfPagePlan> plan, pdfengine::PdfEditList edits,
                                       std::filesystem::path target, bool overwrite = false,
                                       std::stop_token stop = {});
// Makes the PDF of a create request into a new file at target in the same way; the page count.
QCoro::Task<std::int32_t> CreateAsync(std::shared_ptr<PdfWorkerClient> client, pdfengine::PdfCreateRequest request,
                                      std::filesystem::path target, bool overwrite, std::stop_token stop = {});
// Closes the document in its worker; a request of it still running is given up for good.
QCoro::Task<void> DisposeAsync(std::shared_ptr<RemotePdfDocument> document);
// Ends the client's worker; a request still running after the grace has its worker killed.
QCoro::Task<void> DisposeAsync(std::shared_ptr<PdfWorkerClient> client);

// ---- Document tools: protection, compression, page pictures and the named tools ----
// Each is one held call; the source is the document as the worker has it open (its path and password).
QCoro::Task<void> ProtectAsync(std::shared_ptr<RemotePdfDocument> source, std::string outputPath,
                               pdfengine::PdfProtection protection, std::stop_token stop = {});
// An empty password sends the one the source was opened with.
QCoro::Task<void> RemoveProtectionAsync(std::shared_ptr<RemotePdfDocument> source, std::string password,
                                        std::string outputPath, std::stop_token stop = {});
// The size of the written copy in bytes.
QCoro::Task<std::int64_t> CompressAsync(std::shared_ptr<RemotePdfDocument> source, std::string outputPath,
                                        pdfengine::PdfCompression level, bool removeMetadata,
                                        std::stop_token stop = {});
// The paths of the pictures written into the folder, their names made from the stem.
QCoro::Task<std::vector<std::string>> ExportImagesAsync(std::shared_ptr<RemotePdfDocument> document,
                                                        pdfengine::PdfImageExportRequest request,
                                                        std::string folder, std::string stem,
                                                        std::stop_token stop = {});
// A named tool as JSON text: with no document (the worker reads the files the arguments name), or on a
// document open in the worker. A JSON null result is InvalidDataException.
QCoro::Task<std::string> RunToolJsonAsync(std::shared_ptr<PdfWorkerClient> client, std::string name,
                                          std::string argumentsJson, std::stop_token stop = {});
QCoro::Task<std::string> RunToolJsonAsync(std::shared_ptr<RemotePdfDocument> document, std::string name,
                                          std::string argumentsJson, std::stop_token stop = {});

namespace detail {
template <typename Result>
Result ReadToolResult(std::optional<Result> (*read)(std::string_view), const std::string& json) {
    std::optional<Result> result = read(json);
    if (!result) throw InvalidDataException(std::string(RemotePdfDocument::InvalidReply));
    return std::move(*result);
}
}  // namespace detail

// A named tool with typed records: the arguments written by PdfToolJson, the result read by one of its
// readers (PdfToolJson::ReadStructureCheck, ReadInspection, ReadTexts...). Target is the client (no
// document) or a document.
template <typename Result, typename Target, typename Args>
QCoro::Task<Result> RunToolAsync(std::shared_ptr<Target> target, std::string name, Args args,
                                 std::optional<Result> (*read)(std::string_view), std::stop_token stop = {}) {
    std::string json = co_await RunToolJsonAsync(std::move(target), std::move(name),
                                                 pdfengine::PdfToolJson::Write(args), std::move(stop));
    co_return detail::ReadToolResult(read, json);
}

// The form fields of one page (one entry per widget), or of every page when page is none.
QCoro::Task<std::vector<pdfengine::PdfFormField>> GetFormFieldsAsync(std::shared_ptr<RemotePdfDocument> document,
                                                                     std::optional<std::int32_t> page,
                                                                     std::stop_token stop = {});

}  // namespace vantle::pdfvantle
