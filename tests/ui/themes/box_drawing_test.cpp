// How styled boxes reach the screen: shadows as shared nine-patches that match one blurred image of the whole
// box, shared across boxes and sizes, and the hardware scene graph's geometry agreeing with the software
// scene graph's painting.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cmath>
#include <filesystem>

#include "core/settings/app_settings.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/support/qml_test.h"
#include "ui/themes/box_painting.h"
#include "ui/themes/box_shadow.h"
#include "ui/themes/icon_tones.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"
#include "ui/themes/v_box.h"

Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)

namespace vantle {
namespace {

namespace fs = std::filesystem;

// The largest difference of any channel between two premultiplied pixels.
int Difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// The shadows of a whole box drawn in one piece: each shadow's shape (the box moved and spread) blurred, the
// first on top, then the box cut out.
QImage WholeShadow(const std::vector<BoxShadow>& shadows, const BoxSides& radii, QSizeF box, double extent) {
    const QSize size(static_cast<int>(std::ceil(box.width() + 2 * extent)),
                     static_cast<int>(std::ceil(box.height() + 2 * extent)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF boxRect(extent, extent, box.width(), box.height());
    QPainter painter(&image);
    for (auto s = shadows.rbegin(); s != shadows.rend(); ++s) {
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        BoxSides shapeRadii = radii;
        for (double& r : shapeRadii) r = r > 0 ? r + s->Spread : 0;
        p.fillPath(RoundedBoxPath(boxRect.translated(s->OffsetX, s->OffsetY)
                                      .adjusted(-s->Spread, -s->Spread, s->Spread, s->Spread),
                                  shapeRadii),
                   s->Color);
        p.end();
        BlurImage(layer, s->Blur / 2);
        painter.drawImage(0, 0, layer);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(RoundedBoxPath(boxRect, radii), Qt::black);
    return image;
}

TEST(BoxShadowPatchTest, StretchedPiecesMatchOneImageOfTheWholeBox) {
    const BoxShadow soft{0, 8, 28, 0, QColor::fromRgba(0x2A000000)};
    const BoxShadow tight{0, 1, 3, 0, QColor::fromRgba(0x14000000)};
    struct Case {
        const char* name;
        std::vector<BoxShadow> shadows;
        BoxSides radii;
        QSizeF box;
    } cases[] = {
        {"an elevated card, stretched both ways", {soft, tight}, {12, 12, 12, 12}, {420, 360}},
        {"a control's shadow", {tight}, {6, 6, 6, 6}, {90, 32}},
        {"spread, offset up and left, one corner",
         {{-4, -6, 10, 3, QColor::fromRgba(0x80203040)}},
         {10, 0, 0, 0},
         {300, 200}},
        {"too low to stretch upright", {soft, tight}, {12, 12, 12, 12}, {300, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxShadowPatch patch(c.shadows, c.radii, c.box, 1.0);
        const QImage piecesImage = patch.MakeImage();
        EXPECT_LE(piecesImage.width(), c.box.width() + 2 * patch.Extent() + 1);
        const QImage whole = WholeShadow(c.shadows, c.radii, c.box, patch.Extent());
        QImage assembled(whole.size(), QImage::Format_ARGB32_Premultiplied);
        assembled.fill(Qt::transparent);
        {
            QPainter p(&assembled);
            p.translate(patch.Extent(), patch.Extent());
            for (const BoxShadowPatch::Piece& piece : patch.Pieces(c.box))
                p.drawImage(piece.target, piecesImage, piece.source);
        }
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x)
                worst = std::max(worst, Difference(whole.pixel(x, y), assembled.pixel(x, y)));
        }
        EXPECT_LE(worst, 1);
        // The shadow really shows just below the box.
        EXPECT_GT(
            qAlpha(whole.pixel(whole.width() / 2, static_cast<int>(patch.Extent() + c.box.height() + 2))), 0);
    }
}

class BoxDrawingTest : public testing::QmlTest {
protected:
    void SetUp() override {
        QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
        IconTones::Install();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        ThemeCatalog::Register(&ThemeResources::Application());
        UiFonts::Apply(&ThemeResources::Application(), QStringLiteral("en"));
        AppSettings settings;
        settings.Theme = ThemePreference::Light;
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
        Settle();
    }

    static void Settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }

    QImage Render(const char* body, int width = 320, int height = 240) {
        const QByteArray qml = QByteArray(R"(
import QtQuick
import QtQuick.Controls
import Vantle.Theme
ApplicationWindow {
    width: )") + QByteArray::number(width) +
                               "; height: " + QByteArray::number(height) + "\n    visible: true\n" + body +
                               "\n}\n";
        window_ = LoadText(qml);
        Settle();
        QImage image = Grab(window_);
        Settle();
        return Grab(window_).convertToFormat(QImage::Format_RGB32);
    }

    QObject* window_ = nullptr;
};

// Sides without a border show none of its colour, also where they meet in a rounded corner: a left accent
// border (a callout's frame) on a box as light as what lies around it, and a corner mask over the same box.
TEST(BoxPaintTest, ACornerBetweenSidesWithoutABorderShowsNoneOfTheBorderColour) {
    const QColor ground("#F2F4F8");
    BoxLook accent;
    accent.rect = QRectF(10.5, 10.5, 100, 40);
    accent.radii = {6, 6, 6, 6};
    accent.thickness = {3, 0, 0, 0};
    accent.fill = ground;
    accent.border = QColor("#0A5CD6");
    BoxLook mask = accent;
    mask.backdrop = ground;
    for (const BoxLook& look : {accent, mask}) {
        QImage image(130, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        QPainter painter(&image);
        PaintBox(painter, PrepareBoxPaint(look));
        painter.end();
        // The right half holds the two corners without a border: every pixel there is the ground.
        int off = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 60; x < image.width(); ++x)
                if (Difference(image.pixel(x, y), ground.rgba()) > 1) ++off;
        }
        EXPECT_EQ(off, 0) << (look.backdrop ? "corner mask" : "accent border");
    }
}

TEST_F(BoxDrawingTest, ShadowImagesAreSharedByEveryBoxOfEverySize) {
    // Twelve sizes (all large enough to stretch), two shadows each, and a window resized under them.
    const char* cards = R"(
    Flow {
        anchors.fill: parent; anchors.margins: 30; spacing: 40
        Repeater {
            model: 12
            VBox { VStyle.classes: ["card", "elevated"]; width: parent.width / 3 + (index % 4) * 7; height: 140 + index * 3 }
        }
    })";
    const int before = BoxShadowCache::ImagesMade();
    Render(cards, 900, 1200);
    const int made = BoxShadowCache::ImagesMade() - before;
    EXPECT_EQ(made, 1);  // one image for the shadow list of them all
    auto* window = qobject_cast<QQuickWindow*>(window_);
    ASSERT_NE(window, nullptr);
    for (int width : {700, 1000, 800}) {
        window->resize(width, 1200);
        Settle();
        Grab(window_);
    }
    EXPECT_EQ(BoxShadowCache::ImagesMade() - before, made);
}

// The scene both scene graphs draw: a shadowed card, a translucent box, a clipped canvas with content in its
// rounded corner, thin and per-side borders.
const char* kScene = R"(
    color: "#F3F4F7"
    VBox { VStyle.classes: ["card", "elevated"]; x: 20; y: 20; width: 120; height: 90 }
    VBox { x: 170; y: 20; width: 40; height: 180; background: "#D63B3B"; opacity: 0.55 }
    VBox {
        VStyle.classes: ["canvas"]; x: 20; y: 130; width: 120; height: 90
        Rectangle { color: "#FF00FF" }
    }
    VBox { x: 230; y: 20; width: 70; height: 50; background: "#FFFFFF"; borderBrush: "#202020"; borderThickness: 1; cornerRadius: 6 }
    VBox { x: 230; y: 90; width: 70; height: 50; background: "#E0F0FF"; borderBrush: "#2050A0"; borderThickness: [3, 0, 1, 5] }
)";

TEST_F(BoxDrawingTest, TheHardwareSceneGraphDrawsWhatTheSoftwareOnePaints) {
    const QByteArray output = qgetenv("FOLVARY_TEST_GRAB_TO");
    if (!output.isEmpty()) {
        // The run inside the X server: draw with the hardware scene graph and hand the picture back.
        const QImage drawn = Render(kScene);
        auto* window = qobject_cast<QQuickWindow*>(window_);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        ASSERT_TRUE(drawn.save(QString::fromLocal8Bit(output)));
        return;
    }
    const QImage painted = Render(kScene);
    testing::TempDir dir;
    const fs::path picture = dir.Path() / "hardware.png";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const auto run =
        testing::RunTool({"xvfb-run", "-a", "-s", "-screen 0 640x480x24 -nolisten tcp", self,
                          "--gtest_filter=BoxDrawingTest.TheHardwareSceneGraphDrawsWhatTheSoftwareOnePaints"},
                         {{"QT_QPA_PLATFORM", "xcb"},
                          {"FOLVARY_TEST_SCENE_GRAPH", "default"},
                          {"FOLVARY_TEST_GRAB_TO", picture.string()}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const QImage drawn =
        QImage(QString::fromStdString(picture.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), painted.size());

    // Edges are antialiased each in its own way; everything else is the same colour.
    int edges = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x)
            if (Difference(painted.pixel(x, y), drawn.pixel(x, y)) > 6) ++edges;
    }
    EXPECT_LT(edges, painted.width() * painted.height() / 50) << "pixels that differ";
    // Inside each box, on its borders and in its shadow: the same colours (overlapping triangles would show
    // in the translucent box).
    const QPoint probes[] = {{80, 60},   {20, 60},  {80, 114},  {80, 122},  {175, 40}, {190, 100}, {205, 190},
                             {100, 180}, {21, 131}, {20, 180},  {139, 180}, {265, 45}, {230, 45},  {265, 20},
                             {231, 110}, {265, 90}, {265, 137}, {299, 110}, {265, 110}};
    for (const QPoint& probe : probes) {
        EXPECT_LE(Difference(painted.pixel(probe), drawn.pixel(probe)), 6)
            << probe.x() << "," << probe.y() << ": " << QColor(painted.pixel(probe)).name().toStdString()
            << " / " << QColor(drawn.pixel(probe)).name().toStdString();
    }
}

}  // namespace
}  // namespace vantle
