// The Vantle style on screen: surfaces, text classes, tone icons and live theme switches, sampled from
// offscreen grabs of real QML.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickStyle>

#include "core/settings/app_settings.h"
#include "ui/support/qml_test.h"
#include "ui/themes/icon_tones.h"
#include "ui/themes/style_sheet.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"
#include "ui/themes/v_box.h"
#include "ui/themes/v_icon.h"
#include "ui/themes/v_style.h"

// The style module is a statically linked QML plugin. This macro references its plugin class, so
// the linker keeps it and the engine can load the module without a plugin library on disk.
Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)

namespace vantle {
namespace {

// Fixture for tests that load QML in the Vantle style and read it back as properties or pixels. A
// test calls Show with a QML fragment, picks items with Find, then changes a theme, class or state
// and checks again. The theme lives in the shared application resources, so SetUp puts it back to
// Light before a test body runs.
class StyleViewTest : public testing::QmlTest {
protected:
    void SetUp() override {
        // Before the first engine: the controls style is chosen once per process.
        QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
        IconTones::Install();
        QmlTest::SetUp();
        // A skip raised in the base SetUp ends just that function, so this override has to stop by
        // itself before it touches the theme resources.
        if (IsSkipped()) return;
        // This runs again for later tests in the same process. That works because a second
        // Register replaces the theme dictionaries instead of adding to them.
        ThemeCatalog::Register(&ThemeResources::Application());
        UiFonts::Apply(&ThemeResources::Application(), QStringLiteral("en"));
        ApplyTheme(ThemePreference::Light);
    }

    static void ApplyTheme(ThemePreference theme) {
        // Nothing but the theme is set here, and the colour passed below is a fallback. Light and
        // Dark bring no accent of their own, so #D63B3B becomes the accent that the appmark and
        // resizer tests expect.
        AppSettings settings;
        settings.Theme = theme;
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
        Settle();
    }

    // Queued resolutions (creation, token changes) are delivered before anything is sampled.
    static void Settle() {
        // Handling one queued event can queue another, so the queue is worked through several
        // times. The fixed count keeps the wait bounded, but a chain of follow-up events that
        // needs more rounds would be sampled too early.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }

    // Wraps the fragment in a 240 by 200 window and returns that window, not the first item in it.
    // The fragment sits directly inside ApplicationWindow, so it may set window properties as well
    // as declare children, and the x and y of its top items are the coordinates used on the
    // grabbed image. Callers check the result for null before using it.
    QObject* Show(const char* body) {
        QByteArray qml = QByteArray(R"(
import QtQuick
import QtQuick.Controls
import Vantle.Theme
ApplicationWindow {
    width: 240; height: 200
    visible: true
)") + body + "\n}\n";
        QObject* window = LoadText(qml);
        Settle();
        return window;
    }

    // Looks through the object tree below the root by objectName and by type, so an item with the
    // right name but another type counts as missing. A miss is recorded as a failure, yet null is
    // still returned, because the fatal gtest assertions cannot be used in a function that returns
    // a value. Callers that dereference the pointer need their own ASSERT.
    template <typename T = QQuickItem>
    T* Find(QObject* root, const char* name) {
        T* item = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }

    // Events are drained first, so that property changes made since the last settle have reached
    // the scene before it is grabbed.
    QImage GrabSettled(QObject* window) {
        Settle();
        return Grab(window);
    }
};

// Sets the alpha byte to opaque, which leaves the three colour channels to be compared. The point
// must lie inside the image.
QRgb Rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xFF000000u;
}

::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance = 2) {
    // The distance is the largest difference in a single channel, not a sum. For example, E4E6EA
    // against E3E6EC differs by 1, 0 and 2, so it passes with the default tolerance of 2. Alpha is
    // left out, which is why expected colours can be written as plain 0xRRGGBB.
    const int d =
        std::max({std::abs(qRed(actual) - qRed(expected)), std::abs(qGreen(actual) - qGreen(expected)),
                  std::abs(qBlue(actual) - qBlue(expected))});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << QColor(actual).name().toStdString() << " is not " << QColor(expected).name().toStdString();
}

TEST_F(StyleViewTest, CardFillAndBorderFollowALiveThemeSwitch) {
    // The card covers x 20 to 139 and y 20 to 119. The border samples sit near the middle of the
    // left and top edges, well away from the rounded corners, where blending would change the
    // colour.
    QObject* window = Show(R"(
    VBox { objectName: "card"; VStyle.classes: ["card"]; x: 20; y: 20; width: 120; height: 100 })");
    ASSERT_NE(window, nullptr);
    QImage light = GrabSettled(window);
    EXPECT_TRUE(Near(Rgb(light, 80, 70), 0xFFFFFF));  // fill
    EXPECT_TRUE(Near(Rgb(light, 20, 70), 0xE3E6EC));  // 1-px border, left
    EXPECT_TRUE(Near(Rgb(light, 80, 20), 0xE3E6EC));  // top
    EXPECT_TRUE(Near(Rgb(light, 21, 70), 0xFFFFFF));  // and only one pixel wide
    EXPECT_TRUE(Near(Rgb(light, 5, 5), 0xF3F4F7));    // the window behind

    auto* card = Find<VBox>(window, "card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->CornerRadius(), (BoxSides{12, 12, 12, 12}));
    EXPECT_EQ(card->Padding(), (BoxSides{18, 14, 18, 14}));

    // The window is not loaded again: the items already on screen have to pick up the dark tokens,
    // and the samples are taken at the same points as before.
    ApplyTheme(ThemePreference::Dark);
    QImage dark = GrabSettled(window);
    EXPECT_TRUE(Near(Rgb(dark, 80, 70), 0x1D2026));
    EXPECT_TRUE(Near(Rgb(dark, 20, 70), 0x2A2F37));
    EXPECT_TRUE(Near(Rgb(dark, 5, 5), 0x101216));
}

TEST_F(StyleViewTest, ElevatedDarkensBelowTheCard) {
    QObject* window = Show(R"(
    VBox { VStyle.classes: ["card", "elevated"]; x: 20; y: 20; width: 80; height: 60 }
    VBox { VStyle.classes: ["card"]; x: 130; y: 20; width: 80; height: 60 })");
    ASSERT_NE(window, nullptr);
    QImage image = GrabSettled(window);
    // Darkness is the drop in grey level against the window colour, which has a qGray of 244. A
    // result of 3 therefore means a pixel at 241, and 0 means the background is untouched.
    const QRgb background = 0xF3F4F7;
    auto darkness = [&](int x, int y) { return qGray(background) - qGray(Rgb(image, x, y)); };
    // Below the elevated card (bottom edge at y = 80): darker close by, fading out by about 28 px further
    // down.
    EXPECT_GE(darkness(60, 84), 3);
    // These samples lie 15, 20 and 45 px below the card's edge, on its vertical centre line at x =
    // 60. The middle one is compared with the sample at 4 px instead of a fixed number, so the
    // test asks for a fade without tying down its curve.
    EXPECT_GE(darkness(60, 95), 1);
    EXPECT_GT(darkness(60, 84), darkness(60, 100));
    EXPECT_EQ(darkness(60, 125), 0);
    // Above it the soft shadow is offset away; beside the plain card nothing is darker.
    EXPECT_LT(darkness(60, 16), darkness(60, 84));
    // The plain card is the control: it is sampled in the same rows, so a darkening found on the
    // left comes from the "elevated" class and not from cards in general.
    EXPECT_EQ(darkness(170, 84), 0);
    EXPECT_EQ(darkness(170, 95), 0);
}

TEST_F(StyleViewTest, CanvasHasBordersOnItsLeftAndTopOnlyAndARoundedClip) {
    // The inner Rectangle has no size, so the magenta samples also show that the box stretches its
    // content. Magenta is none of the style colours expected here, which makes content easy to
    // tell from border and window. The box covers x 20 to 139 and y 20 to 119, so 139 and 119 are
    // its last column and row.
    QObject* window = Show(R"(
    VBox {
        VStyle.classes: ["canvas"]; x: 20; y: 20; width: 120; height: 100
        Rectangle { color: "#FF00FF" }  // content reaching into every corner
    })");
    ASSERT_NE(window, nullptr);
    QImage image = GrabSettled(window);
    EXPECT_TRUE(Near(Rgb(image, 20, 70), 0xE3E6EC));   // left border
    EXPECT_TRUE(Near(Rgb(image, 80, 20), 0xE3E6EC));   // top border
    EXPECT_TRUE(Near(Rgb(image, 139, 70), 0xFF00FF));  // no right border: content up to the edge
    EXPECT_TRUE(Near(Rgb(image, 80, 119), 0xFF00FF));  // no bottom border
    EXPECT_TRUE(Near(Rgb(image, 21, 21), 0xF3F4F7));   // outside the rounded top-left corner
    EXPECT_TRUE(Near(Rgb(image, 139, 21), 0xFF00FF));  // the other corners are square
    EXPECT_TRUE(Near(Rgb(image, 141, 70), 0xF3F4F7));  // and content is clipped to the box
}

TEST_F(StyleViewTest, AButtonsBackgroundIsAVBox) {
    QObject* window = Show(R"(
    Button { objectName: "button"; text: "Save"; x: 10; y: 10 })");
    ASSERT_NE(window, nullptr);
    auto* button = Find<QQuickItem>(window, "button");
    ASSERT_NE(button, nullptr);
    // The background is reached through the control's property, as its type is known only at run
    // time. The value is null if the control has no such item.
    auto* background = button->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    // On a mismatch this prints the class that was found. The ASSERT further down then stops the
    // test before the null cast result is used.
    EXPECT_NE(qobject_cast<VBox*>(background), nullptr) << background->metaObject()->className();
    // The button gets no width in the QML, so this value comes from its implicit size: the text
    // and the space around it.
    EXPECT_GT(button->width(), 40);
    // The template's own values: the control face tokens.
    auto* face = qobject_cast<VBox*>(background);
    ASSERT_NE(face, nullptr);
    // These are exact comparisons of property values, not of pixels. QColor built from a plain RGB
    // number is opaque, so a translucent face would fail too.
    EXPECT_EQ(face->Background(), QColor(0xFFFFFF));
    EXPECT_EQ(face->BorderBrush(), QColor(0xD6DBE2));
    EXPECT_EQ(face->CornerRadius(), (BoxSides{6, 6, 6, 6}));
}

TEST_F(StyleViewTest, AViewsOwnRulesReachTemplatePartsAfterTheSheet) {
    QObject* window = Show(R"(
    Button { objectName: "tool"; text: "Tool"; VStyle.classes: ["tool"] }
    Button { objectName: "plain"; text: "Plain"; y: 40 })");
    ASSERT_NE(window, nullptr);
    // The first rule needs the "tool" class and the second matches both buttons, which lets one
    // window show a conditional and an unconditional rule side by side. Static storage keeps the
    // rules alive beyond the window that uses them.
    static const std::vector<StyleRule> rules = {
        StyleRule(1, "button.tool / template content presenter \"PART_ContentPresenter\"",
                  {{"background", style::Color(0xFF112233)}}),
        StyleRule(
            2, "button / template content presenter \"PART_ContentPresenter\"",
            {{"borderThickness", style::Thickness(3, 3, 3, 3)}, {"padding", style::Thickness(2, 2, 2, 2)}}),
    };
    // The rules are set on the window but target parts inside the buttons' templates. No events
    // are processed between this call and the checks, so the rules have to take effect before it
    // returns.
    VStyle::Of(window)->SetViewRules(rules);
    // Fetches the background anew on each call and gives null when it is not a VBox, hence the
    // ASSERT before the first dereference.
    auto face = [&](const char* name) {
        return qobject_cast<VBox*>(Find(window, name)->property("background").value<QQuickItem*>());
    };
    ASSERT_TRUE(face("tool") && face("plain"));
    // A class rule is state-dependent and outranks the template's face colour ...
    EXPECT_EQ(face("tool")->Background(), QColor(0x112233));
    EXPECT_EQ(face("plain")->Background(), QColor(0xFFFFFF));
    // ... a plain rule does not, but fills what the template leaves open.
    EXPECT_EQ(face("plain")->BorderThickness(), (BoxSides{1, 1, 1, 1}));
    // The second rule asks for a border of 3 and a padding of 2. The template already sets its
    // border to 1, so that stays, while its padding is open and becomes 2.
    EXPECT_EQ(face("plain")->Padding(), (BoxSides{2, 2, 2, 2}));
    // Without the class the first rule no longer matches, and the face must return to the
    // template's white instead of keeping the last colour applied.
    VStyle::Of(Find(window, "tool"))->removeClass("tool");
    EXPECT_EQ(face("tool")->Background(), QColor(0xFFFFFF));
}

TEST_F(StyleViewTest, TextClassesAndWindowText) {
    // The "key" label has no class of its own: its size and colour come from the "kbd" box around
    // it. The "own" label sets a colour locally but leaves its size to the "caption" class.
    QObject* window = Show(R"(
    Column {
        Label { objectName: "body"; text: "Body" }
        Label { objectName: "caption"; text: "Caption"; VStyle.classes: ["caption", "tertiary"] }
        Label { objectName: "section"; text: "SECTION"; VStyle.classes: ["section"] }
        Label { objectName: "title"; text: "Title"; VStyle.classes: ["title"] }
        Label { objectName: "own"; text: "Own"; VStyle.classes: ["caption"]; color: "#123456" }
        VBox { VStyle.classes: ["kbd"]; Label { objectName: "key"; text: "Ctrl" } }
    })");
    ASSERT_NE(window, nullptr);
    // A failed ASSERT in this lambda leaves the lambda and not the test, so the remaining labels
    // are still checked. pixelSize is -1 for a font sized in points, so the size check also
    // requires a pixel size.
    auto check = [&](const char* name, int size, QRgb color) {
        QQuickItem* label = Find(window, name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), size) << name;
        EXPECT_TRUE(Near(label->property("color").value<QColor>().rgb(), color, 0)) << name;
    };
    check("body", 13, 0x14171C);
    check("caption", 12, 0x656C76);  // caption size, tertiary colour
    check("section", 11, 0x656C76);
    check("title", 22, 0x14171C);
    check("own", 12, 0x123456);  // the view's own value wins
    check("key", 11, 0x545D6B);
    EXPECT_EQ(Find(window, "title")->property("font").value<QFont>().weight(), 600);
}

TEST_F(StyleViewTest, MonoTextStaysLeftToRightInAMirroredInterface) {
    // The alignment is written out on both labels because mirroring flips an explicit alignment,
    // while an implicit one follows the direction of the text. The plain label proves that
    // mirroring is active; without it the result for the mono label would mean nothing.
    QObject* window = Show(R"(
    Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        width: 200; height: 60
        Label { objectName: "plain"; text: "plain"; width: 200; horizontalAlignment: Text.AlignLeft }
        Label { objectName: "mono"; text: "mono"; width: 200; horizontalAlignment: Text.AlignLeft; VStyle.classes: ["mono"] }
    })");
    ASSERT_NE(window, nullptr);
    QQuickItem* plain = Find(window, "plain");
    QQuickItem* mono = Find(window, "mono");
    ASSERT_TRUE(plain && mono);
    EXPECT_EQ(plain->property("effectiveHorizontalAlignment").toInt(), Qt::AlignRight);
    EXPECT_EQ(mono->property("effectiveHorizontalAlignment").toInt(), Qt::AlignLeft);
    VStyle::Of(mono)->removeClass("mono");
    // Taking the class away has to lift its hold on mirroring as well, so the label falls back to
    // the inherited setting and turns right-aligned.
    EXPECT_EQ(mono->property("effectiveHorizontalAlignment").toInt(), Qt::AlignRight);
}

TEST_F(StyleViewTest, ToneIconsAndTheAppmark) {
    // None of the icons is given a class or a colour. The tone class checked below is derived from
    // the icon's key, and "Icon.Menu" serves as the key without a tone.
    QObject* window = Show(R"(
    VIcon { objectName: "stop"; icon: "Icon.Stop"; x: 0; y: 0; width: 48; height: 48 }
    VBox {
        x: 60; y: 0
        VStyle.classes: ["appmark"]
        VIcon { objectName: "marked"; icon: "Icon.Delete" }
    }
    VIcon { objectName: "plain"; icon: "Icon.Menu"; x: 100; y: 0; width: 48; height: 48 })");
    ASSERT_NE(window, nullptr);
    auto* stop = Find<VIcon>(window, "stop");
    auto* marked = Find<VIcon>(window, "marked");
    auto* plain = Find<VIcon>(window, "plain");
    ASSERT_TRUE(stop && marked && plain);
    EXPECT_EQ(VStyle::Of(stop)->Classes(), QStringList{"tone-red"});
    EXPECT_EQ(VStyle::Of(marked)->Classes(), QStringList{"tone-red"});
    EXPECT_TRUE(Near(stop->Color().rgb(), 0xDC2626, 0));
    EXPECT_TRUE(Near(marked->Color().rgb(), 0xFFFFFF, 0));  // the appmark's rule comes later than the tones
    // The QML sets no size on this icon, so the width of 14 comes from the appmark's rule.
    EXPECT_EQ(marked->width(), 14);
    EXPECT_TRUE(Near(plain->Color().rgb(), 0x14171C, 0));  // no tone: the window's text colour
    QImage image = GrabSettled(window);
    // The icon is drawn at 48 px from a 24-unit box, a scale of 2, so the square covers pixels 12
    // to 36. The point at 24 is inside it and the point at 8 is outside.
    EXPECT_TRUE(Near(Rgb(image, 24, 24), 0xDC2626));  // Icon.Stop fills (6,6)-(18,18) of its box
    EXPECT_TRUE(Near(Rgb(image, 8, 24), 0xF3F4F7));
    // This point may fall on the white glyph or on the accent fill around it, and edges are
    // blended, so either colour is accepted with a wide tolerance.
    EXPECT_TRUE(Near(Rgb(image, 73, 13), 0xFFFFFF, 40) || Near(Rgb(image, 73, 13), 0xD63B3B, 40));

    ApplyTheme(ThemePreference::Dark);
    EXPECT_TRUE(Near(stop->Color().rgb(), 0xF87171, 0));
}

TEST_F(StyleViewTest, BackdropSwitchesWindowAndChromeAndBack) {
    // The objectName belongs to the window itself, because the fragment is placed directly in its
    // body. The "backdrop" class is also set on the window, yet it has to change the chrome box
    // below it.
    QObject* window = Show(R"(
    objectName: "root"
    VBox { objectName: "chrome"; VStyle.classes: ["chrome"]; width: 240; height: 40 })");
    ASSERT_NE(window, nullptr);
    auto* chrome = Find<VBox>(window, "chrome");
    ASSERT_NE(chrome, nullptr);
    VStyle* windowStyle = VStyle::Of(window);
    auto windowColor = [&] { return window->property("color").value<QColor>(); };
    EXPECT_EQ(windowColor(), QColor(0xF3F4F7));
    EXPECT_EQ(chrome->Background(), QColor(0xEEF0F4));
    windowStyle->addClass("backdrop");
    EXPECT_EQ(windowColor().alpha(), 0);
    // The chrome keeps its colour and only its alpha drops to 0x99, which is 153 of 255 or 0.6.
    // The window's colour goes fully transparent, so just the alpha is checked there.
    EXPECT_EQ(chrome->Background(), QColor::fromRgba(0x99EEF0F4));
    // Both values must come back exactly. They are read without draining events, so class changes
    // have to be resolved at once.
    windowStyle->removeClass("backdrop");
    EXPECT_EQ(windowColor(), QColor(0xF3F4F7));
    EXPECT_EQ(chrome->Background(), QColor(0xEEF0F4));
}

TEST_F(StyleViewTest, ResizerHighlightAndLocalValues) {
    QObject* window = Show(R"(
    VBox { objectName: "resizer"; VStyle.classes: ["resizer"]; width: 6; height: 100 }
    VBox { objectName: "own"; VStyle.classes: ["card"]; background: "#00FF00"; y: 100; width: 50; height: 50 }
    VBox { objectName: "statusbar"; VStyle.classes: ["statusbar"]; y: 160; width: 100 })");
    ASSERT_NE(window, nullptr);
    auto* resizer = Find<VBox>(window, "resizer");
    auto* own = Find<VBox>(window, "own");
    auto* statusbar = Find<VBox>(window, "statusbar");
    ASSERT_TRUE(resizer && own && statusbar);
    EXPECT_EQ(resizer->Background().alpha(), 0);
    EXPECT_EQ(resizer->cursor().shape(), Qt::SizeHorCursor);
    // Hover is set on the style directly, so the test needs no pointer events and does not depend
    // on where the mouse is.
    VStyle::Of(resizer)->SetHovered(true);
    EXPECT_EQ(resizer->Background(), QColor(0xD63B3B));  // the product's accent
    EXPECT_DOUBLE_EQ(resizer->opacity(), 0.55);
    VStyle::Of(resizer)->addClass("dragging");
    // "dragging" is added before hover ends, so the highlight is held by one condition or the
    // other throughout. It goes away once both are gone, which the next steps check.
    VStyle::Of(resizer)->SetHovered(false);
    EXPECT_DOUBLE_EQ(resizer->opacity(), 0.55);
    VStyle::Of(resizer)->removeClass("dragging");
    EXPECT_EQ(resizer->Background().alpha(), 0);
    EXPECT_DOUBLE_EQ(resizer->opacity(), 1.0);

    EXPECT_EQ(own->Background(), QColor(0x00FF00));   // the view's value wins
    EXPECT_EQ(own->BorderBrush(), QColor(0xE3E6EC));  // the rest still comes from the style
    // The box has a width but no height in the QML, so 28 comes from the "statusbar" class.
    EXPECT_EQ(statusbar->height(), 28);
}

}  // namespace
}  // namespace vantle
