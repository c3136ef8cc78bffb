// The OCR runner's coroutine form against the real worker program and the installed Tesseract 5 with its
// English model: an image-only page is recognized through the worker, and its text layer composed by the
// worker gives a document whose words poppler finds, which qpdf accepts and which looks like the input.
#include "app/ocr/pdf_ocr_runner_async.h"

#include <gtest/gtest.h>

#include <set>

#include "app/ocr/ocr_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_exception.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfException;
using pdfengine::TesseractOcr;
using pdfengine::testing::FindWords;
using pdfengine::testing::MakeTextPdf;
using pdfengine::testing::TextPage;
using pdfengine::testing::Words;
using pdfengine::testing::WorstChannelDifference;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

const std::vector<std::string> Lines = {
    "Quarterly report for the northern region",   "Sales grew steadily during spring and summer",
    "Shipping costs fell after the new contract", "Customers praised the faster delivery times",
    "Next year we plan to open two more stores",
};

std::shared_ptr<PdfWorkerClient> StartWorker() {
    return PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
}

fs::path Tesseract() {
    const auto executable = TesseractOcr::Locate(std::nullopt);
    if (!executable) throw std::runtime_error("tesseract (tools/packages.txt) is not installed");
    return *executable;
}

TEST(PdfOcrRunnerAsync, ImageOnlyPageGetsARecognizedTextLayerThroughTheWorker) {
    const fs::path executable = Tesseract();
    TempDir dir;
    auto client = StartWorker();

    // The page as the worker renders it, put into a PDF with no text at all.
    const fs::path scanned = testing::MakeScan(client, dir.Path(), Lines);
    EXPECT_TRUE(Words(RunToolChecked({"pdftotext", scanned.string(), "-"})).empty());

    auto scan = WaitFor(OpenAsync(client, scanned.string(), std::nullopt));
    std::vector<std::int32_t> reports;
    const auto result =
        WaitFor(PdfOcrRunner::RunAsync(scan, executable, dir / "models", {{0, 0}, {{"eng"}, 300, 3}},
                                       [&](std::int32_t n) { reports.push_back(n); }));
    EXPECT_EQ(reports, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(result.SkippedWithText.empty());
    ASSERT_EQ(result.Edits().size(), 1u);
    EXPECT_GT(result.Confidence(), 50);

    // The worker composes the text layer into a copy of the scan.
    pdfengine::PdfEditList edits;
    for (const auto& edit : result.Edits()) edits.push_back(edit);
    const std::vector<std::shared_ptr<RemotePdfDocument>> sources{scan};
    const std::vector<pdfengine::PdfPagePlan> plan{{0, 0}};
    {
        auto output = FileOutputStream::Create(dir / "ocr.pdf");
        EXPECT_EQ(client->Compose(sources, plan, edits, &output), 1);
        output.Close();
    }

    // At least nine in ten of the page's words are found by poppler in the result.
    const auto words = FindWords(dir / "ocr.pdf", Lines);
    EXPECT_GE(words.Matched * 10, words.Expected * 9) << words.Matched << " of " << words.Expected;

    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "ocr.pdf").string()}).exitCode, 0);

    // The text layer is invisible: both render alike, within one level per channel.
    const int worst = WorstChannelDifference(dir / "scan.pdf", dir / "ocr.pdf", dir.Path());
    ASSERT_GE(worst, 0) << "the renders differ in size";
    EXPECT_LE(worst, 1);

    // The composed page now has text, so a second run skips it without recognizing anything.
    auto composed = WaitFor(OpenAsync(client, (dir / "ocr.pdf").string(), std::nullopt));
    reports.clear();
    const auto second =
        WaitFor(PdfOcrRunner::RunAsync(composed, executable, dir / "models", {{0}, {{"eng"}, 300, 3}},
                                       [&](std::int32_t n) { reports.push_back(n); }));
    EXPECT_EQ(second.SkippedWithText, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(second.Pages.empty());
    EXPECT_TRUE(reports.empty());
    WaitFor(DisposeAsync(client));
}

TEST(PdfOcrRunnerAsync, PagesRunSeveralAtOnceAndComeBackInPageOrder) {
    const fs::path executable = Tesseract();
    TempDir dir;
    auto client = StartWorker();
    // Pages 0, 2 and 3 hold fewer than ten letters; page 1 counts as a page with text.
    WriteFile(dir / "a.pdf", MakeTextPdf({TextPage{{"Ab"}}, TextPage{{"Enough letters here"}},
                                          TextPage{{"Cd"}}, TextPage{{"Ef"}}}));
    auto document = WaitFor(OpenAsync(client, (dir / "a.pdf").string(), std::nullopt));

    std::vector<std::int32_t> reports;
    const auto result = WaitFor(PdfOcrRunner::RunAsync(
        document, executable, dir / "models", {{3, 1, 0, 3, 2}, {{"eng"}, 72, 3}},
        [&](std::int32_t n) { reports.push_back(n); }, {}, 8u));
    EXPECT_EQ(reports, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(result.SkippedWithText, (std::vector<std::int32_t>{1}));
    std::vector<std::int32_t> pages;
    for (const auto& page : result.Pages) pages.push_back(page.Page);
    EXPECT_EQ(pages, (std::vector<std::int32_t>{0, 2, 3}));
    WaitFor(DisposeAsync(client));
}

TEST(PdfOcrRunnerAsync, BadPagesLanguagesAndStopsEndTheRunBeforeAnyRecognition) {
    const fs::path executable = Tesseract();
    TempDir dir;
    auto client = StartWorker();
    WriteFile(dir / "a.pdf", MakeTextPdf({TextPage{{"One"}}, TextPage{{"Two"}}}));
    auto document = WaitFor(OpenAsync(client, (dir / "a.pdf").string(), std::nullopt));

    // A page index equal to the page count.
    try {
        WaitFor(PdfOcrRunner::RunAsync(document, executable, dir / "models", {{0, 2}, {{"eng"}, 300, 3}}));
        ADD_FAILURE() << "page 3 of 2 was accepted";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), pdfengine::PdfError::PageNotFound);
        EXPECT_STREQ(e.what(), "Page 3 does not exist.");
    }
    // A language code that could name a path is refused before any model is copied.
    try {
        WaitFor(PdfOcrRunner::RunAsync(document, executable, dir / "models", {{0}, {{"../x"}, 300, 3}}));
        ADD_FAILURE() << "the code ../x was accepted";
    } catch (const PdfException& e) {
        EXPECT_STREQ(e.what(), "Choose at least one language.");
    }
    EXPECT_FALSE(fs::exists(dir / "x.traineddata"));
    // A stop before the pages leaves every page unrecognized.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(WaitFor(PdfOcrRunner::RunAsync(document, executable, dir / "models",
                                                {{0, 1}, {{"eng"}, 300, 3}}, {}, stop.get_token())),
                 OperationCanceledException);
    WaitFor(DisposeAsync(client));
}

}  // namespace
}  // namespace vantle::pdfvantle
