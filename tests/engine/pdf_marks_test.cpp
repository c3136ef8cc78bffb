// The mark model and its JSON: exact texts both ways, and the operations that move and copy marks.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "engine/pdf_mark.h"

namespace vantle::pdfengine {
namespace {

// A fresh mark sets the rule for what is written: strings and lists appear even when empty, while
// page, kind, fill and the false flags are left out. Color, width and fontSize appear because the
// constructor gives them non-zero values; 4293212469 is 0xFFE53935.
constexpr const char* kNewMark =
    R"({"id":"","color":4293212469,"width":2,"text":"","font":"Sans","fontSize":14,"strokes":[],"quads":[],)"
    R"("author":"","replies":[]})";

TEST(PdfMarkJson, WritesExactTexts) {
    EXPECT_EQ(PdfMark().ToJson(), kNewMark);

    PdfMark full;
    full.Id = "a1";
    full.Page = 3;
    full.Kind = PdfMarkKind::Arrow;
    full.Left = 1.5, full.Bottom = -2, full.Right = 0.1, full.Top = 1e21;
    // Being left out depends on the value being zero, not on it matching the constructor, so color
    // and, two lines on, fontSize vanish from the expected text. Fill is written as an unsigned
    // decimal: 0x80FF0000 becomes 2164195328.
    full.Color = 0, full.Fill = 0x80FF0000u, full.Width = 0.25;
    full.Text = "\xC3\xA9<>&'";  // "é<>&'"
    full.Font = "Serif", full.FontSize = 0, full.Bold = true, full.Italic = true, full.Underline = true;
    full.WrapWidth = 200, full.MinHeight = 10, full.Border = 0xFF000000u;
    // The second stroke has no points but must stay as [], or later strokes would change their
    // index.
    full.Strokes = {{1, 2, 3}, {}};
    full.Quads = {0.5};
    // Image bytes travel as base64: FF 00 41 gives "/wBB", three bytes to four characters with no
    // padding.
    full.ImageData = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xFF, 0x00, 0x41});
    full.Author = "Ann";
    full.Replies = {PdfReply{"Bo", "2024-01-02 03:04", "ok"}};
    full.Foreign = true;
    EXPECT_EQ(
        full.ToJson(),
        R"({"id":"a1","page":3,"kind":"Arrow","left":1.5,"bottom":-2,"right":0.1,"top":1e+21,)"
        R"("fill":2164195328,"width":0.25,"text":"\u00E9\u003C\u003E\u0026\u0027","font":"Serif",)"
        R"("bold":true,"italic":true,"underline":true,"wrapWidth":200,"minHeight":10,"border":4278190080,)"
        R"("strokes":[[1,2,3],[]],"quads":[0.5],"imageData":"/wBB","author":"Ann",)"
        R"("replies":[{"author":"Bo","date":"2024-01-02 03:04","text":"ok"}],"foreign":true})");
}

TEST(PdfMarkJson, ReadsBackAndRefusesWhatIsNoMark) {
    // Values equal to their defaults were left out, so they read back as the constructor's.
    PdfMark zero;
    // Color, Width and FontSize start non-zero in the constructor, so a zero in them doesn't
    // survive the round trip. Fill and Border start at zero and therefore do.
    zero.Color = 0, zero.Width = 0, zero.FontSize = 0, zero.Fill = 0, zero.Border = 0;
    const auto back = PdfMark::FromJson(zero.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Color, 0xFFE53935u);
    EXPECT_EQ(back->Width, 2);
    EXPECT_EQ(back->FontSize, 14);
    EXPECT_EQ(back->Fill, 0u);
    EXPECT_EQ(back->Border, 0u);

    const auto escaped = PdfMark::FromJson(R"({"text":"\u00E9\u003C\u003E\u0026\u0027","imageData":"/wBB"})");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->Text, "\xC3\xA9<>&'");
    ASSERT_TRUE(escaped->ImageData);
    EXPECT_EQ(*escaped->ImageData, (std::vector<std::uint8_t>{0xFF, 0x00, 0x41}));
    // Without the key the pointer stays null, which differs from an image of no bytes.
    EXPECT_FALSE(PdfMark::FromJson("{}")->ImageData);

    EXPECT_EQ(PdfMark::FromJson(R"({"kind":"Arrow"})")->Kind, PdfMarkKind::Arrow);
    // A kind may be given by name or by number, and 9 is the same kind as "Arrow". Renumbering the
    // enumerators would change what such texts mean.
    EXPECT_EQ(PdfMark::FromJson(R"({"kind":9})")->Kind, PdfMarkKind::Arrow);
    // Unknown keys are passed over; key names match exactly.
    const auto loose = PdfMark::FromJson(R"({"Kind":"Note","extra":{"deep":[1,{"x":null}]},"page":2})");
    // "Kind" is just another unknown key, so the mark keeps TextBox. Reading page after the nested
    // value shows that the reader skips the whole of it and goes on at the right place.
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->Kind, PdfMarkKind::TextBox);
    EXPECT_EQ(loose->Page, 2);

    // One wrong value refuses the whole mark. The integers lie just past their ranges: 2147483648
    // is one over the signed 32-bit maximum and 4294967296 one over the unsigned. 1e400 is too
    // large for a double, and the base64 texts have a wrong length, padding in the middle or a
    // space.
    for (const char* bad : {"null",
                            "",
                            "[]",
                            "{",
                            "{\"kind\":\"Arrows\"}",
                            "{\"kind\":\"arrow\"}",
                            "{\"imageData\":\"/wB\"}",
                            "{\"imageData\":\"/w==B\"}",
                            "{\"imageData\":\"/w B=\"}",
                            "{\"imageData\":3}",
                            "{\"page\":1.5}",
                            "{\"page\":2147483648}",
                            "{\"color\":-1}",
                            "{\"color\":4294967296}",
                            "{\"left\":\"1\"}",
                            "{\"bold\":1}",
                            "{\"strokes\":[null]}",
                            "{\"strokes\":[[\"a\"]]}",
                            "{\"replies\":[3]}",
                            "{\"left\":1e400}",
                            "{} {}"}) {
        EXPECT_FALSE(PdfMark::FromJson(bad)) << bad;
    }
    // Nesting past the reader's limit is no mark either, whatever the key.
    EXPECT_FALSE(PdfMark::FromJson("{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}"));
}

TEST(PdfMark, ContentsTextJoinsReplies) {
    PdfMark mark;
    mark.Text = "Main";
    EXPECT_EQ(mark.ContentsText(), "Main");
    mark.Replies = {PdfReply{"Ann", "2024-05-06 07:08", "Yes"}, PdfReply{"Bo", "d", "No"}};
    EXPECT_EQ(mark.ContentsText(),
              "Main\n\n\xE2\x80\x94 Ann, 2024-05-06 07:08: Yes\n\n\xE2\x80\x94 Bo, d: No");
    // The blank line stands only between parts, so with no main text the result starts directly
    // with the dash of the first reply.
    mark.Text.clear();
    mark.Replies.resize(1);
    EXPECT_EQ(mark.ContentsText(), "\xE2\x80\x94 Ann, 2024-05-06 07:08: Yes");
}

TEST(PdfMark, OffsetResizeAndClone) {
    PdfMark ink;
    ink.Kind = PdfMarkKind::Ink;
    ink.Left = 0, ink.Bottom = 0, ink.Right = 10, ink.Top = 20;
    // Strokes are flat x, y pairs. The trailing 7 has no partner and must pass through both Offset
    // and Resize unchanged.
    ink.Strokes = {{0, 0, 10, 20, 7}};
    ink.Quads = {1, 1, 2, 2};
    ink.Offset(10, -5);
    EXPECT_EQ(ink.Left, 10);
    EXPECT_EQ(ink.Top, 15);
    EXPECT_EQ(ink.Strokes[0], (std::vector<double>{10, -5, 20, 15, 7}));
    EXPECT_EQ(ink.Quads, (std::vector<double>{11, -4, 12, -3}));

    // The box is now (10, -5) to (20, 15), so x scales by 20/10 = 2 and y by 10/20 = 0.5, measured
    // from the old corner. The point (20, 15) becomes (0 + 10 * 2, 0 + 20 * 0.5) = (20, 10). Quads
    // keep their values.
    ink.Resize(0, 0, 20, 10);  // twice as wide, half as high
    EXPECT_EQ(ink.Strokes[0], (std::vector<double>{0, 0, 20, 10, 7}));
    EXPECT_EQ(ink.Quads, (std::vector<double>{11, -4, 12, -3}));

    PdfMark thin;
    // A width of 1/128 is too small to scale by, so x is only shifted by 3 while y still doubles.
    // The fraction is exact in binary, which lets the results be compared with plain equality.
    thin.Left = 5, thin.Right = 5.0078125, thin.Bottom = 0, thin.Top = 10;
    thin.Strokes = {{5, 0, 5.0078125, 10}};
    thin.Resize(8, 0, 100, 20);
    EXPECT_EQ(thin.Strokes[0], (std::vector<double>{8, 0, 8.0078125, 20}));

    ink.ImageData = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1});
    ink.Replies = {PdfReply{"a", "b", "c"}};
    // Clone copies strokes and replies, but both marks share one image buffer: the 2 written
    // through the copy shows up in ink. Code that changes image bytes in place changes every
    // clone.
    PdfMark copy = ink.Clone();
    copy.Strokes[0][0] = 99;
    copy.Replies[0].Text = "changed";
    (*copy.ImageData)[0] = 2;
    EXPECT_EQ(ink.Strokes[0][0], 0);
    EXPECT_EQ(ink.Replies[0].Text, "c");
    EXPECT_EQ((*ink.ImageData)[0], 2);
}

TEST(PdfMarkEdits, CompareMarksByReference) {
    auto mark = std::make_shared<PdfMark>();
    mark->Page = 4;
    const PdfMarkEdit edit(mark);
    EXPECT_EQ(*edit.Pages(), std::vector<std::int32_t>{4});
    EXPECT_TRUE(edit == edit);
    // The second edit holds a mark with the same contents but at another address, so the two are
    // unequal.
    EXPECT_FALSE(edit == PdfMarkEdit(std::make_shared<PdfMark>(*mark)));
    EXPECT_THROW(PdfMarkEdit(nullptr), ArgumentNullException);
    EXPECT_EQ(*PdfMarkPlaceEdit(2, "x", 0, 0, 1, 1).Pages(), std::vector<std::int32_t>{2});
}

}  // namespace
}  // namespace vantle::pdfengine
