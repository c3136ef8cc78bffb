/*
 * Installs a package by channel and starts the new program afterwards. Prepare comes first: for
 * deb and rpm it checks the file and runs a package tool through pkexec, for an AppImage it
 * copies, checks and renames a file, and for a Windows installer it does nothing, because
 * CompleteAfterExit starts that one. Child processes are either waited for while their pipes are
 * drained, or handed to a detached thread that reaps them. The class keeps no state; the AppImage
 * path is read from the environment at each use.
 */
#include "core/updates/update_installer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <utility>

#include "common/errors.h"
#include "common/process.h"
#include "common/text.h"
#include "common/unique_fd.h"
#include "core/async.h"
#include "core/updates/package_check.h"

namespace vantle {

namespace {

// An empty variable counts as unset, so callers never get an empty path to replace or start.
std::optional<std::string> AppImageVariable() {
    const char* value = std::getenv("APPIMAGE");
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Reads whatever the descriptor has now; false at its end.
bool ReadAvailable(int fd, std::string* into) {
    char buffer[16384];
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    // An interrupted or not yet ready read is not the end; DrainPipes polls again. Other errors
    // are treated like end of file, so a broken pipe cannot keep the loop going.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    if (into) into->append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Drains the child's pipes until both end; stops early (returning false) when stop is requested.
bool DrainPipes(ChildProcess& child, std::string* error, const std::stop_token& stop) {
    // A negative descriptor means there is no such pipe and counts as already ended. With neither
    // pipe the function returns true at once.
    int fds[2] = {child.OutputDescriptor(), child.ErrorDescriptor()};
    bool open[2] = {fds[0] >= 0, fds[1] >= 0};
    while (open[0] || open[1]) {
        if (stop.stop_requested()) return false;
        pollfd waiting[2];
        nfds_t count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i)
            if (open[i]) which[count] = i, waiting[count++] = {fds[i], POLLIN, 0};
        // The 100 ms limit bounds how long a stop request goes unnoticed while the child is
        // silent. After EINTR the revents are still 0, so the loop below reads nothing and the
        // next round polls again.
        if (::poll(waiting, count, 100) < 0 && errno != EINTR) break;
        for (nfds_t k = 0; k < count; ++k) {
            // Any event leads to a read, not just POLLIN: a hang-up without data must reach read()
            // to be seen as the end.
            if (waiting[k].revents == 0) continue;
            int i = which[k];
            open[i] = ReadAvailable(fds[i], i == 1 ? error : nullptr);
        }
    }
    return true;
}

// Lets a tool we stopped waiting for run to its end: its output is still read, so it never blocks on a full
// pipe, and it is reaped when it exits. Ending it could leave a half-installed package behind.
void Abandon(ChildProcess child) {
    std::thread([child = std::move(child)]() mutable {
        // A default stop token never reports a request, so this drain cannot be cut short by a
        // stop.
        DrainPipes(child, nullptr, {});
        child.Wait();
    }).detach();
}

// Death by a signal maps to 128 plus its number, as shells do: SIGKILL (9) gives 137.
int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void StartWithoutWaiting(const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.arguments = arguments;
    try {
        // No pipes are opened, so the thread in Abandon has nothing to drain and just waits for
        // the child.
        Abandon(ChildProcess::Start(options, ChildProcess::Pipes{false, false, false}));
    } catch (const VantleException&) {
        // The program is exiting; there is nobody left to tell.
    }
}

}  // namespace

std::vector<std::string> UpdateInstaller::PackageCommand(InstallChannel channel,
                                                         const std::filesystem::path& package,
                                                         const FileExists& exists) {
    // A caller's exists replaces the file system lookup. The error_code overload makes a failed
    // lookup count as "not there" instead of throwing.
    auto has = [&](const char* path) {
        if (exists) return exists(path);
        std::error_code error;
        return std::filesystem::exists(path, error);
    };
    switch (channel) {
        case InstallChannel::LinuxDeb:
            if (has("/usr/bin/apt-get"))
                return {"apt-get", "install", "-y", "--allow-downgrades", package.string()};
            return {"dpkg", "-i", package.string()};
        case InstallChannel::LinuxRpm:
            if (has("/usr/bin/dnf")) return {"dnf", "install", "-y", package.string()};
            if (has("/usr/bin/zypper"))
                return {"zypper", "--non-interactive", "install", "--allow-unsigned-rpm", package.string()};
            return {"rpm", "-U", package.string()};
        default:
            return {};
    }
}

void UpdateInstaller::Prepare(InstallChannel channel, const std::filesystem::path& package,
                              const UpdateFile& expected, std::stop_token stop) {
    switch (channel) {
        case InstallChannel::LinuxDeb:
        case InstallChannel::LinuxRpm: {
            auto command = PackageCommand(channel, package);
            // No result is looked at here, so an exception is the only way this check can keep
            // RunPrivileged from being reached.
            VerifyPackageFile(package, expected);
            RunPrivileged(command, stop);
            return;
        }
        case InstallChannel::LinuxAppImage: {
            auto appImage = AppImageVariable();
            if (!appImage) throw UpdateException(UpdateFailure::InstallFailed, "Not running as an AppImage.");
            // There is no separate check beforehand: passing expected makes the copy loop hash the
            // bytes it writes.
            ReplaceAppImage(package, *appImage, &expected);
            return;
        }
        case InstallChannel::None:
        case InstallChannel::WindowsInstaller:
            // A Windows installer runs at exit.
            return;
    }
}

QCoro::Task<void> UpdateInstaller::PrepareAsync(InstallChannel channel, std::filesystem::path package,
                                                UpdateFile expected, std::stop_token stop) {
    // The lambda owns its copies of the path and the expected values, so the work does not depend
    // on the caller's objects.
    return RunOnPool([channel, package = std::move(package), expected = std::move(expected), stop] {
        Prepare(channel, package, expected, stop);
    });
}

void UpdateInstaller::RunPrivileged(const std::vector<std::string>& command, std::stop_token stop) {
    // PackageCommand returns an empty list for channels without a package tool; without this test
    // pkexec would be started with no command.
    if (command.empty()) throw ArgumentException("No command was given.", "command");
    ProcessOptions options;
    options.arguments.push_back("pkexec");
    options.arguments.insert(options.arguments.end(), command.begin(), command.end());

    std::optional<ChildProcess> child;
    try {
        child.emplace(ChildProcess::Start(options, ChildProcess::Pipes{false, true, true}));
    } catch (const IOException&) {
        throw UpdateException(UpdateFailure::InstallFailed, "pkexec is not installed.",
                              std::current_exception());
    } catch (const UnauthorizedAccessException&) {
        throw UpdateException(UpdateFailure::InstallFailed, "pkexec is not installed.",
                              std::current_exception());
    }

    std::string error;
    // The pipes are drained before the wait, because a child blocked on a full pipe would never
    // exit. Standard output is read and dropped; error output is kept for the message.
    if (!DrainPipes(*child, &error, stop)) {
        Abandon(std::move(*child));
        throw OperationCanceledException();
    }
    std::optional<int> status;
    // A child can close its pipes and still run on, so stop requests are also checked between
    // these short waits.
    while (!(status = child->WaitFor(std::chrono::milliseconds(100)))) {
        if (stop.stop_requested()) {
            Abandon(std::move(*child));
            throw OperationCanceledException();
        }
    }

    const int code = ExitCode(*status);
    // pkexec itself returns 126 for a dismissed dialog and 127 when authorization is not obtained.
    // The test cannot tell these from a command that exits with the same codes.
    if (code == 126 || code == 127)
        throw UpdateException(UpdateFailure::InstallCancelled,
                              "The administrator password prompt was cancelled.");
    if (code == 0) return;
    const std::string message =
        command.front() + " exited with code " + std::to_string(code) + ". " + TrimWhiteSpace(error);
    // The outer trim matters when the tool printed no error: "rpm exited with code 1. " loses its
    // trailing space.
    throw UpdateException(UpdateFailure::InstallFailed, TrimWhiteSpace(message));
}

QCoro::Task<void> UpdateInstaller::RunPrivilegedAsync(std::vector<std::string> command,
                                                      std::stop_token stop) {
    return RunOnPool([command = std::move(command), stop] { RunPrivileged(command, stop); });
}

void UpdateInstaller::ReplaceAppImage(const std::filesystem::path& package,
                                      const std::filesystem::path& appImage) {
    ReplaceAppImage(package, appImage, nullptr);
}

void UpdateInstaller::ReplaceAppImage(const std::filesystem::path& package,
                                      const std::filesystem::path& appImage, const UpdateFile* expected) {
    // The temporary file sits beside the AppImage, "App.AppImage" giving "App.AppImage.update", so
    // that the final rename stays within one directory.
    std::filesystem::path temp = appImage;
    temp += ".update";
    try {
        // The copy goes into a new file: a link planted under the temporary name is removed, never written
        // through.
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
            ThrowSystemError(errno, "Could not remove " + temp.string());
        UniqueFd in(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
        if (!in) ThrowSystemError(errno, "Could not open " + package.string());
        // O_EXCL makes the open fail if something took the name after the unlink. The mode stays
        // private to the user until the contents have been checked.
        UniqueFd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
        if (!out) ThrowSystemError(errno, "Could not create " + temp.string());
        Sha256Hasher hash;
        std::int64_t total = 0;
        char buffer[81920];
        while (true) {
            ssize_t n = ::read(in.Get(), buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ThrowSystemError(errno, "Could not read " + package.string());
            if (n == 0) break;
            total += n;
            hash.Update(std::span<const char>(buffer, static_cast<std::size_t>(n)));
            // write() may take fewer bytes than asked, so the rest is offered again until the
            // block is out.
            for (ssize_t done = 0; done < n;) {
                ssize_t w = ::write(out.Get(), buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) ThrowSystemError(errno, "Could not write " + temp.string());
                done += w;
            }
        }
        // What replaces the program is what was hashed here, whatever happens to the package file meanwhile.
        if (expected &&
            (total != expected->Size || !EqualsHexIgnoringCase(hash.FinishHex(), expected->Sha256)))
            throw UpdateException(UpdateFailure::BadDownload, PackageChangedMessage);
        // fchmod sets exactly 0755, whereas a mode given to open() is reduced by the umask.
        if (::fchmod(out.Get(), 0755) != 0)
            ThrowSystemError(errno, "Could not set the mode of " + temp.string());
        // Closed before the rename, because some file systems report a write error only at close;
        // it must surface while the old file is still in place.
        if (!out.Close()) ThrowSystemError(errno, "Could not write " + temp.string());
        // The rename swaps the name in one step. A running program that has the old file open
        // keeps using the old contents.
        if (::rename(temp.c_str(), appImage.c_str()) != 0)
            ThrowSystemError(errno, "Could not move " + temp.string());
    } catch (const VantleException& e) {
        ::unlink(temp.c_str());
        // Only I/O and access failures become NotWritable, including a failed read of the package.
        // A BadDownload raised above is rethrown unchanged, after the temporary file has been
        // removed.
        if (!dynamic_cast<const IOException*>(&e) && !dynamic_cast<const UnauthorizedAccessException*>(&e))
            throw;
        throw UpdateException(UpdateFailure::NotWritable,
                              "Could not replace " + appImage.string() + ": " + e.what(),
                              std::current_exception());
    }
}

std::optional<std::filesystem::path> UpdateInstaller::RelaunchPath(InstallChannel channel,
                                                                   const std::string& appName) {
    switch (channel) {
        case InstallChannel::LinuxDeb:
        case InstallChannel::LinuxRpm:
            return std::filesystem::path("/usr/bin") / appName;
        case InstallChannel::LinuxAppImage: {
            auto appImage = AppImageVariable();
            // This is the same variable Prepare used to choose the file to replace, so the path
            // now leads to the new version.
            if (appImage) return std::filesystem::path(*appImage);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

void UpdateInstaller::CompleteAfterExit(InstallChannel channel, const std::filesystem::path& package,
                                        const std::optional<std::filesystem::path>& relaunch) {
    // relaunch is not used for this channel; the installer is the only program started.
    if (channel == InstallChannel::WindowsInstaller) {
        StartWithoutWaiting({package.string(), "/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                             "/CLOSEAPPLICATIONS", "/RELAUNCH=1"});
        return;
    }
    // With the error_code overload an unreadable or missing path counts as no regular file, so
    // nothing is started and nothing is thrown.
    std::error_code error;
    if (relaunch && std::filesystem::is_regular_file(*relaunch, error))
        StartWithoutWaiting({relaunch->string()});
}

}  // namespace vantle
