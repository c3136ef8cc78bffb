/*
 * Supplies the parts the reader tests share: workers that can be counted, scripted or killed,
 * waiting that keeps the event loop running, and small PDFs to open. Worker starters are wrapped
 * in layers: each start yields a connection, its process is recorded, and a wrapper may then
 * replace its streams. Scripted workers have no process at all and replay prepared bytes as
 * answers. The PDFs are built from raw page descriptions or made by outside tools, which must be
 * installed.
 */
#include "app/reader/reader_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <fstream>

#include "app/pdf_module.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "engine/worker/pdf_worker_host.h"
#include "localization/localizer.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {

using pdfengine::testing::MakePagesPdf;
using pdfengine::testing::RawPage;

PdfWorkerStarter WorkerProcesses::Starter() {
    return Starter([](PdfWorkerConnection connection) { return connection; });
}

PdfWorkerStarter WorkerProcesses::Starter(std::function<PdfWorkerConnection(PdfWorkerConnection)> wrap) {
    // The starter captures this object's address, so the object must outlive every client that may
    // still start a worker.
    return [this, wrap = std::move(wrap), start = PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM)] {
        PdfWorkerConnection connection = start();
        {
            // The process is recorded before the wrapper runs, so the index follows the order of
            // starts whatever the wrapper changes. The lock covers the list only, not the start
            // itself.
            std::lock_guard lock(mutex_);
            started_.push_back(connection.Lifetime);
        }
        return wrap(std::move(connection));
    };
}

pid_t WorkerProcesses::Pid(std::size_t index) {
    std::lock_guard lock(mutex_);
    // Asking for a worker that has not been started throws, because at() checks the index.
    return static_cast<pid_t>(started_.at(index)->ProcessId());
}

std::size_t WorkerProcesses::Count() {
    std::lock_guard lock(mutex_);
    return started_.size();
}

PdfWorkerStarter ScriptedWorkers(std::vector<std::string> scripts) {
    // The counter is shared because a starter may be copied; a counter held by value would begin
    // again in each copy.
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    return [scripts = std::move(scripts), next] {
        const std::size_t index = (*next)++;
        // With two scripts, the third start and later ones get an empty input, which reads as a
        // worker that ended at once. The requests go into a string stream nobody reads, and the
        // null lifetime means there is no process.
        return PdfWorkerConnection{
            std::make_shared<StringOutputStream>(),
            std::make_shared<MemoryInputStream>(index < scripts.size() ? scripts[index] : ""), nullptr};
    };
}

std::string Script(const std::function<void(pdfengine::PdfWireWriter&)>& write) {
    StringOutputStream bytes;
    pdfengine::PdfWireWriter writer(bytes);
    write(writer);
    // Flushing comes before taking the bytes, so nothing the writer still holds back is lost from
    // the script.
    writer.Flush();
    return bytes.Take();
}

// The values carry no names, so their order and types must stay in step with what the client reads
// after opening a document. This one describes a single page of 612 by 792 points.
void OpenReply(pdfengine::PdfWireWriter& w) {
    w.WriteByte(pdfengine::PdfWorkerHost::StatusOk);
    w.WriteInt32(1);  // document id
    w.WriteInt32(1);  // pages
    w.WriteFloat64(612);
    w.WriteFloat64(792);
    for (int i = 0; i < 9; ++i) w.WriteText("");    // information texts
    for (int i = 0; i < 4; ++i) w.WriteBool(true);  // encrypted, print, copy, modify
    w.WriteInt32(0);                                // signatures
    w.WriteBool(false);                             // form
}

void LoadProductTexts() {
    // The static makes the texts load once per process, while the culture is set on each call
    // because another test may have changed it.
    static const bool loaded = [] {
        Localizer::Current()->AddAssembly(PdfModule::StringsResource);
        return true;
    }();
    (void)loaded;
    Localizer::Current()->SetCulture("en");
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that holds already succeeds even with a
    // timeout of 0, and one that came true in the last round still counts. A timeout of -1 waits
    // without end.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // Running an event loop for about 2 ms, instead of sleeping, lets timers, signals and
        // pending tasks on this thread make the condition true.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void OpenTab::Dispose() {
    // Can be called repeatedly: a missing tab or one disposed already is skipped.
    if (tab && !tab->IsDisposed()) WaitFor(tab->DisposeAsync());
}

OpenTab OpenTabFor(std::shared_ptr<PdfWorkerClient> client, const std::filesystem::path& file,
                   std::optional<std::string> password) {
    LoadProductTexts();
    OpenTab open;
    open.client = client;
    auto document = WaitFor(OpenAsync(client, file.string(), std::move(password)));
    // The callback holds the shared list and not the local struct, which is returned to the caller
    // and would leave a dangling reference.
    auto reports = open.reports;
    open.tab = std::make_unique<PdfTabViewModel>(
        document, [reports](const QString& title, const QString& message) { reports->push_back({title, message}); });
    return open;
}

std::string GeometryFixturePdf() {
    // The third page combines a crop box with a turn: 530 - 30 = 500 by 740 - 40 = 700 points,
    // shown as 700 by 500 after the quarter turn.
    return MakePagesPdf({
        {"/MediaBox [0 0 595.28 841.89]", "BT /F1 24 Tf 72 700 Td (Portrait) Tj ET"},
        {"/MediaBox [0 0 841.89 595.28]", "BT /F1 24 Tf 72 500 Td (Landscape) Tj ET"},
        {"/MediaBox [0 0 612 792] /CropBox [30 40 530 740] /Rotate 90", "BT /F1 24 Tf 72 600 Td (Turned) Tj ET"},
        {"/MediaBox [0 0 595.28 841.89]", "BT /F1 24 Tf 72 700 Td (Last) Tj ET"},
    });
}

std::string A4Pdf() {
    return MakePagesPdf({{"/MediaBox [0 0 595.28 841.89]", "BT /F1 24 Tf 72 700 Td (A4) Tj ET"}});
}

int PagesWithImages(const PdfTabViewModel& tab) {
    int count = 0;
    for (int i = 0; i < tab.PageCount(); ++i) count += tab.Page(i)->HasImage() ? 1 : 0;
    return count;
}

std::filesystem::path ManualRepeated(const std::filesystem::path& folder, int pages) {
    const std::filesystem::path manual = pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf");
    constexpr int ManualPages = 15;
    std::vector<std::string> arguments{"qpdf", "--empty", "--pages"};
    // Names the manual once for each full run of 15 pages and once for the rest: 40 pages give
    // "1-z", "1-z" and "1-10", where z is qpdf's word for the last page. The constant must match
    // the fixture's real page count.
    for (int left = pages; left > 0; left -= ManualPages) {
        arguments.push_back(manual.string());
        arguments.push_back(left >= ManualPages ? "1-z" : "1-" + std::to_string(left));
    }
    const std::filesystem::path output = folder / ("manual-" + std::to_string(pages) + ".pdf");
    arguments.push_back("--");
    arguments.push_back(output.string());
    vantle::testing::RunToolChecked(arguments);
    return output;
}

std::filesystem::path MakeContentPdf(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path picture = folder / "content-picture.png";
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(QString::fromStdString(picture.string()));
    // The first link covers a line of text, the second and third overlap between x 350 and 400,
    // and the fourth lies over empty paper. "Cap" is drawn after the picture and inside its area,
    // so it sits on top; "Alone" touches nothing.
    const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setFont('Helvetica', 14)
c.drawString(72, 700, 'Under a link')
c.linkURL('https://example.org/over', (60, 690, 200, 720), relative=0, thickness=0)
c.linkURL('https://example.org/b', (300, 600, 400, 650), relative=0, thickness=0)
c.linkURL('https://example.org/c', (350, 600, 450, 650), relative=0, thickness=0)
c.linkURL('https://example.org/d', (100, 500, 150, 520), relative=0, thickness=0)
c.setFont('Helvetica', 12)
c.drawString(72, 400, 'Alone')
c.drawImage(sys.argv[2], 300, 300, 100, 100)
c.drawString(320, 340, 'Cap')
c.rect(72, 200, 100, 50, stroke=1, fill=0)
c.showPage()
c.save()
)";
    const std::filesystem::path file = folder / "content-page.py";
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before Python starts.
    std::ofstream(file) << script;
    const std::filesystem::path path = folder / name;
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    vantle::testing::RunToolChecked({python, file.string(), path.string(), picture.string()});
    return path;
}

KillingOutput::KillingOutput(std::shared_ptr<OutputStream> inner, std::shared_ptr<PdfWorkerLifetime> lifetime,
                             std::shared_ptr<std::atomic<bool>> armed, std::uint8_t operation)
    : inner_(std::move(inner)), lifetime_(std::move(lifetime)), armed_(std::move(armed)), operation_(operation) {}

// Passes the bytes on first and then looks at the first byte of this one call, so a request is
// noticed only if its operation byte begins a write.
void KillingOutput::Write(const void* data, std::size_t size) {
    inner_->Write(data, size);
    // The size is tested before the data is read, and the flag is taken last, so other operations
    // leave it armed. The atomic exchange lets just one write win, which gives one kill for each
    // arming.
    if (size > 0 && static_cast<const std::uint8_t*>(data)[0] == operation_ && armed_->exchange(false)) {
        // Flushed before the kill, so the request has left this side when the worker dies and the
        // caller is left waiting for its answer.
        inner_->Flush();
        ::kill(lifetime_->ProcessId(), SIGKILL);
    }
}

PdfWorkerStarter KillingStarter(WorkerProcesses& workers, std::shared_ptr<std::atomic<bool>> armed,
                                std::uint8_t operation) {
    // All workers of this starter share the caller's flag, so a replacement started after a kill
    // lives on until the test arms the flag again.
    return workers.Starter([armed = std::move(armed), operation](PdfWorkerConnection connection) {
        connection.ToWorker =
            std::make_shared<KillingOutput>(connection.ToWorker, connection.Lifetime, armed, operation);
        return connection;
    });
}

}  // namespace vantle::pdfvantle::testing
