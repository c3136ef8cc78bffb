// Fixtures for the engine tests: small PDFs written here byte by byte (with a correct cross-reference table),
// and independent tools (qpdf, poppler, tesseract) run as child processes to transform and check them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_tool.h"

namespace vantle::pdfengine::testing {

using vantle::testing::RunTool;
using vantle::testing::ToolResult;

// Objects are numbered from 1 in the order they are added; a body is what stands between "n 0 obj" and
// "endobj".
class PdfBuilder {
public:
    int Add(std::string body);
    // Reserves a number to fill later (for objects that refer to each other).
    int Reserve();
    void Set(int number, std::string body);
    // A stream object with the given dictionary entries (without /Length) and data.
    int AddStream(const std::string& entries, const std::string& data);
    // The whole file; trailerExtra is added to the trailer dictionary (for example "/Info 7 0 R").
    std::string Build(int root, const std::string& trailerExtra = {}) const;

private:
    std::vector<std::string> objects_;
};

// A page of text lines in Helvetica 12 pt, starting at (72, 720), one line every 16 points.
struct TextPage {
    std::vector<std::string> Lines;
    double FontSize = 12;
    double Leading = 16;
};
// A document of text pages on US Letter, with a document information dictionary when info is not empty.
std::string MakeTextPdf(const std::vector<TextPage>& pages, const std::string& info = {});

// A page given by its extra dictionary entries (boxes, rotation) and its content stream, drawn with Helvetica
// as /F1.
struct RawPage {
    std::string Entries = "/MediaBox [0 0 612 792]";
    std::string Content;
};
std::string MakePagesPdf(const std::vector<RawPage>& pages);

// The third-party test files kept in the repository (tests/fixtures/third_party/<folder>).
std::filesystem::path ThirdPartyFixture(const std::string& relative);

// Multi-page manuals typeset by pdfTeX, taken from Debian's documentation
// (tests/fixtures/third_party/debian).
std::vector<std::filesystem::path> TypesetManualPdfs();

// Words of a text, split at white space.
std::vector<std::string> Words(const std::string& text);

// A binary PPM (P6) as written by pdftoppm.
struct Ppm {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;
};
Ppm ReadPpm(const std::filesystem::path& path);

// How many of the words of the lines pdftotext finds in a PDF, each found word counted once; and how many
// words the lines hold.
struct WordsFound {
    int Matched = 0;
    int Expected = 0;
};
WordsFound FindWords(const std::filesystem::path& pdf, const std::vector<std::string>& lines);

// The largest difference of one colour channel between the first pages of two PDFs, as pdftoppm renders them
// at 50 dpi into the folder; -1 when the renders differ in size.
int WorstChannelDifference(const std::filesystem::path& a, const std::filesystem::path& b,
                           const std::filesystem::path& folder);

}  // namespace vantle::pdfengine::testing
