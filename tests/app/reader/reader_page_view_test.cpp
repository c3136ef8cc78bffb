// The reader page's first view over a real reader model and worker: the empty state, the document tabs and
// the pages the render pump draws, and the tab buttons driving the model. Offscreen; any QML warning fails.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"

namespace vantle::pdfvantle::testing {
namespace {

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
        if (worker_) WaitFor(DisposeAsync(worker_));
        if (context_) context_->Dispose();
        context_.reset();
        QmlTest::TearDown();
    }
    static void Settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    static void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(item->window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        Settle();
    }

    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
};

TEST_F(ReaderPageViewTest, ShowsTheTabsAndThePagesOfTheSelectedDocument) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    auto* window =
        qobject_cast<QQuickWindow*>(LoadText("import QtQuick\nWindow { width: 1000; height: 700 }"));
    ASSERT_NE(window, nullptr);
    window->show();
    QQmlComponent component(&Engine(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/ReaderPageView.qml")));
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&reader)}})));
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    view->setParentItem(window->contentItem());
    view->setSize(QSizeF(window->width(), window->height()));
    Settle();
    EXPECT_TRUE(FindItems(view.get(), QStringLiteral("emptyState")).at(0)->isVisible());

    const std::filesystem::path manual = pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf");
    PdfTabViewModel* tab =
        WaitFor(reader.OpenPathAsync(QString::fromStdString(manual.string()), std::nullopt, true));
    ASSERT_NE(tab, nullptr);
    // The view reports its viewport, the tab fits the width and the pump draws the pages in view.
    EXPECT_TRUE(WaitUntil([&] { return PagesWithImages(*tab) > 0; }));
    EXPECT_GT(tab->ViewportWidth(), 0);
    EXPECT_EQ(tab->GetFitMode(), FitMode::Width);
    EXPECT_FALSE(FindItems(view.get(), QStringLiteral("emptyState")).at(0)->isVisible());
    EXPECT_EQ(FindItems(view.get(), QStringLiteral("docTab")).size(), 1);

    // The pin button pins; a pinned tab has no close button, an unpinned one closes.
    Click(FindItems(view.get(), QStringLiteral("pinTab")).at(0));
    EXPECT_TRUE(tab->IsPinned());
    EXPECT_FALSE(FindItems(view.get(), QStringLiteral("closeTab")).at(0)->isVisible());
    Click(FindItems(view.get(), QStringLiteral("pinTab")).at(0));
    Click(FindItems(view.get(), QStringLiteral("closeTab")).at(0));
    EXPECT_TRUE(WaitUntil([&] { return reader.HasNoDocuments(); }));
    Settle();
    EXPECT_TRUE(FindItems(view.get(), QStringLiteral("emptyState")).at(0)->isVisible());
    view.reset();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
