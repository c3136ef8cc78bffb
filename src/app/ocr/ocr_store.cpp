#include "app/ocr/ocr_store.h"

#include <limits>
#include <system_error>
#include <utility>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/json.h"
#include "core/async.h"
#include "core/filesystem/atomic_file_writer.h"
#include "engine/ocr/tesseract_ocr.h"

namespace vantle::pdfvantle {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void WrongKind(const char* name) {
    throw JsonException(std::string("The OCR settings member \"") + name +
                        "\" has a value of the wrong kind.");
}

// A JSON integer within 32 bits: a quoted number, a fraction or an exponent form is none.
std::int32_t ReadDpi(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return static_cast<std::int32_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(number);
    }
    WrongKind("dpi");
}

// Null stands for the default, as hand-edited files may have it.
std::string ReadPath(const Json& value) {
    if (value.is_null()) return {};
    if (!value.is_string()) WrongKind("tesseractPath");
    return value.get<std::string>();
}

// Null stands for the empty list, and null codes name nothing.
std::vector<std::string> ReadLanguages(const Json& value) {
    std::vector<std::string> codes;
    if (value.is_null()) return codes;
    if (!value.is_array()) WrongKind("languages");
    for (const Json& code : value) {
        if (code.is_null()) continue;
        if (!code.is_string()) WrongKind("languages");
        codes.push_back(code.get<std::string>());
    }
    return codes;
}

}  // namespace

fs::path OcrStore::FolderIn(const fs::path& dataFolder) {
    return dataFolder / "pdf" / "ocr";
}

std::string OcrStore::ToJson(const OcrSettings& settings) {
    Json json = Json::object();
    json["tesseractPath"] = settings.TesseractPath;
    Json languages = Json::array();
    for (const std::string& code : settings.Languages) languages.push_back(code);
    json["languages"] = std::move(languages);
    json["dpi"] = settings.Dpi;
    return WriteJson(json, {.indented = false, .escaping = JsonEscaping::Relaxed});
}

OcrSettings OcrStore::FromJson(std::string_view text) {
    const Json json = ParseJson(text);
    OcrSettings settings;
    if (json.is_null()) return settings;
    if (!json.is_object()) throw JsonException("The OCR settings are not a JSON object.");
    // Names match exactly; members the file should not have are skipped whatever they hold.
    for (const auto& [name, value] : json.items()) {
        if (name == "tesseractPath")
            settings.TesseractPath = ReadPath(value);
        else if (name == "languages")
            settings.Languages = ReadLanguages(value);
        else if (name == "dpi")
            settings.Dpi = ReadDpi(value);
    }
    return settings;
}

OcrSettings OcrStore::Load() const {
    const fs::path file = FilePath();
    // Only a regular file is read: a folder in its place gives the defaults, and a pipe would block the UI.
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return {};
    try {
        return FromJson(ReadAllBytes(file));
    } catch (const JsonException&) {
    } catch (const IOException&) {
    } catch (const UnauthorizedAccessException&) {
    } catch (const fs::filesystem_error&) {
    }
    return {};
}

namespace {

void Save(const fs::path& folder, const fs::path& file, const std::string& json) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) ThrowSystemError(error.value(), "Could not create the folder '" + folder.string() + "'");
    AtomicFileWriter::WriteAllText(file, json, true);
}

}  // namespace

QCoro::Task<void> OcrStore::SaveAsync(OcrSettings settings) const {
    // The settings are serialized here, so the caller may change its object while the file is written.
    return RunOnPool(
        [folder = folder_, file = FilePath(), json = ToJson(settings)] { Save(folder, file, json); });
}

std::optional<fs::path> OcrStore::Locate(const OcrSettings& settings) {
    std::optional<std::string> configured;
    if (!settings.TesseractPath.empty()) configured = settings.TesseractPath;
    return pdfengine::TesseractOcr::Locate(configured);
}

}  // namespace vantle::pdfvantle
