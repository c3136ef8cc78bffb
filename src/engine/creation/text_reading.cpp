// Reading plain text and Markdown into blocks, and a block's Markdown text into formatted spans.
#include <unicode/uchar.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "common/errors.h"
#include "common/text.h"
#include "common/text_pattern.h"
#include "common/utf.h"
#include "engine/creation/text_pdf_writer.h"

namespace vantle::pdfengine {

namespace {

// One to six # signs need white space after them, so "#tag" stays paragraph text. Group 1 is the
// signs, group 2 the heading's text. The local static is compiled once, at the first call, even
// when several threads arrive together.
const TextPattern& HeadingPattern() {
    static const TextPattern pattern(R"(^(#{1,6})\s+(.*)$)");
    return pattern;
}
// Group 1 is the indentation, group 2 the marker and group 3 the item's text. The white space
// required after the marker keeps "1.5" and "**bold**" from being read as items.
const TextPattern& ListPattern() {
    static const TextPattern pattern(R"(^(\s*)([-*+]|\d{1,9}[.)])\s+(.*)$)");
    return pattern;
}
// Outer pipes are optional and each cell needs three or more dashes. A bare "---" matches too, so
// the caller also asks for a pipe in the line above.
const TextPattern& TableSeparator() {
    static const TextPattern pattern(R"(^\s*\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)*\|?\s*$)");
    return pattern;
}
// Group 1 is the link's text, which cannot hold a "]", and group 2 its address; a quoted title may
// follow. \G ties the match to the position given, so the walk in ParseInline never skips ahead to
// a later link.
const TextPattern& LinkAt() {
    static const TextPattern pattern(R"(\G\[([^\]]+)\]\(([^)\s]*)(?:\s+"[^"]*")?\))");
    return pattern;
}
// Group 1 is "/" for a closing tag and empty otherwise, group 2 the name, group 3 the attributes
// with their leading white space.
const TextPattern& TagAt() {
    static const TextPattern pattern(R"(\G<(/?)([A-Za-z]+)((?:\s+[^<>]*)?)\s*/?>)");
    return pattern;
}
const TextPattern& RgbPattern() {
    static const TextPattern pattern(R"(^rgb\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\)$)");
    return pattern;
}

// The attribute pattern for one attribute name, compiled at its first use.
const TextPattern& AttributePattern(std::string_view name) {
    // The lock covers both search and insertion. The reference returned outlives it because each
    // pattern sits behind a unique_ptr: when the vector grows, the pointers move but the patterns
    // stay where they are.
    static std::mutex mutex;
    static std::vector<std::pair<std::string, std::unique_ptr<TextPattern>>> patterns;
    std::lock_guard lock(mutex);
    for (const auto& [known, pattern] : patterns)
        if (known == name) return *pattern;
    // \Q and \E make the name literal, which is why a name holding \E itself is refused below.
    // Group 1 is the value with its quotes; groups 2, 3 and 4 are the double-quoted, single-quoted
    // and bare forms.
    std::string source = "\\Q" + std::string(name) + "\\E" + R"re(\s*=\s*("([^"]*)"|'([^']*)'|(\S+)))re";
    if (name.find("\\E") != std::string_view::npos)
        throw ArgumentException("Invalid attribute name.", "name");
    patterns.emplace_back(std::string(name), std::make_unique<TextPattern>(source, true));
    return *patterns.back().second;
}

// substr cuts to the text's length, so a text shorter than the prefix compares unequal instead of
// reading past its end.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsDecimalDigit(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// The alignment a separator cell gives its column.
TextPdfWriter::Align AlignOf(std::string_view cell) {
    // ":---:" gives Center, "---:" gives End, and ":---" or "---" gives Start.
    const bool starts = StartsWith(cell, ":");
    const bool ends = !cell.empty() && cell.back() == ':';
    if (starts && ends && cell.size() > 1) return TextPdfWriter::Align::Center;
    if (ends) return TextPdfWriter::Align::End;
    return TextPdfWriter::Align::Start;
}

}  // namespace

// Each line becomes a block of its own and is not joined with its neighbours. Leading spaces are
// kept, since only the end is trimmed; a blank line becomes a Space block.
std::vector<TextPdfWriter::Block> TextPdfWriter::ParsePlain(std::string_view input) {
    std::vector<Block> blocks;
    for (std::string_view line : SplitLines(input)) {
        if (Trim(line).empty())
            blocks.push_back(Block{.Kind = Kind::Space});
        else
            blocks.push_back(Block{.Kind = Kind::Paragraph, .Text = std::string(TrimEnd(line))});
    }
    return blocks;
}

// Goes through the lines once and tries the block forms in a fixed order: fence, blank line,
// table, heading, rule, list item, quote. What matches none is gathered in buffer as paragraph
// text. Each form calls flush before it adds its block, so that the paragraph above it comes
// first. Inline marks are left in the blocks' text for ParseInline.
std::vector<TextPdfWriter::Block> TextPdfWriter::ParseMarkdown(std::string_view input) {
    const std::vector<std::string_view> lines = SplitLines(input);
    std::vector<Block> blocks;
    std::string buffer;
    auto flush = [&] {
        if (buffer.empty()) return;
        blocks.push_back(Block{.Kind = Kind::Paragraph, .Text = std::move(buffer)});
        // A moved-from string has an unspecified value, so it is cleared before the next paragraph
        // is gathered.
        buffer.clear();
    };
    std::vector<TextPattern::Group> groups;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view raw = lines[i];
        const std::string_view t = Trim(raw);
        if (StartsWith(t, "```")) {
            flush();
            // Lines inside the fence become one Code block each, with no other form tried on them.
            // The loop stops on the closing fence, which the outer loop then steps over; a fence
            // that is never closed runs to the end of the text.
            for (++i; i < lines.size(); ++i) {
                if (StartsWith(Trim(lines[i]), "```")) break;
                blocks.push_back(Block{.Kind = Kind::Code, .Text = std::string(TrimEnd(lines[i]))});
            }
            blocks.push_back(Block{.Kind = Kind::Space});
            continue;
        }
        if (t.empty()) {
            flush();
            continue;
        }
        // A table needs a pipe in its first line and a separator line directly below. This is
        // tested before the rule, because a separator may be a plain "---".
        if (t.find('|') != std::string_view::npos && i + 1 < lines.size() &&
            TableSeparator().Matches(lines[i + 1])) {
            std::vector<std::string> header = Cells(t);
            if (header.size() <= MaxTableColumns) {
                // The paragraph is flushed only once the header is accepted. A header with too
                // many cells falls through to the tests below with buffer intact and can go on as
                // part of the same paragraph.
                flush();
                const std::size_t columns = header.size();
                Block table{.Kind = Kind::Table};
                // The header fixes the column count: surplus separator cells are ignored, and
                // columns without one are aligned to Start.
                for (const std::string& cell : Cells(Trim(lines[i + 1]))) {
                    if (table.Aligns.size() == columns) break;
                    table.Aligns.push_back(AlignOf(cell));
                }
                table.Aligns.resize(columns, Align::Start);
                table.Rows.push_back(std::move(header));
                std::size_t next = i + 2;
                for (; next < lines.size(); ++next) {
                    const std::string_view row = Trim(lines[next]);
                    // The first line without a pipe ends the table, and so does a blank line.
                    if (row.find('|') == std::string_view::npos) break;
                    table.Rows.push_back(Cells(row));
                }
                // Every row gets the header's width. Under a header of three cells, "a|b" gains an
                // empty third cell, and a fourth cell in a row is dropped.
                for (auto& row : table.Rows) row.resize(columns);
                blocks.push_back(std::move(table));
                i = next - 1;  // the line that ended the table is read again
                continue;
            }
        }
        // The groups are offsets into the string that was searched, so they must be read from t
        // here and from raw in the list case.
        if (HeadingPattern().Matches(t, 0, &groups)) {
            flush();
            blocks.push_back(Block{.Kind = Kind::Heading,
                                   .Text = std::string(groups[2].In(t)),
                                   .Level = static_cast<int>(groups[1].End - groups[1].Start)});
            continue;
        }
        if (t == "---" || t == "***" || t == "___") {
            flush();
            blocks.push_back(Block{.Kind = Kind::Rule});
            continue;
        }
        // Matched against raw, not the trimmed line, because the indentation gives the nesting
        // level.
        if (ListPattern().Matches(raw, 0, &groups)) {
            flush();
            const std::string_view marker = groups[2].In(raw);
            std::size_t at = 0;
            std::string bullet;
            // A marker that starts with a digit keeps its number and gets a point, so "3)" becomes
            // "3."; "-", "*" and "+" all become the same bullet.
            if (!IsDecimalDigit(NextCodePoint(marker, at))) {
                bullet = "\u2022";
            } else {
                std::string_view number = marker;
                while (!number.empty() && number.back() == ')') number.remove_suffix(1);
                while (!number.empty() && number.back() == '.') number.remove_suffix(1);
                bullet = std::string(number) + ".";
            }
            int indent = 0;
            const std::string_view lead = groups[1].In(raw);
            // A tab counts as four columns and any other white space as one, with two columns to a
            // level: a tab gives level 2, three spaces give level 1.
            for (std::size_t k = 0; k < lead.size();) indent += NextCodePoint(lead, k) == '\t' ? 4 : 1;
            blocks.push_back(Block{.Kind = Kind::ListItem,
                                   .Text = std::string(groups[3].In(raw)),
                                   .Level = indent / 2,
                                   .Bullet = std::move(bullet)});
            continue;
        }
        if (StartsWith(t, ">")) {
            flush();
            // Adjacent ">" signs are removed together, so ">>" gives the same block as ">". Each
            // quoted line makes a block of its own.
            std::string_view quote = t;
            while (StartsWith(quote, ">")) quote.remove_prefix(1);
            blocks.push_back(Block{.Kind = Kind::Quote, .Text = std::string(Trim(quote))});
            continue;
        }
        // Two spaces at the end of the line, or a backslash, ask for a line break. The spaces have
        // to be looked for in raw, as t has lost them.
        const bool hardBreak = (raw.size() > 1 && raw.ends_with("  ")) || t.ends_with('\\');
        // Lines of a paragraph are joined by one space, except after a hard break: "a" and "b"
        // give "a b", but "a" with two trailing spaces and then "b" give "a\nb".
        if (!buffer.empty() && buffer.back() != '\n') buffer += ' ';
        std::string_view content = t;
        if (hardBreak)
            while (!content.empty() && content.back() == '\\') content.remove_suffix(1);
        buffer += content;
        if (hardBreak) buffer += '\n';
    }
    // Text that ends without a blank line still has its last paragraph in buffer.
    flush();
    return blocks;
}

// Splits a table row at its pipes and trims the cells. Outer pipes are optional: "| a | b |" and
// "a|b" both give "a" and "b". There is always at least one cell, even for an empty line.
std::vector<std::string> TextPdfWriter::Cells(std::string_view line) {
    std::string_view s = Trim(line);
    if (StartsWith(s, "|")) s.remove_prefix(1);
    // A final pipe with a backslash before it belongs to the last cell's text and is kept.
    if (!s.empty() && s.back() == '|' && !(s.size() >= 2 && s[s.size() - 2] == '\\')) s.remove_suffix(1);
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escaped pipe is text, not a border: "a\|b|c" gives the cells "a|b" and "c".
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (s[i] == '|') {
            cells.push_back(std::move(cell));
            cell.clear();
        } else {
            cell += s[i];
        }
    }
    cells.push_back(std::move(cell));
    for (std::string& c : cells) c = std::string(Trim(c));
    return cells;
}

// Walks the text once, gathering plain text in pending under the format current. An opening mark
// or tag pushes the format in force onto stack, and the matching close restores it. emit must run
// before current changes, or the gathered text would take the new format. Marks and tags that do
// not open or close anything stay in the text as written.
std::vector<TextPdfWriter::Span> TextPdfWriter::ParseInline(std::string_view input, const Format& format) {
    struct Open {
        std::string Marker;
        TextPdfWriter::Format Saved;
    };
    Format current = format;
    std::string pending;
    std::vector<Span> spans;
    std::vector<Open> stack;
    auto emit = [&] {
        if (pending.empty()) return;
        spans.push_back(Span{std::move(pending), current});
        pending.clear();
    };
    // Whether a mark or a backtick occurs again is a question about its last occurrence, which keeps the walk
    // linear however many marks a text holds.
    const std::size_t lastBacktick = input.rfind('`');
    std::array<std::size_t, Delimiters.size()> last{};
    for (std::size_t k = 0; k < Delimiters.size(); ++k) last[k] = input.rfind(Delimiters[k]);
    // A link's text ends at the first "]" after its "["; when what follows that "]" failed to make a link
    // once, it fails for every "[" before it too.
    std::size_t failedClose = std::string_view::npos;
    std::vector<TextPattern::Group> groups;

    std::size_t i = 0;
    while (i < input.size()) {
        const char c = input[i];
        if (c == '\\' && i + 1 < input.size()) {
            std::size_t next = i + 1;
            const char32_t escaped = NextCodePoint(input, next);
            // A backslash makes the next character literal unless that is a letter or digit: "\*"
            // gives "*", while the backslash in "a\b" stays.
            if (!IsLetterOrDigit(escaped)) {
                pending.append(input.substr(i + 1, next - i - 1));
                i = next;
                continue;
            }
        }
        if (c == '\n') {
            emit();
            spans.push_back(Span{"\n", current});
            ++i;
            continue;
        }
        // A later backtick is known to exist here, so the find below cannot fail. What lies
        // between the two is taken as it stands, with no marks or tags read in it.
        if (c == '`' && lastBacktick != std::string_view::npos && lastBacktick > i) {
            const std::size_t close = input.find('`', i + 1);
            emit();
            Format code = current;
            code.Code = true;
            spans.push_back(Span{std::string(input.substr(i + 1, close - i - 1)), code});
            i = close + 1;
            continue;
        }
        if (c == '[') {
            const std::size_t close = input.find(']', i + 1);
            if (close != std::string_view::npos && close > i + 1 && close != failedClose) {
                if (LinkAt().Matches(input, i, &groups)) {
                    emit();
                    Format link = current;
                    link.Underline = true;
                    // A colour set by an enclosing tag wins over the link colour.
                    if (!link.Color) link.Color = LinkColor;
                    // The link's text may hold marks and tags of its own. It has no "]", so the
                    // inner call finds no further link and the recursion goes one level deep.
                    // Marks left open inside end with the link, as the inner call has its own
                    // stack. The address is not carried into the spans.
                    for (Span& span : ParseInline(groups[1].In(input), link))
                        spans.push_back(std::move(span));
                    i = groups[0].End;
                    continue;
                }
                failedClose = close;
            }
        }
        if (c == '<' && TagAt().Matches(input, i, &groups)) {
            const bool closing = !groups[1].In(input).empty();
            const std::string name = ToLowerInvariant(groups[2].In(input));
            const std::size_t end = groups[0].End;
            // Tested before the closing case, so "</br>" breaks the line as well.
            if (name == "br") {
                emit();
                spans.push_back(Span{"\n", current});
                i = end;
                continue;
            }
            // A closing tag counts only for the innermost open entry. In "<b><i>x</b>" the "</b>"
            // meets "i" on the stack and is kept as text.
            if (closing && !stack.empty() && stack.back().Marker == name) {
                emit();
                current = stack.back().Saved;
                stack.pop_back();
                i = end;
                continue;
            }
            if (!closing) {
                auto [accepted, changed] = TagFormat(name, groups[3].In(input), current);
                if (accepted) {
                    emit();
                    // Tags are stored by bare name and marks as "md" plus their signs. Tag names
                    // hold letters only, so the two can never be taken for each other.
                    stack.push_back(Open{name, current});
                    current = changed;
                    i = end;
                    continue;
                }
            }
        }
        // Closing is tried before opening, and only for the innermost entry. In "***a***" the
        // opening signs read as "**" then "*"; at the end "*" is on top and closes first, then
        // "**", leaving "a" bold and italic.
        bool closed = false;
        for (std::string_view d : Delimiters) {
            if (!stack.empty() && stack.back().Marker.size() == d.size() + 2 &&
                stack.back().Marker.compare(0, 2, "md") == 0 &&
                stack.back().Marker.compare(2, d.size(), d) == 0 && input.compare(i, d.size(), d) == 0) {
                emit();
                current = stack.back().Saved;
                stack.pop_back();
                i += d.size();
                closed = true;
                break;
            }
        }
        if (closed) continue;
        // The first match wins, and Delimiters lists the two-sign marks first, so "**" is not read
        // as two single "*".
        std::size_t mark = Delimiters.size();
        for (std::size_t k = 0; k < Delimiters.size(); ++k) {
            if (input.compare(i, Delimiters[k].size(), Delimiters[k]) == 0) {
                mark = k;
                break;
            }
        }
        if (mark < Delimiters.size()) {
            const std::string_view d = Delimiters[mark];
            const std::size_t after = i + d.size();
            bool opens = after < input.size();
            if (opens && d == "_") {
                std::size_t next = after;
                const char32_t following = NextCodePoint(input, next);
                const char32_t preceding = CodePointBefore(input, i);
                // An underscore between letters or digits is part of a word, so "snake_case" stays
                // whole.
                if (i > 0 && IsLetterOrDigit(preceding) && IsLetterOrDigit(following)) opens = false;
            }
            if (opens) {
                std::size_t next = after;
                // next now lies one character past the mark. White space right after the mark
                // keeps it as text, as in "2 * 3", and so does the lack of a further such mark at
                // or beyond next: in "a*b" the last "*" is at 1 and next is 3.
                if (IsWhiteSpace(NextCodePoint(input, next))) opens = false;
                if (last[mark] == std::string_view::npos || last[mark] < next) opens = false;
            }
            if (opens) {
                emit();
                stack.push_back(Open{"md" + std::string(d), current});
                if (d == "**" || d == "__") current.Bold = true;
                if (d == "~~") current.Strike = true;
                if (d == "==") current.Background = MarkColor;
                if (d == "*" || d == "_") current.Italic = true;
                i = after;
                continue;
            }
            // Only one sign is taken as text, so the second sign of a refused "**" is looked at
            // again on its own.
            pending += c;
            ++i;
            continue;
        }
        // Whole code points are copied, so that a span never starts or ends inside a UTF-8
        // sequence.
        const std::size_t length = CodePointLength(input, i);
        pending.append(input.substr(i, length));
        i += length;
    }
    emit();
    return spans;
}

// Returns true and the changed format for a known tag, or false and the format as given. The names
// are compared in lower case, so the caller must lower them first. A "font" or "span" whose
// attributes give nothing usable is still accepted, which removes the tag from the text without
// changing the format.
std::pair<bool, TextPdfWriter::Format> TextPdfWriter::TagFormat(std::string_view name,
                                                                std::string_view attributes,
                                                                const Format& format) {
    Format f = format;
    if (name == "b" || name == "strong") {
        f.Bold = true;
    } else if (name == "i" || name == "em") {
        f.Italic = true;
    } else if (name == "u" || name == "ins") {
        f.Underline = true;
    } else if (name == "s" || name == "del" || name == "strike") {
        f.Strike = true;
    } else if (name == "code" || name == "kbd") {
        f.Code = true;
    } else if (name == "mark") {
        f.Background = MarkColor;
    } else if (name == "font") {
        if (auto value = AttributeValue(attributes, "color"))
            if (auto color = ParseColor(*value)) f.Color = color;
    } else if (name == "span") {
        const std::string style = AttributeValue(attributes, "style").value_or("");
        std::size_t start = 0;
        // In "color:red;font-weight:bold" the first part ends at 9 and the second starts at 10;
        // the last part ends at 26, the size, so start becomes 27 and the loop ends. start is
        // moved on before the checks below, so that continue cannot repeat a part.
        while (start <= style.size()) {
            std::size_t end = style.find(';', start);
            if (end == std::string::npos) end = style.size();
            const std::string_view declaration = std::string_view(style).substr(start, end - start);
            start = end + 1;
            const std::size_t colon = declaration.find(':');
            if (colon == std::string_view::npos) continue;
            const std::string property = ToLowerInvariant(Trim(declaration.substr(0, colon)));
            const std::string_view value = Trim(declaration.substr(colon + 1));
            if (property == "color") {
                // A colour that cannot be read leaves the earlier one in place; of several
                // readable ones the last wins.
                if (auto color = ParseColor(value)) f.Color = color;
            } else if (property == "background" || property == "background-color") {
                if (auto color = ParseColor(value)) f.Background = color;
            } else if (property == "font-weight") {
                if (value == "bold" || value == "700" || value == "600") f.Bold = true;
            } else if (property == "font-style") {
                if (value == "italic") f.Italic = true;
            }
        }
    } else {
        return {false, format};
    }
    return {true, f};
}

std::optional<std::string> TextPdfWriter::AttributeValue(std::string_view attributes, std::string_view name) {
    std::vector<TextPattern::Group> groups;
    // Uses Find rather than Matches, which would report a reached limit as a missing attribute.
    switch (AttributePattern(name).Find(attributes, 0, &groups)) {
        case TextPattern::Result::Limit:
            throw TimeoutException("The text's tag attributes took too long to read.");
        case TextPattern::Result::NoMatch:
            return std::nullopt;
        case TextPattern::Result::Match:
            break;
    }
    // At most one of the three value forms takes part in a match. Found tells an empty quoted
    // value, returned as an empty string, from a form that was not used.
    for (int group : {2, 3, 4})
        if (groups[group].Found()) return std::string(groups[group].In(attributes));
    return std::nullopt;
}

// Reads "#rgb", "#rrggbb", "rgb(r, g, b)" or one of the names below, in any letter case and with
// semicolons at the end ignored. The result is fully opaque; anything else gives nullopt.
std::optional<std::uint32_t> TextPdfWriter::ParseColor(std::string_view input) {
    std::string_view trimmed = Trim(input);
    while (!trimmed.empty() && trimmed.back() == ';') trimmed.remove_suffix(1);
    const std::string t = ToLowerInvariant(Trim(trimmed));
    if (StartsWith(t, "#")) {
        const std::string_view digits = std::string_view(t).substr(1);
        std::string hex;
        if (digits.size() == 3) {
            // Each digit is doubled, so "#f80" becomes "ff8800" and gives 0xFFFF8800.
            for (char d : digits) hex.append(2, d);
        } else if (digits.size() == 6) {
            hex = std::string(digits);
        }
        if (!hex.empty()) {
            // strtoul would stop quietly at the first wrong character, so the digits are checked
            // beforehand.
            if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
            return 0xFF000000u | static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
        }
    }
    std::vector<TextPattern::Group> groups;
    if (RgbPattern().Matches(t, 0, &groups)) {
        std::uint32_t color = 0xFF000000u;
        for (int k = 1; k <= 3; ++k) {
            const std::string component(groups[k].In(t));
            // \d is any decimal digit; only ASCII ones make a number here.
            if (component.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
            // Components above 255 are cut to 255 so that they cannot spill into the neighbouring
            // byte. The shifts are 16, 8 and 0: "rgb(300, 0, 16)" gives 0xFFFF0010.
            const unsigned long value = std::min(std::strtoul(component.c_str(), nullptr, 10), 255ul);
            color |= static_cast<std::uint32_t>(value) << (8 * (3 - k));
        }
        return color;
    }
    static const std::pair<std::string_view, std::uint32_t> names[] = {
        {"red", 0xFFDC2626},    {"blue", 0xFF2563EB},  {"gray", 0xFF6B7280},   {"grey", 0xFF6B7280},
        {"pink", 0xFFDB2777},   {"teal", 0xFF0D9488},  {"black", 0xFF000000},  {"green", 0xFF16A34A},
        {"white", 0xFFFFFFFF},  {"brown", 0xFF92400E}, {"orange", 0xFFEA580C}, {"purple", 0xFF7C3AED},
        {"yellow", 0xFFFACC15},
    };
    for (const auto& [name, color] : names)
        if (t == name) return color;
    return std::nullopt;
}

}  // namespace vantle::pdfengine
