// Byte streams over pipe descriptors that someone else owns: the worker's standard streams, and in the other
// direction the pipes to a worker process. Neither closes its descriptor.
#pragma once

#include <cstddef>
#include <string>

#include "common/byte_stream.h"

namespace vantle::pdfengine {

// Asks the kernel for a pipe of PipeCapacity bytes, so that a rendered page crosses in a few large pieces
// rather than in many 64 KiB ones. Either end of the pipe may be given; a refusal leaves the pipe as it was.
inline constexpr std::size_t PipeCapacity = 1 << 20;
void WidenPipe(int descriptor);

class PdfPipeInputStream final : public InputStream {
public:
    explicit PdfPipeInputStream(int descriptor) : descriptor_(descriptor) {}
    // Waits for at least one byte; 0 at the end of the stream. IOException for a failed read.
    std::size_t Read(void* data, std::size_t size) override;

private:
    int descriptor_;
};

// Buffers up to 64 KiB; larger writes go straight through. Nothing reaches the pipe before Flush or a full
// buffer, so a reply goes out in as few writes as its size allows.
class PdfPipeOutputStream final : public OutputStream {
public:
    explicit PdfPipeOutputStream(int descriptor);
    void Write(const void* data, std::size_t size) override;
    using OutputStream::Write;
    // IOException (for example for a reader that has gone) when the bytes cannot be written.
    void Flush() override;

private:
    int descriptor_;
    std::string buffer_;
};

}  // namespace vantle::pdfengine
