// Typefaces for created PDFs: fontconfig finds them, HarfBuzz shapes with them, FreeType loads them for
// Cairo. A Typeface is immutable after it is made; the Cairo face that draws it keeps the FreeType face (and
// the font bytes of a face made from memory) alive for as long as Cairo holds it, also past the Typeface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct hb_font_t hb_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace vantle::pdfengine {

// One font that fontconfig found: the file, the face within it, and the family names it reports.
struct FontMatch {
    std::string File;
    unsigned Index = 0;
    std::vector<std::string> Families;
};

// weight: 400 regular, 700 bold. All calls are serialised on fontconfig's configuration.
namespace FontCatalog {
std::optional<FontMatch> Match(std::string_view family, int weight, bool italic);
// A font holding the code point, nearest to the family and style; none when no font has it.
std::optional<FontMatch> MatchCharacter(std::string_view family, int weight, bool italic, char32_t codePoint);
// The font system's default font for the style (its default for "sans-serif").
std::optional<FontMatch> Default(int weight, bool italic);
}  // namespace FontCatalog

class Typeface {
public:
    // Null when the font cannot be read or has no glyphs HarfBuzz can shape with.
    static std::shared_ptr<Typeface> FromFile(const std::string& file, unsigned index, std::string family,
                                              int weight, bool italic);
    static std::shared_ptr<Typeface> FromBytes(std::shared_ptr<const std::string> bytes, unsigned index,
                                               std::string family, int weight, bool italic);
    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    const std::string& Family() const { return family_; }
    int Weight() const { return weight_; }
    bool Italic() const { return italic_; }
    const std::string& File() const { return file_; }  // empty for a face made from memory
    unsigned Index() const { return index_; }
    unsigned UnitsPerEm() const { return upem_; }
    hb_font_t* Font() const { return font_; }  // scaled to units per em

    bool HasGlyph(char32_t codePoint) const;
    // The font's own advance of a glyph at a size, in points.
    float Advance(std::uint16_t glyph, float size) const;
    // The whole font file (or the bytes this face was made from), as HarfBuzz holds it; valid while the
    // typeface lives. Empty when HarfBuzz holds no data.
    std::string_view FontData() const;
    // Made at the first call; owned by this typeface (Cairo may keep its own reference longer). Null when
    // FreeType cannot load the font.
    cairo_font_face_t* CairoFace();

private:
    Typeface() = default;
    static std::shared_ptr<Typeface> Make(std::shared_ptr<Typeface> typeface, void* blob);

    std::string file_;
    std::shared_ptr<const std::string> bytes_;
    unsigned index_ = 0;
    std::string family_;
    int weight_ = 400;
    bool italic_ = false;
    unsigned upem_ = 1000;
    hb_font_t* font_ = nullptr;
    cairo_font_face_t* cairoFace_ = nullptr;
    bool cairoTried_ = false;
};

}  // namespace vantle::pdfengine
