// Placing blocks on pages: faces and fallback faces, shaping, words, lines and block layout.
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "common/utf.h"
#include "engine/creation/text_pdf_writer.h"
#include "engine/creation/typeface.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

namespace {

// Lets a family be asked for in any letter case, and lets a font's own spelling of its name differ
// in case from the lists below.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return ToLowerInvariant(a) == ToLowerInvariant(b);
}

constexpr std::uint32_t QuoteColor = 0xFF4B5563;
constexpr std::uint32_t QuoteBarColor = 0xFFD0D5DD;
constexpr std::uint32_t CodeColor = 0xFF1F2937;
constexpr std::uint32_t CodeBackground = 0xFFF3F4F6;
constexpr std::uint32_t CodeSpanBackground = 0xFFEEF0F3;

}  // namespace

const std::vector<std::pair<std::string, std::vector<std::string>>>& TextPdfWriter::Layout::Families() {
    // The first names of each list are those of other desktops; the last ones are the families Debian ships
    // (fonts-noto-core, fonts-dejavu-core, fonts-noto-mono, fonts-comic-neue), without which every family
    // but "Sans" would fall back to the Sans faces.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> families = {
        {"Sans", {"Segoe UI", "Arial", "Helvetica", "Noto Sans", "DejaVu Sans"}},
        {"Serif", {"Georgia", "Times New Roman", "Cambria", "Noto Serif", "DejaVu Serif"}},
        {"Mono", {"Consolas", "Cascadia Mono", "Courier New", "DejaVu Sans Mono", "Noto Sans Mono"}},
        {"Hand", {"Segoe Script", "Ink Free", "Segoe Print", "Comic Sans MS", "Comic Neue"}},
    };
    return families;
}

TextPdfWriter::Layout::Layout(std::string family, float width, float height, float margin, float size)
    : family_(std::move(family)), width_(width), height_(height), margin_(margin), size_(size), y_(margin) {
    // There is a page from the start, so text can be placed before any page break has happened.
    pages_.emplace_back();
}

TextPdfWriter::Layout::~Layout() = default;

// Faces are shared by file and index. Shaped compares faces by pointer, so handing out the same
// object for the same file keeps neighbouring characters in one run.
TypefacePtr TextPdfWriter::Layout::Load(const FontMatch& match, int weight, bool italic) {
    const auto key = std::make_pair(match.File, match.Index);
    if (auto found = loaded_.find(key); found != loaded_.end()) return found->second;
    auto typeface = Typeface::FromFile(match.File, match.Index,
                                       match.Families.empty() ? "" : match.Families[0], weight, italic);
    // A failed load is not remembered, so a later request tries the file again.
    if (typeface != nullptr) loaded_.emplace(key, typeface);
    return typeface;
}

// Resolves a family to a loaded face: the names of its list in order, then for Sans the system's
// default font, and for another family the Sans face. The result is cached under the name asked
// for, including such a replacement. It returns a face or throws.
TypefacePtr TextPdfWriter::Layout::Face(std::string_view family, bool bold, bool italic) {
    const auto key = std::make_tuple(ToLowerInvariant(family), bold, italic);
    if (auto found = faces_.find(key); found != faces_.end()) return found->second;
    const int weight = bold ? 700 : 400;
    // A name that is none of the generic ones is its own single candidate.
    std::vector<std::string> candidates{std::string(family)};
    bool sans = false;
    for (const auto& [name, list] : Families()) {
        if (EqualsIgnoreCase(name, family)) {
            candidates = list;
            sans = name == "Sans";
        }
    }
    TypefacePtr face;
    for (const std::string& candidate : candidates) {
        auto match = FontCatalog::Match(candidate, weight, italic);
        // A substitute the font system offers for a missing family is refused: only the family asked for
        // counts, so that the next name of the list gets its turn.
        if (!match || std::none_of(match->Families.begin(), match->Families.end(),
                                   [&](const std::string& f) { return EqualsIgnoreCase(f, candidate); }))
            continue;
        face = Load(*match, weight, italic);
        if (face != nullptr) {
            break;
        }
    }
    if (face == nullptr && sans) {
        // The default is tried in the wanted style first, then as regular 400 upright, because
        // text in the wrong style is better than none. Sans is the last resort, so failing here
        // ends with the exception.
        if (auto match = FontCatalog::Default(weight, italic)) face = Load(*match, weight, italic);
        if (face == nullptr)
            if (auto match = FontCatalog::Default(400, false)) face = Load(*match, 400, false);
        if (face == nullptr) throw PdfException(PdfError::Unknown, "No font is available to write the text.");
    }
    // The recursion goes one level deep at most: the call for Sans returns a face or throws before
    // it gets here.
    if (face == nullptr) face = Face("Sans", bold, italic);
    faces_.emplace(key, face);
    return face;
}

// Picks the face for a single character: the given one when it has a glyph, otherwise one the font
// catalog finds for that character.
TypefacePtr TextPdfWriter::Layout::FaceFor(const TypefacePtr& face, char32_t codePoint) {
    // Control characters and white space stay with the given face even without a glyph, so a space
    // does not start a search for another font or break a run.
    if (codePoint < 32 || IsWhiteSpace(codePoint) || u_isUWhiteSpace(static_cast<UChar32>(codePoint)) ||
        face->HasGlyph(codePoint))
        return face;
    const auto key = std::make_tuple(face->Family(), face->Weight(), face->Italic(), codePoint);
    if (auto found = fallbacks_.find(key); found != fallbacks_.end()) return found->second;
    TypefacePtr fallback = face;
    if (auto match = FontCatalog::MatchCharacter(face->Family(), face->Weight(), face->Italic(), codePoint))
        if (auto loaded = Load(*match, face->Weight(), face->Italic())) fallback = loaded;
    // The given face is stored too when no substitute was found, which saves a new catalog search
    // at each further occurrence of the character.
    fallbacks_.emplace(key, fallback);
    return fallback;
}

// Cuts the text wherever the chosen face changes and shapes the stretches one by one, in text
// order. Latin text with two characters missing from the face in its middle gives three shapes;
// empty text gives none.
std::vector<TextPdfWriter::Layout::Shape> TextPdfWriter::Layout::Shaped(std::string_view text,
                                                                        const TypefacePtr& face, float size) {
    std::vector<Shape> shapes;
    TypefacePtr previous;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t here = at;
        const TypefacePtr chosen = FaceFor(face, NextCodePoint(text, at));
        // NextCodePoint has already moved at past this character, so the run that ends here is cut
        // at the saved offset.
        if (previous != nullptr && chosen != previous) {
            shapes.push_back(ShapeRun(text.substr(start, here - start), previous, size));
            start = here;
        }
        previous = chosen;
    }
    if (previous != nullptr) shapes.push_back(ShapeRun(text.substr(start), previous, size));
    return shapes;
}

// Turns text of one face into positioned glyphs with HarfBuzz. The points are relative to the
// start of the run on its baseline, so a shape can be measured now and placed later.
TextPdfWriter::Layout::Shape TextPdfWriter::Layout::ShapeRun(std::string_view text, const TypefacePtr& face,
                                                             float size) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // Script and direction are guessed from the text. For right-to-left text the glyphs come back
    // in visual order, left to right, so the pen below moves rightwards in both cases.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face->Font(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // From font units to points: at 2048 units per em and size 12, an advance of 1024 is 6 points.
    const float scale = size / static_cast<float>(face->UnitsPerEm());
    Shape shape;
    shape.Typeface = face;
    shape.Text = std::string(text);
    shape.Glyphs.reserve(count);
    shape.Points.reserve(count);
    shape.Clusters.reserve(count);
    float x = 0;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, the codepoint field holds the glyph index and no longer a character.
        shape.Glyphs.push_back(static_cast<std::uint16_t>(infos[i].codepoint));
        // The text went in as UTF-8, so a cluster is a byte offset into shape.Text. Both are kept
        // to tie glyphs back to their characters.
        shape.Clusters.push_back(infos[i].cluster);
        // The offsets shift this glyph alone, while the advance moves the pen for the next one.
        // HarfBuzz's y runs up and the page's runs down, hence the sign.
        shape.Points.push_back(Point{x + static_cast<float>(positions[i].x_offset) * scale,
                                     -static_cast<float>(positions[i].y_offset) * scale});
        x += static_cast<float>(positions[i].x_advance) * scale;
    }
    shape.Width = x;
    hb_buffer_destroy(buffer);
    return shape;
}

float TextPdfWriter::Layout::SpaceWidth(const TypefacePtr& face, float size) {
    // The face's address can be the key because Load keeps the faces it hands out in loaded_.
    const auto key = std::make_pair(face.get(), size);
    if (auto found = spaces_.find(key); found != spaces_.end()) return found->second;
    float width = 0;
    for (const Shape& shape : Shaped(" ", face, size)) width += shape.Width;
    spaces_.emplace(key, width);
    return width;
}

// Splits formatted text into words at spaces. A word may run across several spans, so "foo" in
// bold directly followed by "bar" is one word of two pieces and gives no chance for a line break.
// With whole set, a span is not split and keeps its spaces.
std::vector<TextPdfWriter::Layout::Word> TextPdfWriter::Layout::Words(const std::vector<Span>& spans,
                                                                      std::string_view family, bool whole,
                                                                      float size) {
    std::vector<Word> words;
    Word current;
    float space = 0;
    auto close = [&] {
        // A word without pieces is dropped, which makes a run of spaces count as one: in "a  b"
        // the second space finds nothing to close.
        if (!current.Pieces.empty()) {
            current.Space = space;
            words.push_back(std::move(current));
        }
        current = Word{};
    };
    for (const Span& span : spans) {
        if (span.Text == "\n") {  // a line break inside a table cell: it ends the word
            close();
            continue;
        }
        const Format& f = span.Format;
        const TypefacePtr face = Face(f.Code ? "Mono" : family, f.Bold, f.Italic);
        // Code is set a little smaller than the text around it: 10.12 points in a text of 11.
        const float pieceSize = f.Code ? 0.92f * size : size;
        const std::uint32_t color = f.Color.value_or(Ink);
        std::optional<std::uint32_t> background = f.Background;
        // A background set by the format wins; only code without one gets the grey of inline code.
        if (!background && f.Code) background = CodeSpanBackground;
        std::size_t start = 0;
        for (bool first = true;; first = false) {
            std::size_t end = whole ? std::string::npos : span.Text.find(' ', start);
            if (end == std::string::npos) end = span.Text.size();
            const std::string_view part = std::string_view(span.Text).substr(start, end - start);
            // Each pass after the first stands behind a space, which ends the word collected so
            // far, even one begun in an earlier span. The space takes its width from the span it
            // stands in and has to be measured before close stores it.
            if (!first) {
                space = SpaceWidth(face, pieceSize);
                close();
            }
            if (!part.empty()) {
                for (Shape& shape : Shaped(part, face, pieceSize)) {
                    current.Width += shape.Width;
                    current.Pieces.push_back(
                        Piece{std::move(shape), pieceSize, color, background, f.Underline, f.Strike});
                }
            }
            if (end >= span.Text.size()) break;
            start = end + 1;
        }
    }
    close();
    return words;
}

// Cuts a word that is wider than a line into parts that fit, between user-perceived characters so
// that an accent stays with its letter. Pieces keep their look, and a part can hold the end of one
// piece and the start of the next.
std::vector<TextPdfWriter::Layout::Word> TextPdfWriter::Layout::SplitWord(const Word& word, float width) {
    std::vector<Word> parts;
    Word part;
    float partWidth = 0;
    auto addShapes = [&](const std::string& candidate, const Piece& look) {
        if (candidate.empty()) return;
        for (Shape& shape : Shaped(candidate, look.Shape.Typeface, look.Size)) {
            partWidth += shape.Width;
            part.Width += shape.Width;
            part.Pieces.push_back(
                Piece{std::move(shape), look.Size, look.Color, look.Background, look.Underline, look.Strike});
        }
    };
    for (const Piece& piece : word.Pieces) {
        std::string candidate;
        for (const std::string& cluster : TextElements(piece.Shape.Text)) {
            float trial = 0;
            // The whole candidate is shaped again with each added cluster, as kerning, ligatures
            // and joined letters make widths that cannot simply be summed.
            for (const Shape& shape : Shaped(candidate + cluster, piece.Shape.Typeface, piece.Size))
                trial += shape.Width;
            // With a width of 100 and letters of 40, "ab" takes 80 and "abc" would take 120, so
            // "ab" is closed and "c" begins the next part. Without the test for an empty
            // candidate, a first letter wider than the line would produce an empty part.
            if (!candidate.empty() && partWidth + trial > width) {
                addShapes(candidate, piece);
                // No space stood at the cut, so none may appear if the next part is set beside
                // this one; the word's own space goes to the last part.
                part.Space = 0;
                parts.push_back(std::move(part));
                part = Word{};
                partWidth = 0;
                candidate.clear();
            }
            candidate += cluster;
        }
        addShapes(candidate, piece);
    }
    if (!part.Pieces.empty() || parts.empty()) {
        part.Space = word.Space;
        parts.push_back(std::move(part));
    } else {
        parts.back().Space = word.Space;
    }
    return parts;
}

// Takes the words over and leaves the caller's vector empty for the next line. The largest piece
// sets the height: at size 10 a line is 13.5 high, with the baseline 10.5 below its top.
TextPdfWriter::Layout::Line TextPdfWriter::Layout::CloseLine(std::vector<Word>& words, float width,
                                                             float bodySize, bool rightToLeft) {
    float largest = 0;
    for (const Word& word : words)
        for (const Piece& piece : word.Pieces) largest = std::max(largest, piece.Size);
    // A line without words, such as a blank one in a table cell, still gets the height of body
    // text.
    if (largest == 0) largest = bodySize;
    Line line{std::move(words), width, 1.35f * largest, 1.05f * largest, rightToLeft};
    // A moved-from vector has unspecified contents; clearing makes it fit for reuse.
    words.clear();
    return line;
}

// Fills lines greedily: a word goes on the current line if it fits with the space before it,
// otherwise it starts a new one. Words wider than the full width are split first, so each part can
// go through the same test.
std::vector<TextPdfWriter::Layout::Line> TextPdfWriter::Layout::WrapLine(const std::vector<Span>& spans,
                                                                         std::string_view family, bool whole,
                                                                         float width, float size) {
    std::string all;
    for (const Span& span : spans) all += span.Text;
    // The direction is decided once over the complete text, so that a wrapped line beginning with
    // a foreign word does not change sides.
    const bool rightToLeft = IsRightToLeft(all);
    std::vector<std::vector<Span>> segments(1);
    for (const Span& span : spans) {
        if (span.Text == "\n")
            segments.emplace_back();
        else
            segments.back().push_back(span);
    }
    std::vector<Line> lines;
    for (const auto& segment : segments) {
        std::vector<Word> current;
        float lineWidth = 0;
        for (Word& word : Words(segment, family, whole, size)) {
            std::vector<Word> pieces;
            if (word.Width > width)
                pieces = SplitWord(word, width);
            else
                pieces.push_back(std::move(word));
            for (Word& part : pieces) {
                // With a width of 100, a word of 60 followed by a space of 5 and a word of 41
                // makes 106 and wraps. The space behind the last word on a line is not counted, so
                // it cannot force a break.
                if (!current.empty() && current.back().Space + lineWidth + part.Width > width) {
                    lines.push_back(CloseLine(current, lineWidth, size, rightToLeft));
                    lineWidth = 0;
                }
                lineWidth = current.empty() ? part.Width : lineWidth + current.back().Space + part.Width;
                current.push_back(std::move(part));
            }
        }
        // Text with line breaks keeps its blank lines. Text without any words or breaks gives no
        // line at all, a case Paragraph handles itself.
        if (!current.empty() || segments.size() > 1)
            lines.push_back(CloseLine(current, lineWidth, size, rightToLeft));
    }
    return lines;
}

// The first letter decides; spaces, punctuation and European digits before it are passed over.
// "123 abc" is left to right, and so is text without a letter.
bool TextPdfWriter::IsRightToLeft(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
            return true;
        if ((c < 0x80 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) ||
            (c >= 0x80 && u_isalpha(static_cast<UChar32>(c))))
            return false;
    }
    return false;
}

// Splits UTF-8 text into user-perceived characters with ICU. An "e" followed by a combining acute
// accent is one element of three bytes.
std::vector<std::string> TextPdfWriter::Layout::TextElements(std::string_view text) {
    std::vector<std::string> elements;
    if (text.empty()) return elements;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) ubrk_setUText(iterator, utext, &status);
    if (U_FAILURE(status)) {
        // Without ICU's break rules every code point stands alone.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t start = at;
            NextCodePoint(text, at);
            elements.emplace_back(text.substr(start, at - start));
        }
    } else {
        // Over a UTF-8 UText the boundaries are byte offsets, so they can cut the text directly.
        int32_t start = ubrk_first(iterator);
        for (int32_t end = ubrk_next(iterator); end != UBRK_DONE; start = end, end = ubrk_next(iterator))
            elements.emplace_back(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    if (iterator != nullptr) ubrk_close(iterator);
    utext_close(utext);
    return elements;
}

// Starts a new page when the height asked for does not fit above the bottom margin. On a page 842
// high with a margin of 56, a line of 15 at y 780 would end at 795, past 786, and moves.
void TextPdfWriter::Layout::Ensure(float height) {
    if (NoPageBreaks) return;
    // At the top of a page no break is made: something taller than a page would fit no better on
    // the next one and would leave an empty page behind.
    if (y_ + height > height_ - margin_ && y_ > margin_) NewPage();
}

void TextPdfWriter::Layout::NewPage() {
    pages_.emplace_back();
    y_ = margin_;
}

void TextPdfWriter::Layout::Background(std::uint32_t color, Rect area) {
    Current().Rects.push_back(Fill{area, color});
}

// Places pieces side by side from x on one baseline, in the order given. Bringing them into visual
// order is the caller's task.
void TextPdfWriter::Layout::PlacePieces(const std::vector<Piece>& pieces, float x, float baseline) {
    Page& page = Current();
    for (const Piece& piece : pieces) {
        const float s = piece.Size;
        const float w = piece.Shape.Width;
        if (piece.Background)
            page.Rects.push_back(
                Fill{{x, baseline - 0.95f * s, x + w, baseline + 0.28f * s}, *piece.Background});
        GlyphRun run{piece.Shape.Typeface, s,          piece.Shape.Glyphs, {}, piece.Shape.Text,
                     piece.Shape.Clusters, piece.Color};
        run.Positions.reserve(piece.Shape.Points.size());
        // Shape points are relative to the run's start; here they become page coordinates.
        for (const Point& p : piece.Shape.Points) run.Positions.push_back(Point{p.X + x, p.Y + baseline});
        page.Runs.push_back(std::move(run));
        // The line grows with the text but stays at least 0.5 points thick: 0.66 at size 11, and
        // 0.5 in place of 0.48 at size 8.
        const float thickness = std::max(0.5f, 0.06f * s);
        if (piece.Underline) {
            const float top = baseline + 0.12f * s;
            page.Overlays.push_back(Fill{{x, top, x + w, top + thickness}, piece.Color});
        }
        if (piece.Strike) {
            const float top = baseline - 0.3f * s;
            page.Overlays.push_back(Fill{{x, top, x + w, top + thickness}, piece.Color});
        }
        x += w;
    }
}

namespace {

// The words of a line in the order they stand on the page from left to right, by the Unicode bidirectional
// algorithm over the line's text with the line's own direction as the paragraph's: a left-to-right phrase in
// a right-to-left line keeps its order, and so does a right-to-left one in a left-to-right line. Each word
// comes with its embedding level (odd: right to left).
std::vector<std::pair<std::size_t, UBiDiLevel>> VisualOrder(const TextPdfWriter::Layout::Line& line) {
    // In a right-to-left line with the words H1 en1 en2 H2 the levels are 1 2 2 1, and the order
    // on the page from the left is H2 en1 en2 H1.
    std::vector<std::pair<std::size_t, UBiDiLevel>> order;
    const std::size_t count = line.Words.size();
    std::u16string text;
    std::vector<std::int32_t> starts;
    for (const auto& word : line.Words) {
        if (!text.empty()) text += u' ';
        // Offsets count UTF-16 units, as ICU's levels do. The level at a word's first unit stands
        // for the whole word.
        starts.push_back(static_cast<std::int32_t>(text.size()));
        for (const auto& piece : word.Pieces) text += Utf8ToUtf16(piece.Shape.Text);
    }
    const UBiDiLevel base = line.RightToLeft ? 1 : 0;
    // Words start with the line's own level, so if ICU fails the line is still ordered by its base
    // direction.
    std::vector<UBiDiLevel> levels(count, base);
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    if (bidi != nullptr) {
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()),
                      static_cast<std::int32_t>(text.size()), base, nullptr, &status);
        if (U_SUCCESS(status))
            for (std::size_t i = 0; i < count; ++i)
                if (starts[i] < static_cast<std::int32_t>(text.size()))
                    levels[i] = ubidi_getLevelAt(bidi, starts[i]);
        ubidi_close(bidi);
    }
    std::vector<std::int32_t> map(count);
    ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(count), map.data());
    // The map gives for each place from the left the word's index in reading order.
    for (const std::int32_t logical : map)
        order.emplace_back(static_cast<std::size_t>(logical), levels[static_cast<std::size_t>(logical)]);
    return order;
}

}  // namespace

// Draws one line with its words in visual order and returns where text following it would begin:
// right of a left-to-right line, left of a right-to-left one, with the last word's space added.
float TextPdfWriter::Layout::EmitLine(const Line& line, Align align, float left, float right, float top) {
    const float baseline = top + line.Ascent;
    if (line.Words.empty()) {
        const float offset = align == Align::Center ? (right - left - line.Width) / 2
                             : align == Align::End  ? right - left - line.Width
                                                    : 0;
        return line.RightToLeft ? right - offset : left + offset;
    }
    // Between two words that stand side by side goes the space that follows the first of them in reading
    // order.
    const auto order = VisualOrder(line);
    auto gap = [&](std::size_t k) { return line.Words[std::min(order[k].first, order[k + 1].first)].Space; };
    // Summed again from the words and the gaps as they fall in visual order, so the alignment
    // matches what is drawn below.
    float width = 0;
    for (std::size_t k = 0; k < order.size(); ++k)
        width += line.Words[order[k].first].Width + (k + 1 < order.size() ? gap(k) : 0);
    const float room = right - left - width;
    const float offset = align == Align::Center ? room / 2 : align == Align::End ? room : 0;
    // Start means flush left for a left-to-right line and flush right for a right-to-left one.
    float x = line.RightToLeft ? right - offset - width : left + offset;
    const float start = x;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Word& word = line.Words[order[k].first];
        if (word.Pieces.size() >= 2 && (order[k].second & 1) != 0) {
            // A right-to-left word made of several pieces (a change of face or format) reads from the right.
            std::vector<Piece> reversed(word.Pieces.rbegin(), word.Pieces.rend());
            PlacePieces(reversed, x, baseline);
        } else {
            PlacePieces(word.Pieces, x, baseline);
        }
        x += word.Width + (k + 1 < order.size() ? gap(k) : 0);
    }
    const float lastSpace = line.Words.back().Space;
    return line.RightToLeft ? start - lastSpace : x + lastSpace;
}

void TextPdfWriter::Layout::Emit(const std::vector<Line>& lines, Align align, float left, float right) {
    for (const Line& line : lines) {
        // The page is checked line by line, so a long paragraph can run over the page end. y_ must
        // be read after this call, which may have moved it to the top of a new page.
        Ensure(line.Height);
        EmitLine(line, align, left, right, y_);
        y_ += line.Height;
    }
}

void TextPdfWriter::Layout::TextLine(const std::vector<Span>& spans, std::string_view family, bool whole,
                                     float width, float size) {
    Emit(WrapLine(spans, family, whole, width, size), Align::Start, margin_, width_ - margin_);
}

// Wraps and places one block of text below the current position, with its bullet if it has one.
// The indent narrows the lines from the left.
void TextPdfWriter::Layout::Paragraph(const std::vector<Span>& spans, std::string_view bullet, bool keep,
                                      bool whole, float size, float indent) {
    const std::vector<Line> lines = WrapLine(spans, family_, whole, width_ - 2 * margin_ - indent, size);
    // With keep set, room for three lines is asked for, so that a heading does not stand alone at
    // the foot of a page.
    Ensure(lines.empty() ? size : (keep ? 3 : 1) * lines.front().Height);
    if (lines.empty()) {
        y_ += 1.35f * size;
        return;
    }
    if (!bullet.empty()) {
        const Line& first = lines.front();
        // Room for the first line is made before the bullet is drawn. Emit then finds it there and
        // does not break the page between the bullet and its text.
        Ensure(first.Height);
        std::vector<Piece> pieces;
        float bulletWidth = 0;
        for (Shape& shape : Shaped(bullet, Face(family_, false, false), size)) {
            bulletWidth += shape.Width;
            pieces.push_back(Piece{std::move(shape), size, Ink, std::nullopt, false, false});
        }
        // The bullet ends 6 points before the text: with a margin of 56, an indent of 18 and a
        // bullet 5 wide it starts at 63. In a right-to-left item it starts 6 points beyond the
        // right edge of the text.
        const float x = first.RightToLeft ? width_ - margin_ + 6 : margin_ + indent - bulletWidth - 6;
        PlacePieces(pieces, x, y_ + first.Ascent);
    }
    Emit(lines, Align::Start, margin_ + indent, width_ - margin_);
}

void TextPdfWriter::Layout::Add(const Block& block, bool markdown) {
    const float s = size_;
    // Inline marks are parsed for Markdown only; plain text becomes a single span, with its stars
    // and backticks left as characters.
    auto inline_ = [&](const Format& format) {
        return markdown ? ParseInline(block.Text, format) : std::vector<Span>{Span{block.Text, format}};
    };
    switch (block.Kind) {
        case Kind::Heading: {
            // Sizes are relative to the body: at 11 points the levels give 22, 17.6, 14.3 and
            // 12.1.
            const float size = block.Level <= 1   ? 2 * s
                               : block.Level == 2 ? 1.6f * s
                               : block.Level == 3 ? 1.3f * s
                                                  : 1.1f * s;
            // The wide gap above the two top levels is meant to part sections, so at the top of a
            // page the smaller one is enough.
            y_ += (block.Level <= 2 && y_ > margin_) ? s : 0.5f * s;
            Paragraph(inline_(Format{.Bold = true}), "", true, false, size, 0);
            y_ += 0.3f * s;
            break;
        }
        case Kind::ListItem:
            Paragraph(inline_(Format{}), block.Bullet, false, false, s,
                      18.0f * static_cast<float>(block.Level + 1));
            y_ += 0.2f * s;
            break;
        case Kind::Quote: {
            const std::size_t page = pages_.size();
            const float top = y_;
            Paragraph(inline_(Format{.Color = QuoteColor}), "", false, false, s, 16);
            // The bar can be drawn only after the text, when its lower end is known. After a page
            // break top and y_ belong to different pages, so no bar is drawn.
            if (pages_.size() == page)
                Current().Rects.push_back(Fill{{margin_, top, margin_ + 3, y_}, QuoteBarColor});
            y_ += 0.5f * s;
            break;
        }
        case Kind::Code: {
            const std::size_t page = pages_.size();
            const float top = y_;
            // A space stands in for an empty line, so that it gets the height of a code line:
            // 12.42 at size 10, where a paragraph without lines would move on by 13.5. The
            // explicit background keeps the inline code grey out of the block.
            const Span span{block.Text.empty() ? " " : block.Text,
                            Format{.Code = true, .Color = CodeColor, .Background = CodeBackground}};
            Paragraph({span}, "", false, true, s, 8);
            if (pages_.size() == page)
                Current().Rects.insert(Current().Rects.begin(),
                                       Fill{{margin_, top, width_ - margin_, y_}, CodeBackground});
            // No gap follows, so code blocks that come one after another join into one panel.
            break;
        }
        case Kind::Rule:
            Ensure(s);
            Current().Rects.push_back(
                Fill{{margin_, y_ + 0.4f * s, width_ - margin_, y_ + 0.4f * s + 0.75f}, GridColor});
            y_ += s;
            break;
        case Kind::Space:
            // The position may run past the bottom margin here; the next Ensure then starts a new
            // page.
            y_ += 0.6f * s;
            break;
        case Kind::Table:
            Table(block, markdown);
            y_ += 0.6f * s;
            break;
        case Kind::Paragraph:
            Paragraph(inline_(Format{}), "", false, false, s, 0);
            y_ += 0.6f * s;
            break;
    }
}

}  // namespace vantle::pdfengine
