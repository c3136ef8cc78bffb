// The page menu in content editing over a real reader and worker, offscreen, driven by real pointer input: a
// right press selects the page's own text, picture or link under the pointer and the menu shows that
// selection's entries (and the frame around it). With FOLVARY_SHOTS set, the frame with its menu is saved for
// looking at, in the dark theme with FOLVARY_SHOTS_THEME=dark. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/reader/virtual_page_stack.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

class ReaderContentMenuTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        UseLightTheme(QStringLiteral("#D63B3B"));
        if (qEnvironmentVariable("FOLVARY_SHOTS_THEME") == QLatin1String("dark")) {
            AppSettings settings;
            settings.Theme = ThemePreference::Dark;
            ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
        }
        context_ = VantleContext::Create(module_, dir_.Path().string());
        LoadProductTexts();
        worker_ = PdfWorkerClient::Create(processes_.Starter());
        reader_ = std::make_unique<ReaderPageViewModel>(context_.get(), worker_, true);
    }
    void TearDown() override {
        view_.reset();
        reader_.reset();
        if (worker_) WaitFor(DisposeAsync(worker_));
        if (context_) context_->Dispose();
        context_.reset();
        QmlTest::TearDown();
    }

    bool Show(QSize size) {
        window_ = qobject_cast<QQuickWindow*>(LoadText("import QtQuick.Controls\nApplicationWindow {}"));
        if (!window_) return false;
        window_->resize(size);
        window_->show();
        QQmlComponent component(&Engine(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/qml/ReaderPage.qml")));
        view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(reader_.get())}})));
        EXPECT_NE(view_, nullptr) << component.errorString().toStdString();
        if (!view_) return false;
        view_->setParentItem(window_->contentItem());
        view_->setSize(QSizeF(size));
        Settle();
        return true;
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (window_) window_->grabWindow();
        }
        QCoreApplication::processEvents();
    }
    // The window point of a point of the first page in PDF points.
    QPoint PagePoint(double x, double y) {
        PdfTabViewModel* tab = reader_->SelectedDocument();
        auto* stack = view_->findChild<VirtualPageStack*>(QStringLiteral("PageItems"));
        QQuickItem* sheet = stack ? stack->SheetAt(0) : nullptr;
        EXPECT_NE(sheet, nullptr);
        return sheet ? sheet->mapToScene(tab->ToView(*tab->Page(0), x, y)).toPoint() : QPoint();
    }
    // The shown entries of the menu up to the first "Add text here", separators as "-".
    static std::vector<std::string> Head(QObject* menu) {
        std::vector<std::string> entries;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (!item || !item->isVisible() || item->height() <= 0) continue;
            const bool separator =
                QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("Separator"));
            const std::string text = separator ? "-" : item->property("text").toString().toStdString();
            if (text == "Add text here") break;
            entries.push_back(text + (separator || item->isEnabled() ? "" : " (off)"));
        }
        return entries;
    }
    void Shot(const char* name) {
        const QString folder = qEnvironmentVariable("FOLVARY_SHOTS");
        if (folder.isEmpty() || !window_) return;
        Settle();
        const QString theme = qEnvironmentVariable("FOLVARY_SHOTS_THEME", QStringLiteral("light"));
        window_->grabWindow().save(folder + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('-') + theme +
                                   QStringLiteral(".png"));
    }

    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
    std::unique_ptr<ReaderPageViewModel> reader_;
    QQuickWindow* window_ = nullptr;
    std::unique_ptr<QQuickItem> view_;
};

TEST_F(ReaderContentMenuTest, TheMenusContentEntriesFollowTheTextPictureOrLinkUnderTheRightPress) {
    ASSERT_TRUE(Show(QSize(1100, 1000)));
    PdfTabViewModel* tab =
        WaitFor(reader_->OpenPathAsync(QString::fromStdString(MakeContentPdf(dir_.Path(), "content.pdf").string()),
                                       std::nullopt, true));
    ASSERT_NE(tab, nullptr);
    tab->SetZoom(1);
    reader_->SetIsEditingContent(true);
    Settle();
    QObject* menu = view_->findChild<QObject*>(QStringLiteral("PageMenu"));
    ASSERT_NE(menu, nullptr);
    const std::string hint = "Drag to move it. This changes the page itself, not a layer on top. (off)";

    struct Case {
        const char* Name;
        double X, Y;
        std::function<bool()> Selected;
        std::vector<std::string> Head;
    };
    const Case cases[] = {
        {"text", 80, 404, [&] { return reader_->IsTextContentSelected(); },
         {"Copy (off)", "Select all on this page", "Edit text…", "Delete from the page", hint, "-"}},
        {"picture", 380, 380, [&] { return reader_->IsImageContentSelected(); },
         {"Copy (off)", "Select all on this page", "Replace picture…", "Delete from the page", hint, "-"}},
        {"link", 375, 625, [&] { return reader_->HasSelectedLink(); },
         {"Copy (off)", "Select all on this page", "Remove link", "-"}},
        {"nothing", 560, 100, [&] { return !reader_->HasSelectedItem(); }, {"Copy (off)", "Select all on this page"}},
    };
    for (const Case& c : cases) {
        const QPoint at = PagePoint(c.X, c.Y);
        QTest::mousePress(window_, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(window_, Qt::RightButton, Qt::NoModifier, at);
        ASSERT_TRUE(WaitUntil(c.Selected)) << c.Name;
        Settle();
        ASSERT_TRUE(menu->property("opened").toBool()) << c.Name;
        EXPECT_EQ(Head(menu), c.Head) << c.Name;
        EXPECT_EQ(tab->Page(0)->HasFrame(), std::string(c.Name) != "nothing") << c.Name;
        if (std::string(c.Name) == "picture") Shot("content-menu");
        QMetaObject::invokeMethod(menu, "close");
        Settle();
    }

    // The frame alone, around the word on the picture.
    const QPoint word = PagePoint(325, 343);
    QTest::mousePress(window_, Qt::RightButton, Qt::NoModifier, word);
    QTest::mouseRelease(window_, Qt::RightButton, Qt::NoModifier, word);
    ASSERT_TRUE(WaitUntil([&] { return reader_->IsTextContentSelected(); }));
    QMetaObject::invokeMethod(menu, "close");
    Shot("content-frame");

    // Outside content editing the same press selects no content.
    reader_->SetIsEditingContent(false);
    const QPoint picture = PagePoint(380, 380);
    QTest::mousePress(window_, Qt::RightButton, Qt::NoModifier, picture);
    QTest::mouseRelease(window_, Qt::RightButton, Qt::NoModifier, picture);
    Settle();
    EXPECT_FALSE(reader_->HasSelectedContent());
    QMetaObject::invokeMethod(menu, "close");
    Settle();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
