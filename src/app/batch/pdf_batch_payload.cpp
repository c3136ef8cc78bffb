/*
 * Turns a batch payload into JSON and back, and into a one-line text for people to read. ToJson
 * and FromJson call themselves for the steps, so a workflow has the same form at each level. Typed
 * readers convert one member at a time, and a value of the wrong kind ends the whole read with a
 * JsonException, so no half-filled payload comes out. ToString and PlanString call each other and
 * rely on Plan, which chooses between the steps and the payload itself. The name tables are the
 * only shared data, and they are constant.
 */
#include "app/batch/pdf_batch_payload.h"

#include <array>
#include <limits>
#include <utility>

namespace vantle::pdfvantle {

namespace {

// A name's position is the number of its PdfBatchAction member: RotateRight is 6 in both. EnumName
// and ReadEnum go by position alone, so a new action must take the same place here and in the
// enum, or stored names would read back as another operation.
constexpr std::array<std::string_view, 10> ActionNames = {
    "Compress",  "Protect",     "RemovePassword", "ExportImages", "PageNumbers",
    "Watermark", "RotateRight", "RotateLeft",     "Flatten",      "Ocr"};
// Positions follow PdfBatchExisting in the same way: Skip 0, Rename 1, Replace 2.
constexpr std::array<std::string_view, 3> ExistingNames = {"Skip", "Rename", "Replace"};

// Looks the number up by position and falls back to its decimal text: with the action names, 9
// gives "Ocr", while 10 gives "10" and -1 gives "-1". The bounds test keeps an unlisted number
// from reading past the table.
template <std::size_t N>
std::string EnumName(const std::array<std::string_view, N>& names, std::int32_t value) {
    if (value >= 0 && static_cast<std::size_t>(value) < N) return std::string(names[value]);
    return std::to_string(value);
}

// Being noreturn, it can stand as the last statement of a reader that must return a value. The
// message carries the member's name but not its value, so a path or key from the payload does not
// end up in the error text.
[[noreturn]] void WrongKind(std::string_view name) {
    throw JsonException("The member \"" + std::string(name) + "\" has a value of the wrong kind.");
}

// A JSON integer within 32 bits: a quoted number, a fraction or an exponent form is none.
std::int64_t ReadInteger(const Json& value, std::string_view name, std::int64_t min, std::int64_t max) {
    // Unsigned must be tested first, because is_number_integer is also true for unsigned values.
    // The JSON parser stores numbers without a minus sign as unsigned and negative ones as signed.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Compared as unsigned, so a number beyond the signed 64-bit range cannot turn negative
        // and pass. The minimum needs no test here, since both callers pass zero or less. For
        // Color, 4294967295 is kept and 4294967296 goes on to WrongKind.
        if (number <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(number);
    } else if (value.is_number_integer()) {
        // A negative number arrives here: -1 is accepted for an int32 member but refused for
        // Color, whose minimum is 0.
        const auto number = value.get<std::int64_t>();
        if (number >= min && number <= max) return number;
    }
    WrongKind(name);
}

// Accepts whole numbers as well as fractions, so a Dpi of 150 and one of 150.5 both read. No range
// is checked here.
double ReadDouble(const Json& value, std::string_view name) {
    if (!value.is_number()) WrongKind(name);
    return value.get<double>();
}

// A null element is kept as an empty text; the handler's input check refuses it like any missing file.
std::optional<std::vector<std::string>> ReadTexts(const Json& value, std::string_view name) {
    // Null gives an absent list, while an empty array gives a list that is present with no
    // elements. TextsJson keeps the same distinction when writing.
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) WrongKind(name);
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const Json& item : value) {
        if (item.is_null()) {
            texts.emplace_back();
            continue;
        }
        if (!item.is_string()) WrongKind(name);
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

// The member name or any 32-bit number.
template <typename E, std::size_t N>
E ReadEnum(const Json& value, std::string_view name, const std::array<std::string_view, N>& names) {
    // Names must match exactly, letter case included: "Ocr" gives 9, "ocr" is refused.
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == text) return static_cast<E>(i);
        WrongKind(name);
    }
    // The number is cast without comparing it to the table, so 42 becomes an action with the value
    // 42. The enums have a fixed 32-bit underlying type, which makes any such value valid to hold.
    return static_cast<E>(PdfBatchJson::ReadInt32(value, name));
}

// Starts from an explicit array because a default-made Json is null, and an empty list would then
// be written as null and read back as absent.
Json TextsJson(const std::optional<std::vector<std::string>>& texts) {
    if (!texts) return nullptr;
    Json array = Json::array();
    for (const std::string& text : *texts) array.push_back(text);
    return array;
}

std::string TextsString(const std::optional<std::vector<std::string>>& texts) {
    if (!texts) return "null";
    std::string out = "[";
    for (std::size_t i = 0; i < texts->size(); ++i) out += (i ? ", " : "") + (*texts)[i];
    return out + "]";
}

// Prints each step through ToString, which calls back here for that step's own plan. The recursion
// ends at a payload without steps, whose plan is a copy of itself. The test compares values and
// not addresses because Plan returns copies.
std::string PlanString(const std::vector<PdfBatchPayload>& plan, const PdfBatchPayload* self) {
    std::string out = "[";
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (i) out += ", ";
        // A plan of the payload alone would print itself forever.
        out += (self != nullptr && plan[i] == *self) ? "PdfBatchPayload { ... }" : ToString(plan[i]);
    }
    return out + "]";
}

}  // namespace

// The cast cannot lose anything, because ReadInteger has already refused whatever lies outside the
// 32-bit limits.
std::int32_t PdfBatchJson::ReadInt32(const Json& value, std::string_view name) {
    return static_cast<std::int32_t>(ReadInteger(value, name, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Only the JSON literals true and false pass; 0, 1 and "true" are of the wrong kind.
bool PdfBatchJson::ReadBool(const Json& value, std::string_view name) {
    if (!value.is_boolean()) WrongKind(name);
    return value.get<bool>();
}

// An empty text is a value and stays apart from null, which gives none.
std::optional<std::string> PdfBatchJson::ReadText(const Json& value, std::string_view name) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) WrongKind(name);
    return value.get<std::string>();
}

Json PdfBatchJson::TextJson(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

std::string PdfBatchActionName(PdfBatchAction action) {
    return EnumName(ActionNames, static_cast<std::int32_t>(action));
}

std::string PdfBatchExistingName(PdfBatchExisting existing) {
    return EnumName(ExistingNames, static_cast<std::int32_t>(existing));
}

// An empty step list counts as no steps. The result holds copies, so changing it leaves this
// payload alone, and it goes one level deep: steps inside a step are not unfolded.
std::vector<PdfBatchPayload> PdfBatchPayload::Plan() const {
    if (Steps && !Steps->empty()) return *Steps;
    return {*this};
}

std::string ToString(const PdfBatchPayload& p) {
    const auto text = [](const std::optional<std::string>& t) { return t ? *t : std::string("null"); };
    std::string out = "PdfBatchPayload { ";
    out += "Action = " + PdfBatchActionName(p.Action);
    out += ", Inputs = " + TextsString(p.Inputs);
    out += ", OutputFolder = " + text(p.OutputFolder);
    out += ", Suffix = " + text(p.Suffix);
    out += ", Existing = " + PdfBatchExistingName(p.Existing);
    out += ", Level = " + std::to_string(p.Level);
    out += std::string(", RemoveMetadata = ") + (p.RemoveMetadata ? "True" : "False");
    out += ", ImageFormat = " + std::to_string(p.ImageFormat);
    out += ", Dpi = " + FormatJsonNumber(p.Dpi);
    out += ", Quality = " + std::to_string(p.Quality);
    out += ", Text = " + text(p.Text);
    out += ", Position = " + std::to_string(p.Position);
    out += ", FontSize = " + FormatJsonNumber(p.FontSize);
    out += ", Color = " + std::to_string(p.Color);
    out += ", Opacity = " + FormatJsonNumber(p.Opacity);
    out += ", Rotation = " + FormatJsonNumber(p.Rotation);
    out += ", PrintIndex = " + std::to_string(p.PrintIndex);
    out += std::string(", AllowCopy = ") + (p.AllowCopy ? "True" : "False");
    out += std::string(", AllowEdit = ") + (p.AllowEdit ? "True" : "False");
    // The key names passwords kept in memory; it is no secret itself, but nothing gains from printing it.
    out += std::string(", SecretKey = ") + (p.SecretKey && !p.SecretKey->empty() ? "***" : text(p.SecretKey));
    out += ", Languages = " + TextsString(p.Languages);
    out += ", Tesseract = " + text(p.Tesseract);
    out += ", ModelFolder = " + text(p.ModelFolder);
    out += ", OcrDpi = " + std::to_string(p.OcrDpi);
    // No payload is passed to compare with, so each step is printed in full here. The Plan line
    // below passes this payload, which stops the recursion when it has no steps.
    out += ", Steps = " + (p.Steps ? PlanString(*p.Steps, nullptr) : std::string("null"));
    out += ", Plan = " + PlanString(p.Plan(), &p);
    return out + " }";
}

// The recursion over the steps must end, since each payload owns its steps by value and cannot
// contain itself.
Json PdfBatchJson::ToJson(const PdfBatchPayload& p) {
    Json json = Json::object();
    json["Action"] = PdfBatchActionName(p.Action);
    json["Inputs"] = TextsJson(p.Inputs);
    json["OutputFolder"] = TextJson(p.OutputFolder);
    json["Suffix"] = TextJson(p.Suffix);
    json["Existing"] = PdfBatchExistingName(p.Existing);
    json["Level"] = p.Level;
    json["RemoveMetadata"] = p.RemoveMetadata;
    json["ImageFormat"] = p.ImageFormat;
    json["Dpi"] = p.Dpi;
    json["Quality"] = p.Quality;
    json["Text"] = TextJson(p.Text);
    json["Position"] = p.Position;
    json["FontSize"] = p.FontSize;
    json["Color"] = p.Color;
    json["Opacity"] = p.Opacity;
    json["Rotation"] = p.Rotation;
    json["PrintIndex"] = p.PrintIndex;
    json["AllowCopy"] = p.AllowCopy;
    json["AllowEdit"] = p.AllowEdit;
    // The real key is written, unlike in ToString, because PdfBatchSecrets::Get can find the
    // passwords only by it.
    json["SecretKey"] = TextJson(p.SecretKey);
    json["Languages"] = TextsJson(p.Languages);
    json["Tesseract"] = TextJson(p.Tesseract);
    json["ModelFolder"] = TextJson(p.ModelFolder);
    json["OcrDpi"] = p.OcrDpi;
    // An absent list becomes null and an empty one becomes []. Plan treats them alike, but the
    // payload's equality does not, so the difference has to survive writing and reading.
    if (p.Steps) {
        Json steps = Json::array();
        for (const PdfBatchPayload& step : *p.Steps) steps.push_back(ToJson(step));
        json["Steps"] = std::move(steps);
    } else {
        json["Steps"] = nullptr;
    }
    return json;
}

std::string PdfBatchJson::Write(const PdfBatchPayload& payload) {
    return WriteJson(ToJson(payload));
}

// ParseJson refuses text nested too deeply, which also bounds how far FromJson can recurse over
// the result.
std::optional<PdfBatchPayload> PdfBatchJson::Read(std::string_view text) {
    return FromJson(ParseJson(text));
}

std::optional<PdfBatchPayload> PdfBatchJson::FromJson(const Json& json) {
    if (json.is_null()) return std::nullopt;
    if (!json.is_object()) throw JsonException("A batch payload must be a JSON object.");
    PdfBatchPayload p;
    // The five members every writer sets read as their zero value when absent.
    p.Action = PdfBatchAction::Compress;
    p.Existing = PdfBatchExisting::Skip;
    // A member that is present replaces the default even when it is null: "Text": null leaves the
    // text absent, while leaving Text out keeps the empty text. A name that matches no branch is
    // passed over.
    for (const auto& [name, value] : json.items()) {
        if (name == "Action")
            p.Action = ReadEnum<PdfBatchAction>(value, name, ActionNames);
        else if (name == "Inputs")
            p.Inputs = ReadTexts(value, name);
        else if (name == "OutputFolder")
            p.OutputFolder = ReadText(value, name);
        else if (name == "Suffix")
            p.Suffix = ReadText(value, name);
        else if (name == "Existing")
            p.Existing = ReadEnum<PdfBatchExisting>(value, name, ExistingNames);
        else if (name == "Level")
            p.Level = ReadInt32(value, name);
        else if (name == "RemoveMetadata")
            p.RemoveMetadata = ReadBool(value, name);
        else if (name == "ImageFormat")
            p.ImageFormat = ReadInt32(value, name);
        else if (name == "Dpi")
            p.Dpi = ReadDouble(value, name);
        else if (name == "Quality")
            p.Quality = ReadInt32(value, name);
        else if (name == "Text")
            p.Text = ReadText(value, name);
        else if (name == "Position")
            p.Position = ReadInt32(value, name);
        else if (name == "FontSize")
            p.FontSize = ReadDouble(value, name);
        else if (name == "Color")
            p.Color = static_cast<std::uint32_t>(
                ReadInteger(value, name, 0, std::numeric_limits<std::uint32_t>::max()));
        else if (name == "Opacity")
            p.Opacity = ReadDouble(value, name);
        else if (name == "Rotation")
            p.Rotation = ReadDouble(value, name);
        else if (name == "PrintIndex")
            p.PrintIndex = ReadInt32(value, name);
        else if (name == "AllowCopy")
            p.AllowCopy = ReadBool(value, name);
        else if (name == "AllowEdit")
            p.AllowEdit = ReadBool(value, name);
        else if (name == "SecretKey")
            p.SecretKey = ReadText(value, name);
        else if (name == "Languages")
            p.Languages = ReadTexts(value, name);
        else if (name == "Tesseract")
            p.Tesseract = ReadText(value, name);
        else if (name == "ModelFolder")
            p.ModelFolder = ReadText(value, name);
        else if (name == "OcrDpi")
            p.OcrDpi = ReadInt32(value, name);
        else if (name == "Steps") {
            // Must come before the array test, which would refuse null although ToJson writes it
            // for a payload without steps.
            if (value.is_null()) {
                p.Steps.reset();
                continue;
            }
            if (!value.is_array()) WrongKind(name);
            // Collected apart from the payload; one bad step throws out of the whole read, so a
            // plan is never shortened to the steps that could be read.
            std::vector<PdfBatchPayload> steps;
            steps.reserve(value.size());
            for (const Json& item : value) {
                // A null step has nothing to run: the list cannot be read.
                auto step = FromJson(item);
                if (!step) WrongKind(name);
                steps.push_back(std::move(*step));
            }
            p.Steps = std::move(steps);
        }
    }
    return p;
}

}  // namespace vantle::pdfvantle
