/*
 * Starts programs through Spawn, which resolves the program, builds its environment and pipes, and
 * hands back the parent's pipe ends with the pid. RunProcess then feeds input and collects both
 * output streams in one poll loop, kills on a stop request or deadline, and reaps the child.
 * ChildProcess instead keeps the pid and pipes for the caller, and status_ records that the child
 * was reaped. After reaping, the pid may belong to another process, so signals are sent only while
 * status_ is empty.
 */
#include "common/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "common/errors.h"

extern char** environ;

namespace vantle {

namespace {

// The read end comes first, the write end second. O_CLOEXEC keeps these descriptors out of started
// programs; the copies that dup2 makes onto 0, 1 and 2 lack the flag and survive. A stray write
// end held by another child would keep a reader from seeing the end of the stream.
std::pair<UniqueFd, UniqueFd> MakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) ThrowSystemError(errno, "Could not create a pipe");
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::vector<std::string> BuildEnvironment(const ProcessOptions& options) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (!options.clearEnvironment) {
        for (char** e = environ; e && *e; ++e) {
            std::string_view entry(*e);
            auto eq = entry.find('=');
            if (eq == std::string_view::npos) continue;
            entries.emplace_back(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
        }
    }
    for (const auto& change : options.environmentChanges) {
        // Not a structured binding: clang 14 cannot capture one in the lambda.
        const std::string& name = change.first;
        // Dropping earlier entries of that name before adding one leaves no duplicates and lets
        // the last change win: A=1 followed by the changes A to 2 and A to nullopt leaves no A at
        // all.
        std::erase_if(entries, [&](const auto& e) { return e.first == name; });
        if (change.second) entries.emplace_back(name, *change.second);
    }
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (auto& [name, value] : entries) out.push_back(name + "=" + value);
    return out;
}

std::string LookupPath(const std::vector<std::string>& environment) {
    for (const auto& e : environment)
        if (e.starts_with("PATH=")) return e.substr(5);
    return "/usr/local/bin:/usr/bin:/bin";
}

// A folder can pass the X_OK test too, since there it means the right to enter, so the
// regular-file test is needed. stat follows symbolic links.
bool IsExecutableFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The parent's ends of the pipes: input is for writing, output and error are for reading. A stream
// that was not piped has no descriptor here.
struct Spawned {
    pid_t pid;
    UniqueFd input, output, error;
};

Spawned Spawn(const ProcessOptions& options, bool pipeIn, bool pipeOut, bool pipeErr, bool nullInput,
              bool ownGroup = false) {
    if (options.arguments.empty()) throw ArgumentException("No program was given.", "arguments");
    auto environment = BuildEnvironment(options);
    std::string program = options.arguments[0];
    // A bare name is looked up in the PATH the child will get, not the parent's. posix_spawn does
    // no search of its own, so it must receive the resolved path, while argv[0] keeps the name as
    // given.
    if (program.find('/') == std::string::npos) {
        std::string path = LookupPath(environment);
        auto found = FindProgram(program, &path);
        if (!found) throw FileNotFoundException("The program '" + program + "' was not found.");
        program = found->string();
    } else if (!IsExecutableFile(program)) {
        throw FileNotFoundException("The program '" + program + "' was not found or cannot be run.");
    }

    std::pair<UniqueFd, UniqueFd> in, out, err;
    if (pipeIn) in = MakePipe();
    if (pipeOut) out = MakePipe();
    if (pipeErr) err = MakePipe();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeIn)
        posix_spawn_file_actions_adddup2(&actions, in.first.Get(), 0);
    else if (nullInput)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (pipeOut) posix_spawn_file_actions_adddup2(&actions, out.second.Get(), 1);
    if (pipeErr) posix_spawn_file_actions_adddup2(&actions, err.second.Get(), 2);
    if (options.workingDirectory)
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory->c_str());

    // The child starts with default signal handling and an empty mask, whatever the parent ignores or blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (ownGroup) {
        // Group 0 means a new group whose id is the child's own pid; RunProcess relies on that
        // when it signals -pid.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char*> argv;
    // argv and envp hold bare pointers into options.arguments and environment, so neither may
    // change before posix_spawn returns. Both arrays must end with a null pointer.
    for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself instead of setting errno.
    if (rc != 0) ThrowSystemError(rc, "Could not start '" + program + "'");
    // Only the parent's ends are moved out. The child's ends close with the local pairs; a write
    // end left open here would keep output from ever reaching its end.
    return Spawned{pid, std::move(in.second), std::move(out.first), std::move(err.first)};
}

// Waits until the child has ended without reaping it: while it is a zombie its process group id cannot be
// reused, so the group can still be killed safely.
void WaitUnreaped(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
}

// Repeats the call when a signal interrupts it. Gives -1 on a real failure, which callers must
// tell apart from a wait status before using WIFEXITED and the like.
int WaitPid(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace

std::optional<std::filesystem::path> FindProgram(const std::string& name, const std::string* pathVariable) {
    if (name.find('/') != std::string::npos) {
        if (IsExecutableFile(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    std::string path;
    if (pathVariable) {
        path = *pathVariable;
    } else {
        const char* p = std::getenv("PATH");
        path = p ? p : "/usr/local/bin:/usr/bin:/bin";
    }
    std::size_t start = 0;
    // An empty piece means the current folder. The test is <= so that a trailing colon counts: in
    // "/bin:" the first piece ends at 4, start becomes 5, equal to the size, and the empty piece
    // gives ".".
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string folder = path.substr(start, end - start);
        std::filesystem::path candidate =
            (folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder)) / name;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// Loops until both output streams are closed, then reaps the child. Without input text the child
// reads /dev/null, so it cannot consume the parent's input.
ProcessResult RunProcess(const ProcessOptions& options, std::stop_token stop) {
    bool feedInput = !options.standardInput.empty();
    Spawned child = Spawn(options, feedInput, true, true, !feedInput, options.ownProcessGroup);
    SigPipeBlock guard;
    // The group id is the child's pid; a negative pid addresses the whole group.
    const pid_t target = options.ownProcessGroup ? -child.pid : child.pid;

    ProcessResult result;
    std::size_t written = 0;
    const bool hasDeadline = options.timeout.has_value();
    const auto deadline =
        std::chrono::steady_clock::now() + options.timeout.value_or(std::chrono::milliseconds(0));
    // A blocking write larger than the free pipe space could wait for a child that is itself stuck
    // on a full output pipe. Non-blocking writes let the loop go back to draining output.
    if (feedInput) ::fcntl(child.input.Get(), F_SETFL, O_NONBLOCK);
    bool killed = false;
    bool canceled = false;
    while (child.output.Valid() || child.error.Valid()) {
        pollfd fds[3];
        int count = 0;
        int outAt = -1, errAt = -1, inAt = -1;
        // Each index records where a stream landed in fds; -1 means it is closed and was not
        // polled this round.
        if (child.output.Valid()) outAt = count, fds[count++] = {child.output.Get(), POLLIN, 0};
        if (child.error.Valid()) errAt = count, fds[count++] = {child.error.Get(), POLLIN, 0};
        if (child.input.Valid()) inAt = count, fds[count++] = {child.input.Get(), POLLOUT, 0};
        // The 50 ms limit makes the loop look at stop and the deadline even while the child is
        // silent.
        int rc = ::poll(fds, count, 50);
        if (rc < 0 && errno != EINTR) break;
        char block[65536];
        // A hang-up also leads to a read, because bytes may still be in the pipe. Only a read of 0
        // bytes or a lasting error closes the stream; an interrupted read is tried again next
        // round.
        auto drain = [&](int at, UniqueFd& fd, std::string& sink) {
            if (at < 0 || !(fds[at].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t n = ::read(fd.Get(), block, sizeof block);
            if (n > 0)
                sink.append(block, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                fd.Reset();
        };
        if (rc > 0) {
            drain(outAt, child.output, result.standardOutput);
            drain(errAt, child.error, result.standardError);
            if (inAt >= 0 && (fds[inAt].revents & (POLLOUT | POLLERR | POLLHUP))) {
                ssize_t n = ::write(child.input.Get(), options.standardInput.data() + written,
                                    options.standardInput.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // A write may take only part: of 100000 bytes the first may take 65536, and the
                // next starts at that offset. Closing after the last byte gives the child its end
                // of input. An error such as EPIPE just stops the feeding, and output is still
                // collected.
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.standardInput.size())
                    child.input.Reset();
            }
        }
        if (!killed && stop.stop_requested()) {
            ::kill(target, SIGKILL);
            // Only noted here; the exception is thrown after the child has been reaped, so
            // cancelling leaves no zombie.
            killed = canceled = true;
        }
        if (!killed && hasDeadline && std::chrono::steady_clock::now() >= deadline) {
            ::kill(target, SIGKILL);
            killed = true;
            result.timedOut = true;
        }
    }
    // The child may have closed its outputs while still reading input; without this close it could
    // wait for more, and the wait below would not end.
    child.input.Reset();
    if (options.ownProcessGroup) {
        WaitUnreaped(child.pid);
        ::kill(target, SIGKILL);  // stragglers that closed their streams; ESRCH when none is left
    }
    int status = WaitPid(child.pid);
    if (canceled) throw OperationCanceledException();
    if (status >= 0 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (status >= 0 && WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
    return result;
}

// The false means that without an input pipe the child shares the parent's standard input rather
// than reading /dev/null.
ChildProcess ChildProcess::Start(const ProcessOptions& options, Pipes pipes) {
    Spawned s = Spawn(options, pipes.input, pipes.output, pipes.error, false);
    ChildProcess child;
    child.pid_ = s.pid;
    child.input_ = std::move(s.input);
    child.output_ = std::move(s.output);
    child.error_ = std::move(s.error);
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)),
      status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is ended first; overwriting pid_ would leave it running with
        // nobody to reap it.
        Release();
        pid_ = std::exchange(other.pid_, -1);
        input_ = std::move(other.input_);
        output_ = std::move(other.output_);
        error_ = std::move(other.error_);
        status_ = other.status_;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    Release();
}

// Kills and reaps only a child whose status is not yet known. Setting pid_ to -1 makes a second
// call harmless, as the move operations also do for their source.
void ChildProcess::Release() {
    input_.Reset();
    output_.Reset();
    error_.Reset();
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        WaitPid(pid_);
    }
    pid_ = -1;
}

void ChildProcess::CloseInput() {
    input_.Reset();
}

// Polls with WNOHANG every 5 ms. The state is checked before the deadline, so a time-out of 0
// still asks once, which HasExited uses. The result is stored because a child can be reaped only
// once; if waitpid fails, the stored status is -1.
std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
    if (status_) return status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status;
            return status_;
        }
        if (r < 0 && errno != EINTR) {
            status_ = -1;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::Wait() {
    if (!status_) status_ = WaitPid(pid_);
    return *status_;
}

bool ChildProcess::HasExited() {
    return WaitFor(std::chrono::milliseconds(0)).has_value();
}

void ChildProcess::Kill(int signal) {
    if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

SigPipeBlock::SigPipeBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // A SIGPIPE caused by a write goes to the writing thread, so blocking it in this thread's mask
    // is enough.
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SigPipeBlock::~SigPipeBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    timespec zero{0, 0};
    // The pending signal must be taken before the old mask returns, or it would be delivered at
    // that moment. The zero time-out makes the call return at once when none is pending.
    while (sigtimedwait(&set, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace vantle
