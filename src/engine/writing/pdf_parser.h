// Reads PDF object syntax from a byte array, one token or object at a time. It knows nothing of "obj",
// "stream" or "xref": its callers expect those through Expect and Token.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

class PdfParser {
public:
    // The data is not copied: it must outlive the parser.
    PdfParser(std::span<const std::uint8_t> data, std::int64_t position) : _data(data), Position(position) {}

    // Moves past white space and comments.
    void SkipWhite();
    // The next run of regular bytes, one character per byte; empty at a delimiter or the end.
    std::string Token();
    std::string PeekToken();
    // Reads a token; an InvalidDataException unless it is exactly `text`.
    void Expect(std::string_view text);
    // One object; never null. InvalidDataException for bad syntax, FormatException for a bad hex string.
    PdfObjectPtr Read(int depth = 0);

    static bool IsWhite(std::uint8_t b) {
        return b == 0 || b == 9 || b == 10 || b == 12 || b == 13 || b == 32;
    }
    static bool IsDelimiter(std::uint8_t b);
    // A name run (one character per byte) with # escapes decoded, as UTF-8.
    static std::string DecodeName(std::string_view text);
    // A literal string; the position is on its "(".
    PdfBytes LiteralString();

    static constexpr int kMaxDepth = 64;

private:
    bool AtEnd() const { return Position < 0 || Position >= static_cast<std::int64_t>(_data.size()); }
    int Peek(std::int64_t offset = 0) const;

    std::span<const std::uint8_t> _data;

public:
    std::int64_t Position;
};

}  // namespace vantle::pdfengine
