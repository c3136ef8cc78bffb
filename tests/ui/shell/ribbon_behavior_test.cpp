// The adaptive ribbon on screen: a ribbon of fixed width whose three groups compact one per layout pass,
// last first, and get their labels back in the reverse order once they fit.
#include "ui/shell/ribbon_behavior.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "localization/localizer.h"
#include "ui/support/qml_test.h"
#include "ui/themes/icon_tones.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/v_style.h"

Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)

namespace vantle {
namespace {

class RibbonBehaviorTest : public testing::QmlTest {
protected:
    void SetUp() override {
        previous_ = Localizer::Current();
        localizer_ = std::make_shared<Localizer>();
        const StringTable tables[] = {StringTable::Parse("en", R"({"x": "x"})"),
                                      StringTable::Parse("de", R"({"x": "x"})")};
        localizer_->AddTables(tables);
        localizer_->SetCulture("en");
        Localizer::SetCurrent(localizer_);
        QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
        IconTones::Install();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        ThemeCatalog::Register(&ThemeResources::Application());
    }

    void TearDown() override {
        QmlTest::TearDown();
        Localizer::SetCurrent(previous_);
    }

    // Three groups: "first" and "second" hold small commands, "large" only large ones and sits between them.
    QQuickWindow* ShowRibbon(const char* extra = "") {
        QByteArray qml = QByteArray(R"(
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.UI
ApplicationWindow {
    width: 900; height: 300
    visible: true
    property real ribbonWidth: 900
    component Small: Button { VStyle.classes: ["ribbon-small"]; icon.name: "Icon.Star" }
    component Group: VBox { VStyle.classes: ["ribbon-group"] }
    TabBar {
        id: ribbon
        objectName: "ribbon"
        width: ribbonWidth
        VStyle.classes: ["ribbon"]
        RibbonBehavior.isAdaptive: true
        TabButton { text: "Home" }
        selectedContent: Flickable {
            objectName: "viewer"
            width: ribbon.availableWidth
            implicitHeight: 100
            contentWidth: row.implicitWidth
            Row {
                id: row
                Group {
                    objectName: "first"
                    Column {
                        Small { objectName: "own"; text: "Rotate pages"; ToolTip.text: "Own tip" }
                        Small { objectName: "plain"; text: "Delete pages" }
                    }
                }
                Group {
                    objectName: "large"
                    Button { text: "Insert"; icon.name: "Icon.FileDocument"; VStyle.classes: ["ribbon-large"] }
                }
                Group {
                    objectName: "second"
                    Column {
                        Small { objectName: "last"; text: "Extract selected pages" }
                        Small { text: "Split the document" }
                    }
                }
            }
        }
    }
)") + extra + "\n}\n";
        auto* window = qobject_cast<QQuickWindow*>(LoadText(qml));
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        window_ = window;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        Settle();
        return window;
    }

    // Lets queued steps, style resolutions and layout passes run: positioners lay out when the window
    // polishes before a frame, so each round asks for a frame and waits for it.
    void Settle() {
        for (int round = 0; round < 8; ++round) {
            for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
            if (!window_) continue;
            QSignalSpy frame(window_, &QQuickWindow::frameSwapped);
            window_->update();
            EXPECT_TRUE(frame.wait(5000));
        }
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }

    template <typename T = QQuickItem>
    static T* Find(QObject* root, const char* name) {
        T* item = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }

    static bool Compact(QObject* root, const char* group) {
        return VStyle::Of(Find<QObject>(root, group))->hasClass(QStringLiteral("compact"));
    }

    static double ContentWidth(QObject* root) {
        return Find(root, "viewer")->property("contentWidth").toDouble();
    }

    std::shared_ptr<Localizer> previous_;
    std::shared_ptr<Localizer> localizer_;
    QPointer<QQuickWindow> window_;
};

TEST_F(RibbonBehaviorTest, NarrowingCompactsFromTheLastGroupOnePerPassAndWideningRestoresInReverse) {
    QQuickWindow* window = ShowRibbon();
    ASSERT_NE(window, nullptr);
    auto* ribbon = Find(window, "ribbon");
    auto* behavior =
        qobject_cast<RibbonBehavior*>(qmlAttachedPropertiesObject<RibbonBehavior>(ribbon, false));
    ASSERT_NE(behavior, nullptr);
    EXPECT_TRUE(RibbonBehavior::GetIsAdaptive(ribbon));
    const double full = ContentWidth(window);
    ASSERT_GT(full, 100);
    EXPECT_FALSE(Compact(window, "first"));
    EXPECT_FALSE(Compact(window, "second"));

    // Measure each group's saving by compacting it on its own at a width just below the full content.
    window->setProperty("ribbonWidth", full - 4);
    Settle();
    EXPECT_TRUE(Compact(window, "second"));
    EXPECT_FALSE(Compact(window, "first"));
    const double afterOne = ContentWidth(window);
    ASSERT_LT(afterOne, full - 4);

    // Too narrow for both: the second-to-last follows on the next pass; the large-only group never does.
    window->setProperty("ribbonWidth", afterOne - 40);
    Settle();
    EXPECT_TRUE(Compact(window, "first"));
    EXPECT_TRUE(Compact(window, "second"));
    EXPECT_FALSE(Compact(window, "large"));
    const double afterTwo = ContentWidth(window);
    ASSERT_LT(afterTwo, afterOne);

    // Widening by less than the first group's saving restores nothing.
    window->setProperty("ribbonWidth", afterOne - 2);
    Settle();
    EXPECT_TRUE(Compact(window, "first"));
    EXPECT_TRUE(Compact(window, "second"));
    // Enough for it: the group compacted last comes back first, and only it.
    window->setProperty("ribbonWidth", afterOne);
    Settle();
    EXPECT_FALSE(Compact(window, "first"));
    EXPECT_TRUE(Compact(window, "second"));
    window->setProperty("ribbonWidth", full);
    Settle();
    EXPECT_FALSE(Compact(window, "second"));
    EXPECT_DOUBLE_EQ(ContentWidth(window), full);
}

TEST_F(RibbonBehaviorTest, StepsCompactOneGroupPerPass) {
    QQuickWindow* window = ShowRibbon();
    ASSERT_NE(window, nullptr);
    auto* ribbon = Find(window, "ribbon");
    auto* behavior =
        qobject_cast<RibbonBehavior*>(qmlAttachedPropertiesObject<RibbonBehavior>(ribbon, false));
    ASSERT_NE(behavior, nullptr);
    // Far too narrow for everything, stepped by hand: one class change per step.
    RibbonBehavior::SetIsAdaptive(ribbon, false);
    window->setProperty("ribbonWidth", 60);
    Settle();
    RibbonBehavior::SetIsAdaptive(ribbon, true);
    behavior->update();  // takes the culture in
    behavior->update();
    EXPECT_TRUE(Compact(window, "second"));
    EXPECT_FALSE(Compact(window, "first"));
    behavior->update();
    EXPECT_TRUE(Compact(window, "first"));
    behavior->update();
    EXPECT_FALSE(Compact(window, "large"));
}

TEST_F(RibbonBehaviorTest, CollapsedOrHiddenRibbonsAreLeftAlone) {
    struct Case {
        const char* name;
        const char* change;
    } cases[] = {{"collapsed", "classes"}, {"hidden", "visible"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickWindow* window = ShowRibbon();
        ASSERT_NE(window, nullptr);
        auto* ribbon = Find(window, "ribbon");
        if (std::string(c.change) == "classes")
            VStyle::Of(ribbon)->SetClasses({QStringLiteral("ribbon"), QStringLiteral("collapsed")});
        else
            ribbon->setVisible(false);
        Settle();
        window->setProperty("ribbonWidth", 60);
        Settle();
        EXPECT_FALSE(Compact(window, "first"));
        EXPECT_FALSE(Compact(window, "second"));
    }
}

TEST_F(RibbonBehaviorTest, ALanguageSwitchResetsTheCompactionAndTheFirstPassOnlyResets) {
    QQuickWindow* window = ShowRibbon();
    ASSERT_NE(window, nullptr);
    auto* ribbon = Find(window, "ribbon");
    window->setProperty("ribbonWidth", 60);
    Settle();
    ASSERT_TRUE(Compact(window, "first"));

    // Switched off the classes stay; switched on again, the first step only resets them.
    RibbonBehavior::SetIsAdaptive(ribbon, false);
    RibbonBehavior::SetIsAdaptive(ribbon, true);
    auto* behavior =
        qobject_cast<RibbonBehavior*>(qmlAttachedPropertiesObject<RibbonBehavior>(ribbon, false));
    behavior->update();
    EXPECT_FALSE(Compact(window, "first"));
    EXPECT_FALSE(Compact(window, "second"));
    Settle();
    EXPECT_TRUE(Compact(window, "first"));

    // A language switch starts again from the full groups (and compacts anew, as the ribbon is still narrow).
    localizer_->SetCulture("de");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Compact(window, "first"));
    EXPECT_FALSE(Compact(window, "second"));
    Settle();
    EXPECT_TRUE(Compact(window, "second"));
}

TEST_F(RibbonBehaviorTest, CompactCommandsShowTheirLabelAsTooltipAndKeepTheirOwn) {
    QQuickWindow* window = ShowRibbon();
    ASSERT_NE(window, nullptr);
    window->setProperty("ribbonWidth", 60);
    Settle();
    auto tip = [&](const char* name) {
        QQuickItem* button = Find(window, name);
        return QQmlProperty(button, QStringLiteral("ToolTip.text"), qmlContext(button)).read().toString();
    };
    EXPECT_EQ(tip("own"), QStringLiteral("Own tip"));
    EXPECT_EQ(tip("plain"), QStringLiteral("Delete pages"));
    EXPECT_EQ(tip("last"), QStringLiteral("Extract selected pages"));
    // The tooltip follows the label, and stays once the group is restored.
    Find(window, "plain")->setProperty("text", QStringLiteral("Remove pages"));
    EXPECT_EQ(tip("plain"), QStringLiteral("Remove pages"));
    window->setProperty("ribbonWidth", 900);
    Settle();
    EXPECT_FALSE(Compact(window, "first"));
    EXPECT_EQ(tip("plain"), QStringLiteral("Remove pages"));
}

}  // namespace
}  // namespace vantle
