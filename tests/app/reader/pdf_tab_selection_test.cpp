// Text selection: presses and drags on the manuals through the real worker against poppler's words, lines and
// text; the operations on one page's characters over small hand-made texts; the page-text cache and overtaken
// extensions on a 1,000-page file.
#include <gtest/gtest.h>
#include <signal.h>

#include <QRectF>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "common/utf.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfPageText;
using pdfengine::PdfRect;
using pdfengine::testing::BboxWord;
using pdfengine::testing::MakeTextPdf;
using pdfengine::testing::PdfinfoBoxes;
using pdfengine::testing::TextPage;
using pdfengine::testing::ThirdPartyFixture;
using testing::OpenTab;
using testing::OpenTabFor;
using testing::WorkerProcesses;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;
using PageText = PdfTabViewModel::PageText;

// The cast matters because std::isspace is undefined for negative values, which the bytes of
// non-ASCII UTF-8 characters have where char is signed.
std::string WithoutWhiteSpace(const std::string& text) {
    std::string kept;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) kept.push_back(c);
    }
    return kept;
}

// Page text and pdftotext output space and break their lines differently, so comparisons drop
// white space on both sides.
std::string WithoutWhiteSpace(const QString& text) {
    return WithoutWhiteSpace(text.toStdString());
}

// A line of pdftotext -bbox-layout with its words: points, y down from the top of the page.
struct PopplerLine {
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    std::vector<BboxWord> Words;
};

std::string Unescaped(std::string text) {
    // The ampersand comes last, so that an escaped entity is undone only once: "&amp;lt;" becomes
    // "&lt;" and not "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        // Continues after the character just put in, so a replacement is not read again:
        // "&amp;amp;" ends as "&amp;".
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::strlen(entity), plain);
        }
    }
    return text;
}

// Reads the output line by line, relying on pdftotext to write each line tag and each word element
// on a text line of its own. Words are added to the line opened last.
std::vector<PopplerLine> PopplerLines(const fs::path& pdf, int pageNumber) {
    const std::string page = std::to_string(pageNumber);
    const std::string html = vantle::testing::RunToolChecked(
        {"pdftotext", "-bbox-layout", "-f", page, "-l", page, pdf.string(), "-"});
    // The leading space keeps the name from matching the end of a longer one. The 3 covers that
    // space, the equals sign and the opening quote: for xMin the number begins 7 characters after
    // the match. std::stod stops at the closing quote, and a missing attribute reads as 0.
    const auto attribute = [](const std::string& line, const std::string& name) {
        const std::size_t at = line.find(" " + name + "=\"");
        return at == std::string::npos ? 0.0 : std::stod(line.substr(at + name.size() + 3));
    };
    std::vector<PopplerLine> lines;
    std::istringstream in(html);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<line ") != std::string::npos) {
            lines.push_back({attribute(line, "xMin"),
                             attribute(line, "yMin"),
                             attribute(line, "xMax"),
                             attribute(line, "yMax"),
                             {}});
        } else if (const std::size_t open = line.find("<word ");
                   open != std::string::npos && !lines.empty()) {
            // Looks for the bracket from the tag's own position, so start is the first character
            // after the opening tag.
            const std::size_t start = line.find('>', open) + 1;
            lines.back().Words.push_back({Unescaped(line.substr(start, line.find("</word>") - start)),
                                          attribute(line, "xMin"), attribute(line, "yMin"),
                                          attribute(line, "xMax"), attribute(line, "yMax")});
        }
    }
    return lines;
}

// poppler's lines joined where they share a baseline (it puts a list's bullet in a block of its own), in
// reading order.
std::vector<PopplerLine> VisualLines(std::vector<PopplerLine> lines) {
    // A new entry is made when no earlier line overlaps enough, so the result keeps the order in
    // which poppler first mentions each line.
    std::vector<PopplerLine> joined;
    for (PopplerLine& line : lines) {
        const auto same = std::find_if(joined.begin(), joined.end(), [&](const PopplerLine& other) {
            // A line from 100 to 112 and a bullet from 102 to 110 overlap by 8, more than half of
            // the bullet's 8, and are joined. Lines from 100 to 112 and 114 to 126 give -2 and
            // stay apart.
            const double overlap = std::min(line.YMax, other.YMax) - std::max(line.YMin, other.YMin);
            return overlap > std::min(line.YMax - line.YMin, other.YMax - other.YMin) / 2;
        });
        if (same == joined.end()) {
            joined.push_back(std::move(line));
            continue;
        }
        // The box grows to enclose both parts, because the rectangles of a triple press are later
        // checked against the whole visual line.
        same->XMin = std::min(same->XMin, line.XMin);
        same->XMax = std::max(same->XMax, line.XMax);
        same->YMin = std::min(same->YMin, line.YMin);
        same->YMax = std::max(same->YMax, line.YMax);
        same->Words.insert(same->Words.end(), line.Words.begin(), line.Words.end());
        // poppler may list the bullet's block after the text it belongs to. The words are
        // therefore sorted from left to right after each join, and front and back can be taken as
        // the ends of the line.
        std::sort(same->Words.begin(), same->Words.end(),
                  [](const BboxWord& a, const BboxWord& b) { return a.XMin < b.XMin; });
    }
    return joined;
}

bool IsPlainWord(const std::string& word) {
    // poppler splits words at white space, while a double press also stops at punctuation: for
    // "end." the two would disagree. Only words of at least two ASCII letters or digits are
    // therefore compared.
    return word.size() >= 2 && std::all_of(word.begin(), word.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c));
           });
}

class PdfTabSelection : public ::testing::Test {
protected:
    // Waits for the client to finish while the worker processes and the directory it may still use
    // exist.
    void TearDown() override { WaitFor(DisposeAsync(client_)); }

    // The view point of a page-space point given as poppler measures it (from the top of the page).
    static QPointF ViewOf(const OpenTab& tab, int index, double height, double x, double yFromTop) {
        // poppler's y counts down from the top and the page's counts up: on a page 792 points
        // high, 100 from the top is 692. ToView then applies zoom and rotation.
        return tab->ToView(*tab.Page(index), x, height - yFromTop);
    }

    // One click places a caret, two select a word and three a line. The result tells whether a
    // selection began, which is false when no character is near enough.
    static bool Press(OpenTab& tab, int index, int clicks, QPointF at) {
        return WaitFor(tab->BeginSelectionAsync(tab.Page(index), clicks, at.x(), at.y()));
    }

    TempDir dir_;
    WorkerProcesses workers_;
    std::shared_ptr<PdfWorkerClient> client_ = PdfWorkerClient::Create(workers_.Starter());
};

// Presses the centre of each plain word and the first word of each whole line, with the page
// turned. The selected text must match poppler's, which tests the way from view to page
// coordinates together with the word and line rules.
TEST_F(PdfTabSelection, PressesOnTheManualsSelectPopplersWordsAndLines) {
    const struct {
        const char* manual;
        std::vector<int> pages;
    } cases[] = {
        {"debian/shared-mime-info-spec.pdf", {1, 2, 3, 4}},
        {"debian/fontconfig-user.pdf", {1, 3, 5}},
    };
    for (const auto& c : cases) {
        const fs::path manual = ThirdPartyFixture(c.manual);
        OpenTab tab = OpenTabFor(client_, manual);
        tab->SetViewport(1000, 800);
        // A quarter turn exchanges the axes, so a press that ignored the rotation would hit the
        // wrong character.
        tab->Rotate(1);
        for (const int number : c.pages) {
            SCOPED_TRACE(std::string(c.manual) + " page " + std::to_string(number));
            const int index = number - 1;
            const double height = PdfinfoBoxes(manual, number).Media.Top;
            int words = 0;
            int lines = 0;
            bool continued = false;
            for (const PopplerLine& line : VisualLines(PopplerLines(manual, number))) {
                ASSERT_FALSE(line.Words.empty());
                // A word hyphenated at the line's end joins the next line in the page text.
                const bool hyphenated = line.Words.back().Text.ends_with('-');
                // Both sides of a hyphenated break are left out of the triple press: the line that
                // ends in the hyphen and the one after it. This must be worked out before
                // continued is overwritten for the next line.
                const bool wholeLine = !hyphenated && !continued;
                continued = hyphenated;
                for (const BboxWord& word : line.Words) {
                    if (!IsPlainWord(word.Text)) continue;
                    const QPointF centre =
                        ViewOf(tab, index, height, (word.XMin + word.XMax) / 2, (word.YMin + word.YMax) / 2);
                    ASSERT_TRUE(Press(tab, index, 2, centre));
                    EXPECT_EQ(tab->SelectedText().toStdString(), word.Text);
                    ++words;
                }
                // Single words on such lines were still pressed above; only the comparison of the
                // whole line is skipped.
                if (!wholeLine) continue;
                const BboxWord& first = line.Words.front();
                const QPointF start =
                    ViewOf(tab, index, height, (first.XMin + first.XMax) / 2, (first.YMin + first.YMax) / 2);
                ASSERT_TRUE(Press(tab, index, 3, start));
                // The words are joined without spaces, to match the selected text once its white
                // space is taken out.
                std::string expected;
                for (const BboxWord& word : line.Words) expected += word.Text;
                EXPECT_EQ(WithoutWhiteSpace(tab->SelectedText()), expected);
                // Every rectangle lies on poppler's line.
                const QPointF a = ViewOf(tab, index, height, line.XMin, line.YMin);
                const QPointF b = ViewOf(tab, index, height, line.XMax, line.YMax);
                // With the page turned, a may lie to the right of or below b, which would give a
                // negative width or height; normalized puts the corners in order.
                const QRectF box = QRectF(a, b).normalized();
                const PageHighlightList& selection = *tab.Page(index)->Selection();
                ASSERT_GT(selection.Count(), 0);
                for (const PageHighlight& h : selection.Items()) {
                    EXPECT_TRUE(box.intersects(QRectF(h.Left, h.Top, h.Width, h.Height)));
                    // The current mark belongs to search hits. Selections use the same rectangle
                    // type and leave it unset.
                    EXPECT_FALSE(h.IsCurrent);
                }
                ++lines;
            }
            // Lower limits for the two counters, so that the test cannot pass because nearly
            // everything was skipped.
            EXPECT_GT(words, 50);
            EXPECT_GT(lines, 10);
        }
        EXPECT_TRUE(tab.reports->empty());
        tab.Dispose();
    }
}

TEST_F(PdfTabSelection, ADragFromPage2ToPage4GivesPopplersText) {
    const fs::path manual = ThirdPartyFixture("debian/shared-mime-info-spec.pdf");
    OpenTab tab = OpenTabFor(client_, manual);
    const auto second = WaitFor(tab->TextOfAsync(1));
    const auto fourth = WaitFor(tab->TextOfAsync(3));
    // Looks for the first character with a real box and requires it to be the very first, since
    // the anchor below is expected at index 0.
    const auto firstBox = std::find_if(second->Boxes.begin(), second->Boxes.end(),
                                       [](const PdfRect& box) { return box.Right > box.Left; });
    ASSERT_EQ(firstBox, second->Boxes.begin());
    const PdfRect& lastBox = fourth->Boxes.back();
    // The last character must have a box too: a trailing line break has none and could not be
    // aimed at.
    ASSERT_GT(lastBox.Right, lastBox.Left);

    // Half a point inside the left edge is in the character's left half, so the caret falls before
    // it. The target on page 4 is half a point inside the right edge for the opposite reason, so
    // its last character is included.
    const QPointF from =
        tab->ToView(*tab.Page(1), firstBox->Left + 0.5, (firstBox->Bottom + firstBox->Top) / 2);
    ASSERT_TRUE(Press(tab, 1, 1, from));
    EXPECT_EQ(tab->Anchor(), (PdfTabViewModel::TextPosition{1, 0}));
    EXPECT_TRUE(tab->IsSelecting());
    // Anchor and caret coincide after one press, so a selection is in progress but holds no text.
    EXPECT_FALSE(tab->HasTextSelection());
    const QPointF to = tab->ToView(*tab.Page(3), lastBox.Right - 0.5, (lastBox.Bottom + lastBox.Top) / 2);
    WaitFor(tab->ExtendSelectionAsync(tab.Page(3), to.x(), to.y()));
    EXPECT_EQ(tab->SelectionPages(), std::make_pair(1, 3));
    const std::string poppler =
        vantle::testing::RunToolChecked({"pdftotext", "-f", "2", "-l", "4", manual.string(), "-"});
    // pdftotext ends each page with a form feed, which counts as white space and so drops out of
    // the comparison.
    EXPECT_EQ(WithoutWhiteSpace(tab->SelectedText()), WithoutWhiteSpace(poppler));
    EXPECT_EQ(tab->SelectedText().count(u'\r'), 0);
    // Includes page 3, which the pointer never touched: extending from page 2 to page 4 must fill
    // in what lies between.
    for (int index = 1; index <= 3; ++index) EXPECT_GT(tab.Page(index)->Selection()->Count(), 10);

    // Dragging back above the anchor turns the selection round.
    const QPointF back = tab->ToView(*tab.Page(0), 0, 0);  // bottom-left corner of page 1
    WaitFor(tab->ExtendSelectionAsync(tab.Page(0), back.x(), back.y()));
    // The anchor stays before the first character of page 2, so that page is still an end of the
    // range but gives no characters and no rectangles. Page 4 is out of the range and must lose
    // its rectangles.
    EXPECT_EQ(tab->SelectionPages(), std::make_pair(0, 1));
    EXPECT_EQ(tab.Page(3)->Selection()->Count(), 0);
    EXPECT_EQ(tab.Page(1)->Selection()->Count(), 0);
    EXPECT_GT(tab.Page(0)->Selection()->Count(), 0);
    tab.Dispose();
}

// A hand-made page text: each character a box 6 pt wide and 10 pt high from x on the baseline, line breaks
// without a box.
struct Characters {
    PdfPageText text;

    // at counts bytes and is moved on by NextCodePoint, while one box is added per code point.
    // Add("ab", 100, 700) gives boxes from 100 to 106 and 106 to 112, both from 700 to 710.
    // Returning the object lets several lines be chained.
    Characters& Add(std::string_view utf8, double x, double bottom, double height = 10) {
        for (std::size_t at = 0; at < utf8.size();) {
            const char32_t c = NextCodePoint(utf8, at);
            AppendUtf8(text.Text, c);
            text.Boxes.push_back(c == U'\r' || c == U'\n' ? PdfRect{}
                                                          : PdfRect{x, bottom, x + 6, bottom + height});
            // Also advances past a line break, which takes up an index although it has an empty
            // box.
            x += 6;
        }
        return *this;
    }
    PageText Page() const { return PageText::From(text); }
};

// The centre lies inside the box, away from its neighbours, so looking it up should lead back to
// the same index.
double Middle(const PageText& text, int index, bool vertical) {
    const PdfRect& box = text.Boxes.at(static_cast<std::size_t>(index));
    return vertical ? (box.Bottom + box.Top) / 2 : (box.Left + box.Right) / 2;
}

TEST(PdfTabSelectionText, DoubleAndTriplePressesOnHandMadeTexts) {
    const PageText words =
        Characters().Add("don't it\u2019s well-known end. a\U0001D400b x_y", 100, 700).Page();
    // CR and LF are two characters here: the first line takes indexes 0 to 6, the second 7 to 12
    // with its single CR, and the last 13 and 14. Index 9 in the table is therefore the space in
    // "ef gh".
    const PageText lines =
        Characters().Add("ab cd\r\n", 100, 700).Add("ef gh\r", 100, 680).Add("ij", 100, 660).Page();
    const struct {
        const char* name;
        const PageText* text;
        int at;      // the character pressed
        int clicks;  // 2: word, 3: line
        const char* selected;
    } cases[] = {
        {"apostrophe", &words, 2, 2, "don't"},
        {"right single quotation mark", &words, 7, 2, "it\u2019s"},
        {"before a hyphen", &words, 12, 2, "well"},
        {"after a hyphen", &words, 17, 2, "known"},
        {"the hyphen itself", &words, 15, 2, "-"},
        {"a full stop", &words, 25, 2, "."},
        {"a supplementary-plane letter", &words, 28, 2, "a\U0001D400b"},
        {"low line", &words, 32, 2, "x_y"},
        {"line before CR LF", &lines, 1, 3, "ab cd"},
        {"line before CR", &lines, 9, 3, "ef gh"},
        {"last line", &lines, 14, 3, "ij"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageText& text = *c.text;
        const double x = Middle(text, c.at, false);
        const double y = Middle(text, c.at, true);
        const int under = PdfTabViewModel::CharAt(text, x, y);
        // If the lookup found another character, the word or line compared below would belong to
        // the wrong press.
        ASSERT_EQ(under, c.at);
        // The pair is a start and an end just past the last character: pressing index 2 in "don't"
        // gives 0 and 5. A line's range leaves out its break.
        const auto [start, end] =
            c.clicks == 2 ? PdfTabViewModel::WordAt(text, under) : PdfTabViewModel::LineAt(text, under);
        EXPECT_EQ(PdfTabViewModel::TextPart(text, start, end), QString::fromUtf8(c.selected));
    }
    // The supplementary-plane letter is one character with one box: indexes count code points.
    EXPECT_EQ(words.Length(), 34);
    // One box per code point is what lets an index into the text serve as an index into the boxes.
    EXPECT_EQ(words.Boxes.size(), 34u);
    // Line breaks become LF, whichever the page text had.
    EXPECT_EQ(PdfTabViewModel::TextPart(lines, 0, lines.Length()), "ab cd\nef gh\nij");
    // The range ends between the CR and the LF of the first break, and the CR alone still yields
    // one LF.
    EXPECT_EQ(PdfTabViewModel::TextPart(lines, 0, 6), "ab cd\n");
    // Outside the text.
    EXPECT_EQ(PdfTabViewModel::WordAt(words, 34), std::make_pair(0, 0));
    // An index before the text gives the same empty range as one past its end, so callers need no
    // check of their own.
    EXPECT_EQ(PdfTabViewModel::LineAt(lines, -1), std::make_pair(0, 0));
}

TEST(PdfTabSelectionText, CaretsRectanglesAndPagesWithoutText) {
    // Indexes 0 to 4 are "abcde", from x 100 to 130 and y 700 to 710. Indexes 5 to 7 are "fgh",
    // from 100 to 118 and 680 to 690. No break separates them, so 5 is both the end of the first
    // line and the start of the second.
    const PageText line = Characters().Add("abcde", 100, 700).Add("fgh", 100, 680).Page();
    // 30 points below the last line begins nothing; 20 points right of a line's end begins at its end.
    EXPECT_EQ(PdfTabViewModel::CaretAt(line, true, 112, 680 - 30), -1);
    // The flag tells the start of a selection from its extension. Extending has no distance limit,
    // so a drag far below still finds the nearest place: x 112 is the border between "g" and "h",
    // which is caret 7.
    EXPECT_EQ(PdfTabViewModel::CaretAt(line, false, 112, 680 - 30), 7);
    EXPECT_EQ(PdfTabViewModel::CaretAt(line, true, 130 + 20, 705), 5);
    // A double press there takes the character after the caret (here the next line's first).
    EXPECT_EQ(PdfTabViewModel::CharAt(line, 130 + 20, 705), 5);
    // Within a character, the nearer half decides the caret; the vertical distance weighs four times.
    EXPECT_EQ(PdfTabViewModel::CaretAt(line, true, 101, 705), 0);
    // "a" reaches from 100 to 106 with its middle at 103, so 101 gives the caret before it and 105
    // the one after it.
    EXPECT_EQ(PdfTabViewModel::CaretAt(line, true, 105, 705), 1);
    EXPECT_EQ(PdfTabViewModel::CaretAt(line, true, 95, 693), 5);  // 5 + 4 × 3 to "f", 5 + 4 × 7 to "a"

    // A superscript that overlaps its line by less than half the smaller height starts a rectangle of its
    // own.
    const PageText raised = Characters().Add("x", 100, 700).Add("2", 106, 707).Add(" y", 112, 700).Page();
    // The raised "2" covers 707 to 717 and shares 3 points with its neighbours, less than half of
    // 10. The "y" does not rejoin the first rectangle, since the raised one came in between, hence
    // three.
    EXPECT_EQ(PdfTabViewModel::LineRects(raised, 0, raised.Length()).size(), 3u);
    const PageText low = Characters().Add("x", 100, 700).Add("2", 106, 703).Add(" y", 112, 700).Page();
    const auto merged = PdfTabViewModel::LineRects(low, 0, low.Length());
    // At 703 the "2" shares 7 points with the line, so the three runs become one rectangle. Its
    // top is the superscript's 713, and its right edge is 124, where "y" ends.
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0], (PdfRect{100, 700, 124, 713}));
    EXPECT_EQ(PdfTabViewModel::LineRects(line, 0, line.Length()).size(), 2u);
    // The end of 100 is cut to the text's 8 characters. Starting at 3 leaves "de", from 118 to
    // 130, and the whole of "fgh".
    EXPECT_EQ(PdfTabViewModel::LineRects(line, 3, 100),
              (std::vector<PdfRect>{{118, 700, 130, 710}, {100, 680, 118, 690}}));

    // A page without text.
    const PageText none = PageText::From(PdfPageText::Empty());
    EXPECT_EQ(PdfTabViewModel::CaretAt(none, false, 0, 0), -1);
    EXPECT_EQ(PdfTabViewModel::CharAt(none, 0, 0), -1);
    EXPECT_EQ(PdfTabViewModel::WordAt(none, 0), std::make_pair(0, 0));
    EXPECT_TRUE(PdfTabViewModel::LineRects(none, 0, 10).empty());
    // Characters without a box are never chosen.
    const PageText boxless = Characters().Add("\r\n", 100, 700).Page();
    EXPECT_EQ(PdfTabViewModel::CaretAt(boxless, false, 100, 700), -1);

    // The library's mark for a line-end hyphen reads as a hyphen; a box too many is dropped.
    PdfPageText marked = Characters().Add("dis\uFFFE\r\ntance", 100, 700).text;
    marked.Boxes.push_back({});
    const PageText hyphen = PageText::From(marked);
    EXPECT_EQ(hyphen.Boxes.size(), hyphen.Text.size());
    // Two changes meet here: the mark is read as a hyphen, and the CR LF after it becomes a single
    // LF.
    EXPECT_EQ(PdfTabViewModel::TextPart(hyphen, 0, hyphen.Length()), "dis-\ntance");

    // Marks and joiners occur inside words. If they did not count as word characters, a double
    // press would stop in the middle of an accented or joined word.
    EXPECT_TRUE(PdfTabViewModel::IsWordChar(U'\u0301'));   // combining acute accent
    EXPECT_TRUE(PdfTabViewModel::IsWordChar(U'\u0663'));   // Arabic-Indic digit three
    EXPECT_TRUE(PdfTabViewModel::IsWordChar(U'\u200D'));   // zero-width joiner
    EXPECT_TRUE(PdfTabViewModel::IsWordChar(U'\u02B0'));   // modifier letter
    EXPECT_FALSE(PdfTabViewModel::IsWordChar(U'\u00B2'));  // superscript two: no decimal digit
    EXPECT_FALSE(PdfTabViewModel::IsWordChar(U'-'));
    EXPECT_FALSE(PdfTabViewModel::IsWordChar(U' '));
}

TEST_F(PdfTabSelection, SelectingOnASmallDocument) {
    // Two lines, a page without text, one more line.
    WriteFile(dir_ / "small.pdf",
              MakeTextPdf({TextPage{{"alpha beta", "gamma delta"}}, TextPage{{}}, TextPage{{"omega"}}}));
    OpenTab tab = OpenTabFor(client_, dir_ / "small.pdf");
    const auto text = WaitFor(tab->TextOfAsync(0));
    const std::u32string& t = text->Text;
    // Searched for instead of written as a number, because its index depends on how many
    // characters the page text uses for the line break.
    const int gamma = static_cast<int>(t.find(U"gamma"));
    ASSERT_GT(gamma, 0);
    // Aims half a point inside the left edge, so that the caret falls before the character with
    // that index; dx moves the point to the right to get behind it.
    const auto at = [&](int page, const PageText& on, int index, double dx = 0) {
        const PdfRect& box = on.Boxes.at(static_cast<std::size_t>(index));
        return tab->ToView(*tab.Page(page), box.Left + 0.5 + dx, (box.Bottom + box.Top) / 2);
    };

    // One press places the caret only.
    ASSERT_TRUE(Press(tab, 0, 1, at(0, *text, 7)));
    EXPECT_TRUE(tab->IsSelecting());
    EXPECT_FALSE(tab->HasTextSelection());
    EXPECT_EQ(tab.Page(0)->Selection()->Count(), 0);

    ASSERT_TRUE(Press(tab, 0, 3, at(0, *text, gamma + 1)));
    EXPECT_EQ(tab->SelectedText(), "gamma delta");

    // Across the line break, copied with LF.
    ASSERT_TRUE(Press(tab, 0, 1, at(0, *text, 0)));
    // The shift of 5 carries the point past the middle of the last letter, so that letter is
    // selected too.
    const QPointF end = at(0, *text, text->Length() - 1, 5);
    WaitFor(tab->ExtendSelectionAsync(tab.Page(0), end.x(), end.y()));
    EXPECT_EQ(tab->SelectedText(), "alpha beta\ngamma delta");
    EXPECT_EQ(tab.Page(0)->Selection()->Count(), 2);
    const auto quads = tab->SelectionQuads();
    // There is one entry per page, and it holds the rectangles of both lines one after the other.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].Page, 0);
    const auto rects = PdfTabViewModel::LineRects(*text, 0, text->Length());
    ASSERT_EQ(rects.size(), 2u);
    // Each rectangle becomes eight numbers, x before y, for top left, top right, bottom left and
    // bottom right. The corners run in two rows and not round the outline, so code that uses them
    // must keep to that order.
    EXPECT_EQ(quads[0].Quads,
              (std::vector<double>{rects[0].Left, rects[0].Top, rects[0].Right, rects[0].Top, rects[0].Left,
                                   rects[0].Bottom, rects[0].Right, rects[0].Bottom, rects[1].Left,
                                   rects[1].Top, rects[1].Right, rects[1].Top, rects[1].Left, rects[1].Bottom,
                                   rects[1].Right, rects[1].Bottom}));

    // The rectangles follow zoom and rotation; the text stays.
    const double width = tab.Page(0)->Selection()->At(0).Width;
    // The width doubles exactly because the tab was at zoom 1 until now.
    tab->SetZoom(2);
    EXPECT_NEAR(tab.Page(0)->Selection()->At(0).Width, width * 2, 1e-6);
    tab->Rotate(1);
    EXPECT_NEAR(tab.Page(0)->Selection()->At(0).Height, width * 2, 1e-6);
    EXPECT_EQ(tab->SelectedText(), "alpha beta\ngamma delta");

    // Onto the page without text, downwards: it adds nothing.
    ASSERT_TRUE(Press(tab, 0, 1, at(0, *text, gamma)));
    WaitFor(tab->ExtendSelectionAsync(tab.Page(1), 10, 10));
    EXPECT_EQ(tab->Caret(), (PdfTabViewModel::TextPosition{1, 0}));
    // The page without text adds no LF at the end either, although the caret is now on it.
    EXPECT_EQ(tab->SelectedText(), "gamma delta");
    EXPECT_EQ(tab.Page(1)->Selection()->Count(), 0);
    // Over it, to the next page.
    const auto last = WaitFor(tab->TextOfAsync(2));
    const QPointF omega = at(2, *last, 3);
    // The target is the "g" of "omega", index 3, so the caret stops before it and "ome" is
    // selected. The blank page in between adds no empty line: there is one LF, not two.
    WaitFor(tab->ExtendSelectionAsync(tab.Page(2), omega.x(), omega.y()));
    EXPECT_EQ(tab->SelectedText(), "gamma delta\nome");
    // From the last page upwards onto it: the caret goes to its end.
    ASSERT_TRUE(Press(tab, 2, 1, omega));
    WaitFor(tab->ExtendSelectionAsync(tab.Page(1), 10, 10));
    // On a page without characters the end is also index 0, so the position looks the same as when
    // the page was reached from above.
    EXPECT_EQ(tab->Caret(), (PdfTabViewModel::TextPosition{1, 0}));
    EXPECT_EQ(tab->SelectedText(), "ome");

    // A press far from any character begins nothing.
    const QPointF below = tab->ToView(*tab.Page(0), text->Boxes[0].Left, text->Boxes.back().Bottom - 30);
    // A failed press also drops the earlier selection, which is why the pages read -1 and -1
    // afterwards.
    EXPECT_FALSE(Press(tab, 0, 2, below));
    EXPECT_FALSE(tab->IsSelecting());
    EXPECT_EQ(tab->SelectionPages(), std::make_pair(-1, -1));
    // A page without text has no character to begin from, wherever it is pressed.
    EXPECT_FALSE(Press(tab, 1, 2, QPointF(10, 10)));

    // SelectPageAsync takes the current page, so page 3, counted from 1, has to be made current
    // first.
    tab->GoToPage(3);
    WaitFor(tab->SelectPageAsync());
    EXPECT_EQ(tab->SelectedText(), "omega");
    tab->ClearSelection();
    EXPECT_EQ(tab->SelectedText(), "");
    EXPECT_FALSE(tab->IsSelecting());
    // Checks the drawn rectangles as well as the text, since the two are kept separately and both
    // have to go.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(tab.Page(p)->Selection()->Count(), 0);
    EXPECT_TRUE(tab->SelectedRanges().empty());
    EXPECT_TRUE(tab.reports->empty());
    tab.Dispose();
}

TEST_F(PdfTabSelection, APageWhoseCharactersCannotBeReadHasNone) {
    WriteFile(dir_ / "small.pdf", MakeTextPdf({TextPage{{"first"}}, TextPage{{"second"}}}));
    OpenTab tab = OpenTabFor(client_, dir_ / "small.pdf");
    // The worker dies before page text has been requested, so the first request below is the one
    // that fails.
    ASSERT_EQ(::kill(workers_.Pid(0), SIGKILL), 0);
    // The failure is turned into an empty text instead of an exception, so callers can treat the
    // page like one without characters.
    EXPECT_EQ(WaitFor(tab->TextOfAsync(0))->Length(), 0);
    // The empty text is cached like a normal one. The press below therefore finds no characters,
    // even though a new worker could by now read the page.
    EXPECT_EQ(tab->CachedTextPages(), std::vector<int>{0});
    EXPECT_FALSE(Press(tab, 0, 1, QPointF(100, 100)));
    // The next page comes from the new worker.
    EXPECT_EQ(PdfTabViewModel::TextPart(*WaitFor(tab->TextOfAsync(1)), 0, 6), "second");
    EXPECT_TRUE(tab.reports->empty());
    tab.Dispose();
}

TEST_F(PdfTabSelection, TheTextCacheAndLongExtensions) {
    OpenTab tab = OpenTabFor(client_, testing::ManualRepeated(dir_.Path(), 1000));

    // Without a selection, the 66th page text empties the cache.
    for (int p = 0; p < 65; ++p) WaitFor(tab->TextOfAsync(p));
    // 65 texts are still kept together. The next page does not push out a single old one: the
    // whole cache is dropped and only the new page remains.
    EXPECT_EQ(tab->CachedTextPages().size(), 65u);
    WaitFor(tab->TextOfAsync(500));
    EXPECT_EQ(tab->CachedTextPages(), std::vector<int>{500});

    // One extension from page 1 to page 100 selects every page between.
    const auto first = WaitFor(tab->TextOfAsync(0));
    const QPointF start = tab->ToView(*tab.Page(0), first->Boxes[0].Left + 0.5,
                                      (first->Boxes[0].Bottom + first->Boxes[0].Top) / 2);
    ASSERT_TRUE(WaitFor(tab->BeginSelectionAsync(tab.Page(0), 1, start.x(), start.y())));
    // Far to the right and below the page in page coordinates. It suits an extension, which takes
    // the nearest character at any distance, but would be refused as the start of a selection.
    const QPointF end = tab->ToView(*tab.Page(99), 10000, -10000);  // past the last character
    WaitFor(tab->ExtendSelectionAsync(tab.Page(99), end.x(), end.y()));
    EXPECT_EQ(tab->SelectionPages(), std::make_pair(0, 99));
    const auto ranges = tab->SelectedRanges();
    // More pages than the cache holds without a selection: while one exists, the texts it covers
    // must stay, or the copied text would have gaps.
    ASSERT_EQ(ranges.size(), 100u);
    for (int p = 0; p < 100; ++p) {
        EXPECT_EQ(ranges[static_cast<std::size_t>(p)].Page, p);
        EXPECT_GT(tab.Page(p)->Selection()->Count(), 0) << p;
    }
    // Only the first and last pages can be selected in part; a page in between runs from 0 to its
    // full length.
    EXPECT_EQ(ranges[50].From, 0);
    EXPECT_EQ(ranges[50].To, ranges[50].Text->Length());
    EXPECT_EQ(tab->SelectedText().count(u'\n'), [&] {
        // 100 pages with text are joined by 99 breaks, to which the breaks within the pages are
        // added.
        qsizetype breaks = 99;
        for (const auto& range : ranges) {
            breaks += PdfTabViewModel::TextPart(*range.Text, range.From, range.To).count(u'\n');
        }
        return breaks;
    }());

    // An extension overtaken by a newer one is dropped, and stops asking for page texts.
    tab->ClearSelection();
    WaitFor(tab->TextOfAsync(700));  // a selection-less load: the cache starts again
    ASSERT_TRUE(WaitFor(tab->BeginSelectionAsync(tab.Page(0), 1, start.x(), start.y())));
    // Deliberately not awaited: it has some 300 page texts to load, so it is still under way when
    // the next extension starts.
    auto far = tab->ExtendSelectionAsync(tab.Page(299), end.x(), end.y());
    const QPointF near = tab->ToView(*tab.Page(2), 10000, -10000);
    WaitFor(tab->ExtendSelectionAsync(tab.Page(2), near.x(), near.y()));
    // The overtaken task still has to finish, and doing so must not move the caret that the newer
    // one has set.
    WaitFor(std::move(far));
    EXPECT_EQ(tab->SelectionPages(), std::make_pair(0, 2));
    EXPECT_EQ(tab->Caret().Page, 2);
    const auto cached = tab->CachedTextPages();
    // Page 701, the first three pages and a few that the older extension had already requested
    // account for less than ten. Had it run on, there would be about 300.
    EXPECT_LT(cached.size(), 10u);
    // std::binary_search needs sorted input, so this relies on CachedTextPages giving the pages in
    // ascending order.
    EXPECT_FALSE(std::binary_search(cached.begin(), cached.end(), 299));
    tab.Dispose();
}

}  // namespace
}  // namespace vantle::pdfvantle
