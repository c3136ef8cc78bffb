/*
 * Passes a font through HarfBuzz's subsetter: the bytes become a blob, the blob a face, and the
 * face with a set of wanted glyphs and characters a smaller face, whose bytes are copied out.
 * Every HarfBuzz object created here is released here, whatever the outcome.
 */
#include "engine/creation/font_subset.h"

#include <hb-subset.h>
#include <hb.h>

namespace vantle::pdfengine {

std::optional<std::string> FontSubset::Subset(std::string_view font, unsigned index,
                                              const std::vector<std::uint16_t>& glyphs,
                                              const std::vector<char32_t>& codePoints) {
    hb_blob_t* blob = hb_blob_create(font.data(), static_cast<unsigned>(font.size()),
                                     HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, index);
    std::optional<std::string> result;
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input != nullptr) {
        hb_set_t* glyphSet = hb_subset_input_glyph_set(input);
        // Glyph 0 is the one shown for missing characters, so it is kept whether or not the caller
        // names it.
        hb_set_add(glyphSet, 0);
        for (std::uint16_t glyph : glyphs) hb_set_add(glyphSet, glyph);
        hb_set_t* unicodes = hb_subset_input_unicode_set(input);
        for (char32_t codePoint : codePoints) hb_set_add(unicodes, codePoint);
        // Keeping the glyph ids lets text already encoded with the old ids still draw the same
        // glyphs.
        hb_subset_input_set_flags(input, NoHinting | RetainGids);
        // On failure result stays empty, and the objects made before are still released below.
        if (hb_face_t* subset = hb_subset_or_fail(face, input); subset != nullptr) {
            hb_blob_t* bytes = hb_face_reference_blob(subset);
            unsigned length = 0;
            const char* data = hb_blob_get_data(bytes, &length);
            // Copied while the blob lives, since data points into it. An empty blob may have a
            // null pointer, so length 0 is handled apart.
            result = length == 0 ? std::string() : std::string(data, length);
            hb_blob_destroy(bytes);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return result;
}

}  // namespace vantle::pdfengine
