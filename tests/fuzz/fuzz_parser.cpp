// Feeds arbitrary bytes to the object parser: it must either read objects or refuse with the layer's own
// failures; anything else (a crash, a hang, a leak, another exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/errors.h"
#include "engine/writing/pdf_parser.h"

using namespace vantle::pdfengine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    PdfParser parser(bytes, 0);
    try {
        for (int i = 0; i < 1000; ++i) {
            parser.SkipWhite();
            if (parser.Position >= static_cast<std::int64_t>(size)) break;
            auto object = parser.Read();
            // What was read writes back and reads again to an object that writes the same bytes.
            PdfBytes written;
            object->Write(written);
            PdfParser again(written, 0);
            auto reread = again.Read();
            PdfBytes rewritten;
            reread->Write(rewritten);
            if (rewritten != written && object->Kind() != PdfKind::Number) __builtin_trap();
        }
    } catch (const vantle::VantleException&) {
    }
    PdfParser tokens(bytes, 0);
    try {
        for (int i = 0; i < 1000 && tokens.Position < static_cast<std::int64_t>(size); ++i) {
            auto before = tokens.Position;
            tokens.Token();
            if (tokens.Position == before) ++tokens.Position;
        }
        PdfParser::DecodeName(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const vantle::VantleException&) {
    }
    return 0;
}
