// The compare page's view offscreen over a real model and the real worker: the empty state, the result with
// its rectangles where the model puts them, panes that only shrink, the note of a missing page, and a row
// chosen with the pointer. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/compare/compare_page_view_model.h"
#include "app/compare/compare_test_support.h"
#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own model and worker. SetUp builds them in order of need and TearDown
// releases them the other way round. A test calls Show first, because One and Resize use view_ and
// window_, which are null until then.
class ComparePageViewTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        // A skipped test leaves the pointers below null, which is why TearDown checks page_,
        // worker_ and context_ before it uses them.
        if (IsSkipped()) return;
        UseLightTheme(QStringLiteral("#D63B3B"));
        context_ = VantleContext::Create(module_, dir_.Path().string());
        LoadProductTexts();
        shell_ = std::make_unique<ShellViewModel>(context_.get());
        worker_ = PdfWorkerClient::Create(processes_.Starter());
        page_ = std::make_unique<ComparePageViewModel>(context_.get(), worker_);
    }
    void TearDown() override {
        // The view reads page_ through its viewModel property, so it has to go while the model
        // still exists.
        view_.reset();
        if (page_) {
            // The page may still be loading its pictures through the worker. Waiting for that and
            // then for CloseAsync lets the model finish before it is destroyed.
            WaitUntil([&] { return !page_->IsShowing(); });
            WaitFor(page_->CloseAsync());
        }
        page_.reset();
        // The model holds the same client, so the worker is disposed only after page_ is gone.
        if (worker_) WaitFor(DisposeAsync(worker_));
        shell_.reset();
        // shell_ and page_ were built on the raw context pointer, so both are released before the
        // context is disposed.
        if (context_) context_->Dispose();
        context_.reset();
        QmlTest::TearDown();
    }

    // Puts the page into a bare window of the given size. The view is not part of the window's own
    // QML, so it is parented and sized by hand. A failed ASSERT in here leaves only this helper,
    // not the test that called it.
    void Show(int width, int height) {
        window_ = qobject_cast<QQuickWindow*>(
            LoadText("import QtQuick\nWindow { width: " + QByteArray::number(width) +
                     "; height: " + QByteArray::number(height) + " }"));
        ASSERT_NE(window_, nullptr);
        window_->show();
        QQmlComponent component(
            &Engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/compare/ComparePageView.qml")));
        // The model is passed as an initial property, so the bindings find it when they are first
        // evaluated. Setting it after creation would let them run once against null, and a QML
        // warning fails the test. On failure the result is null and errorString holds the reason.
        view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(page_.get())}})));
        ASSERT_NE(view_, nullptr) << component.errorString().toStdString();
        // This sets the visual parent only; view_ stays the owner and deletes the item.
        view_->setParentItem(window_->contentItem());
        view_->setSize(QSizeF(width, height));
        Settle();
    }
    // The view does not follow the window by itself, so both are given the new size.
    void Resize(int width, int height) {
        window_->resize(width, height);
        view_->setSize(QSizeF(width, height));
        Settle();
    }
    // Compares the manual with the copy from MakeChangedCopy, both inside the test's own
    // directory. On return the comparison is done and the selected page is on show. It needs Show
    // first only for what the test reads from the view afterwards.
    void RunManualAgainstChangedCopy() {
        const fs::path original = dir_ / "original.pdf";
        fs::copy_file(pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"), original);
        const fs::path changed = dir_ / "changed.pdf";
        MakeChangedCopy(original, changed);
        page_->SetOriginalPath(QString::fromStdString(original.string()));
        page_->SetChangedPath(QString::fromStdString(changed.string()));
        ASSERT_TRUE(WaitFor(page_->CompareAsync()).has_value());
        // The end of the comparison is not the end of the work: the selected page's pictures are
        // waited for separately, through IsShowing.
        ASSERT_TRUE(WaitUntil([&] { return !page_->IsShowing(); }));
        Settle();
    }
    // Finds the single item of that name, in the whole view or below the given item. Names such as
    // pictureCard and noPage occur in both panes, so they need the pane as the second argument.
    // Any count but one is recorded as a failure, and null comes back when there is no item.
    QQuickItem* One(const QString& name, QQuickItem* under = nullptr) {
        const QList<QQuickItem*> items = FindItems(under != nullptr ? under : view_.get(), name);
        EXPECT_EQ(items.size(), 1) << name.toStdString();
        return items.isEmpty() ? nullptr : items.first();
    }
    // Handling one event can post another, so the queue is run several times. The wait then keeps
    // processing events for 30 ms, which lets timed work run as well.
    static void Settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QTest::qWait(30);
    }

    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    // Declared before worker_ because the worker's starter comes from it: members are destroyed in
    // reverse order, so it outlives the client.
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
    std::unique_ptr<ComparePageViewModel> page_;
    QQuickWindow* window_ = nullptr;
    std::unique_ptr<QQuickItem> view_;
};

TEST_F(ComparePageViewTest, BeforeAnyFileTheEmptyStateShowsAndNothingCanRun) {
    Show(1200, 800);
    EXPECT_TRUE(One(QStringLiteral("emptyState"))->isVisible());
    EXPECT_FALSE(One(QStringLiteral("busyBar"))->isVisible());
    EXPECT_FALSE(One(QStringLiteral("result"))->isVisible());
    // Several items may carry this name, so the loop goes over all of them where One would report
    // a failure.
    for (QQuickItem* name : FindItems(view_.get(), QStringLiteral("fileName")))
        EXPECT_EQ(name->property("text").toString(), QStringLiteral("Choose a PDF…"));
    EXPECT_FALSE(One(QStringLiteral("swapButton"))->isEnabled());
    EXPECT_FALSE(One(QStringLiteral("compareButton"))->isEnabled());
    // A long file name is cut at the button's edge.
    page_->SetOriginalPath(QStringLiteral("/tmp/") + QString(200, QLatin1Char('n')) + QStringLiteral(".pdf"));
    Settle();
    // The search is narrowed to the original's button, since fileName alone does not say which
    // file is meant.
    QQuickItem* name = FindItems(One(QStringLiteral("originalButton")), QStringLiteral("fileName")).value(0);
    ASSERT_NE(name, nullptr);
    // The name is 204 characters long, 200 letters and the extension. The text item sets truncated
    // when it had to cut what it shows.
    EXPECT_TRUE(name->property("truncated").toBool());
    // One file is enough to swap the two sides, but a comparison needs both, so the compare button
    // stays off.
    EXPECT_TRUE(One(QStringLiteral("swapButton"))->isEnabled());
    EXPECT_FALSE(One(QStringLiteral("compareButton"))->isEnabled());
}

TEST_F(ComparePageViewTest, TheResultDrawsEachRectangleWhereTheModelPutsItAndPanesOnlyShrink) {
    Show(1400, 900);
    RunManualAgainstChangedCopy();
    EXPECT_FALSE(One(QStringLiteral("emptyState"))->isVisible());
    EXPECT_TRUE(One(QStringLiteral("result"))->isVisible());
    EXPECT_TRUE(One(QStringLiteral("words"))->isVisible());
    // The text is compared with the model's own words line, so the test does not depend on its
    // wording.
    EXPECT_EQ(One(QStringLiteral("words"))->property("text").toString(), page_->SelectedPage()->Words());

    // Each side's rectangles lie at the model's coordinates on a card exactly 460 wide, left-aligned.
    for (const auto& [paneName, marks] : {std::pair{QStringLiteral("originalPane"), page_->OriginalMarks()},
                                          std::pair{QStringLiteral("changedPane"), page_->ChangedMarks()}}) {
        QQuickItem* pane = One(paneName);
        ASSERT_NE(pane, nullptr);
        QQuickItem* card = One(QStringLiteral("pictureCard"), pane);
        // At 1400 wide both panes have room for the full 460, so the scale must be exactly 1.
        EXPECT_EQ(card->width(), 460);
        EXPECT_DOUBLE_EQ(card->scale(), 1.0);
        const QList<QQuickItem*> drawn = FindItems(pane, QStringLiteral("diff"));
        ASSERT_EQ(drawn.size(), marks->Count()) << paneName.toStdString();
        // Without at least one rectangle the loop below would check nothing and still pass.
        ASSERT_GT(drawn.size(), 0);
        for (int i = 0; i < drawn.size(); ++i) {
            // Rectangles and model entries are paired by index, so the view has to create them in
            // the model's order.
            auto* overlay = marks->At<CompareOverlay>(i);
            // The position is taken in the card's own coordinates, before any scaling, so it can
            // be compared with Left and Top directly.
            const QPointF at = drawn[i]->mapToItem(card, QPointF(0, 0));
            EXPECT_NEAR(at.x(), overlay->Left(), 1e-6);
            EXPECT_NEAR(at.y(), overlay->Top(), 1e-6);
            EXPECT_DOUBLE_EQ(drawn[i]->width(), overlay->Width());
            EXPECT_DOUBLE_EQ(drawn[i]->height(), overlay->Height());
        }
    }

    // In a narrow window the whole pane shrinks by one factor: the rectangles stay on their words.
    Resize(900, 900);
    QQuickItem* pane = One(QStringLiteral("originalPane"));
    QQuickItem* card = One(QStringLiteral("pictureCard"), pane);
    // The factor is read from the card, not computed from the window. With a factor of 0.8, for
    // example, the pane would have to be 368 wide, give or take half a pixel.
    const double factor = card->scale();
    EXPECT_LT(factor, 1.0);
    EXPECT_NEAR(pane->width(), 460 * factor, 0.5);
    QQuickItem* first = FindItems(pane, QStringLiteral("diff")).value(0);
    ASSERT_NE(first, nullptr);
    // Mapped to the pane this time, so the card's scale is included: with a factor of 0.8 a Left
    // of 100 must appear at 80. This holds only if the card shrinks towards the pane's top left
    // corner.
    const QPointF at = first->mapToItem(pane, QPointF(0, 0));
    EXPECT_NEAR(at.x(), page_->OriginalMarks()->At<CompareOverlay>(0)->Left() * factor, 1e-6);
    EXPECT_NEAR(at.y(), page_->OriginalMarks()->At<CompareOverlay>(0)->Top() * factor, 1e-6);
}

TEST_F(ComparePageViewTest, ARowChosenWithThePointerShowsItsPagesAndAMissingPageItsNote) {
    Show(1400, 900);
    RunManualAgainstChangedCopy();
    // The first row has no changed words: its words line goes.
    QQuickItem* row = FindItems(view_.get(), QStringLiteral("pageRow")).value(0);
    ASSERT_NE(row, nullptr);
    // The click goes to the window, so the row's centre is converted to scene coordinates first.
    QTest::mouseClick(window_, Qt::LeftButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    // The selection may change before the pictures are ready, so the wait covers both.
    ASSERT_TRUE(WaitUntil([&] { return page_->SelectedPage() == page_->PageAt(0) && !page_->IsShowing(); }));
    Settle();
    EXPECT_FALSE(One(QStringLiteral("words"))->isVisible());
    EXPECT_FALSE(One(QStringLiteral("noPage"), One(QStringLiteral("changedPane")))->isVisible());

    // The page that left has no changed picture: the white card keeps at least 120 and says so.
    page_->SetSelectedPage(page_->PageAt(14));
    // Row 14 stands for the last page of the manual, which MakeChangedCopy leaves out, so only the
    // original side has a picture.
    ASSERT_TRUE(WaitUntil([&] { return !page_->IsShowing(); }));
    Settle();
    QQuickItem* changed = One(QStringLiteral("changedPane"));
    EXPECT_TRUE(One(QStringLiteral("noPage"), changed)->isVisible());
    EXPECT_GE(One(QStringLiteral("pictureCard"), changed)->height(), 120);
    EXPECT_TRUE(FindItems(changed, QStringLiteral("diff")).isEmpty());
    // The original still has this page, so the note belongs to one side only.
    EXPECT_FALSE(One(QStringLiteral("noPage"), One(QStringLiteral("originalPane")))->isVisible());
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
