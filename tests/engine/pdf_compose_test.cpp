// Composing documents from page plans, plans carried out in place (also on a signed file), and page imports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "common/json.h"
#include "engine/engine_fixtures.h"
#include "engine/native/pdfium.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "engine/worker/pdf_composer.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::PageText;
using testing::QpdfView;
using testing::SaveTo;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Pages whose only text is their name, with extra page entries, and a catalog with extra entries.
std::string MakeNamedPdf(const std::vector<std::pair<std::string, std::string>>& pages,
                         const std::string& catalogExtra = {}) {
    testing::PdfBuilder pdf;
    // The catalog and the page tree get their object numbers before their content exists: each
    // page names the tree as its /Parent, while the tree's /Kids and /Count are complete only
    // after the loop.
    const int catalog = pdf.Reserve();
    const int tree = pdf.Reserve();
    const int font =
        pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (const auto& [name, entries] : pages) {
        // The name goes into a PDF literal string as it is, so it must hold no unbalanced
        // parentheses or backslashes. The text starts at 72, 300, which lies inside both page
        // sizes used below, 612 x 792 and 400 x 500.
        const int content = pdf.AddStream("", "BT /F1 24 Tf 72 300 Td (" + name + ") Tj ET");
        // The entries are pasted into the page dictionary unchanged. Each page has to bring its
        // own /MediaBox, because the tree holds none to inherit.
        kids += std::to_string(pdf.Add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R " + entries +
                                       " /Resources << /Font << /F1 " + std::to_string(font) +
                                       " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>")) +
                " 0 R ";
    }
    pdf.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R " + catalogExtra + " >>");
    return pdf.Build(catalog);
}

// Source 0: Alpha1 to Alpha3 on Letter, the third turned three quarters, with viewer preferences.
// Source 1: Beta1 and Beta2 on 400 x 500, the second turned a quarter.
struct Sources {
    // Declared first, so it is destroyed last: the documents opened from the folder are closed
    // before the folder object goes.
    TempDir Dir;
    std::unique_ptr<PdfDocument> First;
    std::unique_ptr<PdfDocument> Second;

    Sources() {
        WriteFile(Dir / "alpha.pdf",
                  MakeNamedPdf({{"Alpha1", "/MediaBox [0 0 612 792]"},
                                {"Alpha2", "/MediaBox [0 0 612 792]"},
                                {"Alpha3", "/MediaBox [0 0 612 792] /Rotate 270"}},
                               "/ViewerPreferences << /HideToolbar true /Direction /R2L >>"));
        WriteFile(Dir / "beta.pdf", MakeNamedPdf({{"Beta1", "/MediaBox [0 0 400 500]"},
                                                  {"Beta2", "/MediaBox [0 0 400 500] /Rotate 90"}}));
        First = PdfDocument::Open(Dir / "alpha.pdf");
        Second = PdfDocument::Open(Dir / "beta.pdf");
    }
};

// The engine's page text follows the library's reading order, which may put a page's digits before its
// letters; the letters are what tell the pages apart.
std::string Letters(std::string text) {
    // Sorting the characters makes the order the library chose irrelevant: "Alpha1" and "1Alpha"
    // both become "1Aahlp". The expected text has to pass through here too, and a page with the
    // wrong digit still differs.
    std::sort(text.begin(), text.end());
    return text;
}

// What one page of a result must be: its text ("" for a blank page), rotation and media box size.
struct ExpectedPage {
    std::string Text;
    // The /Rotate of the result in degrees: the page's own turn plus the planned one.
    int Rotate;
    // Width and height are those of the unturned media box, so a page at 90 or 270 keeps them
    // unswapped.
    double Width;
    double Height;
};

// Each plan is composed, saved and then read back with qpdf and pdftotext, so the engine does not
// judge its own output.
TEST(PdfCompose, PlansBuildTheirPagesInOrder) {
    using P = PdfPagePlan;
    const auto turned = [](std::int32_t source, std::int32_t page, std::int32_t turns) {
        return P{source, page, turns, 0, 0};
    };
    // A side is expected to be held between 3 and 14400 points: 1 becomes 3 and 20000 becomes
    // 14400, as -5 and a NaN both become 3 in the same case. The quarter turn set here must leave
    // no /Rotate on the blank page.
    P turnedBlank = P::BlankPage(1, 20000);
    turnedBlank.QuarterTurns = 1;
    struct Case {
        std::string Name;
        bool WithSources;
        std::vector<PdfPagePlan> Plan;
        std::vector<ExpectedPage> Pages;
    };
    // Turns add up modulo 4. Alpha1 has 0 - 1, which gives 270; Alpha3 has 3 + 5 = 8, which gives
    // 0; Beta2 has 1 + 2 = 3, which gives 270; Beta1 has 0 + 4, which gives 0.
    const std::vector<Case> cases{
        {"runs across two sources",
         true,
         {{0, 2}, {0, 0}, {0, 1}, {1, 0}, {0, 0}},
         {{"Alpha3", 270, 612, 792},
          {"Alpha1", 0, 612, 792},
          {"Alpha2", 0, 612, 792},
          {"Beta1", 0, 400, 500},
          {"Alpha1", 0, 612, 792}}},
        {"blank pages clamped and never turned",
         false,
         {turnedBlank, P::BlankPage(100, 200), P::BlankPage(-5, std::nan(""))},
         {{"", 0, 3, 14400}, {"", 0, 100, 200}, {"", 0, 3, 3}}},
        {"blank pages between runs",
         true,
         {{1, 1}, P::BlankPage(200, 300), {1, 0}},
         {{"Beta2", 90, 400, 500}, {"", 0, 200, 300}, {"Beta1", 0, 400, 500}}},
        {"turns -1 and 5 added to the page's own",
         true,
         {turned(0, 0, -1), turned(0, 2, 5), turned(1, 1, 2), turned(1, 0, 4)},
         {{"Alpha1", 270, 612, 792},
          {"Alpha3", 0, 612, 792},
          {"Beta2", 270, 400, 500},
          {"Beta1", 0, 400, 500}}},
        {"a page named twice",
         true,
         {{1, 0}, {1, 0}, {0, 1}},
         {{"Beta1", 0, 400, 500}, {"Beta1", 0, 400, 500}, {"Alpha2", 0, 612, 792}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Opened anew for every case, so the checks at the end of the loop see what this one
        // compose did to the sources.
        Sources sources;
        std::vector<PdfDocument*> list;
        // Without sources the list stays empty, which a plan of nothing but blank pages must
        // accept.
        if (c.WithSources) list = {sources.First.get(), sources.Second.get()};
        auto composed = PdfDocument::Compose(list, c.Plan);
        const auto path = sources.Dir / "composed.pdf";
        SaveTo(*composed, path);

        const QpdfView view(path);
        // Stops the test on a mismatch, because the loop below runs over the file's pages and uses
        // the same index into the expected ones.
        ASSERT_EQ(view.PageCount(), static_cast<int>(c.Pages.size()));
        for (int i = 0; i < view.PageCount(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            const ExpectedPage& expected = c.Pages[static_cast<std::size_t>(i)];
            EXPECT_EQ(view.Rotate(i), expected.Rotate);
            const std::vector<double> box = view.MediaBox(i);
            // Four numbers are required before box[3] is read.
            ASSERT_EQ(box.size(), 4u);
            // The box holds two corners, so the size is their difference and the origin does not
            // matter.
            EXPECT_NEAR(box[2] - box[0], expected.Width, 0.01);
            EXPECT_NEAR(box[3] - box[1], expected.Height, 0.01);
            // PageText counts pages from 1, the view from 0.
            EXPECT_EQ(PageText(path, i + 1), expected.Text);
        }
        // Source 0's viewer preferences, and none without sources.
        const Json preferences = view.Catalog().contains("/ViewerPreferences")
                                     ? view.Resolve(view.Catalog().at("/ViewerPreferences"))
                                     : Json();
        if (c.WithSources) {
            ASSERT_TRUE(preferences.is_object());
            // The defaults differ from the expected values, so a missing entry fails here instead
            // of throwing. qpdf writes a PDF name with its slash, hence "/R2L".
            EXPECT_EQ(preferences.value("/HideToolbar", false), true);
            EXPECT_EQ(preferences.value("/Direction", ""), "/R2L");
        } else {
            EXPECT_TRUE(preferences.is_null());
        }
        // The sources are not changed and stay usable.
        EXPECT_EQ(sources.First->PageCount(), 3);
        // Index 2 is Alpha3, whose /Rotate 270 is three quarter turns.
        EXPECT_EQ(sources.First->GetPageGeometry(2).Turns, 3);
        EXPECT_EQ(Letters(sources.Second->GetPageText(0)), Letters("Beta1"));
    }
}

TEST(PdfCompose, RefusesBadPlansWithTheirMessages) {
    Sources sources;
    const std::vector<PdfDocument*> list{sources.First.get(), sources.Second.get()};
    struct Case {
        std::vector<PdfPagePlan> Plan;
        std::string Message;
        // Says which exception the case expects: PdfException for a missing page,
        // ArgumentException for any other fault in the plan.
        bool PageMissing;
    };
    // Messages count pages from 1 while plans count from 0: index 3 in the three-page source is
    // reported as page 4, and index -1 as page 0. In that plan the first two entries are valid, so
    // the later ones must be checked too. The last plan is one page over the limit.
    const std::vector<Case> cases{
        {{}, "A document needs at least one page.", false},
        {{{0, 0}, {-2, 0}}, "Unknown source -2.", false},
        {{{2, 0}}, "Unknown source 2.", false},
        {{{1, 1}, {0, 1}, {0, 3}}, "Page 4 does not exist.", true},
        {{{1, -1}}, "Page 0 does not exist.", true},
        {std::vector<PdfPagePlan>(PdfDocument::MaxComposedPages + 1, PdfPagePlan::BlankPage(10, 10)),
         "At most 100000 pages can be composed.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        // A plan that composes after all reaches ADD_FAILURE. Each handler first checks that the
        // case was meant to end in its kind of exception, so the right message under the wrong
        // type still fails.
        try {
            PdfDocument::Compose(list, c.Plan);
            ADD_FAILURE() << "composed";
        } catch (const PdfException& e) {
            EXPECT_TRUE(c.PageMissing);
            EXPECT_EQ(e.Error(), PdfError::PageNotFound);
            EXPECT_STREQ(e.what(), c.Message.c_str());
        } catch (const ArgumentException& e) {
            EXPECT_FALSE(c.PageMissing);
            EXPECT_EQ(e.ParamName(), "plan");
            EXPECT_STREQ(e.what(), c.Message.c_str());
        }
    }
    // The plan names only source 0, yet the null second source must be refused: the whole list is
    // checked, not just the sources in use.
    const std::vector<PdfDocument*> withNull{sources.First.get(), nullptr};
    const std::vector<PdfPagePlan> plan{{0, 0}};
    EXPECT_THROW(PdfDocument::Compose(withNull, plan), ArgumentNullException);
    // A failed compose leaves the lock free and the sources as they were.
    EXPECT_EQ(sources.First->PageCount(), 3);
}

TEST(PdfCompose, TakesTheMostPagesAPlanMayName) {
    Sources sources;
    const std::vector<PdfDocument*> list{sources.First.get()};
    // Every entry names page 2 of the source, and the last is then replaced by a blank page. The
    // plan is exactly at the limit, the largest that must still be accepted.
    std::vector<PdfPagePlan> plan(PdfDocument::MaxComposedPages, PdfPagePlan{0, 1});
    plan.back() = PdfPagePlan::BlankPage(300, 400);
    auto composed = PdfDocument::Compose(list, plan);
    EXPECT_EQ(composed->PageCount(), PdfDocument::MaxComposedPages);
    // The last copy of Alpha2 stands just before the blank page, so these two lines check the end
    // of the longest plan, where a lost or shifted page would show.
    EXPECT_EQ(Letters(composed->GetPageText(PdfDocument::MaxComposedPages - 2)), Letters("Alpha2"));
    EXPECT_EQ(composed->GetPageSize(PdfDocument::MaxComposedPages - 1), (PdfPageSize{300, 400}));
}

// Records which library calls change a document.
class ChangeRecorder : public native::PdfiumCallObserver {
public:
    // There is one observer for the whole library. The destructor clears it and does not put back
    // an earlier one, so two recorders must not overlap.
    ChangeRecorder() { native::Pdfium::SetCallObserver(this); }
    ~ChangeRecorder() override { native::Pdfium::SetCallObserver(nullptr); }
    void Entering(const char* name) override {
        // Just the calls named here are recorded; reading calls pass unnoticed. If carrying out a
        // plan comes to use another changing call, it has to be added, or the tests that expect no
        // calls would miss it.
        static const std::set<std::string> changing{"FPDFPage_Delete", "FPDF_MovePages",
                                                    "FPDFPage_SetRotation", "FPDF_ImportPagesByIndex",
                                                    "FPDFPage_New"};
        if (changing.contains(name)) Calls.push_back(name);
    }
    // Recording on entry is enough, and it also counts a changing call that fails.
    void Left(const char*) override {}
    std::vector<std::string> Calls;
};

TEST(PdfComposeInPlace, DeletesMovesAndTurnsPages) {
    Sources sources;
    // Alpha3 comes first with 270 + 90 = 360, so 0 degrees; Alpha1 follows with 0 - 90, so 270.
    // Alpha2 is not named and is therefore deleted.
    const std::vector<PdfPagePlan> plan{{0, 2, 1, 0, 0}, {0, 0, -1, 0, 0}};
    ASSERT_TRUE(sources.First->TryApplyPlanInPlace(plan));
    const auto path = sources.Dir / "in-place.pdf";
    SaveTo(*sources.First, path);
    const QpdfView view(path);
    ASSERT_EQ(view.PageCount(), 2);
    EXPECT_EQ(PageText(path, 1), "Alpha3");
    EXPECT_EQ(view.Rotate(0), 0);
    EXPECT_EQ(PageText(path, 2), "Alpha1");
    EXPECT_EQ(view.Rotate(1), 270);
}

TEST(PdfComposeInPlace, RefusesPlansThatDoNotOnlyDeleteMoveAndTurn) {
    const std::vector<std::pair<std::string, std::vector<PdfPagePlan>>> cases{
        {"empty", {}},
        {"a page named twice", {{0, 0}, {0, 1}, {0, 0}}},
        {"another source", {{0, 0}, {1, 0}}},
        {"a blank page", {{0, 0}, PdfPagePlan::BlankPage(100, 100)}},
        {"a page past the end", {{0, 0}, {0, 3}}},
        {"a negative page", {{0, -1}}},
    };
    // One document serves all the cases, since a refused plan must leave it as it was. The checks
    // after the loop confirm that.
    Sources sources;
    for (const auto& [name, plan] : cases) {
        SCOPED_TRACE(name);
        // Made inside the loop so that each case starts with an empty list, and after the sources
        // are open so that opening them is not recorded.
        ChangeRecorder recorder;
        EXPECT_FALSE(sources.First->TryApplyPlanInPlace(plan));
        // Returning false is not enough: the plan has to be refused before its first change, as a
        // half-applied one would leave the document altered.
        EXPECT_TRUE(recorder.Calls.empty());
    }
    EXPECT_EQ(sources.First->PageCount(), 3);
    EXPECT_EQ(Letters(sources.First->GetPageText(2)), Letters("Alpha3"));
}

TEST(PdfComposeInPlace, KeepsADocumentPlannedAsItIsUntouched) {
    Sources sources;
    // Four quarter turns are a full turn, so this plan asks for nothing new. It must succeed
    // without a single changing call.
    const std::vector<PdfPagePlan> plan{{0, 0}, {0, 1, 4, 0, 0}, {0, 2}};
    ChangeRecorder recorder;
    EXPECT_TRUE(sources.First->TryApplyPlanInPlace(plan));
    EXPECT_TRUE(recorder.Calls.empty());
}

TEST(PdfComposeInPlace, ASignedFileStaysValidAfterATurnAndAStamp) {
    TempDir dir;
    WriteFile(dir / "plain.pdf",
              MakeNamedPdf({{"First", "/MediaBox [0 0 612 792]"}, {"Second", "/MediaBox [0 0 612 792]"}}));
    // A self-signed certificate in a fresh NSS database, for pdfsig to sign with.
    const std::string db = "sql:" + (dir / "nss").string();
    std::filesystem::create_directory(dir / "nss");
    // A failed ASSERT leaves only this lambda, not the test: the later steps still run, and the
    // check of signed.pdf below is what stops it.
    const auto run = [](const std::vector<std::string>& arguments) {
        const auto result = RunTool(arguments);
        ASSERT_EQ(result.exitCode, 0) << arguments.front() << ": " << result.output;
    };
    // -nodes leaves the key unencrypted, so the next openssl step needs no passphrase for it.
    run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", (dir / "key.pem").string(),
         "-out", (dir / "cert.pem").string(), "-days", "2", "-subj", "/CN=Folvary Test"});
    // pk12util takes the key and the certificate together from a PKCS #12 file. The name given
    // here becomes the nickname that pdfsig's -nick looks up.
    run({"openssl", "pkcs12", "-export", "-inkey", (dir / "key.pem").string(), "-in",
         (dir / "cert.pem").string(), "-out", (dir / "cert.p12").string(), "-passout", "pass:secret", "-name",
         "folvary"});
    // The database must exist before the import, and its empty password keeps the later tools from
    // asking for one.
    run({"certutil", "-N", "-d", db, "--empty-password"});
    run({"pk12util", "-i", (dir / "cert.p12").string(), "-d", db, "-W", "secret"});
    run({"pdfsig", "-add-signature", "-nssdir", db, "-nick", "folvary", (dir / "plain.pdf").string(),
         (dir / "signed.pdf").string()});
    // Decided by the line about the signature alone, so what pdfsig says of the self-signed
    // certificate plays no part.
    const auto signatureValid = [&](const std::filesystem::path& path) {
        const auto result = RunTool({"pdfsig", "-nssdir", db, path.string()});
        return result.output.find("Signature Validation: Signature is Valid.") != std::string::npos;
    };
    // The file has to be valid before the edits, or the same check afterwards would prove nothing
    // about them.
    ASSERT_TRUE(signatureValid(dir / "signed.pdf"));

    auto document = PdfDocument::Open(dir / "signed.pdf");
    ASSERT_EQ(document->SignatureCount(), 1);
    // Naming a page twice needs copies: such a plan is composed, not carried out in place.
    const std::vector<PdfPagePlan> twice{{0, 0}, {0, 0}, {0, 1}};
    // The refusal must also leave the document fit for the next plan, which is applied to the same
    // object.
    EXPECT_FALSE(document->TryApplyPlanInPlace(twice));
    const std::vector<PdfPagePlan> turn{{0, 0, 1, 0, 0}, {0, 1}};
    ASSERT_TRUE(document->TryApplyPlanInPlace(turn));
    // The stamp goes on index 1, the second page, and {n} is expected to come out there as 1, not
    // 2.
    auto stamp = std::make_shared<PdfTextStampEdit>(std::vector<std::int32_t>{1});
    stamp->Template = "Approved {n}";
    const std::vector<std::shared_ptr<const PdfPageEdit>> edits{stamp};
    document->Apply(edits);
    const auto path = dir / "changed.pdf";
    // The update must be incremental: a full rewrite would move or change the bytes the signature
    // covers.
    SaveTo(*document, path, true);
    document.reset();

    // The second pdfsig run happens only when the expectation fails, to show its output.
    EXPECT_TRUE(signatureValid(path)) << RunTool({"pdfsig", "-nssdir", db, path.string()}).output;
    const auto check = RunTool({"qpdf", "--check", path.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(testing::PdfinfoBoxes(path, 1).Rotate, 90);
    EXPECT_EQ(PageText(path, 2), "Second Approved 1");
    // The original bytes are still the start of the file: the change was appended.
    const std::string signedBytes = vantle::testing::ReadFile(dir / "signed.pdf");
    // substr stops at the end of a shorter file, so a truncated result compares unequal instead of
    // throwing.
    EXPECT_EQ(vantle::testing::ReadFile(path).substr(0, signedBytes.size()), signedBytes);
}

TEST(PdfImportPages, InsertsARangeOrEverythingAndNamesARangeItCannotImport) {
    Sources sources;
    // The range keeps its written order, so "3,1" puts Alpha3 before Alpha1, both at index 0,
    // ahead of the Beta pages.
    sources.Second->ImportPages(sources.First.get(), "3,1", 0);
    // Without a range or a position the whole source is appended: 2 + 2 + 3 pages make the seven
    // expected.
    sources.Second->ImportPages(sources.First.get());
    const std::vector<std::string> expected{"Alpha3", "Alpha1", "Beta1", "Beta2",
                                            "Alpha1", "Alpha2", "Alpha3"};
    ASSERT_EQ(sources.Second->PageCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        EXPECT_EQ(Letters(sources.Second->GetPageText(i)), Letters(expected[static_cast<std::size_t>(i)]));
    }
    try {
        // The source has three pages, so "9" names none of them; the message quotes the range as
        // it was given.
        sources.Second->ImportPages(sources.First.get(), "9");
        ADD_FAILURE() << "imported";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::PageNotFound);
        EXPECT_STREQ(e.what(), "Could not import pages \"9\".");
    }
    EXPECT_THROW(sources.Second->ImportPages(nullptr), ArgumentNullException);
    EXPECT_EQ(sources.First->PageCount(), 3);
}

// Two pages whose cross-reference table is damaged where a number should stand (the reader of our own
// refuses it, the library rebuilds the table) and whose first page refers to an object that is not there, so
// that a full save finds something to restore and nothing to restore it from.
std::string DamagedPdf() {
    // The builder is given seven objects here, so the reference to object 40 leads nowhere.
    std::string pdf = MakeNamedPdf(
        {{"Alpha1", "/MediaBox [0 0 612 792] /PieceInfo 40 0 R"}, {"Alpha2", "/MediaBox [0 0 612 792]"}});
    // A table entry is a ten-digit offset, a space, a five-digit generation, a space and a letter.
    // Object 0 is free with generation 65535, so the first match is an object in use, and the
    // offset is the ten bytes before it.
    const std::size_t entry = pdf.find(" 00000 n", pdf.find("\nxref\n"));
    // Ten bytes replace ten, three times three and one, so everything after them keeps its place
    // and the offset is the sole damage to the table.
    pdf.replace(entry - 10, 10, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD?");
    return pdf;
}

TEST(PdfComposer, FilesTheLibraryRepairedSaveAfterEveryEdit) {
    TempDir dir;
    WriteFile(dir / "damaged.pdf", DamagedPdf());
    auto source = PdfDocument::Open(dir / "damaged.pdf");
    // Two pages show that the library got past the damaged table; the cases below depend on it.
    ASSERT_EQ(source->PageCount(), 2);
    auto mark = std::make_shared<PdfMark>();
    mark->Id = "m1";
    mark->Kind = PdfMarkKind::Note;
    mark->Left = 72, mark->Bottom = 600, mark->Right = 90, mark->Top = 618;
    // The edit is for index 1, and its rectangle, 60 to 300 by 290 to 330, takes in the text that
    // starts at 72, 300. Alpha2 must therefore vanish, while Alpha1 at the same place on the other
    // page stays.
    const std::shared_ptr<const PdfPageEdit> redact =
        std::make_shared<PdfRedactEdit>(1, std::vector<PdfRect>{{60, 290, 300, 330}}, 0u);
    struct Case {
        const char* Name;
        std::vector<PdfPagePlan> Plan;
        std::vector<std::shared_ptr<const PdfPageEdit>> Edits;
        std::vector<std::string> Pages;  // the text of each page of the result
    } cases[] = {
        {"turn", {{0, 0, 1}, {0, 1}}, {}, {"Alpha1", "Alpha2"}},
        {"delete", {{0, 1}}, {}, {"Alpha2"}},
        {"reorder", {{0, 1}, {0, 0}}, {}, {"Alpha2", "Alpha1"}},
        {"mark", {{0, 0}, {0, 1}}, {std::make_shared<PdfMarkEdit>(mark)}, {"Alpha1", "Alpha2"}},
        {"redact", {{0, 0}, {0, 1}}, {redact}, {"Alpha1", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PdfDocument* const sources[] = {source.get()};
        PdfComposed composed;
        // An exception is reported under the case's name and the loop goes on, so one failing edit
        // does not hide the others.
        try {
            composed = PdfComposer::Compose(sources, c.Plan, c.Edits);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        WriteFile(dir / "out.pdf", composed.Bytes);
        EXPECT_EQ(composed.Pages, static_cast<int>(c.Pages.size()));
        // qpdf exits with 0 only when it has neither errors nor warnings, so the source's damage
        // must not be carried into the result.
        EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "out.pdf").string()}).exitCode, 0);
        for (std::size_t page = 0; page < c.Pages.size(); ++page)
            EXPECT_EQ(PageText(dir / "out.pdf", static_cast<int>(page) + 1), c.Pages[page]);
    }
}

// A form: the text field "name", its value held by the parent field, with a widget on each page; a combo box
// on page 1; default appearance and resources in the form.
std::string FormPdf(const std::string& value) {
    testing::PdfBuilder pdf;
    const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    // Pages, widgets and the text field refer to each other, so the numbers of the pages and the
    // field are reserved first and their dictionaries set once the widgets exist.
    const int catalog = pdf.Reserve();
    const int tree = pdf.Reserve();
    const int first = pdf.Reserve();
    const int second = pdf.Reserve();
    const int helv = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int name = pdf.Reserve();
    // The two widgets carry no /T or /V of their own; name and value come from the parent. A copy
    // of a page must bring that parent along, or its widget would lose both.
    const int onFirst = pdf.Add("<< /Type /Annot /Subtype /Widget /Parent " + ref(name) +
                                " /Rect [72 600 272 620] /P " + ref(first) + " >>");
    const int onSecond = pdf.Add("<< /Type /Annot /Subtype /Widget /Parent " + ref(name) +
                                 " /Rect [72 600 272 620] /P " + ref(second) + " >>");
    pdf.Set(name,
            "<< /FT /Tx /T (name) /V (" + value + ") /Kids [" + ref(onFirst) + " " + ref(onSecond) + "] >>");
    // Field and widget in one dictionary, unlike the text field above. The flag 131072 is 2 to the
    // power 17, which makes a choice field a combo box.
    const int combo = pdf.Add(
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (choice) /V (Two) "
        "/Opt [(One) (Two)] /Rect [72 500 272 520] /P " +
        ref(first) + " >>");
    // An annotation that is no field: it belongs in the page's /Annots but not in the form's
    // /Fields.
    const int link = pdf.Add(
        "<< /Type /Annot /Subtype /Link /Rect [72 400 200 420] /A << /S /URI /URI "
        "(https://example.com/) >> >>");
    const auto page = [&](int number, const std::string& text, const std::string& annotations) {
        pdf.Set(number, "<< /Type /Page /Parent " + ref(tree) +
                            " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(helv) +
                            " >> >> /Contents " +
                            ref(pdf.AddStream("", "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET")) +
                            " /Annots [" + annotations + "] >>");
    };
    page(first, "Form1", ref(onFirst) + " " + ref(combo) + " " + ref(link));
    page(second, "Form2", ref(onSecond));
    pdf.Set(tree, "<< /Type /Pages /Kids [" + ref(first) + " " + ref(second) + "] /Count 2 >>");
    // /Fields names the parent field, not its widgets. /DA refers to the font as /Helv, which only
    // the form's own /DR defines, so a new document needs both entries.
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /AcroForm << /Fields [" + ref(name) + " " +
                         ref(combo) + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " + ref(helv) +
                         " >> >> /NeedAppearances true >> >>");
    return pdf.Build(catalog);
}

// The form as qpdf reads it: each field's full name with its value and the page of its widget.
std::multiset<std::string> QpdfFields(const std::filesystem::path& path) {
    const Json form =
        ParseJson(RunToolChecked({"qpdf", "--json", "--json-key=acroform", path.string()})).at("acroform");
    // qpdf lists a field once for each widget, so a field shown on two pages gives two entries.
    // The value is dumped as JSON and keeps its quotes and qpdf's "u:" mark for text, as in
    // name="u:Filled"@1.
    std::multiset<std::string> fields;
    for (const Json& field : form.at("fields"))
        fields.insert(field.at("fullname").get<std::string>() + "=" + field.at("value").dump() + "@" +
                      field.at("pageposfrom1").dump());
    return fields;
}

TEST(PdfComposer, FormsGoWithThePagesOfNewDocuments) {
    TempDir dir;
    WriteFile(dir / "form.pdf", FormPdf("Filled"));
    WriteFile(dir / "other.pdf", FormPdf("Other"));
    auto form = PdfDocument::Open(dir / "form.pdf");
    auto other = PdfDocument::Open(dir / "other.pdf");
    // A widget goes with its page: with page 1 alone the one on page 2 is gone, and a blank page
    // in between moves it to page 3. A second copy, or a field of the same name from another
    // document, is renamed name+1, so that each keeps its own value, as "Filled" and "Other" show.
    struct Case {
        const char* Name;
        std::vector<PdfPagePlan> Plan;
        std::multiset<std::string> Fields;
    } cases[] = {
        {"a blank page after page 1",
         {{0, 0}, PdfPagePlan::BlankPage(300, 300)},
         {R"(name="u:Filled"@1)", R"(choice="u:Two"@1)"}},
        {"both pages and a blank one",
         {{0, 0}, PdfPagePlan::BlankPage(300, 300), {0, 1}},
         {R"(name="u:Filled"@1)", R"(name="u:Filled"@3)", R"(choice="u:Two"@1)"}},
        {"page 2 twice", {{0, 1}, {0, 1}}, {R"(name="u:Filled"@1)", R"(name+1="u:Filled"@2)"}},
        {"a second document", {{0, 1}, {1, 1}}, {R"(name="u:Filled"@1)", R"(name+1="u:Other"@2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PdfDocument* const sources[] = {form.get(), other.get()};
        // The second document is passed only when the last entry of the plan names it, so a new
        // case that uses source 1 has to end with it.
        const PdfComposed composed =
            PdfComposer::Compose(std::span(sources, c.Plan.back().Source == 1 ? 2 : 1), c.Plan, {});
        WriteFile(dir / "out.pdf", composed.Bytes);
        EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "out.pdf").string()}).exitCode, 0);
        EXPECT_EQ(QpdfFields(dir / "out.pdf"), c.Fields);
        const QpdfView view(dir / "out.pdf");
        // at() throws when the catalog has no /AcroForm, which fails the test; Resolve takes the
        // entry whether it is direct or a reference.
        const Json acroForm = view.Resolve(view.Catalog().at("/AcroForm"));
        EXPECT_EQ(acroForm.at("/NeedAppearances"), true);
        // The fields' default appearance names a font the form's resources hold.
        auto result = PdfDocument::Open(dir / "out.pdf");
        // The engine has to count one field per widget, as qpdf does: three for both pages and a
        // blank one.
        EXPECT_EQ(result->GetFormFields().size(), c.Fields.size());
        EXPECT_TRUE(result->HasForm());
        // The link stands on the source's page 1 only, so the first page of the result has it in
        // the two cases that start with index 0 and not in the two that start with index 1.
        EXPECT_EQ(result->GetLinks(0).size(), c.Plan.front().Page == 0 ? 1u : 0u);  // the link as before
    }
}

}  // namespace
}  // namespace vantle::pdfengine
