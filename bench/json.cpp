// links: folvary_common
// The JSON module on a mark-list-sized document: reading with the relaxed options, and writing compact and indented.
#include <benchmark/benchmark.h>

#include "common/json.h"

namespace {

// Builds the same array of 500 flat objects on each call, so the write and read benchmarks all
// work on equal content.
vantle::Json MakeDocument() {
    vantle::Json marks = vantle::Json::array();
    for (int i = 0; i < 500; ++i) {
        vantle::Json mark = vantle::Json::object();
        mark["id"] = "3f1c9a2e-6b7d-4e8f-9a0b-1c2d3e4f5a6b";
        mark["kind"] = "Highlight";
        // Cycles through 0 to 39: mark 45 gets page 5.
        mark["page"] = i % 40;
        mark["left"] = 72.5 + i;
        mark["bottom"] = 640.25;
        mark["right"] = 300.125;
        mark["top"] = 652.0;
        // Too large for a signed 32-bit int, hence the unsigned literal.
        mark["color"] = 4294950912u;
        // The quotes must be escaped on writing and unescaped on reading; the two bytes after
        // "Caf" are one UTF-8 character.
        mark["text"] = "Caf\xC3\xA9 <note> & \"quoted\" text number " + std::to_string(i);
        marks.push_back(std::move(mark));
    }
    return marks;
}

void BM_WriteCompact(benchmark::State& state) {
    auto doc = MakeDocument();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = vantle::WriteJson(doc);
        // Sums what each pass really wrote, so the total needs no multiplying by the iterations.
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteCompact);

void BM_WriteIndented(benchmark::State& state) {
    auto doc = MakeDocument();
    for (auto _ : state) benchmark::DoNotOptimize(vantle::WriteJson(doc, {.indented = true}));
}
BENCHMARK(BM_WriteIndented);

void BM_ReadRelaxed(benchmark::State& state) {
    auto text = vantle::WriteJson(MakeDocument(), {.indented = true});
    // The text holds no comments or trailing commas and nests two deep, so this times accepting
    // them, not skipping any.
    vantle::JsonReadOptions options{.allowComments = true, .allowTrailingCommas = true, .maxDepth = 16};
    for (auto _ : state) benchmark::DoNotOptimize(vantle::ParseJson(text, options));
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_ReadRelaxed);

// Parses the same indented text as BM_ReadRelaxed without ParseJson and its options; the
// difference is their cost.
void BM_ReadStrictNlohmannOnly(benchmark::State& state) {
    auto text = vantle::WriteJson(MakeDocument(), {.indented = true});
    for (auto _ : state) benchmark::DoNotOptimize(vantle::Json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_ReadStrictNlohmannOnly);

}  // namespace

BENCHMARK_MAIN();
