/*
 * Turns Word, Excel and PowerPoint files into Markdown. Both ToMarkdown overloads open a zip
 * archive and pass it to Read, which picks the reader by file extension. The readers fetch XML
 * parts through Load, which limits their size, parses them and gives their names fixed prefixes,
 * so that the searches can compare plain strings. Excel and PowerPoint first resolve relationship
 * ids to part names, then follow the order of the workbook or presentation. Text passes through Md
 * or Cell for escaping and is counted by a TextBudget, so that input naming the same content many
 * times cannot grow the output without limit.
 */
#include "engine/creation/office_reader.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <unordered_map>

#include "common/errors.h"
#include "common/text.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

namespace {

// The namespaces the reader knows, each under the one prefix the queries below use. After Normalize every
// element and attribute of a known namespace carries that prefix, any other namespace the prefix "?", so that
// a name like "w:p" matches exactly the WordprocessingML paragraph whatever the file called it. The Strict
// form of the formats (ISO/IEC 29500) names the same elements in namespaces of its own.
struct KnownNamespace {
    std::string_view Uri;
    std::string_view Prefix;
};
constexpr KnownNamespace Known[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", "s"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r"},
    {"http://schemas.openxmlformats.org/presentationml/2006/main", "p"},
    {"http://schemas.openxmlformats.org/package/2006/relationships", "rel"},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", "w"},
    {"http://purl.oclc.org/ooxml/drawingml/main", "a"},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", "s"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", "r"},
    {"http://purl.oclc.org/ooxml/presentationml/main", "p"},
};

// "?" cannot stand in an XML name, so a name from an unknown namespace can never equal one that
// the readers search for.
std::string_view CanonicalPrefix(std::string_view uri) {
    for (const auto& known : Known) {
        if (known.Uri == uri) return known.Prefix;
    }
    return "?";
}

[[noreturn]] void Damaged(std::string_view part, std::string_view message) {
    throw PdfException(PdfError::InvalidFormat,
                       "The file is damaged (" + std::string(part) + ": " + std::string(message) + ").");
}

[[noreturn]] void TooLarge() {
    throw PdfException(PdfError::TooLarge, "The file is too large to convert.");
}

[[noreturn]] void TooMuchText() {
    throw PdfException(PdfError::TooLarge, "The file holds too much text to convert.");
}

// Text counted against the cap as it is made: a small file can name one long shared string from every cell,
// or one part from many sheets or slides, and so multiply itself far beyond its own size. One budget counts
// the Markdown of the whole file; a table's cells are counted by a budget of their own while they are held.
class TextBudget {
public:
    void Spend(std::size_t bytes) {
        // Compares with what is left instead of adding first, so the sum cannot wrap. Because the
        // throw comes before the addition, used_ never passes the cap and the subtraction cannot
        // go below zero.
        if (bytes > OfficeReader::MaxTextBytes - used_) TooMuchText();
        used_ += bytes;
    }

private:
    std::uint64_t used_ = 0;
};

// Appends text to the Markdown, counting it.
void Append(std::string& out, std::string_view text, TextBudget& budget) {
    // Counted first, so text over the cap is refused before out grows.
    budget.Spend(text.size());
    out += text;
}

// Visits node and its descendants in document order without recursion. visit returns false to skip the
// children of the node it was given.
template <typename Visit>
void Walk(pugi::xml_node root, Visit&& visit) {
    if (!root) return;
    pugi::xml_node node = root;
    while (true) {
        // The children come next only if visit agrees and there are some. Otherwise the walk
        // climbs to the nearest ancestor with a following sibling, and it stops at root so that
        // root's own siblings are not visited.
        const bool enter = visit(node);
        if (enter && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        if (node == root) return;
        node = node.next_sibling();
    }
}

// The descendants (not node itself) whose name is name, in document order. A match's own subtree is not
// searched: such nesting is not valid in these formats, and searching it would make a crafted part cost time
// in the square of its depth.
std::vector<pugi::xml_node> Descendants(pugi::xml_node node, std::string_view name) {
    std::vector<pugi::xml_node> found;
    Walk(node, [&](pugi::xml_node current) {
        if (current != node && current.type() == pugi::node_element && name == current.name()) {
            found.push_back(current);
            return false;
        }
        return true;
    });
    return found;
}

// Direct children only, so the rows of a table nested in a cell are not mixed with those of the
// outer table.
std::vector<pugi::xml_node> Children(pugi::xml_node node, std::string_view name) {
    std::vector<pugi::xml_node> found;
    for (auto child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && name == child.name()) found.push_back(child);
    }
    return found;
}

// Gives an empty node when there is no match. pugixml answers questions to an empty node with
// empty results, so callers can chain lookups without checking each step.
pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
    for (auto child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && name == child.name()) return child;
    }
    return {};
}

// The text directly inside an element (all its character data, white space included).
std::string OwnText(pugi::xml_node node) {
    std::string text;
    for (auto child = node.first_child(); child; child = child.next_sibling()) {
        // Text may be split between plain and CDATA nodes; both kinds are joined in order.
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

// The texts of every descendant element named name, concatenated in document order.
std::string DescendantTexts(pugi::xml_node node, std::string_view name) {
    std::string text;
    for (const auto& element : Descendants(node, name)) text += OwnText(element);
    return text;
}

// A missing attribute reads as an empty string. Callers that must tell missing from empty ask the
// node for the attribute itself.
std::string Attribute(pugi::xml_node node, const char* name) {
    return node.attribute(name).value();
}

// Gives every element and attribute its canonical name (see Known). Declarations stay as they are.
void Normalize(pugi::xml_node root) {
    // Each prefix has a stack of URIs, the innermost declaration last, so an inner element can
    // bind a prefix anew and the outer binding returns when it closes.
    std::unordered_map<std::string, std::vector<std::string>> scopes;  // prefix ("" = default) -> URIs
    // Remembers which prefixes an element declared, so that leaving it removes just those
    // bindings.
    std::vector<std::vector<std::string>> declared;                    // per open element

    auto resolve = [&](std::string_view prefix) -> std::optional<std::string_view> {
        auto found = scopes.find(std::string(prefix));
        if (found == scopes.end() || found->second.empty()) return std::nullopt;
        return found->second.back();
    };
    // Returns the new name, or none when the old one stays. If x is bound to the WordprocessingML
    // namespace, "x:p" becomes "w:p"; a prefix that is not declared becomes "?".
    auto canonical = [&](std::string_view name, bool attribute) -> std::optional<std::string> {
        const auto colon = name.find(':');
        if (colon == std::string_view::npos) {
            if (attribute) return std::nullopt;  // unprefixed attributes belong to no namespace
            const auto uri = resolve("");
            // An empty URI, from xmlns="", takes the default namespace away, so the element keeps
            // its bare name.
            if (!uri || uri->empty()) return std::nullopt;
            return std::string(CanonicalPrefix(*uri)) + ":" + std::string(name);
        }
        const auto prefix = name.substr(0, colon);
        // These two prefixes are reserved by XML; names such as xml:space stay unchanged.
        if (prefix == "xml" || prefix == "xmlns") return std::nullopt;
        const auto uri = resolve(prefix);
        return std::string(uri && !uri->empty() ? CanonicalPrefix(*uri) : std::string_view("?")) + ":" +
               std::string(name.substr(colon + 1));
    };
    // Reads all declarations before renaming anything, because they already apply to the element
    // that carries them and to its attributes, wherever they stand among these.
    auto enter = [&](pugi::xml_node node) {
        std::vector<std::string> prefixes;
        for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            const std::string_view name = attribute.name();
            if (name == "xmlns" || name.starts_with("xmlns:")) {
                // Six characters, "xmlns:", are cut off; the plain "xmlns" declares the default
                // namespace under the empty prefix.
                const std::string prefix(name == "xmlns" ? std::string_view() : name.substr(6));
                scopes[prefix].push_back(attribute.value());
                prefixes.push_back(prefix);
            }
        }
        declared.push_back(std::move(prefixes));
        if (auto name = canonical(node.name(), false)) node.set_name(name->c_str());
        for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            const std::string_view name = attribute.name();
            if (name == "xmlns" || name.starts_with("xmlns:")) continue;
            if (auto renamed = canonical(name, true)) attribute.set_name(renamed->c_str());
        }
    };
    // Must run once for every enter, in reverse order, or the scopes of outer elements would be
    // wrong.
    auto leave = [&]() {
        for (const auto& prefix : declared.back()) scopes[prefix].pop_back();
        declared.pop_back();
    };

    // The walk of Walk, with the leaving step that Normalize needs.
    if (!root) return;
    pugi::xml_node node = root;
    enter(node);
    while (true) {
        // Only elements are entered; text and comments have no names to change.
        pugi::xml_node child = node.first_child();
        while (child && child.type() != pugi::node_element) child = child.next_sibling();
        if (child) {
            node = child;
            enter(node);
            continue;
        }
        while (true) {
            leave();
            // Tested after root's own leave and before its siblings are looked at, so the walk
            // stays inside root.
            if (node == root) return;
            pugi::xml_node next = node.next_sibling();
            while (next && next.type() != pugi::node_element) next = next.next_sibling();
            if (next) {
                node = next;
                enter(node);
                break;
            }
            // The parent has no elements left to visit, so the next turn of the loop leaves it as
            // well.
            node = node.parent();
        }
    }
}

// One parsed package part. The document is parsed in place, so it keeps the bytes.
struct XmlPart {
    // Declared before Document and so destroyed after it, as the parsed tree can point into these
    // bytes.
    std::unique_ptr<char[]> Bytes;
    pugi::xml_document Document;
    pugi::xml_node Root() const { return Document.document_element(); }
};

struct ArchiveCloser {
    // Closes the archive without writing anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::unique_ptr<XmlPart> Load(zip_t* archive, const std::string& part) {
    const zip_int64_t index = zip_name_locate(archive, part.c_str(), 0);
    // A part that does not exist gives null and not an exception; the caller decides whether the
    // file can do without it.
    if (index < 0) return nullptr;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Refuses early when the recorded size is already over the limit, which saves inflating the
    // entry.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > OfficeReader::MaxEntryBytes) {
        TooLarge();
    }
    std::unique_ptr<zip_file_t, EntryCloser> entry(
        zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!entry) Damaged(part, zip_error_strerror(zip_get_error(archive)));

    // The recorded size may lie: the cap holds for what is actually inflated.
    std::string bytes;
    std::vector<char> chunk(OfficeReader::ChunkBytes);
    while (true) {
        // A negative result is an error and 0 is the end of the entry.
        const zip_int64_t read = zip_fread(entry.get(), chunk.data(), chunk.size());
        if (read < 0) Damaged(part, zip_error_strerror(zip_file_get_error(entry.get())));
        if (read == 0) break;
        // Checked before appending, so bytes never grows past the limit.
        if (bytes.size() + static_cast<std::uint64_t>(read) > OfficeReader::MaxEntryBytes) TooLarge();
        bytes.append(chunk.data(), static_cast<std::size_t>(read));
    }
    entry.reset();

    auto result = std::make_unique<XmlPart>();
    // The extra byte means that even an empty part gets a real buffer. Its length is then 0, and
    // the parser reports that there is no document element.
    result->Bytes.reset(new char[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), result->Bytes.get());
    const std::size_t length = bytes.size();
    // Frees the first copy before parsing, so a large part is not held twice while its tree is
    // built.
    bytes.clear();
    bytes.shrink_to_fit();
    // White space only text stays: a space in a run of its own separates the words around it.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype;
    const auto parsed =
        result->Document.load_buffer_inplace(result->Bytes.get(), length, options, pugi::encoding_auto);
    if (!parsed) {
        Damaged(part, std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset));
    }
    // The doctype option makes a declaration appear as a node, which lets it be refused here;
    // without the option the parser would skip it silently.
    for (auto node = result->Document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype) Damaged(part, "a document type declaration is not allowed");
    }
    // Done before the part is handed out, so the readers can rely on the fixed prefixes.
    Normalize(result->Root());
    return result;
}

// "a/b.docx" gives "b.docx"; a name without a slash comes back whole.
std::string FileNameOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Includes the dot and is in upper case, so "Report.docx" gives ".DOCX". A name without a dot
// gives an empty string.
std::string Extension(std::string_view fileName) {
    const auto dot = fileName.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : ToUpperAscii(fileName.substr(dot));
}

// An integer with white space around it and an optional sign; none when it does not fit 32 bits.
std::optional<std::int32_t> ParseInt(std::string_view text) {
    text = TrimAsciiWhiteSpace(text);
    // from_chars does not take a plus sign, so it is removed here. A second sign is refused, or
    // "+-5" would be read as -5.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12a" gives none, and so does a number out of range.
    if (error != std::errc() || rest != text.data() + text.size()) return std::nullopt;
    return value;
}

// Package relationships: id -> part name, targets resolved against folder ("xl/", "ppt/").
std::map<std::string, std::string> Relationships(zip_t* archive, const std::string& part,
                                                 std::string_view folder) {
    std::map<std::string, std::string> targets;
    const auto xml = Load(archive, part);
    // A missing part or an unexpected root gives an empty map, and the callers then find no target
    // for any id.
    if (!xml || std::string_view(xml->Root().name()) != "rel:Relationships") return targets;
    for (const auto& relationship : Children(xml->Root(), "rel:Relationship")) {
        std::string target = Attribute(relationship, "Target");
        // A leading slash means the package root, while names in the zip have none:
        // "/xl/worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". The relative
        // "worksheets/sheet1.xml" with the folder "xl/" gives the same name.
        if (target.starts_with('/')) {
            target.erase(0, target.find_first_not_of('/') == std::string::npos
                                ? target.size()
                                : target.find_first_not_of('/'));
        } else {
            target = std::string(folder) + target;
        }
        // If an id occurs twice, the later target replaces the earlier one.
        targets[Attribute(relationship, "Id")] = target;
    }
    return targets;
}

// ---- Word

std::string WordText(pugi::xml_node paragraph) {
    // Only w:t supplies text, so the content of other elements, such as w:delText for deleted
    // words, stays out. Tabs and breaks become white space to keep the words around them apart.
    std::string text;
    Walk(paragraph, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element) return true;
        const std::string_view name = node.name();
        if (name == "w:t") {
            // Taken whole, so there is no reason to go into its children.
            text += OwnText(node);
            return false;
        }
        if (name == "w:tab") text += '\t';
        if (name == "w:br") text += ' ';
        return true;
    });
    return TrimWhiteSpace(text);
}

// Tries the style first and the outline level second; a paragraph with neither is not a heading.
std::optional<int> HeadingLevel(pugi::xml_node paragraph) {
    const auto properties = Child(paragraph, "w:pPr");
    const std::string style = Attribute(Child(properties, "w:pStyle"), "w:val");
    if (ToUpperAscii(style) == "TITLE") return 1;
    if (StartsWithIgnoringAsciiCase(style, "Heading")) {
        // Seven is the length of "Heading". "Heading2" gives 2 and "Heading9" is limited to 6, the
        // deepest Markdown level. A style without a number after the word falls through to the
        // outline level.
        if (const auto level = ParseInt(std::string_view(style).substr(7))) return std::clamp(*level, 1, 6);
    }
    const auto outline = Child(properties, "w:outlineLvl");
    if (outline) {
        if (const auto value = ParseInt(Attribute(outline, "w:val"))) {
            // Outline levels count from 0, so 0 becomes heading 1. The sum is made in 64 bits
            // because the largest 32-bit value plus one would overflow.
            return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{*value} + 1, 1, 6));
        }
    }
    return std::nullopt;
}

void WordParagraph(std::string& out, pugi::xml_node paragraph, TextBudget& budget) {
    const std::string text = WordText(paragraph);
    if (text.empty()) return;
    // Headings are tested before lists, so a numbered heading stays a heading.
    if (const auto level = HeadingLevel(paragraph)) {
        Append(out,
               std::string(static_cast<std::size_t>(*level), '#') + " " + OfficeReader::Md(text) + "\n\n",
               budget);
        return;
    }
    const auto properties = Child(paragraph, "w:pPr");
    const std::string style = ToUpperAscii(Attribute(Child(properties, "w:pStyle"), "w:val"));
    // A paragraph is a list item if it has numbering of its own or a style such as
    // "ListParagraph". A single line break keeps neighbouring items in one list.
    if (Child(properties, "w:numPr") || style.find("LIST") != std::string::npos) {
        Append(out, "- " + OfficeReader::Md(text) + "\n", budget);
        return;
    }
    Append(out, OfficeReader::Md(text) + "\n\n", budget);
}

// Puts all the paragraphs of a cell or shape on one line, as a Markdown table cell cannot hold
// several. Empty paragraphs add no extra space. text is the reader for the format, WordText or
// SlideText.
std::string JoinedParagraphs(pugi::xml_node node, std::string_view paragraphName,
                             std::string (*text)(pugi::xml_node)) {
    std::string joined;
    for (const auto& paragraph : Descendants(node, paragraphName)) {
        const std::string part = text(paragraph);
        if (part.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += part;
    }
    return joined;
}

// A table's Markdown, counted: the cells are counted as they are read, the table's own marks once it is made.
void CountedTable(std::string& out, const std::vector<std::vector<std::string>>& rows, TextBudget& budget) {
    // Made in a string of its own, so the finished table is counted before any of it reaches out.
    std::string table;
    OfficeReader::Table(table, rows);
    Append(out, table, budget);
}

void WordTable(std::string& out, pugi::xml_node table, TextBudget& budget) {
    std::vector<std::vector<std::string>> rows;
    // A fresh budget for this table, which limits the cells held in memory before the file's
    // budget sees them.
    TextBudget held;
    for (const auto& row : Children(table, "w:tr")) {
        // Rows after the first MaxRows are left out.
        if (rows.size() >= static_cast<std::size_t>(OfficeReader::MaxRows)) break;
        auto& cells = rows.emplace_back();
        for (const auto& cell : Children(row, "w:tc")) {
            cells.push_back(JoinedParagraphs(cell, "w:p", WordText));
            held.Spend(cells.back().size());
        }
    }
    CountedTable(out, rows, budget);
}

std::string Word(zip_t* archive, TextBudget& budget) {
    const auto xml = Load(archive, "word/document.xml");
    if (!xml) throw PdfException(PdfError::InvalidFormat, "The Word file has no document.");
    // Without a w:body the root itself is searched for paragraphs and tables.
    pugi::xml_node container = xml->Root();
    if (std::string_view(container.name()) == "w:document") {
        if (const auto body = Child(container, "w:body")) container = body;
    }
    std::string out;
    for (auto child = container.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // Paragraphs and tables are taken in the order they stand in the body; other elements
        // directly in it are passed over.
        const std::string_view name = child.name();
        if (name == "w:p") WordParagraph(out, child, budget);
        if (name == "w:tbl") WordTable(out, child, budget);
    }
    return out;
}

// ---- Excel

std::vector<std::string> SharedStrings(zip_t* archive) {
    std::vector<std::string> strings;
    const auto xml = Load(archive, "xl/sharedStrings.xml");
    if (!xml || std::string_view(xml->Root().name()) != "s:sst") return strings;
    // Cells refer to these strings by position, so an item without text must still take its place
    // in the list.
    for (const auto& item : Children(xml->Root(), "s:si")) strings.push_back(DescendantTexts(item, "s:t"));
    return strings;
}

struct SheetTable {
    // Filled in row order, all rows equally long.
    std::vector<std::vector<std::string>> Rows;
    // Set when a cell lay outside the row or column limit, so that Excel can add a note.
    bool Cut = false;
};

// Rows and cells may leave out their "r" attribute: a row then follows the one before it and a cell the cell
// before it in its row. A reference that is present but does not parse still drops its cell.
SheetTable SheetRows(const XmlPart& sheet, const std::vector<std::string>& shared) {
    SheetTable result;
    TextBudget held;
    // Row to column to value. The sorted maps put cells in order however the file lists them, and
    // hold only those with text; a later cell with the same reference replaces the earlier one.
    std::map<int, std::map<int, std::string>> values;
    if (std::string_view(sheet.Root().name()) != "s:worksheet") return result;
    const auto data = Child(sheet.Root(), "s:sheetData");
    std::int64_t rowNumber = 0;
    for (const auto& row : Children(data, "s:row")) {
        const auto given = ParseInt(Attribute(row, "r"));
        // A row marked 5 followed by one without a number makes the second row 6. A number of zero
        // or below counts as missing.
        rowNumber = given && *given > 0 ? *given : rowNumber + 1;
        std::int64_t column = 0;
        for (const auto& cell : Children(row, "s:c")) {
            std::int64_t cellRow = rowNumber;
            if (cell.attribute("r")) {
                const auto reference = OfficeReader::TryCellReference(Attribute(cell, "r"));
                // column keeps its value here, so a following cell without a reference counts on
                // from the last one that was understood.
                if (!reference) continue;
                // The cell's own reference wins over the counted position. After "C7", a cell
                // without a reference goes to column 4 of the current row.
                column = reference->Column;
                cellRow = reference->Row;
            } else {
                ++column;
            }
            // Tested before the value is read, so cells outside the limits cost neither text nor
            // budget.
            if (cellRow > OfficeReader::MaxRows || column > OfficeReader::MaxColumns) {
                result.Cut = true;
                continue;
            }
            // The stored value. For a formula this is its saved result, since the formula element
            // is not read, and number formats are not applied.
            std::string value = OwnText(Child(cell, "s:v"));
            const std::string type = Attribute(cell, "t");
            if (type == "s") {
                const auto index = ParseInt(value);
                // The index comes from the file, so it is checked against the list before use.
                if (index && *index >= 0 && static_cast<std::size_t>(*index) < shared.size()) {
                    value = shared[static_cast<std::size_t>(*index)];
                }
            } else if (type == "inlineStr") {
                // The text lies inside the cell itself and may be split into several runs.
                value = DescendantTexts(cell, "s:t");
            } else if (type == "b") {
                value = value == "1" ? "TRUE" : "FALSE";
            }
            // Cells without text are not stored, so rows that hold none do not appear in the
            // table.
            if (value.empty()) continue;
            held.Spend(value.size());
            values[static_cast<int>(cellRow)][static_cast<int>(column)] = std::move(value);
        }
    }
    if (values.empty()) return result;
    // Starts from the far ends so that the first row sets both. A row exists in values only once
    // it has a cell, so begin and rbegin are valid.
    int first = OfficeReader::MaxColumns;
    int last = 1;
    for (const auto& [row, cells] : values) {
        first = std::min(first, cells.begin()->first);
        last = std::max(last, cells.rbegin()->first);
    }
    for (const auto& [row, cells] : values) {
        // The table begins at the first used column. With values in columns 3 to 5 it is three
        // wide, and column 5 goes to index 2.
        auto& out = result.Rows.emplace_back(static_cast<std::size_t>(last - first + 1));
        for (const auto& [column, value] : cells) out[static_cast<std::size_t>(column - first)] = value;
    }
    return result;
}

std::string Excel(zip_t* archive, TextBudget& budget) {
    const auto shared = SharedStrings(archive);
    const auto workbook = Load(archive, "xl/workbook.xml");
    if (!workbook) throw PdfException(PdfError::InvalidFormat, "The Excel file has no workbook.");
    const auto targets = Relationships(archive, "xl/_rels/workbook.xml.rels", "xl/");
    std::string out;
    std::map<std::string, std::string> tables;  // part name -> its text
    if (std::string_view(workbook->Root().name()) != "s:workbook") return out;
    // Follows the order of the workbook's sheet list, not that of the part names.
    for (const auto& sheet : Children(Child(workbook->Root(), "s:sheets"), "s:sheet")) {
        const auto target = targets.find(Attribute(sheet, "r:id"));
        if (target == targets.end()) continue;
        // Sheets that name a part read before take its text again rather than reading the part again.
        auto known = tables.find(target->second);
        if (known == tables.end()) {
            const auto part = Load(archive, target->second);
            if (!part) continue;
            // Limits the cells of this sheet with a budget of its own; the file's budget counts
            // the finished text below.
            const auto table = SheetRows(*part, shared);
            std::string text;
            if (table.Rows.empty()) {
                text = "(empty)\n\n";
            } else {
                OfficeReader::Table(text, table.Rows);
                if (table.Cut) {
                    text += "(Only the first " + std::to_string(OfficeReader::MaxRows) + " rows and " +
                            std::to_string(OfficeReader::MaxColumns) + " columns are shown.)\n\n";
                }
            }
            // Only the table is kept, without a heading, because two sheets can name the same part
            // under different names.
            known = tables.emplace(target->second, std::move(text)).first;
        }
        const auto name = sheet.attribute("name");
        Append(out, "## " + OfficeReader::Md(name ? name.value() : "Sheet") + "\n\n", budget);
        // Counted each time the text is used, also when it comes from tables.
        Append(out, known->second, budget);
    }
    return out;
}

// ---- PowerPoint

std::string SlideText(pugi::xml_node paragraph) {
    std::string text;
    // Does for a:t and a:br what WordText does for the Word elements.
    Walk(paragraph, [&](pugi::xml_node node) {
        if (node.type() != pugi::node_element) return true;
        const std::string_view name = node.name();
        if (name == "a:t") {
            text += OwnText(node);
            return false;
        }
        if (name == "a:br") text += ' ';
        return true;
    });
    return TrimWhiteSpace(text);
}

// The first placeholder that states a type decides; those without one are passed over.
bool IsTitleShape(pugi::xml_node shape) {
    for (const auto& placeholder : Descendants(shape, "p:ph")) {
        const auto type = placeholder.attribute("type");
        if (!type) continue;
        const std::string_view value = type.value();
        return value == "title" || value == "ctrTitle";
    }
    return false;
}

// A slide's title text (empty when there is none) and the Markdown of everything else on it.
struct SlideContent {
    std::string Title;
    std::string Body;
};

SlideContent ReadSlide(const XmlPart& slide) {
    SlideContent content;
    // Searches at any depth, so shapes inside groups are found too.
    const auto shapes = Descendants(slide.Document, "p:sp");
    // Stays an empty node when the slide has no title, and then no shape equals it in the loop
    // below. Only the first title shape is used; another one goes into the body.
    pugi::xml_node title;
    for (const auto& shape : shapes) {
        if (IsTitleShape(shape)) {
            title = shape;
            break;
        }
    }
    if (title) content.Title = JoinedParagraphs(title, "a:p", SlideText);
    std::string& out = content.Body;
    for (const auto& shape : shapes) {
        if (shape == title) continue;
        std::vector<std::string> texts;
        for (const auto& paragraph : Descendants(shape, "a:p")) {
            auto text = SlideText(paragraph);
            if (!text.empty()) texts.push_back(std::move(text));
        }
        if (texts.empty()) continue;
        // One paragraph becomes plain text, several become a bullet list.
        if (texts.size() == 1) {
            out += OfficeReader::Md(texts[0]) + "\n";
        } else {
            for (const auto& text : texts) out += "- " + OfficeReader::Md(text) + "\n";
        }
        out += "\n";
    }
    // Tables are not p:sp shapes, so they need a search of their own, and they follow the text of
    // all the shapes whatever their place on the slide.
    for (const auto& table : Descendants(slide.Document, "a:tbl")) {
        std::vector<std::vector<std::string>> rows;
        TextBudget held;
        for (const auto& row : Children(table, "a:tr")) {
            if (rows.size() >= static_cast<std::size_t>(OfficeReader::MaxRows)) break;
            auto& cells = rows.emplace_back();
            for (const auto& cell : Children(row, "a:tc")) {
                cells.push_back(JoinedParagraphs(cell, "a:p", SlideText));
                held.Spend(cells.back().size());
            }
        }
        // Not counted against the file's budget here: PowerPoint counts the whole body whenever it
        // appends it.
        OfficeReader::Table(out, rows);
    }
    return content;
}

std::string PowerPoint(zip_t* archive, TextBudget& budget) {
    const auto presentation = Load(archive, "ppt/presentation.xml");
    if (!presentation)
        throw PdfException(PdfError::InvalidFormat, "The PowerPoint file has no presentation.");
    const auto targets = Relationships(archive, "ppt/_rels/presentation.xml.rels", "ppt/");
    std::string out;
    std::map<std::string, SlideContent> slides;  // part name -> its content
    if (std::string_view(presentation->Root().name()) != "p:presentation") return out;
    int position = 0;
    for (const auto& id : Children(Child(presentation->Root(), "p:sldIdLst"), "p:sldId")) {
        // Counted before anything can be skipped, so "Slide 3" is the third slide in the
        // presentation even if an earlier one could not be found.
        ++position;
        const auto target = targets.find(Attribute(id, "r:id"));
        if (target == targets.end()) continue;
        // Slides that name a part read before take its content again rather than reading the part again.
        auto known = slides.find(target->second);
        if (known == slides.end()) {
            const auto part = Load(archive, target->second);
            if (!part) continue;
            // The content is copied out as strings, so the parsed part can be released at once.
            known = slides.emplace(target->second, ReadSlide(*part)).first;
        }
        const SlideContent& slide = known->second;
        Append(
            out,
            "## " +
                (slide.Title.empty() ? "Slide " + std::to_string(position) : OfficeReader::Md(slide.Title)) +
                "\n\n",
            budget);
        Append(out, slide.Body, budget);
    }
    return out;
}

std::string Read(zip_t* archive, std::string_view fileName) {
    const std::string extension = Extension(fileName);
    // One budget for the whole file, passed on to whichever reader is chosen.
    TextBudget budget;
    if (extension == ".DOCX") return Word(archive, budget);
    if (extension == ".XLSX") return Excel(archive, budget);
    if (extension == ".PPTX") return PowerPoint(archive, budget);
    throw PdfException(PdfError::InvalidFormat, "Choose a .docx, .xlsx or .pptx file.");
}

[[noreturn]] void NotOffice(std::string_view fileName) {
    throw PdfException(PdfError::InvalidFormat,
                       std::string(fileName) +
                           " is not a valid Office file (older .doc/.xls/.ppt files are not supported).");
}

}  // namespace

bool OfficeReader::IsSupported(const std::filesystem::path& path) {
    // Looks only at the name; whether the content is really an Office file shows when it is
    // opened.
    const std::string extension = Extension(path.filename().string());
    return extension == ".DOCX" || extension == ".XLSX" || extension == ".PPTX";
}

std::string OfficeReader::ToMarkdown(const std::filesystem::path& path) {
    const std::string fileName = path.filename().string();
    int error = 0;
    Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive) {
        // A missing file is reported as a system error, apart from a file that exists but is not
        // an archive.
        if (error == ZIP_ER_NOENT) ThrowSystemError(ENOENT, path.string());
        // Trouble with reading or memory says nothing about the format, so it becomes an I/O
        // error. Other codes mean that the content is no usable zip.
        if (error == ZIP_ER_OPEN || error == ZIP_ER_READ || error == ZIP_ER_SEEK || error == ZIP_ER_MEMORY) {
            zip_error_t details;
            zip_error_init_with_code(&details, error);
            // Copied before zip_error_fini, because the message belongs to details.
            const std::string message = zip_error_strerror(&details);
            zip_error_fini(&details);
            throw IOException(path.string() + ": " + message);
        }
        NotOffice(fileName);
    }
    return Read(archive.get(), fileName);
}

std::string OfficeReader::ToMarkdown(std::span<const std::uint8_t> bytes, std::string_view fileName) {
    // The caller's name may contain folders; only the last part is used for the extension and the
    // message.
    const std::string name = FileNameOf(fileName);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the bytes. They stay the caller's and must last until the
    // archive is closed at the end of this function.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    // On success the archive takes over the source. On failure it does not, which is why the
    // source is freed below only in that case.
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        NotOffice(name);
    }
    return Read(archive.get(), name);
}

std::string OfficeReader::Md(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    // Carriage returns go, so Windows line ends become plain line feeds.
    for (const char c : text) {
        if (c != '\r') cleaned += c;
    }
    std::string trimmed = TrimWhiteSpace(cleaned);
    // A mark of this kind at the start would turn the text into a heading, list, quote, code or
    // table, so it gets a backslash: "# 1" becomes "\# 1". Later characters are left alone.
    if (!trimmed.empty() && std::string_view("#*+->`|").find(trimmed[0]) != std::string_view::npos) {
        trimmed.insert(trimmed.begin(), '\\');
    }
    return trimmed;
}

std::string OfficeReader::Cell(std::string_view text) {
    // Copied in stretches between the characters that change, each found once: a cell may hold a long text,
    // and a file may hold it many times over.
    std::string cell;
    cell.reserve(text.size());
    // Both positions are npos when nothing is found. As npos is the largest value, min gives the
    // nearest character that needs changing.
    std::size_t at = 0, newline = text.find('\n'), bar = text.find('|');
    while (true) {
        const std::size_t stop = std::min(newline, bar);
        cell.append(text.substr(at, stop == std::string_view::npos ? std::string_view::npos : stop - at));
        if (stop == std::string_view::npos) break;
        // Only the kind just found is searched for again, and the other position stays valid.
        // "a|b", a line break and "c" become "a\|b c": the bar is escaped so that it does not end
        // the cell, and the break becomes a space because a table row is one line.
        if (stop == newline) {
            cell += ' ';
            newline = text.find('\n', stop + 1);
        } else {
            cell += "\\|";
            bar = text.find('|', stop + 1);
        }
        at = stop + 1;
    }
    return TrimWhiteSpace(cell);
}

void OfficeReader::Table(std::string& out, const std::vector<std::vector<std::string>>& rows) {
    std::size_t columns = 0;
    // The widest row sets the number of columns; shorter rows are filled with empty cells.
    for (const auto& row : rows) columns = std::max(columns, row.size());
    // No rows, or rows without cells, add nothing to out.
    if (columns == 0) return;
    columns = std::min(columns, static_cast<std::size_t>(MaxColumns));
    bool first = true;
    for (const auto& row : rows) {
        out += '|';
        for (std::size_t column = 0; column < columns; ++column) {
            out += ' ';
            if (column < row.size()) out += Cell(row[column]);
            out += " |";
        }
        out += '\n';
        // Markdown needs a separator line after the header, so the first row serves as the header.
        // Rows of "a", "b" and then "c" alone give "| a | b |", "| --- | --- |" and "| c |  |".
        if (first) {
            out += '|';
            for (std::size_t column = 0; column < columns; ++column) out += " --- |";
            out += '\n';
            first = false;
        }
    }
    // The blank line ends the table, so text that follows is not read as another row.
    out += '\n';
}

// Splits a reference into capital letters and a row number, and gives none for any other form,
// such as one that starts with a small letter or a dollar sign.
std::optional<OfficeReader::CellReference> OfficeReader::TryCellReference(std::string_view text) {
    std::size_t at = 0;
    std::int64_t column = 0;
    while (at < text.size() && text[at] >= 'A' && text[at] <= 'Z') {
        // Letters are digits from 1 to 26 in base 26: for "AB12", A gives 1 and B gives 1 * 26 + 2
        // = 28, so the result is column 28, row 12.
        column = column * 26 + (text[at] - 'A' + 1);
        // XFD, column 16384, is the last a sheet can have. Testing after every letter also keeps a
        // long run of letters from overflowing column.
        if (column > 16384) return std::nullopt;
        ++at;
    }
    if (at == 0) return std::nullopt;
    const auto row = ParseInt(text.substr(at));
    // Rows count from 1, so "A0" is refused, as is a reference without a number.
    if (!row || *row <= 0) return std::nullopt;
    return CellReference{static_cast<int>(column), *row};
}

}  // namespace vantle::pdfengine
