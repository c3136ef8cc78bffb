/*
 * Exercises the update installer from reading the install channel to starting the new version,
 * with shell scripts standing in for the privileged tool and the relaunched program. Channel
 * detection and command choice are checked as tables. Privileged installs find a fake pkexec
 * through a changed PATH, and the test reads back the arguments that the script recorded. Marker
 * files and a named pipe, rather than fixed delays, put the test and its child processes in order.
 * PATH and APPIMAGE are process-wide state, so each change is scoped and undone in reverse order.
 */
#include "core/updates/update_installer.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "common/unique_fd.h"
#include "core/async.h"
#include "support/temp_dir.h"
#include "update_test_support.h"

namespace vantle {
namespace {

using testing::CatchUpdateException;
using ::testing::ElementsAre;
using testing::ReadFile;
using testing::RunToolChecked;
using testing::TempDir;
using testing::WriteFile;
namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // The old value is copied before Set runs, because setenv may invalidate the pointer that
    // getenv returned. A null value unsets the variable, which differs from setting it to an empty
    // string.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedVariable() { Set(old_); }

private:
    void Set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Borrowed, not copied: the name must outlive this object, because the destructor uses it
    // again. The callers pass string literals.
    const char* name_;
    // Stays nullopt when the variable did not exist, so the destructor removes it again instead of
    // leaving it empty.
    std::optional<std::string> old_;
};

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// bits: a regular file with 0100755 gives 0755.
unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

void WriteExecutable(const fs::path& path, const std::string& script) {
    WriteFile(path, script);
    fs::permissions(path, fs::perms(0755));
}

// Waits for a file a child process makes; the limit only ends a test whose child never gets there.
bool WaitForFile(const fs::path& path) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Looks once more, because the file may appear between the last check in the loop and the
    // deadline.
    return fs::exists(path);
}

// A named pipe that holds a child script at one point until the test lets it go on. The script opens it with
// `exec 3<>'gate'` (which does not block) before it says it has started, then waits with `read line <&3`.
class Gate {
public:
    explicit Gate(fs::path path) : path_(std::move(path)) { EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0); }
    // Single quotes keep spaces in the path intact inside a script. A path that itself holds a
    // single quote would end the quoting early.
    std::string Quoted() const { return "'" + path_.string() + "'"; }
    // Lets the script go on. False when no process holds the gate open: the script is gone.
    bool Open() const {
        // With O_NONBLOCK, opening a pipe for writing fails at once when nobody has it open for
        // reading, instead of blocking. That failure is how a script that has ended is noticed.
        const UniqueFd writer(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        // The newline completes the script's `read line`. If the script has not reached its read
        // yet, the bytes wait in the pipe, which its descriptor 3 keeps open.
        return writer && ::write(writer.Get(), "go\n", 3) == 3;
    }

private:
    fs::path path_;
};

// Hash and size are those of the file at the time of the call, so overwriting the file later makes
// the result stop matching it. With -r, openssl prints the digest first, and a SHA-256 digest is
// 64 hex digits.
UpdateFile Describe(const fs::path& package) {
    std::string line = RunToolChecked({"openssl", "dgst", "-sha256", "-r", package.string()});
    return UpdateFile{"https://downloads.folvary.test/p", line.substr(0, 64),
                      static_cast<std::int64_t>(fs::file_size(package))};
}

TEST(InstallChannelsTest, DetectReadsTheMarkerBesideTheExecutable) {
    TempDir temp;
    struct Case {
        std::optional<std::string> marker;  // nullopt: no marker file
        std::optional<std::string> appImage;
        InstallChannel expected;
    };
    // Surrounding whitespace and a leading byte-order mark are ignored, but the remaining text
    // must match a whole channel name, including its case. The AppImage marker also needs a
    // non-empty AppImage path: with the same marker, both nullopt and an empty string give None.
    const Case cases[] = {
        {"linux-deb\n", std::nullopt, InstallChannel::LinuxDeb},
        {"  linux-rpm\r\n", std::nullopt, InstallChannel::LinuxRpm},
        {"\xEF\xBB\xBFlinux-deb\n", std::nullopt, InstallChannel::LinuxDeb},  // saved with a byte-order mark
        {"LINUX-DEB", std::nullopt, InstallChannel::None},
        {std::nullopt, std::nullopt, InstallChannel::None},
        {"linux-appimage", std::string(), InstallChannel::None},
        {"linux-appimage", std::nullopt, InstallChannel::None},
        {"linux-appimage\n", std::string("/opt/Folvary.AppImage"), InstallChannel::LinuxAppImage},
        {"windows-installer", std::nullopt, InstallChannel::None},
        {"linux-deb linux-rpm", std::nullopt, InstallChannel::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker.value_or("<no marker>"));
        // Without this, the case that has no marker would read the one written by the case before
        // it.
        fs::remove(temp / "install-channel");
        if (c.marker) WriteFile(temp / "install-channel", *c.marker);
        EXPECT_EQ(InstallChannels::Detect(temp.Path(), c.appImage), c.expected);
    }
    // A marker that cannot be read as a file counts as none.
    fs::remove(temp / "install-channel");
    fs::create_directory(temp / "install-channel");
    EXPECT_EQ(InstallChannels::Detect(temp.Path(), std::nullopt), InstallChannel::None);
    // The test program has no marker beside it.
    EXPECT_EQ(InstallChannels::Current(), InstallChannel::None);
}

TEST(UpdateInstallerTest, PackageCommandsFollowTheToolsTheSystemHas) {
    const fs::path package = "/home/u/.local/share/VantlePlatform/pdf-vantle/temp/updates/folvary.pkg";
    struct Case {
        InstallChannel channel;
        // The paths that the lookup reports as present; everything else counts as missing.
        std::vector<std::string> tools;
        std::vector<std::string> command;
    };
    // When several tools are present the order of preference decides: dnf wins over zypper. A tool
    // of the other package family does not count, so an rpm channel with just apt-get falls back
    // to rpm. The AppImage channel has no package command, hence the empty list.
    const Case cases[] = {
        {InstallChannel::LinuxDeb,
         {"/usr/bin/apt-get"},
         {"apt-get", "install", "-y", "--allow-downgrades", package.string()}},
        {InstallChannel::LinuxDeb, {}, {"dpkg", "-i", package.string()}},
        {InstallChannel::LinuxRpm,
         {"/usr/bin/dnf", "/usr/bin/zypper"},
         {"dnf", "install", "-y", package.string()}},
        {InstallChannel::LinuxRpm,
         {"/usr/bin/zypper"},
         {"zypper", "--non-interactive", "install", "--allow-unsigned-rpm", package.string()}},
        {InstallChannel::LinuxRpm, {"/usr/bin/apt-get"}, {"rpm", "-U", package.string()}},
        {InstallChannel::LinuxAppImage, {"/usr/bin/apt-get"}, {}},
    };
    for (const auto& c : cases) {
        // Replaces the look at the real file system, so the result does not depend on what the
        // test machine has installed.
        auto exists = [&](const fs::path& p) {
            return std::find(c.tools.begin(), c.tools.end(), p.string()) != c.tools.end();
        };
        EXPECT_EQ(UpdateInstaller::PackageCommand(c.channel, package, exists), c.command);
    }
}

// A fake pkexec first on the search path: it records its arguments and answers as a case says.
class PrivilegedTest : public ::testing::Test {
protected:
    void InstallFakePkexec(const std::string& body) {
        // The arguments are written before the body runs, so they are recorded even when the body
        // exits with an error. printf puts each argument on its own line, which shows whether a
        // path with a space arrived whole, and `>` keeps just the latest call.
        fs::create_directories(temp_ / "bin");
        WriteExecutable(temp_ / "bin" / "pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                      (temp_ / "arguments").string() + "'\n" + body);
    }
    std::vector<std::string> RecordedArguments() {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(temp_ / "arguments"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Must be declared before path_, whose initializer uses it. Destruction runs the other way, so
    // PATH is restored before the folder is removed.
    TempDir temp_;
    // The system folders stay on the path because the scripts need touch and head, and the fake is
    // found first because its folder comes first.
    ScopedVariable path_{"PATH", (temp_ / "bin").string() + ":/usr/bin:/bin"};
};

TEST_F(PrivilegedTest, ExitCodesOfPkexecAndTheToolBecomeFailures) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<UpdateFailure> failure;  // nullopt: success
        std::string message;
    };
    // Codes 126 and 127 count as cancelled; other non-zero codes are the tool's own failure. The
    // message then adds the trimmed error output and leaves standard output out: "Reading package
    // lists..." does not appear, while "E: Broken packages" does.
    const Case cases[] = {
        {"prompt dismissed", "exit 126\n", UpdateFailure::InstallCancelled,
         "The administrator password prompt was cancelled."},
        {"not authorized", "exit 127\n", UpdateFailure::InstallCancelled,
         "The administrator password prompt was cancelled."},
        {"tool failed", "echo 'Reading package lists...'\necho '  E: Broken packages  ' >&2\nexit 1\n",
         UpdateFailure::InstallFailed, "apt-get exited with code 1. E: Broken packages"},
        {"tool failed silently", "exit 100\n", UpdateFailure::InstallFailed, "apt-get exited with code 100."},
        // More output on both streams than a pipe holds: both must be read while the tool runs.
        {"succeeded", "head -c 300000 /dev/zero\nhead -c 300000 /dev/zero >&2\nexit 0\n", std::nullopt, ""},
    };
    // The space in the last path would split it into two arguments if the command went through a
    // shell unquoted.
    const std::vector<std::string> command = {"apt-get", "install", "-y", "--allow-downgrades",
                                              "/tmp/a b.deb"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFakePkexec(c.body);
        if (c.failure) {
            auto e = CatchUpdateException([&] { UpdateInstaller::RunPrivileged(command); });
            EXPECT_EQ(e.Failure(), *c.failure);
            EXPECT_EQ(std::string(e.what()), c.message);
        } else {
            // Success is checked through the asynchronous form and failures through the blocking
            // one, so the table covers both.
            EXPECT_NO_THROW(WaitFor(UpdateInstaller::RunPrivilegedAsync(command)));
        }
        EXPECT_EQ(RecordedArguments(), command);
    }
}

TEST_F(PrivilegedTest, AMissingPkexecIsAnInstallFailure) {
    // Hides the fixture's PATH with a folder that holds no pkexec, so one installed on the machine
    // is not found either. It is destroyed before path_, which then restores the value from before
    // the fixture.
    ScopedVariable emptyPath("PATH", temp_.Path().string());
    auto e = CatchUpdateException([] { UpdateInstaller::RunPrivileged({"dpkg", "-i", "/tmp/x.deb"}); });
    EXPECT_EQ(e.Failure(), UpdateFailure::InstallFailed);
    EXPECT_STREQ(e.what(), "pkexec is not installed.");
    EXPECT_TRUE(e.InnerException());
}

TEST_F(PrivilegedTest, StoppingStopsTheWaitingButNotTheTool) {
    const fs::path started = temp_ / "started", finished = temp_ / "finished";
    const Gate gate(temp_ / "gate");
    // The order inside the script matters: it opens the gate before it creates the started file,
    // so once that file exists gate.Open() finds a reader. The finished file can appear only after
    // the gate has let the script go on.
    InstallFakePkexec("exec 3<>" + gate.Quoted() + "\ntouch '" + started.string() +
                      "'\nread line <&3\ntouch '" + finished.string() + "'\n");
    std::stop_source stop;
    // Stops the call only once the tool is known to run. If the tool never starts, the wait ends
    // at its limit and the stop is still requested. The thread is declared after what it captures,
    // so it is joined before those objects go away.
    std::jthread canceller([&] {
        WaitForFile(started);
        stop.request_stop();
    });

    EXPECT_THROW(UpdateInstaller::RunPrivileged({"dpkg", "-i", "/tmp/x.deb"}, stop.get_token()),
                 OperationCanceledException);
    EXPECT_TRUE(fs::exists(started));
    EXPECT_FALSE(fs::exists(finished));
    // The tool still runs, held at the gate, and finishes its work once let go.
    ASSERT_TRUE(gate.Open()) << "the tool was ended with the waiting";
    EXPECT_TRUE(WaitForFile(finished));
}

TEST_F(PrivilegedTest, APackageChangedAfterTheDownloadIsNeverHandedToTheInstaller) {
    InstallFakePkexec("exit 0\n");
    const fs::path package = temp_ / "updates" / "folvary_1.7_amd64.deb";
    const std::string bytes = "the package the feed describes";
    WriteFile(package, bytes);
    // Taken from the original bytes and kept for every case below, so each swap is judged against
    // the same description.
    const UpdateFile expected = Describe(package);

    // The real package goes through.
    WaitFor(UpdateInstaller::PrepareAsync(InstallChannel::LinuxDeb, package, expected));
    EXPECT_EQ(RecordedArguments().back(), package.string());

    struct Case {
        const char* name;
        std::function<void()> swap;
    };
    // The first swap keeps the length and changes just letter case, so the size cannot reveal it
    // and the hash must. The link leads to bytes whose size and hash both match, so it is refused
    // for being a link.
    const Case cases[] = {
        {"same size, other bytes", [&] { WriteFile(package, "the package the feed DESCRIBES"); }},
        {"longer", [&] { WriteFile(package, bytes + ", and more"); }},
        {"a link to the very bytes",
         [&] {
             WriteFile(temp_ / "elsewhere.deb", bytes);
             fs::remove(package);
             fs::create_symlink(temp_ / "elsewhere.deb", package);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the record of the successful run above; otherwise the check that pkexec was not
        // started would find that old file.
        fs::remove(temp_ / "arguments");
        // Writing to a path that a case left as a link would change the link's target instead of
        // making a regular file.
        fs::remove(package);
        WriteFile(package, bytes);
        c.swap();
        auto e = CatchUpdateException(
            [&] { UpdateInstaller::Prepare(InstallChannel::LinuxRpm, package, expected); });
        EXPECT_EQ(e.Failure(), UpdateFailure::BadDownload);
        EXPECT_FALSE(fs::exists(temp_ / "arguments"));
    }
}

class AppImageTest : public ::testing::Test {
protected:
    TempDir temp_;
};

TEST_F(AppImageTest, PrepareReplacesTheAppImageWithAnExecutableCopy) {
    const fs::path appImage = temp_ / "apps" / "Folvary.AppImage";
    WriteFile(appImage, "old version");
    // Differs from the 0755 expected below, which shows that the new mode is set and not carried
    // over from the old file.
    fs::permissions(appImage, fs::perms(0700));
    const fs::path package = temp_ / "updates" / "Folvary-1.7.AppImage";
    WriteFile(package, "new version");
    ScopedVariable variable("APPIMAGE", appImage.string());

    UpdateInstaller::Prepare(InstallChannel::LinuxAppImage, package, Describe(package));

    EXPECT_EQ(ReadFile(appImage), "new version");
    EXPECT_EQ(ModeOf(appImage), 0755u);
    EXPECT_FALSE(fs::exists(temp_ / "apps" / "Folvary.AppImage.update"));
    EXPECT_EQ(UpdateInstaller::RelaunchPath(InstallChannel::LinuxAppImage, "folvary"), appImage);
}

TEST_F(AppImageTest, FailuresLeaveTheOldAppImageAndNoTemporaryFile) {
    const fs::path package = temp_ / "Folvary-1.7.AppImage";
    WriteFile(package, "new version");
    const UpdateFile expected = Describe(package);

    {
        ScopedVariable unset("APPIMAGE", std::nullopt);
        auto e = CatchUpdateException(
            [&] { UpdateInstaller::Prepare(InstallChannel::LinuxAppImage, package, expected); });
        EXPECT_EQ(e.Failure(), UpdateFailure::InstallFailed);
        EXPECT_STREQ(e.what(), "Not running as an AppImage.");
    }

    // A folder where the AppImage should be cannot be replaced by a file.
    const fs::path blocked = temp_ / "blocked.AppImage";
    // The file inside makes the target a folder that is not empty, and its survival shows that the
    // folder was left alone.
    WriteFile(blocked / "inside", "x");
    // Called directly with an explicit target, so neither APPIMAGE nor the check against the
    // expected description plays a part.
    auto e = CatchUpdateException([&] { UpdateInstaller::ReplaceAppImage(package, blocked); });
    EXPECT_EQ(e.Failure(), UpdateFailure::NotWritable);
    EXPECT_THAT(e.what(), ::testing::StartsWith("Could not replace " + blocked.string() + ": "));
    EXPECT_TRUE(fs::exists(blocked / "inside"));
    EXPECT_FALSE(fs::exists(temp_ / "blocked.AppImage.update"));

    // Bytes that are not the announced package never replace the program.
    const fs::path appImage = temp_ / "Folvary.AppImage";
    WriteFile(appImage, "old version");
    ScopedVariable variable("APPIMAGE", appImage.string());
    // The same 11 characters in other case: the size still matches `expected`, so the hash has to
    // catch the change.
    WriteFile(package, "NEW VERSION");
    auto changed = CatchUpdateException(
        [&] { UpdateInstaller::Prepare(InstallChannel::LinuxAppImage, package, expected); });
    EXPECT_EQ(changed.Failure(), UpdateFailure::BadDownload);
    EXPECT_EQ(ReadFile(appImage), "old version");
    EXPECT_FALSE(fs::exists(temp_ / "Folvary.AppImage.update"));
}

TEST(UpdateRelaunchTest, RelaunchStartsTheNewVersionWithoutWaiting) {
    TempDir temp;
    EXPECT_EQ(UpdateInstaller::RelaunchPath(InstallChannel::LinuxRpm, "folvary"),
              fs::path("/usr/bin/folvary"));
    EXPECT_EQ(UpdateInstaller::RelaunchPath(InstallChannel::LinuxDeb, "folvary"),
              fs::path("/usr/bin/folvary"));
    EXPECT_EQ(UpdateInstaller::RelaunchPath(InstallChannel::None, "folvary"), std::nullopt);

    // The new version holds at a gate that opens only after CompleteAfterExit has returned: a call that
    // waited for it would never return.
    const fs::path started = temp / "started", finished = temp / "finished";
    const fs::path program = temp / "folvary";
    const Gate gate(temp / "gate");
    // Writes the argument count under another name and then renames it, because WaitForFile looks
    // just for existence: once the started file is visible, its content is complete. The gate is
    // opened first, so gate.Open() finds a reader from then on.
    WriteExecutable(program, "#!/bin/sh\nexec 3<>" + gate.Quoted() + "\necho \"$#\" > '" + started.string() +
                                 ".part'\nmv '" + started.string() + ".part' '" + started.string() +
                                 "'\nread line <&3\ntouch '" + finished.string() + "'\n");

    // Runs on its own thread so that the test can still open the gate if the call wrongly waits
    // for the program. No package is written at pkg.deb, so the call must manage without it.
    auto completing = std::async(std::launch::async, [&] {
        UpdateInstaller::CompleteAfterExit(InstallChannel::LinuxDeb, temp / "pkg.deb", program);
    });
    // The result is kept and checked later. A future from std::async blocks in its destructor
    // until the call ends, so the gate has to be opened before a failed check can be reported
    // without hanging.
    const bool returned = completing.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_FALSE(fs::exists(finished));
    EXPECT_TRUE(gate.Open()) << "the new version was not left running";
    completing.wait();
    EXPECT_TRUE(returned) << "CompleteAfterExit waited for the program it started";
    EXPECT_EQ(ReadFile(started), "0\n");  // no arguments
    EXPECT_TRUE(WaitForFile(finished));

    // Nothing to start is not a failure.
    EXPECT_NO_THROW(
        UpdateInstaller::CompleteAfterExit(InstallChannel::LinuxDeb, temp / "pkg.deb", temp / "missing"));
    // Covers having no program path at all, whereas the call above names a program that does not
    // exist.
    EXPECT_NO_THROW(UpdateInstaller::CompleteAfterExit(InstallChannel::None, temp / "pkg.deb", std::nullopt));
}

}  // namespace
}  // namespace vantle
