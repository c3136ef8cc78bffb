// The PowerPoint export: one slide per page, each holding a picture of the page fitted into the slide and
// centred, in a minimal presentation with one master, one blank layout and one theme.
#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "common/byte_stream.h"

namespace vantle::pdfengine {

class PdfDocument;

class PdfPowerPoint {
public:
    // The sides a presentation's slide may have, in EMU (1 to 56 inches).
    static constexpr std::int64_t MinSlideSide = 914400;
    static constexpr std::int64_t MaxSlideSide = 51206400;
    static constexpr std::int64_t NotesCx = 6858000;
    static constexpr std::int64_t NotesCy = 9144000;

    // pages: zero-based, at least one; dpi already within 72 .. 300.
    static void Write(PdfDocument& document, std::span<const std::int32_t> pages, std::int32_t dpi,
                      OutputStream& stream, std::stop_token token = {});

    struct Extent {
        std::int64_t Cx = 0;
        std::int64_t Cy = 0;
        bool operator==(const Extent&) const = default;
    };
    struct Placement {
        std::int64_t X = 0;
        std::int64_t Y = 0;
        std::int64_t Cx = 0;
        std::int64_t Cy = 0;
        bool operator==(const Placement&) const = default;
    };
    // The first page's size brought into the allowed range: both sides scaled by one factor, a side clamped
    // only where the page's shape leaves no other way.
    static Extent SlideSize(Extent page);
    // A picture of that page size fitted into the slide and centred; offsets truncated.
    static Placement Place(Extent slide, Extent picture);

    static std::int64_t Emu(double points);
    static std::string SolidFill(std::string_view schemeColour);
    static const std::string& Theme();
};

}  // namespace vantle::pdfengine
