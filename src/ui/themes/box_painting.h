// How a styled box looks on screen: its outline with a radius per corner, its fill and its per-side borders,
// drawn as scene-graph geometry (vertex colours with an antialiased fringe) by the hardware scene graph and
// with QPainter by the software one, which draws no custom geometry. A colour change rewrites a few hundred
// vertices or repaints the box's area; nothing of it is a bitmap.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class QPainter;
class QQuickWindow;
class QSGGeometry;
class QSGNode;

namespace vantle {

// Left, top, right, bottom; or top-left, top-right, bottom-right, bottom-left for corner radii.
using BoxSides = std::array<double, 4>;

// Reads a thickness or corner radius as QML or the tokens give it: a number, a list of four, a map
// (left/top/right/ bottom or topLeft/topRight/bottomRight/bottomLeft) or text "l,t,r,b"; false for anything
// else.
bool ReadBoxSides(const QVariant& value, BoxSides& sides);

// The outline of a box with its own radius at each corner (each radius at most half the shorter side).
QPainterPath RoundedBoxPath(const QRectF& rect, const BoxSides& radii);

// The radii of the edge inside the borders: each corner's radius less the thicker of its two borders.
BoxSides InnerRadii(const BoxSides& radii, const BoxSides& thickness);

// Everything that decides a box's pixels.
struct BoxLook {
    QRectF rect;
    BoxSides radii{};
    BoxSides thickness{};
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    // Set for a corner mask: what lies outside the rounded corners is drawn in this colour, then the borders
    // again; the fill is not drawn.
    std::optional<QColor> backdrop;

    bool HasBorder() const;
    bool operator==(const BoxLook&) const = default;
};

// What QPainter fills for a box (the software scene graph), made once per look.
struct BoxPaint {
    BoxLook look;
    std::optional<QRectF> fillRect;  // a square fill
    QPainterPath fill;               // a rounded one
    QPainterPath ring;               // the borders
    QPainterPath outside;            // a corner mask's corners
};
BoxPaint PrepareBoxPaint(const BoxLook& look);
void PaintBox(QPainter& painter, const BoxPaint& paint);

// Fills the geometry (QSGGeometry::defaultAttributes_ColoredPoint2D, triangles, 16-bit indices) with the box:
// premultiplied vertex colours, edges antialiased by a fringe half a pixel wide on either side.
void BuildBoxGeometry(QSGGeometry& geometry, const BoxLook& look);

// A part of an image drawn onto a part of the box's coordinates (a piece of a nine-patch).
struct BoxImagePiece {
    QRectF source;  // in the image's pixels
    QRectF target;
    bool operator==(const BoxImagePiece&) const = default;
};

// A box's shadow as the software scene graph paints it: the shared nine-patch image and its pieces.
struct BoxShadowPaint {
    QImage image;  // implicitly shared: every box with the same shadow holds the one image
    std::vector<BoxImagePiece> pieces;
};

// Whether the window draws with the software scene graph (which draws no custom geometry).
bool DrawsInSoftware(QQuickWindow* window);

// The node that draws the box in the window's scene graph: geometry for the hardware scene graph (shadows are
// nodes of their own there, see box_shadow.h), one node that paints shadow and box for the software one. Pass
// the node this returned last time for the same window (it is updated and returned), or nullptr for a new
// one.
QSGNode* UpdateBoxNode(QSGNode* node, QQuickWindow* window, const BoxLook& look,
                       const BoxShadowPaint& shadow = {});

}  // namespace vantle
