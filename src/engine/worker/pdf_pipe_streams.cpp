#include "engine/worker/pdf_pipe_streams.h"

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
}  // namespace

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
        Flush();
        if (size >= kBufferSize) {
            WriteAll(descriptor_, static_cast<const char*>(data), size);
            return;
        }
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
