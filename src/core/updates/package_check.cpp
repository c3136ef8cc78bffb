/*
 * Compares a file on disk with the size and SHA-256 of its feed entry. It opens the file once and
 * does all checks on that descriptor, so replacing the name meanwhile cannot change which file is
 * hashed. Failures to open, read or match end in the same BadDownload message.
 */
#include "core/updates/package_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/errors.h"
#include "common/hex.h"
#include "common/text.h"
#include "common/unique_fd.h"
#include "core/updates/update_exception.h"

namespace vantle {

bool EqualsHexIgnoringCase(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase(a, b);
}

void VerifyPackageFile(const std::filesystem::path& package, const UpdateFile& expected) {
    const std::string changed = PackageChangedMessage;
    UniqueFd fd(::open(package.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        int error = errno;
        // Thrown and caught at once so that the system error travels as the cause of the
        // UpdateException.
        try {
            ThrowSystemError(error, "Could not open " + package.string());
        } catch (...) {
            throw UpdateException(UpdateFailure::BadDownload, changed, std::current_exception());
        }
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != expected.Size)
        throw UpdateException(UpdateFailure::BadDownload, changed);

    Sha256Hasher hash;
    std::vector<char> buffer(81920);
    std::int64_t total = 0;
    while (true) {
        ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw UpdateException(UpdateFailure::BadDownload, changed);
        if (n == 0) break;
        total += n;
        hash.Update(std::span<const char>(buffer.data(), static_cast<std::size_t>(n)));
    }
    // The size is compared again because the file may have grown or shrunk since fstat.
    if (total != expected.Size || !EqualsHexIgnoringCase(hash.FinishHex(), expected.Sha256))
        throw UpdateException(UpdateFailure::BadDownload, changed);
}

}  // namespace vantle
