// The diagnostic report: one ZIP file with a plain-text system summary, the log files and the crash records,
// the latter two redacted. Exported by the user from the settings page.
#pragma once

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/app_paths.h"
#include "core/product_info.h"

namespace vantle {

class DiagnosticReport {
public:
    // At most this many files are taken from each of the logs and crashes folders.
    static constexpr int MaxFilesPerFolder = 50;

    // "Product: ...", "Generated (UTC): ...", OS, architectures, runtime, processors, UI culture, working set
    // and the loaded libraries, one line each, every line ending in "\n". Not redacted.
    static std::string BuildSystemSummary(const ProductInfo& product);

    // Writes the report to zipPath, replacing any file there. Log and crash files that cannot be read are
    // skipped; any other failure (the ZIP cannot be written, cancellation) reaches the caller.
    static void Create(const AppPaths& paths, const std::filesystem::path& zipPath,
                       const ProductInfo& product, std::stop_token stop = {});
    // The same from explicit folders: the logs folder and the data root whose "crashes" folder is read.
    static void Create(const std::filesystem::path& logsFolder, const std::filesystem::path& dataRoot,
                       const std::filesystem::path& zipPath, const ProductInfo& product,
                       std::stop_token stop = {});
    // Create on the thread pool.
    static QCoro::Task<void> CreateAsync(AppPaths paths, std::filesystem::path zipPath, ProductInfo product,
                                         std::stop_token stop = {});

    // Pieces of the summary that the tests pin down.
    static std::string ArchitectureName(std::string_view machine);
    static std::string WorkingSetLine(std::uint64_t bytes);
};

}  // namespace vantle
