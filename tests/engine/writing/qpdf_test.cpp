/*
 * Checks how qpdf jobs run inside the process: their exit codes, their captured log and that only
 * one runs at a time. Run takes a whole command line with the program name first, while
 * RunInProcess takes a callable, which lets tests throw or block inside a job without needing a
 * PDF. Collect is fed directly with a LogBuffer to test the limits and the text repair of the log.
 */
#include "engine/writing/qpdf.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

TEST(QpdfTest, QuietJobGivesEmptyLogAndItsExitCode) {
    TempDir dir;
    WriteFile(dir / "in.pdf", MakeTextPdf({{{"Hello"}}}));
    const std::vector<std::string> arguments{"qpdf", (dir / "in.pdf").string(), "--",
                                             (dir / "out.pdf").string()};
    const QpdfResult result = Qpdf::Run(arguments);
    EXPECT_EQ(result.ExitCode, Qpdf::Success);
    EXPECT_EQ(result.Log, "");
    // The separate qpdf tool judges the output, so its validity does not rest on the code under
    // test.
    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "out.pdf").string()}).exitCode, 0);
}

TEST(QpdfTest, MessagesGoToTheLogNotTheStandardStreams) {
    TempDir dir;
    WriteFile(dir / "in.pdf", MakeTextPdf({{{"Hello"}}}));
    const std::vector<std::string> check{"qpdf", "--check", (dir / "in.pdf").string()};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const QpdfResult result = Qpdf::Run(check);
    // Both captures end before the first expectation, otherwise a failure message would be
    // swallowed by them.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_NE(result.Log.find("No syntax or stream encoding errors"), std::string::npos) << result.Log;
}

// Neither file exists, so the log must name the option: a complaint about a missing input would
// not pass.
TEST(QpdfTest, UnknownOptionFailsInitialisationWithQpdfsMessage) {
    const std::vector<std::string> arguments{"qpdf", "--no-such-option", "in.pdf", "out.pdf"};
    const QpdfResult result = Qpdf::Run(arguments);
    EXPECT_EQ(result.ExitCode, Qpdf::Errors);
    EXPECT_NE(result.Log.find("no-such-option"), std::string::npos) << result.Log;
}

TEST(QpdfTest, NonAsciiPathsReachQpdfAsUtf8) {
    TempDir dir;
    // The name mixes Latin letters, a dash and CJK characters, so no single-byte encoding could
    // carry it.
    const auto in = dir / "Größe – 文書.pdf";
    WriteFile(in, MakeTextPdf({{{"Hello"}}}));
    const std::vector<std::string> arguments{"qpdf", in.string(), "--", (dir / "ausgabe é.pdf").string()};
    EXPECT_EQ(Qpdf::Run(arguments).ExitCode, Qpdf::Success);
    // Looking the file up by the same name catches an output written under a garbled one despite a
    // successful exit code.
    EXPECT_TRUE(std::filesystem::exists(dir / "ausgabe é.pdf"));
}

TEST(QpdfTest, InProcessFailuresBecomeExitCodeTwoWithTheirMessage) {
    // The return type has to be spelled out, since a lambda that only throws would be deduced to
    // return void.
    const QpdfResult result = Qpdf::RunInProcess(
        [](const auto&) -> std::int32_t { throw std::runtime_error("the file is hostile"); });
    EXPECT_EQ(result.ExitCode, Qpdf::Errors);
    EXPECT_EQ(result.Log, "qpdf: the file is hostile");
}

// The total is tested before a chunk is added, not after. Ten chunks of 10000 stand at 60000 after
// six, so the seventh still goes in and makes 70000. Chunks of 30000 are first cut to 16384, and
// four of those reach exactly 65536, which shuts out the fifth.
TEST(QpdfTest, LogIsBoundedPerChunkAndInTotal) {
    struct Case {
        std::size_t chunk;
        std::size_t chunks;
        std::size_t expected;
    };
    // A chunk longer than 16384 bytes loses its tail; the chunk that crosses 65536 characters still goes in,
    // nothing after it.
    for (const Case& c : {Case{10, 3, 30}, Case{20000, 1, 16384}, Case{16384, 10, 65536},
                          Case{30000, 10, 65536}, Case{10000, 10, 70000}}) {
        const std::string chunk(c.chunk, 'x');
        Qpdf::LogBuffer buffer;
        for (std::size_t i = 0; i < c.chunks; ++i) Qpdf::Collect(chunk.data(), chunk.size(), &buffer);
        EXPECT_EQ(buffer.Text.size(), c.expected) << c.chunk << " x " << c.chunks;
    }
}

TEST(QpdfTest, InvalidUtf8BecomesReplacementCharacters) {
    Qpdf::LogBuffer buffer;
    // 0xFF and 0xFE occur nowhere in valid UTF-8. Each bad byte gets its own U+FFFD, so two of
    // them give two replacements, and the text around them stays.
    const std::string bytes = "ok \xFF\xFE end";
    Qpdf::Collect(bytes.data(), bytes.size(), &buffer);
    EXPECT_EQ(buffer.Text, "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST(QpdfTest, JobsOfTwoThreadsNeverOverlap) {
    std::promise<void> firstEntered;
    std::promise<void> releaseFirst;
    // No lock guards this vector: the jobs push to it relying on the exclusion that the test is
    // about.
    std::vector<std::string> order;
    std::thread first([&] {
        Qpdf::RunInProcess([&](const auto&) {
            order.push_back("first begins");
            firstEntered.set_value();
            releaseFirst.get_future().wait();
            order.push_back("first ends");
            return std::int32_t{0};
        });
    });
    // The second thread is created only once the first is inside its job, which fixes who comes
    // first.
    firstEntered.get_future().wait();
    std::promise<void> secondStarted;
    std::thread second([&] {
        // Signalled before the call, because a job kept waiting by the first could not signal from
        // inside; it shows only that the thread is running.
        secondStarted.set_value();
        Qpdf::RunInProcess([&](const auto&) {
            order.push_back("second begins");
            return std::int32_t{0};
        });
    });
    secondStarted.get_future().wait();
    releaseFirst.set_value();
    // Both joins must precede the read of order, as they make the threads' writes visible here.
    first.join();
    second.join();
    EXPECT_EQ(order, (std::vector<std::string>{"first begins", "first ends", "second begins"}));
}

}  // namespace
}  // namespace vantle::pdfengine
