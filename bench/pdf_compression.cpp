// links: folvary_engine
// Compression at each level next to qpdf's own lossless rewrite (object streams, Flate recompressed) and
// Ghostscript's /ebook preset, on the typeset manuals and on a picture-heavy document made from one of them
// (its pages as 300 dpi JPEG photos put into a PDF by img2pdf). Every iteration times the three on the same
// input one right after another, so a busy machine slows them alike: the time is the compression's, and
// "time_vs_qpdf" and "time_vs_gs" are its total time over each reference's. Sizes are reported as "ratio" to
// the input and "vs_qpdf", "vs_gs" to the references' outputs. Every output must pass qpdf --check and keep
// the input's page count, or the run is reported as an error.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/process.h"
#include "engine/operations/pdf_security.h"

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

std::vector<std::string> QpdfReference(const fs::path& input, const fs::path& out) {
    return {"qpdf", input.string(), "--object-streams=generate", "--recompress-flate", "--", out.string()};
}

std::vector<std::string> GhostscriptReference(const fs::path& input, const fs::path& out) {
    return {"gs",
            "-q",
            "-dBATCH",
            "-dNOPAUSE",
            "-dSAFER",
            "-sDEVICE=pdfwrite",
            "-dPDFSETTINGS=/ebook",
            "-sOutputFile=" + out.string(),
            input.string()};
}

template <class Work>
double Seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int PageCount(const fs::path& pdf) {
    const auto result = vantle::RunProcess({.arguments = {"qpdf", "--show-npages", pdf.string()}});
    return result.Succeeded() ? std::atoi(result.standardOutput.c_str()) : -1;
}

// Why an output is unusable: qpdf --check fails on it (warnings included) or its page count differs.
std::string Problem(const fs::path& input, const fs::path& output, const std::string& who) {
    const auto check = vantle::RunProcess({.arguments = {"qpdf", "--check", output.string()}});
    if (!check.Succeeded()) return who + ": qpdf --check: " + check.standardOutput + check.standardError;
    const int expected = PageCount(input), got = PageCount(output);
    if (expected != got)
        return who + ": " + std::to_string(got) + " pages instead of " + std::to_string(expected);
    return {};
}

void BM_Compress(benchmark::State& state) {
    const auto input = Input(static_cast<int>(state.range(0)));
    const auto level = static_cast<std::int32_t>(state.range(1));
    const auto out = WorkFolder() / "compressed.pdf";
    const auto qpdfOut = WorkFolder() / "qpdf.pdf";
    const auto gsOut = WorkFolder() / "gs.pdf";
    std::int64_t size = 0;
    double ours = 0, qpdf = 0, gs = 0;
    for (auto _ : state) {
        const double seconds =
            Seconds([&] { size = PdfSecurity::Compress(input, std::nullopt, out, level, false); });
        state.SetIterationTime(seconds);
        ours += seconds;
        qpdf += Seconds([&] { Run(QpdfReference(input, qpdfOut)); });
        gs += Seconds([&] { Run(GhostscriptReference(input, gsOut)); });
    }
    state.SetLabel(input.filename().string() + " level " + std::to_string(level));
    for (const auto& [output, who] : {std::pair{out, std::string("compressed")},
                                      {qpdfOut, std::string("qpdf")},
                                      {gsOut, std::string("gs")}}) {
        if (const std::string problem = Problem(input, output, who); !problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    const double bytes = static_cast<double>(size);
    state.counters["bytes"] = bytes;
    state.counters["ratio"] = bytes / static_cast<double>(fs::file_size(input));
    state.counters["vs_qpdf"] = bytes / static_cast<double>(fs::file_size(qpdfOut));
    state.counters["vs_gs"] = bytes / static_cast<double>(fs::file_size(gsOut));
    state.counters["time_vs_qpdf"] = ours / qpdf;
    state.counters["time_vs_gs"] = ours / gs;
    state.counters["qpdf_ms"] = 1000 * qpdf / static_cast<double>(state.iterations());
    state.counters["gs_ms"] = 1000 * gs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Compress)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(WorkFolder(), ignored);
    return 0;
}
