/*
 * Tests a PDF document from opening to disposal: failures on opening, page access, rendering,
 * saving, metadata and dates. Input files are built in a temporary folder, partly as handwritten
 * PDF objects, then opened through PdfDocument. Results are checked against the document's own
 * answers and against outside tools: qpdf for structure and encryption, poppler's tools for
 * pixels, text and fonts. Each test has its own folder and documents, so none depends on another;
 * the tools must be installed for the tests that run them.
 */
#include "engine/pdf_document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <streambuf>
#include <tuple>

#include "engine/engine_fixtures.h"
#include "engine/internal/pdf_document_state.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::MakePagesPdf;
using testing::MakeTextPdf;
using testing::RawPage;
using testing::RunTool;
using testing::TextPage;
using vantle::testing::ReadFile;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Each page holds one line, "Page 1 of the sample" and so on, which other tests compare with
// extracted text. The info argument is the source of the document information dictionary; left
// empty, nothing is passed for it.
std::filesystem::path WriteTextPdf(const TempDir& dir, const std::string& name, int pages = 2,
                                   const std::string& info = {}) {
    std::vector<TextPage> content;
    for (int i = 0; i < pages; ++i) content.push_back({{"Page " + std::to_string(i + 1) + " of the sample"}});
    const auto path = dir / name;
    WriteFile(path, MakeTextPdf(content, info));
    return path;
}

// Collects the saved file in memory, so a test can compare its bytes before anything is written to
// disk. Failures of Save pass through to the caller.
std::string SaveToString(PdfDocument& document, bool removeSecurity, bool incremental) {
    std::ostringstream out;
    document.Save(out, removeSecurity, incremental);
    return out.str();
}

// Looks at the output as well as the exit code, so a file that qpdf merely warns about or repairs
// does not pass. No password is given, so it suits unencrypted files only.
void ExpectQpdfAccepts(const std::filesystem::path& path) {
    const auto check = RunTool({"qpdf", "--check", path.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

// The "-" sends the text to standard output instead of a file. The exit code is not looked at, so
// callers compare the text itself.
std::string PdfTextOf(const std::filesystem::path& path) {
    return RunTool({"pdftotext", path.string(), "-"}).output;
}

// Mean absolute difference per channel between a BGRA buffer and pdftoppm's rendering of the same page.
// Compares a BGRA rendering with pdftoppm's rendering of the same page at the same resolution: gives the mean
// absolute difference per channel and the share of blocks where some channel differs by more than 48.
std::pair<double, double> DifferenceFromPoppler(const std::filesystem::path& pdf, int page,
                                                const std::vector<std::uint8_t>& bgra, int width, int height,
                                                int dpi, const TempDir& dir) {
    const auto stem = dir / ("poppler-" + std::to_string(page));
    // The page index counts from 0, pdftoppm's from 1. With -singlefile the output is named
    // exactly stem.ppm, without a page number whose number of digits depends on the document.
    const auto run = RunTool({"pdftoppm", "-f", std::to_string(page + 1), "-l", std::to_string(page + 1),
                              "-r", std::to_string(dpi), "-singlefile", pdf.string(), stem.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const testing::Ppm ppm = testing::ReadPpm(stem.string() + ".ppm");
    EXPECT_EQ(ppm.Width, width);
    EXPECT_EQ(ppm.Height, height);
    // With different sizes the pixel indexes would not match, so the worst possible pair is
    // returned: full difference, and every block strong.
    if (ppm.Width != width || ppm.Height != height) return {255, 1};
    // Compared in 4 x 4 blocks: the two rasterisers place the same glyphs but anti-alias their edges apart.
    constexpr int block = 4;
    double total = 0;
    std::size_t strong = 0;
    std::size_t blocks = 0;
    // Only whole blocks count; up to three columns at the right and three rows at the bottom are
    // left out. The page must be at least 4 by 4 pixels, or the division at the end has no blocks.
    for (int by = 0; by + block <= height; by += block) {
        for (int bx = 0; bx + block <= width; bx += block) {
            int largest = 0;
            for (int channel = 0; channel < 3; ++channel) {
                int ours = 0;
                int theirs = 0;
                for (int y = by; y < by + block; ++y) {
                    for (int x = bx; x < bx + block; ++x) {
                        const std::size_t pixel = static_cast<std::size_t>(y) * width + x;
                        // Channel 0 is red, which BGRA keeps at offset 2 and the PPM at offset 0,
                        // so one side is read backwards.
                        ours += bgra[pixel * 4 + 2 - channel];
                        theirs += ppm.Rgb[pixel * 3 + channel];
                    }
                }
                // The sums are compared, not the single pixels, so an edge shifted within the
                // block cancels out. Sums of 4080 and 3264 differ by 816, which over 16 pixels is
                // 51 and makes the block a strong one.
                const int difference = std::abs(ours - theirs) / (block * block);
                total += difference;
                largest = std::max(largest, difference);
            }
            if (largest > 48) ++strong;
            ++blocks;
        }
    }
    // The total holds three channel differences per block, hence the factor 3; the strong count
    // holds at most one per block.
    return {total / (static_cast<double>(blocks) * 3),
            static_cast<double>(strong) / static_cast<double>(blocks)};
}

// Callers tell failures apart by their kind, and users see the message, so both are fixed here. A
// missing password and a wrong one give the same kind and the same text.
TEST(PdfDocumentOpen, FailuresCarryTheirKindAndMessage) {
    TempDir dir;
    const auto plain = WriteTextPdf(dir, "plain.pdf");
    WriteFile(dir / "notes.pdf", "These are plain notes, not a PDF at all.\n");
    const auto encrypted = dir / "encrypted.pdf";
    // qpdf takes the user password, the owner password and the key length in this order; "--" ends
    // the encryption options.
    ASSERT_EQ(RunTool({"qpdf", "--encrypt", "user-secret", "owner-secret", "256", "--", plain.string(),
                       encrypted.string()})
                  .exitCode,
              0);

    struct Case {
        std::filesystem::path Path;
        std::optional<std::string> Password;
        PdfError Error;
        std::string Message;  // empty: the message names the path
    };
    const std::string passwordMessage = "The document is password protected, or the password is wrong.";
    const std::vector<Case> cases{
        {dir / "missing.pdf", std::nullopt, PdfError::FileNotFound, ""},
        {dir / "no-folder" / "missing.pdf", std::nullopt, PdfError::FileNotFound, ""},
        {dir / "notes.pdf", std::nullopt, PdfError::InvalidFormat,
         "The file is not a valid PDF or is damaged."},
        {encrypted, std::nullopt, PdfError::PasswordRequired, passwordMessage},
        {encrypted, std::string("wrong"), PdfError::PasswordRequired, passwordMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.string());
        try {
            PdfDocument::Open(c.Path, c.Password);
            ADD_FAILURE() << "opened";
        } catch (const PdfException& failure) {
            EXPECT_EQ(failure.Error(), c.Error);
            const std::string message = failure.what();
            // For missing files the wording is left open and just the path has to appear in it;
            // the other messages are compared whole.
            if (c.Message.empty()) {
                EXPECT_NE(message.find(c.Path.string()), std::string::npos) << message;
            } else {
                EXPECT_EQ(message, c.Message);
            }
        }
    }
    // An empty path is a mistake of the caller rather than a bad file, so it has its own exception
    // type that names the parameter.
    try {
        PdfDocument::Open("");
        ADD_FAILURE() << "opened";
    } catch (const ArgumentException& failure) {
        EXPECT_EQ(failure.ParamName(), "path");
    }
    // Both passwords open the file.
    EXPECT_EQ(PdfDocument::Open(encrypted, std::string("user-secret"))->PageCount(), 2);
    EXPECT_EQ(PdfDocument::Open(encrypted, std::string("owner-secret"))->PageCount(), 2);
}

// A named pipe or a device is no PDF: opening one fails at once, with the platform's input/output failure
// naming the path, instead of waiting for a writer or reporting a stale reason.
TEST(PdfDocumentOpen, NonRegularFilesAreRefusedWithoutWaiting) {
    TempDir dir;
    const auto pipe = dir / "pipe.pdf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::filesystem::path& path : {pipe, std::filesystem::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        // Opening runs on another thread so that the test can give up after ten seconds. Errno
        // belongs to each thread, which is why the stale value is set inside the task and not
        // before it.
        auto opening = std::async(std::launch::async, [&path] {
            errno = ENOENT;  // what an earlier failed call may have left behind
            try {
                PdfDocument::Open(path);
                return std::string("opened");
            } catch (const FileNotFoundException& failure) {
                return std::string("not found: ") + failure.what();
            } catch (const IOException& failure) {
                return std::string(failure.what());
            }
        });
        if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Release the blocked open by connecting a writer, then report the wait.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            // A blocked reader lets this open succeed and is woken by it. If nobody is reading,
            // the non-blocking open fails instead of hanging. The wait that follows is needed
            // because the future's destructor would wait for the task anyway.
            if (writer >= 0) ::close(writer);
            opening.wait();
            ADD_FAILURE() << "opening waited for a writer";
            continue;
        }
        const std::string outcome = opening.get();
        EXPECT_NE(outcome.find(path.string()), std::string::npos) << outcome;
        EXPECT_EQ(outcome.find("not found"), std::string::npos) << outcome;
        EXPECT_NE(outcome, "opened");
    }
}

// The password is given as UTF-8 bytes to both qpdf and the engine. The plain-letter spelling must
// be refused, which shows that the accented letters count.
TEST(PdfDocumentOpen, NonAsciiPasswordReachesTheLibraryAsUtf8) {
    TempDir dir;
    const auto plain = WriteTextPdf(dir, "plain.pdf");
    const auto encrypted = dir / "encrypted.pdf";
    const std::string password = "p\xC3\xA4sswort-\xC3\xB8\xC3\xA9";  // "pässwort-øé"
    ASSERT_EQ(
        RunTool({"qpdf", "--encrypt", password, "owner", "256", "--", plain.string(), encrypted.string()})
            .exitCode,
        0);
    EXPECT_EQ(PdfDocument::Open(encrypted, password)->PageCount(), 2);
    EXPECT_THROW(PdfDocument::Open(encrypted, std::string("passwort")), PdfException);
}

// Damaged and hostile files: every outcome is a document or a PdfException, never a crash or another failure.
TEST(PdfDocumentOpen, DamagedFilesOpenAsFarAsTheyGoOrFailWithPdfException) {
    TempDir dir;
    const std::string good = MakeTextPdf({{{"First page text"}}, {{"Second page text"}}});
    // What each file gives: the pages that open and read, or the kind of the open failure. Pages past those
    // fail with a PdfException of their own, never as an empty page and never as another failure.
    struct Outcome {
        // The defaults describe a failed open. A document that opens keeps Error at Unknown, so
        // the expected value of an opened file names just its two page counts.
        int Pages = -1;  // pages opened; -1 when the open fails
        int ReadablePages = 0;
        PdfError Error = PdfError::Unknown;
        // Lets a whole outcome be compared in one check.
        bool operator==(const Outcome&) const = default;
    };
    // Writes the bytes over the same file each time and uses the document fully before returning.
    // Its local document is gone when it returns, so the next case never overwrites a file still
    // in use.
    const auto outcomeOf = [&](const std::string& bytes) {
        WriteFile(dir / "damaged.pdf", bytes);
        Outcome outcome;
        std::unique_ptr<PdfDocument> document;
        try {
            document = PdfDocument::Open(dir / "damaged.pdf");
        } catch (const PdfException& failure) {
            outcome.Error = failure.Error();
            EXPECT_FALSE(std::string(failure.what()).empty());
            return outcome;
        }
        outcome.Pages = document->PageCount();
        EXPECT_EQ(document->GetPageSizes().size(), static_cast<std::size_t>(outcome.Pages));
        // Reads five pages at most, so that a wrong, very large page count makes a case fail
        // quickly instead of running for a long time.
        for (int page = 0; page < std::min(outcome.Pages, 5); ++page) {
            try {
                document->RenderBgra(page, 50, 50, 0);
                document->GetPageText(page);
                document->GetPageCharacters(page);
                // Reached only when rendering, text and characters all worked, so a page that
                // fails in one of them is not readable.
                ++outcome.ReadablePages;
            } catch (const PdfException& failure) {
                EXPECT_EQ(failure.Error(), PdfError::PageNotFound) << failure.what();
            }
        }
        // Neither the outline nor the information may fail, however damaged the file is: an
        // exception here would leave the function and fail the test.
        document->GetOutline();
        document->GetInfo();
        return outcome;
    };
    const Outcome invalid{-1, 0, PdfError::InvalidFormat};
    std::vector<std::tuple<std::string, std::string, Outcome>> cases;
    // Even the file that lacks just its last 30 bytes is expected to be refused rather than opened
    // with part of its pages.
    for (std::size_t cut : {good.size() / 4, good.size() / 2, good.size() - 30})
        cases.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut), invalid);
    // The library rebuilds a destroyed table from the objects it finds.
    std::string noXref = good;
    // The first "xref" is the table's keyword, as "startxref" comes after it. The replacement has
    // the same length, so the objects stay where they were.
    noXref.replace(noXref.find("xref"), 4, "xxxx");
    cases.emplace_back("cross-reference destroyed", noXref, Outcome{2, 2});
    cases.emplace_back("header only", "%PDF-1.7\n", invalid);
    cases.emplace_back("empty", "", invalid);
    // A page tree that contains itself (its second page is the tree itself), and ones whose count is far beyond
    // their kids: only the pages that can be reached count, so nothing walks a million missing pages.
    testing::PdfBuilder loop;
    // Objects get their numbers in the order they are added, starting at 1, so 2 0 R is the page
    // tree and 3 0 R the page.
    loop.Add("<< /Type /Catalog /Pages 2 0 R >>");
    loop.Add("<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>");
    loop.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    cases.emplace_back("page tree cycle", loop.Build(1), Outcome{1, 1});
    testing::PdfBuilder huge;
    huge.Add("<< /Type /Catalog /Pages 2 0 R >>");
    // The largest signed 32-bit number, claimed over a single page.
    huge.Add("<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>");
    huge.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    cases.emplace_back("huge page count", huge.Build(1), Outcome{1, 1});
    testing::PdfBuilder brokenKids;
    brokenKids.Add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids = "3 0 R";
    // Fifty references, 10 to 59, to objects that are not in the file; together with the one real
    // page they stay far below the million claimed.
    for (int missing = 10; missing < 60; ++missing) kids += " " + std::to_string(missing) + " 0 R";
    brokenKids.Add("<< /Type /Pages /Kids [" + kids + "] /Count 1000000 >>");
    brokenKids.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    cases.emplace_back("million pages claimed over missing kids", brokenKids.Build(1), Outcome{1, 1});

    for (const auto& [name, bytes, expected] : cases) {
        SCOPED_TRACE(name);
        const Outcome outcome = outcomeOf(bytes);
        EXPECT_EQ(outcome, expected) << "pages " << outcome.Pages << ", readable " << outcome.ReadablePages
                                     << ", error " << static_cast<int>(outcome.Error);
    }
}

// Checks the index just below and just above the valid range, -1 and 3 for three pages, on each
// operation that takes a page. Messages count from 1, so these become page 0 and page 4.
TEST(PdfDocumentPages, IndexesOutsideTheDocumentNameTheOneBasedPage) {
    TempDir dir;
    auto document = PdfDocument::Open(WriteTextPdf(dir, "three.pdf", 3));
    ASSERT_EQ(document->PageCount(), 3);
    // Each operation is wrapped to take just the index, so that one loop can check them all for
    // the same error and message.
    const std::vector<std::pair<std::string, std::function<void(int)>>> operations{
        {"GetPageSize", [&](int page) { document->GetPageSize(page); }},
        {"RenderBgra", [&](int page) { document->RenderBgra(page, 10, 10, 0); }},
        {"GetPageText", [&](int page) { document->GetPageText(page); }},
        {"GetPageCharacters", [&](int page) { document->GetPageCharacters(page); }},
        {"GetPageGeometry", [&](int page) { document->GetPageGeometry(page); }},
    };
    for (const auto& [name, operation] : operations) {
        for (const auto& [index, message] : std::vector<std::pair<int, std::string>>{
                 {-1, "Page 0 does not exist."}, {3, "Page 4 does not exist."}}) {
            SCOPED_TRACE(name + " " + std::to_string(index));
            try {
                operation(index);
                ADD_FAILURE() << "no failure";
            } catch (const PdfException& failure) {
                EXPECT_EQ(failure.Error(), PdfError::PageNotFound);
                EXPECT_EQ(std::string(failure.what()), message);
            }
        }
    }
}

// A kid that is no page dictionary is no page: it is not counted, and asking for it is an error, never an empty
// page.
TEST(PdfDocumentPages, KidThatIsNoPageIsNotCountedAndNeverAnEmptyPage) {
    TempDir dir;
    // Object 4 is a plain string in the place of a page. The tree claims two pages, but PageCount
    // must be 1, and index 1 must then fail like any index past the end.
    testing::PdfBuilder pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
    pdf.Add("(not a page)");
    WriteFile(dir / "bad-page.pdf", pdf.Build(1));
    auto document = PdfDocument::Open(dir / "bad-page.pdf");
    ASSERT_EQ(document->PageCount(), 1);
    EXPECT_EQ(document->GetPageSizes(), (std::vector<PdfPageSize>{{200, 100}}));
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { document->RenderBgra(1, 10, 10, 0); }, [&] { document->GetPageText(1); },
             [&] { document->GetPageCharacters(1); }, [&] { document->GetPageGeometry(1); }}) {
        try {
            operation();
            ADD_FAILURE() << "the broken page was used";
        } catch (const PdfException& failure) {
            EXPECT_EQ(failure.Error(), PdfError::PageNotFound);
            EXPECT_EQ(std::string(failure.what()), "Page 2 does not exist.");
        }
    }
    // The failure left no handle behind: the good page still loads.
    EXPECT_EQ(document->RenderBgra(0, 20, 10, 0).size(), 20u * 10u * 4u);
}

// Sizes are those shown on screen: the page of 300 by 200 with /Rotate 90 is reported as 200 by
// 300. The half point of 595.5 must not be rounded away. The list and the single-page call have to
// agree.
TEST(PdfDocumentPages, SizesComeFromEachPage) {
    TempDir dir;
    WriteFile(dir / "sizes.pdf", MakePagesPdf({{"/MediaBox [0 0 612 792]", ""},
                                               {"/MediaBox [0 0 595.5 842]", ""},
                                               {"/MediaBox [0 0 300 200] /Rotate 90", ""}}));
    auto document = PdfDocument::Open(dir / "sizes.pdf");
    const std::vector<PdfPageSize> expected{{612, 792}, {595.5, 842}, {200, 300}};
    EXPECT_EQ(document->GetPageSizes(), expected);
    for (int page = 0; page < 3; ++page) EXPECT_EQ(document->GetPageSize(page), expected[page]);
}

// 10000 by 10001 is just over the limit of 100 million pixels that the next test reaches exactly.
// A zero or negative side is refused with the same message, and the parameter named is "width"
// even when the height is at fault.
TEST(PdfDocumentRender, SizeLimitsAreCheckedBeforeAnyWork) {
    TempDir dir;
    auto document = PdfDocument::Open(WriteTextPdf(dir, "one.pdf", 1));
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{10000, 10001}, {0, 10}, {10, -1}}) {
        try {
            document->RenderBgra(0, width, height, 0);
            ADD_FAILURE() << width << " x " << height;
        } catch (const ArgumentOutOfRangeException& failure) {
            EXPECT_EQ(std::string(failure.what()), "Render size is out of range.");
            EXPECT_EQ(failure.ParamName(), "width");
        }
    }
}

TEST(PdfDocumentRender, LargestAllowedBitmapRenders) {
    TempDir dir;
    WriteFile(dir / "blank.pdf", MakePagesPdf({{"/MediaBox [0 0 100 100]", ""}}));
    auto document = PdfDocument::Open(dir / "blank.pdf");
    const auto pixels = document->RenderBgra(0, 10000, 10000, 0);
    // 10000 x 10000 pixels of 4 bytes each, so this test needs several hundred megabytes of
    // memory. Looking at the first and last byte shows that the whole range was filled.
    ASSERT_EQ(pixels.size(), 400000000u);
    EXPECT_EQ(pixels.front(), 255);
    EXPECT_EQ(pixels.back(), 255);
}

TEST(PdfDocumentRender, EmptyPageIsOpaqueWhite) {
    TempDir dir;
    WriteFile(dir / "blank.pdf", MakePagesPdf({{"/MediaBox [0 0 200 100]", ""}}));
    auto document = PdfDocument::Open(dir / "blank.pdf");
    const auto pixels = document->RenderBgra(0, 64, 32, 0);
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    // The alpha byte is checked along with the colours, so a transparent background would fail
    // too.
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 255; }));
}

TEST(PdfDocumentRender, TurnsCountModuloFourAndBackwards) {
    TempDir dir;
    // A red square in the bottom-left corner, a blue bar along the top: every quarter turn looks different.
    WriteFile(
        dir / "marks.pdf",
        MakePagesPdf({{"/MediaBox [0 0 100 100]", "1 0 0 rg 0 0 30 30 re f 0 0 1 rg 0 90 100 10 re f"}}));
    auto document = PdfDocument::Open(dir / "marks.pdf");
    std::vector<std::vector<std::uint8_t>> turns;
    for (int turn = 0; turn < 4; ++turn) turns.push_back(document->RenderBgra(0, 40, 40, turn));
    // First makes sure that the four turns really differ in pairs; otherwise the comparisons below
    // would prove nothing.
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) EXPECT_NE(turns[a], turns[b]) << a << " " << b;
    }
    // One step back from 0 is turn 3; 6 leaves 2; -6 also leaves 2, where a plain remainder in C++
    // would give -2.
    EXPECT_EQ(document->RenderBgra(0, 40, 40, -1), turns[3]);
    EXPECT_EQ(document->RenderBgra(0, 40, 40, 6), turns[2]);
    EXPECT_EQ(document->RenderBgra(0, 40, 40, -6), turns[2]);
    // Turn 0: the red square is at the bottom left of the bitmap (rows run top to bottom, BGRA).
    const auto& upright = turns[0];
    // Row 39, column 0 of a 40 pixel wide bitmap: byte 6240. The square covers 30 of 100 points,
    // or 12 pixels, so this corner lies well inside it. Offset 2 is red, 0 is blue and 3 is alpha.
    const std::size_t bottomLeft = (39 * 40 + 0) * 4;
    EXPECT_EQ(upright[bottomLeft + 2], 255);
    EXPECT_EQ(upright[bottomLeft + 0], 0);
    EXPECT_EQ(upright[bottomLeft + 3], 255);
}

// A render pump reuses one buffer: whatever it held before, the page comes out as the allocating form gives
// it.
TEST(PdfDocumentRender, IntoTheCallersBufferWhateverItHeld) {
    TempDir dir;
    WriteFile(dir / "shapes.pdf", MakePagesPdf({{"/MediaBox [0 0 300 200]",
                                                 "0.2 0.6 0.3 rg 20 20 120 80 re f BT /F1 24 Tf 30 150 Td "
                                                 "(Reused) Tj ET"},
                                                {"/MediaBox [0 0 300 200]", ""}}));
    auto document = PdfDocument::Open(dir / "shapes.pdf");
    // Starts as transparent black, which differs from the white paper, so any pixel the renderer
    // leaves alone shows up in the comparison.
    std::vector<std::uint8_t> buffer(150u * 100u * 4u, 0x00);
    // The blank page follows the one with shapes on purpose: remains of the first rendering would
    // show on it. Going back to page 0 checks the other direction.
    for (int page : {0, 1, 0}) {
        SCOPED_TRACE(page);
        document->RenderBgra(page, 150, 100, 1, buffer);
        EXPECT_EQ(buffer, document->RenderBgra(page, 150, 100, 1));
    }
    // Ten bytes can't hold 150 x 100 x 4 = 60000, so the call must refuse the buffer instead of
    // writing past its end.
    std::vector<std::uint8_t> small(10);
    EXPECT_THROW(document->RenderBgra(0, 150, 100, 0, small), ArgumentException);
}

// Takes poppler as the reference for drawn shapes, a rotated page and the first page of typeset
// documents. The two renderers never match bit for bit, hence limits instead of equality.
TEST(PdfDocumentRender, MatchesPopplerAtTheSameSize) {
    TempDir dir;
    WriteFile(dir / "shapes.pdf",
              MakePagesPdf({{"/MediaBox [0 0 300 200]",
                             "0.2 0.6 0.3 rg 20 20 120 80 re f 0.9 0.1 0.1 rg 160 60 100 120 re f "
                             "0 0 0.8 RG 6 w 30 180 m 280 10 l S"},
                            {"/MediaBox [0 0 300 200] /Rotate 90", "1 0.5 0 rg 10 10 100 50 re f"}}));
    std::vector<std::pair<std::filesystem::path, int>> pages{{dir / "shapes.pdf", 0},
                                                             {dir / "shapes.pdf", 1}};
    for (const auto& doc : testing::TypesetManualPdfs()) pages.emplace_back(doc, 0);
    for (const auto& [path, page] : pages) {
        SCOPED_TRACE(path.string() + " page " + std::to_string(page + 1));
        auto document = PdfDocument::Open(path);
        // At 144 dpi, with the pixel size poppler gives the page (it rounds up).
        const PdfPageSize size = document->GetPageSize(page);
        // 144 dpi is two pixels per point. The small amount taken off before rounding up keeps
        // tiny errors in the size from adding a pixel: 300 points stay at 600 pixels even when the
        // size arrives a hair too large.
        const int width = static_cast<int>(std::ceil(size.Width * 2 - 1e-6));
        const int height = static_cast<int>(std::ceil(size.Height * 2 - 1e-6));
        const auto pixels = document->RenderBgra(page, width, height, 0);
        const auto [mean, strong] = DifferenceFromPoppler(path, page, pixels, width, height, 144, dir);
        EXPECT_LT(mean, 4.0);
        EXPECT_LT(strong, 0.02);
        // The measure tells pages apart: a blank bitmap is far further from poppler's page.
        const std::vector<std::uint8_t> blank(pixels.size(), 255);
        const auto [blankMean, blankStrong] =
            DifferenceFromPoppler(path, page, blank, width, height, 144, dir);
        // Guards the limits above: on a nearly empty page even a blank rendering could stay below
        // 4.0, so a blank one must score more than three times worse in both measures.
        EXPECT_GT(blankMean, mean * 3);
        EXPECT_GT(blankStrong, strong * 3);
    }
}

// Saves a plain and an encrypted file in the combinations of options that matter, then asks qpdf
// whether the result is encrypted and whether its structure and text are sound.
TEST(PdfDocumentSave, FullSaveAndSaveWithoutSecurityPassQpdf) {
    TempDir dir;
    const auto plain = WriteTextPdf(dir, "plain.pdf", 3);
    const auto encrypted = dir / "encrypted.pdf";
    ASSERT_EQ(RunTool({"qpdf", "--encrypt", "user", "owner", "256", "--", plain.string(), encrypted.string()})
                  .exitCode,
              0);
    const std::string expectedText = PdfTextOf(plain);
    struct Case {
        std::filesystem::path Source;
        bool RemoveSecurity;
        bool Incremental;
        bool Encrypted;
    };
    // In the last row both options are set: security must be removed even though an incremental
    // save was asked for. The plain file is opened with a password it does not need, which must do
    // no harm.
    for (const Case& c : std::vector<Case>{{plain, false, false, false},
                                           {encrypted, false, false, true},
                                           {encrypted, true, false, false},
                                           {encrypted, true, true, false}}) {
        SCOPED_TRACE(c.Source.filename().string() + (c.RemoveSecurity ? " remove" : "") +
                     (c.Incremental ? " incremental" : ""));
        auto document = PdfDocument::Open(c.Source, std::string("user"));
        const auto out = dir / "out.pdf";
        WriteFile(out, SaveToString(*document, c.RemoveSecurity, c.Incremental));
        const auto encryption = RunTool({"qpdf", "--show-encryption", "--password=user", out.string()});
        // The left side is true when qpdf does not report an unencrypted file, so this compares
        // two yes-or-no answers and catches a mismatch in either direction.
        EXPECT_EQ(encryption.output.find("File is not encrypted") == std::string::npos, c.Encrypted)
            << encryption.output;
        // The remaining checks open the file without a password, so they are for unencrypted
        // results. That they work also shows that no password is asked for any more.
        if (!c.Encrypted) {
            ExpectQpdfAccepts(out);
            EXPECT_EQ(PdfTextOf(out), expectedText);
            EXPECT_EQ(PdfDocument::Open(out)->PageCount(), 3);
        }
    }
}

// A hybrid file: its table marks as free the document information (5) and the font (7), which only the
// cross-reference stream named by XRefStm places in object stream 6, as writers of such files do.
std::string MakeHybridPdf() {
    // The comment line with bytes above 127 marks the file as binary, as the PDF format recommends
    // for files with binary data.
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, std::size_t> offsets;
    const auto object = [&](int number, const std::string& body) {
        // The offset is noted before the object is appended, so the table written later points at
        // the first digit of its number. Objects must therefore be added in one pass, with nothing
        // inserted before them afterwards.
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    const std::string content = "BT /F1 12 Tf 72 720 Td (Hello hybrid) Tj ET";
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(3,
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
           "/Resources << /Font << /F1 7 0 R >> >> >>");
    object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const std::string info = "<< /Title (Hybrid info) /Producer (handmade) >>";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // An object stream begins with pairs of object number and offset, counted from the end of this
    // header. The info text is 47 characters long and a space follows, so the header reads "5 0 7
    // 48 ".
    const std::string header = "5 0 7 " + std::to_string(info.size() + 1) + " ";
    const std::string packed = header + info + " " + font;
    // /First is the header's length, the point where the offsets 0 and 48 start to count.
    object(6, "<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " /Length " +
                  std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream");
    // Taken before the rows are built, because the stream lists its own position in its last row.
    // Nothing may be appended to the file between here and object 8.
    const std::size_t streamAt = out.size();
    std::string rows;
    // One row takes six bytes: the type, a four byte number with the highest byte first, and a
    // last byte. This has to agree with /W [1 4 1] below.
    const auto row = [&](int type, std::size_t field, int last) {
        rows.push_back(static_cast<char>(type));
        for (int shift = 24; shift >= 0; shift -= 8)
            rows.push_back(static_cast<char>((field >> shift) & 0xFF));
        rows.push_back(static_cast<char>(last));
    };
    // Type 2 means stored in an object stream: here stream 6, places 0 and 1. Type 1 is a plain
    // object at a byte offset. /Index [5 1 7 2] assigns the three rows to object 5 and to objects
    // 7 and 8, so their order must stay.
    row(2, 6, 0);
    row(2, 6, 1);
    row(1, streamAt, 0);
    object(8, "<< /Type /XRef /Size 9 /W [1 4 1] /Index [5 1 7 2] /Length " + std::to_string(rows.size()) +
                  " >>\nstream\n" + rows + "\nendstream");
    const std::size_t tableAt = out.size();
    // Each table entry is exactly 20 bytes long, including the space before the line end, because
    // readers jump to an entry by its number. Entry 0 is the head of the free list.
    out += "xref\n0 9\n0000000000 65535 f \n";
    char line[24];
    for (int number = 1; number <= 8; ++number) {
        // Here the table hides the packed objects 5 and 7 and the stream 8 itself. Object 6, which
        // holds the packed ones, stays visible as an ordinary object.
        if (number == 5 || number == 7 || number == 8) {
            out += "0000000000 00000 f \n";
        } else {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[number]);
            out += line;
        }
    }
    // The file's end points to the table, not to the stream. A reader that passes over /XRefStm
    // finds neither the font nor the information, which is what makes the file a useful test.
    out += "trailer\n<< /Size 9 /Root 1 0 R /Info 5 0 R /XRefStm " + std::to_string(streamAt) +
           " >>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
    return out;
}

TEST(PdfDocumentSave, FullSaveOfHybridFileKeepsObjectsStoredOnlyInObjectStreams) {
    TempDir dir;
    const auto source = dir / "hybrid.pdf";
    const std::string original = MakeHybridPdf();
    WriteFile(source, original);
    // Checks the handmade file itself first, so that a slip in it is not taken for a failure of
    // the save.
    ExpectQpdfAccepts(source);
    for (const bool removeSecurity : {false, true}) {
        SCOPED_TRACE(removeSecurity ? "without security" : "full");
        auto document = PdfDocument::Open(source);
        const auto out = dir / "out.pdf";
        WriteFile(out, SaveToString(*document, removeSecurity, false));
        ExpectQpdfAccepts(out);
        // Object 5 is asked for by number, so the information must survive the save and also keep
        // its number.
        const auto info = RunTool({"qpdf", "--show-object=trailer", "--show-object=5", out.string()});
        EXPECT_NE(info.output.find("Hybrid info"), std::string::npos) << info.output;
        const auto fonts = RunTool({"pdffonts", out.string()});
        EXPECT_NE(fonts.output.find("Helvetica"), std::string::npos) << fonts.output;
        EXPECT_EQ(fonts.output.find("Error"), std::string::npos) << fonts.output;
        EXPECT_NE(PdfTextOf(out).find("Hello hybrid"), std::string::npos);
        EXPECT_EQ(PdfDocument::Open(out)->GetInfo().Title, "Hybrid info");
    }
    // Opening and saving elsewhere must leave the source file as it was.
    EXPECT_EQ(ReadFile(source), original);
}

TEST(PdfDocumentSave, IncrementalSaveKeepsTheOriginalAsPrefixAndPassesQpdf) {
    TempDir dir;
    const auto plain = WriteTextPdf(dir, "plain.pdf");
    const auto streams = dir / "streams.pdf";
    // With generated object streams qpdf writes a cross-reference stream instead of a table, so
    // both forms of the file get an update appended.
    ASSERT_EQ(RunTool({"qpdf", "--object-streams=generate", plain.string(), streams.string()}).exitCode, 0);
    // A trailer entry whose text spells the cross-reference stream's own keys: qpdf carries it into its
    // cross-reference stream, and the library into the one it appends.
    testing::PdfBuilder decoy;
    decoy.Add("<< /Type /Catalog /Pages 2 0 R >>");
    decoy.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    decoy.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    // The second argument goes into the trailer. Code that finds /W, /Index or /Length by
    // searching for text instead of parsing would pick up the values inside this string.
    WriteFile(dir / "decoy-plain.pdf",
              decoy.Build(1, "/Note (/W [0 4 1] /Index [0 1] /Length 10 ] >> stream 7 0 obj <<)"));
    const auto decoyStreams = dir / "decoy.pdf";
    ASSERT_EQ(RunTool({"qpdf", "--object-streams=generate", (dir / "decoy-plain.pdf").string(),
                       decoyStreams.string()})
                  .exitCode,
              0);
    std::vector<std::filesystem::path> sources{plain, streams, decoyStreams};
    for (const auto& doc : testing::TypesetManualPdfs()) sources.push_back(doc);
    for (const auto& source : sources) {
        SCOPED_TRACE(source.string());
        const std::string original = ReadFile(source);
        auto document = PdfDocument::Open(source);
        document->GetPageText(0);  // loaded pages may be written again
        const std::string saved = SaveToString(*document, false, true);
        // Must hold before the comparison below: a shorter result can't contain the original, and
        // its size is the clearer failure message.
        ASSERT_GE(saved.size(), original.size());
        EXPECT_EQ(saved.substr(0, original.size()), original);
        WriteFile(dir / "out.pdf", saved);
        // The bytes may be kept and the appended part still be wrong, so the result also has to
        // pass qpdf and give the same text.
        ExpectQpdfAccepts(dir / "out.pdf");
        EXPECT_EQ(PdfTextOf(dir / "out.pdf"), PdfTextOf(source));
    }
}

// Files that PDFium rewrites on an incremental save (bytes before the header, an encrypted file without /ID):
// an incremental save keeps the original bytes as its prefix or fails without writing anything, since signed
// documents depend on those bytes staying as they are.
TEST(PdfDocumentSave, IncrementalSaveNeverRewritesTheOriginalBytes) {
    TempDir dir;
    const auto plain = WriteTextPdf(dir, "plain.pdf");
    const auto prefixed = dir / "prefixed.pdf";
    // The extra line moves everything behind it, so the offsets stored in the file no longer count
    // from its first byte.
    WriteFile(prefixed, "Some mail header bytes before the PDF\n" + ReadFile(plain));
    const auto encrypted = dir / "encrypted.pdf";
    // Without object streams the trailer is written as readable text, which the search for /ID
    // below depends on.
    ASSERT_EQ(RunTool({"qpdf", "--object-streams=disable", "--encrypt", "user", "owner", "256", "--",
                       plain.string(), encrypted.string()})
                  .exitCode,
              0);
    // The key of AES-256 does not depend on /ID, so without it the file still opens everywhere.
    std::string bytes = ReadFile(encrypted);
    const std::size_t id = bytes.find("/ID [");
    ASSERT_NE(id, std::string::npos);
    const std::size_t idEnd = bytes.find(']', id) + 1;
    // Overwritten with the same number of spaces, so no byte after it moves and the offsets in the
    // file stay right.
    bytes.replace(id, idEnd - id, std::string(idEnd - id, ' '));
    const auto withoutId = dir / "without-id.pdf";
    WriteFile(withoutId, bytes);
    const auto check = RunTool({"qpdf", "--password=user", "--check", withoutId.string()});
    ASSERT_TRUE(check.exitCode == 0 || check.exitCode == 3) << check.output;  // 3: only the /ID warning

    // The table's entry for object 3 gives the offset of object 4, which the library notices and mends.
    std::string misplaced = ReadFile(plain);
    // Builds the table entry an object should have: the search includes the line end before its
    // number, so 1 is added to reach the object itself, and the offset is padded to ten digits.
    const auto offsetOf = [&](const std::string& header) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n", misplaced.find(header) + 1);
        return std::string(entry);
    };
    // Both entries are made before the table is changed. Afterwards the entry of object 4 appears
    // twice and that of object 3 not at all.
    const std::string third = offsetOf("\n3 0 obj"), fourth = offsetOf("\n4 0 obj");
    misplaced.replace(misplaced.find(third), third.size(), fourth);
    const auto wrongEntry = dir / "wrong-entry.pdf";
    WriteFile(wrongEntry, misplaced);

    // Collects which files were refused. Without this list the loop would also pass if every file
    // was refused, or none.
    std::vector<std::string> refused;
    for (const auto& [path, password] :
         std::vector<std::pair<std::filesystem::path, std::optional<std::string>>>{
             {prefixed, std::nullopt}, {withoutId, std::string("user")}, {wrongEntry, std::nullopt}}) {
        SCOPED_TRACE(path.filename().string());
        const std::string original = ReadFile(path);
        auto document = PdfDocument::Open(path, password);
        document->GetPageText(0);
        // Kept outside the try block, since after a refusal the test must still see that nothing
        // reached the stream.
        std::ostringstream output;
        try {
            document->Save(output, false, true);
        } catch (const PdfException& failure) {
            EXPECT_EQ(failure.Error(), PdfError::WriteFailed);
            EXPECT_EQ(std::string(failure.what()),
                      "This document cannot be saved as an incremental update without changing its original "
                      "bytes.");
            EXPECT_TRUE(output.str().empty()) << output.str().size() << " bytes written";
            refused.push_back(path.filename().string());
            // A full save still works.
            EXPECT_FALSE(SaveToString(*document, false, false).empty());
            continue;
        }
        const std::string saved = output.str();
        ASSERT_GE(saved.size(), original.size());
        EXPECT_EQ(saved.substr(0, original.size()), original);
    }
    // The library drops the bytes before the header, so that save cannot be incremental.
    EXPECT_EQ(refused, std::vector<std::string>{"prefixed.pdf"});
}

// A document made from nothing has no pages and no file behind it, so Reopen has nothing to open
// and gives null. For such a file the check asks for qpdf's verdict on the syntax and not for a
// clean exit code.
TEST(PdfDocumentSave, CreatedDocumentSavesAsValidEmptyPdf) {
    TempDir dir;
    auto document = PdfDocument::CreateNew();
    EXPECT_EQ(document->PageCount(), 0);
    EXPECT_EQ(document->Reopen(), nullptr);
    WriteFile(dir / "new.pdf", SaveToString(*document, false, false));
    const auto check = RunTool({"qpdf", "--check", (dir / "new.pdf").string()});
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
}

// A stream buffer that refuses every write with its own failure.
class RefusingBuffer : public std::streambuf {
protected:
    // A stream writes blocks through xsputn and may pass single characters to overflow, so both
    // have to fail; otherwise some writes would get through.
    std::streamsize xsputn(const char*, std::streamsize) override { throw IOException("The disk is full."); }
    int_type overflow(int_type) override { throw IOException("The disk is full."); }
};

// By default std::ostream catches what its buffer throws and only sets its bad state. The buffer's
// own text must nevertheless arrive in the PdfException, for both ways of saving.
TEST(PdfDocumentSave, FailingOutputGivesWriteFailedWithTheStreamsMessage) {
    TempDir dir;
    auto document = PdfDocument::Open(WriteTextPdf(dir, "plain.pdf"));
    for (bool incremental : {false, true}) {
        RefusingBuffer buffer;
        std::ostream output(&buffer);
        try {
            document->Save(output, false, incremental);
            ADD_FAILURE() << "saved";
        } catch (const PdfException& failure) {
            EXPECT_EQ(failure.Error(), PdfError::WriteFailed);
            EXPECT_EQ(std::string(failure.what()), "The disk is full.");
        }
    }
    // The document stays usable after a failed save.
    EXPECT_EQ(document->PageCount(), 2);
    EXPECT_FALSE(SaveToString(*document, false, false).empty());
}

// The title is given with blanks around it and must come back trimmed. The first date has an
// offset and the second stops after the day, so both forms pass through the date formatting as
// well.
TEST(PdfDocumentInfo, ReadsMetadataVersionAndPermissions) {
    TempDir dir;
    const auto plain =
        WriteTextPdf(dir, "info.pdf", 1,
                     "<< /Title ( The Title ) /Author (Ann Author) /Subject (Things) /Keywords (a, b) "
                     "/Creator (Hand) /Producer (Test) /CreationDate (D:20240131235958+01'00') "
                     "/ModDate (D:20240201Z) >>");
    PdfDocumentInfo info = PdfDocument::Open(plain)->GetInfo();
    EXPECT_EQ(info.Title, "The Title");
    EXPECT_EQ(info.Author, "Ann Author");
    EXPECT_EQ(info.Subject, "Things");
    EXPECT_EQ(info.Keywords, "a, b");
    EXPECT_EQ(info.Creator, "Hand");
    EXPECT_EQ(info.Producer, "Test");
    EXPECT_EQ(info.CreationDate, "2024-01-31 23:59:58 +01:00");
    EXPECT_EQ(info.ModificationDate, "2024-02-01");
    EXPECT_EQ(info.Version, "1.7");
    EXPECT_FALSE(info.IsEncrypted);
    EXPECT_TRUE(info.CanPrint && info.CanCopy && info.CanModify);
    EXPECT_EQ(info.SignatureCount, 0);
    EXPECT_FALSE(info.HasForm);

    const auto restricted = dir / "restricted.pdf";
    // With an empty user password the file opens without asking, yet it is encrypted and its
    // permissions apply. The owner password would lift them, so it is not used here.
    ASSERT_EQ(RunTool({"qpdf", "--encrypt", "", "owner", "256", "--print=none", "--modify=none",
                       "--extract=n", "--", plain.string(), restricted.string()})
                  .exitCode,
              0);
    info = PdfDocument::Open(restricted)->GetInfo();
    EXPECT_TRUE(info.IsEncrypted);
    EXPECT_FALSE(info.CanPrint);
    EXPECT_FALSE(info.CanModify);
    EXPECT_FALSE(info.CanCopy);
    // The metadata stays readable although copying is forbidden.
    EXPECT_EQ(info.Title, "The Title");
}

TEST(PdfDocumentInfo, UnsignedSignatureFieldIsNotCountedAndFormIsSeen) {
    TempDir dir;
    testing::PdfBuilder pdf;
    // Field 4 is a signature field without a value, a place to sign that nobody has used; field 5
    // is a filled text field. Only a signature field with a value is a signature, so the count
    // must be 0 while the form is still noticed.
    pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /NeedAppearances true >> >>");
    pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>");
    pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /Rect [10 10 110 60] /P 3 0 R >>");
    pdf.Add(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Filled in) /Rect [10 100 200 130] /P 3 0 R "
        "/DA (/Helv 12 Tf 0 g) >>");
    WriteFile(dir / "form.pdf", pdf.Build(1));
    auto document = PdfDocument::Open(dir / "form.pdf");
    const PdfDocumentInfo info = document->GetInfo();
    EXPECT_EQ(info.SignatureCount, 0);
    EXPECT_EQ(document->SignatureCount(), 0);
    EXPECT_TRUE(info.HasForm);
    EXPECT_TRUE(document->HasForm());
    // Form fields are drawn with their values.
    const auto pixels = document->RenderBgra(0, 300, 300, 0);
    // The page has no content of its own, so any pixel that is not white comes from the form
    // fields.
    EXPECT_FALSE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 255; }));
}

TEST(PdfDocumentDates, FormatDateMakesReadableText) {
    // The time appears once hours and minutes are there, with missing seconds taken as 00; an hour
    // alone is dropped. An offset without minutes gets ":00". Text without eight leading digits
    // comes back unchanged, and so does the lower-case "d:" prefix. In the accented case two
    // letters take four bytes: counted as bytes there would be 12, enough for a time, counted as
    // characters just 10.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"D:20240131235958+01'00'", "2024-01-31 23:59:58 +01:00"},
        {"D:20240131235958Z", "2024-01-31 23:59:58 UTC"},
        {"D:20240131235958Z00'00'", "2024-01-31 23:59:58"},
        {"D:202401312359", "2024-01-31 23:59:00"},
        {"D:2024013123", "2024-01-31"},
        {"D:20240131", "2024-01-31"},
        {"20240131", "2024-01-31"},
        {"D:20240131235958-05", "2024-01-31 23:59:58 -05:00"},
        {"D:2024", "D:2024"},
        {"D:2024AB31", "D:2024AB31"},
        {"", ""},
        {"d:20240131", "d:20240131"},
        // Lengths count characters, not bytes.
        {"D:20240131\xC3\xA9\xC3\xA9", "2024-01-31"},
        {"D:20240131235958+\xC3\xA9", "2024-01-31 23:59:58"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(FormatDate(value), expected) << value;
}

TEST(PdfDocumentLifetime, DisposeIsIdempotentAndLaterUseFails) {
    TempDir dir;
    const auto path = WriteTextPdf(dir, "plain.pdf");
    // The file is not encrypted; the password must be ignored here and again when Reopen opens the
    // same file.
    auto document = PdfDocument::Open(path, std::string("unused"));
    auto again = document->Reopen();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->PageCount(), 2);
    // Disposing twice must do nothing the second time. Later calls have to throw instead of
    // reaching into the closed document.
    document->Dispose();
    document->Dispose();
    EXPECT_THROW(document->PageCount(), ObjectDisposedException);
    EXPECT_THROW(document->RenderBgra(0, 10, 10, 0), ObjectDisposedException);
    std::ostringstream out;
    EXPECT_THROW(document->Save(out, false, false), ObjectDisposedException);
    // The reopened document stands on its own, so its pages still load after the first one is
    // gone.
    EXPECT_EQ(again->GetPageText(1), "Page 2 of the sample");
}

}  // namespace
}  // namespace vantle::pdfengine
