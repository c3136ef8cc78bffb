// links: folvary_engine
// Compression at each level next to qpdf's own lossless rewrite (object streams, Flate recompressed) and
// Ghostscript's /ebook preset, on the typeset manuals and on a picture-heavy document made from one of them
// (its pages as 300 dpi JPEG photos put into a PDF by img2pdf). Each run reports the output size and its
// ratio to the input ("ratio") and to the two references ("vs_qpdf", "vs_gs"); the wall time is the time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/process.h"
#include "engine/writing/pdf_security.h"

namespace {

namespace fs = std::filesystem;
using vantle::pdfengine::PdfSecurity;

fs::path Fixture(const char* name) {
    return fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian" / name;
}

fs::path WorkFolder() {
    static const fs::path folder = [] {
        auto path = fs::temp_directory_path() / ("folvary-bench-compression-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

void Run(const std::vector<std::string>& arguments) {
    const auto result = vantle::RunProcess({.arguments = arguments});
    if (!result.Succeeded()) throw std::runtime_error(arguments[0] + " failed: " + result.standardError);
}

// The picture-heavy input, made once: the first eight pages at 300 dpi as JPEG, one picture per page.
fs::path Photos() {
    static const fs::path path = [] {
        const auto prefix = WorkFolder() / "page";
        Run({"pdftoppm", "-jpeg", "-r", "300", "-f", "1", "-l", "8", Fixture("fontconfig-user.pdf").string(),
             prefix.string()});
        std::vector<std::string> arguments{"img2pdf"};
        for (const auto& entry : fs::directory_iterator(WorkFolder()))
            if (entry.path().extension() == ".jpg") arguments.push_back(entry.path().string());
        std::sort(arguments.begin() + 1, arguments.end());
        const auto out = WorkFolder() / "photos.pdf";
        arguments.insert(arguments.end(), {"-o", out.string()});
        Run(arguments);
        return out;
    }();
    return path;
}

fs::path Input(int index) {
    switch (index) {
        case 0:
            return Fixture("fontconfig-user.pdf");
        case 1:
            return Fixture("shared-mime-info-spec.pdf");
        default:
            return Photos();
    }
}

// The references' sizes, measured once per input.
std::map<std::string, double>& ReferenceSizes() {
    static std::map<std::string, double> sizes;
    return sizes;
}

double QpdfSize(const fs::path& input) {
    auto& sizes = ReferenceSizes();
    const std::string key = "qpdf:" + input.string();
    if (!sizes.contains(key)) {
        const auto out = WorkFolder() / "qpdf-reference.pdf";
        Run({"qpdf", input.string(), "--object-streams=generate", "--recompress-flate", "--", out.string()});
        sizes[key] = static_cast<double>(fs::file_size(out));
    }
    return sizes[key];
}

double GhostscriptSize(const fs::path& input) {
    auto& sizes = ReferenceSizes();
    const std::string key = "gs:" + input.string();
    if (!sizes.contains(key)) {
        const auto out = WorkFolder() / "gs-reference.pdf";
        Run({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook",
             "-sOutputFile=" + out.string(), input.string()});
        sizes[key] = static_cast<double>(fs::file_size(out));
    }
    return sizes[key];
}

void Report(benchmark::State& state, const fs::path& input, double size) {
    state.counters["bytes"] = size;
    state.counters["ratio"] = size / static_cast<double>(fs::file_size(input));
    state.counters["vs_qpdf"] = size / QpdfSize(input);
    state.counters["vs_gs"] = size / GhostscriptSize(input);
}

void BM_Compress(benchmark::State& state) {
    const auto input = Input(static_cast<int>(state.range(0)));
    const auto level = static_cast<std::int32_t>(state.range(1));
    const auto out = WorkFolder() / "compressed.pdf";
    std::int64_t size = 0;
    for (auto _ : state) size = PdfSecurity::Compress(input, std::nullopt, out, level, false);
    state.SetLabel(input.filename().string() + " level " + std::to_string(level));
    Report(state, input, static_cast<double>(size));
}
BENCHMARK(BM_Compress)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QpdfReference(benchmark::State& state) {
    const auto input = Input(static_cast<int>(state.range(0)));
    const auto out = WorkFolder() / "qpdf.pdf";
    for (auto _ : state)
        Run({"qpdf", input.string(), "--object-streams=generate", "--recompress-flate", "--", out.string()});
    state.SetLabel(input.filename().string());
    Report(state, input, static_cast<double>(fs::file_size(out)));
}
BENCHMARK(BM_QpdfReference)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GhostscriptEbook(benchmark::State& state) {
    const auto input = Input(static_cast<int>(state.range(0)));
    const auto out = WorkFolder() / "gs.pdf";
    for (auto _ : state)
        Run({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook",
             "-sOutputFile=" + out.string(), input.string()});
    state.SetLabel(input.filename().string());
    Report(state, input, static_cast<double>(fs::file_size(out)));
}
BENCHMARK(BM_GhostscriptEbook)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(WorkFolder(), ignored);
    return 0;
}
