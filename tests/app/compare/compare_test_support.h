// The compare page's tests share one changed document: a copy of the manual the engine changed.
#pragma once

#include <filesystem>
#include <string>

namespace vantle::pdfvantle::testing {

// The word the engine replaced on page 3, and what it put there.
struct Change {
    std::string Word;
    std::string Replacement;
};

// Writes a copy of the manual at target, changed through the engine: one word of page 3 replaced in the
// page's own font, a stamp drawn on page 5, the last page left out.
Change MakeChangedCopy(const std::filesystem::path& original, const std::filesystem::path& target);

}  // namespace vantle::pdfvantle::testing
