/*
 * Checks how view models are matched to QML views and how the content host shows them. A test
 * fills a registry with view model types and view URLs, loads a host, gives it the registry and
 * then changes the host's viewModel property; the item the host builds in response is what gets
 * inspected. The view models need a live context, so the fixture adds one to the QML engine of its
 * base class.
 */
#include "ui/shell/view_registry.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include "support/temp_dir.h"
#include "ui/pages/platform_pages.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"

namespace vantle {
namespace {

// Joins an application context to the QML fixture. The base class owns the loaded hosts and turns
// QML warnings into test failures, so a broken binding in a view fails these tests as well.
class ViewRegistryTest : public testing::QmlTest {
protected:
    void SetUp() override {
        // The style has to be chosen before the base class creates the engine and before controls
        // are loaded.
        UseProgramStyle();
        QmlTest::SetUp();
        // A skip in the base class returns from its own SetUp only, so this one has to stop by
        // itself. The context then stays null, which TearDown allows for.
        if (IsSkipped()) return;
        context_ = VantleContext::Create(std::make_shared<testing::TestModule>(), dir_.Path().string());
    }
    void TearDown() override {
        if (context_) context_->Dispose();
        QmlTest::TearDown();
    }

    // A view that names itself and shows the title of the view model it was handed.
    QUrl View(const std::string& name) {
        const auto path = dir_ / (name + ".qml");
        // The required property forces the host to hand over the view model when it creates the
        // view; without it, creation fails. The `shown` binding then proves that the view can read
        // from it.
        testing::WriteFile(path,
                           "import QtQuick\nItem {\n    required property QtObject viewModel\n"
                           "    objectName: \"" +
                               name + "\"\n    property string shown: viewModel.title\n}\n");
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }

    // Gives a host that has its registry but no view model yet. The base class owns it and
    // destroys it in TearDown, so callers must not delete it.
    QObject* Host(ViewRegistry& registry) {
        QObject* host = LoadText("import QtQuick\nimport Vantle.UI\nContentHost {}\n");
        if (host) host->setProperty("registry", QVariant::fromValue<QObject*>(&registry));
        return host;
    }
    static QQuickItem* Item(QObject* host) { return host->property("item").value<QQuickItem*>(); }

    testing::TempDir dir_;
    std::unique_ptr<VantleContext> context_;
};

TEST_F(ViewRegistryTest, TheLoaderShowsTheMostDerivedRegisteredView) {
    ViewRegistry registry;
    // The jobs page gets no registration of its own, so it has to fall back to this one for its
    // base class.
    registry.Register<PageViewModel>(View("pageView"));
    registry.Register<SettingsPageViewModel>(View("firstSettingsView"));
    registry.Register<SettingsPageViewModel>(View("settingsView"));  // the last registration wins

    JobsPageViewModel jobs(*context_);
    SettingsPageViewModel settings(*context_);
    // Has no page class among its bases, so none of the registrations above fits it.
    NotificationItem other(NotificationSeverity::Info, "t", "m");
    EXPECT_TRUE(registry.match(&jobs));
    EXPECT_FALSE(registry.match(&other));
    EXPECT_FALSE(registry.match(nullptr));

    QObject* host = Host(registry);
    ASSERT_NE(host, nullptr);
    // A registry alone shows nothing; the first view is built when a view model is set.
    EXPECT_EQ(Item(host), nullptr);

    host->setProperty("viewModel", QVariant::fromValue<QObject*>(&jobs));
    QQuickItem* first = Item(host);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "pageView") << "a base-class registration serves a derived view model";
    EXPECT_EQ(first->property("viewModel").value<QObject*>(), &jobs);
    EXPECT_EQ(first->property("shown").toString(), jobs.Title());

    host->setProperty("viewModel", QVariant::fromValue<QObject*>(&settings));
    ASSERT_NE(Item(host), nullptr);
    // Both the base class and the exact class are registered here. The exact one wins although the
    // base came first, and of its two views the later one is used.
    EXPECT_EQ(Item(host)->objectName(), "settingsView");

    // Given the same view model anew, the host builds a new view.
    host->setProperty("viewModel", QVariant::fromValue<QObject*>(&jobs));
    QQuickItem* again = Item(host);
    ASSERT_NE(again, nullptr);
    // Setting the same pointer again would not count as a change of the property, so the rebuild
    // is asked for directly. The old item is afterwards compared by address and not read.
    QMetaObject::invokeMethod(host, "rebuild");
    ASSERT_NE(Item(host), nullptr);
    EXPECT_NE(Item(host), again) << "two builds give two items";
    EXPECT_EQ(Item(host)->objectName(), "pageView");

    host->setProperty("viewModel", QVariant::fromValue<QObject*>(&other));
    ASSERT_NE(Item(host), nullptr);
    // An unknown view model does not leave the host empty: it shows a text that names the class,
    // so the gap is visible.
    EXPECT_EQ(Item(host)->property("text").toString(), "No view registered for NotificationItem");

    // Clearing the property removes the view. It also matters for lifetime: the view models live
    // on the stack and are gone before TearDown destroys the host.
    host->setProperty("viewModel", QVariant::fromValue<QObject*>(nullptr));
    EXPECT_EQ(Item(host), nullptr);
}

TEST_F(ViewRegistryTest, ThePlatformPagesHaveTheirViews) {
    ViewRegistry registry;
    RegisterPlatformViews(registry);
    JobsPageViewModel jobs(*context_);
    SettingsPageViewModel settings(*context_);
    AboutPageViewModel about(*context_);
    QObject* host = Host(registry);
    ASSERT_NE(host, nullptr);
    // The three pointers have different types, so the list has to name the common base class.
    for (PageViewModel* page : std::initializer_list<PageViewModel*>{&jobs, &settings, &about}) {
        host->setProperty("viewModel", QVariant::fromValue<QObject*>(page));
        QQuickItem* view = Item(host);
        ASSERT_NE(view, nullptr) << page->Id().toStdString();
        // The jobs and settings pages show their title; the about page the product's name.
        auto* title = view->findChild<QObject*>(page == &about ? "productName" : "pageTitle");
        ASSERT_NE(title, nullptr);
        // The text is read from the finished view, so this covers the registration, the loading of
        // the real QML and its binding to the page.
        EXPECT_EQ(title->property("text").toString(),
                  page == &about ? QString("Folvary Test") : page->Title());
    }
    // The pages go before the host.
    host->setProperty("viewModel", QVariant::fromValue<QObject*>(nullptr));
}

}  // namespace
}  // namespace vantle
