// The page sheet's drawing preview, offscreen over a real page of a real tab: a line, an arrow, a filled
// rectangle and a pen stroke drawn in the page's preview brush, fill and thickness, in the light and the dark
// theme; nothing is made while the page has no preview. Any QML warning fails the test. With
// FOLVARY_SHOT_DIR set, each picture is also saved there for review.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <cmath>

#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "engine/engine_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"

namespace vantle::pdfvantle::testing {
namespace {

// Holds what a real page needs: a context in a temporary folder, a worker client and the reader
// over both. The reader is made in the test itself, so it may still be null in TearDown.
class PageSheetPreviewTest : public vantle::testing::QmlTest {
protected:
    // The program's style is chosen before the base class sets up QML. A skip in the base SetUp
    // only returns from that function, so it has to be asked for here before anything more is
    // made.
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        context_ = VantleContext::Create(module_, dir_.Path().string());
        LoadProductTexts();
        worker_ = PdfWorkerClient::Create(processes_.Starter());
    }
    // The order matters: the reader was given both the worker and a plain pointer to the context,
    // so it goes first. The worker's shutdown is awaited before the context is disposed. The null
    // checks cover a skipped SetUp, after which TearDown still runs.
    void TearDown() override {
        reader_.reset();
        if (worker_) WaitFor(DisposeAsync(worker_));
        if (context_) context_->Dispose();
        context_.reset();
        QmlTest::TearDown();
    }
    // Writes to the application-wide resources, so a theme stays in force until the next call.
    static void UseTheme(ThemePreference theme) {
        ThemeCatalog::Register(&ThemeResources::Application());
        UiFonts::Apply(&ThemeResources::Application(), QStringLiteral("en"));
        AppSettings settings;
        settings.Theme = theme;
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
    }

    // Members are destroyed in reverse order, so the folder declared first outlives everything
    // that works in it, and the processes outlive the client started from them.
    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
    std::unique_ptr<ReaderPageViewModel> reader_;
};

// Two open figures: the shaft, and the head's two strokes at half a radian either side of it.
QPainterPath Arrow(QPointF from, QPointF to, double size) {
    // The shaft starts at the constructor's point. The later moveTo opens the second figure, which
    // runs from one barb through the tip to the other, so the tip is a joined corner. Each barb is
    // size long, measured back from the tip along the shaft's angle.
    QPainterPath path(from);
    path.lineTo(to);
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    path.moveTo(to - QPointF(std::cos(a - 0.5), std::sin(a - 0.5)) * size);
    path.lineTo(to);
    path.lineTo(to - QPointF(std::cos(a + 0.5), std::sin(a + 0.5)) * size);
    return path;
}

// Each channel may differ by up to 39, which leaves room for smoothed edges. Alpha is not
// compared.
bool Near(QColor seen, QColor wanted) {
    return std::abs(seen.red() - wanted.red()) < 40 && std::abs(seen.green() - wanted.green()) < 40 &&
           std::abs(seen.blue() - wanted.blue()) < 40;
}

TEST_F(PageSheetPreviewTest, DrawsTheShapeBeingDrawnInThePreviewStyle) {
    reader_ = std::make_unique<ReaderPageViewModel>(context_.get(), worker_, true);
    PdfTabViewModel* tab = WaitFor(reader_->OpenPathAsync(
        QString::fromStdString(pdfengine::testing::ThirdPartyFixture("pdf20/Simple PDF 2.0 file.pdf").string()),
        std::nullopt, true));
    ASSERT_NE(tab, nullptr);
    // Set before the page's width and height are read for the rendering below. The pixel positions
    // in the table count on this zoom too.
    tab->SetZoom(1);
    PdfPageViewModel* page = tab->Page(0);
    // The page as poppler draws it at the sheet's size, so that the preview shows over real paper.
    const auto drawn = dir_.Path() / "page";
    // With -singlefile the tool adds no page number to the name, so the picture is exactly
    // "page.png", the name loaded next.
    vantle::testing::RunToolChecked({"pdftoppm", "-png", "-singlefile", "-f", "1", "-l", "1", "-scale-to-x",
                                     std::to_string(int(page->Width())), "-scale-to-y",
                                     std::to_string(int(page->Height())), tab->WorkingPath().toStdString(),
                                     drawn.string()});
    page->SetImage(QImage(QString::fromStdString(drawn.string() + ".png")));

    // Setting the same preview again announces nothing; clearing it announces that there is none.
    QSignalSpy changed(page, &PdfPageViewModel::previewChanged);
    QSignalSpy has(page, &PdfPageViewModel::hasPreviewChanged);
    QPainterPath line(QPointF(40, 60));
    line.lineTo(300, 60);
    page->SetPreview(line);
    page->SetPreview(line);
    page->SetPreview(std::nullopt);
    // The first call and the clearing count, the repeated path does not: two signals from three
    // calls.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(has.count(), 2);

    const QColor red(0xE5, 0x39, 0x35);
    const QColor blue(0x1E, 0x88, 0xE5);
    const QColor tint = QColor::fromRgba(MarkStyle::Tint(0xFF1E88E5));
    QPainterPath rectangle;
    rectangle.addRect(QRectF(60, 100, 200, 120));
    QPainterPath pen(QPointF(40, 300));
    for (int i = 1; i <= 20; ++i) pen.lineTo(40 + 12 * i, 300 + 30 * std::sin(i / 3.0));
    // The sample points are worked out by hand. The line's and the arrow's are the middle of their
    // shafts, such as (60 + 300) / 2 = 180 and (260 + 140) / 2 = 200, and the rectangle's lies on
    // its left edge. The pen wave stays between y 270 and 330, so (200, 250) is bare paper.
    // Changing a path means moving its points.
    const struct {
        const char* name;
        QPainterPath path;
        QColor brush;
        QColor fill;
        QPointF onStroke;
        QPointF inside;  // a point inside the shape that shows the fill, or paper
        QColor insideColour;
    } cases[] = {
        {"line", line, red, Qt::transparent, {170, 60}, {170, 80}, Qt::white},
        {"arrow", Arrow({60, 260}, {300, 140}, 16), blue, Qt::transparent, {180, 200}, {120, 160}, Qt::white},
        {"rectangle", rectangle, blue, tint, {60, 160}, {160, 160}, tint},
        {"pen", pen, red, Qt::transparent, {40, 300}, {200, 250}, Qt::white},
    };

    for (const auto theme : {ThemePreference::Light, ThemePreference::Dark}) {
        // The theme is applied before the window is loaded. The expected colours are the same in
        // both rounds: neither the paper nor the preview follows the theme.
        UseTheme(theme);
        // The grey behind the sheet is far from white, so a sample that misses the sheet cannot
        // pass for paper.
        QObject* root = LoadText(
            "import QtQuick\nimport Vantle.PdfVantle\n"
            "Window { width: 840; height: 560; color: \"#808080\"\n"
            "  PageSheet { objectName: \"sheet\"; x: 10; y: 10 } }");
        ASSERT_NE(root, nullptr);
        auto* window = qobject_cast<QQuickWindow*>(root);
        // value(0) gives null for an empty list, so a renamed item ends in the assertion below and
        // not in a crash.
        QQuickItem* sheet = FindItems(window->contentItem(), QStringLiteral("sheet")).value(0);
        ASSERT_NE(sheet, nullptr);
        sheet->setProperty("page", QVariant::fromValue<QObject*>(page));
        QQuickItem* preview = FindItems(sheet, QStringLiteral("drawingPreview")).value(0);
        ASSERT_NE(preview, nullptr);
        Grab(root);
        EXPECT_EQ(preview->property("item").value<QObject*>(), nullptr);  // nothing made without a preview

        for (const auto& c : cases) {
            // The preview is not cleared between cases, so from the second one on this also covers
            // a living preview taking a new path and style.
            page->SetPreviewBrush(c.brush);
            page->SetPreviewFill(c.fill);
            page->SetPreviewThickness(4);
            page->SetPreview(c.path);
            const QImage image = Grab(root);
            // The sheet's own x and y in the window. The paths are in page coordinates, the
            // picture in window coordinates.
            const QPointF offset(10, 10);
            EXPECT_TRUE(Near(image.pixelColor((c.onStroke + offset).toPoint()), c.brush))
                << c.name << " " << image.pixelColor((c.onStroke + offset).toPoint()).name().toStdString();
            EXPECT_TRUE(Near(image.pixelColor((c.inside + offset).toPoint()), c.insideColour))
                << c.name << " " << image.pixelColor((c.inside + offset).toPoint()).name().toStdString();
            // The folder must exist already, since saving an image creates none, and a failed save
            // does not fail the test.
            if (const QByteArray folder = qgetenv("FOLVARY_SHOT_DIR"); !folder.isEmpty()) {
                image.save(QString::fromUtf8(folder) + QStringLiteral("/preview-%1-%2.png")
                                                          .arg(QString::fromLatin1(c.name))
                                                          .arg(theme == ThemePreference::Dark ? "dark" : "light"));
            }
        }
        // Cleared while the page is still bound to the sheet, so that the drawing item is seen to
        // go because of the preview and not because of the page.
        page->SetPreview(std::nullopt);
        Grab(root);
        EXPECT_EQ(preview->property("item").value<QObject*>(), nullptr);
        // The same page is shown again by the next theme's window, so this sheet lets go of it
        // first.
        sheet->setProperty("page", QVariant::fromValue<QObject*>(nullptr));
        Grab(root);
    }
    // Awaited while the worker is still running; TearDown only shuts it down afterwards.
    WaitFor(reader_->CloseAll());
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
