// Text and Markdown to PDF: reading text into blocks and spans, laying them out on pages with font fallback
// and HarfBuzz shaping, and writing the pages through Cairo's PDF surface with subset fonts. Also the text
// boxes that the engine core places on existing pages (stamps, text-box appearances).
//
// Units are PDF points; layout positions run from the page's top-left corner with y growing downwards.
// Colours are 32-bit ARGB. Texts are UTF-8.
//
// Threads: no engine lock is taken here (the engine core calls RenderBox while it holds Pdfium::Sync()). A
// Layout belongs to one thread; the static functions may run on several threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "common/byte_stream.h"

typedef struct _cairo cairo_t;

namespace vantle::pdfengine {

class Typeface;
struct FontMatch;
using TypefacePtr = std::shared_ptr<Typeface>;

// What the main process asks for when it makes a PDF of a text.
struct TextPdfRequest {
    std::string Text;
    bool Markdown = false;
    double PageWidth = 0;
    double PageHeight = 0;
    double Margin = 0;
    double FontSize = 0;
    std::optional<std::string> Title;  // the document title; none when absent or empty

    bool operator==(const TextPdfRequest&) const = default;
};

class TextPdfWriter {
public:
    enum class Kind {
        Paragraph = 0,
        Heading = 1,
        ListItem = 2,
        Quote = 3,
        Code = 4,
        Rule = 5,
        Space = 6,
        Table = 7
    };
    enum class Align { Start = 0, Center = 1, End = 2 };

    struct Block {
        TextPdfWriter::Kind Kind = TextPdfWriter::Kind::Paragraph;
        std::string Text;
        int Level = 0;                               // heading level 1..6, or list nesting level
        std::string Bullet;                          // "•" or a number with a point
        std::vector<std::vector<std::string>> Rows;  // header row first; one cell per column in every row
        std::vector<TextPdfWriter::Align> Aligns;    // one per column

        bool operator==(const Block&) const = default;
    };

    struct Format {
        bool Bold = false;
        bool Italic = false;
        bool Code = false;
        bool Underline = false;
        bool Strike = false;
        std::optional<std::uint32_t> Color;       // absent: Ink
        std::optional<std::uint32_t> Background;  // painted behind the text

        bool operator==(const Format&) const = default;
    };

    // A span whose text is exactly "\n" is a line break.
    struct Span {
        std::string Text;
        TextPdfWriter::Format Format;

        bool operator==(const Span&) const = default;
    };

    static constexpr std::uint32_t Ink = 0xFF000000;
    static constexpr std::uint32_t LinkColor = 0xFF1D4ED8;
    static constexpr std::uint32_t GridColor = 0xFFC8CCD2;
    static constexpr std::uint32_t MarkColor = 0xFFFFF06B;  // "==" and <mark>
    static constexpr std::array<std::string_view, 6> Delimiters = {"**", "__", "~~", "==", "*", "_"};
    // More header cells than this and the lines are not read as a table (they stay paragraph text): every row
    // is filled up to the header's width, so a long header over many short rows would multiply the memory a
    // text needs, and columns narrower than a letter show nothing anyway.
    static constexpr std::size_t MaxTableColumns = 64;

    // Reading (pure string work; never fails on any text, see AttributeValue).
    static std::vector<Block> ParsePlain(std::string_view text);
    static std::vector<Block> ParseMarkdown(std::string_view text);
    static std::vector<std::string> Cells(std::string_view line);
    static std::vector<Span> ParseInline(std::string_view text, const Format& format);
    static std::pair<bool, Format> TagFormat(std::string_view name, std::string_view attributes,
                                             const Format& format);
    // Throws TimeoutException when the attribute pattern reaches its match limit.
    static std::optional<std::string> AttributeValue(std::string_view attributes, std::string_view name);
    static std::optional<std::uint32_t> ParseColor(std::string_view text);

    // Right-to-left by the first strong letter (Hebrew and Arabic blocks); no letter: left-to-right.
    static bool IsRightToLeft(std::string_view text);

    // Lays out text or Markdown and writes the PDF to output (nothing is written when a step fails); returns
    // the page count. PdfException Unknown for a page or font size out of range, WriteFailed when Cairo
    // cannot write the file; OperationCanceledException when stop is requested between blocks. Text that is
    // not UTF-8 is read with U+FFFD in place of each bad sequence.
    static int Write(const TextPdfRequest& request, OutputStream& output, std::stop_token stop = {});

    struct Box {
        std::string Pdf;  // a one-page PDF whose page is exactly Width x Height
        double Width = 0;
        double Height = 0;
    };
    // A short styled text as a box: "\n" separates lines, trailing line breaks are dropped. size is limited
    // to 2..500 and inset to 0..100; wrapWidth 0 or less means no wrapping (the box is as wide as the text);
    // background and border draw nothing when their alpha is 0. Raises no errors of its own.
    static Box RenderBox(std::string_view text, std::string_view family, double size, std::uint32_t color,
                         bool bold, bool italic, bool underline, double inset, double wrapWidth,
                         double minimumHeight, std::uint32_t background, std::uint32_t border);

    class Layout;
};

class TextPdfWriter::Layout {
public:
    static constexpr float CellPadding = 5;

    struct Rect {
        float Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool operator==(const Rect&) const = default;
    };
    struct Fill {
        Rect Area;
        std::uint32_t Color = 0;
        bool operator==(const Fill&) const = default;
    };
    struct Point {
        float X = 0, Y = 0;
        bool operator==(const Point&) const = default;
    };

    struct Shape {
        TypefacePtr Typeface;
        std::vector<std::uint16_t> Glyphs;
        std::vector<Point> Points;            // relative to the run's start on its baseline
        std::vector<std::uint32_t> Clusters;  // byte offset in Text of the first character each glyph shows
        float Width = 0;
        std::string Text;
    };
    struct Piece {
        Layout::Shape Shape;
        float Size = 0;
        std::uint32_t Color = Ink;
        std::optional<std::uint32_t> Background;
        bool Underline = false;
        bool Strike = false;
    };
    struct Word {
        std::vector<Piece> Pieces;
        float Width = 0;
        float Space = 0;  // width of the space that follows
    };
    struct Line {
        std::vector<Word> Words;
        float Width = 0;
        float Height = 0;
        float Ascent = 0;
        bool RightToLeft = false;
    };
    struct GlyphRun {
        TypefacePtr Typeface;
        float Size = 0;
        std::vector<std::uint16_t> Glyphs;
        std::vector<Point> Positions;  // absolute on the page
        std::string Text;
        std::vector<std::uint32_t> Clusters;
        std::uint32_t Color = Ink;
    };
    struct Page {
        std::vector<GlyphRun> Runs;
        std::vector<Fill> Rects;     // painted before the text
        std::vector<Fill> Overlays;  // painted after the text
    };

    // The family lists; the names are compared without regard to letter case. The Debian families after the
    // first names are the ones this system ships.
    static const std::vector<std::pair<std::string, std::vector<std::string>>>& Families();

    Layout(std::string family, float width, float height, float margin, float size);
    ~Layout();
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    bool NoPageBreaks = false;

    void Add(const Block& block, bool markdown);

    TypefacePtr Face(std::string_view family, bool bold, bool italic);
    TypefacePtr FaceFor(const TypefacePtr& face, char32_t codePoint);
    std::vector<Shape> Shaped(std::string_view text, const TypefacePtr& face, float size);
    Shape ShapeRun(std::string_view text, const TypefacePtr& face, float size);

    std::vector<Word> Words(const std::vector<Span>& spans, std::string_view family, bool whole, float size);
    std::vector<Word> SplitWord(const Word& word, float width);
    std::vector<Line> WrapLine(const std::vector<Span>& spans, std::string_view family, bool whole,
                               float width, float size);
    void Paragraph(const std::vector<Span>& spans, std::string_view bullet, bool keep, bool whole, float size,
                   float indent);
    void Emit(const std::vector<Line>& lines, Align align, float left, float right);
    float EmitLine(const Line& line, Align align, float left, float right, float top);
    void PlacePieces(const std::vector<Piece>& pieces, float x, float baseline);
    void TextLine(const std::vector<Span>& spans, std::string_view family, bool whole, float width,
                  float size);
    void Ensure(float height);
    void NewPage();
    void Background(std::uint32_t color, Rect area);

    void Table(const Block& block, bool markdown);

    // Writes the pages as a PDF to output (only after the whole file is made) and returns the page count.
    int Save(OutputStream& output, const std::optional<std::string>& title);

    static TypefacePtr Subset(const TypefacePtr& typeface, const std::vector<std::uint16_t>& glyphs,
                              const std::vector<char32_t>& codePoints);
    static bool HasLigature(std::string_view text);
    static std::vector<std::string> TextElements(std::string_view text);

    const std::vector<Page>& Pages() const { return pages_; }
    Page& Current() { return pages_.back(); }
    float Y() const { return y_; }
    void SetY(float y) { y_ = y; }
    float Bottom() const { return height_ - margin_; }
    float ContentWidth() const { return width_ - 2 * margin_; }

    // Replaces the subsetting step of Save, so that tests can make a font refuse to be subset.
    using Subsetter = std::function<TypefacePtr(const TypefacePtr&, const std::vector<std::uint16_t>&,
                                                const std::vector<char32_t>&)>;
    void SetSubsetterForTesting(Subsetter subsetter) { subsetter_ = std::move(subsetter); }

private:
    std::vector<std::vector<Line>> LayRow(const std::vector<std::vector<Span>>& cells,
                                          const std::vector<float>& widths, float cellSize);
    static float RowHeight(const std::vector<std::vector<Line>>& row);
    // The lines of each cell that fit into room (from the top), and the rest; with atLeastOne every cell
    // gives at least its first line. Nothing at all fitting gives no cells and the whole row as the rest.
    using RowLines = std::vector<std::vector<Line>>;
    static std::pair<RowLines, RowLines> SplitRow(const RowLines& row, float room, bool atLeastOne = false);
    void DrawRow(const std::vector<std::vector<Line>>& row, bool header, float height,
                 const std::vector<float>& widths, const std::vector<Align>& aligns);
    TypefacePtr Load(const FontMatch& match, int weight, bool italic);
    float SpaceWidth(const TypefacePtr& face, float size);
    Line CloseLine(std::vector<Word>& words, float width, float bodySize, bool rightToLeft);

    std::string family_;
    std::map<std::tuple<std::string, bool, bool>, TypefacePtr> faces_;
    std::map<std::tuple<std::string, int, bool, char32_t>, TypefacePtr> fallbacks_;
    std::map<std::pair<std::string, unsigned>, TypefacePtr> loaded_;  // (file, face index) -> typeface
    std::map<std::pair<const Typeface*, float>, float> spaces_;
    std::vector<Page> pages_;
    float width_;
    float height_;
    float margin_;
    float size_;
    float y_;
    Subsetter subsetter_;
};

}  // namespace vantle::pdfengine
