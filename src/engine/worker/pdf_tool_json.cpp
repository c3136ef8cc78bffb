/*
 * Turns the engine's result and argument records into JSON text and back. Writers append to one
 * string, where a name brings its own comma and colon and its value has to follow directly.
 * Readers parse the text, take null as no record, look members up by name and leave an absent one
 * at the default of its struct, while a value of the wrong type throws JsonException. Enums travel
 * as names whose position in a table is their numeric value, so writer and reader depend on equal
 * tables.
 */
#include "engine/worker/pdf_tool_json.h"

#include <limits>

#include "common/base64.h"

namespace vantle::pdfengine::PdfToolJson {

namespace {

// ReadInt64 ends in a call to this with no return after it, so it must not return. The message
// gives the name and the wanted type, not the value that was found.
[[noreturn]] void WrongType(std::string_view name, std::string_view expected) {
    throw JsonException("The JSON value of '" + std::string(name) + "' is not " + std::string(expected) +
                        ".");
}

// The object of a record, or none for the text null; JsonException for any other value.
std::optional<Json> RecordObject(std::string_view json, std::string_view record) {
    Json value = Parse(json);
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) WrongType(record, "an object");
    return value;
}

}  // namespace

Json Parse(std::string_view json) {
    // The readers below that take text all come through here, so a change in how text is parsed
    // reaches them together.
    return ParseJson(json);
}

// Chooses the comma from the last character written: none on an empty string or right after '{',
// one otherwise. After {"page":3 the last character is 3, so the next name starts with a comma. A
// text value ending in '{' does not mislead it, because the closing quote comes last. Two names in
// a row would give broken JSON.
void AppendName(std::string& out, std::string_view name) {
    if (!out.empty() && out.back() != '{') out.push_back(',');
    AppendJsonString(out, name, JsonEscaping::Default);
    out.push_back(':');
}

void AppendText(std::string& out, std::string_view text) {
    AppendJsonString(out, text, JsonEscaping::Default);
}

void AppendNumber(std::string& out, double value) {
    // The number is formatted before out changes, so a failure leaves out as it was.
    out += FormatJsonNumber(value);
}

void AppendRect(std::string& out, const PdfRect& rect) {
    // Every number is checked before any is written, so a failure leaves no half object behind.
    const std::string left = FormatJsonNumber(rect.Left);
    const std::string bottom = FormatJsonNumber(rect.Bottom);
    const std::string right = FormatJsonNumber(rect.Right);
    const std::string top = FormatJsonNumber(rect.Top);
    // ReadRect takes the four edges and ignores these two, so editing width or height in the text
    // does not change the rectangle that is read back.
    const std::string width = FormatJsonNumber(rect.Width());
    const std::string height = FormatJsonNumber(rect.Height());
    out += "{\"left\":" + left + ",\"bottom\":" + bottom + ",\"right\":" + right + ",\"top\":" + top +
           ",\"width\":" + width + ",\"height\":" + height + "}";
}

// The value is an index into names. With the block kinds, 1 is written as "Heading", while 3 or -1
// lies outside the table and goes out as a bare number. ReadEnum accepts both forms, so a value
// without a name survives the round trip.
void AppendEnum(std::string& out, std::int32_t value, std::span<const std::string_view> names) {
    if (value >= 0 && static_cast<std::size_t>(value) < names.size()) {
        AppendText(out, names[static_cast<std::size_t>(value)]);
    } else {
        out += std::to_string(value);
    }
}

// A text must match an entry exactly, case included, and its position is the result: "Damaged"
// among the structure statuses gives 2. An unknown text throws. Anything else is read as a 32-bit
// integer, which brings back the numbers AppendEnum had no name for; null therefore throws.
std::int32_t ReadEnum(const Json& value, std::string_view name, std::span<const std::string_view> names) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == text) return static_cast<std::int32_t>(i);
        }
        throw JsonException("'" + text + "' is not a value of '" + std::string(name) + "'.");
    }
    return ReadInt32(value, name);
}

std::string ReadText(const Json& value, std::string_view name) {
    // Null counts as the empty text here, whereas the number and flag readers throw on it. A
    // record may thus hold null for a title but not for a page count.
    if (value.is_null()) return {};
    if (!value.is_string()) WrongType(name, "a text");
    return value.get<std::string>();
}

std::int64_t ReadInt64(const Json& value, std::string_view name) {
    if (value.is_number_integer()) {
        // An unsigned value can lie above the signed range: 9223372036854775808 is one more than
        // the maximum and throws here instead of reaching the signed conversion below.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            WrongType(name, "a 64-bit integer");
        }
        return value.get<std::int64_t>();
    }
    // Values held as floating point end here too, so a count held as 3.0 is refused rather than
    // rounded.
    WrongType(name, "an integer");
}

std::int32_t ReadInt32(const Json& value, std::string_view name) {
    const std::int64_t number = ReadInt64(value, name);
    // The comparison runs in 64 bits, so 2147483648 is still intact when it is tested and throws
    // instead of wrapping in the cast.
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
        WrongType(name, "a 32-bit integer");
    }
    return static_cast<std::int32_t>(number);
}

double ReadDouble(const Json& value, std::string_view name) {
    // Integers pass as well, so a width given as 612 reads as 612.0.
    if (!value.is_number()) WrongType(name, "a number");
    return value.get<double>();
}

bool ReadBool(const Json& value, std::string_view name) {
    if (!value.is_boolean()) WrongType(name, "true or false");
    return value.get<bool>();
}

// An absent edge keeps the value PdfRect starts with, so {} gives a default rectangle. Null is not
// an object and throws; the overload for text handles it before calling this one. An edge of the
// wrong type is reported under its own name, such as "left", not under the name passed in. The
// order of the edges is not checked.
PdfRect ReadRect(const Json& value, std::string_view name) {
    if (!value.is_object()) WrongType(name, "an object");
    PdfRect rect;
    if (const Json* m = FindJsonMember(value, "left")) rect.Left = ReadDouble(*m, "left");
    if (const Json* m = FindJsonMember(value, "bottom")) rect.Bottom = ReadDouble(*m, "bottom");
    if (const Json* m = FindJsonMember(value, "right")) rect.Right = ReadDouble(*m, "right");
    if (const Json* m = FindJsonMember(value, "top")) rect.Top = ReadDouble(*m, "top");
    return rect;
}

namespace {

// AppendBlock casts the kind to an index into this table, so the names must stand in the order of
// the enumerators. A kind inserted in one place but not in the other would send blocks out under
// the wrong name.
constexpr std::string_view kBlockKinds[] = {"Paragraph", "Heading", "Table"};
// Serves both Write and ReadStructureCheck. Renaming an entry also changes what is accepted, and
// text written with the old name then throws.
constexpr std::string_view kStructureStatuses[] = {"Sound", "Repairable", "Damaged"};

template <typename Item, typename Append>
void AppendList(std::string& out, const std::vector<Item>& items, Append&& append) {
    // The brackets and commas come from here, so append must write exactly one value. An empty
    // vector gives []. Items that are objects start with their own '{', which keeps AppendName
    // from putting a comma before their first member.
    out.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back(',');
        append(out, items[i]);
    }
    out.push_back(']');
}

void AppendWord(std::string& out, const PdfWord& word) {
    out += "{";
    AppendName(out, "text");
    AppendText(out, word.Text);
    AppendName(out, "box");
    AppendRect(out, word.Box);
    out += "}";
}

// The text is written as the line holds it, not joined from the words, which follow as a nested
// array with a box for each.
void AppendLine(std::string& out, const PdfTextLine& line) {
    out += "{";
    AppendName(out, "text");
    AppendText(out, line.Text);
    AppendName(out, "box");
    AppendRect(out, line.Box);
    AppendName(out, "fontSize");
    AppendNumber(out, line.FontSize);
    AppendName(out, "words");
    AppendList(out, line.Words, AppendWord);
    out += "}";
}

void AppendBlock(std::string& out, const PdfTextBlock& block) {
    out += "{";
    AppendName(out, "kind");
    AppendEnum(out, static_cast<std::int32_t>(block.Kind), kBlockKinds);
    AppendName(out, "text");
    AppendText(out, block.Text);
    AppendName(out, "box");
    AppendRect(out, block.Box);
    AppendName(out, "fontSize");
    AppendNumber(out, block.FontSize);
    AppendName(out, "tableIndex");
    // Written for each block whatever its kind, with the number the block holds. The cells
    // themselves go out through AppendTable.
    out += std::to_string(block.TableIndex);
    out += "}";
}

void AppendTable(std::string& out, const PdfTable& table) {
    out += "{";
    AppendName(out, "box");
    AppendRect(out, table.Box);
    AppendName(out, "rows");
    // Rows become an array of arrays, so two rows of two cells give [["a","b"],["c","d"]]. A short
    // row is not padded to columnCount, so whoever reads the text must go by the length of the
    // row.
    AppendList(out, table.Rows, [](std::string& o, const std::vector<std::string>& row) {
        AppendList(o, row, [](std::string& p, const std::string& cell) { AppendText(p, cell); });
    });
    AppendName(out, "columnCount");
    out += std::to_string(table.ColumnCount());
    out += "}";
}

}  // namespace

// The string is local, so a number that cannot be formatted, even deep inside a word's box, ends
// the call and the caller gets no partial text.
std::string Write(const PdfPageLayout& layout) {
    std::string out = "{";
    AppendName(out, "page");
    out += std::to_string(layout.Page);
    AppendName(out, "width");
    AppendNumber(out, layout.Width);
    AppendName(out, "height");
    AppendNumber(out, layout.Height);
    AppendName(out, "lines");
    AppendList(out, layout.Lines, AppendLine);
    AppendName(out, "blocks");
    AppendList(out, layout.Blocks, AppendBlock);
    AppendName(out, "tables");
    AppendList(out, layout.Tables, AppendTable);
    AppendName(out, "bodySize");
    AppendNumber(out, layout.BodySize);
    AppendName(out, "hasText");
    out += layout.HasText() ? "true" : "false";
    out += "}";
    return out;
}

// The names must match those ReadContentObjects looks up: a name that differs raises no error
// there, and the field just keeps its default. No objects give [], which reads back as an empty
// vector, while null reads as no result.
std::string Write(const std::vector<PdfContentObject>& objects) {
    std::string out;
    AppendList(out, objects, [](std::string& o, const PdfContentObject& object) {
        o += "{";
        AppendName(o, "index");
        o += std::to_string(object.Index);
        AppendName(o, "kind");
        AppendText(o, object.Kind);
        // The edges stand directly in the object, not in a nested "box" as in the page layout, so
        // AppendRect does not fit here.
        AppendName(o, "left");
        AppendNumber(o, object.Left);
        AppendName(o, "bottom");
        AppendNumber(o, object.Bottom);
        AppendName(o, "right");
        AppendNumber(o, object.Right);
        AppendName(o, "top");
        AppendNumber(o, object.Top);
        AppendName(o, "text");
        AppendText(o, object.Text);
        AppendName(o, "fontSize");
        AppendNumber(o, object.FontSize);
        AppendName(o, "fontName");
        AppendText(o, object.FontName);
        AppendName(o, "fontEmbedded");
        o += object.FontEmbedded ? "true" : "false";
        o += "}";
    });
    return out;
}

// Both uri and targetPage go out for each link, an empty uri as "", and nothing here chooses
// between them.
std::string Write(const std::vector<PdfLinkInfo>& links) {
    std::string out;
    AppendList(out, links, [](std::string& o, const PdfLinkInfo& link) {
        o += "{";
        AppendName(o, "annotIndex");
        o += std::to_string(link.AnnotIndex);
        AppendName(o, "left");
        AppendNumber(o, link.Left);
        AppendName(o, "bottom");
        AppendNumber(o, link.Bottom);
        AppendName(o, "right");
        AppendNumber(o, link.Right);
        AppendName(o, "top");
        AppendNumber(o, link.Top);
        AppendName(o, "uri");
        AppendText(o, link.Uri);
        AppendName(o, "targetPage");
        o += std::to_string(link.TargetPage);
        o += "}";
    });
    return out;
}

namespace {

// The items of a list result, each read from its object; none for the text null.
template <typename Item, typename Read>
std::optional<std::vector<Item>> ReadList(std::string_view json, std::string_view name, Read&& read) {
    Json value = Parse(json);
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) WrongType(name, "an array");
    std::vector<Item> items;
    items.reserve(value.size());
    for (const auto& entry : value) {
        // One entry that is not an object fails the whole list: [{}] gives one item with default
        // fields, but [{},null] throws, even though null in place of the list is accepted.
        if (!entry.is_object()) WrongType(name, "an array of objects");
        items.push_back(read(entry));
    }
    return items;
}

}  // namespace

// Names that are not looked up are ignored, so text with additional members still reads. The name
// "content-objects" serves error messages and is not searched for in the text. In an item,
// "kind":null gives an empty text but "index":null throws.
std::optional<std::vector<PdfContentObject>> ReadContentObjects(std::string_view json) {
    return ReadList<PdfContentObject>(json, "content-objects", [](const Json& item) {
        PdfContentObject object;
        if (const Json* m = FindJsonMember(item, "index")) object.Index = ReadInt32(*m, "index");
        if (const Json* m = FindJsonMember(item, "kind")) object.Kind = ReadText(*m, "kind");
        if (const Json* m = FindJsonMember(item, "left")) object.Left = ReadDouble(*m, "left");
        if (const Json* m = FindJsonMember(item, "bottom")) object.Bottom = ReadDouble(*m, "bottom");
        if (const Json* m = FindJsonMember(item, "right")) object.Right = ReadDouble(*m, "right");
        if (const Json* m = FindJsonMember(item, "top")) object.Top = ReadDouble(*m, "top");
        if (const Json* m = FindJsonMember(item, "text")) object.Text = ReadText(*m, "text");
        if (const Json* m = FindJsonMember(item, "fontSize")) object.FontSize = ReadDouble(*m, "fontSize");
        if (const Json* m = FindJsonMember(item, "fontName")) object.FontName = ReadText(*m, "fontName");
        if (const Json* m = FindJsonMember(item, "fontEmbedded"))
            object.FontEmbedded = ReadBool(*m, "fontEmbedded");
        return object;
    });
}

// The two indexes must be integers that fit 32 bits, so a targetPage of 2.5 throws, while the
// edges take whole numbers and fractions alike.
std::optional<std::vector<PdfLinkInfo>> ReadLinks(std::string_view json) {
    return ReadList<PdfLinkInfo>(json, "links", [](const Json& item) {
        PdfLinkInfo link;
        if (const Json* m = FindJsonMember(item, "annotIndex")) link.AnnotIndex = ReadInt32(*m, "annotIndex");
        if (const Json* m = FindJsonMember(item, "left")) link.Left = ReadDouble(*m, "left");
        if (const Json* m = FindJsonMember(item, "bottom")) link.Bottom = ReadDouble(*m, "bottom");
        if (const Json* m = FindJsonMember(item, "right")) link.Right = ReadDouble(*m, "right");
        if (const Json* m = FindJsonMember(item, "top")) link.Top = ReadDouble(*m, "top");
        if (const Json* m = FindJsonMember(item, "uri")) link.Uri = ReadText(*m, "uri");
        if (const Json* m = FindJsonMember(item, "targetPage")) link.TargetPage = ReadInt32(*m, "targetPage");
        return link;
    });
}

std::string Write(const PdfStructureCheck& check) {
    std::string out = "{";
    AppendName(out, "status");
    AppendEnum(out, static_cast<std::int32_t>(check.Status), kStructureStatuses);
    AppendName(out, "problems");
    // The overload for a list of texts returns a complete array, so it can stand directly as the
    // value, [] when there are no problems.
    out += Write(check.Problems);
    out.push_back('}');
    return out;
}

std::string Write(const PdfQualityPreview& preview) {
    std::string out = "{";
    AppendName(out, "hasPicture");
    out += preview.HasPicture ? "true" : "false";
    AppendName(out, "page");
    out += std::to_string(preview.Page);
    AppendName(out, "before");
    // JSON has no form for raw bytes, so both pictures travel as Base64, four characters for three
    // bytes: 300,000 bytes become 400,000 characters. Both members are written even when
    // hasPicture is false.
    AppendText(out, ToBase64(preview.Before));
    AppendName(out, "after");
    AppendText(out, ToBase64(preview.After));
    out.push_back('}');
    return out;
}

std::optional<PdfStructureCheck> ReadStructureCheck(std::string_view json) {
    const auto object = RecordObject(json, "PdfStructureCheck");
    if (!object) return std::nullopt;
    PdfStructureCheck check;
    if (const Json* m = FindJsonMember(*object, "status")) {
        // The position in the table becomes the enum value: "Repairable" gives 1, which is cast to
        // PdfStructureStatus.
        check.Status = static_cast<PdfStructureStatus>(ReadEnum(*m, "status", kStructureStatuses));
    }
    if (const Json* m = FindJsonMember(*object, "problems")) {
        // Null passes this test and skips the loop, leaving the list empty, while a text or an
        // object throws. A null inside the array becomes an empty text, so [null,"x"] gives two
        // problems.
        if (!m->is_null() && !m->is_array()) WrongType("problems", "an array");
        if (m->is_array()) {
            for (const auto& item : *m) check.Problems.push_back(ReadText(item, "problems"));
        }
    }
    return check;
}

std::optional<PdfInspection> ReadInspection(std::string_view json) {
    // Write for PdfInspection has its own copy of this table. Both must keep the same names in the
    // same order, or a written status is refused or read as a different one.
    static constexpr std::string_view checkStatuses[] = {"Pass", "Warning", "Fail"};
    const auto object = RecordObject(json, "PdfInspection");
    if (!object) return std::nullopt;
    // Each member of a list item read as a member of a record.
    const auto items = [](const Json& record, std::string_view name, const auto& read) {
        const Json* m = FindJsonMember(record, name);
        // Absent and null both mean no items, so the target vector stays empty.
        if (!m || m->is_null()) return;
        if (!m->is_array()) WrongType(name, "an array");
        for (const auto& item : *m) {
            // Items must be objects here, which is why pageSizes and pagesWithoutText, whose items
            // are bare values, have loops of their own below.
            if (!item.is_object()) WrongType(name, "an array of objects");
            read(item);
        }
    };
    // Uses one name for both the lookup and the error text, and leaves field alone when the member
    // is absent. The reader passed in has to suit the field, as the assignment would silently
    // narrow a 64-bit result into a 32-bit one.
    const auto member = [](const Json& record, std::string_view name, auto& field, const auto& read) {
        if (const Json* m = FindJsonMember(record, name)) field = read(*m, name);
    };
    const auto text = [](const Json& v, std::string_view n) { return ReadText(v, n); };
    const auto int32 = [](const Json& v, std::string_view n) { return ReadInt32(v, n); };
    const auto int64 = [](const Json& v, std::string_view n) { return ReadInt64(v, n); };
    const auto flag = [](const Json& v, std::string_view n) { return ReadBool(v, n); };
    PdfInspection r;
    // File and attachment sizes and the word and character counts are read as 64 bits, the other
    // counts as 32. A fileSize of 3000000000 reads, but the same number in pages throws.
    member(*object, "fileSize", r.FileSize, int64);
    member(*object, "version", r.Version, text);
    member(*object, "pages", r.Pages, int32);
    if (const Json* m = FindJsonMember(*object, "pageSizes"); m && !m->is_null()) {
        if (!m->is_array()) WrongType("pageSizes", "an array");
        for (const auto& item : *m) r.PageSizes.push_back(ReadText(item, "pageSizes"));
    }
    member(*object, "words", r.Words, int64);
    member(*object, "characters", r.Characters, int64);
    if (const Json* m = FindJsonMember(*object, "pagesWithoutText"); m && !m->is_null()) {
        if (!m->is_array()) WrongType("pagesWithoutText", "an array");
        // A null entry throws here, whereas in pageSizes it becomes an empty text.
        for (const auto& item : *m) r.PagesWithoutText.push_back(ReadInt32(item, "pagesWithoutText"));
    }
    member(*object, "images", r.Images, int32);
    member(*object, "annotations", r.Annotations, int32);
    member(*object, "links", r.Links, int32);
    member(*object, "formFields", r.FormFields, int32);
    member(*object, "bookmarks", r.Bookmarks, int32);
    member(*object, "signatures", r.Signatures, int32);
    member(*object, "encrypted", r.Encrypted, flag);
    member(*object, "tagged", r.Tagged, flag);
    member(*object, "language", r.Language, text);
    member(*object, "title", r.Title, text);
    member(*object, "author", r.Author, text);
    member(*object, "producer", r.Producer, text);
    member(*object, "pdfAClaim", r.PdfAClaim, text);
    member(*object, "javaScripts", r.JavaScripts, int32);
    items(*object, "fonts", [&](const Json& item) {
        // A fresh struct for each item, so a member missing from one font cannot keep the value of
        // the font before it.
        PdfFontInfo font;
        member(item, "name", font.Name, text);
        member(item, "embedded", font.Embedded, flag);
        member(item, "pages", font.Pages, int32);
        r.Fonts.push_back(std::move(font));
    });
    items(*object, "attachments", [&](const Json& item) {
        PdfAttachmentInfo attachment;
        member(item, "name", attachment.Name, text);
        member(item, "size", attachment.Size, int64);
        r.Attachments.push_back(std::move(attachment));
    });
    items(*object, "accessibility", [&](const Json& item) {
        PdfCheck check;
        member(item, "id", check.Id, text);
        // The member helper does not fit, because ReadEnum also needs the table and its integer
        // must be cast. "Warning" gives 1.
        if (const Json* m = FindJsonMember(item, "status"))
            check.Status = static_cast<PdfCheckStatus>(ReadEnum(*m, "status", checkStatuses));
        member(item, "detail", check.Detail, text);
        r.Accessibility.push_back(std::move(check));
    });
    member(*object, "scannedPages", r.ScannedPages, int32);
    return r;
}

std::optional<PdfQualityPreview> ReadQualityPreview(std::string_view json) {
    const auto object = RecordObject(json, "PdfQualityPreview");
    if (!object) return std::nullopt;
    PdfQualityPreview preview;
    const auto bytes = [](const Json& value, std::string_view name) {
        auto decoded = FromBase64(ReadText(value, name));
        // The empty optional is turned into a JsonException before it is dereferenced, so bad
        // Base64 fails in the same way as a wrong type.
        if (!decoded) throw JsonException("The JSON value of '" + std::string(name) + "' is not Base64.");
        // Without the move, returning *decoded would copy the picture, since it is a part of the
        // optional and not the local variable itself.
        return std::move(*decoded);
    };
    if (const Json* m = FindJsonMember(*object, "hasPicture"))
        preview.HasPicture = ReadBool(*m, "hasPicture");
    if (const Json* m = FindJsonMember(*object, "page")) preview.Page = ReadInt32(*m, "page");
    if (const Json* m = FindJsonMember(*object, "before")) preview.Before = bytes(*m, "before");
    if (const Json* m = FindJsonMember(*object, "after")) preview.After = bytes(*m, "after");
    return preview;
}

std::string Write(const PdfInspection& inspection) {
    static constexpr std::string_view checkStatuses[] = {"Pass", "Warning", "Fail"};
    // Takes 64 bits so that the 32-bit counts widen without loss and share one helper with the
    // sizes.
    const auto integer = [](std::string& o, std::string_view name, std::int64_t value) {
        AppendName(o, name);
        o += std::to_string(value);
    };
    const auto text = [](std::string& o, std::string_view name, std::string_view value) {
        AppendName(o, name);
        AppendText(o, value);
    };
    const auto flag = [](std::string& o, std::string_view name, bool value) {
        AppendName(o, name);
        o += value ? "true" : "false";
    };
    std::string out = "{";
    integer(out, "fileSize", inspection.FileSize);
    text(out, "version", inspection.Version);
    integer(out, "pages", inspection.Pages);
    AppendName(out, "pageSizes");
    out += Write(inspection.PageSizes);
    integer(out, "words", inspection.Words);
    integer(out, "characters", inspection.Characters);
    AppendName(out, "pagesWithoutText");
    // Pages 2 and 5 go out as [2,5], numbers without quotes, as ReadInt32 requires on the way
    // back.
    AppendList(out, inspection.PagesWithoutText,
               [](std::string& o, std::int32_t page) { o += std::to_string(page); });
    integer(out, "images", inspection.Images);
    integer(out, "annotations", inspection.Annotations);
    integer(out, "links", inspection.Links);
    integer(out, "formFields", inspection.FormFields);
    integer(out, "bookmarks", inspection.Bookmarks);
    integer(out, "signatures", inspection.Signatures);
    flag(out, "encrypted", inspection.Encrypted);
    flag(out, "tagged", inspection.Tagged);
    text(out, "language", inspection.Language);
    text(out, "title", inspection.Title);
    text(out, "author", inspection.Author);
    text(out, "producer", inspection.Producer);
    text(out, "pdfAClaim", inspection.PdfAClaim);
    integer(out, "javaScripts", inspection.JavaScripts);
    AppendName(out, "fonts");
    // AppendList passes the same string back as o, so the helpers above write nested members
    // straight into the final text. The '{' has to come first, or the first name would get a
    // comma.
    AppendList(out, inspection.Fonts, [&](std::string& o, const PdfFontInfo& font) {
        o += "{";
        text(o, "name", font.Name);
        flag(o, "embedded", font.Embedded);
        integer(o, "pages", font.Pages);
        o += "}";
    });
    AppendName(out, "attachments");
    AppendList(out, inspection.Attachments, [&](std::string& o, const PdfAttachmentInfo& attachment) {
        o += "{";
        text(o, "name", attachment.Name);
        integer(o, "size", attachment.Size);
        o += "}";
    });
    AppendName(out, "accessibility");
    AppendList(out, inspection.Accessibility, [&](std::string& o, const PdfCheck& check) {
        o += "{";
        text(o, "id", check.Id);
        AppendName(o, "status");
        AppendEnum(o, static_cast<std::int32_t>(check.Status), checkStatuses);
        text(o, "detail", check.Detail);
        o += "}";
    });
    integer(out, "scannedPages", inspection.ScannedPages);
    out.push_back('}');
    return out;
}

// Empty members are written too: a record with just an input gives
// {"input":"a.pdf","password":"","output":""}.
std::string Write(const PdfFileArgs& args) {
    std::string out = "{";
    AppendName(out, "input");
    AppendText(out, args.Input);
    AppendName(out, "password");
    AppendText(out, args.Password);
    AppendName(out, "output");
    AppendText(out, args.Output);
    out.push_back('}');
    return out;
}

std::string Write(const PdfPageArgs& args) {
    std::string out = "{";
    AppendName(out, "page");
    out += std::to_string(args.Page);
    AppendName(out, "index");
    out += std::to_string(args.Index);
    AppendName(out, "text");
    AppendText(out, args.Text);
    out.push_back('}');
    return out;
}

std::string Write(const PdfFolderArgs& args) {
    std::string out = "{";
    AppendName(out, "folder");
    AppendText(out, args.Folder);
    AppendName(out, "stem");
    AppendText(out, args.Stem);
    out.push_back('}');
    return out;
}

std::string Write(const PdfRect& rect) {
    // AppendRect adds no comma or name, so on an empty string its object is a complete JSON text
    // that ReadRect can parse.
    std::string out;
    AppendRect(out, rect);
    return out;
}

// The results for structure checks and inspections embed this text as a member's value, so it must
// stay a bare array.
std::string Write(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out.push_back(',');
        AppendText(out, texts[i]);
    }
    out.push_back(']');
    return out;
}

std::optional<PdfFileArgs> ReadFileArgs(std::string_view json) {
    const auto object = RecordObject(json, "PdfFileArgs");
    // Only null gives no record; {} gives one with default members. A caller that needs an input
    // path has to check for it.
    if (!object) return std::nullopt;
    PdfFileArgs args;
    if (const Json* m = FindJsonMember(*object, "input")) args.Input = ReadText(*m, "input");
    if (const Json* m = FindJsonMember(*object, "password")) args.Password = ReadText(*m, "password");
    if (const Json* m = FindJsonMember(*object, "output")) args.Output = ReadText(*m, "output");
    return args;
}

std::optional<PdfPageArgs> ReadPageArgs(std::string_view json) {
    const auto object = RecordObject(json, "PdfPageArgs");
    if (!object) return std::nullopt;
    PdfPageArgs args;
    // Page and index are held to the 32-bit range and nothing more, so -1 or a page past the end
    // reaches the caller.
    if (const Json* m = FindJsonMember(*object, "page")) args.Page = ReadInt32(*m, "page");
    if (const Json* m = FindJsonMember(*object, "index")) args.Index = ReadInt32(*m, "index");
    if (const Json* m = FindJsonMember(*object, "text")) args.Text = ReadText(*m, "text");
    return args;
}

std::optional<PdfFolderArgs> ReadFolderArgs(std::string_view json) {
    const auto object = RecordObject(json, "PdfFolderArgs");
    if (!object) return std::nullopt;
    PdfFolderArgs args;
    // Null reads as an empty folder text, while a number throws.
    if (const Json* m = FindJsonMember(*object, "folder")) args.Folder = ReadText(*m, "folder");
    if (const Json* m = FindJsonMember(*object, "stem")) args.Stem = ReadText(*m, "stem");
    return args;
}

std::optional<PdfRect> ReadRect(std::string_view json) {
    Json value = Parse(json);
    // Null must be caught before the call below, where it would count as a wrong type. "PdfRect"
    // is the name that an error for an array or a number carries.
    if (value.is_null()) return std::nullopt;
    return ReadRect(value, "PdfRect");
}

std::optional<std::vector<std::string>> ReadTexts(std::string_view json) {
    Json value = Parse(json);
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) WrongType("texts", "an array");
    std::vector<std::string> texts;
    texts.reserve(value.size());
    // A null entry becomes an empty text instead of being dropped, so positions hold:
    // ["a",null,"b"] gives three texts with "b" still third.
    for (const auto& item : value) texts.push_back(ReadText(item, "texts"));
    return texts;
}

}  // namespace vantle::pdfengine::PdfToolJson
