// Content objects, links and the content edit, checked from outside: word boxes and text with pdftotext,
// fonts with pdffonts, pictures with pdfimages, links with qpdf's JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::BboxWords;
using testing::FindWord;
using testing::MakePagesPdf;
using testing::MakeTextPdf;
using testing::PageText;
using testing::RawPage;
using testing::SaveTo;
using testing::TextPage;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

class ContentTest : public ::testing::Test {
protected:
    std::unique_ptr<PdfDocument> OpenBytes(const std::string& pdf, const std::string& name = "in.pdf") {
        WriteFile(dir_ / name, pdf);
        return PdfDocument::Open(dir_ / name);
    }
    std::filesystem::path Save(PdfDocument& document, const std::string& name = "out.pdf") {
        SaveTo(document, dir_ / name);
        return dir_ / name;
    }

    TempDir dir_;
};

TEST_F(ContentTest, ListsObjectsWithBoundsTextAndFont) {
    const std::string pdf = MakePagesPdf({RawPage{"/MediaBox [0 0 612 792]",
                                                  "BT /F1 12 Tf 72 700 Td (Hello world) Tj ET\n"
                                                  "q 1 0 0 1 0 0 cm 100 100 50 20 re f Q\n"
                                                  "BT /F1 20 Tf 72 600 Td (Second) Tj ET\n"
                                                  // A path with no extent has no bounds and is not listed.
                                                  "q 0 0 m S Q\n"}});
    auto document = OpenBytes(pdf);
    const auto objects = document->GetContentObjects(0);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].Kind, "text");
    EXPECT_EQ(objects[0].Text, "Hello world");
    EXPECT_EQ(objects[0].FontName, "Helvetica");
    EXPECT_FALSE(objects[0].FontEmbedded);
    EXPECT_DOUBLE_EQ(objects[0].FontSize, 12);
    EXPECT_EQ(objects[1].Kind, "path");
    EXPECT_EQ(objects[1].Index, 1);
    EXPECT_NEAR(objects[1].Left, 100, 0.01);
    EXPECT_NEAR(objects[1].Top, 120, 0.01);
    EXPECT_EQ(objects[1].Text, "");
    EXPECT_EQ(objects[2].Index, 2);

    // The text's horizontal extent and baseline area agree with poppler's word boxes (y from the top).
    const auto words = BboxWords(dir_ / "in.pdf", 1);
    const auto hello = FindWord(words, "Hello");
    const auto world = FindWord(words, "world");
    EXPECT_NEAR(objects[0].Left, hello.XMin, 1.5);
    EXPECT_NEAR(objects[0].Right, world.XMax, 1.5);
    EXPECT_LT(std::fabs((792 - objects[0].Top) - hello.YMin), 3.5);
    EXPECT_LT(std::fabs((792 - objects[0].Bottom) - hello.YMax), 3.5);
    const auto second = FindWord(words, "Second");
    EXPECT_NEAR(objects[2].Left, second.XMin, 1.5);
    EXPECT_NEAR(objects[2].Right, second.XMax, 1.5);

    EXPECT_THROW(document->GetContentObjects(1), PdfException);
}

TEST_F(ContentTest, ListsAtMostTheLimitOfObjects) {
    std::string content;
    for (int i = 0; i < 5001; ++i) content += "BT /F1 4 Tf 10 10 Td (x) Tj ET\n";
    auto document = OpenBytes(MakePagesPdf({RawPage{"/MediaBox [0 0 612 792]", content}}));
    const auto objects = document->GetContentObjects(0);
    ASSERT_EQ(objects.size(), 5000u);
    EXPECT_EQ(objects.back().Index, 4999);
}

}  // namespace
}  // namespace vantle::pdfengine
