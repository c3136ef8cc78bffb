// The OCR choices kept between uses and the language models the user added, side by side in one folder of the
// data folder: "ocr.json" holds where Tesseract is, the languages chosen last and the resolution, and
// "tessdata" the added ".traineddata" files. The reader's OCR dialog and the batch page each make a store
// over the same folder; every load reads the file afresh, so a choice saved by one shows in the other's next
// load.
#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::pdfvantle {

// The saved choices. Each load makes a new object, which its holder changes in place and hands back to
// SaveAsync. A loaded path is never null (empty: nothing chosen, so the program searches) and the list holds
// no null codes.
struct OcrSettings {
    // The folder chosen as Tesseract's (a path to the program itself works too).
    std::string TesseractPath;
    // Tesseract's language codes in the order handed to it; the first is the primary language.
    std::vector<std::string> Languages;
    // The rendering resolution; the dialog offers 200, 300 and 400.
    std::int32_t Dpi = 300;

    bool operator==(const OcrSettings&) const = default;
};

class OcrStore {
public:
    static constexpr const char* FileName = "ocr.json";
    static constexpr const char* ModelFolderName = "tessdata";

    // Keeps the folder; nothing on disk is touched.
    explicit OcrStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The store folder of a product data folder: data, "pdf", "ocr".
    static std::filesystem::path FolderIn(const std::filesystem::path& dataFolder);

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path ModelFolder() const { return folder_ / ModelFolderName; }
    std::filesystem::path FilePath() const { return folder_ / FileName; }

    // The saved settings; the defaults when the file is missing, unreadable or not a valid settings file.
    // Never fails for those; the bad file stays until the next save replaces it.
    OcrSettings Load() const;
    // Creates the folder and replaces the file atomically (a ".partial" file renamed over it). Fails with the
    // IOException or UnauthorizedAccessException that stopped it; the previous file is then unchanged.
    QCoro::Task<void> SaveAsync(OcrSettings settings) const;

    // The Tesseract executable for the settings: the chosen path first (none when empty), then the usual
    // places; none when Tesseract is not found.
    static std::optional<std::filesystem::path> Locate(const OcrSettings& settings);

    // "ocr.json" as written: one compact line, the three members in order.
    static std::string ToJson(const OcrSettings& settings);
    // Reads "ocr.json"; the defaults for the literal null. Throws JsonException for anything else that is not
    // a settings object (comments, trailing commas, a quoted or fractional or out-of-range dpi, ...).
    static OcrSettings FromJson(std::string_view text);

private:
    std::filesystem::path folder_;
};

}  // namespace vantle::pdfvantle
