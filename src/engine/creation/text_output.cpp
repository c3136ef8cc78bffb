// Tables, and turning the laid-out pages into a PDF through Cairo's PDF surface with subset fonts.
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "common/text_pattern.h"
#include "common/utf.h"
#include "engine/creation/font_subset.h"
#include "engine/creation/text_pdf_writer.h"
#include "engine/creation/typeface.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

namespace {

constexpr std::uint32_t HeaderBackground = 0xFFF3F4F6;

const TextPattern& LamAlefPattern() {
    // Lam, any Arabic marks, then one of the alef letters.
    static const TextPattern pattern("\u0644[\\x{064B}-\\x{065F}\\x{0670}]*[\u0622\u0623\u0625\u0627]");
    return pattern;
}

void SetColor(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

void FillAll(cairo_t* cr, const std::vector<TextPdfWriter::Layout::Fill>& fills) {
    for (const auto& fill : fills) {
        SetColor(cr, fill.Color);
        cairo_rectangle(cr, fill.Area.Left, fill.Area.Top, fill.Area.Right - fill.Area.Left,
                        fill.Area.Bottom - fill.Area.Top);
        cairo_fill(cr);
    }
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        return CAIRO_STATUS_NO_MEMORY;
    }
}

// The local time in the ISO 8601 form Cairo reads for the document dates.
std::string LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff / 60;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return std::string(text) + zone;
}

// Cairo's clusters for a run from HarfBuzz's byte offsets: runs of glyphs with the same offset share the
// bytes up to the next offset. Offsets that neither rise nor fall throughout make one cluster of it all.
std::vector<cairo_text_cluster_t> MakeClusters(const std::vector<std::uint32_t>& offsets,
                                               std::size_t textLength, cairo_text_cluster_flags_t& flags) {
    flags = static_cast<cairo_text_cluster_flags_t>(0);
    const std::size_t n = offsets.size();
    bool rising = true, falling = true;
    for (std::size_t i = 1; i < n; ++i) {
        rising = rising && offsets[i] >= offsets[i - 1];
        falling = falling && offsets[i] <= offsets[i - 1];
    }
    for (std::uint32_t offset : offsets)
        if (offset > textLength) rising = falling = false;
    std::vector<cairo_text_cluster_t> clusters;
    if (!rising && !falling) {
        clusters.push_back({static_cast<int>(textLength), static_cast<int>(n)});
        return clusters;
    }
    if (!rising) flags = CAIRO_TEXT_CLUSTER_FLAG_BACKWARD;
    // Walk the glyphs in logical order; the first cluster also takes any bytes before its offset.
    std::vector<std::uint32_t> logical(offsets);
    if (!rising) std::reverse(logical.begin(), logical.end());
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j < n && logical[j] == logical[i]) ++j;
        const std::size_t start = i == 0 ? 0 : logical[i];
        const std::size_t end = j < n ? logical[j] : textLength;
        clusters.push_back({static_cast<int>(end - start), static_cast<int>(j - i)});
        i = j;
    }
    return clusters;
}

float GlyphAdvance(cairo_scaled_font_t* font, std::uint16_t glyph) {
    cairo_glyph_t g{glyph, 0, 0};
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(font, &g, 1, &extents);
    return static_cast<float>(extents.x_advance);
}

// Cairo refuses text holding a noncharacter (U+FDD0..U+FDEF, U+xFFFE, U+xFFFF); such a run is drawn without
// text of its own rather than failing the document.
bool CairoTakesText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
    }
    return true;
}

bool NearNaturalAdvances(cairo_scaled_font_t* font, const TextPdfWriter::Layout::GlyphRun& run) {
    const std::size_t n = run.Glyphs.size();
    if (n == 0 || run.Positions.size() != n) return false;
    if (n == 1) return true;
    const float tolerance = 0.12f * run.Size;
    // Each step may differ a little from the advance (kerning), but not the steps together: a kerned word
    // placed by its advances would otherwise grow by all its kerning and run into the next word.
    float drift = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(run.Positions[i].Y - run.Positions[0].Y) > 0.01f) return false;
        if (i + 1 < n) {
            const float difference =
                run.Positions[i + 1].X - run.Positions[i].X - GlyphAdvance(font, run.Glyphs[i]);
            if (std::fabs(difference) > tolerance) return false;
            drift += difference;
        }
    }
    return std::fabs(drift) <= tolerance;
}

// Replaces the Producer Cairo writes into the document information by "Folvary", in place: the spaces that
// keep the length follow the string, so every offset and the cross-reference table stay valid.
void ReplaceProducer(std::string& pdf) {
    const std::size_t trailer = pdf.rfind("trailer");
    if (trailer == std::string::npos) return;
    const std::size_t info = pdf.find("/Info", trailer);
    if (info == std::string::npos) return;
    const long number = std::strtol(pdf.c_str() + info + 5, nullptr, 10);
    if (number <= 0) return;
    // The object's offset from the cross-reference table (one subsection of 20-byte entries, as Cairo writes
    // it), rather than a search that binary stream data could mislead.
    const std::size_t startxref = pdf.rfind("startxref");
    if (startxref == std::string::npos) return;
    const auto table = static_cast<std::size_t>(std::strtoul(pdf.c_str() + startxref + 9, nullptr, 10));
    if (table >= pdf.size() || pdf.compare(table, 4, "xref") != 0) return;
    const std::size_t subsection = pdf.find('\n', table);
    if (subsection == std::string::npos) return;
    long first = 0, count = 0;
    if (std::sscanf(pdf.c_str() + subsection + 1, "%ld %ld", &first, &count) != 2) return;
    if (number < first || number >= first + count) return;
    const std::size_t entries = pdf.find('\n', subsection + 1);
    if (entries == std::string::npos) return;
    const std::size_t entry = entries + 1 + 20 * static_cast<std::size_t>(number - first);
    if (entry + 20 > pdf.size()) return;
    const auto object = static_cast<std::size_t>(std::strtoul(pdf.c_str() + entry, nullptr, 10));
    const std::string header = std::to_string(number) + " 0 obj";
    if (object >= pdf.size() || pdf.compare(object, header.size(), header) != 0) return;
    const std::size_t end = pdf.find("endobj", object);
    if (end == std::string::npos) return;
    // Cairo writes the producer as the first entry, before the title, whose text could hold "/Producer" too.
    auto skipSpace = [&](std::size_t at) {
        while (at < end && (pdf[at] == ' ' || pdf[at] == '\n' || pdf[at] == '\r')) ++at;
        return at;
    };
    std::size_t at = skipSpace(object + header.size());
    if (pdf.compare(at, 2, "<<") != 0) return;
    at = skipSpace(at + 2);
    if (pdf.compare(at, 9, "/Producer") != 0) return;
    const std::size_t open = skipSpace(at + 9);
    if (open >= end || pdf[open] != '(') return;
    int depth = 0;
    std::size_t close = open;
    for (; close < end; ++close) {
        if (pdf[close] == '\\') {
            ++close;
        } else if (pdf[close] == '(') {
            ++depth;
        } else if (pdf[close] == ')' && --depth == 0) {
            break;
        }
    }
    const std::string_view replacement = "(Folvary)";
    if (close >= end || close - open + 1 < replacement.size()) return;
    pdf.replace(open, replacement.size(), replacement);
    for (std::size_t k = open + replacement.size(); k <= close; ++k) pdf[k] = ' ';
}

}  // namespace

bool TextPdfWriter::Layout::HasLigature(std::string_view text) {
    return LamAlefPattern().Matches(text);
}

std::vector<std::vector<TextPdfWriter::Layout::Line>> TextPdfWriter::Layout::LayRow(
    const std::vector<std::vector<Span>>& cells, const std::vector<float>& widths, float cellSize) {
    // A column is as wide as its widest line plus the padding; taking the padding off again in floats can
    // come out a hair narrower than that line and wrap it, so the wrapping width gets that hair back.
    constexpr float Rounding = 1e-3f;
    std::vector<std::vector<Line>> row;
    row.reserve(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c)
        row.push_back(WrapLine(cells[c], family_, false,
                               std::max(4.0f, widths[c] - 2 * CellPadding) + Rounding, cellSize));
    return row;
}

float TextPdfWriter::Layout::RowHeight(const std::vector<std::vector<Line>>& row) {
    float tallest = 0;
    for (const auto& cell : row) {
        float height = 0;
        for (const Line& line : cell) height += line.Height;
        tallest = std::max(tallest, height);
    }
    return tallest + 2 * CellPadding;
}

void TextPdfWriter::Layout::DrawRow(const std::vector<std::vector<Line>>& row, bool header, float height,
                                    const std::vector<float>& widths, const std::vector<Align>& aligns) {
    const float top = y_;
    const float left = margin_;
    float tableWidth = 0;
    for (float w : widths) tableWidth += w;
    if (header)
        Current().Rects.push_back(Fill{{left, top, left + tableWidth, top + height}, HeaderBackground});
    float x = left;
    for (std::size_t c = 0; c < row.size(); ++c) {
        float y = top + CellPadding;
        for (const Line& line : row[c]) {
            EmitLine(line, aligns[c], x + CellPadding, x + widths[c] - CellPadding, y);
            y += line.Height;
        }
        x += widths[c];
    }
    auto& overlays = Current().Overlays;
    if (header) overlays.push_back(Fill{{left, top, left + tableWidth, top + 0.6f}, GridColor});
    overlays.push_back(Fill{{left, top + height - 0.6f, left + tableWidth, top + height}, GridColor});
    x = left;
    for (std::size_t c = 0; c <= widths.size(); ++c) {
        overlays.push_back(Fill{{x - 0.3f, top, x + 0.3f, top + height}, GridColor});
        if (c < widths.size()) x += widths[c];
    }
    y_ = top + height;
}

void TextPdfWriter::Layout::Table(const Block& block, bool markdown) {
    const std::size_t columns = block.Aligns.size();
    if (columns == 0 || block.Rows.empty()) return;
    const float available = width_ - 2 * margin_;
    const float cellSize = 0.95f * size_;
    const float padding2 = 2 * CellPadding;

    std::vector<std::vector<std::vector<Span>>> cells(block.Rows.size());
    for (std::size_t r = 0; r < block.Rows.size(); ++r) {
        const Format start{.Bold = r == 0};
        for (std::size_t c = 0; c < columns; ++c) {
            const std::string empty;
            const std::string& text = c < block.Rows[r].size() ? block.Rows[r][c] : empty;
            cells[r].push_back(markdown ? ParseInline(text, start) : std::vector<Span>{Span{text, Format{}}});
        }
    }

    std::vector<float> natural(columns, 0), minimum(columns, 0);
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < columns; ++c) {
            // At this width no word is split, so the widest word is also read off the lines.
            float widestLine = 0, widestWord = 0;
            for (const Line& line : WrapLine(row[c], family_, false, 100000, cellSize)) {
                widestLine = std::max(widestLine, line.Width);
                for (const Word& word : line.Words) widestWord = std::max(widestWord, word.Width);
            }
            natural[c] = std::max(natural[c], widestLine + padding2);
            minimum[c] = std::max(minimum[c], widestWord + padding2);
        }
    }
    std::vector<float> widths = natural;
    float sum = 0;
    for (float w : natural) sum += w;
    if (sum > available) {
        const float count = static_cast<float>(columns);
        float minimums = 0, stretches = 0;
        std::vector<float> stretch(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            minimum[c] = std::min(minimum[c], 2 * available / count);
            minimums += minimum[c];
        }
        const float extra = std::max(0.0f, available - minimums);
        for (std::size_t c = 0; c < columns; ++c) {
            stretch[c] = std::max(0.0f, natural[c] - minimum[c]);
            stretches += stretch[c];
        }
        float total = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            widths[c] = minimum[c] + (stretches > 0 ? extra * stretch[c] / stretches : extra / count);
            total += widths[c];
        }
        const float factor = total > 0 ? std::min(1.0f, available / total) : 1.0f;
        for (float& w : widths) w *= factor;
    }

    const auto header = LayRow(cells[0], widths, cellSize);
    const float headerHeight = RowHeight(header);
    Ensure(2 * headerHeight);
    DrawRow(header, true, headerHeight, widths, block.Aligns);
    for (std::size_t r = 1; r < cells.size(); ++r) {
        auto row = LayRow(cells[r], widths, cellSize);
        while (true) {
            const float height = RowHeight(row);
            if (NoPageBreaks || y_ + height <= height_ - margin_) {
                DrawRow(row, false, height, widths, block.Aligns);
                break;
            }
            // A row that fits below the header on a page of its own moves there whole.
            const float pageRoom = height_ - 2 * margin_ - headerHeight;
            if (height <= pageRoom && y_ > margin_) {
                NewPage();
                DrawRow(header, true, headerHeight, widths, block.Aligns);
                continue;
            }
            // A row taller than that is split between lines: the lines that fit here, the rest on the next
            // page below the header again.
            auto [now, later] = SplitRow(row, height_ - margin_ - y_ - 2 * CellPadding);
            if (now.empty()) {
                NewPage();
                DrawRow(header, true, headerHeight, widths, block.Aligns);
                // Not even one line fits below the header: each cell gives at least its first line.
                std::tie(now, later) =
                    SplitRow(row, std::max(height_ - margin_ - y_ - 2 * CellPadding, 0.0f), true);
            }
            DrawRow(now, false, RowHeight(now), widths, block.Aligns);
            if (std::all_of(later.begin(), later.end(), [](const auto& cell) { return cell.empty(); })) break;
            row = std::move(later);
            NewPage();
            DrawRow(header, true, headerHeight, widths, block.Aligns);
        }
    }
}

std::pair<TextPdfWriter::Layout::RowLines, TextPdfWriter::Layout::RowLines> TextPdfWriter::Layout::SplitRow(
    const RowLines& row, float room, bool atLeastOne) {
    RowLines now(row.size()), later(row.size());
    bool any = false;
    for (std::size_t c = 0; c < row.size(); ++c) {
        float used = 0;
        for (const Line& line : row[c]) {
            const bool fits =
                later[c].empty() && (used + line.Height <= room || (atLeastOne && now[c].empty()));
            (fits ? now[c] : later[c]).push_back(line);
            if (fits) used += line.Height, any = true;
        }
    }
    if (!any) return {{}, row};
    return {std::move(now), std::move(later)};
}

TypefacePtr TextPdfWriter::Layout::Subset(const TypefacePtr& typeface,
                                          const std::vector<std::uint16_t>& glyphs,
                                          const std::vector<char32_t>& codePoints) {
    const std::string_view data = typeface->FontData();
    if (data.empty()) return typeface;
    std::optional<std::string> subset = FontSubset::Subset(data, typeface->Index(), glyphs, codePoints);
    if (!subset) return typeface;
    auto made = Typeface::FromBytes(std::make_shared<const std::string>(std::move(*subset)), 0,
                                    typeface->Family(), typeface->Weight(), typeface->Italic());
    if (made == nullptr || made->CairoFace() == nullptr) return typeface;
    return made;
}

namespace {

void DrawRun(cairo_t* cr, const TextPdfWriter::Layout::GlyphRun& run, Typeface& face) {
    const std::size_t n = run.Glyphs.size();
    if (n == 0) return;
    cairo_font_face_t* cairoFace = face.CairoFace();
    if (cairoFace == nullptr)
        throw PdfException(PdfError::Unknown, "A font could not be loaded to write the text.");
    cairo_set_font_face(cr, cairoFace);
    cairo_set_font_size(cr, run.Size);
    SetColor(cr, run.Color);
    std::vector<cairo_glyph_t> glyphs(n);
    for (std::size_t i = 0; i < n; ++i)
        glyphs[i] = cairo_glyph_t{run.Glyphs[i], run.Positions[i].X, run.Positions[i].Y};
    if (!CairoTakesText(run.Text)) {
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(n));
        return;
    }
    if (TextPdfWriter::IsRightToLeft(run.Text)) {
        if (!TextPdfWriter::Layout::HasLigature(run.Text)) {
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(n));
            return;
        }
        // The lam-alef ligature shows two letters in one glyph: the whole run carries its text as one unit,
        // in the order the glyphs stand.
        const auto elements = TextPdfWriter::Layout::TextElements(run.Text);
        std::string reversed;
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) reversed += *it;
        const cairo_text_cluster_t cluster{static_cast<int>(reversed.size()), static_cast<int>(n)};
        cairo_show_text_glyphs(cr, reversed.data(), static_cast<int>(reversed.size()), glyphs.data(),
                               static_cast<int>(n), &cluster, 1, static_cast<cairo_text_cluster_flags_t>(0));
        return;
    }
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    if (NearNaturalAdvances(scaled, run)) {
        // Placed by the font's own advances, the glyphs need no per-glyph adjustments in the page content.
        double x = glyphs[0].x;
        for (std::size_t i = 0; i < n; ++i) {
            glyphs[i].x = x;
            glyphs[i].y = glyphs[0].y;
            x += GlyphAdvance(scaled, run.Glyphs[i]);
        }
    }
    cairo_text_cluster_flags_t flags{};
    const auto clusters = MakeClusters(run.Clusters, run.Text.size(), flags);
    cairo_show_text_glyphs(cr, run.Text.data(), static_cast<int>(run.Text.size()), glyphs.data(),
                           static_cast<int>(n), clusters.data(), static_cast<int>(clusters.size()), flags);
}

}  // namespace

int TextPdfWriter::Layout::Save(OutputStream& output, const std::optional<std::string>& title) {
    struct Used {
        std::set<std::uint16_t> Glyphs;
        std::set<char32_t> CodePoints;
    };
    std::map<Typeface*, Used> used;
    std::map<Typeface*, TypefacePtr> owners;
    for (const Page& page : pages_) {
        for (const GlyphRun& run : page.Runs) {
            Used& u = used[run.Typeface.get()];
            owners.emplace(run.Typeface.get(), run.Typeface);
            u.Glyphs.insert(run.Glyphs.begin(), run.Glyphs.end());
            for (std::size_t at = 0; at < run.Text.size();) u.CodePoints.insert(NextCodePoint(run.Text, at));
        }
    }
    // Subset fonts live until this function returns; Cairo holds their bytes for as long as it needs them.
    std::map<Typeface*, TypefacePtr> drawing;
    for (auto& [typeface, u] : used) {
        const std::vector<std::uint16_t> glyphs(u.Glyphs.begin(), u.Glyphs.end());
        const std::vector<char32_t> codePoints(u.CodePoints.begin(), u.CodePoints.end());
        TypefacePtr face = subsetter_ ? subsetter_(owners[typeface], glyphs, codePoints)
                                      : Subset(owners[typeface], glyphs, codePoints);
        drawing[typeface] = face != nullptr ? face : owners[typeface];
    }

    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, width_, height_);
    if (title && !title->empty())
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title->c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Folvary");
    const std::string now = LocalDate();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, now.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, now.c_str());
    cairo_t* cr = cairo_create(surface);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    try {
        for (const Page& page : pages_) {
            FillAll(cr, page.Rects);
            for (const GlyphRun& run : page.Runs) DrawRun(cr, run, *drawing[run.Typeface.get()]);
            FillAll(cr, page.Overlays);
            cairo_show_page(cr);
            if ((status = cairo_status(cr)) != CAIRO_STATUS_SUCCESS) break;
        }
    } catch (...) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw;
    }
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw PdfException(PdfError::WriteFailed, std::string("The PDF could not be written: ") +
                                                      cairo_status_to_string(status) + ".");
    ReplaceProducer(bytes);
    output.Write(bytes);
    return static_cast<int>(pages_.size());
}

}  // namespace vantle::pdfengine
