// The driver of the Tesseract command-line program: finding it and its language models, copying the models a
// run needs into the program's own model folder, and recognizing one page image into a text-only PDF page,
// its plain text and a confidence figure. Everything is static and safe to call from any thread at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantle::pdfengine {

// The settings of one page run.
struct OcrOptions {
    std::vector<std::string> Languages;  // joined with "+" for Tesseract, in this order
    std::int32_t Dpi = 300;              // the resolution the page image was rendered at
    std::int32_t PageSegmentation = 3;   // Tesseract's page segmentation mode
    bool operator==(const OcrOptions&) const = default;
};

struct OcrPageResult {
    std::int32_t Page = 0;  // zero-based
    // Tesseract's one-page text-only PDF; shared so that an edit made from it carries the same bytes.
    std::shared_ptr<const std::vector<std::uint8_t>> Layer;
    std::string Text;
    double Confidence = 0;   // mean word confidence, 0 to 100
    std::int32_t Words = 0;  // the words counted in Confidence

    friend bool operator==(const OcrPageResult& a, const OcrPageResult& b) {
        const bool sameLayer = a.Layer == b.Layer || (a.Layer && b.Layer && *a.Layer == *b.Layer);
        return a.Page == b.Page && sameLayer && a.Text == b.Text && a.Confidence == b.Confidence &&
               a.Words == b.Words;
    }
};

std::string ToString(const OcrOptions& options);
std::string ToString(const OcrPageResult& result);

class TesseractOcr {
public:
    TesseractOcr() = delete;

    static constexpr std::string_view ExeName = "tesseract";

    // The longest one page's Tesseract process may run; 180 seconds unless set.
    static std::chrono::milliseconds PageTimeout();
    static void SetPageTimeout(std::chrono::milliseconds timeout);

    // A lower-case ASCII letter and 1 to 30 lower-case letters, digits or underscores ("eng", "chi_sim").
    // Codes come from settings, batch payloads and workflows: none reaches a path or an argument unchecked.
    static bool IsLanguageCode(std::string_view text);

    // The candidates for the executable in order: the configured path, VANTLE_TESSERACT, the program's own
    // folder, then each PATH entry. They are produced one at a time; visit returns true to stop.
    static void Candidates(const std::optional<std::string>& configured,
                           const std::function<bool(const std::string&)>& visit);
    // The full path of the first candidate that is (or is a folder holding) a file named "tesseract".
    static std::optional<std::filesystem::path> Locate(const std::optional<std::string>& configured);

    // The existing model folders of the Tesseract installation, absolute, without duplicates.
    static std::vector<std::filesystem::path> InstalledModelFolders(const std::filesystem::path& executable);
    // The language codes usable from the model folder and the installation, sorted.
    static std::vector<std::string> AvailableLanguages(const std::optional<std::filesystem::path>& executable,
                                                       const std::filesystem::path& modelFolder);
    // Copies a "<code>.traineddata" file into the model folder; returns the code.
    static std::string AddLanguageFile(const std::filesystem::path& source,
                                       const std::filesystem::path& modelFolder);
    // Copies the models of the languages and Tesseract's PDF font into the model folder where missing.
    static void PrepareModels(const std::filesystem::path& executable,
                              const std::filesystem::path& modelFolder,
                              const std::vector<std::string>& languages);

    // BGRA pixels (premultiplied, rows of width * 4 bytes) as an 8-bit grayscale PNG.
    static std::vector<std::uint8_t> ToPng(std::span<const std::uint8_t> bgra, std::int32_t width,
                                           std::int32_t height);

    // Runs Tesseract on one page image in a fresh private working folder, which is gone afterwards in every
    // case. A stop kills the process and its helpers and throws OperationCanceledException.
    static OcrPageResult Recognize(const std::filesystem::path& executable,
                                   const std::filesystem::path& modelFolder, std::int32_t page,
                                   std::span<const std::uint8_t> png, const OcrOptions& options,
                                   std::stop_token stop = {});

    // The last non-empty trimmed line of a text, or the text itself when it has none.
    static std::string Last(std::string_view text);
    // The word count and mean confidence of the words in a TSV table's lines (header first).
    static std::pair<std::int32_t, double> Confidence(const std::vector<std::string>& lines);
};

}  // namespace vantle::pdfengine
