// The pure rules of the text style and the draft: sizes, the stored text, the editor's limits and notices.
#include "app/reader/text_draft.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QSignalSpy>
#include <cmath>

#include "app/reader/text_style.h"
#include "engine/pdf_mark.h"

namespace vantle::pdfvantle {
namespace {

// All cases go through one style, so the 14 that follows 200 shows that an empty box resets the
// size instead of keeping the last one. NaN takes the same path.
TEST(TextStyleTest, SizesAreClampedAndAnEmptyBoxGivesFourteen) {
    TextStyle style;
    const struct {
        QVariant typed;
        double size;
    } cases[] = {{2, 4}, {300, 200}, {QVariant(), 14}, {QString(), 14}, {12.5, 12.5}, {std::nan(""), 14}};
    for (const auto& c : cases) {
        style.SetSizeValueVariant(c.typed);
        EXPECT_EQ(style.Size(), c.size) << c.typed.toString().toStdString();
    }
    QSignalSpy size(&style, &TextStyle::sizeChanged);
    QSignalSpy family(&style, &TextStyle::fontFamilyChanged);
    // Setting the same size twice must give a single notice.
    style.SetSizeValue(20);
    style.SetSizeValue(20);
    style.SetFamilyIndex(7);  // clamped when read
    EXPECT_EQ(size.count(), 1);
    EXPECT_EQ(family.count(), 1);
    EXPECT_EQ(style.FamilyName(), QStringLiteral("Hand"));
    EXPECT_FALSE(style.FontFamily().isEmpty());
}

// The style is given values before the load, so the test can tell a field the load replaces from
// one it leaves alone.
TEST(TextStyleTest, LoadingATextBoxShowsItsStyleAndFallsBackToSans) {
    TextStyle style;
    style.SetColorIndex(3);
    pdfengine::PdfMark mark;
    mark.Font = "Comic";
    mark.FontSize = 2;
    mark.Color = 0xFF123456;  // not one of ours: the colour stays
    mark.Bold = true;
    // Sans has index 0, so the family is moved to 2 first; the 0 read below can then only come
    // from the fallback for an unknown font name.
    style.SetFamilyIndex(2);
    style.LoadFrom(mark);
    EXPECT_EQ(style.FamilyIndex(), 0);
    EXPECT_EQ(style.SizeValue(), 4);
    EXPECT_EQ(style.ColorIndex(), 3);
    EXPECT_TRUE(style.Bold());
    mark.Font = "Mono";
    // Only the low 24 bits are compared: D32F2F is the colour at index 2, and the alpha of 0x80
    // does not matter.
    mark.Color = 0x80D32F2F;  // ours, whatever the alpha
    style.LoadFrom(mark);
    EXPECT_EQ(style.FamilyIndex(), 2);
    EXPECT_EQ(style.ColorIndex(), 2);
}

TEST(TextDraftTest, TheStoredTextHasLfLineEndsAndNoTrailingLineEnds) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"a\r\nb", "a\nb"}, {"a\n\n", "a"}, {"a\r\n\r\n", "a"}, {"a \n", "a "}, {"a  ", "a  "}, {"\n", ""}};
    // Only line ends are cut from the end, not blanks: "a\r\n\r\n" gives "a", while "a \n" keeps
    // its space.
    for (const auto& c : cases) EXPECT_EQ(TextDraft::MarkText(QString::fromUtf8(c.typed)), c.stored) << c.typed;
}

TEST(TextDraftTest, TheEditorFollowsTheStyleTheScaleAndTheEditedBox) {
    TextStyle style;
    // Positions are multiplied by the scale: 30 × 4/3 = 40. The toolbar sits 46 above the box,
    // which would be negative here, so it stops at 0.
    TextDraft box(nullptr, &style, 30, 20, 4.0 / 3, false);
    EXPECT_EQ(box.Left(), 40);
    EXPECT_NEAR(box.Top(), 80.0 / 3, 1e-12);
    EXPECT_EQ(box.ToolbarTop(), 0);
    EXPECT_NEAR(box.FontSizeDip(), 14 * 4.0 / 3, 1e-12);
    EXPECT_FALSE(box.Wraps());
    EXPECT_TRUE(std::isinf(box.EditorMaxWidth()));
    EXPECT_EQ(box.EditorMinWidth(), 120);
    QSignalSpy look(&box, &TextDraft::lookChanged);
    style.SetItalic(true);
    EXPECT_EQ(look.count(), 1);
    EXPECT_EQ(box.FontStyle(), QFont::StyleItalic);
    box.SetScale(2);
    EXPECT_EQ(box.Top(), 40);
    EXPECT_NEAR(box.LineHeightDip(), 14 * 1.35 * 2, 1e-12);

    auto edited = std::make_shared<pdfengine::PdfMark>();
    edited->WrapWidth = 100;
    edited->Border = 0xFF6B7280;
    TextDraft bordered(nullptr, &style, 0, 100, 4.0 / 3, false, edited);
    EXPECT_TRUE(bordered.Wraps());
    // A border takes 8 off the wrap width before scaling: (100 − 8) × 4/3.
    EXPECT_NEAR(bordered.EditorMaxWidth(), 92 * 4.0 / 3, 1e-9);
    EXPECT_EQ(bordered.EditorMinWidth(), bordered.EditorMaxWidth());
    EXPECT_NEAR(bordered.ToolbarTop(), 400.0 / 3 - 46, 1e-9);
    // The draft shares the mark and reads it on each call, so these edits show at once. 10 × 4/3
    // is about 13, below the floor of 24.
    edited->Border = 0;
    edited->WrapWidth = 10;
    EXPECT_EQ(bordered.EditorMaxWidth(), 24);

    // A note ignores both the scale of 3 and the style's size of 14.
    TextDraft note(nullptr, &style, 0, 0, 3, true);
    EXPECT_EQ(note.FontSizeDip(), 13);
    EXPECT_EQ(note.LineHeightDip(), 18);
    EXPECT_EQ(note.EditorMaxWidth(), 240);
    EXPECT_EQ(note.FontWeight(), 400);
    EXPECT_EQ(note.Foreground(), QColor(Qt::black));
    EXPECT_TRUE(note.Wraps());
    const pdfengine::PdfMark mark = note.ToMark(0xFF43A047);
    EXPECT_EQ(mark.Kind, pdfengine::PdfMarkKind::Note);
    EXPECT_EQ(mark.Color, 0xFF43A047u);
}

}  // namespace
}  // namespace vantle::pdfvantle
