/*
 * Checks that AtomicFileWriter puts a file at its target either whole or not at all and leaves
 * nothing else in the folder. The writer passes a stream and a stop token to a callback, and the
 * tests use that callback as the moment to throw, to request a stop or to let a rival file appear.
 * Afterwards they compare the target's content and the folder listing. The asynchronous forms
 * follow the same rules and report a failure when their result is awaited.
 */
#include "core/filesystem/atomic_file_writer.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "core/async.h"
#include "support/qt/thread_sanitizer.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;

// Names in the folder other than the expected ones: a leftover ".partial" shows up here.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to make the comparison stable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileWriter, CreatesFolderChainAndWritesWithoutByteOrderMark) {
    testing::TempDir dir;
    fs::path target = dir / "a/b/c/out.txt";
    // The last argument allows an existing target to be replaced; false is enough here because
    // nothing is there yet.
    AtomicFileWriter::WriteAllText(target, "abc", false);
    EXPECT_EQ(testing::ReadFile(target), "abc");
    AtomicFileWriter::WriteAllText(target, "replaced", true);
    EXPECT_EQ(testing::ReadFile(target), "replaced");
    EXPECT_EQ(Listing(dir / "a/b/c"), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFileWriter, FailuresLeaveTargetAndNoPartialFile) {
    testing::TempDir dir;
    fs::path target = dir / "doc.pdf";
    testing::WriteFile(target, "original");

    try {
        AtomicFileWriter::WriteAllText(target, "new", false);
        FAIL() << "expected a refusal";
    } catch (const IOException& e) {
        EXPECT_EQ(std::string(e.what()), "The file already exists: " + target.string());
    }

    // The throw comes after 200000 bytes, with the output well under way, and the caller must
    // receive the callback's own exception type.
    auto failHalfWay = [](OutputStream& stream, std::stop_token) {
        stream.Write(std::string(200000, 'x'));
        throw InvalidDataException("broken input");
    };
    EXPECT_THROW(AtomicFileWriter::Write(target, failHalfWay, true), InvalidDataException);

    std::stop_source source;
    // The callback returns normally after requesting the stop, so the writer itself has to look at
    // the token once more before it replaces the target.
    auto cancelWhileWriting = [&](OutputStream& stream, std::stop_token) {
        stream.Write("partial");
        source.request_stop();
    };
    EXPECT_THROW(AtomicFileWriter::Write(target, cancelWhileWriting, true, source.get_token()),
                 OperationCanceledException);

    EXPECT_THROW(AtomicFileWriter::Write(target, nullptr, true), ArgumentNullException);
    // One check covers all four failed writes above: none of them may have changed the file.
    EXPECT_EQ(testing::ReadFile(target), "original");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"doc.pdf"});

    try {
        // The root folder has no file name to write to, so it is refused even with overwriting
        // allowed.
        AtomicFileWriter::WriteAllText("/", "x", true);
        FAIL() << "expected a refusal";
    } catch (const IOException& e) {
        EXPECT_STREQ(e.what(), "Invalid destination path.");
    }
}

TEST(AtomicFileWriter, TargetAppearingMeanwhileIsNeverReplacedWithoutOverwrite) {
    testing::TempDir dir;
    fs::path target = dir / "report.pdf";
    // The target does not exist when the write begins, so a check at the start would pass. The ban
    // on overwriting must hold again at the moment when the finished file takes its name.
    auto racer = [&](OutputStream& stream, std::stop_token) {
        stream.Write("ours");
        testing::WriteFile(target, "theirs");  // another writer wins the race
    };
    EXPECT_THROW(AtomicFileWriter::Write(target, racer, false), IOException);
    EXPECT_EQ(testing::ReadFile(target), "theirs");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"report.pdf"});
}

TEST(AtomicFileWriter, TargetLinkIsReplacedNotFollowed) {
    testing::TempDir dir;
    testing::WriteFile(dir / "outside/secret", "keep");
    fs::create_symlink(dir / "outside/secret", dir / "link");
    // The new file takes the place of the link itself; writing through the link would have changed
    // "outside/secret".
    AtomicFileWriter::WriteAllText(dir / "link", "new", true);
    EXPECT_EQ(testing::ReadFile(dir / "outside/secret"), "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(testing::ReadFile(dir / "link"), "new");
}

TEST(AtomicFileWriter, AsyncFormsDeliverResultAndFailure) {
    SKIP_WHERE_QT_HANDS_OVER_BETWEEN_THREADS();
    testing::TempDir dir;
    WaitFor(AtomicFileWriter::WriteAllTextAsync(dir / "x.json", "{}", false));
    EXPECT_EQ(testing::ReadFile(dir / "x.json"), "{}");
    EXPECT_THROW(WaitFor(AtomicFileWriter::WriteAllTextAsync(dir / "x.json", "[]", false)), IOException);
    EXPECT_EQ(testing::ReadFile(dir / "x.json"), "{}");
}

}  // namespace
}  // namespace vantle
