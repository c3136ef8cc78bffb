// links: folvary_engine
// Text recognition of four pages of a typeset manual (the Debian fontconfig user manual kept among the test
// files) at 300 dpi: pages per second and the share of the pages' own words found. Three runs on the same
// pages: the OCR runner (pages rendered by the engine, GateSlots pages at once, one OpenMP thread each, text,
// word table and text-only PDF written); the installed tesseract on the same page images like for like (the
// same thread limit, as many pages at once, the same outputs), which shows what the runner adds; and
// tesseract as a user runs it (its default threads, one page after another, text only), which shows what the
// runner's way of running it gains. Needs tesseract and its English model (tools/packages.txt).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "common/byte_stream.h"
#include "common/private_temp_folder.h"
#include "common/process.h"
#include "engine/ocr/pdf_ocr_runner.h"
#include "engine/pdf_document.h"

namespace {

using namespace vantle;
using namespace vantle::pdfengine;
namespace fs = std::filesystem;

constexpr int Pages = 4;
constexpr int Dpi = 300;

class LocalSteps : public TesseractRunSteps {
public:
    LocalSteps(PdfDocument& document, fs::path executable, fs::path models)
        : TesseractRunSteps(std::move(executable), std::move(models)), document_(document) {}
    std::int32_t PageCount() override {
        std::lock_guard guard(lock_);
        return document_.PageCount();
    }
    std::string PageText(std::int32_t page) override {
        std::lock_guard guard(lock_);
        return document_.GetPageText(page);
    }
    PdfPageSize PageSize(std::int32_t page) override {
        std::lock_guard guard(lock_);
        return document_.GetPageSize(page);
    }
    std::vector<std::uint8_t> Render(std::int32_t page, std::int32_t width, std::int32_t height,
                                     std::stop_token) override {
        std::lock_guard guard(lock_);
        return document_.RenderBgra(page, width, height, 0);
    }

private:
    PdfDocument& document_;
    std::mutex lock_;
};

std::multiset<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::multiset<std::string> words;
    for (std::string word; in >> word;) words.insert(word);
    return words;
}

// The share of the source's words (with repeats) that the recognized text holds.
double Found(const std::string& source, const std::string& recognized) {
    auto found = Words(recognized);
    const auto expected = Words(source);
    std::size_t matched = 0;
    for (const auto& word : expected)
        if (auto it = found.find(word); it != found.end()) {
            ++matched;
            found.erase(it);
        }
    return expected.empty() ? 0 : static_cast<double>(matched) / static_cast<double>(expected.size());
}

struct Setup {
    std::unique_ptr<PdfDocument> document = PdfDocument::Open(
        fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian/fontconfig-user.pdf");
    fs::path executable = TesseractOcr::Locate(std::nullopt).value_or("tesseract");
    PrivateTempFolder work{"folvary-bench-ocr"};
    fs::path models = work / "tessdata";
    std::string source;
    Setup() {
        TesseractOcr::PrepareModels(executable, models, {"eng"});
        for (int page = 0; page < Pages; ++page) source += document->GetPageText(page) + "\n";
    }
};

void BM_Runner(benchmark::State& state) {
    Setup setup;
    LocalSteps steps(*setup.document, setup.executable, setup.models);
    OcrRunRequest request{{}, {{"eng"}, Dpi, 3}, true};
    for (int page = 0; page < Pages; ++page) request.Pages.push_back(page);
    std::string text;
    for (auto _ : state) text = PdfOcrRunner::Run(steps, request).Text();
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(Pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["words found"] = Found(setup.source, text);
}

// The pages as the runner hands them to tesseract: grey PNGs at the run's resolution, made once.
std::vector<fs::path> PageImages(Setup& setup) {
    std::vector<fs::path> images;
    for (int page = 0; page < Pages; ++page) {
        const PdfPageSize size = setup.document->GetPageSize(page);
        const int width = PdfOcrRunner::Pixels(Dpi, size.Width),
                  height = PdfOcrRunner::Pixels(Dpi, size.Height);
        const auto png =
            TesseractOcr::ToPng(setup.document->RenderBgra(page, width, height, 0), width, height);
        images.push_back(setup.work / ("page" + std::to_string(page) + ".png"));
        auto output = FileOutputStream::Create(images.back());
        output.Write(png.data(), png.size());
        output.Close();
    }
    return images;
}

std::vector<std::string> TesseractArguments(const Setup& setup, const fs::path& image,
                                            const fs::path& output) {
    return {setup.executable.string(),
            image.string(),
            output.string(),
            "--tessdata-dir",
            setup.models.string(),
            "-l",
            "eng",
            "--dpi",
            std::to_string(Dpi),
            "--psm",
            "3"};
}

// Like for like: the runner's thread limit, as many pages at once as its gate lets through, and the same
// outputs (text, word table, text-only PDF); only the engine's rendering is left out.
void BM_TesseractLikeTheRunner(benchmark::State& state) {
    Setup setup;
    const auto images = PageImages(setup);
    const auto slots = static_cast<std::size_t>(PdfOcrRunner::GateSlots(std::thread::hardware_concurrency()));
    std::vector<std::string> texts(images.size());
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t page; (page = next++) < images.size();) {
                const fs::path output = setup.work / ("like" + std::to_string(page));
                auto arguments = TesseractArguments(setup, images[page], output);
                arguments.insert(arguments.end(),
                                 {"-c", "textonly_pdf=1", "-c", "tessedit_create_pdf=1", "-c",
                                  "tessedit_create_txt=1", "-c", "tessedit_create_tsv=1"});
                RunProcess(
                    {.arguments = arguments,
                     .environmentChanges = {{"OMP_THREAD_LIMIT", "1"}, {"TESSDATA_PREFIX", std::nullopt}}});
                fs::path text = output;
                text += ".txt";
                texts[page] = ReadAllBytes(text);
            }
        };
        std::vector<std::jthread> gate;
        for (std::size_t slot = 1; slot < std::min(slots, images.size()); ++slot) gate.emplace_back(work);
        work();
    }
    std::string text;
    for (const auto& page : texts) text += page + "\n";
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(Pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["slots"] = static_cast<double>(slots);
    state.counters["words found"] = Found(setup.source, text);
}

// As a user runs it: tesseract's own threads, one page after another, the text to standard output.
void BM_TesseractAsAUserRunsIt(benchmark::State& state) {
    Setup setup;
    const auto images = PageImages(setup);
    std::string text;
    for (auto _ : state) {
        text.clear();
        for (const auto& image : images)
            text += RunProcess({.arguments = TesseractArguments(setup, image, "stdout")}).standardOutput;
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(Pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["words found"] = Found(setup.source, text);
}

BENCHMARK(BM_Runner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TesseractLikeTheRunner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TesseractAsAUserRunsIt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
