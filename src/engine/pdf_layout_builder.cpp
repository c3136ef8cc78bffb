// Lines, then the body size, then tables, then blocks. Texts are built as code points so that the character
// counts and the hyphen rule see characters, and become UTF-8 in the records. The lines keep the library's
// content order: nothing is sorted.
//
// The grouping sees the page as it is shown: on a turned page the character boxes are turned with it first,
// so that text set to read across the turned page forms lines, and every box handed out is turned back into
// page space. A line runs across, or down for a run of vertical writing (East Asian text set in columns).
#include "engine/pdf_layout_builder.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/utf.h"
#include "engine/internal/page_space.h"

namespace vantle::pdfengine {

namespace {

bool HasBox(const PdfLayoutCharacter& character) {
    return character.Box.Right - character.Box.Left > 0;
}

PdfRect Union(const PdfRect& a, const PdfRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Bottom, b.Bottom), std::max(a.Right, b.Right),
            std::max(a.Top, b.Top)};
}

std::string ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) AppendUtf8(out, c);
    return out;
}

struct Word {
    std::u32string Text;
    PdfRect Box;
};

struct Line {
    std::u32string Text;
    PdfRect Box;
    double FontSize = 10;
    std::vector<Word> Words;
};

// Which way the characters of a line follow one another; a line of one character has no direction yet.
enum class Flow { Unknown, Across, Down };

bool SameLine(const PdfLayoutCharacter& previous, const PdfLayoutCharacter& current) {
    const double previousHeight = previous.Box.Height(), currentHeight = current.Box.Height();
    const double overlap =
        std::min(previous.Box.Top, current.Box.Top) - std::max(previous.Box.Bottom, current.Box.Bottom);
    return overlap > 0.4 * std::min(previousHeight, currentHeight) &&
           current.Box.Left > previous.Box.Left - 3 * previousHeight;
}

// SameLine turned a quarter: the characters overlap across, and the second does not jump back up by more
// than three character widths.
bool SameColumn(const PdfLayoutCharacter& previous, const PdfLayoutCharacter& current) {
    const double previousWidth = previous.Box.Width(), currentWidth = current.Box.Width();
    const double overlap =
        std::min(previous.Box.Right, current.Box.Right) - std::max(previous.Box.Left, current.Box.Left);
    return overlap > 0.4 * std::min(previousWidth, currentWidth) &&
           current.Box.Top < previous.Box.Top + 3 * previousWidth;
}

bool IsWide(char32_t c) {
    const auto width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

// The start of vertical writing: an East Asian character with the next one right below it, neither apart
// nor overlapping by half a character.
bool StartsColumn(const PdfLayoutCharacter& previous, const PdfLayoutCharacter& current) {
    const double gap = previous.Box.Bottom - current.Box.Top;
    const double height = std::max(previous.Box.Height(), current.Box.Height());
    return (IsWide(previous.Code) || IsWide(current.Code)) && SameColumn(previous, current) &&
           current.Box.Top < previous.Box.Top && std::abs(gap) < 0.5 * height;
}

Line MakeLine(const std::vector<PdfLayoutCharacter>& characters, Flow flow) {
    const bool down = flow == Flow::Down;
    Line line;
    std::vector<double> sizes;
    for (const auto& character : characters)
        if (HasBox(character) && character.FontSize > 0) sizes.push_back(character.FontSize);
    std::sort(sizes.begin(), sizes.end());
    line.FontSize = sizes.empty() ? 10 : sizes[sizes.size() / 2];

    std::u32string text;
    Word word;
    bool wordHasBox = false;
    // The far edge of the last boxed character along the line: its right edge, or its bottom in a column.
    bool haveLastRight = false;
    double lastRight = 0;
    const auto endWord = [&] {
        if (!word.Text.empty() && wordHasBox) line.Words.push_back(word);
        word = {};
        wordHasBox = false;
    };
    const auto breakWord = [&] {
        endWord();
        if (!text.empty() && text.back() != U' ') text.push_back(U' ');
    };
    for (const auto& character : characters) {
        const bool boxed = HasBox(character);
        const double gap = down ? lastRight - character.Box.Top : character.Box.Left - lastRight;
        if (boxed && haveLastRight && gap > 0.35 * line.FontSize && !word.Text.empty()) breakWord();
        if (IsWhiteSpace(character.Code)) {
            breakWord();
            continue;
        }
        text.push_back(character.Code);
        word.Text.push_back(character.Code);
        if (boxed) {
            word.Box = wordHasBox ? Union(word.Box, character.Box) : character.Box;
            wordHasBox = true;
            lastRight = down ? character.Box.Bottom : character.Box.Right;
            haveLastRight = true;
        }
    }
    endWord();

    // White space never enters the text; a word break does, as one space, never first.
    if (!text.empty() && text.back() == U' ') text.pop_back();
    line.Text = std::move(text);
    for (std::size_t i = 0; i < line.Words.size(); ++i)
        line.Box = i == 0 ? line.Words[i].Box : Union(line.Box, line.Words[i].Box);
    return line;
}

std::vector<Line> Lines(std::span<const PdfLayoutCharacter> characters) {
    std::vector<Line> lines;
    std::vector<PdfLayoutCharacter> current;
    const PdfLayoutCharacter* previous = nullptr;  // the last boxed character of the current line
    Flow flow = Flow::Unknown;
    const auto close = [&] {
        const bool blank = std::all_of(current.begin(), current.end(),
                                       [](const PdfLayoutCharacter& c) { return IsWhiteSpace(c.Code); });
        if (!blank) lines.push_back(MakeLine(current, flow));
        current.clear();
        previous = nullptr;
        flow = Flow::Unknown;
    };
    const auto follows = [&](const PdfLayoutCharacter& character) {
        if (flow == Flow::Across) return SameLine(*previous, character);
        if (flow == Flow::Down) return SameColumn(*previous, character);
        if (SameLine(*previous, character)) {
            flow = Flow::Across;
        } else if (StartsColumn(*previous, character)) {
            flow = Flow::Down;
        } else {
            return false;
        }
        return true;
    };
    for (const auto& character : characters) {
        if (character.Code == U'\n' || character.Code == U'\r') {
            close();
            continue;
        }
        const bool boxed = HasBox(character);
        if (boxed && previous != nullptr && !follows(character)) close();
        current.push_back(character);
        if (boxed) previous = &character;
    }
    close();
    return lines;
}

double BodySize(const std::vector<Line>& lines) {
    std::vector<std::pair<double, std::size_t>> groups;  // in order of first appearance
    for (const auto& line : lines) {
        // Half points, halves going to the even neighbour (the default rounding mode).
        const double size = std::nearbyint(2 * line.FontSize) / 2;
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == size; });
        if (group == groups.end()) {
            groups.emplace_back(size, 0);
            group = groups.end() - 1;
        }
        group->second += line.Text.size();
    }
    if (groups.empty()) return 10;
    auto best = groups.begin();
    for (auto group = groups.begin(); group != groups.end(); ++group)
        if (group->second > best->second) best = group;
    return best->first;
}

struct Cell {
    std::u32string Text;
    PdfRect Box;
};

std::vector<Cell> Cells(const Line& line) {
    std::vector<Cell> cells;
    for (const auto& word : line.Words) {
        if (!cells.empty() && word.Box.Left - cells.back().Box.Right <= 1.2 * line.FontSize) {
            cells.back().Text += U' ';
            cells.back().Text += word.Text;
            cells.back().Box = Union(cells.back().Box, word.Box);
        } else {
            cells.push_back({word.Text, word.Box});
        }
    }
    return cells;
}

bool Aligned(const std::vector<Cell>& upper, const std::vector<Cell>& lower, double fontSize) {
    const double tolerance = std::max(6.0, 1.2 * fontSize);
    for (std::size_t k = 0; k < upper.size() && k < lower.size(); ++k) {
        const PdfRect& a = upper[k].Box;
        const PdfRect& b = lower[k].Box;
        if (std::abs(a.Left - b.Left) < tolerance) continue;
        if (std::abs(a.Right - b.Right) < tolerance) continue;
        if (std::abs((a.Left + a.Right) / 2 - (b.Left + b.Right) / 2) < tolerance) continue;
        return false;
    }
    return true;
}

std::vector<PdfTable> Tables(const std::vector<Line>& lines, std::vector<std::int32_t>& tableOf) {
    std::vector<PdfTable> tables;
    tableOf.assign(lines.size(), -1);
    std::vector<std::vector<Cell>> cells;
    cells.reserve(lines.size());
    for (const auto& line : lines) cells.push_back(Cells(line));

    std::size_t i = 0;
    while (i < lines.size()) {
        if (cells[i].size() <= 1) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < lines.size() && cells[end].size() == cells[i].size() &&
               Aligned(cells[end - 1], cells[end], lines[end].FontSize) &&
               lines[end].FontSize * 2.5 > lines[end - 1].Box.Bottom - lines[end].Box.Top &&
               lines[end].Box.Top < lines[end - 1].Box.Top)
            ++end;
        if (end - i < 3) {
            ++i;
            continue;
        }
        PdfTable table;
        table.Box = lines[i].Box;
        for (std::size_t a = i; a < end; ++a) {
            std::vector<std::string> row;
            for (const auto& cell : cells[a]) row.push_back(ToUtf8(cell.Text));
            table.Rows.push_back(std::move(row));
            table.Box = Union(table.Box, lines[a].Box);
            tableOf[a] = static_cast<std::int32_t>(tables.size());
        }
        tables.push_back(std::move(table));
        i = end;
    }
    return tables;
}

// "exam-" and "ple" make "example"; a hyphen after a digit or before an upper-case start stays.
void Join(std::u32string& text, const std::u32string& next) {
    if (text.size() >= 2 && text.back() == U'-' && u_isalpha(static_cast<UChar32>(text[text.size() - 2])) &&
        !next.empty() && u_islower(static_cast<UChar32>(next.front()))) {
        text.pop_back();
        text += next;
        return;
    }
    text += U' ';
    text += next;
}

struct Block {
    PdfBlockKind Kind = PdfBlockKind::Paragraph;
    std::u32string Text;
    PdfRect Box;
    double FontSize = 10;
    std::int32_t TableIndex = -1;
};

std::vector<PdfTextBlock> Blocks(const std::vector<Line>& lines, const std::vector<std::int32_t>& tableOf,
                                 const std::vector<PdfTable>& tables, double bodySize) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const std::int32_t table = tableOf[i];
        if (table >= 0) {
            if (!blocks.empty() && blocks.back().Kind == PdfBlockKind::Table &&
                blocks.back().TableIndex == table)
                continue;
            blocks.push_back(
                {PdfBlockKind::Table, {}, tables[static_cast<std::size_t>(table)].Box, line.FontSize, table});
            continue;
        }
        const double size = line.FontSize;
        const bool heading = size >= 1.2 * bodySize && line.Text.size() <= 140;
        const PdfBlockKind kind = heading ? PdfBlockKind::Heading : PdfBlockKind::Paragraph;
        if (!blocks.empty() && i > 0 && tableOf[i - 1] < 0) {
            Block& last = blocks.back();
            if (last.Kind == kind && std::abs(last.FontSize - size) <= std::max(0.6, 0.1 * size) &&
                last.Box.Bottom - line.Box.Top < 0.9 * size && line.Box.Top < last.Box.Top + 0.2 * size &&
                (!heading || last.Text.size() < 140)) {
                Join(last.Text, line.Text);
                last.Box = Union(last.Box, line.Box);
                continue;
            }
        }
        blocks.push_back({kind, line.Text, line.Box, size, -1});
    }

    std::vector<PdfTextBlock> result;
    result.reserve(blocks.size());
    for (const auto& block : blocks) {
        std::string text;
        if (block.Kind == PdfBlockKind::Table) {
            const auto& rows = tables[static_cast<std::size_t>(block.TableIndex)].Rows;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (r > 0) text += '\n';
                for (std::size_t c = 0; c < rows[r].size(); ++c) {
                    if (c > 0) text += '\t';
                    text += rows[r][c];
                }
            }
        } else {
            text = ToUtf8(block.Text);
        }
        result.push_back({block.Kind, std::move(text), block.Box, block.FontSize, block.TableIndex});
    }
    return result;
}

}  // namespace

PdfPageLayout PdfLayoutBuilder::Build(std::int32_t pageIndex, std::span<const PdfLayoutCharacter> characters,
                                      double width, double height, std::int32_t rotation) {
    PdfPageLayout layout;
    layout.Page = pageIndex;
    layout.Width = width;
    layout.Height = height;
    // Turning about the origin is enough: every threshold is relative, and the boxes are turned back.
    const std::int32_t turns = ((rotation % 4) + 4) % 4;
    std::vector<PdfLayoutCharacter> shown;
    if (turns != 0) {
        const auto toDisplay = DisplayToPage((4 - turns) % 4, PdfRect{});
        shown.assign(characters.begin(), characters.end());
        for (auto& character : shown)
            if (HasBox(character)) character.Box = MapRect(character.Box, toDisplay);
        characters = shown;
    }
    const std::vector<Line> lines = Lines(characters);
    layout.BodySize = BodySize(lines);
    std::vector<std::int32_t> tableOf;
    layout.Tables = Tables(lines, tableOf);
    layout.Blocks = Blocks(lines, tableOf, layout.Tables, layout.BodySize);
    layout.Lines.reserve(lines.size());
    for (const auto& line : lines) {
        PdfTextLine record{ToUtf8(line.Text), line.Box, line.FontSize, {}};
        record.Words.reserve(line.Words.size());
        for (const auto& word : line.Words) record.Words.push_back({ToUtf8(word.Text), word.Box});
        layout.Lines.push_back(std::move(record));
    }
    if (turns != 0) {
        const auto toPage = DisplayToPage(turns, PdfRect{});
        const auto back = [&](PdfRect& box) {
            if (box != PdfRect{}) box = MapRect(box, toPage);  // a line without words keeps its zero box
        };
        for (auto& line : layout.Lines) {
            back(line.Box);
            for (auto& word : line.Words) back(word.Box);
        }
        for (auto& block : layout.Blocks) back(block.Box);
        for (auto& table : layout.Tables) back(table.Box);
    }
    return layout;
}

}  // namespace vantle::pdfengine
