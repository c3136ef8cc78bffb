// The form JSON, written by hand over the project JSON module with the options of the mark JSON.
#include <array>
#include <limits>

#include "common/json.h"
#include "engine/pdf_form_field.h"

namespace vantle::pdfengine {

// Converts form fields to compact JSON and back. Both Write overloads go through WriteField, which
// drops zero numbers and false flags; ReadField starts from a default field and overwrites only
// the keys it finds, so what was dropped comes back unchanged. ReadList parses the text and hands
// each element to ReadField, whose small converters end in Refuse when a value has the wrong kind.
// The name table is indexed by the enum's number, so its order must follow PdfFieldType, and the
// empty result past its end also stops ReadField's search by name.
std::string_view FieldTypeName(PdfFieldType type) {
    static constexpr std::array<std::string_view, 8> names = {
        "Unknown", "PushButton", "CheckBox", "RadioButton", "ComboBox", "ListBox", "Text", "Signature"};
    const auto value = static_cast<std::int32_t>(type);
    if (value < 0 || value >= static_cast<std::int32_t>(names.size())) return {};
    return names[static_cast<std::size_t>(value)];
}

}  // namespace vantle::pdfengine

namespace vantle::pdfengine::PdfFormJson {

namespace {

// The comma goes before every key but the first, and the flag is shared by all members of one
// object, so a member that is left out leaves no stray comma.
void Key(std::string& out, bool& first, std::string_view name) {
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, name, JsonEscaping::Default);
    out += ':';
}

// Appends to the caller's string, which lets a whole list be built in one buffer.
void WriteField(std::string& out, const PdfFormField& f) {
    bool first = true;
    out += '{';
    const auto text = [&](std::string_view name, const std::string& value) {
        Key(out, first, name);
        AppendJsonString(out, value, JsonEscaping::Default);
    };
    const auto number = [&](std::string_view name, double value) {
        if (value == 0) return;
        Key(out, first, name);
        out += FormatJsonNumber(value);
    };
    const auto flag = [&](std::string_view name, bool value) {
        if (!value) return;
        Key(out, first, name);
        out += "true";
    };
    text("name", f.Name);
    text("tooltip", f.Tooltip);
    if (f.Type != PdfFieldType::Unknown) {
        Key(out, first, "type");
        // A value without a name, such as 12, is written as the bare number, which ReadField
        // accepts as well.
        if (const auto name = FieldTypeName(f.Type); !name.empty())
            AppendJsonString(out, name, JsonEscaping::Default);
        else
            out += std::to_string(static_cast<std::int32_t>(f.Type));
    }
    number("page", f.Page);
    number("annotIndex", f.AnnotIndex);
    number("left", f.Left);
    number("bottom", f.Bottom);
    number("right", f.Right);
    number("top", f.Top);
    text("value", f.Value);
    text("exportValue", f.ExportValue);
    flag("checked", f.Checked);
    // Unlike numbers and flags, the two lists are written even when empty, as [].
    Key(out, first, "options");
    out += '[';
    for (std::size_t i = 0; i < f.Options.size(); ++i) {
        if (i > 0) out += ',';
        AppendJsonString(out, f.Options[i], JsonEscaping::Default);
    }
    out += ']';
    Key(out, first, "selected");
    out += '[';
    for (std::size_t i = 0; i < f.Selected.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(f.Selected[i]);
    }
    out += ']';
    flag("readOnly", f.ReadOnly);
    flag("required", f.Required);
    flag("multiline", f.Multiline);
    flag("password", f.Password);
    flag("editable", f.Editable);
    flag("multiSelect", f.MultiSelect);
    flag("isChoice", f.IsChoice());
    flag("isToggle", f.IsToggle());
    out += '}';
}

// Being noreturn, it can close a function such as Int without a return value after it.
[[noreturn]] void Refuse() {
    throw JsonException("The text is not a form-field list.");
}

// The range is tested on the 64-bit value before narrowing: 2147483647 passes, 2147483648 is
// refused. Negative numbers fail the unsigned test and are taken by the second one. A number
// written with a fraction, even 3.0, is not an integer here and is refused.
std::int32_t Int(const Json& v) {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(v.get<std::uint64_t>());
    if (v.is_number_integer() && v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
        v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(v.get<std::int64_t>());
    Refuse();
}
// Whole numbers count too: 72 reads as 72.0.
double Double(const Json& v) {
    if (!v.is_number()) Refuse();
    return v.get<double>();
}
bool Bool(const Json& v) {
    if (!v.is_boolean()) Refuse();
    return v.get<bool>();
}
// Null reads as an empty text; Int, Double and Bool refuse it.
std::string Text(const Json& v) {
    if (v.is_null()) return {};
    if (!v.is_string()) Refuse();
    return v.get<std::string>();
}

// Keys may come in any order, and none is required: an empty object gives a default field.
PdfFormField ReadField(const Json& v) {
    if (!v.is_object()) Refuse();
    PdfFormField f;
    for (const auto& [key, value] : v.items()) {
        if (key == "name")
            f.Name = Text(value);
        else if (key == "tooltip")
            f.Tooltip = Text(value);
        else if (key == "type") {
            if (value.is_string()) {
                const auto& name = value.get_ref<const std::string&>();
                // Tries the numbers from 0 up until the name matches or the names run out.
                // "ListBox" stops at 5; a name not in the table runs on to 8, where the empty name
                // leads to the refusal. The match is case-sensitive.
                std::int32_t i = 0;
                while (!FieldTypeName(static_cast<PdfFieldType>(i)).empty() &&
                       FieldTypeName(static_cast<PdfFieldType>(i)) != name)
                    ++i;
                if (FieldTypeName(static_cast<PdfFieldType>(i)).empty()) Refuse();
                f.Type = static_cast<PdfFieldType>(i);
            } else {
                // A number outside the named types is kept as it is; the enum's fixed int32 base
                // makes the cast well defined, and Write gives the same number back.
                f.Type = static_cast<PdfFieldType>(Int(value));
            }
        } else if (key == "page")
            f.Page = Int(value);
        else if (key == "annotIndex")
            f.AnnotIndex = Int(value);
        else if (key == "left")
            f.Left = Double(value);
        else if (key == "bottom")
            f.Bottom = Double(value);
        else if (key == "right")
            f.Right = Double(value);
        else if (key == "top")
            f.Top = Double(value);
        else if (key == "value")
            f.Value = Text(value);
        else if (key == "exportValue")
            f.ExportValue = Text(value);
        else if (key == "checked")
            f.Checked = Bool(value);
        else if (key == "options") {
            f.Options.clear();
            // A null list stays empty, and the loop moves on to the next key.
            if (value.is_null()) continue;
            if (!value.is_array()) Refuse();
            for (const Json& item : value) f.Options.push_back(Text(item));
        } else if (key == "selected") {
            f.Selected.clear();
            if (value.is_null()) continue;
            if (!value.is_array()) Refuse();
            for (const Json& item : value) f.Selected.push_back(Int(item));
        } else if (key == "readOnly")
            f.ReadOnly = Bool(value);
        else if (key == "required")
            f.Required = Bool(value);
        else if (key == "multiline")
            f.Multiline = Bool(value);
        else if (key == "password")
            f.Password = Bool(value);
        else if (key == "editable")
            f.Editable = Bool(value);
        else if (key == "multiSelect")
            f.MultiSelect = Bool(value);
        // "isChoice", "isToggle" are computed; unknown keys are passed over.
    }
    return f;
}

}  // namespace

// Gives a bare object without the surrounding array, so ReadList would refuse this text.
std::string Write(const PdfFormField& field) {
    std::string out;
    WriteField(out, field);
    return out;
}

// An empty vector gives "[]".
std::string Write(const std::vector<PdfFormField>& fields) {
    std::string out = "[";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        WriteField(out, fields[i]);
    }
    out += ']';
    return out;
}

std::vector<PdfFormField> ReadList(std::string_view json) {
    const Json root = ParseJson(json);
    if (root.is_null()) return {};
    if (!root.is_array()) Refuse();
    std::vector<PdfFormField> fields;
    // One refused element throws out of the loop, so the caller gets the full list or an
    // exception, never a part of it.
    for (const Json& item : root) fields.push_back(ReadField(item));
    return fields;
}

}  // namespace vantle::pdfengine::PdfFormJson
