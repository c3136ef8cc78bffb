// The product's job handlers: one batch handler, whose worker comes from the module's worker starter of the
// moment the handlers were made.
#include <gtest/gtest.h>

#include <atomic>

#include "app/batch/batch_test_support.h"
#include "app/batch/pdf_batch_job.h"
#include "app/pdf_module.h"
#include "engine/worker/remote_pdf_document.h"

namespace vantle::pdfvantle {
namespace {

TEST(PdfModuleJobs, OneBatchHandlerOverTheWorkerStarterOfThatMoment) {
    const pdfengine::PdfWorkerStarter before = PdfModule::WorkerStarter();
    auto started = std::make_shared<std::atomic<int>>(0);
    PdfModule::SetWorkerStarter(
        [started, start = pdfengine::PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM)] {
            ++*started;
            return start();
        });
    PdfModule module;
    const auto handlers = module.CreateJobHandlers();
    PdfModule::SetWorkerStarter(before);  // a later change does not reach the handler made before it

    ASSERT_EQ(handlers.size(), 1u);
    auto* batch = dynamic_cast<PdfBatchJob*>(handlers[0].get());
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->Kind(), "pdf.batch");
    EXPECT_TRUE(batch->SupportsPause());
    EXPECT_EQ(*started, 0);  // nothing starts before the first request

    vantle::testing::TempDir dir;
    const auto pdf = testing::WriteTextPdf(dir / "one.pdf", 1);
    auto document = batch->Worker()->Open(pdf.string(), std::nullopt);
    EXPECT_EQ(document->PageCount(), 1);
    document->Dispose();
    EXPECT_EQ(*started, 1);
    batch->Worker()->Dispose();
}

}  // namespace
}  // namespace vantle::pdfvantle
