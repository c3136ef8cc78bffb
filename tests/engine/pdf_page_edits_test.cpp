// Applying page edits: the dispatch by record type, the page walk, stamp numbering and the records.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine_fixtures.h"
#include "engine/internal/page_edits.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::PageText;
using testing::SaveTo;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

using Edits = std::vector<std::shared_ptr<const PdfPageEdit>>;

// A document of `count` empty Letter pages, opened from a file.
std::unique_ptr<PdfDocument> OpenBlankPages(const TempDir& dir, int count) {
    // The file stays in the temporary directory after opening, so a test can open it again and
    // compare it with what was saved.
    WriteFile(dir / "pages.pdf", testing::MakePagesPdf(std::vector<testing::RawPage>(count)));
    return PdfDocument::Open(dir / "pages.pdf");
}

// Page numbers in the list count from 0. The default template prints the number the engine gave
// the stamp, so the text found on a page shows at which step of the walk it was reached.
std::shared_ptr<PdfTextStampEdit> NumberStamp(std::vector<std::int32_t> pages, std::string text = "No{n}") {
    auto stamp = std::make_shared<PdfTextStampEdit>(std::move(pages));
    stamp->Template = std::move(text);
    return stamp;
}

// The texts of every page after saving.
std::vector<std::string> SavedTexts(PdfDocument& document, const TempDir& dir) {
    // Saving goes to a second file, which leaves pages.pdf as it was made.
    SaveTo(document, dir / "saved.pdf");
    std::vector<std::string> texts;
    // PageText counts pages from 1, while the edits and the returned vector count from 0, so page
    // 1 ends up in texts[0].
    for (int page = 1; page <= document.PageCount(); ++page)
        texts.push_back(PageText(dir / "saved.pdf", page));
    return texts;
}

// Two properties are pinned together: a repeated page gets one stamp and uses up one number, and
// numbering follows the list, not the page order. In {2, 2, 0}, page index 2 is therefore No1 and
// page index 0 is No2.
TEST(PdfPageEdits, WalksEachDistinctPageOnceInListOrderAndNumbersStampsThatWay) {
    TempDir dir;
    auto document = OpenBlankPages(dir, 10);
    auto ofTotal = NumberStamp({4, 2, 9}, "{n} / {total}");
    // Page index 2 carries both stamps. Placing this one at the top keeps it apart from the first,
    // and the expected text has it in front.
    ofTotal->Position = StampPosition::TopCenter;
    document->Apply(Edits{NumberStamp({2, 2, 0}), ofTotal});
    const std::vector<std::string> texts = SavedTexts(*document, dir);
    EXPECT_EQ(texts[0], "No2");
    EXPECT_EQ(texts[1], "");
    // The counter starts again for each edit: in {4, 2, 9} index 2 comes second, hence "2". The
    // total is the page count of the document, 10, not the three pages stamped.
    EXPECT_EQ(texts[2], "2 / 10 No1");
    EXPECT_EQ(texts[4], "1 / 10");
    EXPECT_EQ(texts[9], "3 / 10");
}

// Apply does not roll back. Of {0, 7, 1}, index 0 is stamped, index 7 throws in a document of five
// pages, and index 1 is not reached.
TEST(PdfPageEdits, StopsAtAMissingPageAfterChangingTheOnesBefore) {
    TempDir dir;
    auto document = OpenBlankPages(dir, 5);
    try {
        document->Apply(Edits{NumberStamp({0, 7, 1})});
        // Reached only if nothing was thrown. The try block is used in place of EXPECT_THROW
        // because the error code and the message are checked too.
        ADD_FAILURE() << "applied";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::PageNotFound);
        // Messages name pages from 1, so index 7 is reported as page 8.
        EXPECT_STREQ(e.what(), "Page 8 does not exist.");
    }
    // A negative index is refused in the same way as one past the end.
    EXPECT_THROW(document->Apply(Edits{NumberStamp({-1})}), PdfException);
    const std::vector<std::string> texts = SavedTexts(*document, dir);
    EXPECT_EQ(texts[0], "No1");
    EXPECT_EQ(texts[1], "");
    // The user's file is never what changes.
    auto original = PdfDocument::Open(dir / "pages.pdf");
    EXPECT_EQ(original->GetPageText(0), "");
}

// A record of a kind this engine does not apply.
class PdfFieldCreateEdit final : public PdfPageEdit {
public:
    // It lists a page that exists, so the refusal comes from its type and not from an empty or bad
    // page list.
    PdfFieldCreateEdit() : PdfPageEdit({0}) {}
    // This is the name that the exception message quotes.
    std::string_view TypeName() const override { return "PdfFieldCreateEdit"; }

protected:
    // The class adds no fields, so there is nothing here that could differ.
    bool SameMembers(const PdfPageEdit&) const override { return true; }
};

// Records that are passed over have to be told apart from records that are refused: the first kind
// leaves the document alone without an error, the second throws.
TEST(PdfPageEdits, PassesOverHiddenInformationAndRefusesUnknownKinds) {
    TempDir dir;
    auto document = OpenBlankPages(dir, 2);
    auto noPages = std::make_shared<PdfCropEdit>(std::vector<std::int32_t>{});
    noPages->Left = 1000;  // would fail on any page
    // Neither record changes a page here, and the crop is harmless only because its list is empty:
    // the walk never gets to check its margin against a page.
    document->Apply(Edits{std::make_shared<PdfRemoveHiddenEdit>(), noPages});
    EXPECT_EQ(document->GetPageGeometry(0), PdfPageGeometry::Plain(612, 792));

    try {
        // Records are dispatched one after the other, not checked up front. The first stamp is
        // therefore applied before the unknown record throws, and the last one is never reached,
        // which gives {"No1", ""} below.
        document->Apply(Edits{NumberStamp({0}), std::make_shared<PdfFieldCreateEdit>(), NumberStamp({1})});
        ADD_FAILURE() << "applied";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Unknown edit PdfFieldCreateEdit.");
        EXPECT_EQ(e.ParamName(), "edits");
    }
    // An empty pointer in the list has its own exception type, separate from that for an unknown
    // kind.
    EXPECT_THROW(document->Apply(Edits{nullptr}), ArgumentNullException);
    const std::vector<std::string> texts = SavedTexts(*document, dir);
    EXPECT_EQ(texts, (std::vector<std::string>{"No1", ""}));
}

// The order matters because text put in by one placeholder can hold another. The file name is
// inserted before the date is resolved, so the {date} inside it is filled in as well. Names are
// case-sensitive, and whatever does not match stays as written.
TEST(PdfPageEdits, ResolvesPlaceholdersInOrder) {
    struct Case {
        std::string Template;
        std::int32_t Number;
        std::string Expected;
    };
    const std::vector<Case> cases{
        {"{n} / {total}", 5, "5 / 10"},
        {"{n}{n}", -1, "-1-1"},
        {"{N} {Total} {n", 0, "{N} {Total} {n"},
        {"{file} on {date}", 3, "report 2026-12-17.pdf on 2026-12-17"},
        {"{{n}}", 7, "{7}"},
        {"", 1, ""},
    };
    PdfTextStampEdit stamp({0});
    stamp.FileName = "report {date}.pdf";
    stamp.Date = "2026-12-17";
    for (const Case& c : cases) {
        // One stamp serves all cases, and only its template changes between them.
        stamp.Template = c.Template;
        EXPECT_EQ(Resolve(stamp, c.Number, 10), c.Expected) << c.Template;
    }
}

// The cases sit on the edges of the accepted set: printable ASCII, the Latin-1 characters from
// U+00A0 to U+00FF, and some typographic ones such as the euro sign and curly quotes. U+0100 is
// one past the Latin-1 end, and control characters are refused even where they are plain white
// space.
TEST(PdfPageEdits, TellsWhichTextsTheStandardFontDraws) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"", true},
        {"Page 1 of 9 ~", true},
        {"Caf\u00e9 \u00a0\u00ff", true},
        {"\u20ac \u201cquoted\u201d \u2014 \u0178 \u017e \u2122", true},
        {"tab\there", false},
        {"two\nlines", false},
        {"\u03a9", false},
        {"\u0100", false},
        {"\x7f", false},
        {"\xff", false},  // not UTF-8
        {"\U0001F600", false},
    };
    for (const auto& [text, stampable] : cases) EXPECT_EQ(IsStampable(text), stampable) << text;
}

// Page lists are compared by identity, not by content. A copied record shares the list of its
// source and can be equal to it, while a record built again from the same numbers cannot.
TEST(PdfPageEdits, RecordsCompareByTypeMembersAndPageListIdentity) {
    auto crop = std::make_shared<PdfCropEdit>(std::vector<std::int32_t>{1, 2});
    crop->Left = 10;
    PdfCropEdit copy = *crop;
    EXPECT_TRUE(copy == *crop);
    copy.Left = 11;
    EXPECT_FALSE(copy == *crop);
    // Built from an equal list, but not the same list.
    PdfCropEdit rebuilt({1, 2});
    rebuilt.Left = 10;
    EXPECT_FALSE(rebuilt == *crop);
    // Each constructor call makes a list of its own, so even two identical calls give unequal
    // records.
    EXPECT_FALSE(PdfResizeEdit({0}, 1, 2) == PdfResizeEdit({0}, 1, 2));
    // The constructor for a single page wraps its index in a list of one.
    EXPECT_EQ(*PdfAddTextEdit(4).Pages(), std::vector<std::int32_t>{4});
    EXPECT_TRUE(PdfRemoveHiddenEdit().Pages()->empty());

    EXPECT_EQ(PdfPagePlan::BlankPage(10, 20), (PdfPagePlan{PdfPagePlan::Blank, 0, 0, 10, 20}));
    // Under IEEE rules NaN differs from itself. Plans treat two NaN sizes as equal, so a plan
    // still equals its own copy.
    EXPECT_EQ(PdfPagePlan::BlankPage(std::nan(""), 1), PdfPagePlan::BlankPage(std::nan(""), 1));
    EXPECT_NE(PdfPagePlan::BlankPage(std::nan(""), 1), PdfPagePlan::BlankPage(0, 1));
    // The plans differ in their third field alone, which is enough to make them unequal.
    EXPECT_NE((PdfPagePlan{0, 1, 1, 0, 0}), (PdfPagePlan{0, 1, 5, 0, 0}));
}

// The suffixes are not uniform: Serif slants as Italic, the others as Oblique, and only plain
// Serif needs the ending Roman. A family outside the enum falls back to Helvetica but keeps its
// style.
TEST(PdfPageEdits, NamesTheStandardFontOfEachFamilyAndStyle) {
    const std::vector<std::tuple<PdfFontFamily, bool, bool, std::string>> cases{
        {PdfFontFamily::Sans, false, false, "Helvetica"},
        {PdfFontFamily::Sans, true, true, "Helvetica-BoldOblique"},
        {PdfFontFamily::Serif, false, false, "Times-Roman"},
        {PdfFontFamily::Serif, true, false, "Times-Bold"},
        {PdfFontFamily::Serif, false, true, "Times-Italic"},
        {PdfFontFamily::Serif, true, true, "Times-BoldItalic"},
        {PdfFontFamily::Mono, false, true, "Courier-Oblique"},
        {PdfFontFamily::Mono, true, false, "Courier-Bold"},
        {static_cast<PdfFontFamily>(7), false, true, "Helvetica-Oblique"},
    };
    for (const auto& [family, bold, italic, name] : cases) {
        PdfAddTextEdit edit(0);
        edit.Font = family;
        edit.Bold = bold;
        edit.Italic = italic;
        EXPECT_EQ(edit.FontName(), name);
    }
}

}  // namespace
}  // namespace vantle::pdfengine
