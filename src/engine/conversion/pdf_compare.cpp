/*
 * Compares two documents page by page and carries the result to and from JSON. Compare pairs pages
 * by index; where both documents have the page, ComparePage first compares the words and then, if
 * the page sizes agree, renders both and compares the pixels. Pixel regions that meet a changed
 * word are dropped, so Visual holds the changes that the words do not explain. The JSON writers
 * and readers must use the same member names, since a missing member is silently left at its
 * default.
 */
#include "engine/conversion/pdf_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "common/errors.h"
#include "common/json.h"
#include "engine/conversion/conversion_support.h"
#include "engine/pdf_document.h"
#include "engine/pdf_page_layout.h"

namespace vantle::pdfengine {

using namespace conversion;

namespace {

// The members object must be writing to this same string: Key puts the comma and name there, and
// the array is appended straight after.
void WriteBoxes(JsonMembers& members, std::string& out, std::string_view name,
                const std::vector<PdfBox>& boxes) {
    members.Key(name);
    out += '[';
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (i > 0) out += ',';
        out += '[';
        for (std::size_t k = 0; k < 4; ++k) {
            if (k > 0) out += ',';
            out += FormatJsonNumber(boxes[i][k]);
        }
        out += ']';
    }
    out += ']';
}

void WriteTexts(JsonMembers& members, std::string& out, std::string_view name,
                const std::vector<std::string>& texts) {
    members.Key(name);
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        AppendJsonString(out, texts[i], JsonEscaping::Default);
    }
    out += ']';
}

void WritePageDiff(std::string& out, const PdfPageDiff& diff) {
    JsonMembers members(out);
    members.Int("pageA", diff.PageA);
    members.Int("pageB", diff.PageB);
    WriteBoxes(members, out, "removed", diff.Removed);
    WriteBoxes(members, out, "added", diff.Added);
    WriteTexts(members, out, "removedText", diff.RemovedText);
    WriteTexts(members, out, "addedText", diff.AddedText);
    WriteBoxes(members, out, "visual", diff.Visual);
    members.Double("visualChange", diff.VisualChange);
    members.Bool("sizeChanged", diff.SizeChanged);
    // Derived from the other fields for whoever reads the JSON; ReadPageDiff does not read it
    // back.
    members.Bool("hasChanges", diff.HasChanges());
    members.Close();
}

// The function of the same name in conversion_support.cpp is in an unnamed namespace and cannot be
// reached from here.
[[noreturn]] void WrongType(std::string_view name) {
    throw JsonException("The JSON member \"" + std::string(name) + "\" has the wrong type.");
}

// A missing member leaves the boxes as they are, while a null empties them.
void ReadBoxes(const Json& object, std::string_view name, std::vector<PdfBox>& boxes) {
    const Json* member = FindJsonMember(object, name);
    if (member == nullptr) return;
    boxes.clear();
    if (member->is_null()) return;
    if (!member->is_array()) WrongType(name);
    for (const Json& item : *member) {
        // A box is four numbers; the compare page relies on that, so anything else is refused.
        if (!item.is_array() || item.size() != 4) WrongType(name);
        PdfBox box{};
        for (std::size_t k = 0; k < 4; ++k) {
            if (!item[k].is_number()) WrongType(name);
            box[k] = item[k].get<double>();
        }
        boxes.push_back(box);
    }
}

// Members that are missing keep the defaults of a new PdfPageDiff.
PdfPageDiff ReadPageDiff(const Json& object) {
    if (!object.is_object()) throw JsonException("A page comparison is not a JSON object.");
    PdfPageDiff diff;
    ReadInt(object, "pageA", diff.PageA);
    ReadInt(object, "pageB", diff.PageB);
    ReadBoxes(object, "removed", diff.Removed);
    ReadBoxes(object, "added", diff.Added);
    ReadTexts(object, "removedText", diff.RemovedText);
    ReadTexts(object, "addedText", diff.AddedText);
    ReadBoxes(object, "visual", diff.Visual);
    ReadDouble(object, "visualChange", diff.VisualChange);
    ReadBool(object, "sizeChanged", diff.SizeChanged);
    return diff;
}

}  // namespace

std::string PdfCompareRequest::ToJson() const {
    // Must be declared before the members object, which holds a reference to it.
    std::string out;
    JsonMembers members(out);
    members.Text("other", Other);
    members.Text("password", Password);
    members.Close();
    return out;
}

std::optional<PdfCompareRequest> PdfCompareRequest::FromJson(std::string_view json) {
    Json object;
    // Only the JSON text null gives nullopt; other text that is not an object throws.
    if (!ParseRecord(json, object)) return std::nullopt;
    PdfCompareRequest request;
    ReadText(object, "other", request.Other);
    ReadText(object, "password", request.Password);
    return request;
}

// Counted afresh on each call, so it cannot fall out of step with Pages.
std::int32_t PdfComparison::ChangedPages() const {
    return static_cast<std::int32_t>(
        std::count_if(Pages.begin(), Pages.end(), [](const PdfPageDiff& page) { return page.HasChanges(); }));
}

std::string PdfComparison::ToJson() const {
    std::string out;
    JsonMembers members(out);
    members.Key("pages");
    out += '[';
    for (std::size_t i = 0; i < Pages.size(); ++i) {
        if (i > 0) out += ',';
        WritePageDiff(out, Pages[i]);
    }
    out += ']';
    members.Int("pagesA", PagesA);
    members.Int("pagesB", PagesB);
    // Written for readers of the JSON. FromJson skips it, because ChangedPages counts again from
    // the pages.
    members.Int("changedPages", ChangedPages());
    members.Close();
    return out;
}

std::optional<PdfComparison> PdfComparison::FromJson(std::string_view json) {
    Json object;
    if (!ParseRecord(json, object)) return std::nullopt;
    PdfComparison comparison;
    // A missing or null list gives a comparison without pages, but an item in the list that is not
    // an object throws.
    if (const Json* pages = FindJsonMember(object, "pages"); pages != nullptr && !pages->is_null()) {
        if (!pages->is_array()) WrongType("pages");
        for (const Json& page : *pages) comparison.Pages.push_back(ReadPageDiff(page));
    }
    ReadInt(object, "pagesA", comparison.PagesA);
    ReadInt(object, "pagesB", comparison.PagesB);
    return comparison;
}

PdfComparison PdfCompare::Compare(PdfDocument* a, PdfDocument* b, std::stop_token token) {
    if (a == nullptr) throw ArgumentNullException("a");
    if (b == nullptr) throw ArgumentNullException("b");
    PdfComparison result;
    result.PagesA = a->PageCount();
    result.PagesB = b->PageCount();
    // Covers the longer document, up to MaxPages. With 3 and 5 pages and a higher limit, there are
    // 5 entries, and the last two set only PageB. PagesA and PagesB keep the full counts even when
    // the limit cuts the list.
    const std::int32_t count = std::min(std::max(result.PagesA, result.PagesB), MaxPages);
    result.Pages.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // Checked between pages, so a page already started is finished first. Cancelling throws,
        // and the pages compared so far are lost.
        if (token.stop_requested()) throw OperationCanceledException();
        if (i >= result.PagesA) {
            // The page exists only in b, so PageA stays at its default and nothing is compared.
            PdfPageDiff diff;
            diff.PageB = i;
            result.Pages.push_back(std::move(diff));
        } else if (i >= result.PagesB) {
            PdfPageDiff diff;
            diff.PageA = i;
            result.Pages.push_back(std::move(diff));
        } else {
            result.Pages.push_back(ComparePage(*a, *b, i));
        }
    }
    return result;
}

PdfPageDiff PdfCompare::ComparePage(PdfDocument& a, PdfDocument& b, std::int32_t index) {
    PdfPageDiff diff;
    diff.PageA = index;
    diff.PageB = index;

    const std::vector<Word> wordsA = Words(a.GetPageLayout(index));
    const std::vector<Word> wordsB = Words(b.GetPageLayout(index));
    const WordDiff words = Diff(wordsA, wordsB);
    // The indexes refer to the full word lists. Box and text are added together, so item i of
    // Removed belongs to item i of RemovedText; the same holds for Added.
    for (const std::int32_t i : words.Removed) {
        diff.Removed.push_back(Box(wordsA[static_cast<std::size_t>(i)].Box));
        diff.RemovedText.push_back(wordsA[static_cast<std::size_t>(i)].Text);
    }
    for (const std::int32_t i : words.Added) {
        diff.Added.push_back(Box(wordsB[static_cast<std::size_t>(i)].Box));
        diff.AddedText.push_back(wordsB[static_cast<std::size_t>(i)].Text);
    }

    const PdfPageSize sizeA = a.GetPageSize(index);
    const PdfPageSize sizeB = b.GetPageSize(index);
    // Pages of different size are not rendered: stretched to one pixel grid, they would differ
    // almost everywhere. The word changes found above are kept, and VisualChange stays at its
    // default.
    if (std::fabs(sizeA.Width - sizeB.Width) > SizeTolerance ||
        std::fabs(sizeA.Height - sizeB.Height) > SizeTolerance) {
        diff.SizeChanged = true;
        return diff;
    }

    // Points to whole pixels, cut off rather than rounded: were Dpi 100, 595 points would give
    // 826.39 and so 826. The result is at least 1, which ComparePixels needs for its division, and
    // is capped before the cast because a larger double would not fit.
    const auto pixels = [](double points) {
        const double value = std::trunc(points * Dpi / 72.0);
        return value < 1 ? 1 : static_cast<std::int32_t>(std::min(value, 2147483647.0));
    };
    // Both pages are rendered at b's size, so that the same offset in the two buffers means the
    // same spot. The sizes differ by no more than SizeTolerance here.
    const std::int32_t width = pixels(sizeB.Width);
    const std::int32_t height = pixels(sizeB.Height);
    const std::vector<std::uint8_t> pixelsA = a.RenderBgra(index, width, height, 0);
    const std::vector<std::uint8_t> pixelsB = b.RenderBgra(index, width, height, 0);
    PixelDiff pixelDiff = ComparePixels(pixelsA.data(), pixelsB.data(), width, height, sizeB.Height);
    // The share counts every differing pixel, including those in regions that are dropped below.
    diff.VisualChange = pixelDiff.Change;
    for (const PdfBox& region : pixelDiff.Regions) {
        // A changed word also changes the pixels it is drawn with. A region that meets such a word
        // is left out whole, so that the same edit is not reported twice.
        const auto explained = [&](const PdfBox& word) { return Covers(region, word); };
        if (std::any_of(diff.Removed.begin(), diff.Removed.end(), explained) ||
            std::any_of(diff.Added.begin(), diff.Added.end(), explained))
            continue;
        diff.Visual.push_back(region);
    }
    return diff;
}

std::vector<PdfCompare::Word> PdfCompare::Words(const PdfPageLayout& layout) {
    std::vector<Word> words;
    for (const PdfTextLine& line : layout.Lines) {
        for (const PdfWord& word : line.Words) {
            // The cap bounds the work in Diff; words after the first MaxWords take no part in the
            // comparison.
            if (words.size() >= static_cast<std::size_t>(MaxWords)) return words;
            words.push_back(Word{word.Text, word.Box});
        }
    }
    return words;
}

// Cuts off the common start and end, then compares the middles, with a table if it is small enough
// and with sets otherwise. The results are ascending indexes into a and b themselves, not into the
// middles.
PdfCompare::WordDiff PdfCompare::Diff(const std::vector<Word>& a, const std::vector<Word>& b) {
    WordDiff result;
    std::size_t start = 0;
    while (start < a.size() && start < b.size() && a[start].Text == b[start].Text) ++start;
    std::size_t endA = a.size();
    std::size_t endB = b.size();
    // Stopping at start keeps a word from being matched twice. For "a a" against "a", the start
    // takes one word and b has none left, so index 1 of a is reported as removed.
    while (endA > start && endB > start && a[endA - 1].Text == b[endB - 1].Text) {
        --endA;
        --endB;
    }
    const std::size_t n = endA - start;
    const std::size_t m = endB - start;

    // Multiplied as 64-bit numbers so that the test itself does not overflow. When one middle is
    // empty the product is 0, and the loops after the walk report the whole of the other.
    if (static_cast<std::int64_t>(n) * static_cast<std::int64_t>(m) <= MaxTable) {
        // Lengths of the longest common subsequence of the suffixes, (n + 1) x (m + 1), filled from the end.
        const std::size_t stride = m + 1;
        // The extra row and column stay 0 and stand for an empty rest, so the lookups at x + 1 and
        // y + 1 need no bounds check.
        std::vector<std::int32_t> table((n + 1) * stride, 0);
        // Compares before it decrements, which lets an unsigned index run down to 0 without
        // wrapping.
        for (std::size_t x = n; x-- > 0;) {
            for (std::size_t y = m; y-- > 0;) {
                table[x * stride + y] =
                    a[start + x].Text == b[start + y].Text
                        ? table[(x + 1) * stride + y + 1] + 1
                        : std::max(table[(x + 1) * stride + y], table[x * stride + y + 1]);
            }
        }
        std::size_t x = 0;
        std::size_t y = 0;
        // Walks forward along a longest common subsequence, and on a tie takes the removal first.
        // For "b c" against "c d", the table holds 1 for dropping "b" and 0 for dropping "c", so
        // "b" is removed, "c" matches, and "d" is left over as added.
        while (x < n && y < m) {
            if (a[start + x].Text == b[start + y].Text) {
                ++x;
                ++y;
            } else if (table[(x + 1) * stride + y] < table[x * stride + y + 1]) {
                result.Added.push_back(static_cast<std::int32_t>(start + y));
                ++y;
            } else {
                result.Removed.push_back(static_cast<std::int32_t>(start + x));
                ++x;
            }
        }
        for (; x < n; ++x) result.Removed.push_back(static_cast<std::int32_t>(start + x));
        for (; y < m; ++y) result.Added.push_back(static_cast<std::int32_t>(start + y));
        return result;
    }

    // Too large for the table: what each middle lacks of the other, ignoring order and repetition.
    std::unordered_set<std::string_view> textsA;
    // The sets hold views into the words of a and b, so no text is copied and both lists must stay
    // unchanged while the sets are in use.
    std::unordered_set<std::string_view> textsB;
    for (std::size_t i = start; i < endA; ++i) textsA.insert(a[i].Text);
    for (std::size_t i = start; i < endB; ++i) textsB.insert(b[i].Text);
    for (std::size_t i = start; i < endA; ++i)
        if (!textsB.contains(a[i].Text)) result.Removed.push_back(static_cast<std::int32_t>(i));
    for (std::size_t i = start; i < endB; ++i)
        if (!textsA.contains(b[i].Text)) result.Added.push_back(static_cast<std::int32_t>(i));
    return result;
}

// Fixes the order left, bottom, right, top, which Covers and the regions from ComparePixels share.
PdfBox PdfCompare::Box(const PdfRect& rect) {
    return {RoundTwoDecimals(rect.Left), RoundTwoDecimals(rect.Bottom), RoundTwoDecimals(rect.Right),
            RoundTwoDecimals(rect.Top)};
}

// True for any overlap, not just full cover, and touching edges count: 0, 0, 10, 10 meets 10, 5,
// 20, 8. The order of the arguments does not matter.
bool PdfCompare::Covers(const PdfBox& a, const PdfBox& b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

// Marks the grid cells that contain a differing pixel and joins neighbouring marked cells into
// boxes. Both buffers must hold width x height pixels of 4 bytes with no padding between rows, and
// neither side may be 0.
PdfCompare::PixelDiff PdfCompare::ComparePixels(const std::uint8_t* a, const std::uint8_t* b,
                                                std::int32_t width, std::int32_t height, double pageHeight) {
    PixelDiff result;
    // Rounded up so that a partial cell at the edge counts: were Cell 8, a width of 100 would give
    // 107 / 8 = 13 columns, the last 4 pixels wide.
    const std::int32_t columns = (width + Cell - 1) / Cell;
    const std::int32_t rows = (height + Cell - 1) / Cell;
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
    std::int64_t differing = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        std::uint8_t* cells =
            marked.data() + static_cast<std::size_t>(y / Cell) * static_cast<std::size_t>(columns);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * 4;
            // Adds up the differences in blue, green and red; the fourth byte, alpha, is ignored.
            // The bytes widen to int, so the subtraction may go negative before abs.
            const int sum =
                std::abs(a[at] - b[at]) + std::abs(a[at + 1] - b[at + 1]) + std::abs(a[at + 2] - b[at + 2]);
            // A sum equal to the threshold still counts as unchanged, which lets small differences
            // in rendering pass.
            if (sum > PixelThreshold) {
                ++differing;
                cells[x / Cell] = 1;
            }
        }
    }
    // A share from 0 to 1 of the pixels on the page.
    result.Change =
        static_cast<double>(differing) / (static_cast<double>(width) * static_cast<double>(height));

    struct CellBox {
        std::int32_t Left, Right, Top, Last;  // columns [Left, Right), rows Top .. Last
    };
    std::vector<CellBox> boxes;
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::uint8_t* cells =
            marked.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        for (std::int32_t c = 0; c < columns;) {
            if (!cells[c]) {
                ++c;
                continue;
            }
            // A run of marked cells in this row, from start up to but not including end.
            const std::int32_t start = c;
            while (c < columns && cells[c]) ++c;
            const std::int32_t end = c;
            // A box that took a run in this row has moved on to this row, so it takes no second one.
            const auto box = std::find_if(boxes.begin(), boxes.end(), [&](const CellBox& candidate) {
                // Looks for a box that reached the row above. As the right ends are exclusive,
                // allowing equality also joins cells that meet at a corner: a box over columns 2
                // to 4 takes a run from 4 to 6 and becomes 2 to 6. A run that meets two boxes
                // widens the first one found.
                return candidate.Last == r - 1 && candidate.Left <= end && candidate.Right >= start;
            });
            if (box != boxes.end()) {
                box->Left = std::min(box->Left, start);
                box->Right = std::max(box->Right, end);
                box->Last = r;
            } else {
                // Nothing above to join, so the run starts a box that is one row high.
                boxes.push_back(CellBox{start, end, r, r});
            }
        }
    }

    const double pointsPerPixel = 72.0 / Dpi;
    for (const CellBox& box : boxes) {
        const double left = box.Left * Cell * pointsPerPixel;
        // The last column may reach past the page, so the edge is held to the pixel width; the
        // bottom edge is held to the height in the same way.
        const double right = std::min(box.Right * Cell, width) * pointsPerPixel;
        // Rows count down from the top while PDF coordinates count up from the bottom. Were Dpi 72
        // and Cell 8, row 2 on a page 792 points high would have its top at 792 - 16 = 776.
        const double top = pageHeight - box.Top * Cell * pointsPerPixel;
        // Last is inclusive, so the lower edge is that of the following row: with the same
        // numbers, a Last of 3 gives 792 - 32 = 760.
        const double bottom = pageHeight - std::min((box.Last + 1) * Cell, height) * pointsPerPixel;
        result.Regions.push_back({left, bottom, right, top});
    }
    return result;
}

}  // namespace vantle::pdfengine
