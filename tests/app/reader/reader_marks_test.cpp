// Finding marks under a point through the real worker.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/pdf_mark.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {
namespace {

using pdfengine::PdfMarkKind;

// The empty subclass gives this suite a name of its own. Its tests share one pattern: start a
// reader, open a copied PDF where one is needed, wait for each asynchronous call with WaitFor
// before looking at its result, and end the reader last.
class ReaderMarksTest : public ReaderFixture {};

// The annotation objects of a PDF with the subtype, as qpdf shows them.
std::vector<QJsonObject> Annotations(const QString& path, const QString& subtype) {
    const std::string json = vantle::testing::RunToolChecked({"qpdf", "--json", path.toStdString()});
    // In this JSON the "qpdf" entry is an array of two: a header first, then the map of objects.
    // Index 1 therefore holds the objects, keyed by their object numbers.
    const QJsonObject objects = QJsonDocument::fromJson(QByteArray::fromStdString(json))
                                    .object()["qpdf"].toArray()[1].toObject();
    std::vector<QJsonObject> found;
    for (const auto& object : objects) {
        // A stream object has no "value" key. It becomes an empty object here, its subtype reads
        // as an empty string, and it is passed over without a special case.
        const QJsonObject value = object.toObject()["value"].toObject();
        // PDF names keep their leading slash in this output, so a caller has to ask for
        // "/Highlight", not "Highlight".
        if (value["/Subtype"].toString() == subtype) found.push_back(value);
    }
    return found;
}

// A highlight written by another program (corners counter-clockwise from the lower left) over 100..400 × 200..236
// of a 612 × 396 page.
TEST_F(ReaderMarksTest, AForeignHighlightIsFoundWithinFiveViewUnitsAtAnyZoom) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Copy("pdf20/PDF 2.0 UTF-8 string and annotation.pdf", "annotated.pdf"));
    ASSERT_NE(tab, nullptr);
    PdfPageViewModel* page = tab->Page(0);

    const auto marks = WaitFor(reader->MarksOfAsync(page));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->Kind, PdfMarkKind::Highlight);
    EXPECT_TRUE(marks[0]->Foreign);
    // Read once per page: the same marks again.
    EXPECT_EQ(WaitFor(reader->MarksOfAsync(page)), marks);

    for (const double zoom : {1.0, 3.0}) {
        tab->SetZoom(zoom);
        // ToView takes page points, with y growing upwards. The point (250, 218) is the exact
        // middle of the 100..400 × 200..236 box.
        const QPointF inside = tab->ToView(*page, 250, 218);
        const QPointF top = tab->ToView(*page, 250, 236);  // y grows downwards in the view
        EXPECT_EQ(WaitFor(reader->MarkAtAsync(page, inside.x(), inside.y())), marks[0]) << zoom;
        // Four units above the top edge still hits and six misses, which brackets the limit of
        // five. Running it at two zooms shows that the limit is in view units: at zoom 3, six view
        // units are only 1.5 points, while five view units at zoom 1 are 3.75 points. A limit kept
        // in points would fail one of the two.
        EXPECT_EQ(WaitFor(reader->MarkAtAsync(page, top.x(), top.y() - 4)), marks[0]) << zoom;
        EXPECT_EQ(WaitFor(reader->MarkAtAsync(page, top.x(), top.y() - 6)), nullptr) << zoom;
    }
    EndReader(reader);
}

TEST_F(ReaderMarksTest, SelectingAForeignMarkFramesItWithoutHandlesAndFollowsTheZoom) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Copy("pdf20/PDF 2.0 UTF-8 string and annotation.pdf", "annotated.pdf"));
    ASSERT_NE(tab, nullptr);
    PdfPageViewModel* page = tab->Page(0);
    // The spy has to exist before the selection is made, because it counts only signals sent after
    // it is attached.
    QSignalSpy selected(reader.get(), &ReaderPageViewModel::selectedMarkChanged);

    const QPointF inside = tab->ToView(*page, 250, 218);
    ASSERT_TRUE(WaitFor(reader->SelectMarkAtAsync(page, inside.x(), inside.y())));
    ASSERT_TRUE(reader->HasSelectedMark());
    EXPECT_FALSE(reader->CanEditSelectedMark());
    ASSERT_TRUE(page->Frame().has_value());
    EXPECT_FALSE(page->Frame()->Resizable);
    // The frame's top left corner is where a resizable frame would offer a handle; -1 is the
    // answer for no handle.
    EXPECT_EQ(page->Frame()->HandleAt(page->Frame()->Left, page->Frame()->Top), -1);
    EXPECT_EQ(selected.count(), 1);
    const double width = page->Frame()->Width;
    // The highlight is 300 points wide. At 96 view units to 72 points that is 400 units at zoom 1,
    // multiplied by the zoom the tab opened with.
    EXPECT_NEAR(width, 300 * 96.0 / 72 * tab->Zoom(), 0.5);

    // The mark is not selected again here, so the doubled width below can only come from the frame
    // being recomputed when the zoom changes.
    tab->SetZoom(tab->Zoom() * 2);
    ASSERT_TRUE(page->Frame().has_value());
    EXPECT_NEAR(page->Frame()->Width, width * 2, 0.5);

    // The same tool again changes nothing and keeps the selection; a drawing tool clears it.
    QSignalSpy tool(reader.get(), &ReaderPageViewModel::toolChanged);
    reader->SetTool(MarkTool::Select);
    EXPECT_EQ(tool.count(), 0);
    EXPECT_TRUE(reader->HasSelectedMark());
    reader->UseTool(MarkTool::Pen);
    EXPECT_FALSE(reader->HasSelectedMark());
    EXPECT_FALSE(page->Frame().has_value());

    // A miss on empty paper clears the selection.
    reader->UseTool(MarkTool::Pen);
    // The repeated UseTool(Pen) has switched back to Select. The zoom has doubled since the first
    // point was computed, so the same page point must be converted again.
    const QPointF zoomed = tab->ToView(*page, 250, 218);
    ASSERT_TRUE(WaitFor(reader->SelectMarkAtAsync(page, zoomed.x(), zoomed.y())));
    // The point (500, 50) lies to the right of the highlight and below it, far outside the hit
    // distance.
    const QPointF paper = tab->ToView(*page, 500, 50);
    EXPECT_FALSE(WaitFor(reader->SelectMarkAtAsync(page, paper.x(), paper.y())));
    EXPECT_FALSE(reader->HasSelectedMark());
    EXPECT_FALSE(page->Frame().has_value());
    EndReader(reader);
}

TEST_F(ReaderMarksTest, ToolTogglesAndTheTextToggle) {
    auto reader = StartReader();
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    reader->UseTool(MarkTool::Pen);
    // Using the active tool a second time returns to Select, whereas using another tool, as with
    // Pen and then Line below, switches straight to that one.
    reader->UseTool(MarkTool::Pen);
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    reader->UseTool(MarkTool::Pen);
    reader->UseTool(MarkTool::Line);
    EXPECT_EQ(reader->Tool(), MarkTool::Line);

    QSignalSpy text(reader.get(), &ReaderPageViewModel::isTextToolChanged);
    reader->SetIsTextTool(true);
    EXPECT_EQ(reader->Tool(), MarkTool::Text);
    reader->UseTool(MarkTool::Note);
    EXPECT_FALSE(reader->IsTextTool());
    reader->SetIsTextTool(false);  // not the text tool: stays
    EXPECT_EQ(reader->Tool(), MarkTool::Note);
    reader->SetTool(MarkTool::Text);
    reader->SetIsTextTool(false);
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    // The four changes are: on by SetIsTextTool(true), off by the Note tool, on by SetTool(Text),
    // off by SetIsTextTool(false). The call made while Note was active must not add a fifth.
    EXPECT_EQ(text.count(), 4);
    EXPECT_EQ(reader->Style()->WidthIndex(), 1);
    EndReader(reader);
}

TEST_F(ReaderMarksTest, AnAddedMarkIsWrittenWithIdAndAuthorAndSelectedAfterwards) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Copy("pdf20/Simple PDF 2.0 file.pdf", "plain.pdf"));
    ASSERT_NE(tab, nullptr);
    pdfengine::PdfMark rect;
    rect.Kind = PdfMarkKind::Rectangle;
    rect.Left = 100;
    rect.Bottom = 100;
    rect.Right = 200;
    rect.Top = 160;
    // This author is set only to be replaced: the file is expected to carry the login name
    // instead.
    rect.Author = "someone else";
    reader->Style()->SetColorIndex(3);
    reader->Style()->SetFilled(true);
    // ApplyTo copies the chosen style into the mark, so it has to follow the two setters. The
    // colour expected further down is the one at index 3.
    reader->Style()->ApplyTo(rect);

    ASSERT_TRUE(WaitFor(reader->AddMarkAsync(rect)));
    ASSERT_TRUE(reader->HasSelectedMark());
    const auto& added = *reader->SelectedMark();
    EXPECT_EQ(added.Kind, PdfMarkKind::Rectangle);
    EXPECT_FALSE(added.Foreign);
    EXPECT_EQ(added.Color, 0xFF1E88E5u);
    // The document is asked for again through the reader instead of using tab, since an edit can
    // put another view model in its place.
    EXPECT_TRUE(reader->SelectedDocument()->Page(0)->Frame().value().Resizable);
    EXPECT_TRUE(reader->CanUndo());

    const std::string json = vantle::testing::RunToolChecked(
        {"qpdf", "--json", reader->SelectedDocument()->WorkingPath().toStdString()});
    // The tool's output ends with a newline, which has to be cut off before the name is compared
    // with the author in the file.
    const std::string user = vantle::testing::RunToolChecked({"id", "-un"});
    // A rectangle mark is stored under the PDF subtype Square, whatever its proportions. The "u:"
    // in the next checks is qpdf's prefix for text strings and not part of the stored value.
    EXPECT_NE(json.find("\"/Subtype\": \"/Square\""), std::string::npos);
    EXPECT_NE(json.find("\"/T\": \"u:" + user.substr(0, user.find('\n')) + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"/NM\": \"u:" + added.Id + "\""), std::string::npos);
    EXPECT_EQ(added.Id.size(), 32u);
    EXPECT_EQ(added.Id.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos);
    EndReader(reader);
}

TEST_F(ReaderMarksTest, AForeignMarkIsMovedByItsBoxAndDeletedButNeverRewritten) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Copy("pdf20/PDF 2.0 UTF-8 string and annotation.pdf", "annotated.pdf"));
    ASSERT_NE(tab, nullptr);
    const QPointF inside = tab->ToView(*tab->Page(0), 250, 218);
    ASSERT_TRUE(WaitFor(reader->SelectMarkAtAsync(tab->Page(0), inside.x(), inside.y())));
    // A mark from another program can be moved and deleted, but a request to duplicate it is
    // refused with false.
    EXPECT_FALSE(WaitFor(reader->DuplicateMarkAsync()));
    EXPECT_FALSE(WaitFor(reader->MoveSelectedMarkAsync(0.5, 0.4)));  // under one view unit

    // This is the size of one view unit in points. At zoom 1 it is 0.75, so a move by (40, 20)
    // shifts the box 30 points right and 15 down, from 100 200 400 236 to 130 185 430 221.
    const double toPoints = 72 / (96.0 * tab->Zoom());
    ASSERT_TRUE(WaitFor(reader->MoveSelectedMarkAsync(40, 20)));
    ASSERT_TRUE(reader->HasSelectedMark());  // the moved mark is selected again
    auto highlights = Annotations(reader->SelectedDocument()->WorkingPath(), "/Highlight");
    ASSERT_EQ(highlights.size(), 1u);
    const QJsonArray rect = highlights[0]["/Rect"].toArray();
    EXPECT_NEAR(rect[0].toDouble(), 100 + 40 * toPoints, 0.01);
    // Down is positive in the view but negative on the page, hence the subtraction for both
    // vertical edges.
    EXPECT_NEAR(rect[1].toDouble(), 200 - 20 * toPoints, 0.01);
    EXPECT_NEAR(rect[2].toDouble(), 400 + 40 * toPoints, 0.01);
    EXPECT_NEAR(rect[3].toDouble(), 236 - 20 * toPoints, 0.01);
    // The text must come through the move unchanged, which shows that the annotation was kept and
    // not built anew.
    EXPECT_EQ(highlights[0]["/Contents"].toString(), QString::fromUtf8("u:ไฮไลต์ข้อความ"));

    ASSERT_TRUE(WaitFor(reader->DeleteMarkAsync()));
    EXPECT_FALSE(reader->HasSelectedMark());
    EXPECT_TRUE(Annotations(reader->SelectedDocument()->WorkingPath(), "/Highlight").empty());
    EndReader(reader);
}

TEST_F(ReaderMarksTest, ADuplicateGoesBelowWhenThereIsRoomElseToTheRight) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Copy("pdf20/Simple PDF 2.0 file.pdf", "plain.pdf"));
    ASSERT_NE(tab, nullptr);
    const struct {
        double bottom;
        double left, bottomAfter;
    } cases[] = {
        {300, 100, 300 - 60},  // room below: 60 high, 10 apart
        {55, 100 + 110, 55},   // 55 - 10 - 50 < 0: to the right, 100 wide and 10 apart
    };
    for (const auto& c : cases) {
        pdfengine::PdfMark rect;
        rect.Kind = PdfMarkKind::Rectangle;
        rect.Left = 100;
        rect.Right = 200;
        rect.Bottom = c.bottom;
        // Each box is 50 points high. In the first case the copy's bottom is 300 - 10 - 50 = 240;
        // in the second the same sum gives -5, below the page.
        rect.Top = c.bottom + 50;
        ASSERT_TRUE(WaitFor(reader->AddMarkAsync(rect)));
        // The id is copied out before duplicating, because afterwards the selected mark is the
        // duplicate.
        const std::string original = reader->SelectedMark()->Id;
        ASSERT_TRUE(WaitFor(reader->DuplicateMarkAsync()));
        const auto& copy = *reader->SelectedMark();
        EXPECT_NE(copy.Id, original);
        EXPECT_NEAR(copy.Left, c.left, 0.01) << c.bottom;
        EXPECT_NEAR(copy.Bottom, c.bottomAfter, 0.01) << c.bottom;
    }
    EndReader(reader);
}

TEST_F(ReaderMarksTest, ResizingGivesShapesANewBoxAndTextBoxesAWrapWidth) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Copy("pdf20/Simple PDF 2.0 file.pdf", "plain.pdf"));
    ASSERT_NE(tab, nullptr);
    // Fixing the zoom at 1 makes a view unit 0.75 points, so the 80 × 40 frame below becomes a box
    // of 60 × 30 points.
    tab->SetZoom(1);
    pdfengine::PdfMark rect;
    rect.Kind = PdfMarkKind::Rectangle;
    rect.Left = 100;
    rect.Right = 200;
    rect.Bottom = 300;
    rect.Top = 350;
    ASSERT_TRUE(WaitFor(reader->AddMarkAsync(rect)));
    const QPointF topLeft = reader->SelectedDocument()->ToView(*reader->SelectedDocument()->Page(0), 120, 380);
    // A frame only 2.5 units wide is refused and the mark stays as it was; the same corner with a
    // usable size is accepted next.
    EXPECT_FALSE(WaitFor(reader->ResizeSelectedMarkAsync(MarkFrame{topLeft.x(), topLeft.y(), 2.5, 40, true})));
    ASSERT_TRUE(WaitFor(reader->ResizeSelectedMarkAsync(MarkFrame{topLeft.x(), topLeft.y(), 80, 40, true})));
    const auto& shape = *reader->SelectedMark();
    EXPECT_NEAR(shape.Left, 120, 0.01);
    EXPECT_NEAR(shape.Top, 380, 0.01);
    EXPECT_NEAR(shape.Right, 120 + 60, 0.01);
    EXPECT_NEAR(shape.Bottom, 380 - 30, 0.01);

    pdfengine::PdfMark box;
    box.Kind = PdfMarkKind::TextBox;
    box.Text = "Resized";
    // The box starts as a bare point with no width or height. It counts as sized only once a
    // resize has given it a wrap width.
    box.Left = box.Right = 100;
    box.Bottom = box.Top = 200;
    ASSERT_TRUE(WaitFor(reader->AddMarkAsync(box)));
    ASSERT_TRUE(reader->HasSelectedMark());
    EXPECT_FALSE(reader->IsSizedTextBoxSelected());
    const QPointF anchor = reader->SelectedDocument()->ToView(*reader->SelectedDocument()->Page(0), 100, 200);
    // 20 view units at zoom 1 are 15 points: one and a half times the font size (21) wins.
    ASSERT_TRUE(WaitFor(reader->ResizeSelectedMarkAsync(MarkFrame{anchor.x(), anchor.y(), 20, 40, true})));
    EXPECT_TRUE(reader->IsSizedTextBoxSelected());
    EXPECT_NEAR(reader->SelectedMark()->WrapWidth, 21, 0.01);
    // The height has no such lower limit at work here: 40 view units become 30 points.
    EXPECT_NEAR(reader->SelectedMark()->MinHeight, 30, 0.01);
    EndReader(reader);
}

TEST_F(ReaderMarksTest, APageWithoutMarksHitsNothing) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Copy("pdf20/Simple PDF 2.0 file.pdf", "plain.pdf"));
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(WaitFor(reader->MarksOfAsync(tab->Page(0))).empty());
    EXPECT_EQ(WaitFor(reader->MarkAtAsync(tab->Page(0), 50, 50)), nullptr);
    // An empty list is still a value. It tells a page that was read and has no marks from one that
    // has not been read yet.
    ASSERT_TRUE(tab->Page(0)->Marks().has_value());
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
