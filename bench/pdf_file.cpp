// links: folvary_engine
// Opening a large file made by qpdf (many pages, object streams) and resolving every object in it, with and
// without encryption. The file is made at run time from a hand-written one-page document.
#include "engine/writing/pdf_file.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/process.h"

namespace {

using vantle::pdfengine::As;
using vantle::pdfengine::PdfBytes;
using vantle::pdfengine::PdfFile;
using vantle::pdfengine::PdfStream;

// The hand-written file holds 3 shared objects plus 2 per page, so 20000 pages give 40003 objects
// numbered from 1.
const int kPages = 20000;

// Throws when the program fails, which matters inside Folder(): an exception leaves its static
// folder uninitialized, so no benchmark goes on with a missing file.
void Run(std::vector<std::string> arguments) {
    vantle::ProcessOptions options;
    options.arguments = std::move(arguments);
    auto result = vantle::RunProcess(options);
    if (!result.Succeeded())
        throw std::runtime_error(options.arguments[0] + " failed: " + result.standardError);
}

PdfBytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return PdfBytes(std::istreambuf_iterator<char>(in), {});
}

// kPages pages, each with its own content stream, written by hand with a table and then rewritten by qpdf
// with object streams (and once more with AES-256), so that the reader meets qpdf's own output.
const std::filesystem::path& Folder() {
    // The lambda runs on the first call only, and later callers get the same path. The process id
    // in the name keeps two runs at the same time out of each other's files.
    static std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("folvary-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // Position i holds object number i + 1: the catalog is 1, the page tree 2 and the font 3.
        // The page tree stays empty here because its Kids list is known only after the loop.
        std::vector<std::string> objects = {"<</Type /Catalog/Pages 2 0 R>>", "",
                                            "<</Type /Font/Subtype /Type1"
                                            "/BaseFont /Helvetica>>"};
        std::string kids;
        for (int page = 0; page < kPages; ++page) {
            // The page takes the next free number and its content stream the one after, so the two
            // push_back calls must stay in this order. Page 0 becomes object 4 with content 5,
            // page 1 object 6 with content 7.
            int pageNumber = static_cast<int>(objects.size()) + 1;
            std::string content;
            for (int line = 0; line < 8; ++line)
                content += "BT /F1 12 Tf 72 " + std::to_string(700 - 20 * line) + " Td (Page " +
                           std::to_string(page) + ", line " + std::to_string(line) +
                           " of the benchmark document) Tj ET\n";
            objects.push_back("<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents " +
                              std::to_string(pageNumber + 1) + " 0 R/Resources <</Font <</F1 3 0 R>>>>>>");
            // Length counts the content alone; the line break before endstream is not part of it.
            objects.push_back("<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content +
                              "\nendstream");
            kids += std::to_string(pageNumber) + " 0 R ";
        }
        objects[1] = "<</Type /Pages/Kids [" + kids + "]/Count " + std::to_string(kPages) + ">>";
        std::string out = "%PDF-1.7\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // Taken before the object is appended, so it is the byte at which "N 0 obj" begins, as
            // the cross-reference table needs.
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        std::size_t xref = out.size();
        // The count is one more than the objects because entry 0 heads the list of free objects.
        // Each entry must be exactly 20 bytes: 10 digits, a space, 5 digits, a space, a letter and
        // the two-byte line end.
        out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
        char entry[32];
        for (auto offset : offsets) {
            std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
            out += entry;
        }
        out += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before qpdf reads it. Binary mode keeps the recorded offsets true.
        std::ofstream(dir / "hand.pdf", std::ios::binary) << out;
        Run({"qpdf", (dir / "hand.pdf").string(), "--object-streams=generate", (dir / "large.pdf").string()});
        // Encrypting large.pdf itself gives both benchmarks the same pages. The user password here
        // must match the one passed to the objstm_aes256 benchmark.
        Run({"qpdf", (dir / "large.pdf").string(), "--encrypt", "user", "owner", "256", "--",
             (dir / "large-aes256.pdf").string()});
        std::filesystem::remove(dir / "hand.pdf");
        return dir;
    }();
    return folder;
}

// The bytes are read once, before timing. Each iteration builds a new PdfFile over them, so
// opening and, for the encrypted file, the password work are timed along with resolving.
void OpenAndResolveEverything(benchmark::State& state, const char* name,
                              std::optional<std::string> password) {
    auto data = std::make_shared<const PdfBytes>(ReadAll(Folder() / name));
    std::size_t objects = 0;
    for (auto _ : state) {
        PdfFile file(data, password);
        objects = 0;
        // Starts at 1 because object 0 is the free-list head and never a real object.
        for (std::int32_t number = 1; number < file.Size(); ++number) {
            auto object = file.Get(number);
            if (auto stream = As<PdfStream>(object)) benchmark::DoNotOptimize(file.Decode(*stream));
            ++objects;
        }
        benchmark::DoNotOptimize(file.PageReferences());
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["MiB"] = static_cast<double>(data->size()) / (1 << 20);
    // The objects variable is reset in each iteration and holds one pass, hence the multiplication
    // by the iterations before the library divides by time.
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(objects) * state.iterations(), benchmark::Counter::kIsRate);
}

// The same file as the objstm benchmark without touching its objects, so the gap between the two
// is the cost of resolving, decoding and listing the pages.
void OpenOnly(benchmark::State& state) {
    auto data = std::make_shared<const PdfBytes>(ReadAll(Folder() / "large.pdf"));
    for (auto _ : state) {
        PdfFile file(data, std::nullopt);
        benchmark::DoNotOptimize(file.Size());
    }
}

BENCHMARK_CAPTURE(OpenAndResolveEverything, objstm, "large.pdf", std::nullopt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndResolveEverything, objstm_aes256, "large-aes256.pdf", std::string("user"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OpenOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the generated folder can be removed once the last
// benchmark has read from it.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
