// links: folvary_engine
// Page render and page text throughput of the engine next to the same work done by calling PDFium directly
// (no lock, no checks), on one multi-page document opened once. The difference is the binding's own cost.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/utf.h"
#include "engine/native/pdfium.h"
#include "engine/pdf_document.h"

namespace {

using namespace vantle::pdfengine;
using namespace vantle::pdfengine::native;

constexpr int kWidth = 612;
constexpr int kHeight = 792;

// A multi-page document: Debian's fontconfig user manual (15 pages of typeset text), kept with the tests.
std::filesystem::path SampleDocument() {
    return std::filesystem::path(FOLVARY_SOURCE_DIR) /
           "tests/fixtures/third_party/debian/fontconfig-user.pdf";
}

PdfDocument& Document() {
    static std::unique_ptr<PdfDocument> document = [] {
        auto opened = PdfDocument::Open(SampleDocument());
        // Warm up: fonts and shared resources are loaded on first use and cached by the document.
        for (int page = 0; page < opened->PageCount(); ++page) {
            opened->RenderBgra(page, kWidth, kHeight, 0);
            opened->GetPageCharacters(page);
        }
        return opened;
    }();
    return *document;
}

struct Direct;
void RenderPageDirectly(const Direct& d, DocumentHandle handle, int page);
void TextPageDirectly(const Direct& d, DocumentHandle handle, int page);

// PDFium's entry points, looked up directly from the library the binding loaded.
struct Direct {
    PageHandle (*LoadPage)(DocumentHandle, int);
    void (*ClosePage)(PageHandle);
    BitmapHandle (*CreateEx)(int, int, int, void*, int);
    int (*FillRect)(BitmapHandle, int, int, int, int, unsigned long);
    void (*Render)(BitmapHandle, PageHandle, int, int, int, int, int, int);
    void (*Destroy)(BitmapHandle);
    TextPageHandle (*TextLoad)(PageHandle);
    void (*TextClose)(TextPageHandle);
    int (*CountChars)(TextPageHandle);
    int (*GetText)(TextPageHandle, int, int, char16_t*);
    int (*LooseBox)(TextPageHandle, int, RectF*);
    // The same document, opened by the library directly.
    DocumentHandle RawDocument;

    static const Direct& Get() {
        static const Direct direct = [] {
            Document();  // the binding has loaded the library by now
            void* library = dlopen("libpdfium.so", RTLD_NOW | RTLD_NOLOAD);
            if (library == nullptr) {
                const auto beside =
                    std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libpdfium.so";
                library = dlopen(beside.c_str(), RTLD_NOW | RTLD_NOLOAD);
            }
            const auto find = [library](const char* name) { return dlsym(library, name); };
            Direct d{};
            d.LoadPage = reinterpret_cast<decltype(d.LoadPage)>(find("FPDF_LoadPage"));
            d.ClosePage = reinterpret_cast<decltype(d.ClosePage)>(find("FPDF_ClosePage"));
            d.CreateEx = reinterpret_cast<decltype(d.CreateEx)>(find("FPDFBitmap_CreateEx"));
            d.FillRect = reinterpret_cast<decltype(d.FillRect)>(find("FPDFBitmap_FillRect"));
            d.Render = reinterpret_cast<decltype(d.Render)>(find("FPDF_RenderPageBitmap"));
            d.Destroy = reinterpret_cast<decltype(d.Destroy)>(find("FPDFBitmap_Destroy"));
            d.TextLoad = reinterpret_cast<decltype(d.TextLoad)>(find("FPDFText_LoadPage"));
            d.TextClose = reinterpret_cast<decltype(d.TextClose)>(find("FPDFText_ClosePage"));
            d.CountChars = reinterpret_cast<decltype(d.CountChars)>(find("FPDFText_CountChars"));
            d.GetText = reinterpret_cast<decltype(d.GetText)>(find("FPDFText_GetText"));
            d.LooseBox = reinterpret_cast<decltype(d.LooseBox)>(find("FPDFText_GetLooseCharBox"));
            const auto load =
                reinterpret_cast<DocumentHandle (*)(const char*, const char*)>(find("FPDF_LoadDocument"));
            d.RawDocument = load(SampleDocument().c_str(), nullptr);
            for (int page = 0; page < Document().PageCount(); ++page) {
                RenderPageDirectly(d, d.RawDocument, page);
                TextPageDirectly(d, d.RawDocument, page);
            }
            return d;
        }();
        return direct;
    }
};

void RenderPageThroughEngine(PdfDocument& document, int page) {
    auto pixels = document.RenderBgra(page, kWidth, kHeight, 0);
    benchmark::DoNotOptimize(pixels.data());
}

void RenderPageDirectly(const Direct& d, DocumentHandle handle, int page) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    PageHandle loaded = d.LoadPage(handle, page);
    BitmapHandle bitmap = d.CreateEx(kWidth, kHeight, BitmapBgra, pixels.data(), kWidth * 4);
    d.FillRect(bitmap, 0, 0, kWidth, kHeight, 0xFFFFFFFFul);
    d.Render(bitmap, loaded, 0, 0, kWidth, kHeight, 0, RenderAnnotations);
    d.Destroy(bitmap);
    d.ClosePage(loaded);
    benchmark::DoNotOptimize(pixels.data());
}

void TextPageThroughEngine(PdfDocument& document, int page) {
    PdfPageText text = document.GetPageCharacters(page);
    benchmark::DoNotOptimize(text.Boxes.data());
}

// The same record built from direct calls: text as UTF-8 and one box per character.
void TextPageDirectly(const Direct& d, DocumentHandle handle, int page) {
    PageHandle loaded = d.LoadPage(handle, page);
    TextPageHandle textPage = d.TextLoad(loaded);
    const int count = d.CountChars(textPage);
    std::u16string units(static_cast<std::size_t>(count) + 1, u'\0');
    d.GetText(textPage, 0, count, units.data());
    units.resize(static_cast<std::size_t>(count));
    PdfPageText text;
    text.Text = vantle::Utf16ToUtf8(units);
    text.Boxes.reserve(units.size());
    for (int index = 0; index < count; ++index) {
        RectF rect{};
        PdfRect box{};
        if (d.LooseBox(textPage, index, &rect) && rect.Right > rect.Left) {
            box = {rect.Left, std::min(rect.Bottom, rect.Top), rect.Right, std::max(rect.Bottom, rect.Top)};
        }
        text.Boxes.push_back(box);
    }
    d.TextClose(textPage);
    d.ClosePage(loaded);
    benchmark::DoNotOptimize(text.Boxes.data());
}

// One page per iteration, through the engine or straight into the library, cycling through the document.
template <bool Engine>
void PerPage(benchmark::State& state, void (*engineWay)(PdfDocument&, int),
             void (*directWay)(const Direct&, DocumentHandle, int)) {
    PdfDocument& document = Document();
    const Direct& d = Direct::Get();
    const int pages = document.PageCount();
    int page = 0;
    for (auto _ : state) {
        if constexpr (Engine) {
            engineWay(document, page);
        } else {
            directWay(d, d.RawDocument, page);
        }
        page = (page + 1) % pages;
    }
    state.SetItemsProcessed(state.iterations());
}

template <bool Engine>
void Render(benchmark::State& state) {
    PerPage<Engine>(state, RenderPageThroughEngine, RenderPageDirectly);
}

template <bool Engine>
void Text(benchmark::State& state) {
    PerPage<Engine>(state, TextPageThroughEngine, TextPageDirectly);
}

// The binding's overhead measured in pairs: each page is done both ways back to back, alternating which goes
// first, so that a busy machine slows both alike. Reports the median time of each way and the overhead in
// percent.
template <typename EngineWay, typename DirectWay>
void Paired(benchmark::State& state, EngineWay engine, DirectWay direct) {
    PdfDocument& document = Document();
    const int pages = document.PageCount();
    std::vector<double> engineTimes;
    std::vector<double> directTimes;
    const auto timed = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    };
    std::size_t round = 0;
    for (auto _ : state) {
        const int page = static_cast<int>(round % static_cast<std::size_t>(pages));
        if (round % 2 == 0) {
            engineTimes.push_back(timed([&] { engine(page); }));
            directTimes.push_back(timed([&] { direct(page); }));
        } else {
            directTimes.push_back(timed([&] { direct(page); }));
            engineTimes.push_back(timed([&] { engine(page); }));
        }
        ++round;
    }
    // Sum of per-page medians over one pass of the document, each way.
    const auto total = [pages](std::vector<double> times) {
        double sum = 0;
        for (int page = 0; page < pages; ++page) {
            std::vector<double> ofPage;
            for (std::size_t i = static_cast<std::size_t>(page); i < times.size();
                 i += static_cast<std::size_t>(pages)) {
                ofPage.push_back(times[i]);
            }
            if (ofPage.empty()) continue;
            std::nth_element(ofPage.begin(), ofPage.begin() + ofPage.size() / 2, ofPage.end());
            sum += ofPage[ofPage.size() / 2];
        }
        return sum;
    };
    const double engineTotal = total(engineTimes);
    const double directTotal = total(directTimes);
    state.counters["engine_us_per_pass"] = engineTotal;
    state.counters["direct_us_per_pass"] = directTotal;
    state.counters["overhead_percent"] = directTotal > 0 ? (engineTotal / directTotal - 1) * 100 : 0;
}

void RenderOverhead(benchmark::State& state) {
    const Direct& d = Direct::Get();
    PdfDocument& document = Document();
    Paired(
        state, [&](int page) { RenderPageThroughEngine(document, page); },
        [&](int page) { RenderPageDirectly(d, d.RawDocument, page); });
}

void TextOverhead(benchmark::State& state) {
    const Direct& d = Direct::Get();
    PdfDocument& document = Document();
    Paired(
        state, [&](int page) { TextPageThroughEngine(document, page); },
        [&](int page) { TextPageDirectly(d, d.RawDocument, page); });
}

BENCHMARK_TEMPLATE(Render, true)->Name("RenderThroughEngine")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Render, false)->Name("RenderDirectly")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Text, true)->Name("TextThroughEngine")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Text, false)->Name("TextDirectly")->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderOverhead)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(TextOverhead)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
