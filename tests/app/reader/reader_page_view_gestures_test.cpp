// The pointer on the reader's pages, offscreen over the real reader page, the real worker and real PDFs,
// driven by real pointer input: shapes drawn with their preview and stored (read back from the working copy
// with qpdf), a pen stroke kept on the page, arrow heads and the redaction preview; selecting, moving and
// resizing a mark by its frame; a double press on an own and on a foreign text box; a check box under a mark
// and an open field editor committed by a press elsewhere (the reportlab form); a highlight over the words
// pdftotext finds; Escape mid-drawing; presses that must do nothing; and a press whose hit test waits for a
// slow worker while the button is released. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "app/reader/field_draft.h"
#include "app/reader/mark_style.h"
#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/reader/reader_view_fixture.h"
#include "app/reader/text_draft.h"
#include "app/reader/virtual_page_stack.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/form_pdf.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::ThirdPartyFixture;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;

// Requests to the worker pass, or wait while the gate is shut (they are written on the worker pool, so the
// UI goes on meanwhile).
class Gate {
public:
    void Shut() {
        std::lock_guard lock(mutex_);
        shut_ = true;
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            shut_ = false;
        }
        opened_.notify_all();
    }
    void Pass() {
        std::unique_lock lock(mutex_);
        if (shut_) ++waiting_;
        opened_.wait(lock, [this] { return !shut_; });
    }
    int Waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool shut_ = false;
    int waiting_ = 0;
};

class GatedOutput final : public OutputStream {
public:
    GatedOutput(std::shared_ptr<OutputStream> inner, std::shared_ptr<Gate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    void Write(const void* data, std::size_t size) override {
        gate_->Pass();
        inner_->Write(data, size);
    }
    using OutputStream::Write;
    void Flush() override { inner_->Flush(); }

private:
    std::shared_ptr<OutputStream> inner_;
    std::shared_ptr<Gate> gate_;
};

// A one-page US Letter PDF with a text box written by another program over 100..300 x 600..650.
std::string ForeignFreeTextPdf() {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] /Resources << >> >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [100 600 300 650] /Contents (Written elsewhere) "
        "/DA (/Helv 12 Tf 0 g) /T (Someone) /NM (elsewhere-1) /F 4 >>",
    };
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The objects of a PDF as qpdf reads them.
QJsonObject Objects(const QString& path) {
    const std::string json = RunToolChecked({"qpdf", "--json", path.toStdString()});
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["qpdf"].toArray()[1].toObject();
}

std::vector<QJsonObject> Annotations(const QString& path, const QString& subtype) {
    std::vector<QJsonObject> found;
    for (const auto& object : Objects(path)) {
        const QJsonObject value = object.toObject()["value"].toObject();
        if (value["/Subtype"].toString() == subtype) found.push_back(value);
    }
    return found;
}

std::vector<double> Numbers(const QJsonValue& array) {
    std::vector<double> numbers;
    for (const auto& value : array.toArray()) numbers.push_back(value.toDouble());
    return numbers;
}

// A text string as qpdf writes it (text strings carry "u:" before their text).
std::string Text(const QJsonValue& value) {
    const std::string text = value.toString().toStdString();
    return text.starts_with("u:") ? text.substr(2) : text;
}

// A form field's value as qpdf reads the file; empty when it has none.
std::string FieldValue(const QString& path, const std::string& name) {
    const std::string json = RunToolChecked({"qpdf", "--json", "--json-key=acroform", path.toStdString()});
    const QJsonObject acroform =
        QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["acroform"].toObject();
    for (const auto& field : acroform["fields"].toArray()) {
        const QJsonObject object = field.toObject();
        if (object["fullname"].toString().toStdString() == name) {
            const QJsonValue value = object["value"];
            return value.isString() ? Text(value) : "";
        }
    }
    ADD_FAILURE() << "no field " << name;
    return "";
}

// A word of pdftotext's page: its box in points from the page's top-left corner.
struct Word {
    QString Text;
    QRectF Box;
};

std::vector<Word> Words(const fs::path& pdf, int page) {
    const std::string html = RunToolChecked(
        {"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Word> words;
    for (auto it = word.globalMatch(QString::fromStdString(html)); it.hasNext();) {
        const auto match = it.next();
        words.push_back(
            {match.captured(5), QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                                       QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()))});
    }
    return words;
}

class ReaderGesturesTest : public ReaderViewFixture {
protected:
    // Room for a whole page width at zoom 1 beside the thumbnails.
    static constexpr QSize Window{1300, 900};

    void SetUp() override {
        ReaderViewFixture::SetUp();
        if (IsSkipped()) return;
        // The worker behind a gate, so that a test can hold its requests up.
        WaitFor(DisposeAsync(worker_));
        worker_ = PdfWorkerClient::Create(processes_.Starter([gate = gate_](PdfWorkerConnection connection) {
            connection.ToWorker = std::make_shared<GatedOutput>(connection.ToWorker, gate);
            return connection;
        }));
        NewReader();
    }
    void TearDown() override {
        gate_->Open();
        ReaderViewFixture::TearDown();
    }

    ReaderPageView* Show() { return ReaderViewFixture::Show(*reader_, Window); }
    fs::path Copy(const std::string& fixture, const std::string& name) {
        const fs::path target = dir_.Path() / name;
        fs::copy_file(ThirdPartyFixture(fixture), target, fs::copy_options::overwrite_existing);
        return target;
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path target = dir_.Path() / name;
        std::ofstream(target, std::ios::binary) << bytes;
        return target;
    }
    // Opens the file at zoom 1, its first page shown.
    PdfTabViewModel* OpenAtZoomOne(const fs::path& file) {
        PdfTabViewModel* tab = Open(*reader_, file);
        if (!tab) return nullptr;
        tab->SetZoom(1.0);
        Settle();
        return tab;
    }
    PdfTabViewModel* Tab() const { return reader_->SelectedDocument(); }
    PdfPageViewModel* Page() const { return Tab()->Page(0); }
    QString Working() const { return Tab()->WorkingPath(); }
    QQuickItem* Sheet() {
        auto* stack =
            qobject_cast<VirtualPageStack*>(view_->findChild<QQuickItem*>(QStringLiteral("PageItems")));
        return stack ? stack->SheetAt(0) : nullptr;
    }
    // A point of the first page (page view coordinates) in the window.
    QPoint At(QPointF point) {
        QQuickItem* sheet = Sheet();
        EXPECT_NE(sheet, nullptr);
        return sheet ? sheet->mapToScene(point).toPoint() : QPoint();
    }
    // The view point of a point of the first page in PDF points.
    QPointF FromPdf(double x, double y) const { return Tab()->ToView(*Page(), x, y); }

    void Press(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(window_, button, Qt::NoModifier, At(at));
        Settle();
    }
    // Moves in steps to the point with the button held.
    void MoveTo(QPointF from, QPointF to, int steps = 4) {
        for (int i = 1; i <= steps; ++i) QTest::mouseMove(window_, At(from + (to - from) * i / steps));
        Settle();
    }
    void Release(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(window_, button, Qt::NoModifier, At(at));
        Settle();
    }
    void Drag(QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton) {
        Press(from, button);
        MoveTo(from, to);
        Release(to, button);
    }
    // Scrolls the list so that the first page's bottom edge is in view, or back to the top.
    void ShowBottom(bool bottom) {
        QQuickItem* pages = view_->findChild<QQuickItem*>(QStringLiteral("Pages"));
        pages->setProperty("contentY", bottom ? Sheet()->y() + Page()->Height() - 300 : 0.0);
        Settle();
    }
    void Use(MarkTool tool) {
        reader_->SetTool(tool);
        Settle();
    }
    // Waits until a stored change has selected a mark.
    bool Stored() {
        return WaitUntil([&] { return reader_->HasSelectedMark(); });
    }
    // A rectangle drawn from a to b, stored and selected; its frame.
    MarkFrame Rectangle(QPointF a, QPointF b) {
        Use(MarkTool::Rectangle);
        reader_->ClearMarkSelection();
        Drag(a, b);
        EXPECT_TRUE(Stored());
        Settle();
        Use(MarkTool::Select);
        return Page()->Frame().value_or(MarkFrame{});
    }
    // The stored squares' rectangles by mark id.
    std::map<std::string, std::vector<double>> Squares() {
        std::map<std::string, std::vector<double>> squares;
        for (const QJsonObject& square : Annotations(Working(), QStringLiteral("/Square")))
            squares[Text(square["/NM"])] = Numbers(square["/Rect"]);
        return squares;
    }

    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

TEST_F(ReaderGesturesTest, ARectangleDrawnBackwardsPreviewsItsBoxAndStoresASquareOverBothPoints) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(OpenAtZoomOne(Copy("debian/fontconfig-user.pdf", "manual.pdf")), nullptr);
    Use(MarkTool::Rectangle);
    const QPointF from(300, 200), to(100, 50);
    Press(from);
    MoveTo(from, to);
    ASSERT_TRUE(Page()->HasPreview());
    EXPECT_EQ(Page()->Preview()->boundingRect(), QRectF(QPointF(100, 50), QPointF(300, 200)));
    EXPECT_EQ(View()->DrawPage(), Page());
    Shot("gesture-drawing");
    Release(to);
    ASSERT_TRUE(Stored());
    EXPECT_FALSE(Page()->HasPreview());

    const auto squares = Annotations(Working(), QStringLiteral("/Square"));
    ASSERT_EQ(squares.size(), 1u);
    const QPointF a = Tab()->ToPdf(*Page(), from.x(), from.y());
    const QPointF b = Tab()->ToPdf(*Page(), to.x(), to.y());
    const std::vector<double> rect = Numbers(squares[0]["/Rect"]);
    ASSERT_EQ(rect.size(), 4u);
    // The stored box is the two points' box, whatever the stroke draws around it.
    const std::vector<double> expected = {std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                                          std::max(a.x(), b.x()), std::max(a.y(), b.y())};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(rect[i], expected[i], 0.75) << i;
}

TEST_F(ReaderGesturesTest, APenStrokeStaysOnThePageAndThePreviewsTakeTheirStyle) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(OpenAtZoomOne(Copy("debian/fontconfig-user.pdf", "manual.pdf")), nullptr);
    const double width = Page()->Width(), height = Page()->Height();

    // Past the right and the bottom edge: the points stay on the edges, in the preview and in the file.
    Use(MarkTool::Pen);
    ShowBottom(true);
    const QPointF start(width - 40, height - 60);
    Press(start);
    MoveTo(start, QPointF(width + 30, height + 25), 6);
    ASSERT_TRUE(Page()->HasPreview());
    const QRectF bounds = Page()->Preview()->boundingRect();
    // On the page's edges: the sheet's size, less the fraction its rounding to whole DIP added.
    EXPECT_LE(bounds.right(), width);
    EXPECT_GT(bounds.right(), width - 0.5);
    EXPECT_LE(bounds.bottom(), height);
    EXPECT_GT(bounds.bottom(), height - 0.5);
    Release(QPointF(width + 30, height + 25));
    ASSERT_TRUE(Stored());
    const auto inks = Annotations(Working(), QStringLiteral("/Ink"));
    ASSERT_EQ(inks.size(), 1u);
    const QJsonObject pageObject = [&] {
        for (const auto& object : Objects(Working())) {
            const QJsonObject value = object.toObject()["value"].toObject();
            if (value["/Type"].toString() == QLatin1String("/Page")) return value;
        }
        return QJsonObject();
    }();
    const std::vector<double> box = Numbers(pageObject["/MediaBox"]);
    ASSERT_EQ(box.size(), 4u);
    const QJsonArray strokes = inks[0]["/InkList"].toArray();
    ASSERT_FALSE(strokes.isEmpty());
    for (const auto& stroke : strokes) {
        const std::vector<double> points = Numbers(stroke);
        for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
            EXPECT_GE(points[i], box[0] - 0.01);
            EXPECT_LE(points[i], box[2] + 0.01);
            EXPECT_GE(points[i + 1], box[1] - 0.01);
            EXPECT_LE(points[i + 1], box[3] + 0.01);
        }
    }

    ShowBottom(false);
    // Arrow heads: max(8, 4 × width) points long at 0.5 radian from the shaft, in DIP at zoom 1.
    struct HeadCase {
        int WidthIndex;
        double Length;
    };
    Use(MarkTool::Arrow);
    for (const HeadCase& c : {HeadCase{0, 8 * 96.0 / 72}, HeadCase{2, 16 * 96.0 / 72}}) {
        reader_->Style()->SetWidthIndex(c.WidthIndex);
        Press(QPointF(100, 300));
        MoveTo(QPointF(100, 300), QPointF(250, 380));
        ASSERT_TRUE(Page()->HasPreview());
        const QPainterPath path = *Page()->Preview();
        ASSERT_EQ(path.elementCount(), 5);
        const QPointF tip = path.elementAt(3);
        EXPECT_EQ(tip, QPointF(250, 380));
        for (int i : {2, 4})
            EXPECT_NEAR(QLineF(path.elementAt(i), tip).length(), c.Length, 0.01) << c.WidthIndex;
        EXPECT_NEAR(Page()->PreviewThickness(), reader_->Style()->Width() * 96.0 / 72, 1e-9);
        View()->CancelMarkGesture();
        Release(QPointF(250, 380));
    }

    // A redaction area previews red with a translucent red fill whatever the mark style.
    reader_->Style()->SetColorIndex(3);
    reader_->Style()->SetFilled(true);
    Use(MarkTool::Redact);
    Press(QPointF(100, 400));
    MoveTo(QPointF(100, 400), QPointF(200, 450));
    ASSERT_TRUE(Page()->HasPreview());
    EXPECT_EQ(Page()->PreviewBrush(), QColor::fromRgba(0xFFD32F2F));
    EXPECT_EQ(Page()->PreviewFill(), QColor::fromRgba(0x3CD32F2F));
    EXPECT_NEAR(Page()->PreviewThickness(), 1.5 * 96.0 / 72, 1e-9);
    View()->CancelMarkGesture();
    Release(QPointF(200, 450));
}

TEST_F(ReaderGesturesTest, AFramePressResizesMovesOrSelectsAnewByWhereItLands) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(OpenAtZoomOne(Copy("debian/fontconfig-user.pdf", "manual.pdf")), nullptr);
    // A, and B just right of it (drawn later, so on top where they meet).
    const MarkFrame a = Rectangle(QPointF(100, 100), QPointF(200, 150));
    const std::string idA = reader_->SelectedMark()->Id;
    Rectangle(QPointF(a.Right() + 2, a.Top), QPointF(a.Right() + 60, a.Bottom()));
    const std::string idB = reader_->SelectedMark()->Id;
    ASSERT_NE(idA, idB);

    struct Case {
        const char* Where;
        QPointF At;
        ReaderPageView::MarkDrag Drag;
        int Handle;
        std::string Selected;
    };
    const double midX = a.Left + a.Width / 2, midY = a.Top + a.Height / 2;
    for (const Case& c :
         {Case{"8 off the bottom-right corner", QPointF(a.Right() + 8, a.Bottom() + 8),
               ReaderPageView::MarkDrag::Resize, 2, idA},
          Case{"3 off the top edge", QPointF(midX, a.Top - 3), ReaderPageView::MarkDrag::Move, -1, idA},
          Case{"3 off the right edge", QPointF(a.Right() + 3, midY), ReaderPageView::MarkDrag::Move, -1, idA},
          Case{"4 off the right edge, on B", QPointF(a.Right() + 4, midY), ReaderPageView::MarkDrag::Move, -1,
               idB}}) {
        // A selected, then the press.
        ASSERT_TRUE(WaitFor(reader_->SelectMarkAtAsync(Page(), midX, midY)));
        ASSERT_EQ(reader_->SelectedMark()->Id, idA);
        Shot("gesture-frame");
        Press(c.At);
        ASSERT_TRUE(WaitUntil([&] { return View()->MarkDragState() != ReaderPageView::MarkDrag::None; }))
            << c.Where;
        EXPECT_EQ(View()->MarkDragState(), c.Drag) << c.Where;
        EXPECT_EQ(View()->DragHandle(), c.Handle) << c.Where;
        EXPECT_EQ(reader_->SelectedMark()->Id, c.Selected) << c.Where;
        Release(c.At);
        EXPECT_EQ(View()->MarkDragState(), ReaderPageView::MarkDrag::None);
    }
    // None of these presses moved anything.
    EXPECT_EQ(Squares().size(), 2u);
}

TEST_F(ReaderGesturesTest, AFrameDragMovesPastSixDipAndACornerStopsFourShortOfTheOtherSide) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(OpenAtZoomOne(Copy("debian/fontconfig-user.pdf", "manual.pdf")), nullptr);
    const MarkFrame frame = Rectangle(QPointF(100, 100), QPointF(200, 150));
    const std::string id = reader_->SelectedMark()->Id;
    const std::vector<double> before = Squares()[id];
    ASSERT_EQ(before.size(), 4u);

    // At zoom 1 a DIP is 0.75 pt; PDF y grows upwards.
    struct Case {
        QPointF By;
        double Right, Down;
    };
    const QPointF inside(frame.Left + 30, frame.Top + 20);
    std::vector<double> expected = before;
    for (const Case& c : {Case{QPointF(5, 0), 0, 0}, Case{QPointF(4, 2), 3, 1.5}}) {
        Drag(inside, inside + c.By);
        Settle();
        ASSERT_TRUE(WaitUntil([&] {
            return Squares()[id].size() == 4 && std::abs(Squares()[id][0] - expected[0] - c.Right) < 0.01;
        })) << c.By.x()
            << "," << c.By.y();
        const std::vector<double> after = Squares()[id];
        EXPECT_NEAR(after[0], expected[0] + c.Right, 0.01);
        EXPECT_NEAR(after[1], expected[1] - c.Down, 0.01);
        EXPECT_NEAR(after[2], expected[2] + c.Right, 0.01);
        EXPECT_NEAR(after[3], expected[3] - c.Down, 0.01);
        expected = after;
    }

    // The top-left handle dragged 120 right of a 100 wide frame: the frame keeps 4 DIP, and so does the mark.
    // The moved mark is selected again once the change is stored.
    ASSERT_TRUE(Stored());
    Settle();
    const MarkFrame moved = *Page()->Frame();
    const double widthBefore = Squares()[id][2] - Squares()[id][0];
    Press(QPointF(moved.Left, moved.Top));
    EXPECT_EQ(View()->DragHandle(), 0);
    MoveTo(QPointF(moved.Left, moved.Top), QPointF(moved.Left + 120, moved.Top));
    EXPECT_NEAR(Page()->Frame()->Width, 4, 1e-9);
    EXPECT_NEAR(Page()->Frame()->Left, moved.Right() - 4, 1e-9);
    Release(QPointF(moved.Left + 120, moved.Top));
    ASSERT_TRUE(WaitUntil(
        [&] { return Squares()[id].size() == 4 && Squares()[id][2] - Squares()[id][0] < widthBefore - 1; }));
    // 96 of the frame's DIP are gone: 72 pt at zoom 1.
    EXPECT_NEAR(Squares()[id][2] - Squares()[id][0], widthBefore - (moved.Width - 4) * 0.75, 0.01);
}

TEST_F(ReaderGesturesTest, ADoublePressEditsAnOwnTextBoxAndOnlySelectsAForeignOne) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(OpenAtZoomOne(Write("foreign.pdf", ForeignFreeTextPdf())), nullptr);
    // An own text box, typed with the Text tool.
    Use(MarkTool::Text);
    Press(QPointF(120, 420));
    Release(QPointF(120, 420));
    ASSERT_TRUE(WaitUntil([&] { return reader_->HasTextDraft(); }));
    reader_->GetTextDraft()->SetText(QStringLiteral("Mine"));
    WaitFor(reader_->AddTextDraft());
    ASSERT_FALSE(reader_->HasTextDraft());
    Use(MarkTool::Select);

    struct Case {
        const char* Which;
        QPointF At;
        bool Edits;
    };
    for (const Case& c : {Case{"own", QPointF(130, 428), true}, Case{"foreign", FromPdf(200, 625), false}}) {
        reader_->ClearMarkSelection();
        Settle();
        QTest::mouseDClick(window_, Qt::LeftButton, Qt::NoModifier, At(c.At));
        ASSERT_TRUE(WaitUntil([&] { return reader_->HasSelectedMark() || reader_->HasTextDraft(); }))
            << c.Which;
        Settle();
        EXPECT_EQ(reader_->HasTextDraft(), c.Edits) << c.Which;
        if (c.Edits) {
            EXPECT_TRUE(reader_->GetTextDraft()->IsEditing());
            EXPECT_EQ(reader_->GetTextDraft()->Text(), QStringLiteral("Mine"));
            reader_->CancelTextDraft();
        } else {
            EXPECT_TRUE(reader_->SelectedMark()->Foreign);
        }
    }
    // The foreign text box is as it was.
    const auto texts = Annotations(Working(), QStringLiteral("/FreeText"));
    const auto foreign = std::find_if(texts.begin(), texts.end(),
                                      [](const QJsonObject& t) { return Text(t["/NM"]) == "elsewhere-1"; });
    ASSERT_NE(foreign, texts.end());
    EXPECT_EQ(Numbers((*foreign)["/Rect"]), (std::vector<double>{100, 600, 300, 650}));
}

TEST_F(ReaderGesturesTest, ACheckBoxUnderAMarkTogglesAndAPressElsewhereStoresTheOpenField) {
    ASSERT_NE(Show(), nullptr);
    const fs::path form = dir_.Path() / "form.pdf";
    vantle::testing::WriteFormPdf(form);
    ASSERT_NE(OpenAtZoomOne(form), nullptr);
    // A rectangle over the check box "agree" (72..92 x 540..560).
    Rectangle(FromPdf(60, 570), FromPdf(110, 530));
    reader_->ClearMarkSelection();
    Settle();
    const std::string before = FieldValue(Working(), "agree");
    const QPointF box = FromPdf(82, 550);
    Press(box);
    Release(box);
    ASSERT_TRUE(WaitUntil([&] {
        const std::string now = FieldValue(Working(), "agree");
        return now != before && now != "/Off" && !now.empty();
    }));
    EXPECT_FALSE(reader_->HasSelectedMark());

    // The name field's editor, then a press on an empty part of the page.
    const QPointF name = FromPdf(150, 710);
    Press(name);
    Release(name);
    ASSERT_TRUE(WaitUntil([&] { return reader_->HasFieldDraft(); }));
    reader_->GetFieldDraft()->SetText(QStringLiteral("Bea"));
    const QPointF empty = FromPdf(420, 640);
    Press(empty);
    Release(empty);
    ASSERT_TRUE(
        WaitUntil([&] { return !reader_->HasFieldDraft() && FieldValue(Working(), "name") == "Bea"; }));
}

TEST_F(ReaderGesturesTest, AHighlightDragMarksTheWordsAndAPressWithoutTextMarksNothing) {
    ASSERT_NE(Show(), nullptr);
    const fs::path manual = Copy("debian/fontconfig-user.pdf", "manual.pdf");
    ASSERT_NE(OpenAtZoomOne(manual), nullptr);
    const std::vector<Word> words = Words(manual, 1);
    const auto font =
        std::find_if(words.begin(), words.end(), [](const Word& w) { return w.Text == "Font"; });
    ASSERT_NE(font, words.end());
    const Word first = *font, second = *(font + 1);
    ASSERT_EQ(second.Text, QStringLiteral("configuration"));
    const double pageHeight = 838.744;
    const auto view = [&](double x, double top) { return FromPdf(x, pageHeight - top); };

    Use(MarkTool::Highlight);
    const QPointF from = view(first.Box.left() + 1, first.Box.center().y());
    const QPointF to = view(second.Box.right() - 1, second.Box.center().y());
    Press(from);
    ASSERT_TRUE(WaitUntil([&] { return View()->Selecting(); }));
    MoveTo(from, to);
    Release(to);
    ASSERT_TRUE(Stored());
    const auto highlights = Annotations(Working(), QStringLiteral("/Highlight"));
    ASSERT_EQ(highlights.size(), 1u);
    // The quadrilaterals together cover both words, and nothing far beyond them.
    const std::vector<double> quads = Numbers(highlights[0]["/QuadPoints"]);
    ASSERT_FALSE(quads.empty());
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (std::size_t i = 0; i + 1 < quads.size(); i += 2) {
        left = std::min(left, quads[i]);
        right = std::max(right, quads[i]);
        bottom = std::min(bottom, quads[i + 1]);
        top = std::max(top, quads[i + 1]);
    }
    EXPECT_NEAR(left, first.Box.left(), 2);
    EXPECT_NEAR(right, second.Box.right(), 2);
    EXPECT_LE(bottom, pageHeight - first.Box.bottom() + 1);
    EXPECT_GE(top, pageHeight - first.Box.top() - 1);

    // In the top margin there is no text to mark.
    reader_->ClearMarkSelection();
    Press(view(20, 20));
    Release(view(20, 20));
    Settle();
    EXPECT_EQ(Annotations(Working(), QStringLiteral("/Highlight")).size(), 1u);
}

TEST_F(ReaderGesturesTest, PressesInARowSelectAWordThenALineWithinThePlatformsIntervalAndDistance) {
    ASSERT_NE(Show(), nullptr);
    const fs::path manual = Copy("debian/fontconfig-user.pdf", "manual.pdf");
    ASSERT_NE(OpenAtZoomOne(manual), nullptr);
    const std::vector<Word> words = Words(manual, 1);
    const auto found =
        std::find_if(words.begin(), words.end(), [](const Word& w) { return w.Text == "configuration"; });
    ASSERT_NE(found, words.end());
    const QPointF on = FromPdf(found->Box.center().x(), 838.744 - found->Box.center().y());
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();

    // Presses sent with their own times, as the platform stamps them.
    const auto send = [&](QEvent::Type type, QPointF at, ulong time) {
        const QPointF scene = At(at);
        QMouseEvent event(type, scene, scene, window_->mapToGlobal(scene), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(window_, &event);
    };
    struct Case {
        const char* What;
        int Presses;
        int Apart;         // ms between presses
        double Step;       // DIP between presses
        QString Selected;  // empty: no selection
    };
    ulong time = 100000;
    for (const Case& c :
         {Case{"two presses", 2, 50, 0, QStringLiteral("configuration")},
          Case{"three presses", 3, 50, 1, QStringLiteral("fonts.conf — Font configuration files")},
          Case{"two presses too slow", 2, interval + 100, 0, QString()},
          Case{"two presses too far apart", 2, 50, 20, QString()}}) {
        Tab()->ClearSelection();
        time += 10 * interval;
        for (int i = 0; i < c.Presses; ++i) {
            const QPointF at = on + QPointF(c.Step * i, 0);
            send(QEvent::MouseButtonPress, at, time);
            send(QEvent::MouseButtonRelease, at, time + 10);
            time += c.Apart;
        }
        if (c.Selected.isEmpty()) {
            QTest::qWait(800);
            EXPECT_EQ(Tab()->SelectedText(), QString()) << c.What;
        } else {
            EXPECT_TRUE(WaitUntil([&] { return !Tab()->SelectedText().isEmpty(); })) << c.What;
            EXPECT_EQ(Tab()->SelectedText().simplified(), c.Selected) << c.What;
        }
        EXPECT_FALSE(View()->Selecting()) << c.What;
    }
}

TEST_F(ReaderGesturesTest, SelectingNearTheListsTopScrollsItUpPerMoveAndStopsAtTheTop) {
    ASSERT_NE(Show(), nullptr);
    const fs::path manual = Copy("debian/fontconfig-user.pdf", "manual.pdf");
    ASSERT_NE(OpenAtZoomOne(manual), nullptr);
    QQuickItem* pages = view_->findChild<QQuickItem*>(QStringLiteral("Pages"));
    ASSERT_NE(pages, nullptr);
    const std::vector<Word> words = Words(manual, 1);
    const auto found =
        std::find_if(words.begin(), words.end(), [](const Word& w) { return w.Text == "Description"; });
    ASSERT_NE(found, words.end());
    const QPointF on = FromPdf(found->Box.center().x(), 838.744 - found->Box.center().y());
    const auto offset = [&] { return pages->property("contentY").toDouble(); };

    pages->setProperty("contentY", 300.0);
    Settle();
    Press(on);
    ASSERT_TRUE(WaitUntil([&] { return View()->Selecting(); }));
    // 10 DIP below the list's top edge: 22 DIP up for each move, however small.
    for (int i = 1; i <= 3; ++i) {
        QTest::mouseMove(window_, pages->mapToScene(QPointF(200 + i, 10)).toPoint());
        Settle();
        EXPECT_NEAR(offset(), 300 - 22 * i, 0.5) << i;
    }
    // Near the top of the document the list stops at 0.
    pages->setProperty("contentY", 30.0);
    for (int i = 1; i <= 3; ++i) {
        QTest::mouseMove(window_, pages->mapToScene(QPointF(300 + i, 10)).toPoint());
        Settle();
    }
    EXPECT_EQ(offset(), 0.0);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier,
                        pages->mapToScene(QPointF(303, 10)).toPoint());
    Settle();
    EXPECT_FALSE(View()->Selecting());
}

TEST_F(ReaderGesturesTest, EscapeMidDrawingAndPressesThatMustDoNothingStoreNothing) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(OpenAtZoomOne(Copy("debian/fontconfig-user.pdf", "manual.pdf")), nullptr);
    Use(MarkTool::Rectangle);
    QQuickItem* pages = view_->findChild<QQuickItem*>(QStringLiteral("Pages"));
    ASSERT_NE(pages, nullptr);

    // Escape cancels the drawing, though the search box had the keys before the press; the release that
    // follows adds nothing, and the tool stays.
    QQuickItem* search = view_->findChild<QQuickItem*>(QStringLiteral("SearchBox"));
    ASSERT_NE(search, nullptr);
    search->forceActiveFocus();
    Press(QPointF(100, 100));
    MoveTo(QPointF(100, 100), QPointF(200, 200));
    ASSERT_TRUE(Page()->HasPreview());
    EXPECT_TRUE(pages->hasActiveFocus());
    QTest::keyClick(window_, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(Page()->HasPreview());
    EXPECT_EQ(View()->DrawPage(), nullptr);
    MoveTo(QPointF(200, 200), QPointF(250, 260));
    EXPECT_FALSE(Page()->HasPreview());
    Release(QPointF(250, 260));
    EXPECT_EQ(reader_->Tool(), MarkTool::Rectangle);

    // Beside the page, and with the middle button on it.
    struct Case {
        const char* What;
        QPointF From, To;
        Qt::MouseButton Button;
    };
    for (const Case& c : {Case{"beside the page", QPointF(-12, 100), QPointF(-4, 104), Qt::LeftButton},
                          Case{"middle button", QPointF(100, 100), QPointF(200, 200), Qt::MiddleButton}}) {
        Press(c.From, c.Button);
        MoveTo(c.From, c.To);
        EXPECT_FALSE(Page()->HasPreview()) << c.What;
        EXPECT_EQ(View()->DrawPage(), nullptr) << c.What;
        Release(c.To, c.Button);
    }
    Settle();
    EXPECT_TRUE(Annotations(Working(), QStringLiteral("/Square")).empty());
    EXPECT_FALSE(reader_->CanUndo());

    // Without a tab the same press finds no page and does nothing.
    WaitFor(reader_->CloseManyAsync({Tab()}));
    Settle();
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
    Settle();
    EXPECT_EQ(View()->DrawPage(), nullptr);
}

// The placing tool's press lands the armed stamp at the pointer; in content-editing mode a press selects the
// page's own text under it and a drag moves that text.
TEST_F(ReaderGesturesTest, APlacingPressLandsTheStampAndAContentDragMovesThePagesText) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(OpenAtZoomOne(Copy("debian/fontconfig-user.pdf", "manual.pdf")), nullptr);
    const double height = 838.744;
    auto word = [&](const QString& text) -> std::optional<QRectF> {
        for (const Word& found : Words(Working().toStdString(), 1)) {
            if (found.Text == text) return found.Box;
        }
        return std::nullopt;
    };

    // Each stored change makes a new working copy: the words are read once it is in place.
    const auto changed = [&](const QString& from) {
        return WaitUntil([&] { return Working() != from; }, 60000);
    };
    reader_->UseStamp(reader_->Stamps().front());
    ASSERT_EQ(reader_->Tool(), MarkTool::Signature);
    const QPointF spot = FromPdf(300, height - 400);
    const QString opened = Working();
    Press(spot);
    Release(spot);
    ASSERT_TRUE(changed(opened));
    ASSERT_TRUE(word(QStringLiteral("APPROVED")).has_value());
    const QRectF stamp = *word(QStringLiteral("APPROVED"));
    EXPECT_NEAR(stamp.left(), 300, 12);
    EXPECT_NEAR(stamp.top(), 400, 12);

    Use(MarkTool::Select);
    reader_->SetIsEditingContent(true);
    const std::optional<QRectF> before = word(QStringLiteral("Name"));
    ASSERT_TRUE(before.has_value());
    const QPointF on = FromPdf(before->center().x(), height - before->center().y());
    const QString stamped = Working();
    Press(on);
    ASSERT_TRUE(
        WaitUntil([&] { return reader_->HasSelectedContent() && Page()->Frame().has_value(); }, 60000));
    Settle();
    // 40 DIP to the right at zoom 1: 30 points.
    MoveTo(on, on + QPointF(40, 0));
    Release(on + QPointF(40, 0));
    ASSERT_TRUE(changed(stamped));
    ASSERT_TRUE(word(QStringLiteral("Name")).has_value());
    const QRectF after = *word(QStringLiteral("Name"));
    EXPECT_NEAR(after.left() - before->left(), 30, 1.5);
    EXPECT_NEAR(after.top(), before->top(), 1.0);
}

TEST_F(ReaderGesturesTest, APressReleasedWhileItsHitTestWaitsBeginsNoDragAndHoldsNoPointer) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(OpenAtZoomOne(Write("foreign.pdf", ForeignFreeTextPdf())), nullptr);
    // Nothing has read the page's marks yet: the press must ask the worker, which is held up.
    const QPointF on = FromPdf(200, 625);
    gate_->Shut();
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(on));
    ASSERT_TRUE(WaitUntil([&] { return gate_->Waiting() > 0; }, 5000));
    EXPECT_FALSE(reader_->HasSelectedMark());
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(on));
    QCoreApplication::processEvents();
    gate_->Open();
    ASSERT_TRUE(WaitUntil([&] { return reader_->HasSelectedMark(); }));
    Settle();
    // The mark is selected, but nothing follows the pointer: no drag, no grab.
    EXPECT_EQ(View()->MarkDragState(), ReaderPageView::MarkDrag::None);
    EXPECT_EQ(window_->mouseGrabberItem(), nullptr);
    const MarkFrame frame = *Page()->Frame();
    QTest::mouseMove(window_, At(on + QPointF(40, 30)));
    Settle();
    EXPECT_EQ(*Page()->Frame(), frame);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
