/*
 * Closes the held descriptor, dropping the result in Reset and reporting it in Close.
 */
#include "common/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace vantle {

void UniqueFd::Reset(int fd) noexcept {
    // Resetting to the descriptor already held must not close it, or fd_ would name a closed one.
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
}

bool UniqueFd::Close() noexcept {
    if (fd_ < 0) return true;
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 || errno == EINTR;
}

}  // namespace vantle
