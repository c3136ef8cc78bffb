// Text layers and page items. The text layer is checked end to end: a text page rendered by pdftoppm and
// embedded by img2pdf as a picture, recognised by the real tesseract as a text-only PDF, laid over the page
// by the engine; pdftotext then finds the words where the original page had them, and pdftoppm renders the
// page as before.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/native/pdfium.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::BboxWord;
using testing::BboxWords;
using testing::FindWord;
using testing::SaveTo;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

using Edits = std::vector<std::shared_ptr<const PdfPageEdit>>;

// Copies by the string's own length, so zero bytes inside a binary PDF are kept. The edit takes
// shared, read-only bytes, which therefore live as long as the edit needs them.
std::shared_ptr<const std::vector<std::uint8_t>> Bytes(const std::string& text) {
    return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

// With -singlefile pdftoppm adds no page number, so the output is the stem plus .ppm. The whole
// file is returned, and two pages count as equal when their renders at the same resolution match
// byte for byte.
std::string Render(const std::filesystem::path& pdf, const std::filesystem::path& stem, int dpi = 50) {
    RunToolChecked({"pdftoppm", "-r", std::to_string(dpi), "-singlefile", pdf.string(), stem.string()});
    return ReadFile(stem.string() + ".ppm");
}

// Lays the layer over the first page and saves to a separate path, so the target file stays as it
// was and can be rendered afterwards as the "before" picture.
void ApplyLayer(const std::filesystem::path& target, const std::string& layer,
                const std::filesystem::path& out) {
    auto document = PdfDocument::Open(target);
    document->Apply(Edits{std::make_shared<PdfTextLayerEdit>(0, Bytes(layer))});
    SaveTo(*document, out);
}

TEST(PdfTextLayer, RecognisedTextLiesOverTheWordsOnUprightAndTurnedPages) {
    // Seven words, none repeated, so each can be looked up by its text without meeting another
    // copy.
    const std::string content =
        "BT /F1 28 Tf 72 500 Td (Searchable words appear here) Tj 0 -60 Td (Quarterly numbers improved) Tj "
        "ET";
    const struct {
        const char* Name;
        bool Turned;
    } cases[] = {{"upright", false}, {"quarter turn", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        // The original text page, displayed in landscape either way.
        WriteFile(dir / "original.pdf", testing::MakePagesPdf({{"/MediaBox [0 0 792 612]", content}}));
        if (!c.Turned) {
            // At 150 dpi the 792 x 612 page becomes a picture of 1650 x 1275 pixels. From here on
            // the letters are only pixels: the PDF made from it holds no text to find.
            RunToolChecked({"pdftoppm", "-r", "150", "-png", "-singlefile", (dir / "original.pdf").string(),
                            (dir / "scan").string()});
            RunToolChecked({"img2pdf", (dir / "scan.png").string(), "-o", (dir / "image.pdf").string()});
        } else {
            // The picture is stored sideways in a portrait page that is shown turned a quarter clockwise.
            RunToolChecked(
                {"qpdf", "--rotate=-90", (dir / "original.pdf").string(), (dir / "sideways.pdf").string()});
            // The picture is made from the page turned by -90 and its new page is shown turned by
            // +90. The two cancel for the viewer, while in page space everything lies on its side.
            RunToolChecked({"pdftoppm", "-r", "150", "-png", "-singlefile", (dir / "sideways.pdf").string(),
                            (dir / "scan").string()});
            RunToolChecked({"img2pdf", "--rotation=90", (dir / "scan.png").string(), "-o",
                            (dir / "image.pdf").string()});
            // Makes sure the page really carries a rotation; without it this case would only
            // repeat a plain picture page.
            EXPECT_EQ(testing::PdfinfoBoxes(dir / "image.pdf", 1).Rotate, 90);
        }
        // What the OCR run does: render the page as displayed and recognise it into a text-only page.
        RunToolChecked({"pdftoppm", "-r", "150", "-png", "-singlefile", (dir / "image.pdf").string(),
                        (dir / "shown").string()});
        // textonly_pdf=1 leaves the picture out of tesseract's PDF, so the layer holds just the
        // invisible text. The dpi matches the render above, which makes the layer's page as large
        // as the displayed one: 1650 / 150 = 11 inches, or 792 points.
        RunToolChecked({"tesseract", (dir / "shown.png").string(), (dir / "layer").string(), "-l", "eng",
                        "--dpi", "150", "-c", "textonly_pdf=1", "pdf"});

        ApplyLayer(dir / "image.pdf", ReadFile(dir / "layer.pdf"), dir / "searchable.pdf");

        const auto expected = BboxWords(dir / "original.pdf", 1);
        const auto found = BboxWords(dir / "searchable.pdf", 1);
        // The loop below runs over these words, so an empty list would pass without checking
        // anything; the count is asserted first.
        ASSERT_EQ(expected.size(), 7u);
        for (const BboxWord& word : expected) {
            SCOPED_TRACE(word.Text);
            const BboxWord got = FindWord(found, word.Text);
            EXPECT_NEAR((got.XMin + got.XMax) / 2, (word.XMin + word.XMax) / 2, 8);
            EXPECT_NEAR((got.YMin + got.YMax) / 2, (word.YMin + word.YMax) / 2, 8);
        }
        // The text must be findable but not visible: a single changed pixel at 50 dpi would make
        // the two files differ.
        EXPECT_EQ(Render(dir / "searchable.pdf", dir / "after"), Render(dir / "image.pdf", dir / "before"));
    }
}

// The layer's page is stretched over the displayed page, each axis on its own.
TEST(PdfTextLayer, StretchesTheLayerPageOverThePage) {
    TempDir dir;
    WriteFile(
        dir / "layer.pdf",
        testing::MakePagesPdf({{"/MediaBox [0 0 1000 1000]", "BT /F1 40 Tf 500 500 Td (Marker) Tj ET"}}));
    WriteFile(dir / "page.pdf", testing::MakePagesPdf({{}}));
    ApplyLayer(dir / "page.pdf", ReadFile(dir / "layer.pdf"), dir / "out.pdf");
    const BboxWord before = FindWord(BboxWords(dir / "layer.pdf", 1), "Marker");
    const BboxWord after = FindWord(BboxWords(dir / "out.pdf", 1), "Marker");
    // The factors are 612 / 1000 across and 792 / 1000 down, so the marker's start moves from x =
    // 500 to 306. A scale that kept the layer's proportions would use one factor for both and fail
    // on one axis.
    EXPECT_NEAR(after.XMin, before.XMin * 0.612, 0.5);
    EXPECT_NEAR(after.XMax, before.XMax * 0.612, 0.5);
    EXPECT_NEAR(after.YMin, before.YMin * 0.792, 0.5);
    EXPECT_NEAR(after.YMax, before.YMax * 0.792, 0.5);
}

// A one-page layer padded inside its content stream to exactly `size` bytes.
std::string LayerOfSize(std::size_t size) {
    // The size asked for must be at least that of the PDF without padding; the loop only finds how
    // many spaces bring it up to that size.
    std::size_t padding = 0;
    for (;;) {
        const std::string pdf =
            testing::MakePagesPdf({{"/MediaBox [0 0 612 792]",
                                    "BT /F1 12 Tf 72 700 Td (Big) Tj ET\n" + std::string(padding, ' ')}});
        if (pdf.size() == size) return pdf;
        // The first round adds the whole gap, but longer numbers in the file can then make it a
        // few bytes too long. The unsigned difference wraps around in that case, and adding it
        // still takes those few bytes off the padding.
        padding += size - pdf.size();  // the offsets' digits settle within a few rounds
    }
}

// Tells whether a layer got as far as PDFium's parser by counting calls to the entry point that
// loads a document from memory.
class LoadWatcher : public native::PdfiumCallObserver {
public:
    void Entering(const char* entryPoint) override {
        // Entry points are told apart by the text of their names, not by pointer, and the other
        // calls of an Apply are passed over.
        if (std::strcmp(entryPoint, "FPDF_LoadMemDocument64") == 0) ++loads;
    }
    void Left(const char*) override {}
    std::atomic<int> loads{0};
};

TEST(PdfTextLayer, RefusesLayersBySizeBeforeParsingAndUnreadableOnes) {
    TempDir dir;
    WriteFile(dir / "page.pdf", testing::MakePagesPdf({{}}));
    auto document = PdfDocument::Open(dir / "page.pdf");

    // A layer of exactly MaxLayerBytes is still accepted, so the limit is inclusive; finding "Big"
    // on the page shows that it was really used.
    std::string largest = LayerOfSize(PdfTextLayerEdit::MaxLayerBytes);
    document->Apply(Edits{std::make_shared<PdfTextLayerEdit>(0, Bytes(largest))});
    SaveTo(*document, dir / "big.pdf");
    EXPECT_EQ(testing::PageText(dir / "big.pdf", 1), "Big");

    // The one extra byte is a newline after a layer that was just accepted, so its size is the
    // only reason left to refuse it.
    largest.push_back('\n');
    // Parsed records where the refusal must happen. Too many bytes or none are turned away before
    // PDFium sees them, with "could not be added"; the other two are handed to PDFium first and
    // end with "could not be read".
    const struct {
        const char* Name;
        std::string Layer;
        PdfError Code;
        const char* Message;
        bool Parsed;
    } cases[] = {
        {"one byte too many", largest, PdfError::InvalidFormat, "The recognized text could not be added.",
         false},
        {"empty", "", PdfError::InvalidFormat, "The recognized text could not be added.", false},
        {"not a PDF", "%PDF-1.7 nothing", PdfError::InvalidFormat, "The recognized text could not be read.",
         true},
        {"no page", testing::MakePagesPdf({}), PdfError::InvalidFormat,
         "The recognized text could not be read.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new watcher for each case starts the count at 0. The target document was opened before
        // the loop, so its own loading is not counted.
        LoadWatcher watcher;
        native::Pdfium::SetCallObserver(&watcher);
        try {
            document->Apply(Edits{std::make_shared<PdfTextLayerEdit>(0, Bytes(c.Layer))});
            ADD_FAILURE() << "the layer was accepted";
        } catch (const PdfException& error) {
            EXPECT_EQ(error.Error(), c.Code);
            EXPECT_STREQ(error.what(), c.Message);
        }
        // The observer is registered by address and the watcher ends with this round of the loop,
        // so it has to be unregistered here; a later PDFium call would otherwise reach a dead
        // object.
        native::Pdfium::SetCallObserver(nullptr);
        EXPECT_EQ(watcher.loads > 0, c.Parsed);
    }
}

TEST(PdfPageItems, AddPageAppendsBlankPagesOfTheGivenSize) {
    auto empty = PdfDocument::CreateNew();
    // The return value is the new page's zero-based index, which equals the page count before the
    // call: 0 for the empty document and 5 for the one with five pages.
    EXPECT_EQ(empty->AddPage(300, 400), 0);
    EXPECT_EQ(empty->GetPageSize(0).Width, 300);
    TempDir dir;
    WriteFile(dir / "five.pdf", testing::MakePagesPdf(std::vector<testing::RawPage>(5)));
    auto five = PdfDocument::Open(dir / "five.pdf");
    EXPECT_EQ(five->AddPage(595, 842), 5);
    EXPECT_EQ(five->PageCount(), 6);
    EXPECT_EQ(five->GetPageSize(5).Height, 842);
}

// An item type the drawing code does not know. The name it returns is what the error message must
// quote.
class UnknownItem final : public PdfPageItem {
public:
    std::string_view TypeName() const override { return "UnknownItem"; }

protected:
    bool SameMembers(const PdfPageItem&) const override { return true; }
};

TEST(PdfPageItems, DrawsTextAndRectanglesInPageSpace) {
    TempDir dir;
    // A turned page: items ignore the rotation and land where page space puts them.
    WriteFile(dir / "page.pdf", testing::MakePagesPdf({{"/MediaBox [0 0 612 792]", ""}}));
    auto document = PdfDocument::Open(dir / "page.pdf");
    // The rectangle starts at its lower left corner (100, 600) and is 200 wide and 100 high, so it
    // spans x 100 to 300 and y 600 to 700. The last three numbers are red, green and blue.
    const std::vector<PdfPageItemPtr> items = {
        std::make_shared<PdfRectangle>(100, 600, 200, 100, 255, 0, 0),
        std::make_shared<PdfText>("Quarterly", 100, 200, 24.0f, "Helvetica")};
    document->AddContent(0, items);
    document->AddText(0, "Second", 300, 100, 12.0f, "Times-Roman");
    SaveTo(*document, dir / "out.pdf");

    const auto words = BboxWords(dir / "out.pdf", 1);
    EXPECT_NEAR(FindWord(words, "Quarterly").XMin, 100, 0.5);
    EXPECT_NEAR(FindWord(words, "Second").XMin, 300, 0.5);
    RunToolChecked({"pdffonts", (dir / "out.pdf").string()});
    EXPECT_NE(RunToolChecked({"pdffonts", (dir / "out.pdf").string()}).find("Times-Roman"),
              std::string::npos);
    // The rectangle's centre (200, 650) is at pixel (200, 142) of a 72 dpi render, y downwards.
    const auto ppm = (Render(dir / "out.pdf", dir / "shot", 72), testing::ReadPpm(dir / "shot.ppm"));
    // Each pixel takes three bytes and rows run from the top: 792 - 650 = 142, so the offset is
    // (142 * 612 + 200) * 3 = 261312.
    const std::size_t at = (static_cast<std::size_t>(142) * ppm.Width + 200) * 3;
    EXPECT_EQ(ppm.Rgb[at], 255);
    EXPECT_EQ(ppm.Rgb[at + 1], 0);
    EXPECT_EQ(ppm.Rgb[at + 2], 0);

    // Separate objects with equal members compare equal, so equality goes by value; the next line
    // changes only the font name, which must be enough to tell two texts apart.
    EXPECT_EQ(PdfRectangle(1, 2, 3, 4, 5, 6, 7), PdfRectangle(1, 2, 3, 4, 5, 6, 7));
    EXPECT_FALSE(PdfText("a", 1, 2, 3, "Helvetica") == PdfText("a", 1, 2, 3, "Courier"));
}

TEST(PdfPageItems, FailuresNameTheItemAndAnEmptyListChangesNothingVisible) {
    TempDir dir;
    WriteFile(dir / "page.pdf",
              testing::MakePagesPdf({{"/MediaBox [0 0 612 792]", "BT /F1 12 Tf 72 700 Td (Kept) Tj ET"}}));
    auto document = PdfDocument::Open(dir / "page.pdf");
    try {
        document->AddText(0, "x", 1, 1, 12, "NoSuchFont");
        ADD_FAILURE() << "an unknown font was used";
    } catch (const PdfException& error) {
        EXPECT_EQ(error.Error(), PdfError::Unknown);
        EXPECT_STREQ(error.what(), "Font \"NoSuchFont\" is not available.");
    }
    try {
        // The message must carry the item's TypeName, and the exception is an ArgumentException:
        // the caller passed something unusable, as opposed to a failure in the document.
        const std::vector<PdfPageItemPtr> items = {std::make_shared<UnknownItem>()};
        document->AddContent(0, items);
        ADD_FAILURE() << "an unknown item was drawn";
    } catch (const ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Unsupported page item UnknownItem.");
        EXPECT_EQ(error.ParamName(), "item");
    }
    // A null entry inside the list is reported with its own exception type, and index 3 on the
    // next line lies past the document's single page.
    const std::vector<PdfPageItemPtr> missing = {nullptr};
    EXPECT_THROW(document->AddContent(0, missing), ArgumentNullException);
    EXPECT_THROW(document->AddRectangle(3, 0, 0, 1, 1, 0, 0, 0), PdfException);

    // This comes last on purpose of order: the same document has been through every refused call
    // above, so the comparison below also shows that none of them left a visible mark.
    document->AddContent(0, std::vector<PdfPageItemPtr>{});
    SaveTo(*document, dir / "out.pdf");
    EXPECT_EQ(Render(dir / "out.pdf", dir / "after"), Render(dir / "page.pdf", dir / "before"));
    EXPECT_EQ(testing::PageText(dir / "out.pdf", 1), "Kept");
}

}  // namespace
}  // namespace vantle::pdfengine
