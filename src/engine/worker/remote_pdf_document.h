// The main process's handle on one document open in a worker. It remembers the path and password it was
// opened with, so that the first call after a worker restart can reopen it there, and answers the page count,
// page sizes and document information from the latest open reply without a request. Every other call is one
// request through the client that made the handle.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/conversion/pdf_image_export.h"
#include "engine/pdf_document_info.h"
#include "engine/pdf_form_field.h"
#include "engine/pdf_mark.h"
#include "engine/pdf_page_geometry.h"
#include "engine/pdf_page_size.h"
#include "engine/pdf_page_text.h"
#include "engine/worker/pdf_worker_wire.h"

namespace vantle::pdfengine {

class PdfWorkerClient;

class RemotePdfDocument {
public:
    static constexpr std::uint32_t MaxOutlineItems = 10000;
    static constexpr std::int32_t MaxOutlineDepth = 32;
    static constexpr std::uint32_t MaxMarks = 100000;
    static constexpr std::int32_t MaxExportPaths = 100000;

    static constexpr std::string_view InvalidOutline = "Invalid outline from the PDF worker.";
    static constexpr std::string_view InvalidMarks = "Invalid marks from the PDF worker.";
    static constexpr std::string_view InvalidReply = "Invalid reply from the PDF worker.";

    struct OpenReply {
        std::int32_t Id = 0;
        std::vector<PdfPageSize> Sizes;
        PdfDocumentInfo Info;
    };

    // Only the client makes handles; a new handle is open nowhere.
    RemotePdfDocument(std::shared_ptr<PdfWorkerClient> client, std::string path,
                      std::optional<std::string> password);
    RemotePdfDocument(const RemotePdfDocument&) = delete;
    RemotePdfDocument& operator=(const RemotePdfDocument&) = delete;

    const std::shared_ptr<PdfWorkerClient>& Client() const { return client_; }
    const std::string& Path() const { return path_; }
    const std::optional<std::string>& Password() const { return password_; }
    std::int32_t PageCount() const;
    std::vector<PdfPageSize> PageSizes() const;
    PdfDocumentInfo Info() const;
    std::int32_t WorkerId() const;
    std::int32_t WorkerGeneration() const;

    // Reads the fields of an open reply (after its status byte). Counts are checked before they size
    // anything.
    static OpenReply ReadOpenReply(PdfWireReader& reader);
    // Takes over an open reply, valid in the given worker generation.
    void Apply(const OpenReply& reply, std::int32_t generation);

    // BGRA pixels, width × height × 4 bytes, as the worker rendered them.
    std::vector<std::uint8_t> Render(std::int32_t page, std::int32_t width, std::int32_t height,
                                     std::int32_t quarterTurns, std::stop_token stop = {});
    std::string GetText(std::int32_t page, std::stop_token stop = {});
    PdfSearchResult Search(const std::string& query, bool matchCase, std::stop_token stop = {});
    std::vector<PdfOutlineItem> GetOutline(std::stop_token stop = {});
    PdfPageGeometry GetPageGeometry(std::int32_t page, std::stop_token stop = {});
    // None asks for the fields of every page.
    std::vector<PdfFormField> GetFormFields(std::optional<std::int32_t> page, std::stop_token stop = {});
    std::vector<PdfMark> GetMarks(std::int32_t page, std::stop_token stop = {});
    PdfPageText GetPageCharacters(std::int32_t page, std::stop_token stop = {});
    std::vector<std::string> ExportImages(const PdfImageExportRequest& request, const std::string& folder,
                                          const std::string& stem, std::stop_token stop = {});
    // A named tool on this document: the arguments and the result as JSON text; a JSON null result is
    // InvalidDataException.
    std::string RunTool(const std::string& name, const std::string& argumentsJson, std::stop_token stop = {});

    // Closes the document in the worker when it is open there. A request of this document still running is
    // given up for good first (its worker is killed after the client's grace). Failures of the worker and of
    // a disposed client are ignored.
    void Dispose();

    // The reply readers, shared with tests that feed them scripted replies.
    static std::vector<PdfOutlineItem> ReadOutline(PdfWireReader& reader, std::int32_t depth = 0);
    static std::vector<PdfMark> ReadMarks(PdfWireReader& reader, std::int32_t page);
    static PdfSearchResult ReadSearch(PdfWireReader& reader);
    static PdfPageText ReadPageCharacters(PdfWireReader& reader);
    static PdfPageGeometry ReadGeometry(PdfWireReader& reader);
    static std::vector<std::string> ReadExportPaths(PdfWireReader& reader);
    // The tool reply's JSON text, or InvalidDataException when it is the JSON null (no record).
    static std::string RequireRecord(std::string json);

private:
    struct Cache {
        std::vector<PdfPageSize> sizes;
        PdfDocumentInfo info;
        std::int32_t workerId = 0;
        std::int32_t generation = -1;
    };
    std::shared_ptr<const Cache> Snapshot() const;
    void Send(const std::function<void(PdfWireWriter&, std::int32_t)>& write,
              const std::function<void(PdfWireReader&)>& read, std::stop_token stop);

    std::shared_ptr<PdfWorkerClient> client_;
    std::string path_;
    std::optional<std::string> password_;
    mutable std::mutex cacheMutex_;
    std::shared_ptr<const Cache> cache_;
};

}  // namespace vantle::pdfengine
