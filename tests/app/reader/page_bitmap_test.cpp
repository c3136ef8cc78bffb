// The item that shows a QImage: one texture per image, made again only for another image; a new size or fill
// mode moves the node's corners only.
#include "app/reader/page_bitmap.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTest>

namespace vantle::pdfvantle {
namespace {

QImage Filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(PageBitmap, MakesATextureOnlyWhenTheImageChanges) {
    QQuickWindow window;
    window.resize(200, 200);
    PageBitmap bitmap(window.contentItem());
    bitmap.setSize({100, 50});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto render = [&] { return window.grabWindow(); };

    render();
    EXPECT_EQ(bitmap.TexturesMade(), 0);
    const QImage red = Filled(40, 20, Qt::red);
    bitmap.SetImage(red);
    EXPECT_EQ(bitmap.implicitWidth(), 40);
    QImage shot = render();
    EXPECT_EQ(bitmap.TexturesMade(), 1);
    EXPECT_EQ(shot.pixelColor(50, 25), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(150, 150), QColor(Qt::red));

    // The same pixels again, a new size, a new fill mode: no new texture.
    bitmap.SetImage(QImage(red));
    bitmap.setSize({160, 160});
    bitmap.SetMode(PageBitmap::PreserveAspectFit);
    shot = render();
    EXPECT_EQ(bitmap.TexturesMade(), 1);
    // Fitted: a 160 x 80 band across the middle.
    EXPECT_EQ(shot.pixelColor(80, 80), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(80, 10), QColor(Qt::red));

    // However many frames follow, moved and resized, the image keeps its one texture.
    for (int frame = 0; frame < 20; ++frame) {
        bitmap.setPosition(QPointF(frame % 3, frame % 2));
        bitmap.setSize({160.0 - frame % 2, 160});
        render();
    }
    EXPECT_EQ(bitmap.TexturesMade(), 1);

    bitmap.SetImage(Filled(10, 10, Qt::blue));
    shot = render();
    EXPECT_EQ(bitmap.TexturesMade(), 2);
    EXPECT_EQ(shot.pixelColor(80, 80), QColor(Qt::blue));
    bitmap.SetImageValue(QVariant());  // what QML's null gives
    shot = render();
    EXPECT_TRUE(bitmap.Image().isNull());
    EXPECT_NE(shot.pixelColor(80, 80), QColor(Qt::blue));
}

}  // namespace
}  // namespace vantle::pdfvantle
