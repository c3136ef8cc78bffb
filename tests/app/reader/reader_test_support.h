// Shared pieces of the reader tests: a real `folvary --pdf-worker` behind the client (its processes
// remembered, so a test can kill one), tabs opened through it, fixture documents and waiting on the UI thread.
#pragma once

#include <sys/types.h>

#include <QString>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/reader/pdf_tab_view_model.h"
#include "common/byte_stream.h"
#include "engine/worker/pdf_worker_client.h"
#include "engine/worker/pdf_worker_wire.h"

namespace vantle::pdfvantle::testing {

using pdfengine::PdfWorkerClient;
using pdfengine::PdfWorkerConnection;
using pdfengine::PdfWorkerLifetime;
using pdfengine::PdfWorkerStarter;

// Starts the real worker program and remembers each process it started.
class WorkerProcesses {
public:
    PdfWorkerStarter Starter();
    // Wraps the real starter, e.g. to tamper with requests on their way.
    PdfWorkerStarter Starter(std::function<PdfWorkerConnection(PdfWorkerConnection)> wrap);
    pid_t Pid(std::size_t index);
    std::size_t Count();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<PdfWorkerLifetime>> started_;
};

// A stream to the worker that passes requests on; once armed, it kills the worker right after a request with
// the operation code reached it (once per arming).
class KillingOutput final : public OutputStream {
public:
    KillingOutput(std::shared_ptr<OutputStream> inner, std::shared_ptr<PdfWorkerLifetime> lifetime,
                  std::shared_ptr<std::atomic<bool>> armed, std::uint8_t operation);
    void Write(const void* data, std::size_t size) override;
    using OutputStream::Write;
    void Flush() override { inner_->Flush(); }

private:
    std::shared_ptr<OutputStream> inner_;
    std::shared_ptr<PdfWorkerLifetime> lifetime_;
    std::shared_ptr<std::atomic<bool>> armed_;
    std::uint8_t operation_;
};
// A starter of the real worker whose streams kill it, once armed, after a request with the operation code.
PdfWorkerStarter KillingStarter(WorkerProcesses& workers, std::shared_ptr<std::atomic<bool>> armed,
                                std::uint8_t operation);

// A worker that answers with replies written beforehand: each start takes the next script, and that worker
// stops where its script ends. What the client sends is not read.
PdfWorkerStarter ScriptedWorkers(std::vector<std::string> scripts);
// The bytes the writer puts down.
std::string Script(const std::function<void(pdfengine::PdfWireWriter&)>& write);
// The reply to opening a document of one US Letter page.
void OpenReply(pdfengine::PdfWireWriter& writer);

// A US Letter page for content editing, written into the folder: "Under a link" in Helvetica 14 at (72, 700)
// under a link to https://example.org/over over 60..200 x 690..720; links to .../b and .../c over 300..400 and
// 350..450 x 600..650; a link to .../d over 100..150 x 500..520 with nothing under it; "Alone" in Helvetica 12 at
// (72, 400); a red 64 x 64 picture over 300..400 x 300..400 with "Cap" on it at (320, 340); a stroked
// rectangle over 72..172 x 200..250.
std::filesystem::path MakeContentPdf(const std::filesystem::path& folder, const std::string& name);

// The product's string tables in English, as the program loads them.
void LoadProductTexts();

// Processes UI events until the condition holds; false when it still does not after the time-out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// A failure the tab reported.
struct Report {
    QString Title;
    QString Message;
};

// A tab over a document opened in the client's worker, with its reports collected.
struct OpenTab {
    std::shared_ptr<PdfWorkerClient> client;
    std::unique_ptr<PdfTabViewModel> tab;
    std::shared_ptr<std::vector<Report>> reports = std::make_shared<std::vector<Report>>();

    PdfTabViewModel* operator->() const { return tab.get(); }
    PdfPageViewModel* Page(int index) const { return tab->Page(index); }
    // Disposes the tab (its document closes in the worker).
    void Dispose();
};
OpenTab OpenTabFor(std::shared_ptr<PdfWorkerClient> client, const std::filesystem::path& file,
                   std::optional<std::string> password = std::nullopt);

// Pages of the page-geometry fixture, in order: A4 portrait, A4 landscape, US Letter turned by /Rotate 90 with
// a CropBox that does not start at the origin, and A4 portrait again. Each shows a word.
std::string GeometryFixturePdf();

// One A4 portrait page.
std::string A4Pdf();

// The number of pages that hold a page bitmap.
int PagesWithImages(const PdfTabViewModel& tab);

// A PDF of `pages` pages made by qpdf from the pdfTeX manual repeated.
std::filesystem::path ManualRepeated(const std::filesystem::path& folder, int pages);

}  // namespace vantle::pdfvantle::testing
