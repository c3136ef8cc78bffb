// The value encoding both ends of the worker pipe share: little-endian numbers, texts with a 7-bit length,
// blobs with an int32 length, and the status byte of a reply. There is no framing: each end knows the layout
// of every request and reply and reads exactly that, so a field read wrongly puts the two ends out of step
// for good. Reader and writer never close their stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

class PdfWireWriter {
public:
    static constexpr std::uint8_t StatusOk = 0;
    static constexpr std::uint8_t StatusError = 1;

    explicit PdfWireWriter(OutputStream& output) : output_(output) {}

    void WriteByte(std::uint8_t value);
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteInt64(std::int64_t value);
    void WriteFloat32(float value);
    void WriteFloat64(double value);
    // Invalid UTF-8 goes out as U+FFFD; a text of 2^31 bytes or more is refused (ArgumentException).
    void WriteText(std::string_view text);
    void WriteRaw(const void* data, std::size_t size);
    // An int32 length and the bytes. A block that an int32 cannot count is refused with PdfException
    // TooLarge before anything is written.
    void WriteBlob(std::span<const std::uint8_t> bytes);
    void WriteBlob(std::string_view bytes);
    // The worker's error reply: status 1, the code, the message, then a flush.
    void WriteError(PdfError code, std::string_view message);
    void Flush();

    // The four bytes WriteFloat32 sends, put at out, for a caller that gathers many values into one write.
    static void EncodeFloat32(float value, std::uint8_t* out);

    // The int32 length of a blob, or PdfException TooLarge.
    static std::int32_t BlobLength(std::size_t size);

private:
    OutputStream& output_;
};

class PdfWireReader {
public:
    // Blocks of raw bytes are read into memory in pieces of this size, so a hostile length costs memory only
    // as far as bytes actually arrive.
    static constexpr std::size_t ChunkSize = 65536;

    explicit PdfWireReader(InputStream& input) : input_(input), buffer_(ChunkSize) {}

    // Every read fails with EndOfStreamException when the stream ends before the value.
    std::uint8_t ReadByte();
    // None when the stream ends before the byte: the clean end between two frames.
    std::optional<std::uint8_t> TryReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    std::int64_t ReadInt64();
    float ReadFloat32();
    // The value of four bytes that WriteFloat32 sent, for a caller that read many of them at once.
    static float DecodeFloat32(const std::uint8_t* bytes);
    double ReadFloat64();
    // FormatException for a length of more than five bytes or above 2^31 - 1; invalid UTF-8 becomes U+FFFD.
    std::string ReadText();
    void ReadRaw(void* data, std::size_t size);
    std::vector<std::uint8_t> ReadBytes(std::size_t size);
    // The main process's side of a reply's first byte: any status but 0 is an error reply, whose code and
    // message are read (the reply is then consumed) and raised as PdfException.
    void ReadStatus();

private:
    // Fills the buffer; false at the end of the stream.
    bool Fill();

    InputStream& input_;
    std::vector<std::uint8_t> buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
};

// The text with every invalid UTF-8 sequence replaced by U+FFFD (the text itself when it is valid).
std::string PdfWireUtf8(std::string_view text);

}  // namespace vantle::pdfengine
