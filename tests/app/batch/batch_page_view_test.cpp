// The batch page's view offscreen over its real model: one settings panel per action, the shared
// permissions password, the cards that come and go with files, steps and watching. Any QML warning fails.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/batch/batch_page.h"
#include "app/batch/batch_test_support.h"
#include "app/pdf_module.h"
#include "app/reader/reader_test_support.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"

namespace vantle::pdfvantle::testing {
namespace {

class BatchPageViewTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        UseLightTheme(QStringLiteral("#D63B3B"));
        context_ = VantleContext::Create(std::make_shared<PdfModule>(), (dir_ / "root").string());
        LoadProductTexts();
        shell_ = std::make_unique<ShellViewModel>(context_.get());
        page_ = std::make_unique<BatchPageViewModel>(context_.get());
    }
    void TearDown() override {
        view_.reset();
        page_.reset();
        shell_.reset();
        if (context_) context_->Dispose();
        QmlTest::TearDown();
    }
    QQuickWindow* Show() {
        auto* window = qobject_cast<QQuickWindow*>(LoadText("import QtQuick\nWindow { width: 1200; height: 900 }"));
        window->show();
        QQmlComponent component(&Engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/batch/BatchPageView.qml")));
        view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(page_.get())}})));
        EXPECT_NE(view_, nullptr) << component.errorString().toStdString();
        view_->setParentItem(window->contentItem());
        view_->setSize(QSizeF(window->width(), window->height()));
        Settle();
        return window;
    }
    static void Settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    bool Visible(const char* name) {
        const auto items = FindItems(view_.get(), QString::fromLatin1(name));
        return !items.isEmpty() && items.at(0)->isVisible();
    }

    vantle::testing::TempDir dir_;
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    std::unique_ptr<BatchPageViewModel> page_;
    std::unique_ptr<QQuickItem> view_;
};

TEST_F(BatchPageViewTest, OnePanelPerActionAndTheCardsFollowTheModel) {
    QQuickWindow* window = Show();
    EXPECT_TRUE(Visible("emptyState"));
    EXPECT_FALSE(Visible("fileList"));
    EXPECT_TRUE(Visible("noStepsNote"));
    EXPECT_FALSE(Visible("savedRow"));
    const char* panels[] = {"compressPanel", "protectPanel", "removePasswordBox", "imagesPanel", "stampPanel",
                            "ocrPanel"};
    const int shown[10] = {0, 1, 2, 3, 4, 4, -1, -1, -1, 5};
    for (int action = 0; action < 10; ++action) {
        page_->SetActionIndex(action);
        Settle();
        for (int p = 0; p < 6; ++p) EXPECT_EQ(Visible(panels[p]), shown[action] == p) << action << " " << panels[p];
        EXPECT_TRUE(Visible("inputPasswordBox"));
    }
    page_->SetActionIndex(1);
    page_->SetPermissionsPassword("owner");
    page_->SetActionIndex(2);
    Settle();
    EXPECT_EQ(FindItems(view_.get(), "removePasswordBox").at(0)->property("text").toString(), "owner");

    page_->AddFiles({QString::fromStdString(WriteTextPdf(dir_ / "in" / "a.pdf").string())});
    page_->SetActionIndex(6);
    page_->AddStep();
    Settle();
    EXPECT_FALSE(Visible("emptyState"));
    EXPECT_TRUE(Visible("fileList"));
    EXPECT_TRUE(Visible("stepList"));
    EXPECT_FALSE(Visible("problemLine"));
    window->grabWindow().save(QString::fromStdString((dir_ / "batch-light.png").string()));
    if (const char* keep = std::getenv("FOLVARY_SHOTS"))
        window->grabWindow().save(QString::fromLatin1(keep) + "/batch-light.png");
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
