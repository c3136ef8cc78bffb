#include "engine/creation/typeface.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <map>
#include <mutex>
#include <tuple>

namespace vantle::pdfengine {

namespace {

// fontconfig's configuration is loaded once per process; its calls are serialised here because its thread
// safety has varied between releases.
std::mutex& CatalogMutex() {
    static std::mutex mutex;
    return mutex;
}

// Freed at exit (fontconfig stores offsets, not pointers, so a leak checker cannot see that a static holds
// them).
FcConfig* Config() {
    static const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                              FcConfigDestroy);
    return config.get();
}

// fontconfig's answers do not change while the process runs (its configuration is loaded once and never
// rescanned), so each question is asked once per process: text boxes ask the same ones for every stamp.
using CatalogKey = std::tuple<std::string, int, bool, char32_t>;
// Bounded, since texts and family names from outside choose the questions.
constexpr std::size_t MaxAnswers = 4096;
std::map<CatalogKey, std::optional<FontMatch>>& Answers() {
    static std::map<CatalogKey, std::optional<FontMatch>> answers;
    if (answers.size() >= MaxAnswers) answers.clear();
    return answers;
}

// Every character some scalable font has. A character outside it needs no search through the fonts, which
// keeps texts full of characters no font has from costing a font sort each.
const FcCharSet* AllCharacters(FcConfig* config) {
    static const std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> all(
        [config] {
            FcCharSet* set = FcCharSetCreate();
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
            if (FcFontSet* fonts = FcFontList(config, pattern, objects); fonts != nullptr) {
                for (int i = 0; i < fonts->nfont; ++i) {
                    FcCharSet* charset = nullptr;
                    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch)
                        FcCharSetMerge(set, charset, nullptr);
                }
                FcFontSetDestroy(fonts);
            }
            FcObjectSetDestroy(objects);
            FcPatternDestroy(pattern);
            return set;
        }(),
        FcCharSetDestroy);
    return all.get();
}

FcPattern* StylePattern(std::string_view family, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

std::optional<FontMatch> Read(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return std::nullopt;
    FontMatch match;
    match.File = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index > 0)
        match.Index = static_cast<unsigned>(index) & 0xFFFF;  // the upper half names a variable instance
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        match.Families.emplace_back(reinterpret_cast<const char*>(family));
    return match;
}

bool HasCharacter(FcPattern* font, char32_t codePoint) {
    FcCharSet* charset = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch &&
           FcCharSetHasChar(charset, codePoint);
}

struct FreeTypeHolder {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    std::shared_ptr<const std::string> Bytes;
    ~FreeTypeHolder() {
        if (Face != nullptr) FT_Done_Face(Face);
        if (Library != nullptr) FT_Done_FreeType(Library);
    }
};

void DestroyHolder(void* holder) {
    delete static_cast<FreeTypeHolder*>(holder);
}

const cairo_user_data_key_t HolderKey{};

}  // namespace

namespace FontCatalog {

std::optional<FontMatch> Match(std::string_view family, int weight, bool italic) {
    std::lock_guard lock(CatalogMutex());
    const CatalogKey key{std::string(family), weight, italic, 0};
    if (auto known = Answers().find(key); known != Answers().end()) return known->second;
    FcConfig* config = Config();
    FcPattern* pattern = StylePattern(family, weight, italic);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (font == nullptr) return std::nullopt;
    auto match = Read(font);
    FcPatternDestroy(font);
    Answers().emplace(key, match);
    return match;
}

std::optional<FontMatch> MatchCharacter(std::string_view family, int weight, bool italic,
                                        char32_t codePoint) {
    std::lock_guard lock(CatalogMutex());
    FcConfig* config = Config();
    if (!FcCharSetHasChar(AllCharacters(config), codePoint)) return std::nullopt;
    const CatalogKey key{std::string(family), weight, italic, codePoint};
    if (auto known = Answers().find(key); known != Answers().end()) return known->second;
    FcPattern* pattern = StylePattern(family, weight, italic);
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, codePoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcCharSetDestroy(charset);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::optional<FontMatch> match;
    // The best match usually holds the character (the character set weighs more than the family); only when
    // it does not are all fonts sorted, which costs far more.
    FcResult result = FcResultNoMatch;
    if (FcPattern* font = FcFontMatch(config, pattern, &result); font != nullptr) {
        if (HasCharacter(font, codePoint)) match = Read(font);
        FcPatternDestroy(font);
    }
    if (!match) {
        if (FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result); fonts != nullptr) {
            for (int i = 0; i < fonts->nfont && !match; ++i)
                if (HasCharacter(fonts->fonts[i], codePoint)) match = Read(fonts->fonts[i]);
            FcFontSetDestroy(fonts);
        }
    }
    FcPatternDestroy(pattern);
    Answers().emplace(key, match);
    return match;
}

std::optional<FontMatch> Default(int weight, bool italic) {
    return Match("sans-serif", weight, italic);
}

}  // namespace FontCatalog

std::shared_ptr<Typeface> Typeface::Make(std::shared_ptr<Typeface> typeface, void* rawBlob) {
    auto* blob = static_cast<hb_blob_t*>(rawBlob);
    if (blob == nullptr) return nullptr;
    hb_face_t* face = hb_face_create(blob, typeface->index_);
    hb_blob_destroy(blob);
    if (hb_face_get_glyph_count(face) == 0 || hb_face_get_upem(face) == 0) {
        hb_face_destroy(face);
        return nullptr;
    }
    typeface->upem_ = hb_face_get_upem(face);
    typeface->font_ = hb_font_create(face);
    hb_face_destroy(face);
    return typeface;
}

std::shared_ptr<Typeface> Typeface::FromFile(const std::string& file, unsigned index, std::string family,
                                             int weight, bool italic) {
    std::shared_ptr<Typeface> typeface(new Typeface());
    typeface->file_ = file;
    typeface->index_ = index;
    typeface->family_ = std::move(family);
    typeface->weight_ = weight;
    typeface->italic_ = italic;
    return Make(std::move(typeface), hb_blob_create_from_file_or_fail(file.c_str()));
}

std::shared_ptr<Typeface> Typeface::FromBytes(std::shared_ptr<const std::string> bytes, unsigned index,
                                              std::string family, int weight, bool italic) {
    if (bytes == nullptr || bytes->empty()) return nullptr;
    std::shared_ptr<Typeface> typeface(new Typeface());
    typeface->bytes_ = bytes;
    typeface->index_ = index;
    typeface->family_ = std::move(family);
    typeface->weight_ = weight;
    typeface->italic_ = italic;
    // The typeface holds the bytes for as long as HarfBuzz reads them.
    hb_blob_t* blob = hb_blob_create_or_fail(bytes->data(), static_cast<unsigned>(bytes->size()),
                                             HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    return Make(std::move(typeface), blob);
}

Typeface::~Typeface() {
    if (cairoFace_ != nullptr) cairo_font_face_destroy(cairoFace_);
    if (font_ != nullptr) hb_font_destroy(font_);
}

bool Typeface::HasGlyph(char32_t codePoint) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(font_, codePoint, &glyph) && glyph != 0;
}

float Typeface::Advance(std::uint16_t glyph, float size) const {
    return static_cast<float>(hb_font_get_glyph_h_advance(font_, glyph)) * size / static_cast<float>(upem_);
}

std::string_view Typeface::FontData() const {
    hb_blob_t* blob = hb_face_reference_blob(hb_font_get_face(font_));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // The font holds its face and the face its blob, so the data outlives this reference.
    hb_blob_destroy(blob);
    return data == nullptr ? std::string_view() : std::string_view(data, length);
}

cairo_font_face_t* Typeface::CairoFace() {
    if (cairoTried_) return cairoFace_;
    cairoTried_ = true;
    auto holder = std::make_unique<FreeTypeHolder>();
    if (FT_Init_FreeType(&holder->Library) != 0) {
        holder->Library = nullptr;
        return nullptr;
    }
    FT_Error error = 0;
    if (bytes_ != nullptr) {
        holder->Bytes = bytes_;
        error = FT_New_Memory_Face(holder->Library, reinterpret_cast<const FT_Byte*>(bytes_->data()),
                                   static_cast<FT_Long>(bytes_->size()), index_, &holder->Face);
    } else {
        error = FT_New_Face(holder->Library, file_.c_str(), index_, &holder->Face);
    }
    if (error != 0) {
        holder->Face = nullptr;
        return nullptr;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(holder->Face, FT_LOAD_NO_HINTING);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        return nullptr;
    }
    // Cairo keeps faces in its caches after their last reference, so the FreeType face, its library and the
    // font bytes are freed by Cairo when it lets the face go.
    if (cairo_font_face_set_user_data(face, &HolderKey, holder.get(), DestroyHolder) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        return nullptr;
    }
    holder.release();
    cairoFace_ = face;
    return cairoFace_;
}

}  // namespace vantle::pdfengine
