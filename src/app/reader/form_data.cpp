/*
 * Moves form values between a document's fields and JSON or XFDF files. On the way out, the fields
 * become an ordered set of names and values, which either writer turns into text. On the way in, a
 * file is read up to a size limit, decoded to UTF-8 and sent by its first character to the JSON or
 * the XML reader; both fill the same kind of set, which is then compared with the fields to give
 * edits only where something differs. Malformed or oversized input ends in an exception, so no
 * partly filled set is returned.
 */
#include "app/reader/form_data.h"

#include <pugixml.hpp>

#include <QFile>
#include <algorithm>
#include <unordered_set>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/json.h"
#include "common/utf.h"
#include "core/async.h"

namespace vantle::pdfvantle {

using pdfengine::PdfFieldType;
using pdfengine::PdfFieldValueEdit;
using pdfengine::PdfFormField;

// A repeated name takes the new value but keeps its first position, so entries stay in order of
// first appearance.
void FormDataSet::Set(std::string name, std::string value) {
    if (auto found = index_.find(name); found != index_.end()) {
        entries_[found->second].second = std::move(value);
        return;
    }
    // The size before the append is the new entry's position, so the index is written first; it
    // copies the name, which the next line moves away.
    index_.emplace(name, entries_.size());
    entries_.emplace_back(std::move(name), std::move(value));
}

const std::string* FormDataSet::Find(std::string_view name) const {
    auto found = index_.find(std::string(name));
    // The pointer leads into the entries; use it before the next Set, which may move them or
    // change the value.
    return found == index_.end() ? nullptr : &entries_[found->second].second;
}

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded; bytes of non-ASCII characters must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsFilled(PdfFieldType type) {
    // Push buttons and signatures have no value that a data file could carry.
    return type != PdfFieldType::PushButton && type != PdfFieldType::Signature;
}

// A name in a message stays readable even when a hostile file makes it huge.
std::string Shortened(std::string_view name) {
    constexpr std::size_t limit = 80;
    if (name.size() <= limit) return std::string(name);
    std::size_t at = 0;
    while (at < name.size()) {
        // Steps by whole code points so that the cut never splits one: after 79 bytes, a
        // three-byte character would end at 82, so the name is cut at 79.
        std::size_t next = at + CodePointLength(name, at);
        if (next > limit) break;
        at = next;
    }
    return std::string(name.substr(0, at)) + "\xE2\x80\xA6";
}

}  // namespace

FormDataSet FormValues(const std::vector<PdfFormField>& fields) {
    FormDataSet set;
    for (const auto& field : fields) {
        if (!IsFilled(field.Type) || field.Name.empty()) continue;
        switch (field.Type) {
            case PdfFieldType::CheckBox:
                // The "Yes" that stands in for an empty export value reads back as checked,
                // because EditsFor takes any value outside its short list of off words as on.
                set.Set(field.Name, field.Checked ? (field.ExportValue.empty() ? "Yes" : field.ExportValue) : "Off");
                break;
            case PdfFieldType::RadioButton:
                // The buttons of a group share one name. A checked one overwrites what is there,
                // while an unchecked one writes "Off" only if the name is still absent, so the
                // order does not matter: unchecked, checked "2", unchecked gives "Off", "2", "2".
                if (field.Checked)
                    set.Set(field.Name, field.ExportValue);
                else if (!set.Find(field.Name))
                    set.Set(field.Name, "Off");
                break;
            default:
                set.Set(field.Name, field.Value);
                break;
        }
    }
    return set;
}

pdfengine::PdfEditList EditsFor(const std::vector<PdfFormField>& fields, const FormDataSet& set) {
    pdfengine::PdfEditList edits;
    for (const auto& field : fields) {
        if (field.ReadOnly) continue;
        const std::string* value = set.Find(field.Name);
        // A field the data does not mention keeps its value; that differs from an entry with an
        // empty value, which clears a text field.
        if (!value) continue;
        auto edit = std::make_shared<PdfFieldValueEdit>(field.Page, field.AnnotIndex);
        switch (field.Type) {
            case PdfFieldType::CheckBox: {
                // "FALSE", "off", "0" and an empty value mean off; anything else, even "no", means
                // on. The JSON reader's "False" and its empty text for null therefore both uncheck
                // the box.
                bool on = !value->empty() && !EqualsIgnoringAsciiCase(*value, "Off") &&
                          !EqualsIgnoringAsciiCase(*value, "false") && *value != "0";
                if (on == field.Checked) continue;
                edit->Checked = on;
                break;
            }
            case PdfFieldType::RadioButton:
                // Only a button whose export value matches gets an edit; the others of its group
                // get none.
                if (field.Checked || *value != field.ExportValue) continue;
                edit->Checked = true;
                break;
            case PdfFieldType::Text:
                if (*value == field.Value) continue;
                edit->Text = *value;
                break;
            case PdfFieldType::ComboBox:
            case PdfFieldType::ListBox: {
                if (*value == field.Value) continue;
                // A listed value is set by its position, the first one if options repeat. Other
                // text is accepted only by an editable combo box; for the rest the entry is
                // skipped without an error.
                auto option = std::find(field.Options.begin(), field.Options.end(), *value);
                if (option != field.Options.end())
                    edit->OptionIndex = static_cast<std::int32_t>(option - field.Options.begin());
                else if (field.Type == PdfFieldType::ComboBox && field.Editable)
                    edit->Text = *value;
                else
                    continue;
                break;
            }
            default:
                continue;
        }
        edits.push_back(std::move(edit));
    }
    return edits;
}

std::string WriteFormDataJson(const FormDataSet& set) {
    Json object = Json::object();
    // The names are unique already; appending skips the map's search for each of them.
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(set.Size());
    for (const auto& [name, value] : set.Entries()) members.emplace_back(name, value);
    return WriteJson(object, {.indented = true, .escaping = JsonEscaping::Default});
}

namespace {

struct StringWriter final : pugi::xml_writer {
    std::string text;
    // pugixml may hand over the output in several pieces, so each is appended.
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

std::string WriteFormDataXfdf(const FormDataSet& set, std::string_view documentName) {
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    auto root = document.append_child("xfdf");
    root.append_attribute("xmlns") = std::string(XfdfNamespace).c_str();
    root.append_attribute("xml:space") = "preserve";
    auto fields = root.append_child("fields");
    for (const auto& [name, value] : set.Entries()) {
        // Dotted names are written flat, as one field named "a.b" instead of nested elements.
        // WalkFields reads that back as the same name, since a top-level field has an empty
        // prefix.
        auto field = fields.append_child("field");
        field.append_attribute("name").set_value(name.c_str(), name.size());
        auto text = field.append_child("value");
        // An empty value keeps its bare element, which reads back as an empty entry; without the
        // element the field would count as not mentioned.
        if (!value.empty()) text.append_child(pugi::node_pcdata).set_value(value.c_str(), value.size());
    }
    root.append_child("f").append_attribute("href") = std::string(documentName).c_str();
    StringWriter writer;
    // The byte-order mark written here is dropped again by DecodeText. pugixml adds no indentation
    // next to text, so indenting does not pad the values.
    document.save(writer, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
    // The text is a member of a local object, so without the explicit move it would be copied.
    return std::move(writer.text);
}

bool IsXfdfPath(const QString& path) {
    return path.endsWith(QStringLiteral(".xfdf"), Qt::CaseInsensitive);
}

namespace {

// ---- JSON ----

// Reads the object member by member. The document model would keep member order only through a map that is
// searched from the front for every member, which makes a large file quadratic; events keep it linear and see
// every repeated member, which the model would silently merge. Values that are arrays or objects become their
// compact JSON text.
class FormJsonReader final : public nlohmann::json_sax<Json> {
public:
    // The set must outlive the reader, which fills it during the parse. Values directly in the
    // outer object are stored at once; deeper ones are rebuilt in text_ and stored when their
    // outermost bracket closes.
    explicit FormJsonReader(FormDataSet& set) : set_(set) {}

    bool null() override { return Scalar("", "null"); }
    // The first spelling is the entry of a top-level value, the second the JSON text inside a
    // nested one.
    bool boolean(bool value) override { return Scalar(value ? "True" : "False", value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override {
        auto text = std::to_string(value);
        return Scalar(text, text);
    }
    bool number_unsigned(number_unsigned_t value) override {
        auto text = std::to_string(value);
        return Scalar(text, text);
    }
    // Uses the number as written, so 1.50 stays "1.50" and no digits are lost through a double.
    bool number_float(number_float_t, const string_t& raw) override { return Scalar(raw, raw); }
    bool string(string_t& value) override {
        // Depth 0 needs no test here: ParseFormData passes on only text that starts with a brace,
        // so a string cannot be the outermost value.
        if (depth_ == 1) {
            set_.Set(std::move(key_), std::move(value));
            return true;
        }
        BeforeValue();
        AppendJsonString(text_, value, JsonEscaping::Relaxed);
        return true;
    }
    bool binary(binary_t&) override { throw JsonException("Binary values are not JSON."); }

    bool start_object(std::size_t) override { return Open('{', true); }
    bool start_array(std::size_t) override { return Open('[', false); }
    bool end_object() override { return Close('}'); }
    bool end_array() override { return Close(']'); }

    bool key(string_t& name) override {
        if (depth_ == 1) {
            // Each value is stored before the next key arrives, so the set itself shows a repeated
            // top-level name. Without this check Set would replace the earlier value.
            if (set_.Find(name)) Repeated(name);
            key_ = std::move(name);
            return true;
        }
        // Inside nested values a name must be unique only within its own object, hence the
        // innermost set.
        if (!names_.back().insert(name).second) Repeated(name);
        if (!first_.back()) text_.push_back(',');
        first_.back() = false;
        AppendJsonString(text_, name, JsonEscaping::Relaxed);
        text_.push_back(':');
        // The comma is already placed before the name; this flag keeps BeforeValue from putting
        // another one after the colon.
        afterKey_ = true;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) override {
        // Throwing carries the parser's own message to the caller; returning false would only stop
        // the parse.
        throw JsonException(failure.what());
    }

private:
    [[noreturn]] static void Repeated(const std::string& name) {
        throw JsonException("The member \"" + Shortened(name) + "\" occurs more than once in one JSON object.");
    }

    bool Scalar(const std::string& entry, const std::string& json) {
        if (depth_ == 0) throw JsonException("Form data in JSON is one object.");
        if (depth_ == 1) {
            set_.Set(std::move(key_), entry);
            return true;
        }
        BeforeValue();
        text_ += json;
        return true;
    }

    void BeforeValue() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        // Reached only for array elements, since a member's value returns above. The first element
        // gets no comma.
        if (!first_.back()) text_.push_back(',');
        first_.back() = false;
    }

    bool Open(char bracket, bool isObject) {
        if (depth_ == 0 && !isObject) throw JsonException("Form data in JSON is one object.");
        if (++depth_ > JsonReadOptions{}.maxDepth)
            throw JsonException("The JSON nests deeper than the allowed " + std::to_string(JsonReadOptions{}.maxDepth) +
                                " levels.");
        if (depth_ == 1) return true;
        // At depth 2 the bracket opens the text of a top-level value, so no enclosing container is
        // on the stacks and BeforeValue must not look at them.
        if (depth_ > 2) BeforeValue();
        afterKey_ = false;
        text_.push_back(bracket);
        first_.push_back(true);
        // Arrays get no name set, so names_ can be shorter than the other stacks; objects_ tells
        // Close whether there is one to drop.
        if (isObject) names_.emplace_back();
        objects_.push_back(isObject);
        return true;
    }

    bool Close(char bracket) {
        --depth_;
        if (depth_ == 0) return true;
        text_.push_back(bracket);
        first_.pop_back();
        if (objects_.back()) names_.pop_back();
        objects_.pop_back();
        // Back among the top-level members, the value is complete. key_ still holds its name,
        // because nested names go into text_ instead: {"a":[1,{"b":2}]} stores [1,{"b":2}] under
        // "a".
        if (depth_ == 1) {
            set_.Set(std::move(key_), std::move(text_));
            // A moved-from string has unspecified content, and the next nested value must start
            // empty.
            text_.clear();
        }
        return true;
    }

    FormDataSet& set_;
    // 0 outside the outer object, 1 among its members, 2 or more inside an array or object value.
    int depth_ = 0;
    std::string key_;
    // The JSON text of an array or object value being read, with what it needs to place commas and to see
    // repeated names in its own objects.
    std::string text_;
    // One entry per open nested container: true until its first member or element is written.
    std::vector<bool> first_;
    std::vector<bool> objects_;
    std::vector<std::unordered_set<std::string>> names_;
    bool afterKey_ = false;
};

FormDataSet ParseJsonFormData(std::string_view text) {
    FormDataSet set;
    FormJsonReader reader(set);
    // The result can be ignored because the reader's callbacks return true or throw.
    Json::sax_parse(text.begin(), text.end(), &reader);
    return set;
}

// ---- XML ----

std::string_view LocalName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    // "x:field" and "field" both give "field"; the namespace behind the prefix is not compared.
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsElement(const pugi::xml_node& node, std::string_view localName) {
    return node.type() == pugi::node_element && LocalName(node) == localName;
}

// The node itself or the first following sibling that is an element of that local name.
pugi::xml_node NextElement(pugi::xml_node node, std::string_view localName) {
    while (node && !IsElement(node, localName)) node = node.next_sibling();
    return node;
}

// The next node in document order below root, or null after the last.
pugi::xml_node NextInOrder(pugi::xml_node node, const pugi::xml_node& root) {
    if (auto child = node.first_child()) return child;
    // With no child, climbs until an ancestor has a following sibling. Stopping at root keeps the
    // walk from running on into root's own siblings.
    while (node && node != root) {
        if (auto sibling = node.next_sibling()) return sibling;
        node = node.parent();
    }
    return {};
}

[[noreturn]] void TooMuchText() {
    // The shift turns bytes into MiB.
    throw FormatException("The form data holds more than " + std::to_string(MaxFormDataTextBytes >> 20) +
                          " MiB of field names and values.");
}

// One budget covers a whole file. It counts the text that is built, not the bytes read, because
// nested fields repeat their parents' names and can make the names far larger than the file.
class TextBudget {
public:
    void Spend(std::size_t bytes) {
        used_ += bytes;
        if (used_ > MaxFormDataTextBytes) TooMuchText();
    }

private:
    std::uint64_t used_ = 0;
};

// The text content of an element: every text and CDATA node below it, in document order.
std::string TextOf(const pugi::xml_node& element, TextBudget& budget) {
    std::string text;
    for (auto node = element.first_child(); node; node = NextInOrder(node, element)) {
        // Comments and processing instructions are skipped, while text inside child elements still
        // counts, since the walk goes down into them.
        if (node.type() != pugi::node_pcdata && node.type() != pugi::node_cdata) continue;
        std::string_view part = node.value();
        // Charged before the append, so text over the limit is not collected first.
        budget.Spend(part.size());
        text += part;
    }
    return text;
}

// Nested "field" elements give dotted names; the walk keeps its own stack, so nesting cannot exhaust the
// thread's stack.
void WalkFields(const pugi::xml_node& fields, FormDataSet& set, TextBudget& budget) {
    struct Level {
        // The next field to visit at this level; null when the level is done.
        pugi::xml_node next;
        // The parents' names with a closing dot, or empty at the top: field "b" inside field "a"
        // has the prefix "a." and the name "a.b".
        std::string prefix;
    };
    std::vector<Level> levels;
    levels.push_back({NextElement(fields.first_child(), "field"), {}});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!level.next) {
            levels.pop_back();
            continue;
        }
        pugi::xml_node field = level.next;
        // Advanced before anything is pushed: push_back may move the levels and leave this
        // reference dangling, so it is not used after that point.
        level.next = NextElement(field.next_sibling(), "field");
        std::string name = level.prefix;
        if (auto attribute = field.attribute("name")) name += attribute.value();
        budget.Spend(name.size());
        // Only the first value element counts. A field without one, such as a mere parent, makes
        // no entry, while an empty one stores an empty text.
        if (auto value = NextElement(field.first_child(), "value")) set.Set(name, TextOf(value, budget));
        auto child = NextElement(field.first_child(), "field");
        if (!child) continue;
        // The stack's size is the depth of the current field, so one at the limit may have a value
        // but no child fields.
        if (static_cast<int>(levels.size()) >= MaxFormDataFieldDepth)
            throw FormatException("The form data nests \"field\" elements deeper than " +
                                  std::to_string(MaxFormDataFieldDepth) + " levels.");
        budget.Spend(name.size() + 1);
        levels.push_back({child, name + "."});
    }
}

FormDataSet ParseXmlFormData(std::string_view text) {
    pugi::xml_document document;
    // Whitespace-only text is kept: a value of blanks is a value. Document type declarations are parsed
    // only to be refused; the parser never expands a declared entity nor fetches anything.
    auto parsed = document.load_buffer(text.data(), text.size(),
                                       pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype,
                                       pugi::encoding_utf8);
    if (!parsed)
        throw FormatException("The form data is not well-formed XML: " + std::string(parsed.description()) +
                              " (at offset " + std::to_string(parsed.offset) + ").");
    // Lists are gathered first and read only after the whole tree has been checked for a document
    // type declaration.
    std::vector<pugi::xml_node> lists;
    for (auto node = document.first_child(); node; node = NextInOrder(node, document)) {
        if (node.type() == pugi::node_doctype)
            throw FormatException("Form data files with a document type declaration are not read.");
        // Matches at any depth, whatever the root element is called. When several lists give the
        // same name, the later value wins.
        if (IsElement(node, "fields")) lists.push_back(node);
    }
    FormDataSet set;
    TextBudget budget;
    for (const auto& fields : lists) WalkFields(fields, set, budget);
    return set;
}

// The text in UTF-8: a byte-order mark of UTF-16 or UTF-32 converts it, one of UTF-8 is dropped.
std::string DecodeText(std::string_view bytes) {
    auto starts = [&](std::string_view mark) { return bytes.starts_with(mark); };
    using namespace std::string_view_literals;
    // The sv suffix matters for the marks below: they contain zero bytes, at which a plain C
    // string would end.
    if (starts("\xEF\xBB\xBF"sv)) return std::string(bytes.substr(3));
    // Must be tested before UTF-16, because the little-endian UTF-32 mark begins with the UTF-16
    // one.
    const bool utf32le = starts("\xFF\xFE\x00\x00"sv), utf32be = starts("\x00\x00\xFE\xFF"sv);
    if (utf32le || utf32be) {
        std::string text;
        // Starts after the mark; an incomplete unit at the end is ignored.
        for (std::size_t at = 4; at + 4 <= bytes.size(); at += 4) {
            auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[at + i])); };
            char32_t cp = utf32le ? b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24 : b(3) | b(2) << 8 | b(1) << 16 | b(0) << 24;
            AppendUtf8(text, cp);
        }
        return text;
    }
    const bool utf16le = starts("\xFF\xFE"sv), utf16be = starts("\xFE\xFF"sv);
    if (utf16le || utf16be) {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        for (std::size_t at = 2; at + 2 <= bytes.size(); at += 2) {
            // The byte order only decides which byte is the low one: big-endian 00 41 gives lo
            // 0x41 and hi 0, the unit 0x0041.
            auto lo = static_cast<unsigned char>(bytes[at + (utf16le ? 0 : 1)]);
            auto hi = static_cast<unsigned char>(bytes[at + (utf16le ? 1 : 0)]);
            units.push_back(static_cast<char16_t>(lo | hi << 8));
        }
        return Utf16ToUtf8(units);
    }
    // Without a mark the bytes are taken as UTF-8 unchanged; an encoding named in an XML
    // declaration is not consulted, as the parser is told UTF-8 too.
    return std::string(bytes);
}

}  // namespace

FormDataSet ParseFormData(std::string_view bytes) {
    std::string text = DecodeText(bytes);
    // The content decides, not the file's extension. Empty or blank text also goes to the XML
    // reader, which rejects it for having no root element.
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && text[start] == '{') return ParseJsonFormData(text);
    return ParseXmlFormData(text);
}

FormDataSet ReadFormDataFile(const std::filesystem::path& path) {
    auto stream = FileInputStream::Open(path);
    // One byte past the limit tells a file that is too large, without reading the rest of it.
    std::string bytes;
    char block[65536];
    while (bytes.size() <= MaxFormDataBytes) {
        // The loop condition keeps the remainder at one or more, so a read of 0 means the end of
        // the file and not a request for nothing.
        std::size_t read = stream.Read(block, std::min<std::uint64_t>(sizeof block, MaxFormDataBytes + 1 - bytes.size()));
        if (read == 0) break;
        bytes.append(block, read);
    }
    if (bytes.size() > MaxFormDataBytes) throw IOException("The file is too large.");
    return ParseFormData(bytes);
}

QCoro::Task<FormDataSet> ReadFormDataAsync(QString path) {
    // The job owns its converted path, so it does not depend on the caller's string while it reads
    // and parses on the pool.
    return RunOnPool([path = std::filesystem::path(QFile::encodeName(path).toStdString())] { return ReadFormDataFile(path); });
}

}  // namespace vantle::pdfvantle
