// Helpers of the file-layer tests: running the independent qpdf tool, and building small PDFs byte by byte
// with correct offsets, so that each test can then break exactly the piece it is about.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/writing/pdf_object.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine::testing {

using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::ToolResult;

// A PDF of numbered objects written with a classic cross-reference table and correct offsets.
struct HandMadePdf {
    std::vector<std::string> objects;  // object i + 1's body
    std::string trailerExtra;          // more trailer entries, e.g. "/Info 3 0 R"
    std::string Build() const;         // numbered from 1, object 1 the catalog, through PdfBuilder
};

// A two-page document with a catalog language, metadata, a document title and a small form; the base of the
// fixtures that qpdf turns into every form it writes.
std::string SampleDocument();

PdfBytes ToBytes(const std::string& text);

// The calling thread's CPU time, for the bounds that show a hostile file costs little work: wall time would
// also count the time other processes had the CPU, which on a busy machine is most of it.
struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(duration(std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec));
    }
};

// A bound on such work in seconds of CPU time; sanitizer builds run the same work several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FOLVARY_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FOLVARY_SANITIZED_BUILD 1
#endif
#endif
constexpr std::chrono::nanoseconds WorkBound(int seconds) {
#ifdef FOLVARY_SANITIZED_BUILD
    return std::chrono::seconds(seconds) * 4;
#else
    return std::chrono::seconds(seconds);
#endif
}

}  // namespace vantle::pdfengine::testing
