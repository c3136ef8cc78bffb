// The reader page's view over a real reader and worker, offscreen: the page list fitted to the width, sheets
// that show what poppler renders of the same page, a 1,000-page document with sheets only near the viewport,
// scrolling on the tab's request, the restore of a tab's reading position and the window's render scaling.
// Any QML warning fails a test.
#include "app/reader/reader_page_view.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <set>

#include "app/reader/page_bitmap.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/reader/virtual_page_stack.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/v_style.h"
#include "core/settings/app_settings.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

const char* const ScaledRun = "FOLVARY_TEST_SCALED_RUN";

class ReaderPageViewTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        UseLightTheme(QStringLiteral("#D63B3B"));
        context_ = VantleContext::Create(module_, dir_.Path().string());
        LoadProductTexts();
        worker_ = PdfWorkerClient::Create(processes_.Starter());
    }
    void TearDown() override {
        view_.reset();
        if (worker_) WaitFor(DisposeAsync(worker_));
        if (context_) context_->Dispose();
        context_.reset();
        QmlTest::TearDown();
    }

    // The reader page as the view registry builds it, in a window of the size given.
    // root: the window's QML (the program's windows are ApplicationWindows, whose foreground the controls take).
    ReaderPageView* Show(ReaderPageViewModel& reader, QSize size = QSize(1000, 760),
                         const QByteArray& root = "import QtQuick\nWindow {}") {
        window_ = qobject_cast<QQuickWindow*>(LoadText(root));
        EXPECT_NE(window_, nullptr);
        if (!window_) return nullptr;
        window_->resize(size);
        window_->show();
        QQmlComponent component(&Engine(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/qml/ReaderPage.qml")));
        view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&reader)}})));
        EXPECT_NE(view_, nullptr) << component.errorString().toStdString();
        if (!view_) return nullptr;
        view_->setParentItem(window_->contentItem());
        view_->setSize(QSizeF(size));
        Settle();
        return qobject_cast<ReaderPageView*>(view_.get());
    }
    // Events, then a frame (its polish pass included), then events again.
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            if (window_) window_->grabWindow();
        }
        QCoreApplication::processEvents();
    }
    QQuickItem* Part(const char* name) const {
        const QList<QQuickItem*> found = FindItems(view_.get(), QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.front();
    }
    VirtualPageStack* Stack() const { return qobject_cast<VirtualPageStack*>(Part("PageItems")); }
    double ScrollY() const { return Part("Pages")->property("contentY").toDouble(); }
    PdfTabViewModel* Open(ReaderPageViewModel& reader, const fs::path& file) {
        PdfTabViewModel* tab = WaitFor(reader.OpenPathAsync(QString::fromStdString(file.string()), std::nullopt, true));
        EXPECT_NE(tab, nullptr);
        return tab;
    }
    // The pages that have a sheet agree with the pages the tab counts as realized.
    void ExpectSheetsAreTheRealizedPages(const PdfTabViewModel& tab) {
        std::set<int> sheets;
        VirtualPageStack* stack = Stack();
        for (int row : stack->Rows())
            sheets.insert(qobject_cast<PdfPageViewModel*>(stack->SheetAt(row)->property("page").value<QObject*>())->Index());
        std::set<int> realized;
        for (int i = 0; i < tab.PageCount(); ++i) {
            if (tab.Page(i)->IsRealized()) realized.insert(i);
        }
        EXPECT_EQ(sheets, realized);
    }

    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
    QQuickWindow* window_ = nullptr;
    std::unique_ptr<QQuickItem> view_;
};

// Pixels of two pictures of one size that differ by more than the fuzz, as ImageMagick counts them.
double DifferentPixels(const fs::path& a, const fs::path& b) {
    const auto run = vantle::testing::RunTool({"compare", "-metric", "AE", "-fuzz", "25%", a.string(), b.string(), "null:"});
    EXPECT_NE(run.exitCode, 2) << run.output;
    return std::stod(run.output);
}

TEST_F(ReaderPageViewTest, FitsTheWidthAndShowsWhatThePageHolds) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Part("emptyState")->isVisible());
    EXPECT_FALSE(Part("BodyGrid")->isVisible());

    const fs::path manual = pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf");
    PdfTabViewModel* tab = Open(reader, manual);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return tab->Page(0)->HasImage() && tab->Page(1)->HasImage();
    }));
    EXPECT_EQ(view->Document(), tab);
    EXPECT_FALSE(Part("emptyState")->isVisible());

    // Fit width: the widest page is the viewport less 50, and nothing scrolls sideways.
    QQuickItem* pages = Part("Pages");
    double widest = 0;
    for (int i = 0; i < tab->PageCount(); ++i) widest = std::max(widest, tab->Page(i)->Width());
    EXPECT_EQ(tab->ViewportWidth(), pages->width());
    EXPECT_NEAR(widest, pages->width() - 50, 0.5);
    EXPECT_LE(pages->property("contentWidth").toDouble(), pages->width());
    EXPECT_FALSE(Part("horizontalBar")->isVisible());
    EXPECT_TRUE(Part("verticalBar")->isVisible());

    // The first sheet shows page 1 as poppler renders it at the same size, and not page 2 (compared where the
    // sheet is on screen).
    QQuickItem* sheet = Stack()->SheetAt(0);
    ASSERT_NE(sheet, nullptr);
    const QRect area = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height())).toRect();
    const QRect seen = area.intersected(QRect(QPoint(0, 0), window_->size()));
    ASSERT_GT(seen.height(), 300);
    const fs::path shown = dir_.Path() / "sheet.png";
    ASSERT_TRUE(window_->grabWindow().copy(seen).save(QString::fromStdString(shown.string())));
    for (const char* page : {"1", "2"}) {
        const fs::path rendered = dir_.Path() / ("page" + std::string(page));
        vantle::testing::RunToolChecked({"pdftoppm", "-png", "-singlefile", "-f", page, "-l", page, "-scale-to-x",
                                         std::to_string(area.width()), "-scale-to-y", std::to_string(area.height()),
                                         manual.string(), rendered.string()});
        const QString file = QString::fromStdString(rendered.string() + ".png");
        ASSERT_TRUE(QImage(file).copy(seen.translated(-area.topLeft())).save(file));
    }
    const double pixels = double(seen.width()) * seen.height();
    const double same = DifferentPixels(shown, dir_.Path() / "page1.png");
    const double other = DifferentPixels(shown, dir_.Path() / "page2.png");
    std::printf("differing pixels: page 1 %.0f, page 2 %.0f of %.0f\n", same, other, pixels);
    EXPECT_LT(same, pixels * 0.03);
    EXPECT_GT(other, pixels * 0.03);

    // The sheet takes the text cursor from the page rules, and the crosshair while the page items draw.
    EXPECT_EQ(sheet->cursor().shape(), Qt::IBeamCursor);
    VStyle::Of(Stack())->addClass(QStringLiteral("drawing"));
    EXPECT_EQ(sheet->cursor().shape(), Qt::CrossCursor);
    VStyle::Of(Stack())->removeClass(QStringLiteral("drawing"));
    EXPECT_EQ(sheet->cursor().shape(), Qt::IBeamCursor);

    // Frames without a new image make no new texture.
    auto* bitmap = sheet->findChild<PageBitmap*>(QStringLiteral("pageBitmap"));
    ASSERT_NE(bitmap, nullptr);
    const int textures = bitmap->TexturesMade();
    const qint64 image = tab->Page(0)->Image().cacheKey();
    for (int i = 0; i < 10; ++i) {
        pages->setProperty("contentY", i % 2 == 0 ? 3.0 : 0.0);
        Settle();
    }
    if (tab->Page(0)->Image().cacheKey() == image) EXPECT_EQ(bitmap->TexturesMade(), textures);
}

TEST_F(ReaderPageViewTest, KeepsSheetsOnlyNearTheViewportOfAThousandPages) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    PdfTabViewModel* tab = Open(reader, ManualRepeated(dir_.Path(), 1000));
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->PageCount(), 1000);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return PagesWithImages(*tab) > 0;
    }));
    VirtualPageStack* stack = Stack();
    EXPECT_GT(stack->Count(), 0);
    EXPECT_LE(stack->Count(), 6);
    ExpectSheetsAreTheRealizedPages(*tab);

    // Going to page 500 shows its top edge 9 below the top of the viewport.
    tab->GoToPage(500);
    Settle();
    Settle();
    QQuickItem* sheet = stack->SheetAt(499);
    ASSERT_NE(sheet, nullptr);
    EXPECT_NEAR(sheet->mapToItem(Part("Pages"), QPointF(0, 0)).y(), 9.0, 1.0);
    EXPECT_EQ(tab->CurrentPage(), 500);
    ExpectSheetsAreTheRealizedPages(*tab);

    // End to end, then at zoom 4: the sheets and bitmaps stay few.
    QQuickItem* pages = Part("Pages");
    int mostSheets = 0;
    int mostImages = 0;
    const auto scrollThrough = [&](double step) {
        const double end = pages->property("contentHeight").toDouble() - pages->height();
        for (double y = 0; y <= end + step; y += step) {
            pages->setProperty("contentY", std::min(y, end));
            Settle();
            mostSheets = std::max(mostSheets, stack->SheetsMade());
            mostImages = std::max(mostImages, PagesWithImages(*tab));
        }
    };
    scrollThrough(pages->height() * 3.7);
    EXPECT_EQ(tab->CurrentPage(), 1000);
    ExpectSheetsAreTheRealizedPages(*tab);
    tab->SetZoom(4.0);
    tab->GoToPage(990);
    Settle();
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return tab->Page(989)->HasImage();
    }));
    const double end = pages->property("contentHeight").toDouble() - pages->height();
    for (double y = ScrollY(); y <= end; y += pages->height() / 2) {
        pages->setProperty("contentY", y);
        Settle();
        mostSheets = std::max(mostSheets, stack->SheetsMade());
        mostImages = std::max(mostImages, PagesWithImages(*tab));
    }
    ExpectSheetsAreTheRealizedPages(*tab);
    EXPECT_LE(mostSheets, 6 + VirtualPageStack::MaxSpareSheets);
    EXPECT_LE(mostImages, PdfTabViewModel::MaxCachedImages + 6);
}

TEST_F(ReaderPageViewTest, ScrollsOnRequestAndBringsBackATabsPosition) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    const fs::path manual = pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf");
    const fs::path copy = dir_.Path() / "copy.pdf";
    fs::copy_file(manual, copy);
    PdfTabViewModel* first = Open(reader, manual);
    PdfTabViewModel* second = Open(reader, copy);
    ASSERT_TRUE(first && second);
    reader.SetSelectedDocument(first);
    Settle();

    first->RequestScroll(5000);
    Settle();
    EXPECT_EQ(ScrollY(), 5000);
    EXPECT_EQ(first->ScrollOffset(), 5000);
    const int page = first->CurrentPage();
    EXPECT_GT(page, 1);

    // The other tab shows its own place; coming back shows 5,000 again and leaves the tab as it was.
    reader.SetSelectedDocument(second);
    Settle();
    EXPECT_EQ(view->Document(), second);
    EXPECT_EQ(ScrollY(), second->ScrollOffset());
    reader.SetSelectedDocument(first);
    Settle();
    EXPECT_EQ(ScrollY(), 5000);
    EXPECT_EQ(first->ScrollOffset(), 5000);
    EXPECT_EQ(first->CurrentPage(), page);
    EXPECT_FALSE(view->Restoring().has_value());

    // Offsets above the top give the top.
    view->ScrollTo(-20);
    EXPECT_EQ(ScrollY(), 0);
    first->RequestScroll(300);
    Settle();
    EXPECT_EQ(ScrollY(), 300);
    first->RequestScroll(-20);
    Settle();
    EXPECT_EQ(ScrollY(), 0);
    EXPECT_EQ(first->ScrollOffset(), 0);
}

TEST_F(ReaderPageViewTest, LeavesAWhiteSheetOfThePagesSizeWhenARenderFails) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    // The worker stops before the view asks for any page: its renders fail.
    ASSERT_EQ(::kill(processes_.Pid(0), SIGKILL), 0);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return tab->Counters().Failed > 0;
    }));
    Settle();
    EXPECT_FALSE(tab->Page(0)->HasImage());
    QQuickItem* sheet = Stack()->SheetAt(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), tab->Page(0)->Width());
    EXPECT_EQ(sheet->height(), tab->Page(0)->Height());
    const double height = Stack()->height();
    EXPECT_EQ(height, tab->Offsets().back() + VirtualPageStack::BottomMargin);
    const QPointF middle = sheet->mapToScene(QPointF(sheet->width() / 2, std::min(200.0, sheet->height() / 2)));
    EXPECT_EQ(window_->grabWindow().pixelColor(middle.toPoint()), QColor(Qt::white));
}

TEST_F(ReaderPageViewTest, ReportsTheViewportOnceThePageListHasASize) {
    // A layout of its own for the test: the page list alone, not yet measured.
    ReaderPageViewModel reader(context_.get(), worker_, true);
    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    window_ = qobject_cast<QQuickWindow*>(LoadText("import QtQuick\nWindow { width: 800; height: 600 }"));
    window_->show();
    auto* view = qobject_cast<ReaderPageView*>(LoadText(
        "import QtQuick\nimport Vantle.PdfVantle\nReaderPageView { Flickable { objectName: \"Pages\" } }"));
    ASSERT_NE(view, nullptr);
    view->setParentItem(window_->contentItem());
    view->SetViewModel(&reader);
    Settle();
    EXPECT_EQ(view->Document(), tab);
    EXPECT_EQ(tab->ViewportWidth(), 0);  // no size, nothing reported

    view->Part("Pages")->setSize(QSizeF(640, 480));
    Settle();
    EXPECT_EQ(tab->ViewportWidth(), 640);
    EXPECT_EQ(tab->ViewportHeight(), 480);
    view->SetViewModel(nullptr);
    EXPECT_EQ(view->Document(), nullptr);
}

TEST_F(ReaderPageViewTest, TakesTheRenderScalingOfItsWindow) {
    if (qEnvironmentVariableIsEmpty(ScaledRun)) {
        // The scale factor must be there before the application starts: the test runs again in a process of
        // its own.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto run = vantle::testing::RunTool(
            {fs::read_symlink("/proc/self/exe").string(),
             std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()},
            {{"QT_SCALE_FACTOR", "1.25"}, {ScaledRun, "1"}, {"QT_QPA_PLATFORM", "offscreen"}});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        return;
    }
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    Settle();
    EXPECT_DOUBLE_EQ(tab->RenderScaling(), 1.25);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return tab->Page(0)->HasImage();
    }));
    EXPECT_EQ(tab->Page(0)->ImagePixelWidth(), tab->TargetPixelWidth(*tab->Page(0)));
    EXPECT_NEAR(tab->Page(0)->ImagePixelWidth(), tab->Page(0)->Width() * 1.25, 1);
    // A sheet lies on whole device pixels.
    const QPointF corner = Stack()->SheetAt(0)->mapToScene(QPointF(0, 0)) * 1.25;
    EXPECT_NEAR(corner.x(), std::round(corner.x()), 1e-6);
    EXPECT_NEAR(corner.y(), std::round(corner.y()), 1e-6);
}

// For review: with FOLVARY_TEXT_SHOTS naming a folder the window is written there, in the theme that
// FOLVARY_TEXT_SHOTS_THEME names ("dark", else light), chosen before the view is built.
bool DarkShots() {
    return qgetenv("FOLVARY_TEXT_SHOTS_THEME") == "dark";
}

void Shot(QQuickWindow* window, const QString& name) {
    const QByteArray folder = qgetenv("FOLVARY_TEXT_SHOTS");
    if (folder.isEmpty()) return;
    EXPECT_TRUE(window->grabWindow().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name +
                                          (DarkShots() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
}

TEST_F(ReaderPageViewTest, ShowsATextBoxDraftWithItsToolbarAndANoteDraftWithButtonsOnly) {
    if (DarkShots()) {
        AppSettings settings;
        settings.Theme = ThemePreference::Dark;
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
    }
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader, QSize(1000, 760),
                                "import QtQuick.Controls\nimport Vantle.Theme\nApplicationWindow { font: Theme.uiFont }");
    ASSERT_NE(view, nullptr);
    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return tab->Page(0)->HasImage();
    }));

    window_->requestActivate();
    reader.SetTool(MarkTool::Text);
    ASSERT_TRUE(WaitFor(reader.StartTextAsync(tab->Page(0), false, 80, 120)));
    Settle();
    QQuickItem* layer = Part("textDraftLayer");
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isVisible());
    QQuickItem* box = Part("textDraft");
    QQuickItem* editor = Part("textDraftBox");
    QQuickItem* tools = Part("textTools");
    ASSERT_TRUE(box && editor && tools);
    EXPECT_EQ(box->position(), QPointF(75, 116));
    EXPECT_NEAR(tools->y(), 120 - 46, 1e-9);
    EXPECT_TRUE(Part("textStyleTools")->isVisible());
    EXPECT_GE(editor->width(), 120);
    EXPECT_TRUE(editor->hasActiveFocus());
    QQuickItem* add = Part("textAdd");
    EXPECT_FALSE(add->isEnabled());

    // Typing reaches the draft and enables Add; the toolbar writes the text style.
    for (const char c : std::string("Hello page")) QTest::keyClick(window_, c);
    Settle();
    EXPECT_EQ(reader.GetTextDraft()->Text(), QStringLiteral("Hello page"));
    EXPECT_TRUE(add->isEnabled());
    const auto click = [&](const char* name) {
        QQuickItem* item = Part(name);
        ASSERT_NE(item, nullptr) << name;
        QTest::mouseClick(window_, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        Settle();
    };
    click("textBold");
    EXPECT_TRUE(reader.GetTextStyle()->Bold());
    EXPECT_EQ(reader.GetTextDraft()->FontWeight(), 700);
    click("textItalic");
    EXPECT_TRUE(reader.GetTextStyle()->Italic());
    click("textColor3");
    EXPECT_EQ(reader.GetTextStyle()->ColorIndex(), 3);
    EXPECT_EQ(editor->property("color").value<QColor>(), QColor(0x1E5AA8));
    Settle();
    Shot(window_, QStringLiteral("text-box-draft"));

    // A note: the two buttons alone; Escape in the editor cancels it.
    reader.SetTool(MarkTool::Note);
    reader.CancelTextDraft();
    ASSERT_TRUE(WaitFor(reader.StartTextAsync(tab->Page(0), true, 300, 220)));
    Settle();
    EXPECT_TRUE(layer->isVisible());
    EXPECT_FALSE(Part("textStyleTools")->isVisible());
    EXPECT_NEAR(Part("textTools")->y(), 220 - 46, 1e-6);
    EXPECT_TRUE(Part("textAdd")->isVisible());
    EXPECT_TRUE(Part("textCancel")->isVisible());
    for (const char c : std::string("A note")) QTest::keyClick(window_, c);
    Settle();
    Shot(window_, QStringLiteral("note-draft"));
    QTest::keyClick(window_, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(reader.GetTextDraft(), nullptr);
    EXPECT_FALSE(layer->isVisible());
    WaitFor(reader.CloseWindowAsync());
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
