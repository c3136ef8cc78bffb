/*
 * Checks how PdfDocument reads text: the text of a page, a box for each character, and search with
 * its rectangles. The tests write small PDFs into a temporary folder, open them and compare the
 * results with positions known from the content or with what pdftotext extracts. Text and boxes
 * are tied together by position, one box per code point, so lengths are compared in code points
 * and not in bytes. Typeset manuals from the fixtures and a page recognised by tesseract bring in
 * text whose exact form can't be spelled out here, so there the comparison is a share of common
 * words.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <stop_token>

#include "common/utf.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::MakePagesPdf;
using testing::MakeTextPdf;
using testing::RunTool;
using testing::TextPage;
using testing::Words;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// The engine counts pages from 0 and pdftotext from 1, so page 2 here becomes "-f 3 -l 3". The
// final "-" sends the text to standard output instead of a file.
std::string PopplerPageText(const std::filesystem::path& path, int page) {
    const std::string number = std::to_string(page + 1);
    return RunTool({"pdftotext", "-f", number, "-l", number, path.string(), "-"}).output;
}

// The plain words of a text: lower-case runs of two or more ASCII letters, after a word broken at a line end
// ("concatena-" + "tion", which the library marks with U+FFFE) is joined again. Formulas and symbols, where
// the two extractors legitimately differ, drop out.
std::vector<std::string> PlainWords(std::string text) {
    // The marker U+FFFE is three bytes in UTF-8. Each round erases at least those three, so
    // searching again from the start comes to an end.
    for (std::size_t at; (at = text.find("\xEF\xBF\xBE")) != std::string::npos;) {
        // The line break behind the marker goes too, or the word would still be in two parts:
        // "concatena", marker, CR, LF, "tion" becomes "concatenation".
        std::size_t end = at + 3;
        while (end < text.size() && (text[end] == '\r' || text[end] == '\n')) ++end;
        text.erase(at, end - at);
    }
    std::vector<std::string> words;
    for (const std::string& word : Words(text)) {
        // Punctuation is cut from both ends before the word is judged, so "dog." counts as "dog".
        // The casts to unsigned char are needed because the ctype functions are undefined for
        // negative values, which UTF-8 bytes can be in a signed char.
        std::size_t begin = 0;
        std::size_t end = word.size();
        while (begin < end && !std::isalnum(static_cast<unsigned char>(word[begin]))) ++begin;
        while (end > begin && !std::isalnum(static_cast<unsigned char>(word[end - 1]))) --end;
        std::string core = word.substr(begin, end - begin);
        // One odd character inside drops the whole word: "2nd" and "don't" are left out, and so is
        // a single letter such as "a". In the default C locale the bytes of an accented letter
        // aren't letters, so "crème" drops out while "Café" has been trimmed to "Caf" and stays.
        if (core.size() < 2 || !std::all_of(core.begin(), core.end(), [](char c) {
                return std::isalpha(static_cast<unsigned char>(c));
            }))
            continue;
        std::transform(core.begin(), core.end(), core.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        words.push_back(core);
    }
    return words;
}

// Share of poppler's plain words that our text holds as well (as a multiset).
double SharedWords(const std::string& ours, const std::string& poppler) {
    std::map<std::string, int> counts;
    for (const std::string& word : PlainWords(ours)) ++counts[word];
    const std::vector<std::string> theirs = PlainWords(poppler);
    // With no words from poppler there is nothing to divide by: the share is 1 if our text has no
    // plain words either, and 0 if it has some.
    if (theirs.empty()) return PlainWords(ours).empty() ? 1.0 : 0.0;
    int shared = 0;
    for (const std::string& word : theirs) {
        // Each of our words can be matched once. If ours is "the dog" and theirs "the the dog",
        // the second "the" finds a count of 0 and the share is 2/3. Extra words on our side don't
        // lower the share.
        if (counts[word] > 0) {
            --counts[word];
            ++shared;
        }
    }
    return static_cast<double>(shared) / static_cast<double>(theirs.size());
}

// Counts what the box list is measured against. NextCodePoint moves the position on by the bytes
// it read, so "é" takes two bytes but adds one.
std::size_t CodePoints(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) NextCodePoint(text, at);
    return count;
}

// Other tests depend on these counts. Ignoring case, "sample" occurs four times on page 0 (twice
// as "Sample", once as "SAMPLE", once as "sample") and once each on pages 1 and 3, six in all.
// Page 2 has no text on purpose. A changed line here means changed expectations in the search and
// cancellation tests.
const std::vector<TextPage> kSample{
    {{"The quick brown fox jumps over the lazy dog.", "Sample text, second line: Sample SAMPLE sample.",
      "Caf\xE9 cr\xE8me br\xFBl\xE9" /* WinAnsi */}},
    {{"Page two holds one more sample."}},
    {{}},
    {{"A sample at the end."}},
};

TEST(PdfDocumentText, PageTextAgreesWithPdftotextOnWords) {
    TempDir dir;
    WriteFile(dir / "sample.pdf", MakeTextPdf(kSample));
    std::vector<std::filesystem::path> files{dir / "sample.pdf"};
    for (const auto& doc : testing::TypesetManualPdfs()) files.push_back(doc);
    for (const auto& path : files) {
        auto document = PdfDocument::Open(path);
        // Four pages take in the whole sample and keep the run over the manuals short.
        const int pages = std::min(document->PageCount(), 4);
        for (int page = 0; page < pages; ++page) {
            SCOPED_TRACE(path.filename().string() + " page " + std::to_string(page + 1));
            const std::string ours = document->GetPageText(page);
            const std::string poppler = PopplerPageText(path, page);
            // The first file is the plain sample, where both extractors must give the same words
            // in the same order. For the manuals, formulas and symbols may differ, so more than
            // nine tenths of the plain words is enough.
            if (path == files.front()) {
                EXPECT_EQ(Words(ours), Words(poppler));
            } else {
                EXPECT_GT(SharedWords(ours, poppler), 0.9) << ours << "\n----\n" << poppler;
            }
        }
    }
    auto document = PdfDocument::Open(dir / "sample.pdf");
    EXPECT_EQ(document->GetPageText(2), "");
    // The sample stores these accents as single WinAnsi bytes, and the text must come out as
    // UTF-8: E9 in the file is C3 A9 here.
    EXPECT_NE(document->GetPageText(0).find("Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"),
              std::string::npos);
}

TEST(PdfDocumentText, CharactersHaveOneBoxEachInsideThePage) {
    TempDir dir;
    WriteFile(dir / "sample.pdf", MakeTextPdf(kSample));
    auto document = PdfDocument::Open(dir / "sample.pdf");
    const PdfPageText characters = document->GetPageCharacters(0);
    EXPECT_EQ(characters.Text, document->GetPageText(0));
    // This has to stop the test on failure, because the loop below steps through boxes and
    // characters together and would run past the end of the text if there were more boxes.
    ASSERT_EQ(characters.Boxes.size(), CodePoints(characters.Text));
    std::size_t at = 0;
    for (const PdfRect& box : characters.Boxes) {
        const char32_t c = NextCodePoint(characters.Text, at);
        if (c == U'\r' || c == U'\n') {
            EXPECT_EQ(box, PdfRect{}) << "a generated line break has no box";
        } else if (c != U' ') {
            EXPECT_GT(box.Width(), 0);
            EXPECT_GT(box.Height(), 0);
            // The line starts at x = 72, and one point is allowed for a glyph that reaches
            // slightly left of its origin. The first baseline is at 720 and the other lines lie
            // below it, so 600 to 740 holds the three of them.
            EXPECT_GE(box.Left, 72 - 1);
            EXPECT_LE(box.Right, 612);
            EXPECT_GE(box.Bottom, 600);
            EXPECT_LE(box.Top, 740);
        }
    }
    // The first character sits at the text origin (72, 720): its box starts there and straddles the baseline.
    EXPECT_NEAR(characters.Boxes[0].Left, 72, 1.5);
    EXPECT_LT(characters.Boxes[0].Bottom, 720);
    EXPECT_GT(characters.Boxes[0].Top, 720);
    EXPECT_EQ(document->GetPageCharacters(2), PdfPageText::Empty());
    // Typeset pages (ligatures, kerning, generated spaces and line breaks) keep one box per character too,
    // and a record read into again holds exactly the new page.
    PdfPageText reused{"stale text", std::vector<PdfRect>(5000, PdfRect{1, 2, 3, 4})};
    for (const auto& manual : testing::TypesetManualPdfs()) {
        auto typeset = PdfDocument::Open(manual);
        // The pages are read out of order into one record that starts with 5000 stale boxes, so
        // anything left from a longer page would make it differ from the fresh one. The manuals
        // need at least three pages for this.
        for (int page : {0, 2, 1}) {
            SCOPED_TRACE(manual.filename().string() + " page " + std::to_string(page + 1));
            const PdfPageText text = typeset->GetPageCharacters(page);
            EXPECT_EQ(text.Text, typeset->GetPageText(page));
            EXPECT_EQ(text.Boxes.size(), CodePoints(text.Text));
            EXPECT_GT(text.Boxes.size(), 100u);
            typeset->GetPageCharacters(page, reused);
            EXPECT_EQ(reused, text);
        }
    }
    // Reading a page without text must empty the record as well, not leave the last manual page in
    // it.
    document->GetPageCharacters(2, reused);
    EXPECT_EQ(reused, PdfPageText::Empty());
}

// A show string holding NUL and control characters: the library's text call leaves some of them out, which
// must not shift the boxes of the characters after them. Each letter is drawn at a known place.
TEST(PdfDocumentText, ControlCharactersKeepTextAndBoxesInStep) {
    TempDir dir;
    // Octal escapes of the PDF string syntax: NUL, U+0001, U+0002, tab, carriage return.
    const std::string content =
        "BT /F1 12 Tf 100 700 Td (A) Tj 100 0 Td (\\000\\001\\002\\000) Tj 100 0 Td (B\\011C\\015D) Tj "
        "100 0 Td (E\\000) Tj ET";
    WriteFile(dir / "controls.pdf", MakePagesPdf({{"/MediaBox [0 0 612 792]", content}}));
    auto document = PdfDocument::Open(dir / "controls.pdf");
    const PdfPageText characters = document->GetPageCharacters(0);
    EXPECT_EQ(characters.Text, document->GetPageText(0));
    EXPECT_EQ(characters.Text.find('\0'), std::string::npos);
    ASSERT_EQ(characters.Boxes.size(), CodePoints(characters.Text));
    // Each Td moves relative to the one before, so the strings start at x = 100, 200 (control
    // characters only), 300 and 400. C and D aren't listed, since their places depend on how far
    // the tab and the carriage return advance.
    const std::map<char, double> drawnAt{{'A', 100}, {'B', 300}, {'E', 400}};
    std::map<char, int> seen;
    // The byte index is used as the box index too, which is right only while each character of
    // this text is a single byte in UTF-8.
    for (std::size_t index = 0; index < characters.Text.size(); ++index) {
        const char c = characters.Text[index];
        if (!drawnAt.contains(c)) continue;
        ++seen[c];
        SCOPED_TRACE(std::string(1, c));
        EXPECT_NEAR(characters.Boxes[index].Left, drawnAt.at(c), 2.0);
        EXPECT_NEAR(characters.Boxes[index].Bottom, 700, 4.0);
    }
    // The loop skips what it doesn't look for, so a lost letter would go unnoticed without this
    // count. It also catches a letter that appears twice.
    EXPECT_EQ(seen, (std::map<char, int>{{'A', 1}, {'B', 1}, {'E', 1}})) << characters.Text;
    // The letters in between follow B on its line, each right of the one before.
    const std::size_t b = characters.Text.find('B');
    const std::size_t c = characters.Text.find('C');
    const std::size_t d = characters.Text.find('D');
    // A letter that isn't found gives npos, the largest value. That makes b < c or c < d false for
    // B and C, but D has nothing after it and needs its own check.
    ASSERT_TRUE(b < c && c < d && d != std::string::npos) << characters.Text;
    EXPECT_LT(characters.Boxes[b].Left, characters.Boxes[c].Left);
    EXPECT_LT(characters.Boxes[c].Left, characters.Boxes[d].Left);
    EXPECT_LT(characters.Boxes[d].Left, 400);
}

TEST(PdfDocumentSearch, FindsEveryOccurrenceWithItsBoxes) {
    TempDir dir;
    WriteFile(dir / "sample.pdf", MakeTextPdf(kSample));
    auto document = PdfDocument::Open(dir / "sample.pdf");
    struct Case {
        std::string Query;
        bool MatchCase;
        // One entry for each hit, in the order the hits are returned, so a page with four hits is
        // listed four times.
        std::vector<int> Pages;
    };
    const std::vector<Case> cases{
        {"sample", false, {0, 0, 0, 0, 1, 3}},
        {"sample", true, {0, 1, 3}},
        {"Sample", true, {0, 0}},
        {"SAMPLE", true, {0}},
        {"caf\xC3\xA9", false, {0}},
        {"absent", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Query + (c.MatchCase ? " (case)" : ""));
        const PdfSearchResult result = document->Search(c.Query, c.MatchCase);
        EXPECT_FALSE(result.Truncated);
        std::vector<int> pages;
        for (const PdfSearchHit& hit : result.Hits) {
            pages.push_back(hit.Page);
            // The queries here each lie within one line, so a hit has a single rectangle. The
            // comparison of places further down relies on that when it reads Rects[0].
            ASSERT_EQ(hit.Rects.size(), 1u);
            // One line of 12-point Helvetica, about as wide as the query's letters.
            const PdfRect& rect = hit.Rects[0];
            // Half the type size is taken as the average letter width. For "sample" that is 6 * 12
            // * 0.5 = 36 points, give or take 24.
            EXPECT_NEAR(rect.Width(), (static_cast<double>(CodePoints(c.Query)) * 12 * 0.5), 12 * 2.0);
            EXPECT_GT(rect.Height(), 6);
            EXPECT_LT(rect.Height(), 20);
        }
        EXPECT_EQ(pages, c.Pages);
        // Hits on one page are distinct places.
        for (std::size_t a = 0; a < result.Hits.size(); ++a) {
            for (std::size_t b = a + 1; b < result.Hits.size(); ++b) {
                if (result.Hits[a].Page != result.Hits[b].Page) continue;
                const PdfRect& x = result.Hits[a].Rects[0];
                const PdfRect& y = result.Hits[b].Rects[0];
                // Two rectangles are apart if one ends before the other begins, either sideways or
                // in height. Touching edges still count as apart.
                EXPECT_TRUE(x.Right <= y.Left || y.Right <= x.Left || x.Top <= y.Bottom || y.Top <= x.Bottom);
            }
        }
    }
    EXPECT_EQ(document->Search("", false), PdfSearchResult{});
}

TEST(PdfDocumentSearch, HitOnTwoLinesHasTwoRectanglesAndAWideGapOne) {
    TempDir dir;
    WriteFile(dir / "layout.pdf",
              MakePagesPdf({{"/MediaBox [0 0 612 792]",
                             "BT /F1 12 Tf 72 700 Td (left) Tj 360 0 Td (right) Tj ET "
                             "BT /F1 12 Tf 72 600 Td (split across) Tj 0 -16 Td (lines here) Tj ET"}}));
    auto document = PdfDocument::Open(dir / "layout.pdf");
    // "right" starts at 72 + 360 = 432 on the same baseline. Neither string contains a space, so
    // the query depends on the one that extraction puts into the gap, and the single rectangle
    // must reach across it.
    const PdfSearchResult gap = document->Search("left right", false);
    ASSERT_EQ(gap.Hits.size(), 1u);
    ASSERT_EQ(gap.Hits[0].Rects.size(), 1u);
    EXPECT_NEAR(gap.Hits[0].Rects[0].Left, 72, 1.5);
    EXPECT_GT(gap.Hits[0].Rects[0].Right, 432);

    const std::string text = document->GetPageText(0);
    const std::size_t across = text.find("across");
    ASSERT_NE(across, std::string::npos);
    // The query is the text as the library extracts it, line break included.
    const std::string query = text.substr(across, text.find("lines") + 5 - across);
    const PdfSearchResult split = document->Search(query, true);
    ASSERT_EQ(split.Hits.size(), 1u) << query;
    ASSERT_EQ(split.Hits[0].Rects.size(), 2u);
    // The baselines are 600 and 584, 16 points apart, so the first rectangle must be the one on
    // the upper line.
    EXPECT_GT(split.Hits[0].Rects[0].Bottom, split.Hits[0].Rects[1].Bottom + 10);
}

TEST(PdfDocumentSearch, StopsAtTheHitLimit) {
    TempDir dir;
    // 2500 occurrences of "ab" per page, 50 lines of 50 words in 4-point type.
    TextPage dense;
    // Small type keeps the page from overflowing: 50 lines at a distance of 5 points take 250
    // points of height.
    dense.FontSize = 4;
    dense.Leading = 5;
    std::string line;
    for (int i = 0; i < 50; ++i) line += "ab ";
    dense.Lines.assign(50, line);
    WriteFile(dir / "two.pdf", MakeTextPdf({dense, dense}));
    WriteFile(dir / "three.pdf", MakeTextPdf({dense, dense, dense}));
    WriteFile(dir / "one.pdf", MakeTextPdf({dense}));

    // Two pages hold 2 * 2500 = 5000 occurrences, exactly the limit. Truncated is set by reaching
    // the limit, even though no further occurrence exists.
    const PdfSearchResult exact = PdfDocument::Open(dir / "two.pdf")->Search("ab", false);
    EXPECT_EQ(exact.Hits.size(), 5000u);
    EXPECT_TRUE(exact.Truncated);
    const PdfSearchResult more = PdfDocument::Open(dir / "three.pdf")->Search("ab", false);
    EXPECT_EQ(more.Hits.size(), 5000u);
    EXPECT_TRUE(more.Truncated);
    // Pages 0 and 1 use up the limit, so the third page adds no hit.
    EXPECT_EQ(more.Hits.back().Page, 1);
    const PdfSearchResult fewer = PdfDocument::Open(dir / "one.pdf")->Search("ab", false);
    EXPECT_EQ(fewer.Hits.size(), 2500u);
    EXPECT_FALSE(fewer.Truncated);
}

TEST(PdfDocumentSearch, CancellationIsCheckedBeforeEachPage) {
    TempDir dir;
    WriteFile(dir / "sample.pdf", MakeTextPdf(kSample));
    auto document = PdfDocument::Open(dir / "sample.pdf");
    std::stop_source source;
    // The stop is requested before the search begins, so it must throw although the pages hold
    // matches.
    source.request_stop();
    EXPECT_THROW(document->Search("sample", false, source.get_token()), OperationCanceledException);
    // The lock was released: the document keeps working.
    EXPECT_EQ(document->Search("sample", false).Hits.size(), 6u);
}

TEST(PdfDocumentText, ScannedPageWithoutTextLayerHasNoText) {
    TempDir dir;
    // A page that is only a picture (an 8 x 8 grey image drawn over the page).
    const std::string image =
        "q 612 0 0 792 0 0 cm BI /W 8 /H 8 /CS /G /BPC 8 ID\n" + std::string(64, '\x80') + "\nEI Q";
    WriteFile(dir / "scan.pdf", MakePagesPdf({{"/MediaBox [0 0 612 792]", image}}));
    auto document = PdfDocument::Open(dir / "scan.pdf");
    EXPECT_EQ(document->GetPageText(0), "");
    EXPECT_EQ(document->GetPageCharacters(0), PdfPageText::Empty());
    EXPECT_TRUE(document->Search("a", false).Hits.empty());
    // The picture fills the 612 x 792 page, drawn here at about a tenth of its size. The byte
    // looked at is the blue of column 30, row 40, at offset (40 * 61 + 30) * 4 = 9880, with rows
    // following each other without padding.
    const auto pixels = document->RenderBgra(0, 61, 79, 0);
    EXPECT_NEAR(pixels[(40 * 61 + 30) * 4], 0x80, 2);
}

TEST(PdfDocumentText, OcrOutputOfARenderedPageReadsBack) {
    TempDir dir;
    // A small page keeps the recognition quick.
    WriteFile(dir / "source.pdf",
              MakePagesPdf({{"/MediaBox [0 0 420 110]",
                             "BT /F1 24 Tf 36 TL 20 70 Td (Folvary reads recognised text) Tj T* "
                             "(from a scanned page.) Tj ET"}}));
    ASSERT_EQ(RunTool({"pdftoppm", "-r", "150", "-png", "-singlefile", (dir / "source.pdf").string(),
                       (dir / "page").string()})
                  .exitCode,
              0);
    // Tesseract is told the same 150 dots per inch that pdftoppm used, so the picture's pixels are
    // turned back into the right page size.
    const auto ocr =
        RunTool({"tesseract", (dir / "page.png").string(), (dir / "scanned").string(), "-l", "eng", "--dpi",
                 "150", "pdf"});
    ASSERT_EQ(ocr.exitCode, 0) << ocr.output;
    auto document = PdfDocument::Open(dir / "scanned.pdf");
    ASSERT_EQ(document->PageCount(), 1);
    const std::string text = document->GetPageText(0);
    // Both sides read the text layer that tesseract wrote, so a misrecognised word doesn't count
    // against the engine. The search for "scanned" below is what needs the recognition itself to
    // have worked.
    EXPECT_GT(SharedWords(text, PopplerPageText(dir / "scanned.pdf", 0)), 0.95) << text;
    EXPECT_NE(text.find("scanned"), std::string::npos) << text;
    const PdfSearchResult hits = document->Search("recognised", false);
    ASSERT_EQ(hits.Hits.size(), 1u);
    // The picture is rendered: the page is not blank.
    const PdfPageSize size = document->GetPageSize(0);
    const auto pixels =
        document->RenderBgra(0, static_cast<int>(size.Width), static_cast<int>(size.Height), 0);
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b < 128; }));
}

}  // namespace
}  // namespace vantle::pdfengine
