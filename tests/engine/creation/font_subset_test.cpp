#include "engine/creation/font_subset.h"

#include <gtest/gtest.h>
#include <hb.h>

#include "common/byte_stream.h"
#include "engine/creation/creation_fixtures.h"
#include "engine/creation/text_pdf_writer.h"
#include "engine/creation/typeface.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using vantle::testing::TempDir;

// The outline of a glyph as text: every drawing step with its points.
std::string Outline(hb_font_t* font, hb_codepoint_t glyph) {
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
                *static_cast<std::string*>(data) += "M" + std::to_string(x) + "," + std::to_string(y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
                *static_cast<std::string*>(data) += "L" + std::to_string(x) + "," + std::to_string(y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
                *static_cast<std::string*>(data) += "Q" + std::to_string(cx) + "," + std::to_string(cy) +
                                                    "," + std::to_string(x) + "," + std::to_string(y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float ax, float ay, float bx, float by,
               float x, float y, void*) {
                *static_cast<std::string*>(data) += "C" + std::to_string(ax) + "," + std::to_string(ay) +
                                                    "," + std::to_string(bx) + "," + std::to_string(by) +
                                                    "," + std::to_string(x) + "," + std::to_string(y);
            },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    std::string outline;
    hb_font_get_glyph_shape(font, glyph, funcs, &outline);
    return outline;
}

struct Font {
    explicit Font(const std::string& bytes, unsigned index = 0) {
        blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_DUPLICATE,
                              nullptr, nullptr);
        face = hb_face_create(blob, index);
        font = hb_font_create(face);
    }
    ~Font() {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    hb_codepoint_t Glyph(char32_t c) const {
        hb_codepoint_t glyph = 0;
        hb_font_get_nominal_glyph(font, c, &glyph);
        return glyph;
    }
    hb_blob_t* blob;
    hb_face_t* face;
    hb_font_t* font;
};

TEST(FontSubset, UsedGlyphsKeepTheirIdsAndOutlines) {
    const std::string bytes = ReadAllBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const Font full(bytes);
    std::vector<std::uint16_t> glyphs;
    for (char32_t c : std::u32string(U"Held")) glyphs.push_back(static_cast<std::uint16_t>(full.Glyph(c)));
    const auto subset = FontSubset::Subset(bytes, 0, glyphs, {U'H', U'e', U'l', U'd'});
    ASSERT_TRUE(subset.has_value());
    EXPECT_LT(subset->size(), bytes.size() / 10);
    const Font cut(*subset);
    EXPECT_GT(hb_face_get_glyph_count(cut.face), glyphs.back());
    for (char32_t c : std::u32string(U"Held")) {
        EXPECT_EQ(cut.Glyph(c), full.Glyph(c));
        EXPECT_EQ(Outline(cut.font, full.Glyph(c)), Outline(full.font, full.Glyph(c)));
        EXPECT_FALSE(Outline(cut.font, full.Glyph(c)).empty());
    }
    // What was not asked for is gone.
    EXPECT_EQ(cut.Glyph(U'Z'), 0u);
    EXPECT_TRUE(Outline(cut.font, full.Glyph(U'Z')).empty());
}

TEST(FontSubset, AFaceOfACollectionBecomesFaceZero) {
    const std::string bytes = ReadAllBytes("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    const Font simplified(bytes, 2);  // Noto Sans CJK SC
    const auto glyph = static_cast<std::uint16_t>(simplified.Glyph(U'\u4E2D'));
    ASSERT_NE(glyph, 0);
    const auto subset = FontSubset::Subset(bytes, 2, {glyph}, {U'\u4E2D'});
    ASSERT_TRUE(subset.has_value());
    const Font cut(*subset, 0);
    hb_blob_t* blob = hb_blob_create(subset->data(), static_cast<unsigned>(subset->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    EXPECT_EQ(hb_face_count(blob), 1u);
    hb_blob_destroy(blob);
    EXPECT_EQ(cut.Glyph(U'\u4E2D'), glyph);
    EXPECT_EQ(Outline(cut.font, glyph), Outline(simplified.font, glyph));
}

TEST(FontSubset, FontsThatCannotBeSubsetAreDrawnWhole) {
    // Bytes that are no font give nothing, or nothing that loads as a typeface.
    for (std::string_view garbage : {std::string_view(), std::string_view("not a font at all")}) {
        const auto subset = FontSubset::Subset(garbage, 0, {1}, {U'a'});
        if (subset) {
            EXPECT_EQ(Typeface::FromBytes(std::make_shared<const std::string>(*subset), 0, "x", 400, false),
                      nullptr);
        }
    }

    TempDir dir;
    // When subsetting is refused, Save embeds the full font and writes the document all the same.
    TextPdfWriter::Layout layout("Sans", 300, 200, 20, 12);
    layout.Add({.Kind = TextPdfWriter::Kind::Paragraph, .Text = "Whole font"}, false);
    int asked = 0;
    layout.SetSubsetterForTesting([&](const TypefacePtr& face, const auto&, const auto&) {
        ++asked;
        return face;
    });
    const auto path = dir / "whole.pdf";
    auto file = FileOutputStream::Create(path);
    EXPECT_EQ(layout.Save(file, std::string("Whole")), 1);
    file.Close();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(vantle::testing::RunTool({"qpdf", "--check", path.string()}).exitCode, 0);
    EXPECT_EQ(testing::Squeezed(testing::PdfText(path)), "Whole font");
}

}  // namespace
}  // namespace vantle::pdfengine
