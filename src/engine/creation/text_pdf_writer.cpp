// Text requests and text boxes: the two ways into the text layout.
#include "engine/creation/text_pdf_writer.h"

#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/text.h"
#include "common/utf.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

namespace {

// Text that is not UTF-8 is read with U+FFFD for each bad sequence, so that every later step (shaping, the
// text Cairo attaches to glyphs) sees valid UTF-8.
std::string ValidText(std::string_view text) {
    // Valid input is copied unchanged; the loop below runs just for text that needs repair.
    if (IsValidUtf8(text)) return std::string(text);
    std::string valid;
    valid.reserve(text.size());
    // The loop has no step of its own: NextCodePoint moves at past the bytes it read.
    for (std::size_t at = 0; at < text.size();) AppendUtf8(valid, NextCodePoint(text, at));
    return valid;
}

}  // namespace

// Checks the sizes, repairs the text, reads it into blocks and lays them out one by one. The
// output is handed over in the last step, so an exception or a stop request before Save leaves it
// untouched.
int TextPdfWriter::Write(const TextPdfRequest& request, OutputStream& output, std::stop_token stop) {
    // The range is written as a negated conjunction so that NaN, which fails every comparison, is
    // refused as well.
    if (!(request.PageWidth >= 72 && request.PageWidth <= 14400 && request.PageHeight >= 72 &&
          request.PageHeight <= 14400 && request.FontSize >= 4 && request.FontSize <= 72))
        throw PdfException(PdfError::Unknown, "The page size or font size is out of range.");
    const double shorter = std::min(request.PageWidth, request.PageHeight);
    // A margin is held to a third of the shorter side, so at least a third of each side is left
    // for content: on a page 72 points wide, a margin of 50 becomes 24. A negative or NaN margin
    // becomes 0.
    const double margin = request.Margin >= 0 ? std::min(request.Margin, shorter / 3) : 0;
    Layout layout("Sans", static_cast<float>(request.PageWidth), static_cast<float>(request.PageHeight),
                  static_cast<float>(margin), static_cast<float>(request.FontSize));
    const std::string text = ValidText(request.Text);
    const std::vector<Block> blocks = request.Markdown ? ParseMarkdown(text) : ParsePlain(text);
    for (const Block& block : blocks) {
        if (stop.stop_requested()) throw OperationCanceledException();
        layout.Add(block, request.Markdown);
    }
    std::optional<std::string> title;
    if (request.Title) title = ValidText(*request.Title);
    return layout.Save(output, title);
}

// Works in two passes: the first wraps the lines on a huge page to learn the widest line and the
// total height, the second draws them on a page of just that size.
TextPdfWriter::Box TextPdfWriter::RenderBox(std::string_view input, std::string_view family, double size,
                                            std::uint32_t color, bool bold, bool italic, bool underline,
                                            double inset, double wrapWidth, double minimumHeight,
                                            std::uint32_t background, std::uint32_t border) {
    // The comparisons are ordered so that NaN takes the fallback, 2 for the size and 0 for the
    // inset.
    size = size >= 2 ? std::min(size, 500.0) : 2;
    inset = inset >= 0 ? std::min(inset, 100.0) : 0;
    if (!(minimumHeight >= 0)) minimumHeight = 0;
    const Format format{.Bold = bold, .Italic = italic, .Underline = underline, .Color = color};
    const std::string fontFamily = ValidText(family);

    const std::string valid = ValidText(input);
    std::vector<std::string_view> views = SplitLines(valid);
    while (views.size() > 1 && views.back().empty()) views.pop_back();  // line feeds at the end add no line
    const std::vector<std::string> lines(views.begin(), views.end());
    auto spansOf = [&](const std::string& line) {
        return std::vector<Span>{Span{line.empty() ? " " : line, format}};
    };
    // A line of only spaces makes no words and so no wrapped line; it still takes one line of the box, so
    // that an empty line keeps its place and an empty text gives a box one line high.
    auto wrap = [&](Layout& layout, const std::string& line, float width) {
        auto wrapped = layout.WrapLine(spansOf(line), fontFamily, false, width, static_cast<float>(size));
        if (wrapped.empty()) {
            Layout::Line empty;
            empty.Height = 1.35f * static_cast<float>(size);
            empty.Ascent = 1.05f * static_cast<float>(size);
            wrapped.push_back(std::move(empty));
        }
        return wrapped;
    };

    const bool wraps = wrapWidth > 0;
    // At least one font size is left for text, so a narrow wrapWidth can give a wider box:
    // wrapWidth 20 with inset 10 and size 12 wraps at 12 and makes the box 32 wide.
    const double wrapping = wraps ? std::max(wrapWidth - 2 * inset, size) : 100000;
    const auto fsize = static_cast<float>(size);
    double widest = 0, height = 0;
    {
        Layout measure(fontFamily, 100000, 100000, 0, fsize);
        for (const std::string& line : lines) {
            for (const Layout::Line& wrapped : wrap(measure, line, static_cast<float>(wrapping))) {
                widest = std::max(widest, static_cast<double>(wrapped.Width));
                height += wrapped.Height;
            }
        }
    }
    // Without wrapping the box follows its widest line, but never below 4 points plus the insets,
    // so that empty text still has a page.
    const double width = wraps ? wrapping + 2 * inset : std::max(widest, 4.0) + 2 * inset;
    height = std::max(minimumHeight, height + 2 * inset);

    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const auto in = static_cast<float>(inset);
    Layout box(fontFamily, w, h, in, fsize);
    box.NoPageBreaks = true;
    // The top byte of an ARGB colour is its alpha. The fill is added before the border strips,
    // which would otherwise be covered by it.
    if ((background >> 24) != 0) box.Background(background, {0, 0, w, h});
    if ((border >> 24) != 0) {
        constexpr float b = 0.75f;
        box.Background(border, {0, 0, w, b});
        box.Background(border, {0, h - b, w, h});
        box.Background(border, {0, 0, b, h});
        box.Background(border, {w - b, 0, w, h});
    }
    // The lines are wrapped again for the layout that draws them, at the same width as in the
    // measuring pass, so that they break where the measured height expects.
    for (const std::string& line : lines)
        box.Emit(wrap(box, line, static_cast<float>(wrapping)), Align::Start, in, w - in);
    StringOutputStream pdf;
    box.Save(pdf, std::string());
    return Box{pdf.Take(), width, height};
}

}  // namespace vantle::pdfengine
