// Output file names: sanitizing, naming templates, and what happens when an output path is taken.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/time_text.h"

namespace vantle {

enum class CollisionPolicy { AutoRename = 0, Skip = 1, Overwrite = 2, Fail = 3 };

enum class OutputResolution { Write = 0, Skip = 1 };

struct ResolvedOutput {
    OutputResolution Resolution = OutputResolution::Write;
    std::filesystem::path Path;
    bool WillOverwrite = false;
    bool operator==(const ResolvedOutput&) const = default;
};

class OutputPathResolver {
public:
    using ExistsTest = std::function<bool(const std::filesystem::path&)>;

    // Characters not allowed in file names (NUL, "/", < > : " \ | ? * and control characters) become "_";
    // trailing dots and blanks are removed.
    static std::string SanitizeFileName(std::string_view fileName);

    // Expands {NAME} {EXT} {PARENT} {COUNTER[:format]} {DATE[:format]} (names in any case); the date is shown
    // as the clock time of the given offset. Throws ArgumentException ("template"), FormatException for an
    // unclosed or unknown token or an empty result.
    static std::string ExpandTemplate(std::string_view naming, const std::filesystem::path& sourcePath,
                                      std::string_view targetExtension, int counter, UtcTime date,
                                      std::chrono::minutes offset);

    // Decides what to do with a candidate output path. Without an exists test a path is taken when anything
    // exists there. Throws IOException when the output is the source itself (Overwrite, Fail), when the path
    // is taken under Fail, and when no free name is left.
    static ResolvedOutput Resolve(const std::filesystem::path& candidate, CollisionPolicy policy,
                                  const std::optional<std::filesystem::path>& sourcePath = std::nullopt,
                                  const ExistsTest& exists = {});

    // stem + " (n)" + extension for the first n in 1..99999 not taken.
    static std::filesystem::path NextFreeName(const std::filesystem::path& path,
                                              const ExistsTest& exists = {});
};

}  // namespace vantle
