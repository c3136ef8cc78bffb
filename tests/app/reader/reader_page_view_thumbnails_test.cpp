// The reader page's side panel over a real reader and worker, offscreen, driven by real pointer input: the
// thumbnail strip of a 1,000-page document (few items, each rendered, as poppler renders the page), selecting
// thumbnails and following the current page, dragging pages to the drop line, dropping them and the Delete
// key (each read back from the new working copy with pdftotext), a failed thumbnail, the bookmark tree
// opening the page qpdf names and its texts, and the item templates. Any QML warning fails a test. With
// FOLVARY_SHOTS set to a folder, the tests save screenshots there (in the dark theme with
// FOLVARY_SHOTS_THEME=dark), for looking at under a real X server.
#include <gtest/gtest.h>
#include <signal.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "app/reader/comment_item.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/reader/reader_view_fixture.h"
#include "app/worker/pdf_worker_async.h"
#include "common/json.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/v_style.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::ThirdPartyFixture;

class ReaderSidePanelTest : public ReaderViewFixture {
protected:
    QQuickItem* List() const { return Part("Thumbnails"); }
    // The thumbnail list's items that show a page, by page index.
    std::map<int, QQuickItem*> Items() const {
        std::map<int, QQuickItem*> items;
        auto* content = List()->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* child : content->childItems()) {
            if (auto* page = qobject_cast<PdfPageViewModel*>(child->property("page").value<QObject*>()))
                items[page->Index()] = child;
        }
        return items;
    }
    // A point of the page's thumbnail in window coordinates, at a fraction of its height (the page shown
    // first).
    QPoint At(int index, double fraction = 0.5) {
        QMetaObject::invokeMethod(List(), "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 4));
        Settle();
        QQuickItem* item = Items().at(index);
        return item->mapToScene(QPointF(item->width() / 2, item->height() * fraction)).toPoint();
    }
    void Click(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window_, button, modifiers, point);
        Settle();
    }
    // The reader's selected pages as 1-based numbers.
    static std::vector<int> Numbers(const ReaderPageViewModel& reader) {
        std::vector<int> numbers;
        for (int index : reader.SelectedPages()) numbers.push_back(index + 1);
        return numbers;
    }
    // The pages that show a drop line before and after them (1-based).
    static std::pair<std::vector<int>, std::vector<int>> DropLines(const PdfTabViewModel& tab) {
        std::pair<std::vector<int>, std::vector<int>> lines;
        for (int i = 0; i < tab.PageCount(); ++i) {
            if (tab.Page(i)->IsDropBefore()) lines.first.push_back(i + 1);
            if (tab.Page(i)->IsDropAfter()) lines.second.push_back(i + 1);
        }
        return lines;
    }
};

// How far apart two pictures of one page are, 0 to 1: the root mean square of their grey levels after both
// are shrunk to a quarter, which keeps the page's layout and drops the anti-aliasing of small text.
double Distance(const QImage& a, const QImage& b) {
    const QSize size(a.width() / 4, a.height() / 4);
    const QImage x = a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int row = 0; row < size.height(); ++row) {
        for (int column = 0; column < size.width(); ++column) {
            const double d = (x.pixelColor(column, row).valueF() - y.pixelColor(column, row).valueF());
            sum += d * d;
        }
    }
    return std::sqrt(sum / (size.width() * size.height()));
}

TEST_F(ReaderSidePanelTest, ThumbnailsOfAThousandPagesExistOnlyNearTheViewAndShowTheirPage) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader), nullptr);
    PdfTabViewModel* tab = Open(reader, ManualRepeated(dir_.Path(), 1000));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(List()->isVisible());
    EXPECT_EQ(Part("SidePanel")->width(), 232);
    const auto allRendered = [&] {
        Settle();
        const auto items = Items();
        return !items.empty() &&
               std::all_of(items.begin(), items.end(), [](const std::pair<const int, QQuickItem*>& each) {
                   return qobject_cast<PdfPageViewModel*>(each.second->property("page").value<QObject*>())
                       ->HasThumbnail();
               });
    };
    const auto expectFewAndRealized = [&] {
        const auto items = Items();
        EXPECT_GT(items.size(), 2u);
        EXPECT_LE(items.size(), 12u);
        std::set<int> realized;
        for (int i = 0; i < tab->PageCount(); ++i) {
            if (tab->Page(i)->IsThumbnailRealized()) realized.insert(i);
        }
        std::set<int> shown;
        for (const auto& each : items) shown.insert(each.first);
        EXPECT_EQ(realized, shown);
    };
    ASSERT_TRUE(WaitUntil(allRendered));
    expectFewAndRealized();
    Shot("side-panel-thumbnails");

    // Far down the list: other items, each rendered, and the first ones let go.
    QMetaObject::invokeMethod(List(), "positionViewAtIndex", Q_ARG(int, 500), Q_ARG(int, 0));
    ASSERT_TRUE(WaitUntil(allRendered));
    expectFewAndRealized();
    EXPECT_FALSE(tab->Page(0)->IsThumbnailRealized());
    EXPECT_FALSE(tab->Page(1)->IsThumbnailRealized());

    // A thumbnail is the page as poppler renders it 120 pixels wide, and not the next page.
    const int index = Items().begin()->first;
    const QImage thumbnail = tab->Page(index)->Thumbnail();
    EXPECT_EQ(thumbnail.width(), 120);
    const fs::path manual = ThirdPartyFixture("debian/fontconfig-user.pdf");
    std::vector<double> distances;
    for (int page : {index % 15 + 1, (index + 1) % 15 + 1}) {
        const fs::path rendered = dir_.Path() / ("page" + std::to_string(page));
        vantle::testing::RunToolChecked({"pdftoppm", "-png", "-singlefile", "-f", std::to_string(page), "-l",
                                         std::to_string(page), "-scale-to-x", "120", "-scale-to-y",
                                         std::to_string(thumbnail.height()), manual.string(),
                                         rendered.string()});
        distances.push_back(Distance(thumbnail, QImage(QString::fromStdString(rendered.string() + ".png"))));
    }
    std::printf("thumbnail of page %d: distance %.4f from poppler's, %.4f from the next page's\n", index + 1,
                distances[0], distances[1]);
    EXPECT_LT(distances[0], 0.03);
    EXPECT_GT(distances[1], 2 * distances[0]);

    // Hiding the panel gives its width to the page list; showing it again shows the thumbnails again.
    const double pagesWidth = Part("Pages")->width();
    reader.SetShowThumbnails(false);
    Settle();
    EXPECT_FALSE(Part("SidePanel")->isVisible());
    EXPECT_EQ(Part("Pages")->width(), pagesWidth + 232);
    reader.SetShowThumbnails(true);
    Settle();
    EXPECT_TRUE(List()->isVisible());
}

TEST_F(ReaderSidePanelTest, AFailedThumbnailKeepsItsWhiteFrame) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    PdfTabViewModel* tab = Open(reader, ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    // The worker stops before the view asks for anything: every render fails.
    ASSERT_EQ(::kill(processes_.Pid(0), SIGKILL), 0);
    ASSERT_NE(Show(reader), nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return tab->Counters().Failed > 0;
    }));
    Settle();
    EXPECT_FALSE(tab->Page(0)->HasThumbnail());
    QQuickItem* frame = FindItems(Items().at(0), QStringLiteral("thumbFrame")).value(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 122);
    EXPECT_EQ(frame->height(), tab->Page(0)->ThumbnailHeight());
    const QPoint middle = frame->mapToScene(QPointF(frame->width() / 2, frame->height() / 2)).toPoint();
    EXPECT_EQ(window_->grabWindow().pixelColor(middle), QColor(Qt::white));
    EXPECT_EQ(FindItems(Items().at(0), QStringLiteral("thumbNumber")).value(0)->property("text").toString(),
              QStringLiteral("1"));
}

TEST_F(ReaderSidePanelTest, SelectsByClickCtrlAndShiftAndFollowsThePageOnlyWithOneSelected) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    PdfTabViewModel* tab = Open(reader, ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    Settle();
    // The current page is selected from the start.
    EXPECT_EQ(Numbers(reader), std::vector<int>({1}));

    // A click selects a page and goes to it; Ctrl adds one without going; Shift extends from the last click.
    Click(At(1));
    EXPECT_EQ(Numbers(reader), std::vector<int>({2}));
    EXPECT_EQ(tab->CurrentPage(), 2);
    EXPECT_TRUE(List()->hasActiveFocus());
    Click(At(3), Qt::ControlModifier);
    EXPECT_EQ(Numbers(reader), std::vector<int>({2, 4}));
    EXPECT_EQ(tab->CurrentPage(), 2);
    Click(At(3), Qt::ControlModifier);
    EXPECT_EQ(Numbers(reader), std::vector<int>({2}));
    Click(At(2));
    Click(At(4), Qt::ShiftModifier);
    EXPECT_EQ(Numbers(reader), std::vector<int>({3, 4, 5}));
    EXPECT_EQ(tab->CurrentPage(), 3);
    Shot("side-panel-selection");
    // The selected items draw the selection.
    for (const auto& [index, item] : Items())
        EXPECT_EQ(item->property("highlighted").toBool(), index >= 2 && index <= 4) << index;

    // Three selected pages stay selected while the page changes.
    tab->GoToPage(10);
    Settle();
    EXPECT_EQ(Numbers(reader), std::vector<int>({3, 4, 5}));

    // Right-pressing a selected page keeps the three; an unselected one becomes the selection alone.
    Click(At(3), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Numbers(reader), std::vector<int>({3, 4, 5}));
    Click(At(7), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Numbers(reader), std::vector<int>({8}));
    // The menu that opened stays inside the window, over the list: Escape closes it.
    QTest::keyClick(window_, Qt::Key_Escape);
    Settle();

    // A click on one of three selected pages leaves that page alone selected, and goes to it.
    Click(At(2));
    Click(At(4), Qt::ShiftModifier);
    tab->GoToPage(12);
    Settle();
    Click(At(3));
    EXPECT_EQ(Numbers(reader), std::vector<int>({4}));
    EXPECT_EQ(tab->CurrentPage(), 4);

    // One selected page follows the current page, and the list shows it.
    tab->GoToPage(15);
    Settle();
    EXPECT_EQ(Numbers(reader), std::vector<int>({15}));
    ASSERT_EQ(Items().count(14), 1u);
    const QRectF last = Items().at(14)->mapRectToItem(
        List(), QRectF(0, 0, Items().at(14)->width(), Items().at(14)->height()));
    EXPECT_GE(last.top(), -0.5);
    EXPECT_LE(last.bottom(), List()->height() + 0.5);

    // A selection restored after a page operation selects those pages; none selects the current page.
    view->OnSelectionRestoreRequested({0, 2, 40});
    Settle();
    EXPECT_EQ(Numbers(reader), std::vector<int>({1, 3}));
    view->OnSelectionRestoreRequested({});
    Settle();
    EXPECT_EQ(Numbers(reader), std::vector<int>({15}));
}

TEST_F(ReaderSidePanelTest, DraggingSelectedPagesShowsWhereTheyWouldGoAndTheListScrollsAtItsEdges) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader, QSize(1000, 1000));
    ASSERT_NE(view, nullptr);
    PdfTabViewModel* tab = Open(reader, ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    Settle();
    const auto pressOn = [&](int index, double fraction = 0.5) {
        const QPoint point = At(index, fraction);
        QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, point);
        Settle();
        return point;
    };
    const auto moveTo = [&](QPoint point) {
        QTest::mouseMove(window_, point);
        Settle();
    };
    // The pages 3 to 5, all three dragged by page 4.
    Click(At(2));
    Click(At(4), Qt::ShiftModifier);
    ASSERT_EQ(Numbers(reader), std::vector<int>({3, 4, 5}));

    // 5 DIP is no drag yet; 3 right and 3 down is.
    QPoint start = pressOn(3);
    moveTo(start + QPoint(5, 0));
    EXPECT_FALSE(view->ThumbDragging());
    EXPECT_EQ(view->ThumbDropIndex(), -1);
    moveTo(start + QPoint(3, 3));
    EXPECT_TRUE(view->ThumbDragging());
    EXPECT_EQ(List()->cursor().shape(), Qt::DragMoveCursor);
    EXPECT_EQ(Numbers(reader), std::vector<int>({3, 4, 5}));  // the press kept all three

    // Over page 4's lower half: before index 4, the line above page 5.
    const QPointF lower = Items().at(3)->mapToScene(QPointF(20, Items().at(3)->height() * 0.75));
    moveTo(lower.toPoint());
    EXPECT_EQ(view->ThumbDropIndex(), 4);
    EXPECT_EQ(DropLines(*tab), std::make_pair(std::vector<int>({5}), std::vector<int>()));
    Shot("side-panel-drop-line");

    // Beside the thumbnails (over the page list): the end, with the line below the last page.
    moveTo(Part("Pages")->mapToScene(QPointF(200, 200)).toPoint());
    EXPECT_EQ(view->ThumbDropIndex(), 15);
    EXPECT_EQ(DropLines(*tab), std::make_pair(std::vector<int>(), std::vector<int>({15})));

    // Over page 1's upper half (the list scrolled to the top first): index 0, the line above page 1.
    List()->setProperty("contentY", List()->property("originY"));
    Settle();
    QQuickItem* first = Items().at(0);
    moveTo(first->mapToScene(QPointF(20, first->height() * 0.4)).toPoint());
    EXPECT_EQ(view->ThumbDropIndex(), 0);
    EXPECT_EQ(DropLines(*tab), std::make_pair(std::vector<int>({1}), std::vector<int>()));

    // The release ends the drag at once: no line, the cursor back. The pages move (the drop itself is tested
    // below); the moved pages stay selected in the tab that shows the new order.
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier,
                        first->mapToScene(QPointF(20, 30)).toPoint());
    EXPECT_FALSE(view->ThumbDragging());
    EXPECT_EQ(view->ThumbDropIndex(), -1);
    EXPECT_EQ(DropLines(*tab), std::make_pair(std::vector<int>(), std::vector<int>()));
    EXPECT_NE(List()->cursor().shape(), Qt::DragMoveCursor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.IsBusy() && reader.SelectedDocument() != tab; }, 30000));
    Settle();
    tab = reader.SelectedDocument();
    EXPECT_EQ(Numbers(reader), std::vector<int>({1, 2, 3}));

    // Near the bottom edge the list scrolls 18 down per move; near the top 18 up, never above the top.
    const double top = List()->property("originY").toDouble();
    start = pressOn(3);
    moveTo(start + QPoint(0, 10));
    ASSERT_TRUE(view->ThumbDragging());
    const QPointF bottomEdge = List()->mapToScene(QPointF(40, List()->height() - 20));
    double before = List()->property("contentY").toDouble();
    moveTo(bottomEdge.toPoint());
    EXPECT_DOUBLE_EQ(List()->property("contentY").toDouble(), before + 18);
    moveTo(bottomEdge.toPoint() + QPoint(0, 2));
    EXPECT_DOUBLE_EQ(List()->property("contentY").toDouble(), before + 36);
    const QPointF topEdge = List()->mapToScene(QPointF(40, 20));
    moveTo(topEdge.toPoint());
    EXPECT_DOUBLE_EQ(List()->property("contentY").toDouble(), before + 18);
    moveTo(List()->mapToScene(QPointF(40, 50)).toPoint());  // outside the edge: no scrolling
    EXPECT_DOUBLE_EQ(List()->property("contentY").toDouble(), before + 18);
    for (int i = 0; i < 8; ++i) moveTo(topEdge.toPoint() + QPoint(0, i % 2));
    EXPECT_DOUBLE_EQ(List()->property("contentY").toDouble(), top);

    // Losing the pointer capture ends the drag and clears the lines; the release then does nothing.
    ASSERT_GE(view->ThumbDropIndex(), 0);
    ASSERT_NE(window_->mouseGrabberItem(), nullptr);
    window_->mouseGrabberItem()->ungrabMouse();
    Settle();
    EXPECT_FALSE(view->ThumbDragging());
    EXPECT_EQ(view->ThumbDropIndex(), -1);
    EXPECT_EQ(DropLines(*tab), std::make_pair(std::vector<int>(), std::vector<int>()));
    const std::vector<int> selected = Numbers(reader);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, topEdge.toPoint());
    Settle();
    EXPECT_FALSE(reader.IsBusy());
    EXPECT_EQ(reader.SelectedDocument(), tab);
    EXPECT_EQ(Numbers(reader), selected);
}

TEST_F(ReaderSidePanelTest, DroppedThumbnailsAndTheDeleteKeyChangeThePageOrder) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader, QSize(1000, 1000));
    ASSERT_NE(view, nullptr);
    const fs::path original = ThirdPartyFixture("debian/fontconfig-user.pdf");
    ASSERT_NE(Open(reader, original), nullptr);
    Settle();
    std::vector<std::string> text;  // the original pages' texts by 0-based index
    for (int page = 1; page <= 5; ++page) text.push_back(pdfengine::testing::PageText(original, page));
    ASSERT_NE(text[0], text[1]);
    ASSERT_NE(text[1], text[2]);
    // A change lands as a new tab over a new working copy, once the reader is idle again and the change
    // shows.
    const auto changed = [&](const std::function<bool()>& shows) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.IsBusy() && shows(); }, 30000));
        Settle();
        return fs::path(reader.SelectedDocument()->WorkingPath().toStdString());
    };

    // Page 3 dragged into the upper half of page 1 goes first.
    Click(At(2));
    const QPoint start = At(2);
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, start);
    Settle();
    QTest::mouseMove(window_, start + QPoint(3, 3));
    Settle();
    ASSERT_TRUE(view->ThumbDragging());
    List()->setProperty("contentY", List()->property("originY"));
    Settle();
    const QPoint target = Items().at(0)->mapToScene(QPointF(20, Items().at(0)->height() * 0.3)).toPoint();
    QTest::mouseMove(window_, target);
    Settle();
    ASSERT_EQ(view->ThumbDropIndex(), 0);
    ASSERT_FALSE(reader.UndoEditCommand()->CanExecute());
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, target);
    fs::path working = changed([&] { return reader.UndoEditCommand()->CanExecute(); });
    EXPECT_FALSE(view->ThumbDragging());
    EXPECT_EQ(reader.SelectedDocument()->PageCount(), 15);
    EXPECT_EQ(pdfengine::testing::PageText(working, 1), text[2]);
    EXPECT_EQ(pdfengine::testing::PageText(working, 2), text[0]);
    EXPECT_EQ(pdfengine::testing::PageText(working, 3), text[1]);
    EXPECT_EQ(pdfengine::testing::PageText(working, 4), text[3]);

    // The Delete key on the list deletes the selected page: now the original page 1.
    Click(At(1));
    ASSERT_EQ(Numbers(reader), std::vector<int>({2}));
    ASSERT_TRUE(List()->hasActiveFocus());
    QTest::keyClick(window_, Qt::Key_Delete);
    working = changed([&] { return reader.SelectedDocument()->PageCount() == 14; });
    EXPECT_EQ(reader.SelectedDocument()->PageCount(), 14);
    EXPECT_EQ(pdfengine::testing::PageText(working, 1), text[2]);
    EXPECT_EQ(pdfengine::testing::PageText(working, 2), text[1]);
    EXPECT_EQ(pdfengine::testing::PageText(working, 3), text[3]);
}

// The 0-based page qpdf's outline item leads to, looked up in qpdf's page list; -1 for none.
int QpdfTarget(const Json& item, const Json& pages) {
    if (item["destpageposfrom1"].is_number()) return item["destpageposfrom1"].get<int>() - 1;
    Json dest = item["dest"];
    if (dest.is_object() && dest.contains("/D")) dest = dest["/D"];
    if (!dest.is_array() || dest.empty() || !dest[0].is_string()) return -1;
    for (const Json& page : pages) {
        if (page["object"] == dest[0]) return page["pageposfrom1"].get<int>() - 1;
    }
    return -1;
}

TEST_F(ReaderSidePanelTest, ABookmarkOpensThePageQpdfNamesAndTheTreeSaysWhenThereIsNone) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader), nullptr);
    const fs::path manual = ThirdPartyFixture("debian/shared-mime-info-spec.pdf");
    PdfTabViewModel* tab = Open(reader, manual);
    ASSERT_NE(tab, nullptr);

    // The Bookmarks segment shows the tree, which loads the outline.
    QQuickItem* segment = Part("BookmarksSegment");
    Click(segment->mapToScene(QPointF(segment->width() / 2, segment->height() / 2)).toPoint());
    EXPECT_TRUE(reader.ShowOutlinePanel());
    EXPECT_TRUE(Part("PagesSegment")->property("checked") == false);
    EXPECT_FALSE(List()->isVisible());
    EXPECT_FALSE(Part("thumbsHint")->isVisible());
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return tab->HasOutline();
    }));
    Settle();
    QQuickItem* tree = Part("Outline");
    ASSERT_TRUE(tree->isVisible());
    EXPECT_TRUE(Part("OutlineFilter")->isVisible());
    EXPECT_FALSE(Part("outlineNoMatch")->isVisible());
    EXPECT_FALSE(Part("outlineNone")->isVisible());
    Shot("side-panel-bookmarks");

    // The last top-level bookmark: a click on its row opens the page qpdf names for it.
    const Json qpdf = Json::parse(vantle::testing::RunToolChecked(
        {"qpdf", "--json=2", "--json-key=outlines", "--json-key=pages", manual.string()}));
    const Json& outlines = qpdf["outlines"];
    ASSERT_FALSE(outlines.empty());
    const int target = QpdfTarget(outlines.back(), qpdf["pages"]);
    ASSERT_GT(target, 0);
    const QString title = QString::fromStdString(outlines.back()["title"].get<std::string>());
    QQuickItem* row = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            Settle();
            for (QQuickItem* label : FindItems(tree, QStringLiteral("bookmarkTitle"))) {
                if (label->property("text").toString() == title && label->isVisible()) row = label;
            }
            if (!row) tree->setProperty("contentY", tree->property("contentY").toDouble() + 40);
            return row != nullptr;
        },
        5000));
    ASSERT_NE(tab->CurrentPage(), target + 1);
    Click(row->mapToScene(QPointF(10, row->height() / 2)).toPoint());
    EXPECT_EQ(tab->CurrentPage(), target + 1);

    // The filter is plain text: a pattern that matches nothing says so and leaves the tree empty.
    QQuickItem* filter = Part("OutlineFilter");
    filter->forceActiveFocus();
    for (char key : std::string(".*(")) QTest::keyClick(window_, key);
    Settle();
    EXPECT_EQ(tab->OutlineFilter(), QStringLiteral(".*("));
    EXPECT_TRUE(tab->HasNoOutlineMatches());
    EXPECT_TRUE(filter->isVisible());
    EXPECT_TRUE(Part("outlineNoMatch")->isVisible());
    EXPECT_FALSE(Part("outlineNone")->isVisible());
    EXPECT_EQ(tree->property("rows").toInt(), 0);
    Shot("side-panel-no-match");
    // A match below the top level shows under its parent, which starts expanded.
    tab->SetOutlineFilter(QStringLiteral("glob files"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            Settle();
            return tree->property("rows").toInt() == 2;
        },
        5000));
    std::vector<QString> titles;
    for (QQuickItem* label : FindItems(tree, QStringLiteral("bookmarkTitle"))) {
        if (label->isVisible()) titles.push_back(label->property("text").toString());
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, std::vector<QString>(
                          {QStringLiteral("2. Unified system"), QStringLiteral("2.4. The glob files")}));
    tab->SetOutlineFilter(QString());
    Settle();
    EXPECT_EQ(tree->property("rows").toInt(), 3);

    // A file without bookmarks: no filter, an empty tree and the text that says so.
    PdfTabViewModel* plain = Open(reader, ThirdPartyFixture("pdf20/Simple PDF 2.0 file.pdf"));
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return Part("outlineNone")->isVisible();
    }));
    EXPECT_FALSE(Part("OutlineFilter")->isVisible());
    EXPECT_FALSE(Part("outlineNoMatch")->isVisible());
    EXPECT_EQ(tree->property("rows").toInt(), 0);
    Shot("side-panel-no-bookmarks");

    // Back to the pages: the thumbnails and their hint.
    QQuickItem* pages = Part("PagesSegment");
    Click(pages->mapToScene(QPointF(pages->width() / 2, pages->height() / 2)).toPoint());
    EXPECT_TRUE(reader.ShowThumbnailsPanel());
    EXPECT_TRUE(List()->isVisible());
    EXPECT_TRUE(Part("thumbsHint")->isVisible());
    EXPECT_FALSE(Part("Outline")->isVisible());
}

TEST_F(ReaderSidePanelTest, ADocumentTabShowsThePinOrTheCloseButtonAndItsTitleAsPlainText) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    const fs::path file = dir_.Path() / "a <b>bold<b> name.pdf";
    fs::copy_file(ThirdPartyFixture("pdf20/Simple PDF 2.0 file.pdf"), file);
    PdfTabViewModel* tab = Open(reader, file);
    ASSERT_NE(tab, nullptr);
    auto* item = qobject_cast<QQuickItem*>(LoadText("import Vantle.PdfVantle\nDocumentTabItem {}"));
    ASSERT_NE(item, nullptr);
    item->setProperty("tab", QVariant::fromValue<QObject*>(tab));
    item->setProperty("reader", QVariant::fromValue<QObject*>(&reader));
    QQuickItem* title = FindItems(item, QStringLiteral("tabTitle")).value(0);
    QQuickItem* close = FindItems(item, QStringLiteral("closeTab")).value(0);
    QQuickItem* pin = FindItems(item, QStringLiteral("pinTab")).value(0);
    ASSERT_TRUE(title && close && pin);
    EXPECT_EQ(title->property("text").toString(), tab->Title());
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(pin->isVisible());

    // Pinned: the pin, which unpins, and no close button.
    tab->SetIsPinned(true);
    EXPECT_FALSE(close->isVisible());
    EXPECT_TRUE(pin->isVisible());
    QMetaObject::invokeMethod(pin, "clicked");
    EXPECT_FALSE(tab->IsPinned());
    EXPECT_TRUE(close->isVisible());
}

// The comment rows' buttons of one row, and the row's item in the list.
struct CommentRowParts {
    QQuickItem* item = nullptr;
    QQuickItem* reply = nullptr;
    QQuickItem* remove = nullptr;
};

TEST_F(ReaderSidePanelTest, TheCommentsViewListsTheMarksAndShowsARowsButtonsOnlyWhenItIsInPlay) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader), nullptr);
    const fs::path copy = dir_.Path() / "annotated.pdf";
    fs::copy_file(ThirdPartyFixture("pdf20/PDF 2.0 UTF-8 string and annotation.pdf"), copy);
    ASSERT_NE(Open(reader, ThirdPartyFixture("debian/fontconfig-user.pdf")), nullptr);

    // The Comments segment shows the view, and a document without marks says how to add some.
    QQuickItem* segment = Part("CommentsSegment");
    Click(segment->mapToScene(QPointF(segment->width() / 2, segment->height() / 2)).toPoint());
    EXPECT_TRUE(reader.ShowCommentsPanel());
    EXPECT_EQ(Part("BookmarksSegment")->property("checked").toBool(), false);
    EXPECT_FALSE(List()->isVisible());
    EXPECT_FALSE(Part("thumbsHint")->isVisible());
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return Part("commentsNone")->isVisible();
    }));
    EXPECT_TRUE(Part("commentsView")->isVisible());
    EXPECT_FALSE(Part("commentCount")->isVisible());
    EXPECT_EQ(Part("commentsNone")->property("text").toString(),
              QStringLiteral("No comments yet. Add text, notes, highlights or drawings on the Comment tab."));

    // A note with a long text and a reply on page 2, and a rectangle without text on page 3.
    pdfengine::PdfMark note;
    note.Kind = pdfengine::PdfMarkKind::Note;
    note.Page = 1;
    note.Left = note.Right = 300;
    note.Bottom = note.Top = 300;
    note.Text =
        "One line of many words that wrap across the narrow side panel, and another line, and yet another "
        "line after that, and a last one that cannot show.";
    ASSERT_TRUE(WaitFor(reader.AddMarkAsync(note)));
    pdfengine::PdfMark shape;
    shape.Kind = pdfengine::PdfMarkKind::Rectangle;
    shape.Page = 2;
    shape.Left = 100;
    shape.Bottom = 500;
    shape.Right = 180;
    shape.Top = 540;
    ASSERT_TRUE(WaitFor(reader.AddMarkAsync(shape)));
    ASSERT_TRUE(WaitUntil([&] { return reader.Comments()->Count() == 2 && reader.IsIdle(); }));
    ASSERT_TRUE(WaitFor(
        reader.AddReplyAsync(reader.Comments()->At<CommentItem>(0)->Mark(), QStringLiteral("Agreed"))));
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return reader.Comments()->Count() == 2 && reader.Comments()->At<CommentItem>(0)->HasReplies();
    }));
    Settle();
    EXPECT_TRUE(Part("commentCount")->isVisible());
    EXPECT_EQ(Part("commentCount")->property("text").toString(), QStringLiteral("2 comments"));
    EXPECT_FALSE(Part("commentsNone")->isVisible());

    // Each row: kind, page, at most three lines of text, author and replies, each shown only when there is
    // one.
    QQuickItem* list = Part("CommentList");
    const auto rows = [&] {
        std::vector<CommentRowParts> found;
        auto* content = list->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* child : content->childItems()) {
            if (!child->property("item").value<QObject*>()) continue;
            found.push_back({child, FindItems(child, QStringLiteral("commentReply")).value(0),
                             FindItems(child, QStringLiteral("commentDelete")).value(0)});
        }
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.item->y() < b.item->y(); });
        return found;
    };
    ASSERT_EQ(rows().size(), 2u);
    const auto text = [](QQuickItem* row, const char* name) {
        QQuickItem* label = FindItems(row, QString::fromLatin1(name)).value(0);
        return label && label->isVisible() ? label->property("text").toString() : QString();
    };
    QQuickItem* noteRow = rows()[0].item;
    QQuickItem* shapeRow = rows()[1].item;
    EXPECT_EQ(text(noteRow, "commentKind"), QStringLiteral("Note"));
    EXPECT_EQ(text(noteRow, "commentPage"), QStringLiteral("p. 2"));
    QQuickItem* noteText = FindItems(noteRow, QStringLiteral("commentText")).value(0);
    EXPECT_TRUE(noteText->isVisible());
    EXPECT_TRUE(noteText->property("truncated").toBool());
    EXPECT_LE(noteText->property("lineCount").toInt(), 3);
    EXPECT_EQ(text(noteRow, "replyText"), QStringLiteral("Agreed"));
    EXPECT_TRUE(text(noteRow, "replyByline").contains(QStringLiteral(" \u00B7 ")));
    EXPECT_EQ(text(shapeRow, "commentKind"), QStringLiteral("Rectangle"));
    EXPECT_EQ(text(shapeRow, "commentPage"), QStringLiteral("p. 3"));
    EXPECT_FALSE(FindItems(shapeRow, QStringLiteral("commentText")).value(0)->isVisible());
    EXPECT_FALSE(FindItems(shapeRow, QStringLiteral("commentReplies")).value(0)->isVisible());
    Shot("side-panel-comments");

    // The buttons stay in place but show only on the row under the pointer, the selected row, or a button
    // the keyboard reached.
    const auto opacity = [](QQuickItem* button) { return button->opacity(); };
    for (const CommentRowParts& row : rows()) {
        EXPECT_EQ(opacity(row.reply), 0.0);
        EXPECT_EQ(opacity(row.remove), 0.0);
        EXPECT_TRUE(row.reply->isVisible());
    }
    QTest::mouseMove(window_, shapeRow->mapToScene(QPointF(40, shapeRow->height() / 2)).toPoint());
    Settle();
    EXPECT_EQ(opacity(rows()[1].reply), 1.0);
    EXPECT_EQ(opacity(rows()[1].remove), 1.0);
    EXPECT_EQ(opacity(rows()[0].remove), 0.0);
    Click(noteRow->mapToScene(QPointF(40, 12)).toPoint());
    ASSERT_TRUE(WaitUntil([&] { return reader.SelectedComment() != nullptr; }));
    EXPECT_EQ(reader.SelectedComment()->Kind(), QStringLiteral("Note"));
    EXPECT_EQ(reader.SelectedDocument()->CurrentPage(), 2);
    QTest::mouseMove(window_, QPoint(600, 400));
    Settle();
    EXPECT_EQ(opacity(rows()[0].remove), 1.0);
    EXPECT_EQ(opacity(rows()[1].remove), 0.0);
    rows()[1].remove->forceActiveFocus(Qt::TabFocusReason);
    Settle();
    EXPECT_EQ(opacity(rows()[1].remove), 1.0);
    EXPECT_EQ(opacity(rows()[1].reply), 0.0);
    Shot("side-panel-comments-selected");

    // With the keys in the list the arrows move the selection from row to row, and stop at the ends.
    list->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window_, Qt::Key_Down);
    ASSERT_TRUE(WaitUntil(
        [&] { return reader.SelectedComment() && reader.SelectedComment()->Kind() == "Rectangle"; }));
    QTest::keyClick(window_, Qt::Key_Down);
    EXPECT_EQ(reader.SelectedComment()->Kind(), QStringLiteral("Rectangle"));
    QTest::keyClick(window_, Qt::Key_Up);
    ASSERT_TRUE(
        WaitUntil([&] { return reader.SelectedComment() && reader.SelectedComment()->Kind() == "Note"; }));
    Settle();

    // Delete on the rectangle's row removes its mark.
    Click(rows()[1]
              .remove->mapToScene(QPointF(rows()[1].remove->width() / 2, rows()[1].remove->height() / 2))
              .toPoint());
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return reader.Comments()->Count() == 1 && reader.IsIdle();
    }));
    EXPECT_EQ(Part("commentCount")->property("text").toString(), QStringLiteral("1 comment"));
    EXPECT_TRUE(WaitFor(reader.MarksOfAsync(reader.SelectedDocument()->Page(2))).empty());

    // Another program's mark takes no reply: no Reply button and no Reply entry, but Delete stays.
    ASSERT_NE(Open(reader, copy), nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return reader.Comments()->Count() == 1 && !reader.Comments()->At<CommentItem>(0)->CanReply() &&
               rows().size() == 1;
    }));
    const CommentRowParts foreign = rows()[0];
    EXPECT_EQ(text(foreign.item, "commentKind"), QStringLiteral("Highlight"));
    EXPECT_FALSE(foreign.reply->isVisible());
    EXPECT_TRUE(foreign.remove->isVisible());
    const QPoint inside = foreign.item->mapToScene(QPointF(60, 12)).toPoint();
    QTest::mouseClick(window_, Qt::RightButton, {}, inside);
    Settle();
    QObject* menu = foreign.item->findChild<QObject*>(QStringLiteral("commentMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool());
    QObject* replyEntry = foreign.item->findChild<QObject*>(QStringLiteral("commentMenuReply"));
    QObject* deleteEntry = foreign.item->findChild<QObject*>(QStringLiteral("commentMenuDelete"));
    ASSERT_TRUE(replyEntry && deleteEntry);
    EXPECT_FALSE(replyEntry->property("visible").toBool());
    EXPECT_TRUE(deleteEntry->property("visible").toBool());
    Shot("side-panel-comment-menu");
    QMetaObject::invokeMethod(menu, "close");
    WaitFor(reader.CloseWindowAsync());
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
