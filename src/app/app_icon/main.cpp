// Draws the product's window icon at build time: the document glyph in white on a rounded square of the
// product's accent colour.
//
//   folvary_app_icon <output.png> <accent #RRGGBB> <icon key> [size]
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <optional>

#include "ui/themes/icon_geometry.h"
#include "ui/themes/path_data.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: folvary_app_icon <output.png> <accent> <icon key> [size]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int size = argc > 4 ? std::atoi(argv[4]) : 256;
    const QColor accent(QString::fromUtf8(argv[2]));
    const QString data = vantle::IconGeometry::PathDataOf(QString::fromUtf8(argv[3]));
    const std::optional<QPainterPath> glyph = vantle::ParsePathData(data.toStdString());
    if (!accent.isValid() || size < 16 || !glyph) {
        std::fprintf(stderr, "folvary_app_icon: unknown colour, size or icon key\n");
        return 1;
    }

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = size * 0.04;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.22, size * 0.22);
    painter.fillPath(tile, accent);
    // The glyph lives in a 24 by 24 box; it fills the middle 60 %.
    const double scale = size * 0.6 / 24.0;
    painter.translate(size * 0.2, size * 0.2);
    painter.scale(scale, scale);
    QPainterPath path = *glyph;
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, Qt::white);
    painter.end();
    if (!image.save(QString::fromUtf8(argv[1]), "PNG")) {
        std::fprintf(stderr, "folvary_app_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
