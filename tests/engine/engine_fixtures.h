// Fixtures for the engine tests: small PDFs written here byte by byte (with a correct cross-reference table),
// and independent tools (qpdf, poppler, tesseract) run as child processes to transform and check them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/pdf_page_edit.h"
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

// One file of the py-pdf sample collection (tests/fixtures/third_party/sample-files) and the user password it
// opens with (none for all but one).
struct SampleFile {
    std::filesystem::path Path;
    std::optional<std::string> Password;
    std::string Name() const { return Path.filename().string(); }
};
// The 31 files of the collection, by file name.
std::vector<SampleFile> SampleFiles();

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

// The ways qpdf encrypts a file: its arguments after the two passwords, and the revision qpdf
// --show-encryption reports for it ("R = 6").
struct QpdfProtection {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Revision;
};
// AES-256, AES-128 and RC4-128.
extern const std::vector<QpdfProtection> kQpdfProtections;
// The PDF encrypted by qpdf with a user password (empty: only the owner password protects it) and the owner
// password "owner"; the files go into the folder.
std::string ProtectWithQpdf(const std::filesystem::path& folder, const std::string& pdf,
                            const QpdfProtection& protection, const std::string& user = "user");

// The file a compose request answers for every page of the document in order with these edits: the worker's
// own sequence of steps (the edits, the save, form edits, the removal of hidden information and of unused
// objects), run in this process on the file opened with the password.
std::string ComposeEdits(const std::filesystem::path& pdf, const std::optional<std::string>& password,
                         const std::vector<std::shared_ptr<const PdfPageEdit>>& edits);

// What a file's bytes hold, read without following a single reference, so that content a change took out of
// the pages cannot hide where tools that walk from the trailer (qpdf --qdf, pdftotext) never look: every
// object found by its "n g obj" header (referenced or not, older revisions and objects no cross-reference
// section lists included), every stream decoded (Flate with PNG predictors, ASCIIHex, ASCII85, RunLength),
// object streams searched like any stream, and every string also read decoded (escapes, hexadecimal, UTF-16,
// the strings of one array joined as a TJ array shows them). An encrypted file is decrypted object by object
// with the password (none: the empty user password). A test that checks for absence should also find a word
// that stayed, so that a file this cannot read does not pass unseen.
class RawPdfText {
public:
    explicit RawPdfText(std::string bytes, const std::optional<std::string>& password = std::nullopt);
    // Where the text occurs ("object 12 0, stream", "object 7 0, string", ...); empty when nowhere.
    std::vector<std::string> Where(std::string_view text) const;
    bool Holds(std::string_view text) const { return !Where(text).empty(); }
    // The objects found by their headers (members of object streams not counted).
    int Objects() const { return objects_; }

private:
    struct Piece {
        std::string Label;
        std::string Text;
    };
    std::vector<Piece> pieces_;
    int objects_ = 0;
};

}  // namespace vantle::pdfengine::testing
