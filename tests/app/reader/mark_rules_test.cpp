// The pure rules of marks: the style palette and its tint, the frame's handles and the hit test.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/reader/mark_frame.h"
#include "app/reader/mark_style.h"
#include "app/reader/reader_page_view_model.h"
#include "engine/pdf_mark.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;

// Each colour channel moves to (c + 3 * 255) / 4 in whole numbers, and the result is opaque
// whatever alpha came in. For 0xE53935: 229 gives 994 / 4 = 248 (F8), 57 gives 822 / 4 = 205 (CD)
// and 53 gives 818 / 4 = 204 (CC).
TEST(MarkStyleRules, TintMovesAQuarterTowardsWhiteAndIgnoresAlpha) {
    const struct {
        std::uint32_t in, out;
    } cases[] = {
        {0xFF000000u, 0xFFBFBFBFu},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFFE53935u, 0xFFF8CDCCu},
        {0x00E53935u, 0xFFF8CDCCu},
        // (1 + 765) / 4 = 191, (2 + 765) / 4 = 191, (3 + 765) / 4 = 192: the fraction is dropped.
        {0x80010203u, 0xFFBFBFC0u},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkStyle::Tint(c.in), c.out) << std::hex << c.in;
}

// The defaults are width entry 1 and colour entry 0, so choosing exactly those raises nothing. The
// spies are made after the defaults are read and keep counting through the whole test, so later
// counts include earlier calls.
TEST(MarkStyleRules, IndexesChooseClampedEntriesAndRaiseOnlyOnChange) {
    MarkStyle style;
    EXPECT_EQ(style.Width(), 2.0);
    EXPECT_EQ(style.Color(), 0xFFE53935u);
    EXPECT_EQ(style.Fill(), 0u);  // unfilled means no fill

    QSignalSpy width(&style, &MarkStyle::widthChanged);
    QSignalSpy color(&style, &MarkStyle::colorBrushChanged);
    QSignalSpy filled(&style, &MarkStyle::filledChanged);
    style.SetWidthIndex(1);
    style.SetColorIndex(0);
    EXPECT_EQ(width.count(), 0);
    EXPECT_EQ(color.count(), 0);

    // Indexes outside the lists are accepted and clamped when the value is read: 9 gives the
    // widest entry, -3 the first colour and 40 the last highlight colour.
    style.SetWidthIndex(9);
    style.SetColorIndex(-3);
    style.SetHighlightIndex(40);
    EXPECT_EQ(style.Width(), 8.0);
    EXPECT_EQ(style.Color(), 0xFFE53935u);
    EXPECT_EQ(style.HighlightColor(), 0xFFFFC97Au);
    EXPECT_EQ(width.count(), 1);
    EXPECT_EQ(color.count(), 1);

    // The fill is not chosen separately: it is the tint of the current colour while filled is on,
    // and 0 while it is off.
    style.SetFilled(true);
    EXPECT_EQ(filled.count(), 1);
    EXPECT_EQ(style.Fill(), MarkStyle::Tint(style.Color()));
    EXPECT_EQ(MarkStyle::ColorSwatches().size(), 6);
    EXPECT_EQ(MarkStyle::HighlightSwatches().at(2), QColor(0x9A, 0xD0, 0xFF));
}

// The chosen entries all differ from a new mark's defaults, so a field that ApplyTo leaves alone
// is visible: width 2 and fill 0 can only be the mark's own. Only rectangles and ellipses take the
// fill, and a highlight takes the highlight colour instead of the pen colour.
TEST(MarkStyleRules, ApplyToWritesWhatTheKindTakes) {
    MarkStyle style;
    style.SetColorIndex(3);
    style.SetHighlightIndex(1);
    style.SetWidthIndex(3);
    style.SetFilled(true);
    const struct {
        PdfMarkKind kind;
        std::uint32_t color, fill;
        double width;
    } cases[] = {
        {PdfMarkKind::Note, 0xFF1E88E5u, 0u, 2},
        {PdfMarkKind::Underline, 0xFF1E88E5u, 0u, 2},
        {PdfMarkKind::Highlight, 0xFFA5F3A5u, 0u, 2},
        {PdfMarkKind::Rectangle, 0xFF1E88E5u, MarkStyle::Tint(0xFF1E88E5u), 8},
        {PdfMarkKind::Ellipse, 0xFF1E88E5u, MarkStyle::Tint(0xFF1E88E5u), 8},
        {PdfMarkKind::Ink, 0xFF1E88E5u, 0u, 8},
        {PdfMarkKind::Arrow, 0xFF1E88E5u, 0u, 8},
        {PdfMarkKind::TextBox, PdfMark::DefaultColor, 0u, 2},
        {PdfMarkKind::Image, PdfMark::DefaultColor, 0u, 2},
        {PdfMarkKind::Redact, PdfMark::DefaultColor, 0u, 2},
    };
    // A new mark for each case, so that a field written for one kind cannot pass for a value
    // written for the next.
    for (const auto& c : cases) {
        PdfMark mark;
        mark.Kind = c.kind;
        style.ApplyTo(mark);
        EXPECT_EQ(mark.Color, c.color) << pdfengine::PdfMarkKindName(c.kind);
        EXPECT_EQ(mark.Fill, c.fill) << pdfengine::PdfMarkKindName(c.kind);
        EXPECT_EQ(mark.Width, c.width) << pdfengine::PdfMarkKindName(c.kind);
    }
}

// The reverse of ApplyTo: values of an existing mark are looked up in the palette. A value with no
// matching entry leaves the index as it was, which is why the second load expects the same 2 and 1
// as the first.
TEST(MarkStyleRules, LoadFromPicksMatchingEntriesAndKeepsTheRest) {
    MarkStyle style;
    PdfMark rect;
    rect.Kind = PdfMarkKind::Rectangle;
    rect.Color = 0xFF43A047u;
    // Widths match within a small tolerance: 2.005 still finds the entry 2, while 3 below finds
    // none.
    rect.Width = 2.005;
    // Only the alpha of the fill decides whether the style is filled. An alpha of 1 is enough, and
    // the fill's colour need not be the tint of the mark's colour.
    rect.Fill = 0x01000000u;
    style.LoadFrom(rect);
    EXPECT_EQ(style.ColorIndex(), 2);
    EXPECT_EQ(style.WidthIndex(), 1);
    EXPECT_TRUE(style.Filled());

    rect.Color = 0xFF123456u;  // not in the palette
    rect.Width = 3;
    rect.Fill = 0x00FFFFFFu;  // alpha 0: no fill
    style.LoadFrom(rect);
    EXPECT_EQ(style.ColorIndex(), 2);
    EXPECT_EQ(style.WidthIndex(), 1);
    EXPECT_FALSE(style.Filled());

    PdfMark highlight;
    highlight.Kind = PdfMarkKind::Highlight;
    highlight.Color = 0xFFFFB3D9u;
    // Width 8 is in the palette and would move the index away from 1 if a highlight's width were
    // read.
    highlight.Width = 8;
    style.LoadFrom(highlight);
    EXPECT_EQ(style.HighlightIndex(), 3);
    EXPECT_EQ(style.ColorIndex(), 2);  // a highlight only shows its highlight colour
    EXPECT_EQ(style.WidthIndex(), 1);
}

// The corners of the first frame are 0 at (100, 50), 1 at (300, 50), 2 at (300, 130) and 3 at
// (100, 130). A corner is in reach up to 10 on each axis separately, the limit included. For the
// small frame, (15, 8) is 8 from corner 1 and 7 from corner 2, yet 1 wins because order counts and
// not distance. With the last field false no corner answers, not even for a point exactly on it.
TEST(MarkFrameRules, HandleAtTakesTheFirstCornerInReach) {
    const MarkFrame frame{100, 50, 200, 80, true};
    const MarkFrame small{0, 0, 15, 15, true};
    const struct {
        MarkFrame frame;
        double x, y;
        int handle;
    } cases[] = {
        {frame, 100, 50, 0},     {frame, 110, 60, 0},  // exactly 10 on both axes
        {frame, 110.01, 60, -1}, {frame, 295, 45, 1},
        {frame, 300, 130, 2},    {frame, 92, 138, 3},
        {frame, 200, 90, -1},  // inside, on no corner
        {small, 7, 7, 0},      // all four corners reach: the lowest index wins
        {small, 15, 8, 1},      {MarkFrame{100, 50, 200, 80, false}, 100, 50, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.frame.HandleAt(c.x, c.y), c.handle) << c.x << "," << c.y;
    // The margin of 3 widens the frame on each side and its edge belongs to it: 100 - 3 = 97 and
    // 50 - 3 = 47 are in, 96.9 is out.
    EXPECT_TRUE(frame.Contains(97, 47, 3));
    EXPECT_FALSE(frame.Contains(96.9, 60, 3));
}

// The order is left, bottom, right, top in page points, with y growing upwards, so bottom is the
// smaller number. All other fields keep their defaults.
PdfMark Mark(PdfMarkKind kind, double left, double bottom, double right, double top) {
    PdfMark mark;
    mark.Kind = kind;
    mark.Left = left;
    mark.Bottom = bottom;
    mark.Right = right;
    mark.Top = top;
    return mark;
}

// The point is projected onto the segment and held between its ends. Past an end the distance is
// to that end, here a 3-4-5 triangle each time. A segment of zero length has no direction to
// project on, so it is measured as a point.
TEST(MarkHitRules, SegmentDistanceMeasuresToTheNearestPoint) {
    EXPECT_DOUBLE_EQ(ReaderPageViewModel::SegmentDistance(5, 3, 0, 0, 10, 0), 3);
    EXPECT_DOUBLE_EQ(ReaderPageViewModel::SegmentDistance(-3, 4, 0, 0, 10, 0), 5);   // before the start
    EXPECT_DOUBLE_EQ(ReaderPageViewModel::SegmentDistance(13, -4, 0, 0, 10, 0), 5);  // past the end
    EXPECT_DOUBLE_EQ(ReaderPageViewModel::SegmentDistance(4, 6, 1, 2, 1, 2), 5);  // zero length: to the start
}

TEST(MarkHitRules, HitsByKind) {
    // Five view units in points at zoom 1 and zoom 4.
    const double t1 = 5 / (1 * 96.0 / 72);
    // The reach is fixed on the screen, so in points it shrinks as the zoom grows: 3.75 at zoom 1
    // and 0.9375 at zoom 4.
    const double t4 = 5 / (4 * 96.0 / 72);
    const PdfMark rect = Mark(PdfMarkKind::Rectangle, 100, 100, 200, 150);

    // A highlight over two lines, 100..300 wide: line one 700..712, line two 680..692.
    PdfMark highlight = Mark(PdfMarkKind::Highlight, 100, 680, 300, 712);
    // Eight numbers for each line of text, as x, y pairs: upper left, upper right, lower left,
    // lower right. The second line ends at 200, so the box has an empty part beside it.
    highlight.Quads = {100, 712, 300, 712, 100, 700, 300, 700, 100, 692, 200, 692, 100, 680, 200, 680};
    PdfMark counterClockwise = highlight;  // the same two lines, corners from the lower left
    counterClockwise.Quads = {100, 700, 300, 700, 300, 712, 100, 712, 100, 680, 200, 680, 200, 692, 100, 692};
    PdfMark bare = highlight;
    bare.Quads.resize(7);  // incomplete quadrilateral: the box decides

    PdfMark ink = Mark(PdfMarkKind::Ink, 100, 100, 200, 200);
    ink.Width = 8;
    // A stroke is a flat list of x, y pairs. This one runs along the bottom and up the right side,
    // leaving the rest of its box empty.
    ink.Strokes = {{100, 100, 200, 100, 200, 200}};
    PdfMark dot = Mark(PdfMarkKind::Ink, 50, 50, 60, 60);
    dot.Width = 2;
    dot.Strokes = {{55, 55}};
    PdfMark line = Mark(PdfMarkKind::Line, 0, 0, 100, 100);
    line.Width = 1;
    PdfMark drawn = line;
    drawn.Strokes = {{0, 0, 100, 100}};
    const double reach1 = 1.5 * t1 + 1;  // dot: half of width 2

    // A stroke's reach is 1.5 * t plus half its width: 5.625 + 4 = 9.625 for the ink, tried 0.01
    // on either side. The dot has no segment and is measured by the sum of both offsets: 13.24
    // hits and 13.26 misses, around twice reach1 (6.625). Between the highlight's lines, y = 696
    // is 4 from both, just over 3.75. The marks are held by reference, so they must outlive the
    // table.
    const struct {
        const char* what;
        const PdfMark& mark;
        double x, y, t;
        bool hit;
    } cases[] = {
        {"4 units outside at zoom 1", rect, 200 + 4 * 0.75, 120, t1, true},
        {"6 units outside at zoom 1", rect, 200 + 6 * 0.75, 120, t1, false},
        {"4 units outside at zoom 4", rect, 100 - 4 * 0.75 / 4, 120, t4, true},
        {"6 units outside at zoom 4", rect, 100 - 6 * 0.75 / 4, 120, t4, false},
        {"inside a shape, off its outline", rect, 150, 125, t1, true},
        {"on the first line", highlight, 250, 705, t1, true},
        {"between the lines", highlight, 150, 696, t1, false},
        {"in the box beside the short line", highlight, 280, 686, t1, false},
        {"on the short line", highlight, 150, 686, t1, true},
        {"counter-clockwise corners, on a line", counterClockwise, 250, 705, t1, true},
        {"counter-clockwise corners, between the lines", counterClockwise, 150, 696, t1, false},
        {"incomplete quads: the box", bare, 150, 696, t1, true},
        {"thick stroke at its reach", ink, 150, 100 + 1.5 * t1 + 4 - 0.01, t1, true},
        {"thick stroke past its reach", ink, 150, 100 + 1.5 * t1 + 4 + 0.01, t1, false},
        {"in the stroke's box, far from it", ink, 120, 180, t1, false},
        {"dot within the diamond", dot, 55 + reach1, 55 + reach1 - 0.01, t1, true},
        {"dot outside the diamond", dot, 55 + reach1, 55 + reach1 + 0.01, t1, false},
        {"line without strokes: the box", line, 90, 10, t1, true},
        {"drawn line off its path", drawn, 90, 10, t1, false},
        {"drawn line on its path", drawn, 50, 51, t1, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ReaderPageViewModel::Hits(c.mark, c.x, c.y, c.t), c.hit) << c.what;
}

TEST(MarkHitRules, SimplifyKeepsPointsPastTheToleranceFromTheLastKept) {
    // A straight pen stroke at zoom 1, points 0.5 view units apart; the tolerance is 1.2 view units.
    const double toPoints = 72 / 96.0;
    std::vector<QPointF> straight;
    for (int i = 0; i <= 9; ++i) straight.emplace_back(100 + i * 0.5 * toPoints, 200);
    const auto thinned = ReaderPageViewModel::Simplify(straight, 1.2 * toPoints);
    ASSERT_EQ(thinned.size(), 4u);
    for (std::size_t i = 0; i < thinned.size(); ++i) EXPECT_EQ(thinned[i], straight[i * 3]);  // every third

    // The result has at least two points, so that even a dot can be drawn as a stroke. In the
    // second case the sums are 0.6 and 0.3, nothing passes the tolerance, and the last point is
    // added to make the pair. In the third a pair already exists, so the end, only 0.2 further on,
    // is dropped.
    const struct {
        std::vector<QPointF> in;
        double tolerance;
        std::vector<QPointF> out;
    } cases[] = {
        {{{5, 5}}, 1, {{5, 5}, {5, 5}}},                               // a dot: a zero-length stroke
        {{{0, 0}, {0.3, 0.3}, {0.2, 0.1}}, 1, {{0, 0}, {0.2, 0.1}}},  // only the first kept: the last joins
        {{{0, 0}, {0.5, 0.5}, {0.6, 0.6}}, 1, {{0, 0}, {0.5, 0.5}}},  // Manhattan 1 is enough; the end is not forced
    };
    for (const auto& c : cases) EXPECT_EQ(ReaderPageViewModel::Simplify(c.in, c.tolerance), c.out);
}

}  // namespace
}  // namespace vantle::pdfvantle
