// links: folvary_app
// Reading the largest form data files the import accepts: 20 MiB of JSON and 20 MiB of XFDF (about 190,000
// fields of some 100 bytes), from a file, against the bare parsers on the same bytes in memory (nlohmann's
// own tree, pugixml's load): the reader's own cost is the difference.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>

#include "app/reader/form_data.h"
#include "common/json.h"

namespace {

using vantle::pdfvantle::FormDataSet;
using vantle::pdfvantle::MaxFormDataBytes;

// Entries of about 100 bytes up to just under the limit, padded to exactly 20 MiB (the padding is blanks at
// the end, which both formats allow).
std::string Fill(bool xfdf) {
    FormDataSet set;
    std::string text;
    for (int i = 0;; ++i) {
        set.Set("section" + std::to_string(i % 97) + ".field" + std::to_string(i),
                "Value number " + std::to_string(i) + " with Caf\xC3\xA9 & <text> to fill a line of a form.");
        if (i % 4096 == 0) {
            text = xfdf ? vantle::pdfvantle::WriteFormDataXfdf(set, "form.pdf") : vantle::pdfvantle::WriteFormDataJson(set);
            if (text.size() > MaxFormDataBytes - 200000) break;
        }
    }
    text.resize(MaxFormDataBytes, ' ');
    return text;
}

std::filesystem::path Write(const std::string& name, const std::string& text) {
    auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The reader's whole read of one file: the bytes, the decoding and the walk into the set.
void ReadFile(benchmark::State& state, bool xfdf) {
    const std::string text = Fill(xfdf);
    const auto path = Write(xfdf ? "folvary-bench-form-data.xfdf" : "folvary-bench-form-data.json", text);
    std::size_t entries = 0;
    for (auto _ : state) entries = vantle::pdfvantle::ReadFormDataFile(path).Size();
    state.counters["entries"] = static_cast<double>(entries);
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
    std::filesystem::remove(path);
}

void BM_ReadJsonFile(benchmark::State& state) {
    ReadFile(state, false);
}
BENCHMARK(BM_ReadJsonFile)->Unit(benchmark::kMillisecond);

void BM_BareNlohmannTree(benchmark::State& state) {
    const std::string text = Fill(false);
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_BareNlohmannTree)->Unit(benchmark::kMillisecond);

void BM_ReadXfdfFile(benchmark::State& state) {
    ReadFile(state, true);
}
BENCHMARK(BM_ReadXfdfFile)->Unit(benchmark::kMillisecond);

void BM_BarePugixmlLoad(benchmark::State& state) {
    const std::string text = Fill(true);
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_BarePugixmlLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
