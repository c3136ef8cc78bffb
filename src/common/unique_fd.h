// One owner for a POSIX file descriptor: closed when the owner goes, on every path.
#pragma once

#include <utility>

namespace vantle {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return Valid(); }

    // Gives the descriptor up without closing it.
    int Release() noexcept { return std::exchange(fd_, -1); }
    // Closes the descriptor held (its close error is lost) and takes fd instead.
    void Reset(int fd = -1) noexcept;
    // Closes now and says whether close succeeded (errno tells why not), for writers that must know that
    // their data reached the file. EINTR counts as success: on Linux the descriptor is closed anyway.
    bool Close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace vantle
