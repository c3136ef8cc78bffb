/*
 * Runs real child programs through RunProcess and ChildProcess and writes real files through the
 * file streams, then checks exit codes, captured output, exceptions and what is left behind. The
 * RunProcess tests pass in one options record and read back one result, while the ChildProcess
 * test works the pipes by hand and has to close the input before the child can end. Ended serves
 * the last test, which must see that a helper started by the child, not by the test, is gone.
 */
#include "common/process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

TEST(RunProcess, FeedsInputAndCollectsBothStreams) {
    std::string big(300000, 'x');  // larger than a pipe buffer: input and output must be pumped together
    auto result = RunProcess({.arguments = {"sh", "-c", "cat; echo done >&2; exit 3"}, .standardInput = big});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, big);
    EXPECT_EQ(result.standardError, "done\n");
    EXPECT_FALSE(result.Succeeded());
}

TEST(RunProcess, ArgumentsAreNeverReparsed) {
    // printf reuses its format for each further argument, so four arguments give four pieces, each
    // closed by a bar. A shell in between would have run $(id) and stripped the quotes from 'q'.
    auto result = RunProcess({.arguments = {"printf", "%s|", "a b", "$(id)", "@file", "'q'"}});
    EXPECT_EQ(result.standardOutput, "a b|$(id)|@file|'q'|");
}

TEST(RunProcess, EnvironmentChangesAndWorkingFolder) {
    testing::TempDir dir;
    ::setenv("FOLVARY_TEST_REMOVED", "present", 1);
    // The ":-gone" form prints "gone" when the variable is unset or empty, so the nullopt entry
    // has to keep the inherited value "present" from the child.
    auto result = RunProcess({.arguments = {"sh", "-c", "echo \"$A|${FOLVARY_TEST_REMOVED:-gone}|$(pwd)\""},
                              .workingDirectory = dir.Path(),
                              .environmentChanges = {{"A", "1"}, {"FOLVARY_TEST_REMOVED", std::nullopt}}});
    // The expected path is made canonical because the temporary folder may be reached through a
    // link, which pwd can show resolved.
    EXPECT_EQ(result.standardOutput, "1|gone|" + std::filesystem::canonical(dir.Path()).string() + "\n");
}

TEST(RunProcess, MissingProgramTimeoutAndCancellation) {
    EXPECT_THROW(RunProcess({.arguments = {"folvary-no-such-program"}}), FileNotFoundException);
    // A bare name is searched for on the path and an absolute one is not, yet both failures must
    // arrive as the same exception type.
    EXPECT_THROW(RunProcess({.arguments = {"/nonexistent/tool"}}), FileNotFoundException);

    // A timeout is reported in the result and does not throw, unlike the cancellation further
    // down.
    auto timed = RunProcess({.arguments = {"sleep", "10"}, .timeout = std::chrono::milliseconds(100)});
    EXPECT_TRUE(timed.timedOut);
    EXPECT_EQ(timed.termSignal, SIGKILL);

    std::stop_source source;
    std::thread canceler([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        source.request_stop();
    });
    EXPECT_THROW(RunProcess({.arguments = {"sleep", "10"}}, source.get_token()), OperationCanceledException);
    canceler.join();
}

TEST(RunProcess, ChildThatStopsReadingDoesNotKillUs) {
    // true exits without reading, and 1 << 20 bytes (1048576) do not fit a default pipe, so the
    // write hits a closed pipe. That raises SIGPIPE, which by default would end the whole test
    // program. Unread input does not count as a failure of the run.
    auto result = RunProcess({.arguments = {"true"}, .standardInput = std::string(1 << 20, 'x')});
    EXPECT_EQ(result.exitCode, 0);
}

TEST(ChildProcess, PipesAndReaping) {
    auto child = ChildProcess::Start({.arguments = {"cat"}});
    ASSERT_EQ(::write(child.InputDescriptor(), "ping", 4), 4);
    char buffer[4];
    ASSERT_EQ(::read(child.OutputDescriptor(), buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    // cat waits for more input while the pipe is open, so this wait runs out and returns an empty
    // value.
    EXPECT_FALSE(child.WaitFor(std::chrono::milliseconds(20)));
    // Closing the input gives cat its end of file; without it the five-second wait below would run
    // out too.
    child.CloseInput();
    auto status = child.WaitFor(std::chrono::seconds(5));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
}

TEST(FileStreams, CreateNewRefusesExistingFilesAndLinks) {
    testing::TempDir dir;
    testing::WriteFile(dir / "target", "old");
    std::filesystem::create_symlink(dir / "target", dir / "link");
    EXPECT_THROW(FileOutputStream::CreateNew(dir / "target"), IOException);
    EXPECT_THROW(FileOutputStream::CreateNew(dir / "link"), IOException);
    // Create refuses a link as well; had it followed the link, "target" would no longer read
    // "old".
    EXPECT_THROW(FileOutputStream::Create(dir / "link"), IOException);
    EXPECT_EQ(testing::ReadFile(dir / "target"), "old");

    auto out = FileOutputStream::CreateNew(dir / "new");
    std::string block(100000, 'a');
    out.Write("head");
    out.Write(block);
    out.Sync();
    out.Close();
    auto in = FileInputStream::Open(dir / "new");
    EXPECT_EQ(in.Length(), 100004u);
    EXPECT_EQ(in.ReadToEnd(), "head" + block);
    // The file has 100004 bytes, so a limit of 100 leads to an exception, not to a shortened
    // result.
    EXPECT_THROW(ReadAllBytes(dir / "new", 100), IOException);
}

// True once the process has ended (a zombie waiting for its parent counts): a killed process is told so by
// its pidfd, with no guess about how long the kill takes to land.
bool Ended(pid_t pid) {
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // ESRCH means that the process is gone and already reaped, which also counts as ended.
    if (fd < 0) return errno == ESRCH;
    pollfd entry{fd, POLLIN, 0};
    // A pidfd becomes readable when its process ends. If 30 seconds pass first, poll returns 0 and
    // the answer is false.
    int ready = ::poll(&entry, 1, 30000);
    ::close(fd);
    return ready == 1;
}

TEST(RunProcess, OwnProcessGroupIsKilledWholeOnTimeoutStopAndEnd) {
    // The helper keeps the streams open, so only killing the group ends the run.
    const std::vector<std::string> script = {"sh", "-c", "sleep 100 & echo $! >&2; wait"};
    auto timed =
        RunProcess({.arguments = script, .timeout = std::chrono::milliseconds(200), .ownProcessGroup = true});
    EXPECT_TRUE(timed.timedOut);
    // The script prints the helper's process id followed by a newline, where stoi stops reading.
    EXPECT_TRUE(Ended(std::stoi(timed.standardError)));

    std::stop_source stop;
    // The stop may come before or after the child has started; either way the call must end in the
    // same exception.
    std::thread stopper([&] { stop.request_stop(); });
    EXPECT_THROW(RunProcess({.arguments = script, .ownProcessGroup = true}, stop.get_token()),
                 OperationCanceledException);
    stopper.join();

    // A helper that let go of the streams is killed once its parent has exited normally.
    auto ended = RunProcess(
        {.arguments = {"sh", "-c", "sleep 100 >/dev/null 2>&1 & echo $!; exit 4"}, .ownProcessGroup = true});
    // The exit code is still the shell's own 4, although the rest of its group is killed
    // afterwards.
    EXPECT_EQ(ended.exitCode, 4);
    EXPECT_TRUE(Ended(std::stoi(ended.standardOutput)));
}

}  // namespace
}  // namespace vantle
