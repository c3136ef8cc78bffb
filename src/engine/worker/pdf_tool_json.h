// The JSON of the worker tools' arguments and results, the same in both processes. Every record is one
// compact object whose members are written in a fixed order and always written; the member names are the
// record's with a lower-case first letter. Reading matches names exactly, skips unknown members, keeps
// defaults for missing ones and refuses (JsonException) text that is not JSON, a value of the wrong JSON type
// (a number given as a string too) and an enumeration name that is not declared. The JSON text null reads as
// no record. Writing a floating-point value that is not finite fails with ArgumentException.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "engine/operations/pdf_quality_preview.h"
#include "engine/operations/pdf_security.h"
#include "engine/pdf_content.h"
#include "engine/pdf_inspection.h"
#include "engine/pdf_page_layout.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

// Arguments of "check", "repair", "inspect" and "quality-preview".
struct PdfFileArgs {
    std::string Input;     // the file the tool reads
    std::string Password;  // of that file; empty for none
    std::string Output;    // the file the tool writes ("repair")

    bool operator==(const PdfFileArgs&) const = default;
};

// Arguments of the page tools; also the result of "text-edit-mode", whose Text is then the mode's name.
struct PdfPageArgs {
    std::int32_t Page = 0;
    std::int32_t Index = -1;  // a page object as "content-objects" lists it
    std::string Text;

    bool operator==(const PdfPageArgs&) const = default;
};

// Arguments of "extract-images" and "extract-attachments".
struct PdfFolderArgs {
    std::string Folder;
    std::string Stem;  // file-name stem of extracted pictures

    bool operator==(const PdfFolderArgs&) const = default;
};

namespace PdfToolJson {

std::string Write(const PdfFileArgs& args);
std::string Write(const PdfPageArgs& args);
std::string Write(const PdfFolderArgs& args);
std::string Write(const PdfRect& rect);
std::string Write(const std::vector<std::string>& texts);
std::string Write(const PdfStructureCheck& check);
std::string Write(const PdfInspection& inspection);
std::string Write(const PdfQualityPreview& preview);
std::string Write(const PdfPageLayout& layout);
std::string Write(const std::vector<PdfContentObject>& objects);
std::string Write(const std::vector<PdfLinkInfo>& links);

// None for the JSON text null. A JSON null in a text member reads as the empty text.
std::optional<PdfFileArgs> ReadFileArgs(std::string_view json);
std::optional<PdfPageArgs> ReadPageArgs(std::string_view json);
std::optional<PdfFolderArgs> ReadFolderArgs(std::string_view json);
// Width and height are computed; on reading they are ignored.
std::optional<PdfRect> ReadRect(std::string_view json);
std::optional<std::vector<std::string>> ReadTexts(std::string_view json);
// The problem list stays empty when the text has none.
std::optional<PdfStructureCheck> ReadStructureCheck(std::string_view json);
// The report of "inspect"; lists stay empty when the text has none.
std::optional<PdfInspection> ReadInspection(std::string_view json);
std::optional<PdfQualityPreview> ReadQualityPreview(std::string_view json);
// The lists of "content-objects" and "links"; every item must be an object.
std::optional<std::vector<PdfContentObject>> ReadContentObjects(std::string_view json);
std::optional<std::vector<PdfLinkInfo>> ReadLinks(std::string_view json);

// Building blocks for the records of the set that are written elsewhere in the engine.
void AppendRect(std::string& out, const PdfRect& rect);
void AppendName(std::string& out, std::string_view name);  // ,"name": (no comma before the first member)
void AppendText(std::string& out, std::string_view text);
void AppendNumber(std::string& out, double value);  // ArgumentException when not finite

// An enumeration member by its declared name (names[value]), or its number when it has no name.
void AppendEnum(std::string& out, std::int32_t value, std::span<const std::string_view> names);

// Strict member readers: JsonException for a value of the wrong JSON type.
std::string ReadText(const Json& value, std::string_view name);
std::int32_t ReadInt32(const Json& value, std::string_view name);
std::int64_t ReadInt64(const Json& value, std::string_view name);
double ReadDouble(const Json& value, std::string_view name);
bool ReadBool(const Json& value, std::string_view name);
PdfRect ReadRect(const Json& value, std::string_view name);
// An enumeration member given by its declared name (exactly) or by any 32-bit integer; JsonException for a
// name that is not declared.
std::int32_t ReadEnum(const Json& value, std::string_view name, std::span<const std::string_view> names);
// Parses the text; JsonException for text that is not JSON.
Json Parse(std::string_view json);

}  // namespace PdfToolJson

}  // namespace vantle::pdfengine
