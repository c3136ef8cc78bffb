// The controls of the Vantle style on screen, driven with QTest: button fills after their fade, the focus
// ring, option cards, ribbon sizes and secret text boxes.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QItemSelectionModel>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <memory>

#include "core/settings/app_settings.h"
#include "localization/localizer.h"
#include "ui/shell/shell_test_support.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"
#include "ui/themes/v_box.h"
#include "ui/themes/v_icon.h"
#include "ui/themes/v_style.h"

// The style module is linked statically, so its plugin has to be named here to be part of the test
// program; without it the QML import would not find the module's plugin. The macro declares a
// global symbol and therefore stands outside the namespaces.
Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)

namespace vantle {
namespace {

// Shows small QML windows built from text in each test, drives them with QTest events and compares
// what the controls hold with the theme's tokens and the resolved styles. Each test gets a new
// engine, its own Localizer and the Light theme with one fixed accent, so the expected colours do
// not depend on the test that ran before.
class ControlViewTest : public testing::QmlTest {
protected:
    // The order matters: first the Localizer, then the controls style, then the base fixture with
    // its engine, and last the theme resources, fonts and appearance. The closing Settle lets the
    // changes these steps posted arrive before a test loads its window.
    void SetUp() override {
        // The texts the controls look up, in two languages; set before the engine so its lookup follows them.
        previous_ = Localizer::Current();
        localizer_ = std::make_shared<Localizer>();
        const StringTable tables[] = {
            StringTable::Parse("en", R"({"common.increase": "Increase", "common.decrease": "Decrease"})"),
            StringTable::Parse("de",
                               R"({"common.increase": "Erh\u00f6hen", "common.decrease": "Verringern"})"),
        };
        localizer_->AddTables(tables);
        // Tests start in English. The spinner test switches the same object to "de" later, to see
        // the names change in a window that is already open.
        localizer_->SetCulture("en");
        Localizer::SetCurrent(localizer_);
        UseProgramStyle();
        QmlTest::SetUp();
        // GoogleTest runs TearDown even when set-up was skipped. Returning here leaves out just
        // the theme steps; the Localizer has been replaced by now and TearDown puts it back.
        if (IsSkipped()) return;
        ThemeCatalog::Register(&ThemeResources::Application());
        UiFonts::Apply(&ThemeResources::Application(), QStringLiteral("en"));
        AppSettings settings;
        settings.Theme = ThemePreference::Light;
        // The appearance is set again for every test, so a theme left behind by an earlier one,
        // such as HighContrast at the end of the segment test, does not carry over.
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
        Settle();
    }

    // The base goes first, while this test's Localizer is still the current one. After that the
    // previous Localizer returns, so that texts of this test do not leak into later tests of the
    // same process.
    void TearDown() override {
        QmlTest::TearDown();
        Localizer::SetCurrent(previous_);
    }

    // What was current before SetUp; kept just to be put back in TearDown.
    std::shared_ptr<Localizer> previous_;
    // Kept as a member so that a test can change the culture of the very object the controls look
    // their texts up in.
    std::shared_ptr<Localizer> localizer_;

    // Handles the events that are waiting, four times over, because handling one round can post
    // further events. It does not wait for time to pass, so a running animation is still running
    // afterwards; WaitForFade and PumpUntil are for those.
    static void Settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }

    // Wraps the body in a 320 by 240 window, loads it and waits until it is exposed, so that input
    // and grabs find a shown window. The body is pasted between the window's braces: it can hold
    // properties as well as items. On failure the result is null with a non-fatal error, which is
    // why each test asserts on the window first.
    QQuickWindow* Show(const char* body) {
        QByteArray qml = QByteArray(R"(
import QtQuick
import QtQuick.Controls
import Vantle.Theme
ApplicationWindow {
    width: 320; height: 240
    visible: true
    function token(key) { return Theme.tokens[key] }
)") + body + "\n}\n";
        // The cast also gives null when loading returned nothing, so both failures end in the one
        // check below.
        auto* window = qobject_cast<QQuickWindow*>(LoadText(qml));
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        Settle();
        return window;
    }

    // Searches the QObject tree below the root and returns the first object of that type and name.
    // A miss records a failure but returns null, because a function with a return value cannot use
    // ASSERT; callers that go on to use the item must check it. Items made by views and repeaters
    // may not be in this tree; VisualChild walks the visual tree for them.
    template <typename T = QQuickItem>
    T* Find(QObject* root, const char* name) {
        T* item = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }

    // Asks the window's own `token` function for a theme value, so the expected colour comes from
    // the same Theme object the controls use and is read afresh at each call. A value that does
    // not convert to a colour comes back as an invalid QColor.
    static QColor Token(QObject* window, const char* key) {
        QVariant value;
        // Parameters and results of an untyped QML function are QVariants, so the argument and the
        // return value have to be declared that way for the call to be matched.
        QMetaObject::invokeMethod(window, "token", Q_RETURN_ARG(QVariant, value),
                                  Q_ARG(QVariant, QString::fromLatin1(key)));
        return value.value<QColor>();
    }

    // What the styles resolve for an element: sizes are compared with it, not with copies of the sheet's
    // numbers, so a style added or moved in the sheet changes nothing here.
    static double Resolved(QObject* element, const char* property) {
        // Reads the value through the element's attached VStyle. An unset property would convert
        // to 0 and could match a zero size by chance, so its validity is checked as well.
        const QVariant value = VStyle::Of(element)->Value(property);
        EXPECT_TRUE(value.isValid()) << property;
        return value.toDouble();
    }
    static BoxSides ResolvedSides(QObject* element, const char* property) {
        BoxSides sides{};
        // The sides start as zeros and stay so if the value cannot be read, with a failure
        // recorded. In the tests index 0 is used as the left side and index 2 as the right.
        EXPECT_TRUE(ReadBoxSides(VStyle::Of(element)->Value(property), sides)) << property;
        return sides;
    }

    // The painted box behind a control, taken from its `background` property. The result is null
    // when that background is not a VBox.
    static VBox* Face(QQuickItem* button) {
        return qobject_cast<VBox*>(button->property("background").value<QQuickItem*>());
    }

    // The fade has ended when the face no longer runs it; its painted fill is then its target.
    static void WaitForFade(VBox* face) {
        // The signal is awaited only while a fade is running: once it has ended, no signal would
        // come and the wait would use up its two seconds. The assertion leaves just this function,
        // so after a timeout the calling test continues with its own checks.
        if (face->Fading()) {
            QSignalSpy ended(face, &VBox::fadingChanged);
            ASSERT_TRUE(ended.wait(2000));
        }
        EXPECT_FALSE(face->Fading());
    }
};

// The middle of the item in scene coordinates, which are the window coordinates that QTest's mouse
// functions take. The position is computed at the call, so call it again after a layout change.
QPoint Centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Background() is the colour the styles ask for and changes at once; PaintedBackground() is what
// the fade has reached. Each case goes through rest, hover, press and back to rest, and waits for
// the fade before comparing the painted colour.
TEST_F(ControlViewTest, HoverAndPressFadeThePresenterToTheStyleTokens) {
    QQuickWindow* window = Show(R"(
    Column {
        x: 20; y: 20; spacing: 12
        // Offscreen windows do not turn hover effects on by default.
        Button { objectName: "neutral"; text: "Neutral"; hoverEnabled: true }
        Button { objectName: "tool"; text: "Tool"; hoverEnabled: true; VStyle.classes: ["tool"] }
        Button { objectName: "chip"; text: "Chip"; hoverEnabled: true; VStyle.classes: ["chip"] }
    })");
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* name;
        // Null stands for a fill that is transparent at rest, which is compared as transparent
        // white (0x00FFFFFF), the same value the resolver table expects for flat buttons.
        const char* rest;
        const char* hover;
        const char* press;
    };
    for (const Case& c :
         {Case{"neutral", "Vantle.ControlBrush", "Vantle.ControlHoverBrush", "Vantle.ControlPressedBrush"},
          Case{"tool", nullptr, "Vantle.HoverBrush", "Vantle.PressedBrush"},
          // A chip pressed under the pointer keeps its hover fill: that style comes after the pressed one.
          Case{"chip", "Vantle.SurfaceAltBrush", "Vantle.AccentSubtleBrush", "Vantle.AccentSubtleBrush"}}) {
        SCOPED_TRACE(c.name);
        auto* button = Find(window, c.name);
        ASSERT_NE(button, nullptr);
        VBox* face = Face(button);
        ASSERT_NE(face, nullptr);
        const QColor rest = c.rest ? Token(window, c.rest) : QColor::fromRgba(0x00FFFFFF);
        EXPECT_EQ(face->PaintedBackground().rgba(), rest.rgba());

        QTest::mouseMove(window, Centre(button));
        Settle();
        // Checked before waiting: the target is the hover colour already while the painted fill is
        // still on its way, which the next check confirms.
        EXPECT_EQ(face->Background(), Token(window, c.hover));
        EXPECT_TRUE(face->Fading());  // the fill fades, it does not jump
        WaitForFade(face);
        EXPECT_EQ(face->PaintedBackground(), Token(window, c.hover));

        QTest::mousePress(window, Qt::LeftButton, {}, Centre(button));
        Settle();
        // For the chip the press and hover colours are the same token, so there may be no fade to
        // wait for; WaitForFade then returns at once.
        WaitForFade(face);
        EXPECT_EQ(face->PaintedBackground(), Token(window, c.press));
        QTest::mouseRelease(window, Qt::LeftButton, {}, Centre(button));
        // An empty corner of the 320 by 240 window. Moving there ends the hover, so this button
        // returns to rest and the next case does not start with the pointer over a control.
        QTest::mouseMove(window, QPoint(300, 230));
        Settle();
        WaitForFade(face);
        EXPECT_EQ(face->PaintedBackground().rgba(), rest.rgba());
    }
}

// The label of a button: the text item inside its content that shows the button's text.
QQuickItem* LabelOf(QQuickItem* button) {
    // The type is tested by class name because QQuickText has no public header. Comparing the text
    // as well passes over other text items inside the same button.
    for (QQuickItem* item : button->findChildren<QQuickItem*>()) {
        if (item->inherits("QQuickText") && item->property("text") == button->property("text")) return item;
    }
    return nullptr;
}

// How many pixels of the item's area are within a small distance of the colour.
int PixelsNear(const QImage& image, QQuickItem* item, const QColor& colour) {
    // The item's area is widened to whole logical pixels, and one image pixel is read for each, at
    // the position times the device pixel ratio, since the image is in device pixels. A pixel
    // counts when its channel differences add up to 24 or less: 8 in each of red, green and blue
    // still counts, 9 in each (27) does not.
    const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    const qreal ratio = image.devicePixelRatio();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(qRound(x * ratio), qRound(y * ratio));
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <=
                24)
                ++count;
        }
    }
    return count;
}

// Checks the label's colour twice, as a property and in the drawn pixels, since a label could
// report the right colour and still be painted in another.
TEST_F(ControlViewTest, AccentButtonLabelsTakeTheOnAccentTextAndNeutralOnesThePrimaryText) {
    QQuickWindow* window = Show(R"(
    Column {
        x: 20; y: 20; spacing: 10
        Button { objectName: "accent"; text: "Save all"; VStyle.classes: ["accent"] }
        ToggleButton { objectName: "toggle"; text: "Pin it"; checked: true; VStyle.classes: ["accent"] }
        Button { objectName: "neutral"; text: "Cancel" }
    })");
    ASSERT_NE(window, nullptr);
    const QColor onAccent = Token(window, "Vantle.OnAccentBrush");
    const QColor primary = Token(window, "Vantle.TextPrimaryBrush");
    // The pixel counts below tell something only if the two colours differ, so the test stops here
    // when the theme gives the same colour for both.
    ASSERT_NE(onAccent, primary);
    // One picture of the window serves both accent labels; nothing changes between the checks.
    QImage image = window->grabWindow();
    for (const char* name : {"accent", "toggle"}) {
        QQuickItem* label = LabelOf(Find(window, name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->property("color").value<QColor>(), onAccent) << name;
        // The glyphs are drawn in the on-accent colour and none in the window's text colour.
        EXPECT_GT(PixelsNear(image, label, onAccent), 5) << name;
        // Edges of the glyphs blend the text colour with the fill behind it, so more than five
        // matching pixels are enough above, while the primary text colour must not turn up at all.
        EXPECT_EQ(PixelsNear(image, label, primary), 0) << name;
    }
    QQuickItem* neutral = LabelOf(Find(window, "neutral"));
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(neutral->property("color").value<QColor>(), primary);
    EXPECT_TRUE(Warnings().isEmpty());
}

// Focus from a click and focus from Tab both make a button active, but the ring goes with the
// keyboard alone. The buttons start at the top edge of a clipping item, so a ring drawn inside
// that item would lose its upper edge.
TEST_F(ControlViewTest, TabShowsTheFocusRingOutsideTheControlAndAPressShowsNone) {
    QQuickWindow* window = Show(R"(
    Item {
        x: 40; y: 40; width: 200; height: 60
        clip: true
        Row {
            spacing: 10
            Button { objectName: "first"; text: "First"; focusPolicy: Qt.StrongFocus }
            Button { objectName: "second"; text: "Second"; focusPolicy: Qt.StrongFocus }
        }
    })");
    ASSERT_NE(window, nullptr);
    auto* first = Find(window, "first");
    auto* second = Find(window, "second");
    auto* ring = Find<VBox>(window, "focusRing");
    ASSERT_TRUE(first && second && ring);

    // The click comes first to give the Tab key a starting point: focus then moves from the first
    // button to the second.
    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(first));
    Settle();
    EXPECT_TRUE(first->hasActiveFocus());
    EXPECT_FALSE(ring->isVisible());

    QTest::keyClick(window, Qt::Key_Tab);
    Settle();
    ASSERT_TRUE(second->hasActiveFocus());
    ASSERT_TRUE(ring->isVisible());
    const QRectF control = second->mapRectToScene(QRectF(0, 0, second->width(), second->height()));
    const QRectF shown = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    // The ring reaches two units past the control on each side. The row starts at y 40, the edge
    // of the clipping item, so the ring starts at 38, outside it.
    EXPECT_EQ(shown, control.adjusted(-2, -2, 2, 2));
    // On the overlay, above the clipping parent: the ring's left edge is drawn.
    QImage image = window->grabWindow();
    // A point on the ring's left edge, halfway down and so away from the rounded corners. It is in
    // window coordinates and is scaled by the device pixel ratio when the image is read.
    const QPoint edge = shown.topLeft().toPoint() + QPoint(0, static_cast<int>(shown.height() / 2));
    const QColor focus = Token(window, "Vantle.FocusBrush");
    const QColor drawn =
        image.pixelColor(edge.x() * image.devicePixelRatio(), edge.y() * image.devicePixelRatio());
    EXPECT_LE(std::abs(drawn.red() - focus.red()) + std::abs(drawn.green() - focus.green()) +
                  std::abs(drawn.blue() - focus.blue()),
              12)
        << drawn.name().toStdString();

    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(first));
    Settle();
    EXPECT_FALSE(ring->isVisible());
}

// Checking the card thickens its border from 1 to 2. If nothing inside made up for the extra unit,
// the content would move by one, so its rectangle in the scene is taken before the click and must
// be the same after it.
TEST_F(ControlViewTest, CheckingAnOptionCardKeepsItsContentInPlace) {
    QQuickWindow* window = Show(R"(
    RadioButton { objectName: "option"; x: 20; y: 20; width: 200; text: "Compress images"; VStyle.classes: ["optioncard"] })");
    ASSERT_NE(window, nullptr);
    auto* option = Find(window, "option");
    auto* card = Find<VBox>(window, "card");
    auto* content = Find(window, "cardContent");
    ASSERT_TRUE(option && card && content);
    const QRectF before = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
    EXPECT_EQ(card->BorderThickness(), (BoxSides{1, 1, 1, 1}));
    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(option));
    Settle();
    ASSERT_TRUE(option->property("checked").toBool());
    EXPECT_EQ(card->BorderThickness(), (BoxSides{2, 2, 2, 2}));
    EXPECT_EQ(card->BorderBrush(), Token(window, "Vantle.AccentBrush"));
    EXPECT_EQ(content->mapRectToScene(QRectF(0, 0, content->width(), content->height())), before);
}

// Fixed sizes are compared for equality with the resolved style, minimum sizes as a lower bound,
// because a longer text may make a button wider than its minimum.
TEST_F(ControlViewTest, RibbonAndSpotSizes) {
    QQuickWindow* window = Show(R"(
    Row {
        Button { objectName: "large"; text: "Insert"; icon.name: "Icon.FileDocument"; VStyle.classes: ["ribbon-large"] }
        Button { objectName: "icon"; icon.name: "Icon.Settings"; VStyle.classes: ["icon"] }
        RadioButton { objectName: "spot"; width: 40; hoverEnabled: true; text: "hidden"; VStyle.classes: ["spot"] }
    })");
    ASSERT_NE(window, nullptr);
    auto* large = Find(window, "large");
    auto* icon = Find(window, "icon");
    auto* spot = Find(window, "spot");
    ASSERT_TRUE(large && icon && spot);
    EXPECT_EQ(large->height(), Resolved(large, "height"));
    EXPECT_GE(large->width(), Resolved(large, "minWidth"));
    EXPECT_EQ(icon->width(), Resolved(icon, "width"));
    EXPECT_EQ(icon->height(), Resolved(icon, "height"));
    auto* mark = Find<VBox>(window, "PART_Mark");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->height(), 8);  // the spot template's own bar, which no style sizes
    EXPECT_EQ(mark->Background(), Token(window, "Vantle.BorderStrongBrush"));
    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(spot));
    Settle();
    // The pointer still rests on the spot after the click, so it is both checked and hovered. The
    // accent has to win over the hover colour, as in the resolver table, where rule 61 beats rule
    // 60.
    EXPECT_EQ(mark->Background(), Token(window, "Vantle.AccentBrush"));  // checked under the pointer
}

// The class is added to and removed from a field that is already shown. Just displayText may
// change, to one bullet (U+2022) for each of the seven characters; `text` has to keep its value
// throughout, or a form would read back bullets.
TEST_F(ControlViewTest, SecretKeepsTheTextAndShowsBullets) {
    QQuickWindow* window = Show(R"(
    TextField { objectName: "field"; x: 10; y: 10; text: "hunter2" })");
    ASSERT_NE(window, nullptr);
    auto* field = Find(window, "field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("displayText").toString(), QStringLiteral("hunter2"));
    VStyle::Of(field)->addClass(QStringLiteral("secret"));
    Settle();
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("hunter2"));
    EXPECT_EQ(field->property("displayText").toString(), QString(7, QChar(0x2022)));
    VStyle::Of(field)->removeClass(QStringLiteral("secret"));
    Settle();
    EXPECT_EQ(field->property("displayText").toString(), QStringLiteral("hunter2"));
}

// A class that no rule knows, or one meant for another kind of control, must neither change the
// look nor raise a QML warning. "tool" on a radio button and "chip" on a toggle button are the
// second sort.
TEST_F(ControlViewTest, UnknownOrMisplacedClassesLeaveControlsNeutral) {
    QQuickWindow* window = Show(R"(
    Column {
        RadioButton { objectName: "odd"; text: "Odd"; VStyle.classes: ["no-such-class", "tool"] }
        ToggleButton { objectName: "toggle"; text: "Toggle"; VStyle.classes: ["chip"] }
    })");
    ASSERT_NE(window, nullptr);
    auto* odd = Find(window, "odd");
    auto* toggle = Find(window, "toggle");
    ASSERT_TRUE(odd && toggle);
    EXPECT_EQ(odd->property("look").toString(), QString());
    // "chip" is a button class: a toggle button keeps the neutral face of its template.
    EXPECT_EQ(Face(toggle)->Background(), Token(window, "Vantle.ControlBrush"));
    EXPECT_TRUE(Warnings().isEmpty());
}

// Follows the names through two kinds of change: a new culture for the spinner buttons, whose
// names are looked up texts, and a new value of the window's property for the text field, whose
// name comes from the number box around it.
TEST_F(ControlViewTest, SpinnerButtonsAndTextFieldAreNamedForAssistiveTechnology) {
    QQuickWindow* window = Show(R"(
    property string boxName: "Copies"
    NumberBox { objectName: "pages"; x: 10; y: 10; from: 1; to: 99; value: 3; Accessible.name: boxName })");
    ASSERT_NE(window, nullptr);
    // Switches Qt's accessibility support on by hand, as no assistive technology is attached to
    // the test to do so.
    QAccessible::setActive(true);
    auto name = [&](const char* objectName) {
        QAccessibleInterface* iface =
            QAccessible::queryAccessibleInterface(Find<QObject>(window, objectName));
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    EXPECT_EQ(name("PART_IncreaseButton"), QStringLiteral("Increase"));
    EXPECT_EQ(name("PART_DecreaseButton"), QStringLiteral("Decrease"));
    EXPECT_EQ(name("numberText"), QStringLiteral("Copies"));

    // The window stays open. The names must follow the new culture in the controls that exist
    // already, without loading them again.
    localizer_->SetCulture("de");
    Settle();
    EXPECT_EQ(name("PART_IncreaseButton"), QString::fromUtf8("Erh\u00f6hen"));
    EXPECT_EQ(name("PART_DecreaseButton"), QStringLiteral("Verringern"));
    // The text field follows the up-down's name.
    window->setProperty("boxName", QStringLiteral("Pages"));
    // No Settle is needed before this check: QML evaluates a binding again as soon as the property
    // it depends on changes.
    EXPECT_EQ(name("numberText"), QStringLiteral("Pages"));
}

// Six entries do not fit on one line of 220 units. Each must lie between the list's left and right
// edges, and at least one must start lower than the first.
TEST_F(ControlViewTest, ASegmentedListBoxWrapsAndNeverScrollsSideways) {
    QQuickWindow* window = Show(R"(
    ListBox {
        objectName: "list"; x: 10; y: 10; width: 220
        VStyle.classes: ["segmented"]
        currentIndex: 1
        model: ["Portrait", "Landscape", "Square", "Letter", "Legal", "Tabloid"]
    })");
    ASSERT_NE(window, nullptr);
    auto* list = Find(window, "list");
    auto* panel = Find(window, "itemsPanel");
    ASSERT_TRUE(list && panel);
    EXPECT_STREQ(panel->metaObject()->className(), "QQuickFlow");
    QList<QQuickItem*> items;
    // The panel's children can include helpers that are not entries, such as a repeater, so just
    // the item delegates are collected; the count of six then matches the model.
    for (QQuickItem* child : panel->childItems()) {
        if (child->inherits("QQuickItemDelegate")) items.append(child);
    }
    ASSERT_EQ(items.size(), 6);
    double lowest = 0;
    for (QQuickItem* item : items) {
        // Measured in the list's coordinates, not the panel's, so that a panel wider than the list
        // would be noticed.
        const QRectF r = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), list->width());  // nothing lies beyond the width: no sideways scrolling
        lowest = std::max(lowest, r.top());
    }
    EXPECT_GT(lowest, items.front()->mapRectToItem(list, QRectF()).top());  // wrapped onto a further line
    // The selected item shows the control fill, also under the pointer.
    auto* face = Face(items[1]);
    ASSERT_NE(face, nullptr);
    // Entry 1 is the current one and takes the control fill, while entry 0 stays transparent and
    // shows the tray behind it.
    EXPECT_EQ(face->Background(), Token(window, "Vantle.ControlBrush"));
    WaitForFade(face);
    EXPECT_EQ(face->PaintedBackground(), Token(window, "Vantle.ControlBrush"));
    EXPECT_EQ(Face(items[0])->Background().alpha(), 0);
    EXPECT_EQ(list->property("wraps").toBool(), true);
}

// The same control twice, with and without the "tool" class: the class removes both fill and
// border. The first button's menu is then opened to compare its surface with the menu tokens.
TEST_F(ControlViewTest, DropDownButtonsLookNeutralUnlessToolAndOpenAMenuOnTheSharedSurface) {
    QQuickWindow* window = Show(R"(
    Row {
        x: 10; y: 10
        DropDownButton { objectName: "plain"; text: "Export"; menu: [MenuItem { text: "PDF" }, MenuItem { text: "PNG" }] }
        DropDownButton { objectName: "flat"; text: "View"; VStyle.classes: ["tool"] }
    })");
    ASSERT_NE(window, nullptr);
    auto* plain = Find(window, "plain");
    auto* flat = Find(window, "flat");
    ASSERT_TRUE(plain && flat);
    EXPECT_EQ(Face(plain)->Background(), Token(window, "Vantle.ControlBrush"));
    EXPECT_EQ(Face(plain)->BorderThickness(), (BoxSides{1, 1, 1, 1}));
    EXPECT_EQ(Face(flat)->Background().alpha(), 0);
    EXPECT_EQ(Face(flat)->BorderThickness(), (BoxSides{0, 0, 0, 0}));

    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(plain));
    Settle();
    QObject* menu = Find<QObject>(window, "dropDownMenu");
    ASSERT_NE(menu, nullptr);
    // `opened` turns true when the opening transition has finished, `visible` as soon as it
    // starts. Accepting either keeps the check independent of how long the transition takes.
    EXPECT_TRUE(menu->property("opened").toBool() || menu->property("visible").toBool());
    auto* surface = qobject_cast<VBox*>(menu->property("background").value<QQuickItem*>());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Background(), Token(window, "Vantle.MenuBrush"));
    EXPECT_EQ(surface->BorderBrush(), Token(window, "Vantle.BorderBrush"));
}

// The mouse area fills the window, so the click position it hands to popup() equals the window
// position, and the menu's corner can be compared with the click directly. Choosing an item must
// run its handler once and close the menu.
TEST_F(ControlViewTest, AContextMenuOpensAtThePointerOnTheMenuSurfaceAndRunsItsItems) {
    QQuickWindow* window = Show(R"(
    property int copied: 0
    MouseArea {
        objectName: "area"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: (mouse) => menu.popup(mouse.x, mouse.y)
        ContextMenu {
            id: menu
            objectName: "contextMenu"
            MenuItem { objectName: "copy"; text: "Copy"; onTriggered: copied += 1 }
            MenuItem { text: "Paste" }
        }
    })");
    ASSERT_NE(window, nullptr);
    QObject* menu = Find<QObject>(window, "contextMenu");
    ASSERT_NE(menu, nullptr);
    // The menu is a popup, not an item, yet it has a style kind of its own that rules can match.
    EXPECT_EQ(VStyle::Of(menu)->Kind(), QStringLiteral("context menu"));

    const QPoint pointer(60, 50);
    QTest::mouseClick(window, Qt::RightButton, {}, pointer);
    Settle();
    ASSERT_TRUE(menu->property("visible").toBool());
    auto* surface = qobject_cast<VBox*>(menu->property("background").value<QQuickItem*>());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Background(), Token(window, "Vantle.MenuBrush"));
    EXPECT_EQ(surface->BorderBrush(), Token(window, "Vantle.BorderBrush"));
    // The point (60, 50) leaves room to the right and below, so the menu is not expected to be
    // moved to fit into the window.
    EXPECT_EQ(surface->mapToScene(QPointF(0, 0)).toPoint(), pointer);

    auto* copy = Find(window, "copy");
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(copy));
    Settle();
    EXPECT_EQ(window->property("copied").toInt(), 1);
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_TRUE(Warnings().isEmpty());
}

// Counts the runs of the command to tell the two parts apart: a click on the main part raises the
// count to 1 and opens nothing, a click on the drop-down part opens the menu and leaves the count
// at 1.
TEST_F(ControlViewTest, ASplitButtonRunsItsCommandFromTheMainPartAndOpensItsMenuFromTheDropDownPart) {
    QQuickWindow* window = Show(R"(
    property int runs: 0
    SplitButton {
        objectName: "split"
        x: 20; y: 20
        text: "Merge"
        onClicked: runs += 1
        menu: [MenuItem { text: "Merge as copy" }]
    })");
    ASSERT_NE(window, nullptr);
    auto* split = Find(window, "split");
    ASSERT_NE(split, nullptr);
    auto* part = split->property("dropDownPart").value<QQuickItem*>();
    auto* menu = split->property("dropDownMenu").value<QObject*>();
    ASSERT_TRUE(part && menu);
    EXPECT_EQ(Face(split)->Background(), Token(window, "Vantle.ControlBrush"));
    // The label stays clear of the drop-down part.
    EXPECT_GE(split->property("rightPadding").toReal(), part->width());

    // Twelve units from the left edge is inside the main part. The centre of the whole button is
    // avoided, as it could come near the drop-down part when the text is short.
    QTest::mouseClick(window, Qt::LeftButton, {},
                      split->mapToScene(QPointF(12, split->height() / 2)).toPoint());
    Settle();
    EXPECT_EQ(window->property("runs").toInt(), 1);
    EXPECT_FALSE(menu->property("visible").toBool());

    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(part));
    Settle();
    EXPECT_EQ(window->property("runs").toInt(), 1);
    ASSERT_TRUE(menu->property("visible").toBool());
    auto* surface = qobject_cast<VBox*>(menu->property("background").value<QQuickItem*>());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Background(), Token(window, "Vantle.MenuBrush"));
    // The menu hangs below the button: its top may not lie above the button's lower edge in the
    // scene.
    EXPECT_GE(surface->mapToScene(QPointF(0, 0)).y(), split->mapToScene(QPointF(0, split->height())).y());
    EXPECT_TRUE(Warnings().isEmpty());
}

// currentIndex 1 makes "insert" the selected tab, so it has the primary text colour and the
// semi-bold font, while "home" has the secondary colour and the normal weight.
TEST_F(ControlViewTest, RibbonTabsTakeTheRibbonLook) {
    QQuickWindow* window = Show(R"(
    TabBar {
        objectName: "ribbon"; x: 10; y: 10
        VStyle.classes: ["ribbon"]
        currentIndex: 1
        TabButton { objectName: "home"; text: "Home" }
        TabButton { objectName: "insert"; text: "Insert" }
    }
    TabBar { y: 80; TabButton { objectName: "plainTab"; text: "Plain" } })");
    ASSERT_NE(window, nullptr);
    auto* home = Find(window, "home");
    auto* insert = Find(window, "insert");
    auto* plainTab = Find(window, "plainTab");
    ASSERT_TRUE(home && insert && plainTab);
    // A lower bound, since the style sets a minimum height and the tab's content may ask for more.
    EXPECT_GE(home->height(), Resolved(home, "minHeight"));
    EXPECT_EQ(home->property("leftPadding").toDouble(), ResolvedSides(home, "padding")[0]);
    EXPECT_EQ(VStyle::Of(home)->Value("foreground").value<QColor>(),
              Token(window, "Vantle.TextSecondaryBrush"));
    EXPECT_EQ(VStyle::Of(insert)->Value("foreground").value<QColor>(),
              Token(window, "Vantle.TextPrimaryBrush"));
    EXPECT_EQ(VStyle::Of(insert)->Font().weight(), QFont::DemiBold);
    EXPECT_EQ(VStyle::Of(home)->Font().weight(), QFont::Normal);
    // Outside a ribbon the tab keeps its own padding.
    EXPECT_FALSE(VStyle::Of(plainTab)->Value("padding").isValid());
    // The tab outside the ribbon has no padding from the sheet, so its own must differ from the
    // ribbon's; equal values would suggest that the ribbon rule had reached it.
    EXPECT_NE(plainTab->property("leftPadding").toDouble(), home->property("leftPadding").toDouble());
}

// The first text item under `item` that shows `text`: the label inside a control's content.
QQuickItem* TextItem(QQuickItem* item, const QString& text) {
    // Searches the visual tree depth first and starts with the children, so a button passed in is
    // not itself taken for its label although it has the same `text`. Asking for a `font` leaves
    // out objects that merely carry such a text. Null is returned without a failure.
    for (QQuickItem* child : item->childItems()) {
        if (child->property("text").toString() == text && child->property("font").isValid()) return child;
        if (QQuickItem* found = TextItem(child, text)) return found;
    }
    return nullptr;
}

// The content is 80 high, so collapsing has to shorten the ribbon by exactly 80 and leave the tabs
// where they were. The second tab bar has the "collapsed" class without "ribbon" and must not
// react to it.
TEST_F(ControlViewTest, ACollapsedRibbonHidesTheSelectedContentAndKeepsItsTabs) {
    QQuickWindow* window = Show(R"(
    Column {
        TabBar {
            objectName: "ribbon"
            VStyle.classes: ["ribbon"]
            selectedContent: Rectangle { objectName: "body"; implicitWidth: 200; implicitHeight: 80 }
            TabButton { objectName: "home"; text: "Home" }
            TabButton { text: "Insert" }
        }
        TabBar {
            objectName: "plain"
            VStyle.classes: ["collapsed"]
            selectedContent: Rectangle { implicitWidth: 100; implicitHeight: 30 }
            TabButton { text: "Pages" }
        }
    })");
    ASSERT_NE(window, nullptr);
    auto* ribbon = Find(window, "ribbon");
    auto* plain = Find(window, "plain");
    auto* home = Find(window, "home");
    auto* body = Find(window, "body");
    ASSERT_TRUE(ribbon && plain && home && body);
    auto* host = ribbon->property("selectedContentHost").value<QQuickItem*>();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(body->isVisible());
    // The content is declared as a property of the tab bar, so it must have been placed into the
    // host; otherwise hiding the host would not hide it.
    EXPECT_EQ(body->parentItem(), host);
    // The tab's place and the ribbon's full height are recorded before the first collapse and
    // serve as the measure in both rounds.
    const QRectF tab = home->mapRectToScene(QRectF(0, 0, home->width(), home->height()));
    const qreal expanded = ribbon->height();
    // The content sits below the row of tabs.
    EXPECT_GE(body->mapToScene(QPointF(0, 0)).y(), tab.bottom());

    // The second round shows that expanding brings everything back: a height or position that
    // drifted in the first would make the comparisons with the recorded values fail.
    for (int round = 0; round < 2; ++round) {
        VStyle::Of(ribbon)->addClass(QStringLiteral("collapsed"));
        Settle();
        EXPECT_FALSE(host->isVisible());
        EXPECT_FALSE(body->isVisible());
        EXPECT_EQ(home->mapRectToScene(QRectF(0, 0, home->width(), home->height())), tab);
        EXPECT_EQ(ribbon->height(), expanded - 80);

        VStyle::Of(ribbon)->removeClass(QStringLiteral("collapsed"));
        Settle();
        EXPECT_TRUE(body->isVisible());
        EXPECT_EQ(ribbon->height(), expanded);
        EXPECT_EQ(home->mapRectToScene(QRectF(0, 0, home->width(), home->height())), tab);
    }
    // Only a ribbon collapses: a plain tab control keeps its content.
    EXPECT_TRUE(plain->property("selectedContentHost").value<QQuickItem*>()->isVisible());
    EXPECT_TRUE(Warnings().isEmpty());
}

// Reads the underline from the label's font and the pointer's shape from the window. The pointer
// goes from the link to the plain button and on to the chip and the segment, so the arrow in
// between shows that the hand is taken back as well as set.
TEST_F(ControlViewTest, LinksUnderlineOnHoverAndHandControlsShowAHandPointer) {
    QQuickWindow* window = Show(R"(
    Column {
        x: 20; y: 20; spacing: 12
        Button { objectName: "link"; text: "Open"; hoverEnabled: true; VStyle.classes: ["link"] }
        Button { objectName: "plain"; text: "Plain"; hoverEnabled: true }
        Button { objectName: "chip"; text: "Chip"; hoverEnabled: true; VStyle.classes: ["chip"] }
        RadioButton { objectName: "segment"; text: "Segment"; hoverEnabled: true; VStyle.classes: ["segment"] }
    })");
    ASSERT_NE(window, nullptr);
    auto* link = Find(window, "link");
    auto* plain = Find(window, "plain");
    ASSERT_TRUE(link && plain);
    QQuickItem* linkText = TextItem(link, QStringLiteral("Open"));
    QQuickItem* plainText = TextItem(plain, QStringLiteral("Plain"));
    ASSERT_TRUE(linkText && plainText);
    EXPECT_FALSE(linkText->property("font").value<QFont>().underline());

    QTest::mouseMove(window, Centre(link));
    Settle();
    EXPECT_TRUE(linkText->property("font").value<QFont>().underline());
    EXPECT_EQ(window->cursor().shape(), Qt::PointingHandCursor);

    // Leaving the link takes the underline away; a plain button neither underlines nor shows a hand.
    QTest::mouseMove(window, Centre(plain));
    Settle();
    EXPECT_FALSE(linkText->property("font").value<QFont>().underline());
    EXPECT_FALSE(plainText->property("font").value<QFont>().underline());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

    for (const char* name : {"chip", "segment"}) {
        SCOPED_TRACE(name);
        auto* control = Find(window, name);
        ASSERT_NE(control, nullptr);
        QTest::mouseMove(window, Centre(control));
        Settle();
        EXPECT_EQ(window->cursor().shape(), Qt::PointingHandCursor);
    }
}

// Looks inside the controls: the styles apply to the icons and texts in their content, so the
// sizes are read from those inner items. Expected numbers come from Resolved for the same inner
// item, apart from those that follow from the layout.
TEST_F(ControlViewTest, RibbonToolbarAndSectionStylesReachTheTextAndIconsInside) {
    QQuickWindow* window = Show(R"(
    Column {
        x: 10; y: 10; spacing: 6
        Button { objectName: "large"; text: "Insert picture"; icon.name: "Icon.Image"; VStyle.classes: ["ribbon-large"] }
        Button { objectName: "chip"; text: "Chip"; VStyle.classes: ["chip"] }
        Button { objectName: "small"; text: "Copy"; icon.name: "Icon.Copy"; VStyle.classes: ["ribbon-small"] }
        VBox {
            VStyle.classes: ["ribbon-group", "compact"]
            width: 200; height: 30
            Button { objectName: "compact"; text: "Cut"; icon.name: "Icon.Cut"; VStyle.classes: ["ribbon-small"] }
        }
        VBox {
            VStyle.classes: ["toolbar", "compact"]
            width: 200; height: 30
            Label { objectName: "toolbarLabel"; text: "Zoom"; VStyle.classes: ["label"] }
        }
        Label { objectName: "freeLabel"; text: "Zoom"; VStyle.classes: ["label"] }
        Button { objectName: "open"; text: "Tools"; icon.name: "Icon.ChevronDown"; VStyle.classes: ["navsection"] }
        Button {
            objectName: "collapsed"; text: "Tools"; icon.name: "ChevronDown"
            VStyle.classes: ["navsection", "collapsed"]
        }
    })");
    ASSERT_NE(window, nullptr);
    // The first icon found inside the named button, or null, also when the button itself is
    // missing. The assertions further down catch both cases.
    const auto icon = [this, window](const char* name) {
        auto* button = Find(window, name);
        return button ? button->findChild<VIcon*>() : nullptr;
    };
    const auto text = [this, window](const char* name, const char* shown) {
        auto* button = Find(window, name);
        return button ? TextItem(button, QString::fromLatin1(shown)) : nullptr;
    };
    VIcon* largeIcon = icon("large");
    VIcon* smallIcon = icon("small");
    VIcon* compactIcon = icon("compact");
    QQuickItem* largeText = text("large", "Insert picture");
    QQuickItem* smallText = text("small", "Copy");
    QQuickItem* compactText = text("compact", "Cut");
    // All six are needed by the checks that follow, which read through them without asking again.
    ASSERT_TRUE(largeIcon && smallIcon && compactIcon && largeText && smallText && compactText);

    // Large commands: an icon of their own size over text of their own size, centred and wrapped within
    // their own width.
    EXPECT_EQ(largeIcon->implicitWidth(), Resolved(largeIcon, "width"));
    EXPECT_EQ(largeText->property("font").value<QFont>().pixelSize(), Resolved(largeText, "fontSize"));
    // The style gives a greatest width: a longer text has to wrap within it and not widen the
    // button.
    EXPECT_LE(largeText->width(), Resolved(largeText, "maxWidth"));
    EXPECT_EQ(largeText->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    // Small commands: an icon of their own size beside their text; in a compact group the text goes and the
    // gap closes.
    EXPECT_EQ(smallIcon->implicitWidth(), Resolved(smallIcon, "width"));
    EXPECT_TRUE(smallText->isVisible());
    // Text without a size of its own keeps the button's.
    EXPECT_EQ(text("chip", "Chip")->property("font").value<QFont>().pixelSize(),
              Resolved(Find(window, "chip"), "fontSize"));
    EXPECT_EQ(compactIcon->implicitWidth(), Resolved(compactIcon, "width"));
    EXPECT_FALSE(compactText->isVisible());
    // An icon alone: its padding either side and nothing more.
    const BoxSides compactPadding = ResolvedSides(Find(window, "compact"), "padding");
    // With the text hidden the width must be the icon plus the left and right padding. A gap kept
    // for the hidden text would make it larger.
    EXPECT_EQ(Find(window, "compact")->implicitWidth(),
              compactIcon->implicitWidth() + compactPadding[0] + compactPadding[2]);
    // The text's parent is the layout that holds icon and text; its spacing must be 0 in a compact
    // group.
    EXPECT_EQ(compactText->parentItem()->property("spacing").toDouble(), 0);

    // A compact toolbar hides its labels; the same label elsewhere shows.
    auto* toolbarLabel = Find(window, "toolbarLabel");
    auto* freeLabel = Find(window, "freeLabel");
    ASSERT_TRUE(toolbarLabel && freeLabel);
    EXPECT_FALSE(toolbarLabel->isVisible());
    EXPECT_TRUE(freeLabel->isVisible());

    // A collapsed section turns its chevron a quarter turn back.
    VIcon* open = icon("open");
    VIcon* collapsed = icon("collapsed");
    ASSERT_TRUE(open && collapsed);
    EXPECT_EQ(open->rotation(), 0);
    // The visible effect of the transform "rotate(-90deg)" that the resolver table expects from
    // rule 120 for the same classes.
    EXPECT_EQ(collapsed->rotation(), -90);
}

// The column mirrors its children for right-to-left use. The box with the "mono" class has to stay
// left to right all the same, while the plain one takes over the mirroring it inherits.
TEST_F(ControlViewTest, TextAreasWrapShowTheirPlaceholderAndKeepMonoTextLeftToRight) {
    QQuickWindow* window = Show(R"(
    property string monoFamily: Theme.monoFont.family
    Column {
        x: 10; y: 10; spacing: 8
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        TextArea {
            objectName: "notes"; width: 160
            text: "A note long enough to run past the edge of a narrow box and onto more lines"
        }
        TextArea { objectName: "log"; width: 160; VStyle.classes: ["mono"]; placeholderText: "Nothing yet" }
    })");
    ASSERT_NE(window, nullptr);
    auto* notes = Find(window, "notes");
    auto* log = Find(window, "log");
    ASSERT_TRUE(notes && log);
    EXPECT_GT(notes->property("lineCount").toInt(), 1);
    // The long note wraps in its 160 units and makes its box taller than the empty one of the same
    // width, so the height really follows the number of lines.
    EXPECT_GT(notes->height(), log->height());

    EXPECT_EQ(log->property("font").value<QFont>().family(), window->property("monoFamily").toString());
    EXPECT_NE(notes->property("font").value<QFont>().family(), window->property("monoFamily").toString());
    QQuickItem* placeholder = TextItem(log, QStringLiteral("Nothing yet"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    // The placeholder was visible while the box was empty and must go as soon as there is text;
    // the property change takes effect at once, so nothing is awaited.
    log->setProperty("text", QStringLiteral("started"));
    EXPECT_FALSE(placeholder->isVisible());
    // Mirroring leaves the mono box alone and turns the plain one.
    EXPECT_FALSE(
        QQmlProperty(log, QStringLiteral("LayoutMirroring.enabled"), qmlContext(log)).read().toBool());
    // LayoutMirroring is an attached property, and its type name is resolved through the imports
    // of the item's own QML document. That is why the item's context is passed along. The value
    // read is the one in effect, inherited here from the column.
    EXPECT_TRUE(
        QQmlProperty(notes, QStringLiteral("LayoutMirroring.enabled"), qmlContext(notes)).read().toBool());
}

// The widths checked are implicit ones, what the popup asks for, so it does not matter that the
// window is just 320 wide. One content is over the limit, one well under it, and the third popup
// lacks the class and has no limit to meet.
TEST_F(ControlViewTest, AWideFlyoutGrowsWithItsContentUpToItsLimitOnTheMenuSurface) {
    QQuickWindow* window = Show(R"(
    Popup {
        objectName: "wide"; visible: true; VStyle.classes: ["wide"]
        contentItem: Item { implicitWidth: 1100; implicitHeight: 40 }
    }
    Popup {
        objectName: "narrowContent"; visible: true; y: 80; VStyle.classes: ["wide"]
        contentItem: Item { implicitWidth: 300; implicitHeight: 40 }
    }
    Popup {
        objectName: "plain"; visible: true; y: 160
        contentItem: Item { implicitWidth: 1000; implicitHeight: 40 }
    })");
    ASSERT_NE(window, nullptr);
    // Gives -1 for a popup that was not found, a width that none of the comparisons accept as
    // equal.
    const auto implicitWidth = [this, window](const char* name) {
        QObject* popup = Find<QObject>(window, name);
        return popup ? popup->property("implicitWidth").toDouble() : -1;
    };
    // The content's width and the popup's own padding, up to the width the styles allow.
    const auto padded = [this, window](const char* name, double content) {
        QObject* popup = Find<QObject>(window, name);
        return content + popup->property("leftPadding").toDouble() +
               popup->property("rightPadding").toDouble();
    };
    EXPECT_EQ(implicitWidth("wide"), Resolved(Find<QObject>(window, "wide"), "maxWidth"));
    // Shows that the limit really took effect: 1100 and the padding would have been wider than
    // what the popup asks for.
    EXPECT_LT(implicitWidth("wide"), padded("wide", 1100));
    EXPECT_EQ(implicitWidth("narrowContent"), padded("narrowContent", 300));
    // Without the "wide" class the full 1000 and the padding are kept, so the limit belongs to the
    // class and not to popups in general.
    EXPECT_EQ(implicitWidth("plain"), padded("plain", 1000));

    QObject* wide = Find<QObject>(window, "wide");
    ASSERT_NE(wide, nullptr);
    auto* surface = qobject_cast<VBox*>(wide->property("background").value<QQuickItem*>());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Background(), Token(window, "Vantle.MenuBrush"));
}

// The combo box takes its colours from token keys of its own (ComboBoxBackground and the like),
// not from the control brushes that the buttons use.
TEST_F(ControlViewTest, AComboBoxTakesTheToolkitComboBrushesAndPicksFromItsList) {
    QQuickWindow* window = Show(R"(
    ComboBox { objectName: "combo"; x: 10; y: 10; hoverEnabled: true; model: ["A4", "Letter", "Legal"] })");
    ASSERT_NE(window, nullptr);
    auto* combo = Find(window, "combo");
    ASSERT_NE(combo, nullptr);
    VBox* face = Face(combo);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Background(), Token(window, "ComboBoxBackground"));
    EXPECT_EQ(face->BorderBrush(), Token(window, "ComboBoxBorderBrush"));
    QTest::mouseMove(window, Centre(combo));
    Settle();
    EXPECT_EQ(face->Background(), Token(window, "ComboBoxBackgroundPointerOver"));
    EXPECT_EQ(face->BorderBrush(), Token(window, "ComboBoxBorderBrushPointerOver"));

    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(combo));
    Settle();
    QObject* popup = combo->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->property("opened").toBool() || popup->property("visible").toBool());
    auto* list = qobject_cast<VBox*>(popup->property("background").value<QQuickItem*>());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Background(), Token(window, "ComboBoxDropDownBackground"));
    // Down twice and Enter picks the third entry.
    QTest::keyClick(window, Qt::Key_Down);
    // The list opens on entry 0, "A4"; the two steps lead over "Letter" to "Legal", and Return
    // then accepts it.
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    Settle();
    EXPECT_EQ(combo->property("displayText").toString(), QStringLiteral("Legal"));
}

// Every item below `root` in the visual tree (views and repeaters do not parent their items as objects).
QList<QQuickItem*> VisualDescendants(QQuickItem* root) {
    // Lists each child followed by everything below it, then the next child; the root itself is
    // left out. Code that takes the first match therefore gets the one that comes first in this
    // order.
    QList<QQuickItem*> items;
    for (QQuickItem* child : root->childItems()) {
        items.append(child);
        items.append(VisualDescendants(child));
    }
    return items;
}

QQuickItem* VisualChild(QQuickItem* root, const QString& name) {
    // Unlike Find, it returns null without recording a failure, so callers have to check the
    // result themselves.
    for (QQuickItem* item : VisualDescendants(root)) {
        if (item->objectName() == name) return item;
    }
    return nullptr;
}

// A shown row of a tree view, by the text it shows.
QQuickItem* TreeRow(QQuickItem* tree, const QString& text) {
    // Hidden rows are skipped because the view can keep row items for reuse, and such an item may
    // still hold the text of a row no longer shown. A null result is a normal answer: the test
    // uses it to show that a child is not displayed while its parent is collapsed.
    for (QQuickItem* item : VisualDescendants(tree)) {
        if (!item->inherits("QQuickTreeViewDelegate") || !item->isVisible()) continue;
        auto* content = item->property("contentItem").value<QQuickItem*>();
        if (content && content->property("text").toString() == text) return item;
    }
    return nullptr;
}

// What QML's Accessible attached object says of an item (it lives as a child of the item).
bool AccessibleIgnored(QQuickItem* item) {
    // The attached type is not public, so it is recognised by its class name. An item without such
    // an object has nothing that marks it as ignored, and the answer is false.
    for (QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property("ignored").toBool();
    }
    return false;
}

// Works through one tree in order: collapsed, expanded by its chevron, then the colours of a child
// row at rest, hovered, selected while hovered, and selected. The two top entries and two pages
// come from a standard model.
TEST_F(ControlViewTest, TreeRowsIndentTurnTheirChevronAndTakeTheTreeItemBrushes) {
    QStandardItemModel model;
    auto* document = new QStandardItem(QStringLiteral("Document"));
    document->appendRow(new QStandardItem(QStringLiteral("Page 1")));
    document->appendRow(new QStandardItem(QStringLiteral("Page 2")));
    model.appendRow(document);
    model.appendRow(new QStandardItem(QStringLiteral("Attachments")));
    QItemSelectionModel selection(&model);
    // Both names must be known to the engine before Show: a binding evaluated without them would
    // raise a reference error, and the fixture fails a test on QML warnings.
    Engine().rootContext()->setContextProperty(QStringLiteral("outline"), &model);
    Engine().rootContext()->setContextProperty(QStringLiteral("outlineSelection"), &selection);
    QQuickWindow* window = Show(R"(
    TreeView {
        objectName: "tree"; x: 10; y: 10; width: 280; height: 200
        model: outline
        selectionModel: outlineSelection
        delegate: TreeViewDelegate { hoverEnabled: true }
    })");
    ASSERT_NE(window, nullptr);
    auto* tree = Find(window, "tree");
    ASSERT_NE(tree, nullptr);

    // Asks the view to lay out its rows now, so that they exist before they are looked up.
    QMetaObject::invokeMethod(tree, "forceLayout");
    Settle();
    QQuickItem* top = TreeRow(tree, QStringLiteral("Document"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(TreeRow(tree, QStringLiteral("Page 1")), nullptr);  // collapsed at first
    // Searched from the row, not from the window, since every row has a part of this name.
    auto* chevron = Find(top, "PART_ExpandCollapseChevron");
    auto* glyph = Find(top, "chevronGlyph");
    ASSERT_TRUE(chevron && glyph);
    EXPECT_TRUE(chevron->isVisible());
    EXPECT_DOUBLE_EQ(glyph->rotation(), 0);
    // The chevron is left to the row for assistive technology.
    EXPECT_TRUE(AccessibleIgnored(chevron));

    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(chevron));
    // The view lays out the new rows at its next polish; ask for it now rather than wait for a frame.
    QMetaObject::invokeMethod(tree, "forceLayout");
    Settle();
    // The view may hand its row items to other rows when it lays them out again: look the rows up anew.
    top = TreeRow(tree, QStringLiteral("Document"));
    ASSERT_NE(top, nullptr);
    glyph = Find(top, "chevronGlyph");
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(top->property("expanded").toBool());
    // The glyph turns from 0 to 90 degrees when the row opens; it is read from the row looked up
    // again, not from the item found earlier.
    EXPECT_DOUBLE_EQ(glyph->rotation(), 90);
    QQuickItem* child = TreeRow(tree, QStringLiteral("Page 1"));
    ASSERT_NE(child, nullptr);
    // A child's text and chevron column stand one indentation further in.
    const double indentation = top->property("indentation").toDouble();
    EXPECT_GT(indentation, 0);
    auto contentX = [](QQuickItem* row) {
        auto* content = row->property("contentItem").value<QQuickItem*>();
        return content->mapToScene(QPointF()).x();
    };
    // "Document" is at depth 0 and "Page 1" at depth 1, so the distance between their contents is
    // one indentation. The check above makes sure that this is not a comparison of zeros.
    EXPECT_DOUBLE_EQ(contentX(child) - contentX(top), indentation);
    // A tree of one column spans the view.
    EXPECT_DOUBLE_EQ(child->width(), tree->width());
    // A leaf has no chevron to show.
    EXPECT_FALSE(Find(child, "PART_ExpandCollapseChevron")->isVisible());

    // Hover and selection take the tree view item keys.
    VBox* face = Face(child);
    ASSERT_NE(face, nullptr);
    // Outside the tree, which ends at x 290 and y 210, so that no row is hovered when the colour
    // at rest is read.
    QTest::mouseMove(window, QPoint(300, 230));
    Settle();
    EXPECT_EQ(face->Background().alpha(), 0);
    QTest::mouseMove(window, Centre(child));
    Settle();
    EXPECT_EQ(face->Background(), Token(window, "TreeViewItemBackgroundPointerOver"));
    // Row 0 below row 0 of the model, which is "Page 1", the row that the pointer is on. It is
    // selected through the model's selection object and not by a click, so the press colours stay
    // out of it.
    selection.select(model.index(0, 0, model.index(0, 0)), QItemSelectionModel::Select);
    Settle();
    EXPECT_TRUE(child->property("highlighted").toBool());
    // Background() is the target colour, so the fade need not be awaited after each change of
    // state.
    EXPECT_EQ(face->Background(), Token(window, "TreeViewItemBackgroundSelectedPointerOver"));
    QTest::mouseMove(window, QPoint(300, 230));
    Settle();
    EXPECT_EQ(face->Background(), Token(window, "TreeViewItemBackgroundSelected"));
    auto* text = child->property("contentItem").value<QQuickItem*>();
    EXPECT_EQ(text->property("color").value<QColor>(), Token(window, "TreeViewItemForegroundSelected"));
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

// A plain items control is ignored by assistive technology, as rule 89 of the resolver table has
// it ("Raw"), while its buttons stay reachable. A list box is an element in its own right and must
// remain above its items.
TEST_F(ControlViewTest, APlainItemsControlIsLeftToItsItemsForAssistiveTechnologyAndAListBoxIsNot) {
    QQuickWindow* window = Show(R"(
    Column {
        x: 10; y: 10; spacing: 8
        ItemsControl {
            objectName: "items"
            model: ["One", "Two"]
            delegate: Button { required property string modelData; objectName: "item" + modelData; text: modelData }
        }
        ListBox { objectName: "list"; model: ["A", "B"] }
    })");
    ASSERT_NE(window, nullptr);
    auto* items = Find(window, "items");
    auto* list = Find(window, "list");
    ASSERT_TRUE(items && list);
    // The buttons are made by a delegate and are found through the visual tree, not among the
    // QObject children.
    QQuickItem* two = VisualChild(items, QStringLiteral("itemTwo"));
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(AccessibleIgnored(items));
    EXPECT_FALSE(AccessibleIgnored(list));
    EXPECT_GT(two->mapToItem(items, QPointF()).y(), 0);  // laid out one below the other

    // Assistive technology reaches the items with the control between them and the window skipped, and
    // reaches a list box's items through the list box.
    QAccessible::setActive(true);
    auto reachedThrough = [](QQuickItem* item, QQuickItem* container) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item);
        EXPECT_NE(node, nullptr);
        // Climbs from the item's interface towards the root and stops at the container or when
        // there is no parent left. A missing interface fails the check above and then skips the
        // loop.
        for (QAccessibleInterface* up = node ? node->parent() : nullptr; up; up = up->parent()) {
            if (up->object() == container) return true;
        }
        return false;
    };
    EXPECT_FALSE(reachedThrough(two, items));
    QQuickItem* listItem = nullptr;
    for (QQuickItem* item : VisualDescendants(list)) {
        // Keeps the last match; either of the two entries would serve.
        if (item->inherits("QQuickItemDelegate")) listItem = item;
    }
    ASSERT_NE(listItem, nullptr);
    EXPECT_TRUE(reachedThrough(listItem, list));
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

// Under the high-contrast theme a checked segment and a selected segmented item are filled like their tray;
// they are outlined in their text colour so the choice shows by more than its weight. Under Light the fills
// differ and no outline is drawn.
TEST_F(ControlViewTest, SelectedSegmentsStandOutFromTheirTrayInEveryTheme) {
    // The same window goes through both themes while it is open, so the outline must appear when
    // the theme changes and not just when the controls are created. One choice is made of radio
    // buttons in a tray, the other is a list box; they draw their outlines in different ways.
    QQuickWindow* window = Show(R"(
    Column {
        x: 10; y: 10; spacing: 8
        VBox {
            VStyle.classes: ["segmented"]
            Row {
                RadioButton { objectName: "pages"; text: "Pages"; checked: true; VStyle.classes: ["segment"] }
                RadioButton { objectName: "notes"; text: "Notes"; VStyle.classes: ["segment"] }
            }
        }
        ListBox {
            objectName: "list"; width: 260
            VStyle.classes: ["segmented"]
            currentIndex: 0
            model: ["Portrait", "Landscape"]
        }
    })");
    ASSERT_NE(window, nullptr);
    auto* pages = Find(window, "pages");
    auto* notes = Find(window, "notes");
    auto* list = Find(window, "list");
    ASSERT_TRUE(pages && notes && list);
    QList<QQuickItem*> items;
    for (QQuickItem* item : VisualDescendants(list)) {
        if (item->inherits("QQuickItemDelegate")) items.append(item);
    }
    ASSERT_EQ(items.size(), 2);
    // Radio segments draw the outline as the border of their pill, so its thickness and colour are
    // what is read below.
    auto pill = [](QQuickItem* segment) { return qobject_cast<VBox*>(VisualChild(segment, "segmentPill")); };
    // Entries of the list box have a separate item for the outline, which is shown or hidden.
    auto outline = [](QQuickItem* item) { return VisualChild(item, QStringLiteral("selectionOutline")); };
    ASSERT_TRUE(pill(pages) && pill(notes) && outline(items[0]));
    // The selected item's text is semi-bold, as its styles ask.
    auto* text = items[0]->property("contentItem").value<QQuickItem*>();
    EXPECT_EQ(text->property("font").value<QFont>().weight(), QFont::DemiBold);

    struct Case {
        ThemePreference theme;
        bool outlined;
    };
    for (const Case& c : {Case{ThemePreference::Light, false}, Case{ThemePreference::HighContrast, true}}) {
        SCOPED_TRACE(static_cast<int>(c.theme));
        AppSettings settings;
        settings.Theme = c.theme;
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
        Settle();
        // Read again for each theme, because the primary text colour changes with it and the
        // outline has to match the current one.
        const QColor text = Token(window, "Vantle.TextPrimaryBrush");
        // The left side stands for the whole border here: above zero means that an outline is
        // drawn, which is expected in the high-contrast case alone.
        EXPECT_EQ(pill(pages)->BorderThickness()[0] > 0, c.outlined);
        if (c.outlined) {
            EXPECT_EQ(pill(pages)->BorderBrush(), text);
        }
        // The segment that is not chosen has no outline in either theme, otherwise the outline
        // would not mark the choice.
        EXPECT_EQ(pill(notes)->BorderThickness()[0], 0);
        EXPECT_EQ(outline(items[0])->isVisible(), c.outlined);
        if (c.outlined) {
            EXPECT_EQ(qobject_cast<VBox*>(outline(items[0]))->BorderBrush(), text);
        }
        EXPECT_FALSE(outline(items[1])->isVisible());
    }
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

// From left to right the box holds the text, the decrease button and the increase button. The
// rectangles are compared in the box's coordinates, so that the positions can be set against each
// other and against the frame.
TEST_F(ControlViewTest, NumberBoxSpinnerButtonsAreRoomyAndLeaveTheTextItsOwnSpace) {
    QQuickWindow* window = Show(R"(
    NumberBox { objectName: "box"; x: 10; y: 10; from: 1; to: 99; value: 3 })");
    ASSERT_NE(window, nullptr);
    auto* box = Find(window, "box");
    auto* up = Find(window, "PART_IncreaseButton");
    auto* down = Find(window, "PART_DecreaseButton");
    auto* text = Find(window, "numberText");
    ASSERT_TRUE(box && up && down && text);
    auto rect = [box](QQuickItem* item) {
        return item->mapRectToItem(box, QRectF(0, 0, item->width(), item->height()));
    };
    const QRectF upRect = rect(up), downRect = rect(down), textRect = rect(text);
    for (const QRectF& r : {upRect, downRect}) {
        EXPECT_GE(r.width(), 28);
        // The buttons may be at most 8 units lower than the box; the two checks after this one
        // keep them at least one unit clear of its upper and lower edges.
        EXPECT_GE(r.height(), box->height() - 8);
        EXPECT_GE(r.top(), 1);  // inside the frame
        EXPECT_LE(r.bottom(), box->height() - 1);
    }
    EXPECT_LE(upRect.right(), box->width() - 1);
    EXPECT_LT(downRect.right(), upRect.left());    // apart, not touching
    EXPECT_LE(textRect.right(), downRect.left());  // the text never runs under the buttons
    // Each glyph sits in the middle of its button.
    for (QQuickItem* button : {up, down}) {
        // value(0) gives null for a button without children instead of reading past the end of the
        // list, and the assertion then reports it.
        QQuickItem* glyph = button->childItems().value(0);
        ASSERT_NE(glyph, nullptr);
        const QRectF g = glyph->mapRectToItem(button, QRectF(0, 0, glyph->width(), glyph->height()));
        // One unit of tolerance leaves room for rounding when the glyph's width and the button's
        // differ by an odd number.
        EXPECT_NEAR(g.center().x(), button->width() / 2, 1);
        EXPECT_EQ(glyph->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    }
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

// Switches and check boxes draw from the tokens: the control face while off, the accent while on (with the
// colour of text on the accent for the thumb and the tick); the keyboard shows the focus ring; a disabled one
// fades and does not toggle.
TEST_F(ControlViewTest, SwitchAndCheckBoxTakeTheAccentWhenOnTheFocusRingAndFadeWhenDisabled) {
    // The colours and the thumb's place are animated, so they are awaited with PumpUntil, while
    // states such as `checked` change at once and are read directly.
    QQuickWindow* window = Show(R"(
    Column {
        x: 20; y: 20
        spacing: 12
        Switch { objectName: "switch"; focusPolicy: Qt.StrongFocus }
        Switch { objectName: "labelled"; text: "Pop-up notifications" }
        CheckBox { objectName: "check"; text: "Keep a copy"; focusPolicy: Qt.StrongFocus }
        Switch { objectName: "off"; enabled: false; checked: true }
    })");
    ASSERT_NE(window, nullptr);
    auto* toggle = Find(window, "switch");
    auto* check = Find(window, "check");
    auto* disabled = Find(window, "off");
    ASSERT_TRUE(toggle && check && disabled);
    auto* track = toggle->property("indicator").value<QQuickItem*>();
    auto* box = check->property("indicator").value<QQuickItem*>();
    ASSERT_TRUE(track && box);
    auto* thumb = Find(track, "thumb");
    const QColor face = Token(window, "Vantle.ControlBrush");
    const QColor accent = Token(window, "Vantle.AccentColor");
    const QColor onAccent = Token(window, "Vantle.OnAccentBrush");
    EXPECT_EQ(track->property("color").value<QColor>(), face);
    EXPECT_EQ(track->property("border").value<QObject*>()->property("width").toInt(), 1);
    // The thumb's place while off. Waiting for it to pass this by more than 10 units shows a real
    // move and not just a start.
    const qreal offX = thumb->x();

    // The thumb moves to the trailing end and the track takes the accent; the animations settle first.
    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(toggle));
    EXPECT_TRUE(toggle->property("checked").toBool());
    // Moves the pointer away first, so that the colour compared is that of the switch at rest and
    // not of a hovered one.
    QTest::mouseMove(window, QPoint(300, 230));
    ASSERT_TRUE(testing::PumpUntil([&] { return track->property("color").value<QColor>() == accent; }));
    ASSERT_TRUE(testing::PumpUntil([&] { return thumb->x() > offX + 10; }));
    EXPECT_EQ(thumb->property("color").value<QColor>(), onAccent);
    EXPECT_EQ(toggle->width(), 48) << "a switch without text is its track with padding";

    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(check));
    EXPECT_EQ(check->property("checkState").toInt(), Qt::Checked);
    QTest::mouseMove(window, QPoint(300, 230));
    ASSERT_TRUE(testing::PumpUntil([&] { return box->property("color").value<QColor>() == accent; }));
    EXPECT_TRUE(Find(box, "tick")->isVisible());
    // The third state replaces the tick by the dash; exactly one of the two is visible.
    check->setProperty("checkState", Qt::PartiallyChecked);
    EXPECT_FALSE(Find(box, "tick")->isVisible());
    EXPECT_TRUE(Find(box, "dash")->isVisible());

    // The keyboard brings the focus ring; Space toggles.
    toggle->forceActiveFocus(Qt::TabFocusReason);
    // The focus was given with the Tab reason, which counts as coming from the keyboard; after a
    // click the ring would stay hidden.
    Settle();
    auto* ring = Find<VBox>(window, "focusRing");
    EXPECT_TRUE(ring->isVisible());
    QTest::keyClick(window, Qt::Key_Space);
    // The click above had switched it on, so Space has to switch it off.
    EXPECT_FALSE(toggle->property("checked").toBool());

    EXPECT_LT(disabled->opacity(), 0.5);
    QTest::mouseClick(window, Qt::LeftButton, {}, Centre(disabled));
    // It began checked, and the click on the disabled switch must leave it so.
    EXPECT_TRUE(disabled->property("checked").toBool());

    // Right to left, on sits at the left end.
    auto* labelled = Find(window, "labelled");
    auto* labelledTrack = labelled->property("indicator").value<QQuickItem*>();
    auto* labelledThumb = Find(labelledTrack, "thumb");
    labelled->setProperty("checked", true);
    // Left to right, on means that the thumb is in the right half of the track. This is awaited
    // before mirroring, so that the next wait sees it cross to the left half.
    ASSERT_TRUE(testing::PumpUntil([&] { return labelledThumb->x() > labelledTrack->width() / 2; }));
    // Attached properties need the item's context to be found by name, for writing as for reading.
    // The change is made on a switch that is already on, so its state stays the same and just the
    // sides are exchanged.
    QQmlProperty(labelled, "LayoutMirroring.enabled", qmlContext(labelled)).write(true);
    ASSERT_TRUE(testing::PumpUntil([&] { return labelledThumb->x() < labelledTrack->width() / 2; }));
    EXPECT_GT(labelledTrack->x(), labelled->width() / 2) << "the track goes to the right, the text to its left";
}

}  // namespace
}  // namespace vantle
