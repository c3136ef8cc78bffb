// links: folvary_app
// What the organizer's page model costs over the worker's own compose, on two 500-page sources made at run
// time from the two typeset manuals kept in the repository (repeated by qpdf), with a real `folvary
// --pdf-worker` behind one client:
//   Organize: add both files, select all, reverse, turn right, move the first hundred cards to the end, 20
//   undo
//     and 20 redo steps, then write the arrangement through `WriteAsync` (compose into the atomic writer's
//     file, reopen, verify) - timed from the first add until the written file is checked ("organizer_ms": the
//     opens in "add_ms", the steps between in "arrange_ms", the write in "write_ms"); against a bare
//     `PdfWorkerClient::Compose` of the same plan from the same documents into a plain file ("raw_ms";
//     "of_raw" = raw ms / organizer ms).
// Thumbnails are left out (the view's range is put past the cards): they are the view's cost, not the
// model's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/organizer/organizer_page_view_model.h"
#include "app/pdf_module.h"
#include "app/worker/pdf_worker_async.h"
#include "bench_support.h"
#include "common/byte_stream.h"
#include "common/private_temp_folder.h"
#include "common/process.h"
#include "core/async.h"
#include "ui/shell/vantle_context.h"

namespace {

using vantle::bench::Milliseconds;
using vantle::bench::Program;

using namespace vantle;
using namespace vantle::pdfvantle;
using pdfengine::PdfWorkerClient;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Pages = 500;

// A manual of the repository repeated to the number of pages by qpdf.
fs::path Repeated(const fs::path& folder, const std::string& manual, int manualPages,
                  const std::string& name) {
    const fs::path source = fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian" / manual;
    std::vector<std::string> arguments{"qpdf", "--empty", "--pages"};
    for (int left = Pages; left > 0; left -= manualPages) {
        arguments.push_back(source.string());
        arguments.push_back(left >= manualPages ? "1-z" : "1-" + std::to_string(left));
    }
    const fs::path output = folder / name;
    arguments.insert(arguments.end(), {"--", output.string()});
    const ProcessResult result = RunProcess({arguments});
    if (!result.Succeeded()) throw std::runtime_error("qpdf failed: " + result.standardError);
    return output;
}

void Organize(benchmark::State& state) {
    PrivateTempFolder folder("organizer-bench");
    const fs::path fonts = Repeated(folder.Path(), "fontconfig-user.pdf", 15, "fonts.pdf");
    const fs::path mime = Repeated(folder.Path(), "shared-mime-info-spec.pdf", 17, "mime.pdf");
    auto context = VantleContext::Create(std::make_shared<PdfModule>(), (folder.Path() / "data").string());
    auto client = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(Program().string()));
    double organizerMs = 0, addMs = 0, arrangeMs = 0, writeMs = 0, rawMs = 0;
    bool organizerFirst = true;
    {
        OrganizerPageViewModel organizer(context.get(), client, nullptr);
        organizer.SetVisibleRange(1'000'000, 1'000'000);
        const QStringList paths{QString::fromStdString(fonts.string()),
                                QString::fromStdString(mime.string())};
        for (auto _ : state) {
            std::vector<pdfengine::PdfPagePlan> plan;
            std::vector<std::shared_ptr<RemotePdfDocument>> documents;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == organizerFirst) {
                    const fs::path output = folder.Path() / "organized.pdf";
                    const auto start = Clock::now();
                    if (!WaitFor(organizer.AddFilesAsync(paths, false)))
                        throw std::runtime_error("not added");
                    const auto arranging = Clock::now();
                    addMs += Milliseconds(arranging - start);
                    organizer.SelectAll();
                    organizer.Reverse();
                    organizer.RotateRight();
                    organizer.SelectNone();
                    for (int i = 0; i < 100; ++i) organizer.PageAt(i)->SetIsSelected(true);
                    organizer.MoveSelectedTo(organizer.PageCount());
                    for (int i = 0; i < 20; ++i) organizer.Undo();
                    for (int i = 0; i < 20; ++i) organizer.Redo();
                    const auto writing = Clock::now();
                    arrangeMs += Milliseconds(writing - arranging);
                    std::vector<OrganizerPage*> cards;
                    for (int i = 0; i < organizer.PageCount(); ++i) cards.push_back(organizer.PageAt(i));
                    const auto written =
                        WaitFor(organizer.WriteAsync(cards, QString::fromStdString(output.string()), true));
                    organizerMs += Milliseconds(Clock::now() - start);
                    writeMs += Milliseconds(Clock::now() - writing);
                    if (!written) throw std::runtime_error("the organizer's write failed");
                    for (OrganizerPage* card : cards) plan.push_back(card->ToPlan(organizer.Sources()));
                    for (const OrganizerSource& source : organizer.Sources())
                        documents.push_back(source.Document);
                    fs::remove(output);
                } else {
                    // The same plan, from documents opened the same way (the organizer's of the last round,
                    // or fresh ones in the first).
                    if (plan.empty()) {
                        for (const fs::path& file : {fonts, mime})
                            documents.push_back(WaitFor(OpenAsync(client, file.string(), std::nullopt)));
                        // Reversed and turned, the first hundred moved to the end, as the organizer does.
                        std::vector<pdfengine::PdfPagePlan> reversed;
                        for (int s = 1; s >= 0; --s)
                            for (int p = Pages - 1; p >= 0; --p) reversed.push_back({s, p, 1, 0, 0});
                        plan.assign(reversed.begin() + 100, reversed.end());
                        plan.insert(plan.end(), reversed.begin(), reversed.begin() + 100);
                    }
                    const fs::path output = folder.Path() / "raw.pdf";
                    const auto start = Clock::now();
                    {
                        FileOutputStream stream = FileOutputStream::Create(output);
                        benchmark::DoNotOptimize(client->Compose(documents, plan, {}, &stream));
                    }
                    rawMs += Milliseconds(Clock::now() - start);
                    fs::remove(output);
                    if (turn == 0)
                        for (const auto& document : documents) WaitFor(DisposeAsync(document));
                    plan.clear();
                    documents.clear();
                }
            }
            WaitFor(organizer.Clear());
            organizerFirst = !organizerFirst;
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["organizer_ms"] = organizerMs / n;
        state.counters["add_ms"] = addMs / n;
        state.counters["arrange_ms"] = arrangeMs / n;
        state.counters["write_ms"] = writeMs / n;
        state.counters["raw_ms"] = rawMs / n;
        state.counters["of_raw"] = rawMs / organizerMs;
    }
    WaitFor(DisposeAsync(client));
    context->Dispose();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("Organize", Organize)->Iterations(4)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
