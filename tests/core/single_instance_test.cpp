#include "core/platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "common/errors.h"
#include "common/guid.h"
#include "common/process.h"
#include "common/unique_fd.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t Nobody = 65534;

fs::path Helper() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "single_instance_helper";
}

std::string UniqueProduct() {
    return "folvary-test-" + Guid::NewGuid().ToStringN().substr(0, 12);
}

// Reads the lines a child prints, waiting at most a given time for each.
class LineSource {
public:
    explicit LineSource(int fd) : fd_(fd) {}

    std::optional<std::string> Next(std::chrono::milliseconds wait = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // One hand-off as the helper prints it: the paths, or nothing when none arrived in time.
    std::optional<std::vector<std::string>> NextRequest(std::chrono::milliseconds wait = 10s) {
        auto head = Next(wait);
        if (!head || !head->starts_with("open ")) return std::nullopt;
        std::vector<std::string> paths;
        while (auto line = Next()) {
            if (*line == "end") return paths;
            paths.push_back(line->substr(5));
        }
        return std::nullopt;
    }

private:
    int fd_;
    std::string buffer_;
};

// A primary in a process of its own, listening until it is dropped.
struct Primary {
    ChildProcess process;
    LineSource lines;
    std::string greeting;

    static Primary Start(const std::string& product, const fs::path& root,
                         std::vector<std::string> options = {}, ProcessOptions base = {}) {
        base.arguments = {Helper().string()};
        base.arguments.insert(base.arguments.end(), options.begin(), options.end());
        base.arguments.insert(base.arguments.end(), {"primary", product, root.string()});
        auto child = ChildProcess::Start(base);
        LineSource lines(child.OutputDescriptor());
        std::string greeting = lines.Next().value_or("<nothing>");
        return Primary{std::move(child), std::move(lines), greeting};
    }
};

ProcessResult RunHelper(std::vector<std::string> arguments, std::optional<fs::path> workingDirectory = {}) {
    arguments.insert(arguments.begin(), Helper().string());
    ProcessOptions options;
    options.arguments = std::move(arguments);
    options.workingDirectory = std::move(workingDirectory);
    options.timeout = 30s;
    return RunProcess(options);
}

// A raw client that says exactly what the test wants, bypassing the hand-off client.
class RawClient {
public:
    explicit RawClient(const std::string& key) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SingleInstance::SocketPath(key).string();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // The listener binds its socket on a thread of its own, shortly after the primary has said hello.
        for (int attempt = 0; attempt < 100 && !connected_; ++attempt) {
            connected_ = ::connect(fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (!connected_) std::this_thread::sleep_for(50ms);
        }
    }
    bool Connected() const { return connected_; }
    void CloseWrite() { ::shutdown(fd_.Get(), SHUT_WR); }
    void Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    // Everything the server sends until it closes the connection.
    std::string ReadToEnd() {
        timeval tv{15, 0};
        ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string all;
        char chunk[256];
        ssize_t got;
        while ((got = ::recv(fd_.Get(), chunk, sizeof chunk, 0)) > 0)
            all.append(chunk, static_cast<std::size_t>(got));
        return all;
    }

private:
    UniqueFd fd_;
    bool connected_ = false;
};

// Every test gets its own private socket folder, inherited by the helpers it starts.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        if (previous) previousRuntime_ = previous;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (previousRuntime_)
            ::setenv("XDG_RUNTIME_DIR", previousRuntime_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    testing::TempDir dir_;
    fs::path runtime_ = dir_ / "runtime";
    std::optional<std::string> previousRuntime_;
    std::string product_ = UniqueProduct();
    fs::path root_ = dir_ / "data";
};

TEST_F(SingleInstanceTest, KeyIsTheHashOfTheFullDataRoot) {
    const auto key = SingleInstance::Key("pdf-vantle", root_);
    // Checked against an independent SHA-256.
    auto digest =
        RunProcess({.arguments = {"openssl", "dgst", "-sha256", "-r"}, .standardInput = root_.string()});
    ASSERT_TRUE(digest.Succeeded());
    EXPECT_EQ(key, "VantlePlatform-pdf-vantle-" + digest.standardOutput.substr(0, 24));

    EXPECT_EQ(SingleInstance::Key("pdf-vantle", root_.string() + "/"), key);
    EXPECT_EQ(SingleInstance::Key("pdf-vantle", root_.string() + "//"), key);
    EXPECT_EQ(SingleInstance::Key("pdf-vantle", root_ / "sub" / ".."), key);
    EXPECT_NE(SingleInstance::Key("pdf-vantle", dir_ / "other"), key);
    EXPECT_NE(SingleInstance::Key("other-product", root_), key);

    // However long the folder and the product id, the socket's path fits a socket address, one per key.
    const auto longKey = SingleInstance::Key(std::string(120, 'p'), root_);
    EXPECT_LT(SingleInstance::SocketPath(longKey).native().size(), sizeof(sockaddr_un::sun_path));
    EXPECT_NE(SingleInstance::SocketPath(longKey), SingleInstance::SocketPath(key));
    EXPECT_EQ(SingleInstance::SocketPath(longKey).parent_path(), runtime_);

    const auto cwd = fs::current_path();
    fs::current_path(dir_.Path());
    EXPECT_EQ(SingleInstance::Key("pdf-vantle", "data"), key);
    fs::current_path(cwd);
}

TEST_F(SingleInstanceTest, LockIsExclusiveAndOutlivesNothingButItsFile) {
    auto first = SingleInstance::TryCreatePrimary(product_, root_);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->HoldsLock());
    // The same root written with a trailing slash contends for the same lock; another root does not.
    EXPECT_FALSE(SingleInstance::TryCreatePrimary(product_, root_.string() + "/"));
    EXPECT_TRUE(SingleInstance::TryCreatePrimary(product_, dir_ / "other"));
    EXPECT_FALSE(SingleInstance::Current()) << "TryCreatePrimary never becomes Current";

    // Another process sees the lock held too: it tries to hand off, finds nobody listening and runs on its
    // own.
    auto second = RunHelper({"--wait-ms", "300", "start", product_, root_.string()});
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_EQ(second.standardOutput, "standalone\n");

    first->Dispose();
    EXPECT_TRUE(fs::exists(root_ / "instance.lock"));
    EXPECT_TRUE(SingleInstance::TryCreatePrimary(product_, root_));
}

TEST_F(SingleInstanceTest, StartBecomesCurrentAndDisposeReleasesEverything) {
    ASSERT_TRUE(SingleInstance::Start(product_, root_, {}));
    auto current = SingleInstance::Current();
    ASSERT_TRUE(current);
    EXPECT_THROW(current->Listen(nullptr), ArgumentNullException);

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::string>> received;
    current->Listen([&](const std::vector<std::string>& paths) {
        std::lock_guard lock(mutex);
        received.push_back(paths);
        changed.notify_all();
    });
    current->Listen([](const std::vector<std::string>&) { FAIL() << "a second Listen must do nothing"; });

    // A hand-off from this very process: the lock is held by the open file, not by the process.
    EXPECT_FALSE(SingleInstance::Start(product_, root_, {"one.pdf"}));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return received.size() == 1; }));
        EXPECT_EQ(received[0], std::vector<std::string>{(fs::current_path() / "one.pdf").string()});
    }

    current->Dispose();
    EXPECT_FALSE(SingleInstance::Current());
    EXPECT_TRUE(fs::exists(root_ / "instance.lock"));
    current.reset();  // Dispose does not wait for the listener; the instance's end does
    EXPECT_FALSE(fs::exists(SingleInstance::SocketPath(SingleInstance::Key(product_, root_))))
        << "socket removed";
    EXPECT_FALSE(SingleInstance::HandOff(product_, root_, {}, 200ms)) << "nobody listens any more";
    EXPECT_TRUE(SingleInstance::Start(product_, root_, {}));
    ASSERT_TRUE(SingleInstance::Current());
    SingleInstance::Current()->Dispose();
}

TEST_F(SingleInstanceTest, SecondProcessHandsItsFilesToTheFirstAndExits) {
    auto primary = Primary::Start(product_, root_);
    ASSERT_EQ(primary.greeting, "primary lock=1");

    testing::WriteFile(dir_ / "work" / "b.pdf", "b");
    auto second =
        RunHelper({"start", product_, root_.string(), (dir_ / "a.pdf").string(), "b.pdf"}, dir_ / "work");
    EXPECT_EQ(second.exitCode, 0) << second.standardOutput << second.standardError;
    const auto paths = primary.lines.NextRequest();
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (std::vector<std::string>{(dir_ / "a.pdf").string(),
                                                (fs::canonical(dir_ / "work") / "b.pdf").string()}));

    // No files still makes a request: the header and the empty line.
    EXPECT_EQ(RunHelper({"start", product_, root_.string()}).exitCode, 0);
    EXPECT_EQ(primary.lines.NextRequest(), std::vector<std::string>{});
}

TEST_F(SingleInstanceTest, ListenerSurvivesMalformedLargeAndSlowRequests) {
    auto primary = Primary::Start(product_, root_);
    ASSERT_EQ(primary.greeting, "primary lock=1");
    const auto key = SingleInstance::Key(product_, root_);

    struct Case {
        const char* name;
        std::string request;
        std::string reply;
        std::optional<std::size_t> paths;  // what the primary's callback receives
    };
    std::string many = "vantle-open/1\r\n";
    for (int i = 0; i < 1500; ++i) many += "/files/" + std::to_string(i) + ".pdf\r\n";
    many += "\r\n";
    const Case cases[] = {
        {"wrong header", "vantle-open/2\n/x.pdf\n\n", "", std::nullopt},
        {"header in other case", "VANTLE-OPEN/1\n\n", "", std::nullopt},
        {"no header at all", "", "", std::nullopt},
        {"1500 paths with CR LF", many, "ok\n", 1000},
        {"CR line ends, end of stream for the empty line", "vantle-open/1\r/a.pdf\r/b.pdf", "ok\n", 2},
    };
    for (const auto& c : cases) {
        RawClient client(key);
        ASSERT_TRUE(client.Connected()) << c.name;
        client.Send(c.request);
        client.CloseWrite();  // the server sees the end of the stream after the request
        EXPECT_EQ(client.ReadToEnd(), c.reply) << c.name;
        if (c.paths) {
            const auto received = primary.lines.NextRequest();
            ASSERT_TRUE(received) << c.name;
            EXPECT_EQ(received->size(), *c.paths) << c.name;
            EXPECT_EQ(received->back(), *c.paths == 2 ? "/b.pdf" : "/files/999.pdf") << c.name;
        }
    }

    // A client that connects and says nothing holds the listener for at most five seconds; then the next
    // hand-off is served.
    RawClient silent(key);
    ASSERT_TRUE(silent.Connected());
    silent.Send("vantle-open/1\n");
    EXPECT_TRUE(SingleInstance::HandOff(product_, root_, {"/after/slow.pdf"}, 15s));
    EXPECT_EQ(primary.lines.NextRequest(), std::vector<std::string>{"/after/slow.pdf"})
        << "nothing of the malformed requests reached the callback";
}

TEST_F(SingleInstanceTest, HandOffEndsAtOnceOnAnyAnswerButOk) {
    const auto key = SingleInstance::Key(product_, root_);
    const fs::path socketPath = SingleInstance::SocketPath(key);
    for (const std::string answer : {"no\n", "OK\n", ""}) {
        // A stand-in primary that reads the request and answers something else, or nothing at all.
        const UniqueFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.native().size() + 1);
        ::unlink(socketPath.c_str());
        ASSERT_EQ(::bind(server.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(server.Get(), 4), 0);
        std::atomic<int> connections = 0;
        std::atomic<bool> done = false;
        std::thread stand_in([&] {
            while (!done) {
                pollfd p{server.Get(), POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const UniqueFd client(::accept(server.Get(), nullptr, nullptr));
                if (!client) continue;
                ++connections;
                std::string request;
                char buffer[256];
                ssize_t got;
                while (request.find("\n\n") == std::string::npos &&
                       (got = ::recv(client.Get(), buffer, sizeof buffer, 0)) > 0)
                    request.append(buffer, static_cast<std::size_t>(got));
                ::send(client.Get(), answer.data(), answer.size(), MSG_NOSIGNAL);
            }
        });
        EXPECT_FALSE(SingleInstance::HandOff(product_, root_, {"/a.pdf"}, 10s)) << answer;
        done = true;
        stand_in.join();
        // The hand-off runs on this thread and has returned: a retry would have connected before that, and a
        // connection the stand-in did not take yet still waits in the listen queue.
        ASSERT_EQ(::fcntl(server.Get(), F_SETFL, ::fcntl(server.Get(), F_GETFL) | O_NONBLOCK), 0);
        while (const UniqueFd late{::accept(server.Get(), nullptr, nullptr)}) ++connections;
        EXPECT_EQ(connections, 1) << "no retries after an answer: " << answer;
    }
}

// Files and sockets of another user: the tests run as root, so a helper can become nobody.
class OtherUserTest : public SingleInstanceTest {
protected:
    void SetUp() override {
        SingleInstanceTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user's process";
        // nobody must be able to pass through the test's folder, whatever the umask.
        fs::permissions(dir_.Path(), fs::perms(0755), fs::perm_options::replace);
        fs::create_directories(nobodyRun_);
        fs::permissions(nobodyRun_, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(nobodyRoot_);
        for (const auto& folder : {nobodyRun_, nobodyRoot_})
            ASSERT_EQ(::chown(folder.c_str(), Nobody, Nobody), 0);
        asNobody_.environmentChanges = {{"XDG_RUNTIME_DIR", nobodyRun_.string()}};
    }

    ProcessResult RunAsNobody(std::vector<std::string> arguments) {
        ProcessOptions options = asNobody_;
        options.arguments = {Helper().string(), "--as-nobody", "--wait-ms", "2000"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.timeout = 30s;
        return RunProcess(options);
    }

    fs::path nobodyRun_ = dir_ / "nobody-run";
    fs::path nobodyRoot_ = dir_ / "nobody-data";
    ProcessOptions asNobody_;
};

TEST_F(OtherUserTest, RequestsFromAnotherUserAreRefusedBothWays) {
    auto primary = Primary::Start(product_, nobodyRoot_, {"--as-nobody"}, asNobody_);
    ASSERT_EQ(primary.greeting, "primary lock=1");
    ::setenv("XDG_RUNTIME_DIR", nobodyRun_.c_str(), 1);
    const auto key = SingleInstance::Key(product_, nobodyRoot_);

    // Root may open nobody's socket, but the primary checks who is calling and answers nothing.
    RawClient intruder(key);
    ASSERT_TRUE(intruder.Connected());
    intruder.Send("vantle-open/1\n/etc/shadow\n\n");
    intruder.CloseWrite();
    EXPECT_EQ(intruder.ReadToEnd(), "");

    // Our own client refuses a primary run by another user.
    EXPECT_FALSE(SingleInstance::HandOff(product_, nobodyRoot_, {"/x.pdf"}, 300ms));

    // The primary's own user is served, and the refused request never reached the callback.
    auto handOff = RunAsNobody({"handoff", product_, nobodyRoot_.string(), "/from/nobody.pdf"});
    EXPECT_EQ(handOff.exitCode, 0) << handOff.standardError;
    EXPECT_EQ(primary.lines.NextRequest(), std::vector<std::string>{"/from/nobody.pdf"});
}

TEST_F(OtherUserTest, LockFileRefusedMakesAPrimaryWithoutLockThatStillListens) {
    // nobody may not create anything in a folder of root's.
    const fs::path lockedRoot = dir_ / "root-only" / "data";
    fs::create_directories(lockedRoot.parent_path());
    fs::permissions(lockedRoot.parent_path(), fs::perms(0755), fs::perm_options::replace);
    auto primary = Primary::Start(product_, lockedRoot, {"--as-nobody"}, asNobody_);
    ASSERT_EQ(primary.greeting, "primary lock=0");
    EXPECT_FALSE(fs::exists(lockedRoot / "instance.lock"));

    auto handOff = RunAsNobody({"handoff", product_, lockedRoot.string(), "/opened.pdf"});
    EXPECT_EQ(handOff.exitCode, 0) << handOff.standardError;
    EXPECT_EQ(primary.lines.NextRequest(), std::vector<std::string>{"/opened.pdf"});

    // Nothing stops a further process from doing the same: it too becomes a primary without a lock.
    auto another = RunAsNobody({"start", product_, lockedRoot.string(), "/b.pdf"});
    EXPECT_EQ(another.exitCode, 3);
    EXPECT_EQ(another.standardOutput, "primary\n");
}

TEST_F(OtherUserTest, WithoutRuntimeFolderTheSocketFolderMustBePrivate) {
    // Without $XDG_RUNTIME_DIR the socket lives in /tmp/vantle-<uid>, which someone else may have made first.
    const fs::path shared = "/tmp/vantle-" + std::to_string(Nobody);
    if (fs::exists(shared)) GTEST_SKIP() << shared << " exists already; not touching it";
    fs::create_directory(shared);
    struct RemoveAtEnd {
        fs::path path;
        ~RemoveAtEnd() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{shared};
    fs::permissions(shared, fs::perms::all, fs::perm_options::replace);  // root's, open to everyone
    asNobody_.environmentChanges = {{"XDG_RUNTIME_DIR", std::nullopt}};

    auto primary = Primary::Start(product_, nobodyRoot_, {"--as-nobody"}, asNobody_);
    ASSERT_EQ(primary.greeting, "primary lock=1");
    auto refused = RunAsNobody({"--wait-ms", "500", "handoff", product_, nobodyRoot_.string(), "/a.pdf"});
    EXPECT_EQ(refused.exitCode, 1) << "neither end uses a folder it does not own";
    EXPECT_TRUE(fs::is_empty(shared));

    // Once the foreign folder is gone the listener makes its own, private one and serves.
    fs::remove(shared);
    auto served = RunAsNobody({"handoff", product_, nobodyRoot_.string(), "/b.pdf"});
    EXPECT_EQ(served.exitCode, 0);
    EXPECT_EQ(primary.lines.NextRequest(), std::vector<std::string>{"/b.pdf"});
    struct stat st {};
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    primary.process.CloseInput();
    primary.process.WaitFor(5s);
}

}  // namespace
}  // namespace vantle
