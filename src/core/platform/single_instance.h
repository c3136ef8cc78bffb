// One primary instance per product id and data root. The first process claims "instance.lock" in the data
// root and, once its window exists, listens on a per-user local socket; a later process hands its file paths
// to the primary over that socket and exits.
//
// Hand-off request (UTF-8, each line ended by "\n"): "vantle-open/1", one absolute path per line, an empty
// line. The primary answers "ok". Both ends accept only a peer of the same user.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"

namespace vantle {

class SingleInstance {
public:
    static constexpr const char* Header = "vantle-open/1";
    static constexpr const char* LockFileName = "instance.lock";
    static constexpr std::size_t MaxPathsPerRequest = 1000;
    static constexpr std::chrono::seconds RequestTimeLimit{5};
    static constexpr std::chrono::seconds DefaultHandOffTime{5};

    using OpenFilesCallback = std::function<void(const std::vector<std::string>& paths)>;

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when the caller is to go on starting: this process is now the primary (Current() is set), or the
    // hand-off failed and it runs on its own. False when the paths were handed to a running primary.
    static bool Start(const std::string& productId, const std::filesystem::path& dataRoot,
                      const std::vector<std::string>& paths,
                      std::chrono::milliseconds handOffTime = DefaultHandOffTime);

    // The primary instance of this process, or null.
    static std::shared_ptr<SingleInstance> Current();

    // Claims the lock as Start does, without becoming Current() and without any hand-off; null when it is
    // held.
    static std::unique_ptr<SingleInstance> TryCreatePrimary(const std::string& productId,
                                                            const std::filesystem::path& dataRoot);

    // Only the hand-off, no lock claim: true when the primary answered "ok" within the time given.
    static bool HandOff(const std::string& productId, const std::filesystem::path& dataRoot,
                        const std::vector<std::string>& paths, std::chrono::milliseconds timeLimit);

    // "VantlePlatform-" + product id + "-" + 24 hexadecimal digits of the data root's full path.
    static std::string Key(const std::string& productId, const std::filesystem::path& dataRoot);

    // Where the socket of a key lives: a per-user private folder ($XDG_RUNTIME_DIR, else /tmp/vantle-<uid>).
    static std::filesystem::path SocketPath(const std::string& key);

    // Starts serving hand-offs on a thread of its own; the callback runs there, after the reply was sent,
    // once per request. An empty callback is an ArgumentNullException; a second call does nothing.
    void Listen(OpenFilesCallback callback);

    // Stops listening and releases the lock (the lock file stays on disk).
    void Dispose();

    // False for a primary whose lock file could not be opened for lack of rights.
    bool HoldsLock() const { return lockFd_.Valid(); }

private:
    SingleInstance(UniqueFd lockFd, std::string key);

    static bool TryHandOff(const std::string& key, const std::vector<std::string>& paths,
                           std::chrono::milliseconds timeLimit);
    void ListenLoop(std::stop_token stop, OpenFilesCallback callback);

    UniqueFd lockFd_;  // not valid when primary without a lock
    std::string key_;
    std::mutex mutex_;
    std::jthread listener_;
    bool disposed_ = false;
};

}  // namespace vantle
