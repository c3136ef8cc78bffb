// Changing marks through the real worker, as the page view will call the reader: text marked over two pages,
// drawn ink and shapes with their size thresholds, a restyle, undo and redo over them, a note made by another
// program, and the mark and tool commands. qpdf and poppler check what reached the file.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <fstream>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/pdf_mark.h"
#include "support/run_tool.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfMarkKind;

class ReaderMarkChangesTest : public ReaderFixture {
protected:
    // Two US Letter pages of Helvetica text, a line at y 700 on each; the first also holds a note made by
    // reportlab at 400..420 × 500..520.
    fs::path TextPdf(const std::string& name) {
        const fs::path path = dir_.Path() / "files" / name;
        fs::create_directories(path.parent_path());
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setFont('Helvetica', 14)
c.drawString(72, 700, 'Highlight these words on the first page')
c.textAnnotation('A note from elsewhere', Rect=(400, 500, 420, 520))
c.showPage()
c.setFont('Helvetica', 14)
c.drawString(72, 700, 'and these words on the second page')
c.showPage()
c.save()
)";
        const fs::path file = dir_.Path() / "make.py";
        std::ofstream(file) << script;
        const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        vantle::testing::RunToolChecked({python, file.string(), path.string()});
        return path;
    }

    // Selects the text from a point of one page to a point of another (PDF points).
    static void SelectText(PdfTabViewModel& tab, int fromPage, QPointF from, int toPage, QPointF to) {
        const QPointF a = tab.ToView(*tab.Page(fromPage), from.x(), from.y());
        ASSERT_TRUE(WaitFor(tab.BeginSelectionAsync(tab.Page(fromPage), 1, a.x(), a.y())));
        const QPointF b = tab.ToView(*tab.Page(toPage), to.x(), to.y());
        WaitFor(tab.ExtendSelectionAsync(tab.Page(toPage), b.x(), b.y()));
        ASSERT_TRUE(tab.HasTextSelection());
    }

    // The view points of PDF points on a page.
    static std::vector<QPointF> ViewPoints(const PdfTabViewModel& tab, int page, std::vector<QPointF> points) {
        for (QPointF& point : points) point = tab.ToView(*tab.Page(page), point.x(), point.y());
        return points;
    }

    // The annotations of a PDF with the subtype, as qpdf shows them.
    static std::vector<QJsonObject> Annotations(const QString& path, const QString& subtype) {
        const std::string json = vantle::testing::RunToolChecked({"qpdf", "--json", path.toStdString()});
        const QJsonObject objects =
            QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["qpdf"].toArray()[1].toObject();
        std::vector<QJsonObject> found;
        for (const auto& object : objects) {
            const QJsonObject value = object.toObject()["value"].toObject();
            if (value["/Subtype"].toString() == subtype) found.push_back(value);
        }
        return found;
    }

    // One page of a PDF as poppler draws it at 72 dpi: one pixel per point, y down from the top edge.
    QImage Rendered(const QString& path, int page) {
        const fs::path out = dir_.Path() / ("page" + std::to_string(rendered_++));
        vantle::testing::RunToolChecked({"pdftoppm", "-png", "-singlefile", "-r", "72", "-f", std::to_string(page),
                                         "-l", std::to_string(page), path.toStdString(), out.string()});
        return QImage(QString::fromStdString(out.string() + ".png"));
    }

    // The pixels of a PDF-point area that satisfy the test.
    static int Count(const QImage& image, QRectF area, const std::function<bool(QColor)>& test) {
        int found = 0;
        for (int x = int(area.left()); x < int(area.right()); ++x) {
            for (int y = int(image.height() - area.bottom()); y < int(image.height() - area.top()); ++y) {
                if (test(image.pixelColor(x, y))) ++found;
            }
        }
        return found;
    }

    static std::string Me() {
        std::string user = vantle::testing::RunToolChecked({"id", "-un"});
        return user.substr(0, user.find('\n'));
    }

    static void ExpectOwnMark(const QJsonObject& annotation) {
        const QString id = annotation["/NM"].toString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^u:[0-9a-fA-F]{32}$")).match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(annotation["/T"].toString().toStdString(), "u:" + Me());
    }

    int rendered_ = 0;
};

TEST_F(ReaderMarkChangesTest, HighlightOverTwoPagesPenStrokeAndARestyledRectangleStepThroughUndo) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, TextPdf("text.pdf"));
    ASSERT_NE(tab, nullptr);
    tab->SetZoom(1);

    // A highlight of text over two pages: two marks, one change, nothing selected, the text selection gone.
    SelectText(*tab, 0, {73, 704}, 1, {300, 704});
    ASSERT_TRUE(WaitFor(reader->MarkSelectedTextAsync(MarkTool::Highlight)));
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), 2);
    EXPECT_FALSE(reader->HasSelectedMark());
    EXPECT_FALSE(reader->SelectedDocument()->HasTextSelection());
    QString file = reader->SelectedDocument()->WorkingPath();
    const auto highlights = Annotations(file, "/Highlight");
    ASSERT_EQ(highlights.size(), 2u);
    for (const auto& highlight : highlights) ExpectOwnMark(highlight);
    // Behind the words: yellow paper and black letters in the marked line, white paper elsewhere.
    const auto yellow = [](QColor c) { return c.red() > 220 && c.green() > 200 && c.blue() < 140; };
    const auto black = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    for (int page : {1, 2}) {
        const QImage image = Rendered(file, page);
        const QRectF line(80, 698, 150, 10);
        EXPECT_GT(Count(image, line, yellow), 200) << page;
        EXPECT_GT(Count(image, line, black), 50) << page;
        EXPECT_EQ(Count(image, QRectF(80, 600, 150, 10), yellow), 0) << page;
    }

    // A pen stroke in the fourth colour (blue), 4 points wide, selected afterwards with its frame.
    tab = reader->SelectedDocument();
    reader->Style()->SetColorIndex(3);
    reader->Style()->SetWidthIndex(2);
    std::vector<QPointF> stroke;
    for (int i = 0; i <= 40; ++i) stroke.emplace_back(100 + 5 * i, 400 + 1.25 * i);
    ASSERT_TRUE(WaitFor(reader->AddDrawnMarkAsync(tab->Page(0), MarkTool::Pen, ViewPoints(*tab, 0, stroke))));
    ASSERT_TRUE(reader->HasSelectedMark());
    EXPECT_EQ(reader->SelectedMark()->Kind, PdfMarkKind::Ink);
    EXPECT_TRUE(reader->SelectedDocument()->Page(0)->Frame().value().Resizable);

    // A rectangle in red, then given blue at once: one more change each.
    tab = reader->SelectedDocument();
    reader->ClearMarkSelection();  // else the new colour would restyle the ink
    reader->Style()->SetColorIndex(0);
    ASSERT_TRUE(WaitFor(reader->AddDrawnMarkAsync(tab->Page(0), MarkTool::Rectangle,
                                                  ViewPoints(*tab, 0, {{300, 300}, {310, 305}, {100, 200}}))));
    ASSERT_EQ(reader->SelectedMark()->Kind, PdfMarkKind::Rectangle);
    EXPECT_EQ(reader->SelectedMark()->Color, 0xFFE53935u);
    const int before = reader->SelectedDocument()->History()->Count();
    reader->Style()->SetColorIndex(3);  // raises the index, the colour and its brush: one change still
    ASSERT_TRUE(WaitUntil([&] { return reader->HasSelectedMark() && reader->SelectedMark()->Color == 0xFF1E88E5u; }));
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), before + 1);
    EXPECT_NEAR(reader->SelectedMark()->Left, 100, 0.01);
    EXPECT_NEAR(reader->SelectedMark()->Top, 300, 0.01);

    file = reader->SelectedDocument()->WorkingPath();
    const auto inks = Annotations(file, "/Ink");
    const auto squares = Annotations(file, "/Square");
    ASSERT_EQ(inks.size(), 1u);
    ASSERT_EQ(squares.size(), 1u);
    ExpectOwnMark(inks[0]);
    ExpectOwnMark(squares[0]);
    const auto blue = [](QColor c) { return c.blue() > 170 && c.red() < 90; };
    const QImage image = Rendered(file, 1);
    EXPECT_GT(Count(image, QRectF(196, 420, 8, 10), blue), 10);  // on the stroke's line
    EXPECT_GT(Count(image, QRectF(98, 240, 4, 20), blue), 30);    // the rectangle's left edge
    EXPECT_EQ(Count(image, QRectF(150, 240, 40, 20), blue), 0);   // not filled

    // Undo steps back through restyle, rectangle, stroke and highlight; redo comes forward again.
    const auto count = [&](const char* subtype) {
        return Annotations(reader->SelectedDocument()->WorkingPath(), subtype).size();
    };
    WaitFor(reader->UndoEdit());
    ASSERT_EQ(count("/Square"), 1u);
    EXPECT_NEAR(Annotations(reader->SelectedDocument()->WorkingPath(), "/Square")[0]["/C"].toArray()[0].toDouble(),
                0xE5 / 255.0, 0.01);
    WaitFor(reader->UndoEdit());
    EXPECT_EQ(count("/Square"), 0u);
    WaitFor(reader->UndoEdit());
    EXPECT_EQ(count("/Ink"), 0u);
    EXPECT_EQ(count("/Highlight"), 2u);
    WaitFor(reader->UndoEdit());
    EXPECT_EQ(count("/Highlight"), 0u);
    EXPECT_FALSE(reader->CanUndo());
    for (int i = 0; i < 4; ++i) WaitFor(reader->RedoEdit());
    EXPECT_EQ(count("/Highlight"), 2u);
    EXPECT_EQ(count("/Ink"), 1u);
    EXPECT_EQ(count("/Square"), 1u);
    EXPECT_FALSE(reader->CanRedo());
    EndReader(reader);
}

// At zoom 0.75 a view unit is a point, so the thresholds can be stated in points.
TEST_F(ReaderMarkChangesTest, GesturesTooSmallForAMarkAddNothing) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Copy("pdf20/Simple PDF 2.0 file.pdf", "plain.pdf"));
    ASSERT_NE(tab, nullptr);
    const struct {
        MarkTool tool;
        QPointF drag;
        bool added;
    } cases[] = {
        {MarkTool::Line, {2, 0.5}, false},      {MarkTool::Line, {2, 1}, true},
        {MarkTool::Arrow, {-1, -1.5}, false},   {MarkTool::Arrow, {-1.5, -1.5}, true},
        {MarkTool::Rectangle, {100, 2}, false}, {MarkTool::Rectangle, {100, 3}, true},
        {MarkTool::Ellipse, {2.5, 50}, false},  {MarkTool::Ellipse, {3, 50}, true},
        {MarkTool::Redact, {50, 1}, false},     {MarkTool::Redact, {50, 30}, true},
        {MarkTool::FieldText, {80, 20}, false}, {MarkTool::Link, {80, 20}, false},
        {MarkTool::Signature, {80, 20}, false}, {MarkTool::Highlight, {80, 20}, false},
    };
    for (const auto& c : cases) {
        PdfTabViewModel* current = reader->SelectedDocument();
        current->SetZoom(0.75);
        const QPointF start = current->ToView(*current->Page(0), 200, 400);
        const int versions = current->History()->Count();
        EXPECT_EQ(WaitFor(reader->AddDrawnMarkAsync(current->Page(0), c.tool, {start, start + c.drag})), c.added)
            << int(c.tool) << " " << c.drag.x() << "," << c.drag.y();
        EXPECT_EQ(reader->SelectedDocument()->History()->Count(), versions + (c.added ? 1 : 0));
    }

    // The arrow points at the end of the drag; the redaction area takes no style.
    PdfTabViewModel* current = reader->SelectedDocument();
    const QPointF from = current->ToView(*current->Page(0), 100, 100);
    const QPointF to = current->ToView(*current->Page(0), 150, 120);
    reader->Style()->SetColorIndex(2);
    ASSERT_TRUE(WaitFor(reader->AddDrawnMarkAsync(current->Page(0), MarkTool::Arrow, {from, to})));
    const auto& arrow = reader->SelectedMark()->Strokes.at(0);
    ASSERT_EQ(arrow.size(), 4u);
    EXPECT_NEAR(arrow[2], 150, 0.01);
    EXPECT_NEAR(arrow[3], 120, 0.01);
    EXPECT_EQ(reader->SelectedMark()->Color, 0xFF43A047u);

    // A click with the pen is a dot: two points half a point apart. A straight stroke at zoom 1 with points
    // half a view unit apart keeps every third (1.2 view units, by Manhattan distance).
    current = reader->SelectedDocument();
    current->SetZoom(1);
    const QPointF dot = current->ToView(*current->Page(0), 300, 300);
    ASSERT_TRUE(WaitFor(reader->AddDrawnMarkAsync(current->Page(0), MarkTool::Pen, {dot})));
    const auto& dotStroke = reader->SelectedMark()->Strokes.at(0);
    ASSERT_EQ(dotStroke.size(), 4u);
    EXPECT_NEAR(dotStroke[2] - dotStroke[0], 0.5, 0.01);
    EXPECT_NEAR(dotStroke[3], dotStroke[1], 0.01);
    current = reader->SelectedDocument();
    std::vector<QPointF> line;
    const QPointF origin = current->ToView(*current->Page(0), 100, 200);
    for (int i = 0; i < 10; ++i) line.push_back(origin + QPointF(0.5 * i, 0));
    ASSERT_TRUE(WaitFor(reader->AddDrawnMarkAsync(current->Page(0), MarkTool::Pen, line)));
    const auto& kept = reader->SelectedMark()->Strokes.at(0);
    ASSERT_EQ(kept.size(), 8u);  // points 0, 3, 6 and 9
    EXPECT_NEAR(kept[6] - kept[0], 9 * 0.375, 0.01);

    // With the view turned a quarter nothing is drawn; the user is told to turn it back.
    current = reader->SelectedDocument();
    current->Rotate(1);
    const int versions = current->History()->Count();
    EXPECT_FALSE(WaitFor(reader->AddDrawnMarkAsync(current->Page(0), MarkTool::Rectangle, {{10, 10}, {100, 100}})));
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), versions);
    const auto notices = Notifications(NotificationSeverity::Info);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back()->Title(), Text("pdf.text.turned.title"));
    EXPECT_EQ(notices.back()->Message(), Text("pdf.text.turned"));
    // Moving needs no upright view.
    current = reader->SelectedDocument();
    const QPointF onArrow = current->ToView(*current->Page(0), 125, 110);
    ASSERT_TRUE(WaitFor(reader->SelectMarkAtAsync(current->Page(0), onArrow.x(), onArrow.y())));
    ASSERT_EQ(reader->SelectedMark()->Kind, PdfMarkKind::Arrow);
    EXPECT_TRUE(WaitFor(reader->MoveSelectedMarkAsync(20, 0)));
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), versions + 1);
    EndReader(reader);
}

TEST_F(ReaderMarkChangesTest, ATextBoxKeepsItsColourWhenTheMarkStyleChanges) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, Copy("pdf20/Simple PDF 2.0 file.pdf", "plain.pdf")), nullptr);
    pdfengine::PdfMark box;
    box.Kind = PdfMarkKind::TextBox;
    box.Text = "Kept";
    box.Left = box.Right = 100;
    box.Bottom = box.Top = 200;
    ASSERT_TRUE(WaitFor(reader->AddMarkAsync(box)));
    ASSERT_TRUE(reader->IsTextBoxSelected());
    const int versions = reader->SelectedDocument()->History()->Count();
    reader->Style()->SetColorIndex(5);
    reader->Style()->SetFilled(true);
    EXPECT_FALSE(WaitFor(reader->RestyleSelectedMarkAsync()));
    QCoreApplication::processEvents();
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), versions);
    EXPECT_TRUE(reader->IsTextBoxSelected());
    EndReader(reader);
}

TEST_F(ReaderMarkChangesTest, ANoteMadeByAnotherProgramIsOnlyEverMovedOrDeleted) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, TextPdf("note.pdf"));
    ASSERT_NE(tab, nullptr);
    const QPointF at = tab->ToView(*tab->Page(0), 410, 510);
    ASSERT_TRUE(WaitFor(reader->SelectMarkAtAsync(tab->Page(0), at.x(), at.y())));
    ASSERT_TRUE(reader->SelectedMark()->Foreign);
    EXPECT_FALSE(tab->Page(0)->Frame().value().Resizable);
    EXPECT_FALSE(reader->CanEditSelectedMark());

    // Restyle, duplicate and resize make no working copy.
    reader->Style()->SetColorIndex(4);
    reader->Style()->SetWidthIndex(3);
    EXPECT_FALSE(WaitFor(reader->RestyleSelectedMarkAsync()));
    EXPECT_FALSE(WaitFor(reader->DuplicateMarkAsync()));
    EXPECT_FALSE(WaitFor(reader->ResizeSelectedMarkAsync(MarkFrame{at.x(), at.y(), 50, 50, true})));
    QCoreApplication::processEvents();
    EXPECT_EQ(reader->SelectedDocument(), tab);
    EXPECT_FALSE(reader->CanUndo());

    const double toPoints = 72 / (96.0 * tab->Zoom());
    ASSERT_TRUE(WaitFor(reader->MoveSelectedMarkAsync(30, 15)));
    ASSERT_TRUE(reader->HasSelectedMark());
    const auto notes = Annotations(reader->SelectedDocument()->WorkingPath(), "/Text");
    ASSERT_EQ(notes.size(), 1u);
    const QJsonArray rect = notes[0]["/Rect"].toArray();
    EXPECT_NEAR(rect[0].toDouble(), 400 + 30 * toPoints, 0.01);
    EXPECT_NEAR(rect[1].toDouble(), 500 - 15 * toPoints, 0.01);
    EXPECT_NEAR(rect[2].toDouble(), 420 + 30 * toPoints, 0.01);
    EXPECT_NEAR(rect[3].toDouble(), 520 - 15 * toPoints, 0.01);
    EXPECT_EQ(notes[0]["/Contents"].toString(), QStringLiteral("u:A note from elsewhere"));

    ASSERT_TRUE(WaitFor(reader->DeleteMarkAsync()));
    EXPECT_TRUE(Annotations(reader->SelectedDocument()->WorkingPath(), "/Text").empty());
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), 3);
    EndReader(reader);
}

TEST_F(ReaderMarkChangesTest, TheMarkAndToolCommands) {
    auto reader = StartReader();
    const auto run = [](Command* command, const QVariant& parameter = {}) {
        if (auto* async = qobject_cast<AsyncCommand*>(command)) {
            WaitFor(async->ExecuteAsync(parameter));
        } else {
            command->Execute(parameter);
        }
    };
    // The tool toggle takes the enumeration, its number (as QML passes it) or a member name.
    run(reader->UseToolCommand(), QVariant::fromValue(MarkTool::Pen));
    EXPECT_EQ(reader->Tool(), MarkTool::Pen);
    run(reader->UseToolCommand(), 6);
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    run(reader->UseToolCommand(), QStringLiteral("Ellipse"));
    EXPECT_EQ(reader->Tool(), MarkTool::Ellipse);
    run(reader->UseToolCommand(), QStringLiteral("Nothing"));
    run(reader->UseToolCommand(), 42);
    run(reader->UseToolCommand());
    EXPECT_EQ(reader->Tool(), MarkTool::Ellipse);
    // Without selected text the markup commands toggle their tools, also without a tab.
    run(reader->UnderlineCommand());
    EXPECT_EQ(reader->Tool(), MarkTool::Underline);
    run(reader->UnderlineCommand());
    EXPECT_EQ(reader->Tool(), MarkTool::Select);

    PdfTabViewModel* tab = Open(*reader, TextPdf("text.pdf"));
    ASSERT_NE(tab, nullptr);
    SelectText(*tab, 0, {73, 704}, 0, {200, 704});
    run(reader->StrikeOutCommand());
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    // One mark: selected afterwards.
    ASSERT_TRUE(reader->HasSelectedMark());
    EXPECT_EQ(reader->SelectedMark()->Kind, PdfMarkKind::StrikeOut);
    EXPECT_EQ(Annotations(reader->SelectedDocument()->WorkingPath(), "/StrikeOut").size(), 1u);

    // Deleting follows the selection.
    Command* remove = reader->DeleteMarkCommand();
    EXPECT_TRUE(remove->CanExecute({}));
    QSignalSpy told(remove, &Command::canExecuteChanged);
    reader->ClearMarkSelection();
    EXPECT_EQ(told.count(), 1);
    EXPECT_FALSE(remove->CanExecute({}));
    EXPECT_FALSE(reader->HasSelectedItem());

    // Duplicating a rectangle, then deleting the copy.
    tab = reader->SelectedDocument();
    ASSERT_TRUE(WaitFor(reader->AddDrawnMarkAsync(tab->Page(0), MarkTool::Rectangle,
                                                  ViewPoints(*tab, 0, {{100, 300}, {200, 350}}))));
    const std::string original = reader->SelectedMark()->Id;
    run(reader->DuplicateMarkCommand());
    ASSERT_TRUE(reader->HasSelectedMark());
    EXPECT_NE(reader->SelectedMark()->Id, original);
    EXPECT_EQ(Annotations(reader->SelectedDocument()->WorkingPath(), "/Square").size(), 2u);
    EXPECT_TRUE(remove->CanExecute({}));
    run(remove);
    EXPECT_FALSE(reader->HasSelectedMark());
    EXPECT_EQ(Annotations(reader->SelectedDocument()->WorkingPath(), "/Square").size(), 1u);

    // A right-click selects the mark under it, and clears the selection on paper; neither is a field.
    tab = reader->SelectedDocument();
    const QPointF inside = tab->ToView(*tab->Page(0), 150, 320);
    const QPointF paper = tab->ToView(*tab->Page(0), 500, 100);
    EXPECT_FALSE(WaitFor(reader->SelectItemAtAsync(tab->Page(0), inside.x(), inside.y())));
    ASSERT_TRUE(reader->HasSelectedMark());
    EXPECT_FALSE(WaitFor(reader->SelectItemAtAsync(tab->Page(0), paper.x(), paper.y())));
    EXPECT_FALSE(reader->HasSelectedMark());

    // A tab moved to a window of its own leaves its mark selection behind.
    WaitFor(reader->SelectItemAtAsync(tab->Page(0), inside.x(), inside.y()));
    ASSERT_TRUE(reader->HasSelectedMark());
    ReaderPageViewModel* moved = reader->MoveToNewReader(tab);
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(reader->HasSelectedMark());
    EXPECT_FALSE(tab->Page(0)->Frame().has_value());
    EXPECT_FALSE(moved->HasSelectedMark());
    WaitFor(moved->CloseWindowAsync());
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
