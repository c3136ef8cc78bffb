#include "core/platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stop_token>

#include "common/errors.h"
#include "common/sha256.h"

namespace vantle {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A request line longer than this is no file path; the connection is dropped rather than buffered without
// end.
constexpr std::size_t MaxLineBytes = 64 * 1024;
constexpr auto RetryPause = std::chrono::milliseconds(100);
constexpr auto MaxConnectWait = std::chrono::milliseconds(1000);

std::mutex s_currentMutex;
std::shared_ptr<SingleInstance> s_current;

std::string FullPathText(const fs::path& path) {
    std::string text = fs::absolute(path).lexically_normal().string();
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// A failure of one connection: the hand-off retries it, the listener drops the connection.
struct ConnectionFailure {};
// The listener was asked to stop.
struct Stopped {};

enum class ClaimResult { Claimed, PrimaryWithoutLock, Held };

ClaimResult TryClaim(const fs::path& dataRoot, UniqueFd& lockFd) {
    lockFd.Reset();
    const auto refused = [](int error) { return error == EACCES || error == EPERM; };
    std::error_code ec;
    fs::create_directories(dataRoot, ec);
    if (ec) return refused(ec.value()) ? ClaimResult::PrimaryWithoutLock : ClaimResult::Held;
    const fs::path lockPath = dataRoot / SingleInstance::LockFileName;
    UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return refused(errno) ? ClaimResult::PrimaryWithoutLock : ClaimResult::Held;
    // An exclusive lock on the open file: held for as long as this descriptor stays open, also against a
    // second open within this process.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return ClaimResult::Held;
    lockFd = std::move(fd);
    return ClaimResult::Claimed;
}

bool HasRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime == '/';
}

// The socket of a key, in a folder private to the user. $XDG_RUNTIME_DIR is private by definition; the folder
// under /tmp is ours to make, and we check that nobody else made it first.
fs::path PrepareSocketPath(const std::string& key) {
    const fs::path socketPath = SingleInstance::SocketPath(key);
    if (HasRuntimeFolder()) return socketPath;
    const fs::path folder = socketPath.parent_path();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowSystemError(errno, "Could not create the folder " + folder.string());
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        ThrowSystemError(errno, "Could not inspect the folder " + folder.string());
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw UnauthorizedAccessException("The folder " + folder.string() + " is not private to this user.");
    return socketPath;
}

sockaddr_un AddressOf(const fs::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = socketPath.native();
    if (text.size() >= sizeof(address.sun_path)) throw IOException("The socket path is too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

bool PeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::geteuid();
}

void SetTimeouts(int fd, std::chrono::milliseconds wait) {
    const auto ms = wait.count();
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

std::chrono::milliseconds Remaining(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

// Splits a byte stream into lines ended by "\n", "\r" or "\r\n".
class LineReader {
public:
    // Returns the next line, or nothing at the end of the stream. `fill` reads more bytes into the buffer and
    // returns how many (0 at the end of the stream).
    template <typename Fill>
    std::optional<std::string> Next(Fill&& fill) {
        std::string line;
        for (;;) {
            while (pos_ < buffer_.size()) {
                const char c = buffer_[pos_++];
                if (skipNewline_) {
                    skipNewline_ = false;
                    if (c == '\n') continue;
                }
                if (c == '\n') return line;
                if (c == '\r') {
                    skipNewline_ = true;
                    return line;
                }
                if (line.size() >= MaxLineBytes) throw ConnectionFailure{};
                line += c;
            }
            buffer_.clear();
            pos_ = 0;
            if (atEnd_) return line.empty() ? std::nullopt : std::optional<std::string>(line);
            char chunk[4096];
            const std::size_t got = fill(chunk, sizeof chunk);
            if (got == 0)
                atEnd_ = true;
            else
                buffer_.assign(chunk, got);
        }
    }

private:
    std::string buffer_;
    std::size_t pos_ = 0;
    bool skipNewline_ = false;
    bool atEnd_ = false;
};

// Waits until fd is ready for `events`, the wake-up descriptor fires (Stopped) or the deadline passes
// (ConnectionFailure).
void WaitReady(int fd, short events, int wakeFd, std::optional<Clock::time_point> deadline) {
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = Remaining(*deadline);
            if (left.count() <= 0) throw ConnectionFailure{};
            timeout = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
        }
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw ConnectionFailure{};
        }
        if (fds[1].revents) throw Stopped{};
        if (fds[0].revents) return;
    }
}

// Waits the given time unless the wake-up descriptor fires first; true when it fired.
bool PauseOrStop(int wakeFd, std::chrono::milliseconds pause) {
    pollfd fd{wakeFd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&fd, 1, static_cast<int>(pause.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The paths of one request, or nothing when the header does not match.
std::optional<std::vector<std::string>> ReadRequest(int fd, int wakeFd) {
    const auto deadline = Clock::now() + SingleInstance::RequestTimeLimit;
    LineReader reader;
    const auto fill = [&](char* into, std::size_t size) -> std::size_t {
        for (;;) {
            WaitReady(fd, POLLIN, wakeFd, deadline);
            const ssize_t got = ::recv(fd, into, size, MSG_DONTWAIT);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            throw ConnectionFailure{};
        }
    };
    const auto header = reader.Next(fill);
    if (!header || *header != SingleInstance::Header) return std::nullopt;
    std::vector<std::string> paths;
    while (auto line = reader.Next(fill)) {
        if (line->empty()) break;
        if (paths.size() < SingleInstance::MaxPathsPerRequest) paths.push_back(std::move(*line));
    }
    return paths;
}

void SendAll(int fd, std::string_view bytes, int wakeFd, Clock::time_point deadline) {
    while (!bytes.empty()) {
        WaitReady(fd, POLLOUT, wakeFd, deadline);
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            throw ConnectionFailure{};
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void ServeConnection(int fd, int wakeFd, const SingleInstance::OpenFilesCallback& callback) {
    // Only the same user may hand us files; anyone else gets no reply.
    if (!PeerIsSameUser(fd)) return;
    const auto paths = ReadRequest(fd, wakeFd);
    if (!paths) return;
    SendAll(fd, "ok\n", wakeFd, Clock::now() + SingleInstance::RequestTimeLimit);
    ::shutdown(fd, SHUT_WR);
    callback(*paths);
}

// The listener's loop. It keeps its own copies of everything it uses, so it may outlive the instance.
void RunListener(std::stop_token stop, std::string key, SingleInstance::OpenFilesCallback callback) {
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake.Get() < 0) return;
    std::stop_callback onStop(stop, [fd = wake.Get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(fd, &one, sizeof one);
    });

    fs::path socketPath;
    ino_t boundInode = 0;
    UniqueFd server;
    const auto closeServer = [&] {
        // Remove the socket file only while it is still ours.
        struct stat st {};
        if (server.Get() >= 0 && boundInode != 0 && ::lstat(socketPath.c_str(), &st) == 0 &&
            st.st_ino == boundInode)
            ::unlink(socketPath.c_str());
        server.Reset();
        boundInode = 0;
    };

    try {
        while (!stop.stop_requested()) {
            if (server.Get() < 0) {
                try {
                    socketPath = PrepareSocketPath(key);
                    const sockaddr_un address = AddressOf(socketPath);
                    server.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
                    if (server.Get() < 0) throw ConnectionFailure{};
                    // A socket left by a primary that ended without cleaning up; we hold the lock now.
                    ::unlink(socketPath.c_str());
                    if (::bind(server.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                        0)
                        throw ConnectionFailure{};
                    struct stat st {};
                    if (::lstat(socketPath.c_str(), &st) == 0) boundInode = st.st_ino;
                    ::chmod(socketPath.c_str(), 0600);
                    if (::listen(server.Get(), 16) != 0) throw ConnectionFailure{};
                } catch (const std::exception&) {
                    closeServer();
                } catch (const ConnectionFailure&) {
                    closeServer();
                }
                if (server.Get() < 0) {
                    if (PauseOrStop(wake.Get(), RetryPause)) break;
                    continue;
                }
            }
            try {
                WaitReady(server.Get(), POLLIN, wake.Get(), std::nullopt);
                UniqueFd client(::accept4(server.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
                if (client.Get() < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                        continue;
                    throw ConnectionFailure{};
                }
                ServeConnection(client.Get(), wake.Get(), callback);
            } catch (const ConnectionFailure&) {
                // A client that went away or ran out of time: only that connection is lost.
                if (PauseOrStop(wake.Get(), RetryPause)) break;
            }
        }
    } catch (const Stopped&) {
    } catch (...) {
        // A failing callback ends the listener; nothing is left to report it to.
    }
    closeServer();
}

}  // namespace

SingleInstance::SingleInstance(UniqueFd lockFd, std::string key)
    : lockFd_(std::move(lockFd)), key_(std::move(key)) {}

SingleInstance::~SingleInstance() {
    Dispose();
    if (listener_.joinable() && listener_.get_id() == std::this_thread::get_id()) listener_.detach();
}

std::string SingleInstance::Key(const std::string& productId, const fs::path& dataRoot) {
    // 12 bytes of the digest are 24 hexadecimal digits.
    return "VantlePlatform-" + productId + "-" + Sha256Hex(FullPathText(dataRoot)).substr(0, 24);
}

fs::path SingleInstance::SocketPath(const std::string& key) {
    const fs::path folder = HasRuntimeFolder() ? fs::path(std::getenv("XDG_RUNTIME_DIR"))
                                               : fs::path("/tmp") / ("vantle-" + std::to_string(::geteuid()));
    // A socket address holds at most 107 bytes of path; a long folder or product id gets a name of fixed
    // length that is still derived from the key alone, so both ends agree on it.
    if ((folder / key).native().size() < sizeof(sockaddr_un::sun_path)) return folder / key;
    return folder / ("vantle-" + Sha256Hex(key).substr(0, 24));
}

std::shared_ptr<SingleInstance> SingleInstance::Current() {
    std::lock_guard lock(s_currentMutex);
    return s_current;
}

bool SingleInstance::Start(const std::string& productId, const fs::path& dataRoot,
                           const std::vector<std::string>& paths, std::chrono::milliseconds handOffTime) {
    const std::string key = Key(productId, dataRoot);
    UniqueFd lockFd;
    if (TryClaim(dataRoot, lockFd) != ClaimResult::Held) {
        std::shared_ptr<SingleInstance> instance(new SingleInstance(std::move(lockFd), key));
        std::lock_guard lock(s_currentMutex);
        s_current = std::move(instance);
        return true;
    }
    return !TryHandOff(key, paths, handOffTime);
}

std::unique_ptr<SingleInstance> SingleInstance::TryCreatePrimary(const std::string& productId,
                                                                 const fs::path& dataRoot) {
    const std::string key = Key(productId, dataRoot);
    UniqueFd lockFd;
    if (TryClaim(dataRoot, lockFd) == ClaimResult::Held) return nullptr;
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(lockFd), key));
}

bool SingleInstance::HandOff(const std::string& productId, const fs::path& dataRoot,
                             const std::vector<std::string>& paths, std::chrono::milliseconds timeLimit) {
    return TryHandOff(Key(productId, dataRoot), paths, timeLimit);
}

bool SingleInstance::TryHandOff(const std::string& key, const std::vector<std::string>& paths,
                                std::chrono::milliseconds timeLimit) {
    const auto deadline = Clock::now() + timeLimit;
    std::string request = std::string(Header) + "\n";
    for (const auto& path : paths) request += fs::absolute(path).lexically_normal().string() + "\n";
    request += "\n";

    for (;;) {
        try {
            const fs::path socketPath = PrepareSocketPath(key);
            const sockaddr_un address = AddressOf(socketPath);
            UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (fd.Get() < 0) throw ConnectionFailure{};
            const auto left = Remaining(deadline);
            SetTimeouts(fd.Get(), std::clamp(left, std::chrono::milliseconds(1), MaxConnectWait));
            if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                throw ConnectionFailure{};
            // A socket served by another user is refused, as the primary refuses us in the other direction.
            if (!PeerIsSameUser(fd.Get())) throw ConnectionFailure{};
            // The primary serves one request at a time; give its answer the rest of the time, at least a
            // second.
            SetTimeouts(fd.Get(), std::max(Remaining(deadline), MaxConnectWait));
            std::string_view rest = request;
            while (!rest.empty()) {
                const ssize_t sent = ::send(fd.Get(), rest.data(), rest.size(), MSG_NOSIGNAL);
                if (sent < 0) {
                    if (errno == EINTR) continue;
                    throw ConnectionFailure{};
                }
                rest.remove_prefix(static_cast<std::size_t>(sent));
            }
            LineReader reader;
            const auto reply = reader.Next([&](char* into, std::size_t size) -> std::size_t {
                for (;;) {
                    const ssize_t got = ::recv(fd.Get(), into, size, 0);
                    if (got >= 0) return static_cast<std::size_t>(got);
                    if (errno == EINTR) continue;
                    throw ConnectionFailure{};  // a time-out or a broken connection
                }
            });
            // Any other answer, or none at all, ends the hand-off at once.
            return reply && *reply == "ok";
        } catch (const ConnectionFailure&) {
        } catch (const IOException&) {
        } catch (const UnauthorizedAccessException&) {
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(RetryPause);
    }
}

void SingleInstance::Listen(OpenFilesCallback callback) {
    if (!callback) throw ArgumentNullException("callback");
    std::lock_guard lock(mutex_);
    if (disposed_ || listener_.joinable()) return;
    listener_ = std::jthread(RunListener, key_, std::move(callback));
}

void SingleInstance::Dispose() {
    {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
        disposed_ = true;
        listener_.request_stop();
        lockFd_.Reset();
    }
    std::shared_ptr<SingleInstance>
        released;  // dropped outside the lock, as dropping it may end this instance
    std::lock_guard lock(s_currentMutex);
    if (s_current.get() == this) released = std::move(s_current);
}

}  // namespace vantle
