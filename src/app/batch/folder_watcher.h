// Reports each PDF of one folder once, as soon as it is complete: not empty, the same length at two checks in
// a row with no file-system event for it in between, and no longer open for writing. Candidates come from
// inotify (created, moved in, renamed to a PDF name, changed) and from a full scan of the folder, at once and
// then periodically, which also finds files that were there before and files whose events were lost.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "common/unique_fd.h"

namespace vantle::pdfvantle {

class FolderWatcher {
public:
    using FoundCallback = std::function<void(const std::string& path)>;

    static constexpr std::chrono::milliseconds CheckPeriod{2000};
    static constexpr std::chrono::milliseconds MinScanPeriod{60000};

    // folder: must exist (ArgumentException otherwise; a watch that cannot be set up is the system's
    // failure). The scan runs at once and then every interval, never more often than minScanPeriod; checks
    // run every checkPeriod. found is called once per ready file, from the watcher's timer thread, never
    // under its lock; it must return quickly and must not dispose of the watcher. With processExisting
    // false, the PDFs in the folder now are never reported.
    FolderWatcher(std::string folder, std::chrono::milliseconds interval, FoundCallback found,
                  bool processExisting, std::chrono::milliseconds checkPeriod = CheckPeriod,
                  std::chrono::milliseconds minScanPeriod = MinScanPeriod);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Stops events and timers and waits for a pass that is running; no callback comes after it returns.
    // A second call does nothing.
    void Dispose();

    // Whether the file can be read now: a regular file that opens read-only and that no one holds open for
    // writing (where the system lets us ask: a read lease is refused while a writer has the file open).
    static bool CanRead(const std::string& path);

private:
    void Scan();
    void Candidate(const std::string& path);
    void Check();
    void ReadEvents();
    void RunTimers();
    std::string PathOf(const std::string& name) const;

    const std::string folder_;
    const FoundCallback found_;
    const std::chrono::milliseconds checkPeriod_;
    const std::chrono::milliseconds scanPeriod_;

    std::mutex gate_;
    std::set<std::string> seen_;
    std::map<std::string, std::int64_t> pending_;  // -1: not measured since its last event

    UniqueFd inotify_;
    UniqueFd wake_;  // an eventfd that ends the event thread
    std::thread events_;

    std::mutex timerLock_;
    std::condition_variable timerChanged_;
    bool stopping_ = false;
    std::thread timers_;
    bool disposed_ = false;
};

}  // namespace vantle::pdfvantle
