/*
 * Turns an errno value into the matching exception kind, its message being the caller's text, a
 * colon and the system's description of the error.
 */
#include "common/errors.h"

#include <cerrno>
#include <cstring>

namespace vantle {

void ThrowSystemError(int errorNumber, const std::string& what) {
    std::string message = what + ": " + std::strerror(errorNumber);
    switch (errorNumber) {
        case ENOENT:
            throw FileNotFoundException(message);
        case EACCES:
        case EPERM:
            throw UnauthorizedAccessException(message);
        default:
            throw IOException(message);
    }
}

}  // namespace vantle
