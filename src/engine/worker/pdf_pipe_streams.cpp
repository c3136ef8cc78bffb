#include "engine/worker/pdf_pipe_streams.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.h"

namespace vantle::pdfengine {

namespace {
constexpr std::size_t kBufferSize = 65536;

void WriteAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(descriptor, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, "Could not write to the pipe");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The buffered bytes and a large block in one system call where the pipe takes them, so a reply's header and
// its pixels do not wake the reader twice.
void WriteAllTwo(int descriptor, const char* first, std::size_t firstSize, const char* second,
                 std::size_t secondSize) {
    while (firstSize > 0) {
        iovec parts[2] = {{const_cast<char*>(first), firstSize}, {const_cast<char*>(second), secondSize}};
        const ssize_t n = ::writev(descriptor, parts, 2);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, "Could not write to the pipe");
        }
        auto written = static_cast<std::size_t>(n);
        if (written < firstSize) {
            first += written;
            firstSize -= written;
            continue;
        }
        written -= firstSize;
        firstSize = 0;
        second += written;
        secondSize -= written;
    }
    WriteAll(descriptor, second, secondSize);
}
}  // namespace

void WidenPipe(int descriptor) {
    // Best effort: a pipe that keeps its default size still works, only with more wake-ups per large reply.
    (void)::fcntl(descriptor, F_SETPIPE_SZ, static_cast<int>(PipeCapacity));
}

std::size_t PdfPipeInputStream::Read(void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(descriptor_, data, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) ThrowSystemError(errno, "Could not read from the pipe");
    }
}

PdfPipeOutputStream::PdfPipeOutputStream(int descriptor) : descriptor_(descriptor) {
    buffer_.reserve(kBufferSize);
}

void PdfPipeOutputStream::Write(const void* data, std::size_t size) {
    if (buffer_.size() + size > kBufferSize) {
        if (size >= kBufferSize) {
            // As in Flush, the buffer is emptied before the write can fail.
            std::string pending;
            pending.swap(buffer_);
            buffer_.reserve(kBufferSize);
            WriteAllTwo(descriptor_, pending.data(), pending.size(), static_cast<const char*>(data), size);
            return;
        }
        Flush();
    }
    buffer_.append(static_cast<const char*>(data), size);
}

void PdfPipeOutputStream::Flush() {
    if (buffer_.empty()) return;
    // The buffer is emptied first: after a failed write the stream is broken anyway, and a retry must not
    // send the same bytes twice.
    std::string pending;
    pending.swap(buffer_);
    buffer_.reserve(kBufferSize);
    WriteAll(descriptor_, pending.data(), pending.size());
}

}  // namespace vantle::pdfengine
