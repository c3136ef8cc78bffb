// What one batch job does: the operation (or a workflow's steps), the input files, where the results go, how
// they are named, what happens to an output that exists, and each operation's settings. The payload travels
// as one compact JSON line in the job's definition and is read back by the batch job handler; saved
// workflows keep their steps in the same form, indented.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace vantle::pdfvantle {

// Stored by name; a number outside the members is carried unchanged.
enum class PdfBatchAction : std::int32_t {
    Compress = 0,
    Protect = 1,
    RemovePassword = 2,
    ExportImages = 3,
    PageNumbers = 4,
    Watermark = 5,
    RotateRight = 6,
    RotateLeft = 7,
    Flatten = 8,
    Ocr = 9,
};

enum class PdfBatchExisting : std::int32_t {
    Skip = 0,
    Rename = 1,
    Replace = 2,
};

// The member name ("Compress", "Skip"), or the number as text for a value outside the members.
std::string PdfBatchActionName(PdfBatchAction action);
std::string PdfBatchExistingName(PdfBatchExisting existing);

struct PdfBatchPayload {
    // The first five have no default that the program relies on: every writer sets them. A text or list
    // read as JSON null (or, for Inputs, OutputFolder and Suffix, left out) stays absent, which the handler
    // refuses.
    PdfBatchAction Action = PdfBatchAction::Compress;
    std::optional<std::vector<std::string>> Inputs;
    std::optional<std::string> OutputFolder;
    std::optional<std::string> Suffix;
    PdfBatchExisting Existing = PdfBatchExisting::Skip;
    std::int32_t Level = 1;  // Compress, 0..3
    bool RemoveMetadata = false;
    std::int32_t ImageFormat = 0;  // ExportImages, 0..3
    double Dpi = 150;
    std::int32_t Quality = 90;
    std::optional<std::string> Text = std::string();  // PageNumbers, Watermark
    std::int32_t Position = 0;
    double FontSize = 10;
    std::uint32_t Color = 0x444444;
    double Opacity = 1;
    double Rotation = 0;
    std::int32_t PrintIndex = 0;  // Protect: 0 full, 1 low quality, 2 none
    bool AllowCopy = true;
    bool AllowEdit = true;
    std::optional<std::string> SecretKey = std::string();
    std::optional<std::vector<std::string>> Languages;  // Ocr; absent or empty: "eng"
    std::optional<std::string> Tesseract = std::string();
    std::optional<std::string> ModelFolder = std::string();
    std::int32_t OcrDpi = 300;
    std::optional<std::vector<PdfBatchPayload>> Steps;

    // The steps when there is at least one; otherwise this payload alone.
    std::vector<PdfBatchPayload> Plan() const;
    // The two actions that may only stand last in a plan.
    static bool IsFinal(PdfBatchAction action) {
        return action == PdfBatchAction::Protect || action == PdfBatchAction::ExportImages;
    }

    bool operator==(const PdfBatchPayload&) const = default;
};

// "PdfBatchPayload { Action = Compress, Inputs = [a, b], ..., Plan = [...] }".
std::string ToString(const PdfBatchPayload& payload);

// The payload's JSON: every member always written, in declaration order, with the member names as they stand;
// the actions by name; a null text or list as null.
class PdfBatchJson {
public:
    PdfBatchJson() = delete;

    // One compact line, pure ASCII.
    static std::string Write(const PdfBatchPayload& payload);
    static Json ToJson(const PdfBatchPayload& payload);

    // None for the literal null. JsonException for text that does not parse (nesting past 64 levels
    // included) and for a member of the wrong kind (a number written as a string, a fraction where an
    // integer belongs, an action name that does not exist). Unknown members are skipped; absent ones keep
    // their defaults.
    static std::optional<PdfBatchPayload> Read(std::string_view text);
    // The same over a parsed value; null gives none.
    static std::optional<PdfBatchPayload> FromJson(const Json& json);

    // The member readers the workflow files share: JsonException naming the member for a value of the wrong
    // kind. A text may be null (none); an int32 must be a JSON integer within 32 bits.
    static std::optional<std::string> ReadText(const Json& value, std::string_view name);
    static std::int32_t ReadInt32(const Json& value, std::string_view name);
    static bool ReadBool(const Json& value, std::string_view name);
    static Json TextJson(const std::optional<std::string>& text);
};

}  // namespace vantle::pdfvantle
