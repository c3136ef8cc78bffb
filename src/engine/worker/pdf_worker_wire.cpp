/*
 * Turns numbers, texts and blobs into the bytes of the worker pipe and back. The writer holds
 * nothing back itself: it hands values straight to the output stream, and a message is pushed out
 * with Flush. The reader draws its input through one buffer, from which single bytes and raw
 * blocks are both served, so it may already hold bytes of later values. One reader must therefore
 * stay in use for the whole life of its stream, or those bytes are lost.
 */
#include "engine/worker/pdf_worker_wire.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "common/errors.h"
#include "common/utf.h"

namespace vantle::pdfengine {

namespace {

// Kept in 64 bits so that a size or a decoded length is compared before it is narrowed.
constexpr std::uint64_t kMaxTextLength = std::numeric_limits<std::int32_t>::max();

// Shifting, rather than copying memory, makes the byte order independent of the machine:
// 0x01020304 goes out as 04 03 02 01.
template <typename Unsigned>
void PutLittleEndian(OutputStream& output, Unsigned value) {
    std::uint8_t bytes[sizeof(Unsigned)];
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    output.Write(bytes, sizeof bytes);
}

template <typename Unsigned>
Unsigned FromLittleEndian(const std::uint8_t* bytes) {
    Unsigned value = 0;
    // The cast must come before the shift: a plain byte is promoted to int, and an eight-byte
    // value needs shifts of up to 56 bits.
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) value |= static_cast<Unsigned>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

std::string PdfWireUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    // The loop has no step of its own; NextCodePoint moves the position forward. The result can
    // outgrow the input, since U+FFFD takes three bytes and may stand for a single bad one.
    for (std::size_t at = 0; at < text.size();) AppendUtf8(out, NextCodePoint(text, at));
    return out;
}

void PdfWireWriter::WriteByte(std::uint8_t value) {
    output_.Write(&value, 1);
}

void PdfWireWriter::WriteInt32(std::int32_t value) {
    PutLittleEndian(output_, static_cast<std::uint32_t>(value));
}

void PdfWireWriter::WriteUInt32(std::uint32_t value) {
    PutLittleEndian(output_, value);
}

void PdfWireWriter::EncodeFloat32(float value, std::uint8_t* out) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void PdfWireWriter::WriteInt64(std::int64_t value) {
    PutLittleEndian(output_, static_cast<std::uint64_t>(value));
}

void PdfWireWriter::WriteFloat32(float value) {
    PutLittleEndian(output_, std::bit_cast<std::uint32_t>(value));
}

void PdfWireWriter::WriteFloat64(double value) {
    PutLittleEndian(output_, std::bit_cast<std::uint64_t>(value));
}

void PdfWireWriter::WriteText(std::string_view text) {
    // Declared outside the branch because the view may point into it until the last write.
    std::string repaired;
    if (!IsValidUtf8(text)) {
        repaired = PdfWireUtf8(text);
        text = repaired;
    }
    // Checked after the repair, which can lengthen the text, and before the first write, so a
    // refused text puts nothing on the pipe.
    if (text.size() > kMaxTextLength)
        throw ArgumentException("The text is too long for a worker message.", "text");
    std::uint8_t length[5];
    std::size_t count = 0;
    std::uint32_t rest = static_cast<std::uint32_t>(text.size());
    // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes AC 02.
    // An empty text still sends one zero byte.
    do {
        std::uint8_t group = rest & 0x7F;
        rest >>= 7;
        if (rest != 0) group |= 0x80;
        length[count++] = group;
    } while (rest != 0);
    output_.Write(length, count);
    output_.Write(text.data(), text.size());
}

void PdfWireWriter::WriteRaw(const void* data, std::size_t size) {
    output_.Write(data, size);
}

std::int32_t PdfWireWriter::BlobLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw PdfException(PdfError::TooLarge, "The file is too large (2 GB or more) to be sent.");
    }
    return static_cast<std::int32_t>(size);
}

void PdfWireWriter::WriteBlob(std::span<const std::uint8_t> bytes) {
    WriteInt32(BlobLength(bytes.size()));
    output_.Write(bytes.data(), bytes.size());
}

void PdfWireWriter::WriteBlob(std::string_view bytes) {
    WriteInt32(BlobLength(bytes.size()));
    output_.Write(bytes.data(), bytes.size());
}

// The field order is the one ReadStatus expects. The status is the first byte of a reply, so this
// can only be used while nothing of a successful reply has been written.
void PdfWireWriter::WriteError(PdfError code, std::string_view message) {
    WriteByte(StatusError);
    WriteInt32(static_cast<std::int32_t>(code));
    WriteText(message);
    Flush();
}

void PdfWireWriter::Flush() {
    output_.Flush();
}

// Call only when position_ equals end_, because the buffer is overwritten from its start. A read
// may bring fewer bytes than asked for, and end_ records how many are valid.
bool PdfWireReader::Fill() {
    position_ = 0;
    end_ = input_.Read(buffer_.data(), buffer_.size());
    return end_ > 0;
}

std::optional<std::uint8_t> PdfWireReader::TryReadByte() {
    if (position_ == end_ && !Fill()) return std::nullopt;
    return buffer_[position_++];
}

std::uint8_t PdfWireReader::ReadByte() {
    const auto value = TryReadByte();
    if (!value) throw EndOfStreamException("Unexpected end of stream.");
    return *value;
}

// Uses up buffered bytes before touching the stream, which keeps the order right. With 10 bytes
// buffered and 65546 wanted, 10 are copied and the remaining 65536 bypass the buffer. A size of 0
// reads nothing.
void PdfWireReader::ReadRaw(void* data, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        if (position_ == end_) {
            // A large block goes straight from the stream into its place.
            if (size >= buffer_.size()) {
                input_.ReadExactly(out, size);
                return;
            }
            if (!Fill()) throw EndOfStreamException("Unexpected end of stream.");
        }
        const std::size_t n = std::min(size, end_ - position_);
        std::memcpy(out, buffer_.data() + position_, n);
        position_ += n;
        out += n;
        size -= n;
    }
}

// Grows one chunk at a time: 150000 bytes arrive as 65536, 65536 and 18928.
std::vector<std::uint8_t> PdfWireReader::ReadBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::min(size, ChunkSize));
    while (bytes.size() < size) {
        const std::size_t at = bytes.size();
        const std::size_t n = std::min(size - at, ChunkSize);
        bytes.resize(at + n);
        ReadRaw(bytes.data() + at, n);
    }
    return bytes;
}

std::int32_t PdfWireReader::ReadInt32() {
    return static_cast<std::int32_t>(ReadUInt32());
}

std::uint32_t PdfWireReader::ReadUInt32() {
    std::uint8_t bytes[4];
    ReadRaw(bytes, sizeof bytes);
    return FromLittleEndian<std::uint32_t>(bytes);
}

std::int64_t PdfWireReader::ReadInt64() {
    std::uint8_t bytes[8];
    ReadRaw(bytes, sizeof bytes);
    return static_cast<std::int64_t>(FromLittleEndian<std::uint64_t>(bytes));
}

float PdfWireReader::ReadFloat32() {
    return std::bit_cast<float>(ReadUInt32());
}

float PdfWireReader::DecodeFloat32(const std::uint8_t* bytes) {
    return std::bit_cast<float>(FromLittleEndian<std::uint32_t>(bytes));
}

double PdfWireReader::ReadFloat64() {
    std::uint8_t bytes[8];
    ReadRaw(bytes, sizeof bytes);
    return std::bit_cast<double>(FromLittleEndian<std::uint64_t>(bytes));
}

std::string PdfWireReader::ReadText() {
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        // Shifts 0 to 28 allow five groups; a sixth is refused before its byte is read. Five
        // groups can carry 35 bits, so the sum is kept in 64 bits and the limit below sees the
        // true value.
        if (shift == 35) throw FormatException("The text length in a worker message is malformed.");
        const std::uint8_t group = ReadByte();
        length |= static_cast<std::uint64_t>(group & 0x7F) << shift;
        if ((group & 0x80) == 0) break;
    }
    if (length > kMaxTextLength) throw FormatException("The text length in a worker message is malformed.");
    std::string text;
    text.reserve(std::min<std::uint64_t>(length, ChunkSize));
    while (text.size() < length) {
        const std::size_t at = text.size();
        const std::size_t n = std::min<std::uint64_t>(length - at, ChunkSize);
        text.resize(at + n);
        ReadRaw(text.data() + at, n);
    }
    // Tested on the whole text, since a chunk boundary can fall inside a character.
    if (!IsValidUtf8(text)) return PdfWireUtf8(text);
    return text;
}

// On success only the status byte is taken, and the body is left for the caller.
void PdfWireReader::ReadStatus() {
    if (ReadByte() == PdfWireWriter::StatusOk) return;
    const auto code = static_cast<PdfError>(ReadInt32());
    throw PdfException(code, ReadText());
}

}  // namespace vantle::pdfengine
