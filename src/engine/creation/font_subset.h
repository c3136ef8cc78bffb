// The binding to HarfBuzz's subsetter: a font cut down to the glyphs and characters a document draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::pdfengine {

class FontSubset {
public:
    static constexpr unsigned NoHinting = 1;
    static constexpr unsigned RetainGids = 2;

    // The subset font file (face 0 of its own), keeping glyph 0 and the given glyphs under their ids and the
    // character mappings of the given code points; none when HarfBuzz cannot make one. HarfBuzz works on its
    // own copy of font; index is the face within a collection.
    static std::optional<std::string> Subset(std::string_view font, unsigned index,
                                             const std::vector<std::uint16_t>& glyphs,
                                             const std::vector<char32_t>& codePoints);
};

}  // namespace vantle::pdfengine
