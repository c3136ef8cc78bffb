// links: folvary_engine
// Page render (150 dpi) and page text with character boxes through the engine, next to the same work done by
// calling PDFium directly in the same process, on real multi-page documents: two manuals typeset by pdfTeX
// (kept in tests/fixtures/third_party), the first re-made by cairo (pdftocairo), a scan with a recognised
// text layer (pdftoppm pages through tesseract), and all of them concatenated by qpdf. Each page is done both
// ways back to back, alternating which goes first, so that a busy machine slows both alike; a benchmark
// reports the sum of per-page medians each way and the engine's throughput as a share of direct PDFium
// ("of_raw").
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/process.h"
#include "engine/native/pdfium_types.h"
#include "engine/pdf_document.h"

namespace {

using namespace vantle::pdfengine;
using namespace vantle::pdfengine::native;
namespace fs = std::filesystem;

constexpr double kDpi = 150;

void Run(std::vector<std::string> arguments) {
    vantle::ProcessOptions options;
    options.arguments = std::move(arguments);
    auto result = vantle::RunProcess(options);
    if (!result.Succeeded())
        throw std::runtime_error(options.arguments[0] + " failed: " + result.standardError);
}

fs::path Fixture(const std::string& name) {
    return fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian" / name;
}

fs::path WorkFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "folvary-bench-engine";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// The documents, made once per folder (delete it to make them again).
std::vector<std::pair<std::string, fs::path>> Documents() {
    const fs::path work = WorkFolder();
    const fs::path fontconfig = Fixture("fontconfig-user.pdf");
    const fs::path mime = Fixture("shared-mime-info-spec.pdf");
    const fs::path cairo = work / "cairo.pdf";
    if (!fs::exists(cairo)) Run({"pdftocairo", "-pdf", fontconfig.string(), cairo.string()});
    const fs::path scan = work / "scan.pdf";
    if (!fs::exists(scan)) {
        // Six pages scanned in grey at 150 dpi, each made a PDF page with its text layer by tesseract.
        Run({"pdftoppm", "-r", "150", "-gray", "-png", "-f", "1", "-l", "6", mime.string(),
             (work / "scan").string()});
        std::vector<fs::path> images;
        for (const auto& entry : fs::directory_iterator(work))
            if (entry.path().extension() == ".png") images.push_back(entry.path());
        std::sort(images.begin(), images.end());
        std::vector<std::string> join{"qpdf", "--empty", "--pages"};
        for (const fs::path& image : images) {
            const fs::path page = fs::path(image).replace_extension();
            Run({"tesseract", image.string(), page.string(), "-l", "eng", "pdf"});
            join.push_back(page.string() + ".pdf");
        }
        join.push_back("--");
        join.push_back(scan.string());
        Run(join);
    }
    const fs::path all = work / "concatenated.pdf";
    if (!fs::exists(all))
        Run({"qpdf", "--empty", "--pages", fontconfig.string(), mime.string(), cairo.string(), scan.string(),
             "--", all.string()});
    return {{"pdftex-fontconfig", fontconfig},
            {"pdftex-mime", mime},
            {"cairo", cairo},
            {"scan", scan},
            {"qpdf-concatenated", all}};
}

// PDFium's entry points, looked up directly from the library the engine loaded.
struct Direct {
    DocumentHandle (*LoadDocument)(const char*, const char*);
    void (*CloseDocument)(DocumentHandle);
    int (*PageCount)(DocumentHandle);
    int (*PageSize)(DocumentHandle, int, SizeF*);
    PageHandle (*LoadPage)(DocumentHandle, int);
    void (*ClosePage)(PageHandle);
    BitmapHandle (*Create)(int, int, int);
    BitmapHandle (*CreateEx)(int, int, int, void*, int);
    int (*FillRect)(BitmapHandle, int, int, int, int, unsigned long);
    void (*Render)(BitmapHandle, PageHandle, int, int, int, int, int, int);
    void* (*Buffer)(BitmapHandle);
    void (*Destroy)(BitmapHandle);
    TextPageHandle (*TextLoad)(PageHandle);
    void (*TextClose)(TextPageHandle);
    int (*CountChars)(TextPageHandle);
    int (*GetText)(TextPageHandle, int, int, char16_t*);
    int (*LooseBox)(TextPageHandle, int, RectF*);

    static const Direct& Get() {
        static const Direct direct = [] {
            PdfDocument::CreateNew();  // the engine has loaded and initialised the library by now
            void* library =
                dlopen((fs::read_symlink("/proc/self/exe").parent_path() / "libpdfium.so").c_str(),
                       RTLD_NOW | RTLD_NOLOAD);
            if (library == nullptr) library = dlopen("libpdfium.so", RTLD_NOW | RTLD_NOLOAD);
            if (library == nullptr) throw std::runtime_error("libpdfium.so is not loaded");
            const auto find = [library](auto& target, const char* name) {
                target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(dlsym(library, name));
                if (target == nullptr) throw std::runtime_error(std::string("no ") + name);
            };
            Direct d{};
            find(d.LoadDocument, "FPDF_LoadDocument");
            find(d.CloseDocument, "FPDF_CloseDocument");
            find(d.PageCount, "FPDF_GetPageCount");
            find(d.PageSize, "FPDF_GetPageSizeByIndexF");
            find(d.LoadPage, "FPDF_LoadPage");
            find(d.ClosePage, "FPDF_ClosePage");
            find(d.Create, "FPDFBitmap_Create");
            find(d.CreateEx, "FPDFBitmap_CreateEx");
            find(d.FillRect, "FPDFBitmap_FillRect");
            find(d.Render, "FPDF_RenderPageBitmap");
            find(d.Buffer, "FPDFBitmap_GetBuffer");
            find(d.Destroy, "FPDFBitmap_Destroy");
            find(d.TextLoad, "FPDFText_LoadPage");
            find(d.TextClose, "FPDFText_ClosePage");
            find(d.CountChars, "FPDFText_CountChars");
            find(d.GetText, "FPDFText_GetText");
            find(d.LooseBox, "FPDFText_GetLooseCharBox");
            return d;
        }();
        return direct;
    }
};

// One document opened both ways, with its pages' pixel sizes at 150 dpi.
struct Subject {
    std::unique_ptr<PdfDocument> Engine;
    DocumentHandle Raw = nullptr;
    std::vector<std::pair<int, int>> Pixels;
    std::vector<std::uint8_t> Buffer;  // the reused caller's buffer, large enough for every page
    PdfPageText Text;                  // the reused record of page text
};

Subject Open(const fs::path& path) {
    const Direct& d = Direct::Get();
    Subject subject;
    subject.Engine = PdfDocument::Open(path);
    subject.Raw = d.LoadDocument(path.c_str(), nullptr);
    if (subject.Raw == nullptr) throw std::runtime_error("PDFium cannot open " + path.string());
    for (const PdfPageSize& size : subject.Engine->GetPageSizes()) {
        subject.Pixels.emplace_back(static_cast<int>(std::lround(size.Width * kDpi / 72)),
                                    static_cast<int>(std::lround(size.Height * kDpi / 72)));
    }
    std::size_t largest = 0;
    for (auto [width, height] : subject.Pixels)
        largest = std::max(largest, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    subject.Buffer.resize(largest);
    return subject;
}

// The two ways of one piece of work on one page.
struct Ways {
    std::function<void(Subject&, int)> Engine;
    std::function<void(Subject&, int)> Raw;
};

void RenderNewBufferEngine(Subject& s, int page) {
    auto [width, height] = s.Pixels[static_cast<std::size_t>(page)];
    auto pixels = s.Engine->RenderBgra(page, width, height, 0);
    benchmark::DoNotOptimize(pixels.data());
}

// What a program calling PDFium directly does for one page image of its own.
void RenderNewBufferRaw(Subject& s, int page) {
    const Direct& d = Direct::Get();
    auto [width, height] = s.Pixels[static_cast<std::size_t>(page)];
    PageHandle loaded = d.LoadPage(s.Raw, page);
    BitmapHandle bitmap = d.Create(width, height, 1);
    d.FillRect(bitmap, 0, 0, width, height, 0xFFFFFFFFul);
    d.Render(bitmap, loaded, 0, 0, width, height, 0, RenderAnnotations);
    benchmark::DoNotOptimize(d.Buffer(bitmap));
    d.Destroy(bitmap);
    d.ClosePage(loaded);
}

void RenderReusedBufferEngine(Subject& s, int page) {
    auto [width, height] = s.Pixels[static_cast<std::size_t>(page)];
    s.Engine->RenderBgra(page, width, height, 0,
                         std::span(s.Buffer.data(), static_cast<std::size_t>(width) * height * 4));
    benchmark::DoNotOptimize(s.Buffer.data());
}

void RenderReusedBufferRaw(Subject& s, int page) {
    const Direct& d = Direct::Get();
    auto [width, height] = s.Pixels[static_cast<std::size_t>(page)];
    PageHandle loaded = d.LoadPage(s.Raw, page);
    BitmapHandle bitmap = d.CreateEx(width, height, BitmapBgra, s.Buffer.data(), width * 4);
    d.FillRect(bitmap, 0, 0, width, height, 0xFFFFFFFFul);
    d.Render(bitmap, loaded, 0, 0, width, height, 0, RenderAnnotations);
    d.Destroy(bitmap);
    d.ClosePage(loaded);
    benchmark::DoNotOptimize(s.Buffer.data());
}

void TextNewRecordEngine(Subject& s, int page) {
    PdfPageText text = s.Engine->GetPageCharacters(page);
    benchmark::DoNotOptimize(text.Boxes.data());
}

void TextReusedRecordEngine(Subject& s, int page) {
    s.Engine->GetPageCharacters(page, s.Text);
    benchmark::DoNotOptimize(s.Text.Boxes.data());
}

// The same information straight from the library, kept in its own forms (UTF-16 text, float boxes).
void TextRaw(Subject& s, int page) {
    const Direct& d = Direct::Get();
    PageHandle loaded = d.LoadPage(s.Raw, page);
    TextPageHandle textPage = d.TextLoad(loaded);
    const int count = d.CountChars(textPage);
    std::u16string units(static_cast<std::size_t>(std::max(count, 0)) + 1, u'\0');
    d.GetText(textPage, 0, count, units.data());
    std::vector<RectF> boxes(static_cast<std::size_t>(std::max(count, 0)));
    for (int index = 0; index < count; ++index)
        d.LooseBox(textPage, index, &boxes[static_cast<std::size_t>(index)]);
    d.TextClose(textPage);
    d.ClosePage(loaded);
    benchmark::DoNotOptimize(units.data());
    benchmark::DoNotOptimize(boxes.data());
}

void Paired(benchmark::State& state, const fs::path& path, const Ways& ways) {
    Subject subject = Open(path);
    const int pages = static_cast<int>(subject.Pixels.size());
    // Warm up both documents: fonts and shared resources are loaded on first use and cached.
    for (int page = 0; page < pages; ++page) {
        ways.Engine(subject, page);
        ways.Raw(subject, page);
    }
    std::vector<std::vector<double>> engineTimes(static_cast<std::size_t>(pages));
    std::vector<std::vector<double>> rawTimes(static_cast<std::size_t>(pages));
    // The thread's own CPU time: both ways run on this thread alone, and time spent waiting while other
    // processes have the CPU would otherwise swamp differences of a few per cent on a shared machine.
    const auto cpuMicroseconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    };
    const auto timed = [&](const std::function<void(Subject&, int)>& work, int page) {
        const double start = cpuMicroseconds();
        work(subject, page);
        return cpuMicroseconds() - start;
    };
    std::size_t round = 0;
    for (auto _ : state) {
        const int page = static_cast<int>(round % static_cast<std::size_t>(pages));
        auto& engine = engineTimes[static_cast<std::size_t>(page)];
        auto& raw = rawTimes[static_cast<std::size_t>(page)];
        if ((round / static_cast<std::size_t>(pages)) % 2 == 0) {
            engine.push_back(timed(ways.Engine, page));
            raw.push_back(timed(ways.Raw, page));
        } else {
            raw.push_back(timed(ways.Raw, page));
            engine.push_back(timed(ways.Engine, page));
        }
        ++round;
    }
    const auto total = [](std::vector<std::vector<double>>& times) {
        double sum = 0;
        for (auto& ofPage : times) {
            if (ofPage.empty()) continue;
            std::nth_element(ofPage.begin(), ofPage.begin() + ofPage.size() / 2, ofPage.end());
            sum += ofPage[ofPage.size() / 2];
        }
        return sum;
    };
    const double engineTotal = total(engineTimes);
    const double rawTotal = total(rawTimes);
    state.counters["pages"] = pages;
    state.counters["engine_ms_per_pass"] = engineTotal / 1000;
    state.counters["raw_ms_per_pass"] = rawTotal / 1000;
    state.counters["of_raw"] = engineTotal > 0 ? rawTotal / engineTotal : 0;
    Direct::Get().CloseDocument(subject.Raw);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::pair<std::string, Ways>> works{
        {"RenderNewBuffer", {RenderNewBufferEngine, RenderNewBufferRaw}},
        {"RenderReusedBuffer", {RenderReusedBufferEngine, RenderReusedBufferRaw}},
        {"PageTextWithBoxes", {TextNewRecordEngine, TextRaw}},
        {"PageTextWithBoxesReusedRecord", {TextReusedRecordEngine, TextRaw}},
    };
    for (const auto& [document, path] : Documents()) {
        const int pages = PdfDocument::Open(path)->PageCount();
        for (const auto& [work, ways] : works) {
            // Text is quick: more rounds for the same time.
            const int rounds = work.starts_with("Render") ? 8 : 30;
            benchmark::RegisterBenchmark((work + "/" + document).c_str(),
                                         [path, ways](benchmark::State& state) { Paired(state, path, ways); })
                ->Iterations(pages * rounds)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
