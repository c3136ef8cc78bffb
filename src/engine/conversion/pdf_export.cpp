// The export entry and the text formats: plain text, Markdown, HTML and the JSON structure file.
#include "engine/conversion/pdf_export.h"

#include <cmath>

#include "common/errors.h"
#include "common/json.h"
#include "common/text.h"
#include "common/utf.h"
#include "engine/conversion/conversion_support.h"
#include "engine/conversion/pdf_image_export.h"
#include "engine/conversion/pdf_power_point.h"
#include "engine/pdf_document.h"

namespace vantle::pdfengine {

using namespace conversion;

namespace {

// FormatNames and FormatValues are parallel: the name at an index belongs to the value at the same
// index. Their order is not that of the enumeration, so an index must not be cast to a format:
// "Html" stands at index 1 while PdfExportFormat::Html is 3.
constexpr std::string_view FormatNames[] = {"WordText", "Html",  "Markdown",     "Text",
                                            "Json",     "Excel", "WordPictures", "PowerPointPictures"};
// A new format needs an entry at the same position in both arrays. PdfExportFormatName loops over
// this one and indexes the names, FromJson loops over the names and indexes this one, so unequal
// lengths would read past an end.
constexpr PdfExportFormat FormatValues[] = {
    PdfExportFormat::WordText,     PdfExportFormat::Html,
    PdfExportFormat::Markdown,     PdfExportFormat::Text,
    PdfExportFormat::Json,         PdfExportFormat::Excel,
    PdfExportFormat::WordPictures, PdfExportFormat::PowerPointPictures};

// Markdown and Html both ask here, so a heading gets the same level in either format. With a body
// size of 10 the limit is 16: a heading of 18 is first level, one of 14 second level.
bool IsMainHeading(const PdfTextBlock& block, const PdfPageLayout& layout) {
    return block.FontSize >= 1.6 * layout.BodySize;
}

// Null when the block's index is negative or past the layout's tables, so callers test the result
// before use. The pointer leads into the layout and lasts only as long as its Tables stay
// unchanged.
const PdfTable* TableOf(const PdfTextBlock& block, const PdfPageLayout& layout) {
    if (block.TableIndex < 0 || static_cast<std::size_t>(block.TableIndex) >= layout.Tables.size())
        return nullptr;
    return &layout.Tables[static_cast<std::size_t>(block.TableIndex)];
}

// The search resumes behind the inserted text, so a replacement may contain the searched text, as
// "\|" for "|" does, without being replaced again. The searched text must not be empty: it would
// be found at every position and the loop would not end.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

Json BookmarkJson(const PdfStructureBookmark& bookmark) {
    Json object = Json::object();
    object["title"] = bookmark.Title;
    // Page and children are written only when set, so a bookmark without a target has no "page"
    // member and a leaf no "children" member. The recursion goes as deep as the outline is nested.
    if (bookmark.Page) object["page"] = *bookmark.Page;
    if (bookmark.Children) {
        Json children = Json::array();
        for (const auto& child : *bookmark.Children) children.push_back(BookmarkJson(child));
        object["children"] = std::move(children);
    }
    return object;
}

}  // namespace

std::string_view PdfExportFormatName(PdfExportFormat format) {
    for (std::size_t i = 0; i < std::size(FormatValues); ++i)
        if (FormatValues[i] == format) return FormatNames[i];
    // ToJson relies on this empty result to tell an undeclared value from a named one.
    return {};
}

std::string PdfExportRequest::ToJson() const {
    std::string out;
    JsonMembers members(out);
    // A value without a name is written as its number, which FromJson accepts too, so such a
    // request survives the round trip.
    members.Key("format");
    if (const auto name = PdfExportFormatName(Format); !name.empty())
        AppendJsonString(out, name, JsonEscaping::Default);
    else
        out += std::to_string(static_cast<std::int32_t>(Format));
    members.Key("pages");
    out += '[';
    for (std::size_t i = 0; i < Pages.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(Pages[i]);
    }
    out += ']';
    members.Text("output", Output);
    members.Int("dpi", Dpi);
    members.Close();
    return out;
}

std::optional<PdfExportRequest> PdfExportRequest::FromJson(std::string_view json) {
    Json object;
    if (!ParseRecord(json, object)) return std::nullopt;
    PdfExportRequest request;
    // Without the member the request keeps its default, WordText. Names are compared with case, so
    // "html" is refused while "Html" is found.
    if (const Json* format = FindJsonMember(object, "format")) {
        if (format->is_string()) {
            const auto& name = format->get_ref<const std::string&>();
            std::size_t i = 0;
            while (i < std::size(FormatNames) && FormatNames[i] != name) ++i;
            if (i == std::size(FormatNames)) throw JsonException("\"" + name + "\" is no export format.");
            request.Format = FormatValues[i];
        } else {
            // A number is cast without a look at the declared values. Export handles an undeclared
            // one in its default branch, as plain text.
            std::int32_t value = 0;
            ReadInt(object, "format", value);
            request.Format = static_cast<PdfExportFormat>(value);
        }
    }
    ReadInts(object, "pages", request.Pages);
    ReadText(object, "output", request.Output);
    ReadInt(object, "dpi", request.Dpi);
    return request;
}

std::string PdfExportResult::ToJson() const {
    std::string out;
    JsonMembers members(out);
    members.Int("pages", Pages);
    members.Int("tables", Tables);
    members.Int("pagesWithoutText", PagesWithoutText);
    members.Close();
    return out;
}

std::optional<PdfExportResult> PdfExportResult::FromJson(std::string_view json) {
    Json object;
    if (!ParseRecord(json, object)) return std::nullopt;
    PdfExportResult result;
    ReadInt(object, "pages", result.Pages);
    ReadInt(object, "tables", result.Tables);
    ReadInt(object, "pagesWithoutText", result.PagesWithoutText);
    return result;
}

std::string PdfExportJson::Write(const PdfStructure& structure) {
    Json document = Json::object();
    document["title"] = structure.Title;
    document["author"] = structure.Author;
    document["pageCount"] = structure.PageCount;
    Json bookmarks = Json::array();
    for (const auto& bookmark : structure.Bookmarks) bookmarks.push_back(BookmarkJson(bookmark));
    document["bookmarks"] = std::move(bookmarks);
    Json pages = Json::array();
    for (const auto& page : structure.Pages) {
        Json object = Json::object();
        object["number"] = page.Number;
        object["width"] = page.Width;
        object["height"] = page.Height;
        Json blocks = Json::array();
        for (const auto& block : page.Blocks) {
            Json item = Json::object();
            item["kind"] = block.Kind;
            item["text"] = block.Text;
            item["box"] = block.Box;
            item["fontSize"] = block.FontSize;
            // Rows tell a table from other blocks: a table with no rows still writes an empty
            // array, a heading or paragraph has no such member.
            if (block.Rows) item["rows"] = *block.Rows;
            blocks.push_back(std::move(item));
        }
        object["blocks"] = std::move(blocks);
        pages.push_back(std::move(object));
    }
    document["pages"] = std::move(pages);
    return WriteJson(document, {.indented = true, .escaping = JsonEscaping::Default});
}

PdfExportResult PdfExport::Export(PdfDocument* document, const PdfExportRequest* request,
                                  std::stop_token token) {
    if (document == nullptr) throw ArgumentNullException("document");
    if (request == nullptr) throw ArgumentNullException("request");

    const std::int32_t count = document->PageCount();
    std::vector<std::int32_t> pages;
    // An empty selection stands for the document's pages from the first on, up to MaxPages.
    if (request->Pages.empty()) {
        for (std::int32_t i = 0; i < count && i < MaxPages; ++i) pages.push_back(i);
    } else {
        for (const std::int32_t page : request->Pages) {
            // Pages outside the document are skipped without an error, while order and repeats are
            // kept. With 3 pages in the document, the request 2, 7, 0, 2 exports 2, 0, 2 and
            // reports three pages. Only accepted pages count towards MaxPages.
            if (page < 0 || page >= count) continue;
            pages.push_back(page);
            if (pages.size() == static_cast<std::size_t>(MaxPages)) break;
        }
    }
    // Reached when the document has no pages or none of the requested ones exists. It is thrown
    // before the output is touched.
    if (pages.empty()) throw PdfException(PdfError::PageNotFound, "Choose at least one page.");

    PdfExportResult result;
    result.Pages = static_cast<std::int32_t>(pages.size());

    // The picture formats need no layouts and return early, so their result keeps 0 for Tables and
    // PagesWithoutText.
    if (request->Format == PdfExportFormat::PowerPointPictures ||
        request->Format == PdfExportFormat::WordPictures) {
        // A resolution outside 72 to 300 is moved to the nearer limit: 30 becomes 72, 600 becomes
        // 300. The text formats ignore it.
        const std::int32_t dpi = std::clamp(request->Dpi, 72, 300);
        const bool slides = request->Format == PdfExportFormat::PowerPointPictures;
        // The writer captures locals by reference, so it has to run before Write returns. The stop
        // token goes along because the pages are processed inside the writer.
        Write(request->Output, [&](OutputStream& stream) {
            if (slides)
                PdfPowerPoint::Write(*document, pages, dpi, stream, token);
            else
                WordPictures(*document, pages, dpi, stream, token);
        });
        return result;
    }

    // The layouts of all pages are gathered before any output is opened, so a cancellation or a
    // failing page leaves this loop with the target untouched. The token is tested once per page
    // here; the writers below do not receive it and run to their end.
    std::vector<PdfPageLayout> layouts;
    layouts.reserve(pages.size());
    for (const std::int32_t page : pages) {
        if (token.stop_requested()) throw OperationCanceledException();
        layouts.push_back(document->GetPageLayout(page));
        result.Tables += static_cast<std::int32_t>(layouts.back().Tables.size());
        // A page without lines is only counted, not dropped: it stays in the layouts and still
        // gets its section in HTML or its entry in the structure file.
        if (layouts.back().Lines.empty()) ++result.PagesWithoutText;
    }

    switch (request->Format) {
        case PdfExportFormat::WordText:
            Write(request->Output, [&](OutputStream& stream) { WordText(layouts, stream); });
            break;
        case PdfExportFormat::Excel:
            Write(request->Output, [&](OutputStream& stream) { Excel(layouts, stream); });
            break;
        case PdfExportFormat::Html: {
            const std::string title = document->GetInfo().Title;
            Write(request->Output, [&](OutputStream& stream) { Utf8(stream, Html(layouts, title)); });
            break;
        }
        case PdfExportFormat::Markdown:
            Write(request->Output, [&](OutputStream& stream) { Utf8(stream, Markdown(layouts)); });
            break;
        case PdfExportFormat::Json: {
            // Built outside the writer, so an error while reading the document's data comes before
            // the output is opened.
            const PdfStructure structure = Structure(*document, layouts);
            Write(request->Output,
                  [&](OutputStream& stream) { Utf8(stream, PdfExportJson::Write(structure)); });
            break;
        }
        // Text comes here, and so does any value outside the enumeration.
        default:
            Write(request->Output, [&](OutputStream& stream) { Utf8(stream, PlainText(layouts)); });
            break;
    }
    return result;
}

void PdfExport::Write(const std::string& path, const Writer& writer) {
    if (IsBlank(path)) throw PdfException(PdfError::WriteFailed, "No output file.");
    PdfImageExport::WriteAtomic(path, writer);
}

// The strings built by the text formats are passed on byte for byte; no byte order mark is put in
// front.
void PdfExport::Utf8(OutputStream& stream, std::string_view text) {
    stream.Write(text);
}

std::string PdfExport::PlainText(std::span<const PdfPageLayout> layouts) {
    std::string out;
    for (std::size_t p = 0; p < layouts.size(); ++p) {
        // The separator depends on the page's position, not on its content, so a page without
        // lines still leaves its gap: pages "a", empty and "b" give "a", four line breaks, "b" and
        // the final line break.
        if (p > 0) out += "\n\n";
        const auto& lines = layouts[p].Lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) out += '\n';
            out += lines[i].Text;
        }
    }
    out += '\n';
    return out;
}

std::string PdfExport::MdEscape(std::string_view text) {
    // A number sign at the start would turn the text into a heading, so "# 1" becomes "\# 1". One
    // further inside is left as it is.
    if (!text.empty() && text.front() == '#') return "\\" + std::string(text);
    return std::string(text);
}

std::string PdfExport::Markdown(std::span<const PdfPageLayout> layouts) {
    std::string out;
    for (const PdfPageLayout& layout : layouts) {
        for (const PdfTextBlock& block : layout.Blocks) {
            if (block.Kind == PdfBlockKind::Heading) {
                out += IsMainHeading(block, layout) ? "# " : "## ";
                out += MdEscape(block.Text);
                out += '\n';
            } else if (block.Kind == PdfBlockKind::Table) {
                const PdfTable* table = TableOf(block, layout);
                // A table that cannot be found or has no rows writes nothing but the blank line
                // that follows each block.
                if (table != nullptr && !table->Rows.empty()) {
                    // Every row is written with this one column count, since the separator row
                    // must match the header row. Shorter rows are filled with empty cells: with
                    // three columns, a row of "a" and "b" becomes "| a | b |  |".
                    const auto columns = static_cast<std::size_t>(table->ColumnCount());
                    for (std::size_t r = 0; r < table->Rows.size(); ++r) {
                        const auto& row = table->Rows[r];
                        out += '|';
                        for (std::size_t c = 0; c < columns; ++c) {
                            if (c > 0) out += '|';
                            std::string cell = MdEscape(c < row.size() ? row[c] : std::string());
                            // A bare pipe would end the cell and shift the ones after it.
                            ReplaceAll(cell, "|", "\\|");
                            out += ' ';
                            out += cell;
                            out += ' ';
                        }
                        out += "|\n";
                        // The separator row makes the first row the header, which a Markdown table
                        // needs; for two columns it is "| --- | --- |".
                        if (r == 0) {
                            out += '|';
                            for (std::size_t c = 0; c < columns; ++c) {
                                if (c > 0) out += '|';
                                out += " --- ";
                            }
                            out += "|\n";
                        }
                    }
                }
            } else {
                out += MdEscape(block.Text);
                out += '\n';
            }
            // The blank line keeps two neighbouring paragraphs from running together into one.
            out += '\n';
        }
    }
    // Cuts trailing white space character by character from the end, so that the file ends in
    // exactly one line break, even when no block was written. UTF-8 continuation bytes are stepped
    // over to reach the start of a character: two steps for one of three bytes.
    std::size_t end = out.size();
    while (end > 0) {
        // Trailing white space: ASCII here covers what the writers above add; other white space is checked by
        // code point.
        std::size_t at = end - 1;
        while (at > 0 && (static_cast<unsigned char>(out[at]) & 0xC0) == 0x80) --at;
        // NextCodePoint moves the index it is given, so it works on a copy; the start of the
        // character is still needed as the new end.
        std::size_t next = at;
        if (!IsWhiteSpace(NextCodePoint(out, next))) break;
        end = at;
    }
    out.resize(end);
    out += '\n';
    return out;
}

std::string PdfExport::HtmlEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The loop has no step of its own: NextCodePoint moves the index past the character it reads.
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // Control characters of the page text are no text in HTML: the file would not be valid.
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
                // These ranges are written as decimal references: U+00E9 becomes "&#233;", U+1F600
                // becomes "&#128512;". Other characters, such as U+20AC, stay as UTF-8, which the
                // charset declared in the head covers.
                if ((c >= 0xA0 && c <= 0xFF) || (c > 0xFFFF && c <= 0x10FFFF)) {
                    out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
                } else {
                    AppendUtf8(out, c);
                }
        }
    }
    return out;
}

std::string PdfExport::Html(std::span<const PdfPageLayout> layouts, std::string_view title) {
    std::string out;
    out += "<!doctype html>\n";
    out += "<html><head><meta charset=\"utf-8\">\n";
    out += "<title>" + HtmlEncode(title) + "</title>\n";
    out +=
        "<style>body{font-family:system-ui,sans-serif;max-width:52rem;margin:2rem auto;padding:0 1rem;"
        "line-height:1.5}\n";
    out +=
        "section+section{border-top:1px solid #ddd;margin-top:2rem;padding-top:1rem}table{border-collapse:"
        "collapse;margin:1rem 0}\n";
    out +=
        "td,th{border:1px solid #ccc;padding:.25rem .5rem;text-align:left;vertical-align:top}</style></head>"
        "<body>\n";
    for (const PdfPageLayout& layout : layouts) {
        // The id follows the page's number in the document, not its place in the export: page
        // index 4 exported alone gives "page-5". The index is widened before 1 is added so that
        // the sum cannot overflow.
        out += "<section id=\"page-" + std::to_string(static_cast<std::int64_t>(layout.Page) + 1) +
               "\" dir=\"auto\">\n";
        for (const PdfTextBlock& block : layout.Blocks) {
            if (block.Kind == PdfBlockKind::Heading) {
                const char* tag = IsMainHeading(block, layout) ? "h1" : "h2";
                out += std::string("<") + tag + ">" + HtmlEncode(block.Text) + "</" + tag + ">\n";
            } else if (block.Kind == PdfBlockKind::Table) {
                out += "<table>\n";
                // If the table cannot be found, an empty table element remains.
                if (const PdfTable* table = TableOf(block, layout)) {
                    for (std::size_t r = 0; r < table->Rows.size(); ++r) {
                        // The first row becomes the header. Unlike in Markdown, each row writes
                        // just the cells it has, without filling up to a common column count.
                        const char* tag = r == 0 ? "th" : "td";
                        out += "<tr>";
                        for (const auto& cell : table->Rows[r])
                            out += std::string("<") + tag + ">" + HtmlEncode(cell) + "</" + tag + ">";
                        out += "</tr>\n";
                    }
                }
                out += "</table>\n";
            } else {
                out += "<p>" + HtmlEncode(block.Text) + "</p>\n";
            }
        }
        out += "</section>\n";
    }
    out += "</body></html>\n";
    return out;
}

PdfStructureBookmark PdfExport::Bookmark(const PdfOutlineItem& item) {
    PdfStructureBookmark bookmark;
    bookmark.Title = item.Title;
    // A negative index means no target and leaves Page unset; otherwise the zero-based index
    // becomes one-based, 0 giving 1.
    if (item.PageIndex >= 0) bookmark.Page = item.PageIndex + 1;
    // Children is created only when there are some, so that a leaf leaves the member out of the
    // JSON.
    if (!item.Children.empty()) {
        bookmark.Children.emplace();
        for (const auto& child : item.Children) bookmark.Children->push_back(Bookmark(child));
    }
    return bookmark;
}

PdfStructure PdfExport::Structure(PdfDocument& document, std::span<const PdfPageLayout> layouts) {
    PdfStructure structure;
    const PdfDocumentInfo info = document.GetInfo();
    structure.Title = info.Title;
    structure.Author = info.Author;
    // The page count and the bookmarks describe the whole document, while Pages holds only the
    // exported layouts. Exporting 2 of 10 pages gives a count of 10 with two page entries, and a
    // bookmark may name a page that has no entry.
    structure.PageCount = document.PageCount();
    for (const auto& item : document.GetOutline()) structure.Bookmarks.push_back(Bookmark(item));
    for (const PdfPageLayout& layout : layouts) {
        PdfStructurePage page;
        page.Number = layout.Page + 1;
        // Sizes, boxes and font sizes are rounded alike: a width of 595.276 is stored as 595.28.
        page.Width = RoundTwoDecimals(layout.Width);
        page.Height = RoundTwoDecimals(layout.Height);
        for (const PdfTextBlock& block : layout.Blocks) {
            PdfStructureBlock item;
            switch (block.Kind) {
                case PdfBlockKind::Heading:
                    item.Kind = "heading";
                    break;
                case PdfBlockKind::Table:
                    item.Kind = "table";
                    break;
                default:
                    item.Kind = "paragraph";
                    break;
            }
            // A table carries its content in Rows alone, so its Text stays empty.
            if (block.Kind != PdfBlockKind::Table) item.Text = block.Text;
            // The order is left, bottom, right, top.
            item.Box = {RoundTwoDecimals(block.Box.Left), RoundTwoDecimals(block.Box.Bottom),
                        RoundTwoDecimals(block.Box.Right), RoundTwoDecimals(block.Box.Top)};
            item.FontSize = RoundTwoDecimals(block.FontSize);
            if (block.Kind == PdfBlockKind::Table) {
                const PdfTable* table = TableOf(block, layout);
                // Rows is set before the table's presence is tested, so a table block that leads
                // to no table still has an empty list and stays recognisable as a table.
                item.Rows.emplace();
                if (table != nullptr)
                    for (const auto& row : table->Rows) item.Rows->emplace_back(row.begin(), row.end());
            }
            page.Blocks.push_back(std::move(item));
        }
        structure.Pages.push_back(std::move(page));
    }
    return structure;
}

}  // namespace vantle::pdfengine
