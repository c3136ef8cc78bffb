// The presentation window offscreen over a real worker: it opens on the tab's page with its counter, holds
// at the first and last pages, shows only the last of a burst of page changes, turns pages with the tab,
// renders again for a new size and leaves the tab on the last page shown. A tab without pages shows nothing.
#include "app/reader/presentation_window.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/reader/page_bitmap.h"
#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "engine/worker/pdf_worker_host.h"
#include "support/temp_dir.h"
#include "ui/support/qml_test.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

class PresentationWindowTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        QmlTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this override has to stop
        // by itself. TearDown still runs after a skip, which is why it tests each member before
        // using it.
        if (IsSkipped()) return;
        LoadProductTexts();
        client_ = PdfWorkerClient::Create(processes_.Starter());
        tab_ = OpenTabFor(client_, ManualRepeated(dir_.Path(), 12));
        tab_->SetViewport(800, 900);
    }
    void TearDown() override {
        // The order runs from user to used: the window's presentation points at the tab, and the
        // tab was opened through the client, so the client goes last.
        if (presentation_) delete presentation_->Window();
        if (tab_.tab) tab_.Dispose();
        if (client_) WaitFor(DisposeAsync(client_));
        QmlTest::TearDown();
    }

    // The presentation of the tab in a plain window of the given size, once its first render came back.
    PresentationWindow& Present(QSize size = QSize(800, 600)) {
        // Any earlier presentation must be closed or deleted first, because the pointer is
        // overwritten here and TearDown can reach just the latest one.
        presentation_ = new PresentationWindow(tab_.tab.get(), &Engine());
        QQuickWindow* window = presentation_->Window();
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(WaitUntil([&] { return !presentation_->Image().isNull(); }));
        // A render for an earlier size may still be on its way when the first image appears, so
        // tests that count renders start from a settled window.
        Quiet();
        return *presentation_;
    }
    // Waits until no render is under way for a while.
    void Quiet() {
        // Starting at -1 forces at least one round. With rendered_ at 2 the loop stores 2, waits
        // 150 ms and ends if the count is still 2; a render in between starts another wait. Until
        // CountRenders has connected, the count stands still and this is one plain wait.
        int renders = -1;
        while (renders != rendered_) {
            renders = rendered_;
            QTest::qWait(150);
        }
    }
    void Key(Qt::Key key) { QTest::keyClick(presentation_->Window(), key); }
    void Click(Qt::MouseButton button) { QTest::mouseClick(presentation_->Window(), button); }
    QString CounterText() const {
        const auto found = FindItems(presentation_->Window()->contentItem(), QStringLiteral("counter"));
        return found.isEmpty() ? QString() : found.front()->property("text").toString();
    }
    // Closes the window with the key and waits until it is gone.
    void CloseWith(Qt::Key key) {
        // The QPointer turns null when the window is destroyed, so it can be checked after the key
        // without touching a dead object.
        QPointer<QQuickWindow> window = presentation_->Window();
        Key(key);
        EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
        // Cleared so that TearDown does not ask a closed presentation for its window.
        presentation_ = nullptr;
    }
    // Call it once for a presentation, after Present, so the opening renders stay out of the
    // count. A second call would connect again and count each render twice. The presentation is
    // also the context object, so the connection ends with it.
    void CountRenders() {
        QObject::connect(presentation_, &PresentationWindow::rendered, presentation_, [this] { ++rendered_; });
    }

    vantle::testing::TempDir dir_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> client_;
    OpenTab tab_;
    QPointer<PresentationWindow> presentation_;
    int rendered_ = 0;
};

TEST_F(PresentationWindowTest, OpensOnTheTabsPageWithItsCounterAndEscapeLeavesTheTabOnThePageShown) {
    tab_->GoToPage(5);
    ASSERT_EQ(tab_->CurrentPage(), 5);
    PresentationWindow& shown = Present();
    // The tab counts pages from 1 and the presentation from 0: GoToPage(5) gives Page() 4, and the
    // counter adds one again to show 5.
    EXPECT_EQ(shown.Page(), 4);
    EXPECT_EQ(CounterText(), QStringLiteral("5 / 12"));
    EXPECT_EQ(shown.Window()->color(), QColor(Qt::black));
    EXPECT_TRUE(shown.Window()->flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(shown.Window()->title(), tab_->Title());
    // The page is fitted into the window at one bitmap pixel per device pixel.
    const double ratio = shown.Window()->devicePixelRatio();
    EXPECT_LE(shown.Image().width(), 800 * ratio);
    EXPECT_LE(shown.Image().height(), 600 * ratio);
    // A fitted page touches the window on at least one side. One pixel is allowed for rounding, so
    // at a ratio of 1 a height of 599 or a width of 799 is enough.
    EXPECT_TRUE(shown.Image().height() >= 600 * ratio - 1 || shown.Image().width() >= 800 * ratio - 1);
    EXPECT_DOUBLE_EQ(shown.ImageWidth(), shown.Image().width() / ratio);
    CloseWith(Qt::Key_Escape);
    EXPECT_EQ(tab_->CurrentPage(), 5);

    // F5 closes it too, after a page forward.
    Present();
    CountRenders();
    Key(Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([&] { return rendered_ == 1; }));
    EXPECT_EQ(CounterText(), QStringLiteral("6 / 12"));
    CloseWith(Qt::Key_F5);
    EXPECT_EQ(tab_->CurrentPage(), 6);
}

TEST_F(PresentationWindowTest, TheFirstAndTheLastPagesHold) {
    PresentationWindow& shown = Present();
    CountRenders();
    struct Case {
        const char* Name;
        std::function<void()> Press;
        int Page;
    };
    // The rows share one window and run in order, each starting where the row before it stopped.
    // The last two depend on Home and the held keys having left page 0: the click goes to 1 and
    // Backspace returns to 0.
    const std::vector<Case> cases = {
        {"End", [&] { Key(Qt::Key_End); }, 11},
        {"Space on the last page", [&] { Key(Qt::Key_Space); }, 11},
        {"N on the last page", [&] { Key(Qt::Key_N); }, 11},
        {"a left click on the last page", [&] { Click(Qt::LeftButton); }, 11},
        {"Home", [&] { Key(Qt::Key_Home); }, 0},
        {"P on the first page", [&] { Key(Qt::Key_P); }, 0},
        {"a right click on the first page", [&] { Click(Qt::RightButton); }, 0},
        {"a left click", [&] { Click(Qt::LeftButton); }, 1},
        {"Backspace", [&] { Key(Qt::Key_Backspace); }, 0},
    };
    for (const Case& c : cases) {
        const int before = rendered_;
        c.Press();
        // A press that holds at an end is also expected to render, so the wait is on the render
        // count; waiting for a new page would never finish for "Space on the last page".
        ASSERT_TRUE(WaitUntil([&] { return rendered_ > before; })) << c.Name;
        EXPECT_EQ(shown.Page(), c.Page) << c.Name;
        EXPECT_EQ(CounterText(), QString::number(c.Page + 1) + QStringLiteral(" / 12")) << c.Name;
    }
    // Keys the presentation does not know are left alone.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // sendEvent runs the handler before it returns, so the page can be checked at once.
    QCoreApplication::sendEvent(shown.Window(), &other);
    EXPECT_EQ(shown.Page(), 0);
}

TEST_F(PresentationWindowTest, ABurstOfKeysShowsOnlyTheLastPageAndDropsTheBitmapsPassedOver) {
    tab_->GoToPage(3);
    PresentationWindow& shown = Present();
    CountRenders();
    // Two counts are kept apart here: rendered_ goes up for each answer, shownImages just when the
    // picture is replaced. Three answers and one new picture show that two bitmaps were dropped.
    int shownImages = 0;
    QObject::connect(&shown, &PresentationWindow::imageChanged, &shown, [&] { ++shownImages; });
    // All three requests are with the worker before its first answer can arrive.
    for (int i = 0; i < 3; ++i) {
        // The events are sent directly instead of through Key(), so the event loop gets no turn
        // between them. From page index 2 the three presses ask for 3, 4 and 5.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(shown.Window(), &right);
    }
    ASSERT_TRUE(WaitUntil([&] { return rendered_ == 3; }));
    Quiet();
    EXPECT_EQ(shownImages, 1);
    EXPECT_EQ(shown.Page(), 5);
    EXPECT_EQ(CounterText(), QStringLiteral("6 / 12"));
    // What is shown is page 6 itself.
    const double ratio = shown.Window()->devicePixelRatio();
    const QImage expected = WaitFor(tab_->RenderFittedAsync(5, static_cast<int>(800 * ratio),
                                                            static_cast<int>(600 * ratio), 0));
    // QImage equality also compares the pixel format, so both sides are converted to the same one
    // first.
    EXPECT_EQ(shown.Image().convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    const QImage before = WaitFor(tab_->RenderFittedAsync(4, static_cast<int>(800 * ratio),
                                                          static_cast<int>(600 * ratio), 0));
    // The page before must look different, or the match above could not tell page 6 from a page
    // passed over.
    EXPECT_NE(shown.Image().convertToFormat(QImage::Format_ARGB32), before.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(PresentationWindowTest, ATurnedTabShowsTurnedPagesAndANewSizeRendersAgain) {
    PresentationWindow& upright = Present(QSize(800, 800));
    // The square window makes the fit the same for both directions, so a quarter turn must swap
    // width and height exactly.
    const QSize portrait = upright.Image().size();
    EXPECT_LT(portrait.width(), portrait.height());
    delete upright.Window();

    tab_->Rotate(1);
    PresentationWindow& turned = Present(QSize(800, 800));
    EXPECT_EQ(turned.Image().size(), portrait.transposed());
    CountRenders();
    turned.Window()->resize(400, 800);
    ASSERT_TRUE(WaitUntil([&] { return rendered_ >= 1; }));
    Quiet();
    // The resize must cost one render; Quiet gives a second one time to show up.
    EXPECT_EQ(rendered_, 1);
    EXPECT_LE(turned.Image().width(), 400 * turned.Window()->devicePixelRatio());
    // Turned, the page was as wide as the upright one was high, so a width below that proves the
    // picture was made again for the 400 pixel window.
    EXPECT_LT(turned.Image().width(), portrait.height());
    EXPECT_GT(turned.Image().width(), turned.Image().height());
}

TEST_F(PresentationWindowTest, ATabWithoutPagesShowsNothing) {
    // The values are read by position, so their order and number must match what the client
    // expects of an open reply.
    const std::string script = Script([](pdfengine::PdfWireWriter& w) {
        w.WriteByte(pdfengine::PdfWorkerHost::StatusOk);
        w.WriteInt32(1);  // document id
        w.WriteInt32(0);  // pages
        for (int i = 0; i < 9; ++i) w.WriteText("");
        for (int i = 0; i < 4; ++i) w.WriteBool(true);
        w.WriteInt32(0);
        w.WriteBool(false);
    });
    OpenTab empty = OpenTabFor(PdfWorkerClient::Create(ScriptedWorkers({script})), "/scripted.pdf");
    ASSERT_EQ(empty->PageCount(), 0);
    const int page = empty->CurrentPage();
    // Present() cannot be used here, as it waits for an image that this tab never gives.
    presentation_ = new PresentationWindow(empty.tab.get(), &Engine());
    QQuickWindow* window = presentation_->Window();
    window->resize(400, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_End, Qt::Key_Left}) Key(key);
    // Something that must not happen cannot be waited for, so the test allows a fixed time for a
    // stray render.
    QTest::qWait(100);
    EXPECT_EQ(CounterText(), QString());
    EXPECT_TRUE(presentation_->Image().isNull());
    EXPECT_TRUE(empty.reports->empty());
    // The tab belongs to this test's scope and not to the fixture, so the window is closed while
    // that tab still exists.
    CloseWith(Qt::Key_Escape);
    EXPECT_EQ(empty->CurrentPage(), page);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
