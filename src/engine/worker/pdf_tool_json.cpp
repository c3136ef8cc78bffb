#include "engine/worker/pdf_tool_json.h"

#include <limits>

namespace vantle::pdfengine::PdfToolJson {

namespace {

[[noreturn]] void WrongType(std::string_view name, std::string_view expected) {
    throw JsonException("The JSON value of '" + std::string(name) + "' is not " + std::string(expected) +
                        ".");
}

const Json* Member(const Json& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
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
    return ParseJson(json);
}

void AppendName(std::string& out, std::string_view name) {
    if (!out.empty() && out.back() != '{') out.push_back(',');
    AppendJsonString(out, name, JsonEscaping::Default);
    out.push_back(':');
}

void AppendText(std::string& out, std::string_view text) {
    AppendJsonString(out, text, JsonEscaping::Default);
}

void AppendNumber(std::string& out, double value) {
    out += FormatJsonNumber(value);
}

void AppendRect(std::string& out, const PdfRect& rect) {
    // Every number is checked before any is written, so a failure leaves no half object behind.
    const std::string left = FormatJsonNumber(rect.Left);
    const std::string bottom = FormatJsonNumber(rect.Bottom);
    const std::string right = FormatJsonNumber(rect.Right);
    const std::string top = FormatJsonNumber(rect.Top);
    const std::string width = FormatJsonNumber(rect.Width());
    const std::string height = FormatJsonNumber(rect.Height());
    out += "{\"left\":" + left + ",\"bottom\":" + bottom + ",\"right\":" + right + ",\"top\":" + top +
           ",\"width\":" + width + ",\"height\":" + height + "}";
}

void AppendEnum(std::string& out, std::int32_t value, std::span<const std::string_view> names) {
    if (value >= 0 && static_cast<std::size_t>(value) < names.size()) {
        AppendText(out, names[static_cast<std::size_t>(value)]);
    } else {
        out += std::to_string(value);
    }
}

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
    if (value.is_null()) return {};
    if (!value.is_string()) WrongType(name, "a text");
    return value.get<std::string>();
}

std::int64_t ReadInt64(const Json& value, std::string_view name) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            WrongType(name, "a 64-bit integer");
        }
        return value.get<std::int64_t>();
    }
    WrongType(name, "an integer");
}

std::int32_t ReadInt32(const Json& value, std::string_view name) {
    const std::int64_t number = ReadInt64(value, name);
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
        WrongType(name, "a 32-bit integer");
    }
    return static_cast<std::int32_t>(number);
}

double ReadDouble(const Json& value, std::string_view name) {
    if (!value.is_number()) WrongType(name, "a number");
    return value.get<double>();
}

bool ReadBool(const Json& value, std::string_view name) {
    if (!value.is_boolean()) WrongType(name, "true or false");
    return value.get<bool>();
}

PdfRect ReadRect(const Json& value, std::string_view name) {
    if (!value.is_object()) WrongType(name, "an object");
    PdfRect rect;
    if (const Json* m = Member(value, "left")) rect.Left = ReadDouble(*m, "left");
    if (const Json* m = Member(value, "bottom")) rect.Bottom = ReadDouble(*m, "bottom");
    if (const Json* m = Member(value, "right")) rect.Right = ReadDouble(*m, "right");
    if (const Json* m = Member(value, "top")) rect.Top = ReadDouble(*m, "top");
    return rect;
}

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
    std::string out;
    AppendRect(out, rect);
    return out;
}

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
    if (!object) return std::nullopt;
    PdfFileArgs args;
    if (const Json* m = Member(*object, "input")) args.Input = ReadText(*m, "input");
    if (const Json* m = Member(*object, "password")) args.Password = ReadText(*m, "password");
    if (const Json* m = Member(*object, "output")) args.Output = ReadText(*m, "output");
    return args;
}

std::optional<PdfPageArgs> ReadPageArgs(std::string_view json) {
    const auto object = RecordObject(json, "PdfPageArgs");
    if (!object) return std::nullopt;
    PdfPageArgs args;
    if (const Json* m = Member(*object, "page")) args.Page = ReadInt32(*m, "page");
    if (const Json* m = Member(*object, "index")) args.Index = ReadInt32(*m, "index");
    if (const Json* m = Member(*object, "text")) args.Text = ReadText(*m, "text");
    return args;
}

std::optional<PdfFolderArgs> ReadFolderArgs(std::string_view json) {
    const auto object = RecordObject(json, "PdfFolderArgs");
    if (!object) return std::nullopt;
    PdfFolderArgs args;
    if (const Json* m = Member(*object, "folder")) args.Folder = ReadText(*m, "folder");
    if (const Json* m = Member(*object, "stem")) args.Stem = ReadText(*m, "stem");
    return args;
}

std::optional<PdfRect> ReadRect(std::string_view json) {
    Json value = Parse(json);
    if (value.is_null()) return std::nullopt;
    return ReadRect(value, "PdfRect");
}

std::optional<std::vector<std::string>> ReadTexts(std::string_view json) {
    Json value = Parse(json);
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) WrongType("texts", "an array");
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const auto& item : value) texts.push_back(ReadText(item, "texts"));
    return texts;
}

}  // namespace vantle::pdfengine::PdfToolJson
