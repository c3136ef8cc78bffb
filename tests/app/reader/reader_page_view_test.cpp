// The reader page's view over a real reader and worker, offscreen: the page list fitted to the width, sheets
// that show what poppler renders of the same page, a 1,000-page document with sheets only near the viewport,
// scrolling on the tab's request, the restore of a tab's reading position and the window's render scaling.
// Any QML warning fails a test.
#include "app/reader/reader_page_view.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>

#include "app/reader/page_bitmap.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/reader/reader_view_fixture.h"
#include "app/reader/virtual_page_stack.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "engine/engine_fixtures.h"
#include "localization/localizer.h"
#include "support/form_pdf.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/v_style.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

const char* const ScaledRun = "FOLVARY_TEST_SCALED_RUN";

class ReaderPageViewTest : public ReaderViewFixture {
protected:
    // root: the window's QML; a plain window unless a test needs the program's kind.
    ReaderPageView* Show(ReaderPageViewModel& reader, QSize size = QSize(1000, 760),
                         const QByteArray& root = "import QtQuick\nWindow {}") {
        return ReaderViewFixture::Show(reader, size, root);
    }
    VirtualPageStack* Stack() const { return qobject_cast<VirtualPageStack*>(Part("PageItems")); }
    double ScrollY() const { return Part("Pages")->property("contentY").toDouble(); }
    // The pages that have a sheet agree with the pages the tab counts as realized.
    void ExpectSheetsAreTheRealizedPages(const PdfTabViewModel& tab) {
        std::set<int> sheets;
        VirtualPageStack* stack = Stack();
        for (int row : stack->Rows())
            sheets.insert(
                qobject_cast<PdfPageViewModel*>(stack->SheetAt(row)->property("page").value<QObject*>())
                    ->Index());
        std::set<int> realized;
        for (int i = 0; i < tab.PageCount(); ++i) {
            if (tab.Page(i)->IsRealized()) realized.insert(i);
        }
        EXPECT_EQ(sheets, realized);
    }
};

// Pixels of two pictures of one size that differ by more than the fuzz, as ImageMagick counts them.
double DifferentPixels(const fs::path& a, const fs::path& b) {
    const auto run = vantle::testing::RunTool(
        {"compare", "-metric", "AE", "-fuzz", "25%", a.string(), b.string(), "null:"});
    EXPECT_NE(run.exitCode, 2) << run.output;
    return std::stod(run.output);
}

TEST_F(ReaderPageViewTest, FitsTheWidthAndShowsWhatThePageHolds) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    // Tall enough that the ribbon leaves the first two pages in the viewport.
    ReaderPageView* view = Show(reader, QSize(1000, 1100));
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
        vantle::testing::RunToolChecked({"pdftoppm", "-png", "-singlefile", "-f", page, "-l", page,
                                         "-scale-to-x", std::to_string(area.width()), "-scale-to-y",
                                         std::to_string(area.height()), manual.string(), rendered.string()});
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
    if (tab->Page(0)->Image().cacheKey() == image) {
        EXPECT_EQ(bitmap->TexturesMade(), textures);
    }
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
    const QPointF middle =
        sheet->mapToScene(QPointF(sheet->width() / 2, std::min(200.0, sheet->height() / 2)));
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

// The ribbon controls of a tab body (buttons, toggles and drop-downs), in tree order.
QList<QQuickItem*> RibbonButtons(QQuickItem* body) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->inherits("QQuickAbstractButton") && item->metaObject()->indexOfProperty("iconKey") >= 0)
            found.append(item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(body);
    return found;
}

TEST_F(ReaderPageViewTest, RibbonFollowsTheTabIndexAndEnablesHomeByTheSelection) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader, QSize(1400, 760));
    ASSERT_NE(view, nullptr);
    QQuickItem* tabs = Part("RibbonTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(VStyle::Of(tabs)->hasClass(QStringLiteral("ribbon")));
    EXPECT_EQ(tabs->property("currentIndex").toInt(), reader.RibbonTab());

    // No document: only New and Open can run, the page field is empty and the zoom reads a dash.
    reader.SetRibbonTab(0);
    Settle();
    QQuickItem* home = Part("HomeTab");
    ASSERT_NE(home, nullptr);
    const QList<QQuickItem*> buttons = RibbonButtons(home);
    ASSERT_GE(buttons.size(), 19);
    QStringList named;
    for (QQuickItem* button : buttons) named.append(button->objectName());
    EXPECT_TRUE(named.contains(QStringLiteral("SaveAsButton")) &&
                named.contains(QStringLiteral("HistoryButton")));
    EXPECT_TRUE(named.contains(QStringLiteral("NewButton")) && named.contains(QStringLiteral("PrintButton")));
    for (QQuickItem* button : buttons) {
        const bool open = button->objectName() == QLatin1String("OpenButton") ||
                          button->objectName() == QLatin1String("NewButton");
        EXPECT_EQ(button->isEnabled(), open) << button->property("text").toString().toStdString();
        if (button->objectName() != QLatin1String("ZoomDropDown")) {
            EXPECT_NE(button->property("command").value<QObject*>(), nullptr)
                << button->metaObject()->className() << " "
                << button->property("text").toString().toStdString();
        }
    }
    EXPECT_EQ(Part("PageBox")->property("text").toString(), QString());
    EXPECT_EQ(Part("PageCountLabel")->property("text").toString(), QString());
    EXPECT_EQ(Part("ZoomDropDown")->property("text").toString(), QStringLiteral("\u2014"));

    // Each index selects the body at its place, and choosing a tab writes the index back. Only the chosen
    // tabs' bodies are built.
    const char* const bodies[] = {"HomeTab",  "CommentTab", "FillTab", "ToolsTab",
                                  "PagesTab", "EditTab",    "ViewTab"};
    for (const char* body : bodies)
        EXPECT_EQ(view->findChild<QQuickItem*>(QLatin1String(body)) != nullptr, body == bodies[0]) << body;
    for (int index = 0; index < 7; ++index) {
        reader.SetRibbonTab(index);
        Settle();
        EXPECT_EQ(tabs->property("currentIndex").toInt(), index);
        // Home's body is shown itself, the others' in the loader that built them when first chosen.
        auto* selected = tabs->property("selectedContent").value<QQuickItem*>();
        ASSERT_NE(selected, nullptr);
        if (index > 0) {
            EXPECT_EQ(selected->objectName(), QLatin1String(bodies[index]) + QLatin1String("Loader"));
            selected = selected->property("item").value<QQuickItem*>();
            ASSERT_NE(selected, nullptr) << bodies[index];
        }
        EXPECT_EQ(selected->objectName(), QLatin1String(bodies[index]));
        EXPECT_TRUE(selected->isVisible());
        EXPECT_GT(selected->height(), 0);
    }
    tabs->setProperty("currentIndex", 2);
    EXPECT_EQ(reader.RibbonTab(), 2);
    reader.SetRibbonTab(0);
    Settle();

    // A document enables the groups and fills the page field, the page count and the zoom.
    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    Settle();
    EXPECT_EQ(Part("PageBox")->property("text").toString(), QString::number(tab->CurrentPage()));
    EXPECT_EQ(Part("PageCountLabel")->property("text").toString(),
              QStringLiteral("/ %1").arg(tab->PageCount()));
    EXPECT_EQ(Part("ZoomDropDown")->property("text").toString(), tab->ZoomText());
    EXPECT_TRUE(Part("ZoomDropDown")->isEnabled());
    EXPECT_TRUE(Part("ShowGroup")->isEnabled());
    tab->GoToPage(3);
    Settle();
    EXPECT_EQ(Part("PageBox")->property("text").toString(), QString::number(tab->CurrentPage()));

    // A zoom preset applies its tag's factor exactly under a German UI culture; a tag that does not parse
    // does nothing.
    const QLocale culture;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QObject preset;
    preset.setProperty("tag", QStringLiteral("1.25"));
    view->onZoomPreset(&preset);
    EXPECT_EQ(tab->Zoom(), 1.25);
    preset.setProperty("tag", QStringLiteral("150%"));
    view->onZoomPreset(&preset);
    EXPECT_EQ(tab->Zoom(), 1.25);
    QLocale::setDefault(culture);
    Settle();
    EXPECT_EQ(Part("ZoomDropDown")->property("text").toString(), tab->ZoomText());

    // 12 and Enter in the page box shows page 12 and gives the keys to the page list; 3 and leaving the box
    // brings the current number back.
    QQuickItem* box = Part("PageBox");
    box->forceActiveFocus();
    box->setProperty("text", QString());
    QTest::keyClick(window_, Qt::Key_1);
    QTest::keyClick(window_, Qt::Key_2);
    QTest::keyClick(window_, Qt::Key_Return);
    Settle();
    EXPECT_EQ(tab->CurrentPage(), 12);
    EXPECT_TRUE(Part("Pages")->hasActiveFocus());
    box->forceActiveFocus();
    box->setProperty("text", QString());
    QTest::keyClick(window_, Qt::Key_3);
    Part("Pages")->forceActiveFocus();
    Settle();
    EXPECT_EQ(tab->CurrentPage(), 12);
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("12"));
    // A page change leaves the box alone while it has the focus; leaving it shows the page.
    box->forceActiveFocus();
    box->setProperty("text", QString());
    QTest::keyClick(window_, Qt::Key_7);
    tab->GoToPage(4);
    Settle();
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("7"));
    Part("Pages")->forceActiveFocus();
    Settle();
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("4"));

    // The collapsed ribbon hides the body and keeps the row of tabs.
    reader.SetRibbonCollapsed(true);
    Settle();
    EXPECT_TRUE(VStyle::Of(tabs)->hasClass(QStringLiteral("collapsed")));
    EXPECT_FALSE(home->isVisible());
    reader.SetRibbonCollapsed(false);
    Settle();
    EXPECT_TRUE(home->isVisible());
}

TEST_F(ReaderPageViewTest, HomeCompactsItsGroupsFromTheRightWhenNarrow) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader, QSize(1400, 760)), nullptr);
    ASSERT_NE(Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf")), nullptr);
    const auto compact = [&](const char* group) {
        return VStyle::Of(Part(group))->hasClass(QStringLiteral("compact"));
    };
    const auto resize = [&](int width) {
        view_->setWidth(width);
        for (int i = 0; i < 10; ++i) Settle();
    };
    resize(1400);
    EXPECT_FALSE(compact("ZoomGroup"));
    resize(700);
    EXPECT_TRUE(compact("ZoomGroup"));
    EXPECT_FALSE(compact("ShowGroup"));
    resize(420);
    for (const char* group : {"ZoomGroup", "GoToGroup", "ClipboardGroup", "UndoGroup", "FileGroup"})
        EXPECT_TRUE(compact(group)) << group;
    EXPECT_FALSE(compact("ShowGroup"));
    resize(1400);
    for (const char* group : {"ZoomGroup", "GoToGroup", "ClipboardGroup", "UndoGroup", "FileGroup"})
        EXPECT_FALSE(compact(group)) << group;

    // Step by step the groups compact one at a time from the right, and widening restores them in reverse.
    const QStringList groups = {"FileGroup", "UndoGroup", "ClipboardGroup", "GoToGroup", "ZoomGroup"};
    QStringList narrowed;
    QStringList widened;
    const auto follow = [&](int from, int to, int step, QStringList& order, bool compacting) {
        for (int width = from; step < 0 ? width >= to : width <= to; width += step) {
            resize(width);
            EXPECT_FALSE(compact("ShowGroup")) << width;
            for (const QString& group : groups) {
                if (compact(group.toLatin1().constData()) == compacting && !order.contains(group))
                    order << group;
            }
        }
    };
    follow(1400, 400, -20, narrowed, true);
    follow(400, 1400, 20, widened, false);
    EXPECT_EQ(narrowed, (QStringList{"ZoomGroup", "GoToGroup", "ClipboardGroup", "UndoGroup", "FileGroup"}));
    EXPECT_EQ(widened, (QStringList{"FileGroup", "UndoGroup", "ClipboardGroup", "GoToGroup", "ZoomGroup"}));
}

// Types the text into whatever has the focus, key by key.
void Type(QQuickWindow* window, const QString& text) {
    for (QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// Clicks the middle of an item, as the pointer would.
void Click(QQuickWindow* window, QQuickItem* item) {
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

TEST_F(ReaderPageViewTest, ViewTabShowsTheSelectedTabAndWritesThePanelSwitches) {
    // A restored index beyond the first tabs made survives the building of the ribbon.
    ReaderPageViewModel reader(context_.get(), worker_, true);
    reader.SetRibbonTab(6);
    ASSERT_NE(Show(reader, QSize(1400, 760)), nullptr);
    EXPECT_EQ(reader.RibbonTab(), 6);
    EXPECT_EQ(Part("RibbonTabs")->property("currentIndex").toInt(), 6);
    // A click on a tab's header writes its index.
    const auto header = [&](const QString& text) -> QQuickItem* {
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
            if (item->inherits("QQuickTabButton") && item->property("text").toString() == text) return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = find(child)) return found;
            }
            return nullptr;
        };
        return find(Part("RibbonTabs"));
    };
    ASSERT_NE(header(qtTrId("pdf.ribbon.home")), nullptr);
    Click(window_, header(qtTrId("pdf.ribbon.home")));
    Settle();
    EXPECT_EQ(reader.RibbonTab(), 0);
    Click(window_, header(qtTrId("pdf.ribbon.view")));
    Settle();
    EXPECT_EQ(reader.RibbonTab(), 6);
    QQuickItem* viewTab = Part("ViewTab");
    ASSERT_NE(viewTab, nullptr);
    ASSERT_TRUE(viewTab->isVisible());

    // No document: the whole tab is disabled, the zoom reads a dash and One page is unchecked.
    const QList<QQuickItem*> controls = RibbonButtons(viewTab);
    ASSERT_EQ(controls.size(), 14);
    for (QQuickItem* control : controls)
        EXPECT_FALSE(control->isEnabled()) << control->property("text").toString().toStdString();
    EXPECT_EQ(Part("ZoomDropDown")->property("text").toString(), QStringLiteral("\u2014"));
    EXPECT_FALSE(Part("SinglePageToggle")->property("checked").toBool());

    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    Settle();
    for (QQuickItem* control : controls)
        EXPECT_TRUE(control->isEnabled()) << control->property("text").toString().toStdString();
    EXPECT_EQ(Part("ZoomDropDown")->property("text").toString(), tab->ZoomText());

    // The zoom menu shows the fit modes' keys as the shell writes them, and 150% on a fit-width tab zooms to
    // exactly 1.5 and ends the fit.
    ASSERT_EQ(tab->GetFitMode(), FitMode::Width);
    Click(window_, Part("ZoomDropDown"));
    Settle();
    const QList<QQuickItem*> hints = FindItems(window_->contentItem(), QStringLiteral("keyHint"));
    QStringList shown;
    for (QQuickItem* hint : hints)
        if (hint->isVisible()) shown << hint->property("text").toString();
    EXPECT_EQ(shown, (QStringList{"Ctrl+2", "Ctrl+0", "Ctrl+1"}));
    QQuickItem* preset = nullptr;
    for (QQuickItem* item : FindItems(window_->contentItem(), QStringLiteral("zoomPreset")))
        if (item->property("text").toString() == QLatin1String("150%")) preset = item;
    ASSERT_NE(preset, nullptr);
    Click(window_, preset);
    Settle();
    EXPECT_EQ(tab->Zoom(), 1.5);
    EXPECT_EQ(tab->GetFitMode(), FitMode::None);
    EXPECT_EQ(Part("ZoomDropDown")->property("text").toString(), tab->ZoomText());

    // One page runs its command; the toggle shows the tab's state, whatever the click did to it.
    QQuickItem* single = Part("SinglePageToggle");
    Click(window_, single);
    Settle();
    EXPECT_TRUE(tab->IsSinglePage());
    EXPECT_TRUE(single->property("checked").toBool());
    Click(window_, single);
    Settle();
    EXPECT_FALSE(tab->IsSinglePage());
    EXPECT_FALSE(single->property("checked").toBool());

    // The panel toggles write their switches and follow them when something else changes them; Bookmarks
    // shows the side panel.
    QQuickItem* pagesPanel = Part("PagesPanelToggle");
    QQuickItem* properties = Part("PropertiesPanelToggle");
    const bool thumbnails = reader.ShowThumbnails();
    Click(window_, pagesPanel);
    Settle();
    EXPECT_EQ(reader.ShowThumbnails(), !thumbnails);
    EXPECT_EQ(pagesPanel->property("checked").toBool(), !thumbnails);
    reader.SetShowThumbnails(false);
    Settle();
    EXPECT_FALSE(pagesPanel->property("checked").toBool());
    QQuickItem* bookmarks = nullptr;
    for (QQuickItem* control : controls)
        if (control->property("iconKey").toString() == QLatin1String("Icon.Tree")) bookmarks = control;
    ASSERT_NE(bookmarks, nullptr);
    Click(window_, bookmarks);
    Settle();
    EXPECT_TRUE(reader.ShowThumbnails());
    EXPECT_TRUE(pagesPanel->property("checked").toBool());
    const bool shownProperties = reader.ShowProperties();
    Click(window_, properties);
    Settle();
    EXPECT_EQ(reader.ShowProperties(), !shownProperties);
    EXPECT_EQ(properties->property("checked").toBool(), !shownProperties);
}

TEST_F(ReaderPageViewTest, SearchBoxKeysSearchAndClearAndKeepTheirOwnUndo) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader, QSize(1400, 760)), nullptr);
    QQuickItem* box = Part("SearchBox");
    ASSERT_NE(box, nullptr);
    const char* const searchControls[] = {"SearchBox", "MatchCaseToggle", "FindPreviousButton",
                                          "FindNextButton"};

    // No document: the search group is disabled together and the summary is empty.
    for (const char* name : searchControls) EXPECT_FALSE(Part(name)->isEnabled()) << name;
    EXPECT_EQ(Part("SearchSummary")->property("text").toString(), QString());

    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    Settle();
    for (const char* name : searchControls) EXPECT_TRUE(Part(name)->isEnabled()) << name;

    // Ctrl+F (the shell command asks the reader for the search field) focuses the box with its text selected,
    // so typing replaces it.
    reader.SetSearchText(QStringLiteral("old"));
    reader.FocusSearch();
    Settle();
    EXPECT_TRUE(box->hasActiveFocus());
    EXPECT_EQ(box->property("selectedText").toString(), QStringLiteral("old"));
    Type(window_, QStringLiteral("font"));
    EXPECT_EQ(reader.SearchText(), QStringLiteral("font"));

    // Enter searches, Enter again goes on, Shift+Enter goes back; the summary is the tab's.
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !tab->IsSearching() && tab->HasSearchResults(); }));
    ASSERT_GE(tab->SearchHits().size(), 2u);
    const int first = tab->CurrentHit();
    Settle();
    EXPECT_EQ(Part("SearchSummary")->property("text").toString(), tab->SearchSummary());
    EXPECT_NE(tab->SearchSummary(), QString());
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return tab->CurrentHit() != first; }));
    QTest::keyClick(window_, Qt::Key_Return, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(tab->CurrentHit(), first);
    EXPECT_TRUE(box->hasActiveFocus());

    // Escape clears the search and hands the keys to the page list.
    QTest::keyClick(window_, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(reader.SearchText(), QString());
    EXPECT_EQ(box->property("text").toString(), QString());
    EXPECT_FALSE(tab->HasSearchResults());
    EXPECT_EQ(Part("SearchSummary")->property("text").toString(), tab->SearchSummary());
    EXPECT_TRUE(Part("Pages")->hasActiveFocus());
}

TEST_F(ReaderPageViewTest, UndoAndRedoKeysActInThePageAndATextFieldKeepsItsOwnUndo) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader, QSize(1400, 760)), nullptr);
    PdfTabViewModel* opened =
        Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(opened, nullptr);
    std::vector<pdfengine::PdfPagePlan> plan = ReaderPageViewModel::Identity(*opened);
    plan.front().QuarterTurns = 1;
    ASSERT_TRUE(
        WaitFor(reader.ChangeAsync(opened, std::move(plan), {}, {}, std::nullopt, std::nullopt, false)));
    Settle();
    const auto step = [&] { return reader.SelectedDocument()->History()->Index(); };
    ASSERT_EQ(step(), 1);

    // In the search box Ctrl+Z takes back the typing, not the change to the document.
    QQuickItem* box = Part("SearchBox");
    box->forceActiveFocus();
    Type(window_, QStringLiteral("abc"));
    ASSERT_EQ(reader.SearchText(), QStringLiteral("abc"));
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(box->property("text").toString(), QString());
    EXPECT_EQ(reader.SearchText(), QString());
    EXPECT_EQ(step(), 1);

    // With the focus in the page list the page's keys undo and redo: Ctrl+Y and Ctrl+Shift+Z both redo.
    Part("Pages")->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return reader.IsIdle() && step() == 0; }));
    QTest::keyClick(window_, Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return reader.IsIdle() && step() == 1; }));
    Settle();
    Part("Pages")->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return reader.IsIdle() && step() == 0; }));
    Settle();
    Part("Pages")->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return reader.IsIdle() && step() == 1; }));
    // With nothing to redo the key does nothing.
    Settle();
    Part("Pages")->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Y, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(step(), 1);
}

TEST_F(ReaderPageViewTest, HeaderStripCollapsesTheRibbonWithoutMoving) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader, QSize(1400, 760)), nullptr);
    reader.SetRibbonCollapsed(false);
    Settle();
    QQuickItem* strip = Part("HeaderStrip");
    QQuickItem* button = Part("RibbonToggleButton");
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(button, nullptr);
    const QPointF place = strip->mapToScene(QPointF(0, 0));
    EXPECT_TRUE(Part("collapseArrow")->isVisible());
    EXPECT_FALSE(Part("expandArrow")->isVisible());
    EXPECT_FALSE(Part("BusyBar")->isVisible());
    Click(window_, button);
    Settle();
    EXPECT_TRUE(reader.RibbonCollapsed());
    EXPECT_FALSE(Part("collapseArrow")->isVisible());
    EXPECT_TRUE(Part("expandArrow")->isVisible());
    EXPECT_EQ(strip->mapToScene(QPointF(0, 0)), place);
    Click(window_, button);
    Settle();
    EXPECT_FALSE(reader.RibbonCollapsed());
    EXPECT_TRUE(Part("collapseArrow")->isVisible());
}

TEST_F(ReaderPageViewTest, DocumentTabsScrollInOneRowAndAPinnedTabShowsItsPin) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader, QSize(1000, 760)), nullptr);
    EXPECT_FALSE(Part("DocTabs")->isVisible());
    std::vector<PdfTabViewModel*> tabs;
    for (int i = 1; i <= 12; ++i) {
        const fs::path copy = dir_.Path() / ("tab-" + std::to_string(i) + ".pdf");
        fs::copy_file(pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"), copy);
        tabs.push_back(Open(reader, copy));
        ASSERT_NE(tabs.back(), nullptr);
    }
    Settle();
    QQuickItem* strip = Part("DocTabs");
    ASSERT_TRUE(strip->isVisible());
    auto* row = qobject_cast<QQuickItem*>(strip->property("itemsPanel").value<QObject*>());
    ASSERT_NE(row, nullptr);
    const auto delegateOf = [&](PdfTabViewModel* tab) -> QQuickItem* {
        for (QQuickItem* item : FindItems(strip, QStringLiteral("docTab")))
            if (item->property("item").value<QObject*>() == tab) return item;
        return nullptr;
    };

    // Twelve tabs are wider than the window: one row that scrolls sideways, with its scroll bar.
    EXPECT_GT(row->property("contentWidth").toDouble(), row->width());
    EXPECT_TRUE(Part("tabsBar")->isVisible());
    EXPECT_LT(strip->height(), 2 * 34);
    // Scrolled to its end the row shows the last tab whole (the row learns its tabs' widths as it makes
    // them).
    for (int i = 0; i < 2; ++i) {
        QMetaObject::invokeMethod(row, "positionViewAtEnd");
        Settle();
    }
    QQuickItem* last = delegateOf(tabs.back());
    ASSERT_NE(last, nullptr);
    for (QQuickItem* item : FindItems(strip, QStringLiteral("docTab"))) EXPECT_EQ(item->y(), last->y());
    EXPECT_GT(row->property("contentX").toDouble(), 0.0);
    EXPECT_LE(last->mapToItem(row, QPointF(last->width(), 0)).x(), row->width() + 0.5);
    EXPECT_TRUE(last->property("highlighted").toBool());
    QMetaObject::invokeMethod(row, "positionViewAtBeginning");
    Settle();
    QQuickItem* first = delegateOf(tabs.front());
    ASSERT_NE(first, nullptr);

    // The selected tab is highlighted; a click selects another one.
    Click(window_, first);
    Settle();
    auto* clicked = qobject_cast<PdfTabViewModel*>(first->property("item").value<QObject*>());
    EXPECT_EQ(reader.SelectedDocument(), clicked);
    EXPECT_TRUE(first->property("highlighted").toBool());
    for (QQuickItem* item : FindItems(strip, QStringLiteral("docTab")))
        EXPECT_EQ(item->property("highlighted").toBool(), item == first);

    // A pinned tab shows its pin and no close button; the pin unpins it, and close closes an unpinned tab.
    reader.TogglePin(clicked);
    Settle();
    QQuickItem* pinned = delegateOf(clicked);
    ASSERT_NE(pinned, nullptr);
    const auto shown = [](QQuickItem* item, const char* name) {
        const QList<QQuickItem*> found = FindItems(item, QString::fromLatin1(name));
        return !found.isEmpty() && found.front()->isVisible();
    };
    EXPECT_TRUE(shown(pinned, "pinTab"));
    EXPECT_FALSE(shown(pinned, "closeTab"));
    Click(window_, FindItems(pinned, QStringLiteral("pinTab")).front());
    Settle();
    EXPECT_FALSE(clicked->IsPinned());
    pinned = delegateOf(clicked);
    ASSERT_NE(pinned, nullptr);
    EXPECT_FALSE(shown(pinned, "pinTab"));
    ASSERT_TRUE(shown(pinned, "closeTab"));
    Click(window_, FindItems(pinned, QStringLiteral("closeTab")).front());
    auto* close = qobject_cast<AsyncCommand*>(reader.CloseCommand());
    ASSERT_NE(close, nullptr);
    // The close runs on until the document is disposed; the reader must outlive it.
    ASSERT_TRUE(WaitUntil([&] { return reader.Documents()->Count() == 11 && !close->IsRunning(); }));
}

TEST_F(ReaderPageViewTest, AMovedTabOpensInAWindowOfItsOwnThatGoesWithItsReader) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    Show(reader);
    window_->setPosition(120, 90);
    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    const QString title = tab->Title();
    const QWindowList before = QGuiApplication::topLevelWindows();
    reader.OpenInNewWindow(tab);
    ASSERT_EQ(reader.SecondaryReaders().size(), 1);
    QPointer<ReaderPageViewModel> secondary = reader.SecondaryReaders().front();
    QPointer<QWindow> opened;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (!before.contains(window) && window->isVisible()) opened = window;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->title(), title + QStringLiteral(" \u2013 Folvary Test"));
    const double ratio = window_->devicePixelRatio();
    EXPECT_EQ(opened->position(), window_->position() + QPoint(int(48 / ratio), int(48 / ratio)));
    // The window shows the moved tab in a reader view of its own.
    const QList<QQuickItem*> views =
        FindItems(qobject_cast<QQuickWindow*>(opened.data())->contentItem(), QStringLiteral("Pages"));
    EXPECT_EQ(views.size(), 1);
    EXPECT_EQ(reader.Documents()->Count(), 0);

    // Closing closes its tabs, then the window and its reader go.
    opened->close();
    ASSERT_TRUE(WaitUntil([&] { return opened.isNull() && secondary.isNull(); }));
    EXPECT_TRUE(reader.SecondaryReaders().isEmpty());
}

// The value pdfinfo gives for a field ("Title:   Quarterly report" -> "Quarterly report").
std::string PdfInfoField(const fs::path& file, const std::string& field) {
    const std::string out = "\n" + vantle::testing::RunToolChecked({"pdfinfo", file.string()});
    const auto at = out.find("\n" + field + ":");
    if (at == std::string::npos) return {};
    auto begin = out.find_first_not_of(' ', at + field.size() + 2);
    return out.substr(begin, out.find('\n', begin) - begin);
}

TEST_F(ReaderPageViewTest, ThePropertiesPanelShowsWhatPdfinfoReadsAndTheSecurityOfAnEncryptedCopy) {
    // A long folder name of Arabic letters: the path still reads left to right.
    const fs::path folder =
        dir_.Path() / "\u0645\u0633\u062a\u0646\u062f\u0627\u062a-\u0627\u0644\u0641\u0631\u064a\u0642-2026";
    fs::create_directories(folder);
    const fs::path plain = folder / "report.pdf";
    {
        // Two empty pages and an information dictionary, with the offsets of a well-formed file.
        const std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
            "<< /Title (Quarterly report) /Author (Ada Lovelace) /Producer (Folvary tests) >>"};
        std::string pdf = "%PDF-1.6\n";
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
        pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
               " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        std::ofstream(plain, std::ios::binary) << pdf;
    }
    const fs::path locked = folder / "locked.pdf";
    vantle::testing::RunToolChecked(
        {"qpdf", "--encrypt", "", "owner", "256", "--print=none", "--", plain.string(), locked.string()});
    Localizer::Current()->SetCulture("ar");
    ReaderPageViewModel reader(context_.get(), worker_, true);
    Show(reader);
    reader.SetShowProperties(true);
    PdfTabViewModel* tab = Open(reader, plain);
    Settle();
    auto value = [&](const char* key) {
        QQuickItem* item = Part(key);
        return item ? item->property("text").toString().toStdString() : std::string("<none>");
    };
    ASSERT_TRUE(Part("PropertiesPanel")->isVisible());
    EXPECT_EQ(value("pdf.prop.title"), PdfInfoField(plain, "Title"));
    EXPECT_EQ(value("pdf.prop.title"), "Quarterly report");
    EXPECT_EQ(value("pdf.prop.author"), PdfInfoField(plain, "Author"));
    EXPECT_EQ(value("pdf.prop.producer"), PdfInfoField(plain, "Producer"));
    EXPECT_EQ(value("pdf.prop.pages"), PdfInfoField(plain, "Pages"));
    EXPECT_EQ(value("pdf.prop.version"), PdfInfoField(plain, "PDF version"));
    EXPECT_EQ(value("pdf.prop.security"), tab->SecurityText().toStdString());
    const std::string open = value("pdf.prop.security");
    EXPECT_EQ(QString::fromStdString(value("pdf.prop.location")), QStringLiteral("\u200E") + tab->Path());
    QQuickItem* location = Part("pdf.prop.location");
    EXPECT_EQ(location->property("effectiveHorizontalAlignment").toInt(), Qt::AlignLeft);
    EXPECT_LE(location->width(), 280);

    // The panel follows the selected tab.
    Open(reader, locked);
    Settle();
    EXPECT_NE(value("pdf.prop.security"), open);
    EXPECT_EQ(value("pdf.prop.security"), reader.SelectedDocument()->SecurityText().toStdString());

    // With the last tab closed the empty state takes the body's place, panel and all.
    ASSERT_TRUE(WaitFor(reader.CloseWindowAsync()));
    Settle();
    EXPECT_TRUE(Part("emptyState")->isVisible());
    EXPECT_FALSE(Part("PropertiesPanel")->isVisible());
    EXPECT_EQ(value("pdf.prop.title"), "");
    Localizer::Current()->SetCulture("en");
}

}  // namespace
}  // namespace vantle::pdfvantle::testing

namespace vantle::pdfvantle::testing {
namespace {

TEST(ReaderZoomTag, ReadsTheInvariantCultureWhateverTheUiCulture) {
    const QLocale culture;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    const struct {
        const char* tag;
        std::optional<double> zoom;
    } cases[] = {{"1.25", 1.25},         {" 0.5 ", 0.5},        {"+2", 2.0},
                 {"1.5e0", 1.5},         {"1,5", std::nullopt}, {"1,000", std::nullopt},
                 {"150%", std::nullopt}, {"", std::nullopt},    {"inf", std::nullopt},
                 {"nan", std::nullopt}};
    for (const auto& each : cases)
        EXPECT_EQ(ReaderPageView::ParseZoomTag(QString::fromLatin1(each.tag)), each.zoom) << each.tag;
    QLocale::setDefault(culture);
}

TEST_F(ReaderPageViewTest, CtrlSOpensTheSavePickerWhereverTheFocusIsInThePage) {
    auto dialogs = std::make_shared<vantle::testing::FakeDialogService>();
    context_->SetDialogs(dialogs);
    ReaderPageViewModel reader(context_.get(), worker_, true);
    const fs::path copy = dir_ / "report.pdf";
    fs::copy_file(pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"), copy);
    ASSERT_NE(Open(reader, copy), nullptr);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    Part("Pages")->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return dialogs->savePickers == 1; }));
    EXPECT_EQ(dialogs->lastSuggestedName, QStringLiteral("report-copy.pdf"));
    QTest::keyClick(window_, Qt::Key_S);
    Settle();
    EXPECT_EQ(dialogs->savePickers, 1);
}

TEST_F(ReaderPageViewTest, ShowsATextBoxDraftWithItsToolbarAndANoteDraftWithButtonsOnly) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view =
        Show(reader, QSize(1000, 760),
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
        QTest::mouseClick(window_, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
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
    Shot("text-box-draft");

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
    Shot("note-draft");
    QTest::keyClick(window_, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(reader.GetTextDraft(), nullptr);
    EXPECT_FALSE(layer->isVisible());
    WaitFor(reader.CloseWindowAsync());
}

// ---- The page list's keys, wheel zoom and the mark-tool toggles ----

// A key as the page list's handlers see it, before anything else; true when one took it.
bool PagesKey(ReaderPageView& view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    return view.OnPagesKey(event);
}

// The annotations on the first page of a PDF, by subtype in /Annots order, as qpdf shows them.
std::vector<std::string> AnnotationKinds(const QString& path) {
    const std::string json = vantle::testing::RunToolChecked({"qpdf", "--json", path.toStdString()});
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    const QJsonObject objects = document["qpdf"].toArray()[1].toObject();
    const auto value = [&](const QString& reference) {
        return objects[QStringLiteral("obj:") + reference].toObject()["value"];
    };
    const QString page = document["pages"].toArray()[0].toObject()["object"].toString();
    QJsonValue annots = value(page).toObject()["/Annots"];
    if (annots.isString()) annots = value(annots.toString());
    std::vector<std::string> kinds;
    for (const auto& reference : annots.toArray())
        kinds.push_back(value(reference.toString()).toObject()["/Subtype"].toString().toStdString());
    return kinds;
}

TEST_F(ReaderPageViewTest, PageKeysTurnOnePageAtATimeAndLeaveAnOpenTextBoxItsArrows) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    const int last = tab->PageCount();
    ASSERT_GE(last, 3);
    tab->SetSinglePage(true);
    Settle();
    QQuickItem* pages = Part("Pages");
    pages->forceActiveFocus();

    // PageDown and Right go on, PageUp and Left go back, and the first and last pages hold.
    const struct {
        Qt::Key key;
        int page;
    } steps[] = {{Qt::Key_PageDown, 2}, {Qt::Key_Right, 3},  {Qt::Key_Left, 2},
                 {Qt::Key_PageUp, 1},   {Qt::Key_PageUp, 1}, {Qt::Key_Left, 1}};
    for (const auto& step : steps) {
        QTest::keyClick(window_, step.key);
        EXPECT_EQ(tab->CurrentPage(), step.page) << step.key;
    }
    tab->GoToPage(last);
    QTest::keyClick(window_, Qt::Key_PageDown);
    QTest::keyClick(window_, Qt::Key_Right);
    EXPECT_EQ(tab->CurrentPage(), last);
    Settle();
    EXPECT_EQ(Stack()->Rows().size(), 1u);

    // A text box being typed on the shown page takes the keyboard; its arrows move the caret, not the page.
    tab->GoToPage(2);
    Settle();
    reader.SetTool(MarkTool::Text);
    ASSERT_TRUE(WaitFor(reader.StartTextAsync(tab->Page(1), false, 80, 120)));
    Settle();
    QQuickItem* editor = Part("textDraftBox");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->hasActiveFocus());
    Type(window_, QStringLiteral("ab"));
    QTest::keyClick(window_, Qt::Key_Left);
    EXPECT_EQ(editor->property("cursorPosition").toInt(), 1);
    QTest::keyClick(window_, Qt::Key_Right);
    QTest::keyClick(window_, Qt::Key_PageDown);
    EXPECT_EQ(tab->CurrentPage(), 2);
    // Enter starts a line; Ctrl+Enter adds the text box.
    QTest::keyClick(window_, Qt::Key_Return);
    Type(window_, QStringLiteral("c"));
    ASSERT_NE(reader.GetTextDraft(), nullptr);
    EXPECT_EQ(reader.GetTextDraft()->Text(), QStringLiteral("ab\nc"));
    QTest::keyClick(window_, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return reader.GetTextDraft() == nullptr && reader.IsIdle(); }));
    const auto marks = WaitFor(reader.MarksOfAsync(reader.SelectedDocument()->Page(1)));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->Text, "ab\nc");
    // The change keeps the page shown (it used to go back to the first page's number, showing another).
    EXPECT_EQ(reader.SelectedDocument()->CurrentPage(), 2);
    ASSERT_EQ(reader.SelectedDocument()->DisplayedPages()->Count(), 1);
    EXPECT_EQ(reader.SelectedDocument()->DisplayedPages()->At<PdfPageViewModel>(0),
              reader.SelectedDocument()->Page(1));

    // Enter on the selected text box opens it again for typing, with its text; Escape drops the edit.
    Settle();
    reader.SelectMark(reader.SelectedDocument()->Page(1), marks[0]);
    ASSERT_TRUE(reader.CanEditSelectedMark());
    Part("Pages")->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return reader.GetTextDraft() != nullptr; }));
    EXPECT_EQ(reader.GetTextDraft()->Text(), QStringLiteral("ab\nc"));
    Settle();
    EXPECT_TRUE(Part("textDraftBox")->hasActiveFocus());
    QTest::keyClick(window_, Qt::Key_Escape);
    EXPECT_EQ(reader.GetTextDraft(), nullptr);

    // With the draft gone the arrows turn the page again; in the continuous layout the keys are the list's.
    Settle();
    tab = reader.SelectedDocument();
    Part("Pages")->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Right);
    EXPECT_EQ(tab->CurrentPage(), 3);
    tab->SetSinglePage(false);
    Settle();
    EXPECT_FALSE(PagesKey(*view, Qt::Key_PageDown));
    EXPECT_FALSE(PagesKey(*view, Qt::Key_Right));
    WaitFor(reader.CloseWindowAsync());
}

TEST_F(ReaderPageViewTest, EscapeStepsBackAndDeleteRemovesTheSelectedMark) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    const fs::path copy = dir_ / "annotated.pdf";
    fs::copy_file(pdfengine::testing::ThirdPartyFixture("pdf20/PDF 2.0 UTF-8 string and annotation.pdf"),
                  copy);
    PdfTabViewModel* tab = Open(reader, copy);
    ASSERT_NE(tab, nullptr);
    // Beside the other program's highlight, a rectangle of our own.
    pdfengine::PdfMark shape;
    shape.Kind = pdfengine::PdfMarkKind::Rectangle;
    shape.Page = 0;
    shape.Left = 100;
    shape.Bottom = 60;
    shape.Right = 200;
    shape.Top = 120;
    ASSERT_TRUE(WaitFor(reader.AddMarkAsync(shape)));
    ASSERT_TRUE(WaitUntil([&] { return reader.IsIdle(); }));
    const QString before = reader.SelectedDocument()->WorkingPath();
    EXPECT_EQ(AnnotationKinds(before), (std::vector<std::string>{"/Highlight", "/Square"}));
    tab = reader.SelectedDocument();
    Settle();
    const auto marks = WaitFor(reader.MarksOfAsync(tab->Page(0)));
    ASSERT_EQ(marks.size(), 2u);
    const auto rectangle = marks[0]->Kind == pdfengine::PdfMarkKind::Rectangle ? marks[0] : marks[1];
    const auto highlight = marks[0] == rectangle ? marks[1] : marks[0];
    Part("Pages")->forceActiveFocus();

    // The Escape ladder: the selection first, then the tool; then there is nothing left to take back.
    reader.SetTool(MarkTool::Pen);
    reader.SelectMark(tab->Page(0), highlight);
    ASSERT_TRUE(reader.HasSelectedItem());
    ASSERT_EQ(reader.Tool(), MarkTool::Pen);
    QTest::keyClick(window_, Qt::Key_Escape);
    EXPECT_FALSE(reader.HasSelectedItem());
    EXPECT_EQ(reader.Tool(), MarkTool::Pen);
    QTest::keyClick(window_, Qt::Key_Escape);
    EXPECT_EQ(reader.Tool(), MarkTool::Select);
    EXPECT_FALSE(PagesKey(*view, Qt::Key_Escape));
    // Enter on a mark that cannot be edited (another program's) is left alone.
    reader.SelectMark(tab->Page(0), highlight);
    EXPECT_FALSE(PagesKey(*view, Qt::Key_Return));
    reader.ClearMarkSelection();

    // Delete with Shift held, or with nothing selected, is left alone; Delete removes the selected mark from
    // the file.
    EXPECT_FALSE(PagesKey(*view, Qt::Key_Delete));
    reader.SelectMark(tab->Page(0), rectangle);
    ASSERT_TRUE(reader.HasSelectedItem());
    EXPECT_FALSE(PagesKey(*view, Qt::Key_Delete, Qt::ShiftModifier));
    QTest::keyClick(window_, Qt::Key_Delete, Qt::ShiftModifier);
    Settle();
    EXPECT_TRUE(reader.HasSelectedItem());
    EXPECT_EQ(reader.SelectedDocument()->WorkingPath(), before);
    QTest::keyClick(window_, Qt::Key_Delete);
    ASSERT_TRUE(
        WaitUntil([&] { return reader.IsIdle() && reader.SelectedDocument()->WorkingPath() != before; }));
    EXPECT_EQ(AnnotationKinds(reader.SelectedDocument()->WorkingPath()),
              std::vector<std::string>{"/Highlight"});
    EXPECT_FALSE(reader.HasSelectedItem());
    WaitFor(reader.CloseWindowAsync());
}

// A wheel turn over a point of the page list, in window coordinates.
void Wheel(QQuickWindow* window, QPointF at, int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

TEST_F(ReaderPageViewTest, CtrlWheelZoomsAroundThePointerWithoutScrolling) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    tab->GoToPage(4);
    Settle();
    QQuickItem* pages = Part("Pages");
    // Where the pointer is in the document: the page under it and how far down that page.
    const QPointF pointer(pages->width() / 3, pages->height() * 0.6);
    const auto underPointer = [&] {
        const double y = pointer.y() + ScrollY();
        int index = 0;
        while (index + 1 < tab->PageCount() && tab->OffsetOf(index + 1) <= y) ++index;
        return index + (y - tab->OffsetOf(index)) / tab->Page(index)->Height();
    };
    const QPointF at = pages->mapToScene(pointer);
    const double zoom = tab->Zoom();
    const double spot = underPointer();

    Wheel(window_, at, 120, Qt::ControlModifier);
    Settle();
    EXPECT_DOUBLE_EQ(tab->Zoom(), PdfTabViewModel::NextZoomStep(zoom));
    EXPECT_NEAR(underPointer(), spot, 0.01);
    Wheel(window_, at, -120, Qt::ControlModifier);
    Settle();
    const double back = PdfTabViewModel::PreviousZoomStep(PdfTabViewModel::NextZoomStep(zoom));
    EXPECT_DOUBLE_EQ(tab->Zoom(), back);
    EXPECT_NEAR(underPointer(), spot, 0.01);

    // No vertical turn does nothing, and without Ctrl the wheel is the list's, to scroll.
    const double offset = ScrollY();
    Wheel(window_, at, 0, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(ScrollY(), offset);
    EXPECT_DOUBLE_EQ(tab->Zoom(), back);
    QWheelEvent plain(pointer, pointer, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    EXPECT_FALSE(view->OnPagesWheel(plain));
    WaitFor(reader.CloseWindowAsync());
}

// Two ribbon tabs with mark-tool toggles (Pen in both), a toggle that is not a mark tool, one whose tag names
// no tool, and a sign drop-down.
const char* const ToolTabsLayout = R"(
import QtQuick
import QtQuick.Controls
import Vantle.PdfVantle

ReaderPageView {
    Row {
        objectName: "CommentTab"
        RibbonToggle { objectName: "commentSelect"; markTool: true; tag: "Select"; text: "Select" }
        RibbonToggle { objectName: "commentPen"; markTool: true; tag: "Pen"; text: "Pen" }
        RibbonToggle { objectName: "commentHighlight"; markTool: true; tag: "Highlight"; text: "Highlight" }
        RibbonToggle { objectName: "commentNothing"; markTool: true; tag: "Crayon"; text: "Crayon" }
        RibbonToggle { objectName: "plainToggle"; tag: "Pen"; text: "Plain" }
        RibbonDropDown {
            objectName: "SignButton"
            text: "Sign"
            menu: [ MenuItem { text: "Saved" } ]
        }
    }
    Row {
        objectName: "ToolsTab"
        y: 60
        RibbonToggle { objectName: "toolsPen"; markTool: true; tag: "Pen"; text: "Pen" }
        RibbonToggle { objectName: "toolsLink"; markTool: true; tag: "19"; text: "Link" }
    }
    VirtualPageStack { objectName: "PageItems"; y: 120 }
}
)";

TEST_F(ReaderPageViewTest, ToolTogglesShowTheCurrentToolInEveryTab) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    window_ = qobject_cast<QQuickWindow*>(LoadText("import QtQuick\nWindow {}"));
    ASSERT_NE(window_, nullptr);
    window_->resize(900, 300);
    window_->show();
    QQmlComponent component(&Engine());
    component.setData(ToolTabsLayout, QUrl(QStringLiteral("qrc:/test/ToolTabs.qml")));
    view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&reader)}})));
    ASSERT_NE(view_, nullptr) << component.errorString().toStdString();
    view_->setParentItem(window_->contentItem());
    view_->setSize(QSizeF(900, 300));
    Settle();
    auto* view = qobject_cast<ReaderPageView*>(view_.get());

    QList<QString> names;
    for (QQuickItem* toggle : view->ToolToggles()) names.append(toggle->objectName());
    EXPECT_EQ(names, (QList<QString>{"commentSelect", "commentPen", "commentHighlight", "commentNothing",
                                     "toolsPen", "toolsLink"}));
    const auto checked = [&] {
        QList<QString> on;
        for (const char* name : {"commentSelect", "commentPen", "commentHighlight", "commentNothing",
                                 "plainToggle", "toolsPen", "toolsLink"}) {
            if (Part(name)->property("checked").toBool()) on.append(QString::fromLatin1(name));
        }
        return on;
    };
    const auto drawing = [&] { return VStyle::Of(Stack())->hasClass(QStringLiteral("drawing")); };
    const auto click = [&](const char* name) {
        QQuickItem* item = Part(name);
        QTest::mouseClick(window_, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        Settle();
    };

    // Pen in the Comment tab checks every Pen toggle and draws; a second click chooses Select.
    click("commentPen");
    EXPECT_EQ(reader.Tool(), MarkTool::Pen);
    EXPECT_EQ(checked(), (QList<QString>{"commentPen", "toolsPen"}));
    EXPECT_TRUE(drawing());
    click("commentPen");
    EXPECT_EQ(reader.Tool(), MarkTool::Select);
    EXPECT_EQ(checked(), QList<QString>{"commentSelect"});
    EXPECT_FALSE(drawing());

    // A tag given by number: Link draws. Highlight without a text selection becomes the tool and does not.
    click("toolsLink");
    EXPECT_EQ(reader.Tool(), MarkTool::Link);
    EXPECT_EQ(checked(), QList<QString>{"toolsLink"});
    EXPECT_TRUE(drawing());
    click("commentHighlight");
    EXPECT_TRUE(WaitUntil([&] { return reader.Tool() == MarkTool::Highlight; }));
    Settle();
    EXPECT_EQ(checked(), QList<QString>{"commentHighlight"});
    EXPECT_FALSE(drawing());

    // A tag that names no tool changes nothing, and its own check goes at the next tool change; the plain
    // toggle is not the view's.
    click("commentNothing");
    EXPECT_EQ(reader.Tool(), MarkTool::Highlight);
    click("plainToggle");
    reader.SetTool(MarkTool::Pen);
    EXPECT_EQ(checked(), (QList<QString>{"commentPen", "plainToggle", "toolsPen"}));

    // A signature waiting to be placed closes the sign drop-down.
    QObject* menu = Part("SignButton")->findChild<QObject*>(QStringLiteral("dropDownMenu"));
    ASSERT_NE(menu, nullptr);
    click("SignButton");
    ASSERT_TRUE(menu->property("opened").toBool() || menu->property("visible").toBool());
    reader.SetTool(MarkTool::Signature);
    Settle();
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_TRUE(drawing());
}

// The form's outlines and the in-place editor in the real page: the editor takes the keyboard with its text
// selected; Enter stores a one-line field, a multi-line one takes Enter as a new line and Ctrl+Enter stores
// it, Tab stores and opens the next field, Escape drops the entry and gives the keyboard back to the pages; a
// picked entry of a list is stored at once. Pictures of the boxes and both editors in both themes go to
// FOLVARY_SHOT_DIR when it is set.
TEST_F(ReaderPageViewTest, FillsAFormInPlaceWithTheEditorsKeys) {
    const fs::path form = dir_.Path() / "form.pdf";
    vantle::testing::WriteFormPdf(form, vantle::testing::FormLayout::TwoPages);
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader, QSize(1000, 1100));
    ASSERT_NE(view, nullptr);
    PdfTabViewModel* tab = Open(reader, form);
    ASSERT_NE(tab, nullptr);
    reader.SetHighlightFields(true);
    WaitFor(reader.FieldsOfAsync(tab->Page(0)));
    Settle();
    const auto shot = [&](const QString& name) {
        if (const QByteArray folder = qgetenv("FOLVARY_SHOT_DIR"); !folder.isEmpty())
            window_->grabWindow().save(QString::fromUtf8(folder) + QLatin1Char('/') + name +
                                       QStringLiteral(".png"));
    };
    const auto field = [&](const std::string& name) {
        for (const auto& f : WaitFor(reader.FieldsOfAsync(reader.SelectedDocument()->Page(0))))
            if (f.Name == name) return f;
        ADD_FAILURE() << name;
        return pdfengine::PdfFormField{};
    };
    const auto open = [&](const std::string& name) {
        EXPECT_TRUE(WaitFor(reader.ActivateFieldAsync(nullptr, field(name))));
        Settle();
    };
    const auto focused = [&]() -> QString {
        QQuickItem* item = window_->activeFocusItem();
        return item != nullptr ? item->objectName() : QString();
    };
    const auto type = [&](const char* text) {
        for (const char* c = text; *c != '\0'; ++c) QTest::keyClick(window_, *c);
    };
    const auto waitForChange = [&](PdfTabViewModel* from) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return reader.SelectedDocument() != from && !reader.IsBusy(); }, 15000));
        Settle();
    };
    EXPECT_EQ(FindItems(view_.get(), QStringLiteral("fieldBoxes")).size(), 2);  // one list per sheet
    shot(QStringLiteral("form-boxes-light"));

    // One line: the old value is selected, typing replaces it, Enter stores it.
    open("name");
    EXPECT_EQ(focused(), QStringLiteral("fieldDraftBox"));
    shot(QStringLiteral("form-text-editor-light"));
    type("Zoe");
    QTest::keyClick(window_, Qt::Key_Return);
    waitForChange(tab);
    EXPECT_EQ(reader.GetFieldDraft(), nullptr);
    EXPECT_EQ(field("name").Value, "Zoe");

    // Several lines: Enter is a new line, Ctrl+Enter stores.
    PdfTabViewModel* current = reader.SelectedDocument();
    open("notes");
    EXPECT_EQ(focused(), QStringLiteral("fieldDraftArea"));
    type("one");
    QTest::keyClick(window_, Qt::Key_Return);
    type("two");
    ASSERT_NE(reader.GetFieldDraft(), nullptr);
    EXPECT_EQ(reader.GetFieldDraft()->Text(), QStringLiteral("one\ntwo"));
    QTest::keyClick(window_, Qt::Key_Return, Qt::ControlModifier);
    waitForChange(current);
    EXPECT_EQ(field("notes").Value, "one\r\ntwo");  // the library's line ends

    // Tab stores and opens the next field; Escape drops the entry and the pages take the keys.
    current = reader.SelectedDocument();
    open("notes");
    QTest::keyClick(window_, Qt::Key_Tab);
    Settle();
    ASSERT_NE(reader.GetFieldDraft(), nullptr);
    EXPECT_EQ(reader.GetFieldDraft()->Field().Name, "secret");
    EXPECT_EQ(reader.SelectedDocument(), current);
    type("dropped");
    QTest::keyClick(window_, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(reader.GetFieldDraft(), nullptr);
    EXPECT_EQ(focused(), QStringLiteral("Pages"));
    EXPECT_EQ(reader.SelectedDocument(), current);

    // A picked list entry is stored at once.
    open("colors");
    EXPECT_TRUE(focused().startsWith(QStringLiteral("fieldChoice")))
        << focused().toStdString();  // the list or its entry
    shot(QStringLiteral("form-list-editor-light"));
    QQuickItem* red = FindItems(view_.get(), QStringLiteral("fieldChoice0")).value(0);
    ASSERT_NE(red, nullptr);
    const QPointF at = red->mapToScene(QPointF(red->width() / 2, red->height() / 2));
    QTest::mouseClick(window_, Qt::LeftButton, {}, at.toPoint());
    waitForChange(current);
    EXPECT_EQ(field("colors").Selected, std::vector<std::int32_t>{0});

    // The dark theme: the boxes and both editors.
    AppSettings dark;
    dark.Theme = ThemePreference::Dark;
    ThemeManager::ApplyAppearance(&ThemeResources::Application(), &dark, QStringLiteral("#D63B3B"));
    Settle();
    shot(QStringLiteral("form-boxes-dark"));
    open("fruit");
    shot(QStringLiteral("form-list-editor-dark"));
    reader.CancelFieldDraft();
    open("secret");
    shot(QStringLiteral("form-text-editor-dark"));
    reader.CancelFieldDraft();
    WaitFor(reader.CloseAll());
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
