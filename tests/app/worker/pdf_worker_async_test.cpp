// The awaitable forms of the worker client, on a worker running in this process.
#include "app/worker/pdf_worker_async.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <filesystem>
#include <stop_token>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::MakeTextPdf;
using pdfengine::testing::TextPage;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Sends each kind of request once through the awaitable calls, then the failing ones. Page indexes
// start at zero, so in this document of two pages index 2 is the first one refused.
TEST(PdfWorkerAsync, OpensRendersAndReadsThroughTheClient) {
    TempDir dir;
    const fs::path file = dir / "a.pdf";
    WriteFile(file, MakeTextPdf({TextPage{{"Async words"}}, TextPage{{"Second page"}}}));
    auto client = PdfWorkerClient::Create(PdfWorkerClient::InProcessStarter());

    auto document = WaitFor(OpenAsync(client, file.string(), std::nullopt));
    EXPECT_EQ(document->PageCount(), 2);
    // Four bytes for each pixel without padding: 20 x 30 x 4 = 2400.
    EXPECT_EQ(WaitFor(RenderAsync(document, 0, 20, 30, 0)).size(), 20u * 30u * 4u);
    EXPECT_EQ(WaitFor(GetTextAsync(document, 1)), "Second page");
    EXPECT_EQ(WaitFor(SearchAsync(document, "words", false)).Hits.size(), 1u);
    EXPECT_EQ(WaitFor(GetPageCharactersAsync(document, 0)).Text, "Async words");
    EXPECT_TRUE(WaitFor(GetOutlineAsync(document)).empty());
    EXPECT_EQ(WaitFor(GetPageGeometryAsync(document, 1)), pdfengine::PdfPageGeometry::Plain(612, 792));
    EXPECT_THROW(WaitFor(GetPageGeometryAsync(document, 2)), pdfengine::PdfException);
    EXPECT_THROW(WaitFor(GetTextAsync(document, 5)), pdfengine::PdfException);
    WaitFor(DisposeAsync(document));
    WaitFor(DisposeAsync(client));
    // A call after disposal reports its error through the awaited result, as the other failures
    // do.
    EXPECT_THROW(WaitFor(GetTextAsync(document, 0)), ObjectDisposedException);
}

// Two requests wait for a gate that the test itself holds; one is cancelled and the other is
// served once the gate is free.
TEST(PdfWorkerAsync, WaitingForTheGateHoldsNoPoolThreadAndCanBeCancelled) {
    TempDir dir;
    const fs::path file = dir / "a.pdf";
    WriteFile(file, MakeTextPdf({TextPage{{"Gate"}}}));
    auto client = PdfWorkerClient::Create(PdfWorkerClient::InProcessStarter());
    auto document = WaitFor(OpenAsync(client, file.string(), std::nullopt));

    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a single thread, one waiting request that blocked it would keep the task below from
    // ever running, and the test would hang there.
    pool->setMaxThreadCount(1);
    client->Gate().Enter({});  // another request holds the gate

    std::stop_source stop;
    auto cancelled = GetTextAsync(document, 0, stop.get_token());
    auto served = GetTextAsync(document, 0);
    // The single pool thread is still free for other work while both wait.
    EXPECT_EQ(WaitFor(RunOnPool([] { return 42; })), 42);
    // The cancelled request ends while the gate is still held, so it does not need its turn to
    // notice the stop.
    stop.request_stop();
    EXPECT_THROW(WaitFor(std::move(cancelled)), OperationCanceledException);

    // Pairs with the Enter above. The remaining request gets the gate, which shows that the
    // cancelled one did not keep a place in front of it.
    client->Gate().Leave();
    EXPECT_EQ(WaitFor(std::move(served)), "Gate");
    // The global pool is shared by the whole process, so later tests need the old limit back.
    pool->setMaxThreadCount(threads);
    WaitFor(DisposeAsync(client));
}

}  // namespace
}  // namespace vantle::pdfvantle
