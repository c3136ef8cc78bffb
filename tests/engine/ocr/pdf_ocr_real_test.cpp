// The installed Tesseract 5 with its English model on a real page: a text page rendered by the engine and
// put into an image-only PDF by the creator is recognized, and its text layer composed back into that PDF
// gives a document whose words poppler finds, which qpdf accepts and which looks like the input.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>

#include "common/byte_stream.h"
#include "engine/creation/pdf_create_request.h"
#include "engine/creation/pdf_creator.h"
#include "engine/engine_fixtures.h"
#include "engine/ocr/pdf_ocr_runner.h"
#include "engine/pdf_document.h"
#include "engine/pictures/picture_codec.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

namespace fs = std::filesystem;
using testing::FindWords;
using testing::MakeTextPdf;
using testing::Words;
using testing::WorstChannelDifference;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// The document steps on an engine document in this process, one call at a time.
class LocalSteps : public TesseractRunSteps {
public:
    LocalSteps(PdfDocument& document, fs::path executable, fs::path models)
        : TesseractRunSteps(std::move(executable), std::move(models)), document_(document) {}
    std::int32_t PageCount() override {
        std::lock_guard guard(lock_);
        return document_.PageCount();
    }
    std::string PageText(std::int32_t page) override {
        std::lock_guard guard(lock_);
        return document_.GetPageText(page);
    }
    PdfPageSize PageSize(std::int32_t page) override {
        std::lock_guard guard(lock_);
        return document_.GetPageSize(page);
    }
    std::vector<std::uint8_t> Render(std::int32_t page, std::int32_t width, std::int32_t height,
                                     std::stop_token) override {
        std::lock_guard guard(lock_);
        return document_.RenderBgra(page, width, height, 0);
    }

private:
    PdfDocument& document_;
    std::mutex lock_;
};

const std::vector<std::string> Lines = {
    "Quarterly report for the northern region",   "Sales grew steadily during spring and summer",
    "Shipping costs fell after the new contract", "Customers praised the faster delivery times",
    "Next year we plan to open two more stores",
};

TEST(PdfOcrRunnerReal, ImageOnlyPageGetsARecognizedTextLayer) {
    const auto executable = TesseractOcr::Locate(std::nullopt);
    ASSERT_TRUE(executable) << "tesseract (tools/packages.txt) is not installed";
    TempDir dir;

    // The page as a picture, in a PDF with no text at all.
    WriteFile(dir / "text.pdf", MakeTextPdf({{Lines, 18, 30}}));
    auto text = PdfDocument::Open(dir / "text.pdf");
    const PdfPageSize size = text->GetPageSize(0);
    const int width = PdfOcrRunner::Pixels(300, size.Width), height = PdfOcrRunner::Pixels(300, size.Height);
    const auto pixels = text->RenderBgra(0, width, height, 0);
    const auto png = PictureCodec::EncodePng(pixels, width, height, static_cast<std::size_t>(width) * 4);
    WriteFile(dir / "page.png", std::string(png.begin(), png.end()));
    {
        auto output = FileOutputStream::Create(dir / "scan.pdf");
        PdfCreator::FromImages({{(dir / "page.png").string()}, size.Width, size.Height, 0}, output);
        output.Close();
    }
    EXPECT_TRUE(Words(RunToolChecked({"pdftotext", (dir / "scan.pdf").string(), "-"})).empty());

    auto scan = PdfDocument::Open(dir / "scan.pdf");
    LocalSteps steps(*scan, *executable, dir / "models");
    std::vector<std::int32_t> reports;
    const auto result = PdfOcrRunner::Run(steps, {{0}, {{"eng"}, 300, 3}, false},
                                          [&](std::int32_t n) { reports.push_back(n); });
    EXPECT_EQ(reports, (std::vector<std::int32_t>{1}));
    ASSERT_EQ(result.Edits().size(), 1u);
    EXPECT_GT(result.Confidence(), 50);
    EXPECT_TRUE(fs::exists(dir / "models" / "eng.traineddata"));
    EXPECT_TRUE(fs::exists(dir / "models" / "pdf.ttf"));

    std::vector<std::shared_ptr<const PdfPageEdit>> edits;
    for (const auto& edit : result.Edits()) edits.push_back(edit);
    scan->Apply(edits);
    {
        std::ofstream out(dir / "ocr.pdf", std::ios::binary);
        scan->Save(out, false, false);
    }

    // At least nine in ten of the page's words are found by poppler in the result.
    const auto words = FindWords(dir / "ocr.pdf", Lines);
    EXPECT_GE(words.Matched * 10, words.Expected * 9) << words.Matched << " of " << words.Expected;

    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "ocr.pdf").string()}).exitCode, 0);

    // The text layer is invisible: both render alike, within one level per channel.
    const int worst = WorstChannelDifference(dir / "scan.pdf", dir / "ocr.pdf", dir.Path());
    ASSERT_GE(worst, 0) << "the renders differ in size";
    EXPECT_LE(worst, 1);

    // The page now has text, so a second run skips it.
    auto composed = PdfDocument::Open(dir / "ocr.pdf");
    LocalSteps again(*composed, *executable, dir / "models");
    const auto second = PdfOcrRunner::Run(again, {{0}, {{"eng"}, 300, 3}, false});
    EXPECT_EQ(second.SkippedWithText, (std::vector<std::int32_t>{0}));
}

}  // namespace
}  // namespace vantle::pdfengine
