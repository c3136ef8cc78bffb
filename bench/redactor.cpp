// links: folvary_core
// The cost a caller pays for one log line: formatting, redaction and the queue offer (the disk is the writer
// thread's business), and the redactor alone on typical lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/diagnostics/rolling_file_logger_provider.h"
#include "core/diagnostics/sensitive_data_redactor.h"

namespace {

const std::string plainLine =
    "2026-12-16 20:02:25.123 +01:00 [INF] vantle::JobQueue: Job 3f2c9a1e finished in 1532 ms with 12 pages";
const std::string secretLine =
    "2026-12-16 20:02:25.123 +01:00 [WRN] vantle::UpdateChecker: GET https://bob:pa55@updates.example.com/feed "
    "failed for anna@example.com (Authorization: Bearer abc.def) token=xyz";

void BM_RedactPlainLine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vantle::SensitiveDataRedactor::Redact(plainLine));
}
BENCHMARK(BM_RedactPlainLine);

void BM_RedactSecretLine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vantle::SensitiveDataRedactor::Redact(secretLine));
}
BENCHMARK(BM_RedactSecretLine);

void BM_LogOneRedactedLine(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("folvary-bench-log-" + std::to_string(::getpid()));
    {
        vantle::RollingFileLoggerProvider provider(
            {.Directory = folder, .MaxFileBytes = 8 * 1024 * 1024, .RetainedFiles = 1});
        vantle::Logger logger(provider.CreateLogger("vantle::JobQueue"));
        std::int64_t i = 0;
        for (auto _ : state) {
            logger.LogInformation("Job {JobId} finished in {Elapsed} ms with {Pages} pages", "3f2c9a1e", ++i, 12);
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogOneRedactedLine);

}  // namespace

BENCHMARK_MAIN();
