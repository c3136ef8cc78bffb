// Starting programs: posix_spawn with pipes, no shell. Arguments are passed as they are, never re-parsed.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_fd.h"

namespace vantle {

struct ProcessOptions {
    // arguments[0] is the program: a path, or a name looked up in the PATH of the child's environment.
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> workingDirectory;
    // The child's environment: the parent's, with these set (a value) or removed (nullopt), in order.
    std::vector<std::pair<std::string, std::optional<std::string>>> environmentChanges;
    bool clearEnvironment = false;  // start from an empty environment instead of the parent's
    std::string standardInput;      // RunProcess: written to the child's input, which is then closed
    std::optional<std::chrono::milliseconds> timeout;  // RunProcess: the child is killed when it runs longer
    // RunProcess: the child leads a process group of its own, and a time-out or stop kills the whole group,
    // so helpers it started die with it. When it ends, whatever of its group is still running is killed too.
    bool ownProcessGroup = false;
};

struct ProcessResult {
    int exitCode = -1;   // the exit status when the child exited normally
    int termSignal = 0;  // the signal that ended it, or 0
    bool timedOut = false;
    std::string standardOutput;
    std::string standardError;
    bool Succeeded() const { return !timedOut && termSignal == 0 && exitCode == 0; }
};

// Runs a program to its end, collecting its output. Throws FileNotFoundException when the program does not
// exist, IOException when it cannot be started, OperationCanceledException (after killing it) when stop is
// asked.
ProcessResult RunProcess(const ProcessOptions& options, std::stop_token stop = {});

// The path a program name resolves to in the given PATH text (or the process's own PATH); nullopt when
// absent.
std::optional<std::filesystem::path> FindProgram(const std::string& name,
                                                 const std::string* pathVariable = nullptr);

// Blocks SIGPIPE on this thread while writing to a child that may have gone, and drops a pending one
// afterwards, so a vanished reader is an EPIPE error (an IOException) instead of the death of our process.
class SigPipeBlock {
public:
    SigPipeBlock();
    ~SigPipeBlock();
    SigPipeBlock(const SigPipeBlock&) = delete;
    SigPipeBlock& operator=(const SigPipeBlock&) = delete;

private:
    sigset_t old_;
};

// A long-lived child with its standard streams as pipes (the worker, a listener in tests).
class ChildProcess {
public:
    struct Pipes {
        bool input = true;
        bool output = true;
        bool error = false;  // when false the child's error stream is the parent's
    };

    static ChildProcess Start(const ProcessOptions& options, Pipes pipes);
    static ChildProcess Start(const ProcessOptions& options) { return Start(options, Pipes{}); }

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    // Closes the pipes; a child still running is killed and reaped, so no zombie is left.
    ~ChildProcess();

    pid_t Pid() const { return pid_; }
    int InputDescriptor() const { return input_.Get(); }
    int OutputDescriptor() const { return output_.Get(); }
    int ErrorDescriptor() const { return error_.Get(); }
    void CloseInput();

    // Waits for the child to end; nullopt when it is still running after the time-out. The result is the raw
    // wait status (WIFEXITED etc.).
    std::optional<int> WaitFor(std::chrono::milliseconds timeout);
    int Wait();
    bool HasExited();
    void Kill(int signal = 9);

private:
    ChildProcess() = default;
    void Release();
    pid_t pid_ = -1;
    UniqueFd input_;
    UniqueFd output_;
    UniqueFd error_;
    std::optional<int> status_;
};

}  // namespace vantle
