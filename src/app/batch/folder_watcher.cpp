#include "app/batch/folder_watcher.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "common/errors.h"

namespace vantle::pdfvantle {

namespace fs = std::filesystem;

namespace {

// Matched as the system matches names: on Linux "X.PDF" is no PDF name.
bool IsPdfName(const std::string& name) {
    return fnmatch("*.pdf", name.c_str(), 0) == 0;
}

// The PDF names of the folder's entries that are no folders (this folder only, hidden ones included).
template <typename Visit>
void ListPdfs(const std::string& folder, Visit visit) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code error;
        if (entry.is_directory(error)) continue;
        const std::string name = entry.path().filename().string();
        if (IsPdfName(name)) visit(name);
    }
}

}  // namespace

FolderWatcher::FolderWatcher(std::string folder, std::chrono::milliseconds interval, FoundCallback found,
                             bool processExisting, std::chrono::milliseconds checkPeriod,
                             std::chrono::milliseconds minScanPeriod)
    : folder_(std::move(folder)),
      found_(std::move(found)),
      checkPeriod_(checkPeriod),
      scanPeriod_(std::max(interval, minScanPeriod)) {
    std::error_code error;
    if (!fs::is_directory(folder_, error))
        throw ArgumentException("The folder does not exist: " + folder_, "folder");
    if (!processExisting) ListPdfs(folder_, [this](const std::string& name) { seen_.insert(PathOf(name)); });

    inotify_ = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify_) ThrowSystemError(errno, "Could not watch the folder '" + folder_ + "'");
    constexpr std::uint32_t mask =
        IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_ONLYDIR;
    if (inotify_add_watch(inotify_.Get(), folder_.c_str(), mask) < 0)
        ThrowSystemError(errno, "Could not watch the folder '" + folder_ + "'");
    wake_ = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_) ThrowSystemError(errno, "Could not watch the folder '" + folder_ + "'");

    events_ = std::thread([this] { ReadEvents(); });
    timers_ = std::thread([this] { RunTimers(); });
}

FolderWatcher::~FolderWatcher() {
    Dispose();
}

void FolderWatcher::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    // Events first, so that nothing is noted after the timers stop.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_.Get(), &one, sizeof one);
    if (events_.joinable()) events_.join();
    {
        std::lock_guard lock(timerLock_);
        stopping_ = true;
    }
    timerChanged_.notify_all();
    if (timers_.joinable()) timers_.join();
    inotify_.Reset();
    wake_.Reset();
}

std::string FolderWatcher::PathOf(const std::string& name) const {
    return (fs::path(folder_) / name).string();
}

void FolderWatcher::ReadEvents() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        pollfd fds[2] = {{inotify_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) {
            if (fds[0].revents != 0) return;
            continue;
        }
        const ssize_t length = read(inotify_.Get(), buffer, sizeof buffer);
        if (length <= 0) continue;  // EAGAIN or EINTR; lost events are the scan's business
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || (event->mask & IN_ISDIR) != 0) continue;
            const std::string name(event->name);
            if (IsPdfName(name)) Candidate(PathOf(name));
        }
    }
}

void FolderWatcher::RunTimers() {
    using Clock = std::chrono::steady_clock;
    auto nextCheck = Clock::now() + checkPeriod_;
    auto nextScan = Clock::now();
    std::unique_lock lock(timerLock_);
    while (!stopping_) {
        const auto next = std::min(nextCheck, nextScan);
        if (timerChanged_.wait_until(lock, next, [&] { return stopping_; })) break;
        const auto now = Clock::now();
        lock.unlock();
        if (now >= nextScan) {
            Scan();
            nextScan = now + scanPeriod_;
        }
        if (now >= nextCheck) {
            Check();
            nextCheck = now + checkPeriod_;
        }
        lock.lock();
    }
}

void FolderWatcher::Candidate(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    // Hidden files (the ".partial" files of batches and atomic writes among them) and office lock files.
    if (name.empty() || name.front() == '.' || name.front() == '~') return;
    std::lock_guard lock(gate_);
    if (seen_.contains(path)) return;
    pending_[path] = -1;
}

void FolderWatcher::Scan() {
    try {
        ListPdfs(folder_, [this](const std::string& name) { Candidate(PathOf(name)); });
    } catch (const fs::filesystem_error&) {
        // A folder gone or refused: the next period tries again.
    }
}

void FolderWatcher::Check() {
    std::vector<std::string> ready;
    {
        std::lock_guard lock(gate_);
        for (auto it = pending_.begin(); it != pending_.end();) {
            const std::string& path = it->first;
            struct stat info {};
            // Gone, unreadable or no regular file (a pipe, a device): dropped until an event or scan brings
            // it back.
            if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                it = pending_.erase(it);
                continue;
            }
            const std::int64_t length = info.st_size;
            if (length <= 0 || length != it->second || !CanRead(path)) {
                it->second = length;
                ++it;
                continue;
            }
            seen_.insert(path);
            ready.push_back(path);
            it = pending_.erase(it);
        }
    }
    for (const std::string& path : ready) found_(path);
}

bool FolderWatcher::CanRead(const std::string& path) {
    // Non-blocking, so that a pipe that took a PDF name cannot hold the watcher.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) return false;
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Linux has no share modes: a read lease is refused (EAGAIN) while anyone has the file open for writing.
    // Where no lease can be taken (not the file's owner, a file system without leases) the open decides.
    if (fcntl(fd.Get(), F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd.Get(), F_SETLEASE, F_UNLCK);
        return true;
    }
    return errno != EAGAIN;
}

}  // namespace vantle::pdfvantle
