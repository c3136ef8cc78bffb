#include "ui/themes/box_painting.h"

#include <QJSValue>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vantle {

bool ReadBoxSides(const QVariant& value, BoxSides& sides) {
    if (!value.isValid()) return false;
    // A JavaScript object from QML ({left: 12, ...}) arrives unconverted.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return ReadBoxSides(value.value<QJSValue>().toVariant(), sides);
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong: {
            double v = value.toDouble();
            sides = {v, v, v, v};
            return true;
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            QVariantList list = value.toList();
            if (list.size() == 1) return ReadBoxSides(list.front(), sides);
            if (list.size() == 2) {  // horizontal, vertical
                sides = {list[0].toDouble(), list[1].toDouble(), list[0].toDouble(), list[1].toDouble()};
                return true;
            }
            if (list.size() != 4) return false;
            for (int i = 0; i < 4; ++i) sides[i] = list[i].toDouble();
            return true;
        }
        case QMetaType::QVariantMap: {
            QVariantMap map = value.toMap();
            if (map.contains("topLeft")) {
                sides = {map.value("topLeft").toDouble(), map.value("topRight").toDouble(),
                         map.value("bottomRight").toDouble(), map.value("bottomLeft").toDouble()};
                return true;
            }
            if (map.contains("left")) {
                sides = {map.value("left").toDouble(), map.value("top").toDouble(),
                         map.value("right").toDouble(), map.value("bottom").toDouble()};
                return true;
            }
            return false;
        }
        case QMetaType::QString: {
            QStringList parts = value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
            QVariantList list;
            for (const QString& part : parts) {
                bool ok = false;
                double v = part.trimmed().toDouble(&ok);
                if (!ok) return false;
                list.append(v);
            }
            return !list.isEmpty() && ReadBoxSides(list, sides);
        }
        default: {
            if (value.canConvert<QVariantList>()) return ReadBoxSides(QVariant(value.toList()), sides);
            return false;
        }
    }
}

namespace {

// Radii never exceed half the shorter side of their rectangle.
BoxSides ClampedRadii(const QRectF& rect, const BoxSides& radii) {
    const double limit = std::max(0.0, std::min(rect.width(), rect.height()) / 2);
    BoxSides clamped;
    for (int i = 0; i < 4; ++i) clamped[i] = std::clamp(radii[i], 0.0, limit);
    return clamped;
}

QRectF InnerRect(const BoxLook& look) {
    const auto& t = look.thickness;
    return look.rect.adjusted(t[0], t[1], -t[2], -t[3]);
}

}  // namespace

QPainterPath RoundedBoxPath(const QRectF& rect, const BoxSides& radii) {
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0) return path;
    const auto [tl, tr, br, bl] = ClampedRadii(rect, radii);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    if (tr > 0) path.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0) path.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0) path.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0) path.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

BoxSides InnerRadii(const BoxSides& r, const BoxSides& t) {
    return {std::max(0.0, r[0] - std::max(t[0], t[1])), std::max(0.0, r[1] - std::max(t[2], t[1])),
            std::max(0.0, r[2] - std::max(t[2], t[3])), std::max(0.0, r[3] - std::max(t[0], t[3]))};
}

bool BoxLook::HasBorder() const {
    return border.alpha() > 0 &&
           std::any_of(thickness.begin(), thickness.end(), [](double t) { return t > 0; });
}

// ---- QPainter ----

BoxPaint PrepareBoxPaint(const BoxLook& look) {
    BoxPaint paint;
    paint.look = look;
    const QRectF& outer = look.rect;
    if (outer.isEmpty()) return paint;
    const bool rounded = std::any_of(look.radii.begin(), look.radii.end(), [](double r) { return r > 0; });
    const bool border = look.HasBorder();
    const QRectF inner = InnerRect(look);
    const QPainterPath outerPath = RoundedBoxPath(outer, look.radii);
    const QPainterPath innerPath = RoundedBoxPath(inner, InnerRadii(look.radii, look.thickness));
    // Rings are two outlines, the inner one walked the other way round, filled by winding: no path arithmetic,
    // in painting or here. Where the outlines meet (a side without a border) their antialiased edges cancel;
    // under the odd-even rule they would add up to a faint line along a rounded corner.
    if (border) {
        paint.ring = outerPath;
        paint.ring.addPath(innerPath.toReversed());
        paint.ring.setFillRule(Qt::WindingFill);
    }
    if (look.backdrop) {
        paint.outside.addRect(outer);
        paint.outside.addPath(outerPath.toReversed());
        paint.outside.setFillRule(Qt::WindingFill);
    } else if (look.fill.alpha() > 0) {
        const QRectF area = border ? inner : outer;
        if (!rounded)
            paint.fillRect = area;
        else
            paint.fill = border ? innerPath : outerPath;
    }
    return paint;
}

void PaintBox(QPainter& painter, const BoxPaint& paint) {
    const BoxLook& look = paint.look;
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A corner mask: what lies outside the rounded corners takes the colour behind the box; the borders come
    // again on top, over whatever the content drew at the edges.
    if (look.backdrop && !paint.outside.isEmpty()) painter.fillPath(paint.outside, *look.backdrop);
    if (paint.fillRect) painter.fillRect(*paint.fillRect, look.fill);
    if (!paint.fill.isEmpty()) painter.fillPath(paint.fill, look.fill);
    if (!paint.ring.isEmpty()) painter.fillPath(paint.ring, look.border);
}

// ---- geometry ----

namespace {

constexpr double kFringe = 0.5;  // half the width of the antialiased band along each edge

using Vertex = QSGGeometry::ColoredPoint2D;

// One premultiplied colour of a vertex.
struct Rgba {
    uchar r = 0, g = 0, b = 0, a = 0;
};

Rgba Premultiplied(const QColor& color) {
    const QRgb p = qPremultiply(color.rgba());
    return {static_cast<uchar>(qRed(p)), static_cast<uchar>(qGreen(p)), static_cast<uchar>(qBlue(p)),
            static_cast<uchar>(qAlpha(p))};
}

// Segments of a quarter circle of the given radius: about two pixels each; a square corner still turns its
// antialiased fringe around the corner.
int CornerSegments(double radius) {
    if (radius <= 0) return 2;
    return std::clamp(static_cast<int>(std::ceil(radius / 2)), 3, 32);
}

// The corners in walking order (clockwise, y grows downwards): top-left, top-right, bottom-right,
// bottom-left. For each, the angle its arc starts at and the sides (left, top, right, bottom = 0..3) before
// and after it.
struct CornerInfo {
    double startDegrees;
    int sideBefore;
    int sideAfter;
};
constexpr CornerInfo kCorners[4] = {{180, 0, 1}, {270, 1, 2}, {0, 2, 3}, {90, 3, 0}};

QPointF CornerCentre(const QRectF& rect, int corner, double radius) {
    switch (corner) {
        case 0:
            return {rect.left() + radius, rect.top() + radius};
        case 1:
            return {rect.right() - radius, rect.top() + radius};
        case 2:
            return {rect.right() - radius, rect.bottom() - radius};
        default:
            return {rect.left() + radius, rect.bottom() - radius};
    }
}

// The point with outward normal n on a corner of the outline pushed out by offset (in, when negative): the
// pushed outline has the radius grown or shrunk by as much, and a sharp corner stays one sharp point inwards,
// so that outlines pushed in never cross themselves.
QPointF PushedPoint(const QRectF& rect, const BoxSides& radii, int corner, const QPointF& n, double offset) {
    const double radius = std::max(0.0, radii[corner] + offset);
    return CornerCentre(rect.adjusted(-offset, -offset, offset, offset), corner, radius) + radius * n;
}

// One sample of the outline: a corner, an outward normal, and the side whose border the point takes (-1: the
// corner's own).
struct OutlineSample {
    int corner;
    QPointF normal;
    int side;
};

// The samples of a walk round the outline. Each corner's first and last samples come twice, once for the side
// that meets the corner there, so that no colour runs along a side from one corner to the next.
std::vector<OutlineSample> OutlineSamples(const BoxSides& radii) {
    std::vector<OutlineSample> samples;
    for (int corner = 0; corner < 4; ++corner) {
        const int segments = CornerSegments(radii[corner]);
        for (int j = -1; j <= segments + 1; ++j) {
            const int step = std::clamp(j, 0, segments);
            const double angle =
                (kCorners[corner].startDegrees + 90.0 * step / segments) * std::numbers::pi / 180.0;
            const int side = j < 0          ? kCorners[corner].sideBefore
                             : j > segments ? kCorners[corner].sideAfter
                                            : -1;
            samples.push_back({corner, QPointF(std::cos(angle), std::sin(angle)), side});
        }
    }
    return samples;
}

double Dot(const QPointF& a, const QPointF& b) {
    return a.x() * b.x() + a.y() * b.y();
}

class GeometryWriter {
public:
    void Vertex(const QPointF& at, Rgba c) {
        vertices_.push_back({static_cast<float>(at.x()), static_cast<float>(at.y()), c.r, c.g, c.b, c.a});
    }
    int Count() const { return static_cast<int>(vertices_.size()); }
    void Triangle(int a, int b, int c) {
        indices_.insert(indices_.end(),
                        {static_cast<quint16>(a), static_cast<quint16>(b), static_cast<quint16>(c)});
    }
    void Quad(int a, int b, int c, int d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    void WriteTo(QSGGeometry& geometry) const {
        geometry.allocate(static_cast<int>(vertices_.size()), static_cast<int>(indices_.size()));
        std::copy(vertices_.begin(), vertices_.end(), geometry.vertexDataAsColoredPoint2D());
        std::copy(indices_.begin(), indices_.end(), geometry.indexDataAsUShort());
    }

private:
    std::vector<QSGGeometry::ColoredPoint2D> vertices_;
    std::vector<quint16> indices_;
};

// The box's fill and border ring, each edge with its fringe: per outline sample four vertices from outside
// in (transparent, the ring's colour twice, the fill), joined sample by sample; the fill is a fan.
void WriteBody(GeometryWriter& out, const BoxLook& look, bool drawFill) {
    const bool border = look.HasBorder();
    const QRectF inner = border ? InnerRect(look) : look.rect;
    if (inner.width() <= 0 || inner.height() <= 0) {
        // Borders that meet in the middle: the whole box is border.
        if (!border) return;
        BoxLook solid = look;
        solid.fill = look.border;
        solid.thickness = {};
        WriteBody(out, solid, true);
        return;
    }
    const BoxSides outerRadii = ClampedRadii(look.rect, look.radii);
    const BoxSides innerRadii =
        border ? ClampedRadii(inner, InnerRadii(look.radii, look.thickness)) : outerRadii;
    const std::vector<OutlineSample> samples = OutlineSamples(outerRadii);
    const Rgba fill = drawFill ? Premultiplied(look.fill) : Rgba{};
    const Rgba borderColour = Premultiplied(look.border);
    const int first = out.Count();
    const int n = static_cast<int>(samples.size());
    for (const OutlineSample& p : samples) {
        // A sample on a side takes that side's border; a corner's own samples take a border when either of
        // its sides has one.
        const CornerInfo& corner = kCorners[p.corner];
        const bool bordered = border && (p.side >= 0 ? look.thickness[p.side] > 0
                                                     : look.thickness[corner.sideBefore] > 0 ||
                                                           look.thickness[corner.sideAfter] > 0);
        const Rgba ring = bordered ? borderColour : fill;
        const QPointF outer = PushedPoint(look.rect, outerRadii, p.corner, p.normal, 0);
        const QPointF inside = PushedPoint(inner, innerRadii, p.corner, p.normal, 0);
        // Where the border is at least a pixel wide both of its edges get their own fringe; thinner or none,
        // the two meet in the middle.
        QPointF outerEdge = PushedPoint(look.rect, outerRadii, p.corner, p.normal, -kFringe);
        QPointF innerEdge = PushedPoint(inner, innerRadii, p.corner, p.normal, kFringe);
        if (Dot(inside - outer, -p.normal) < 2 * kFringe) outerEdge = innerEdge = (outer + inside) / 2;
        out.Vertex(PushedPoint(look.rect, outerRadii, p.corner, p.normal, kFringe), Rgba{});
        out.Vertex(outerEdge, ring);
        out.Vertex(innerEdge, ring);
        out.Vertex(PushedPoint(inner, innerRadii, p.corner, p.normal, -kFringe), fill);
    }
    for (int i = 0; i < n; ++i) {
        const int a = first + 4 * i, b = first + 4 * ((i + 1) % n);
        for (int row = 0; row < 3; ++row) out.Quad(a + row, b + row, b + row + 1, a + row + 1);
    }
    if (fill.a > 0) {
        const int centre = out.Count();
        out.Vertex(inner.center(), fill);
        for (int i = 0; i < n; ++i) out.Triangle(centre, first + 4 * i + 3, first + 4 * ((i + 1) % n) + 3);
    }
}

// A corner mask: the area between each rounded corner and the box's rectangle in the backdrop colour, its
// curved edge antialiased inwards.
void WriteMask(GeometryWriter& out, const BoxLook& look) {
    const BoxSides radii = ClampedRadii(look.rect, look.radii);
    const Rgba backdrop = Premultiplied(*look.backdrop);
    const QPointF corners[4] = {look.rect.topLeft(), look.rect.topRight(), look.rect.bottomRight(),
                                look.rect.bottomLeft()};
    for (int corner = 0; corner < 4; ++corner) {
        if (radii[corner] <= 0) continue;
        const int segments = CornerSegments(radii[corner]);
        const int tip = out.Count();
        out.Vertex(corners[corner], backdrop);
        for (int j = 0; j <= segments; ++j) {
            const double angle =
                (kCorners[corner].startDegrees + 90.0 * j / segments) * std::numbers::pi / 180.0;
            const QPointF normal(std::cos(angle), std::sin(angle));
            out.Vertex(PushedPoint(look.rect, radii, corner, normal, kFringe), backdrop);
            out.Vertex(PushedPoint(look.rect, radii, corner, normal, -kFringe), Rgba{});
        }
        for (int j = 0; j < segments; ++j) {
            const int a = tip + 1 + 2 * j, b = a + 2;
            out.Triangle(tip, a, b);
            out.Quad(a, b, b + 1, a + 1);
        }
    }
}

// Draws the box with the hardware scene graph: one geometry node with vertex colours (nodes of many boxes
// batch into one draw call).
class BoxGeometryNode final : public QSGGeometryNode {
public:
    BoxGeometryNode()
        : geometry_(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&geometry_);
        setMaterial(&material_);
    }

    void Update(const BoxLook& look) {
        if (built_ && look == look_) return;
        built_ = true;
        look_ = look;
        BuildBoxGeometry(geometry_, look);
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry geometry_;
    QSGVertexColorMaterial material_;
    BoxLook look_;
    bool built_ = false;
};

// Draws the box with the software scene graph, which draws no custom geometry: it paints straight into the
// window's frame with QPainter, only where the frame is repainted.
class BoxPainterNode final : public QSGRenderNode {
public:
    explicit BoxPainterNode(QQuickWindow* window) : window_(window) {}

    void Update(const BoxLook& look, const BoxShadowPaint& shadow) {
        const bool sameShadow =
            shadow.pieces == shadow_.pieces && shadow.image.cacheKey() == shadow_.image.cacheKey();
        if (look == paint_.look && sameShadow) return;
        if (!(look == paint_.look)) paint_ = PrepareBoxPaint(look);
        if (!sameShadow) shadow_ = shadow;
        bounds_ = look.rect;
        for (const BoxImagePiece& piece : shadow_.pieces) bounds_ |= piece.target;
        markDirty(DirtyMaterial);
    }

    void render(const RenderState* state) override {
        auto* painter = static_cast<QPainter*>(
            window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
        if (!painter) return;
        painter->save();
        // The clip is given in window coordinates: it goes first, the node's transform after.
        if (const QRegion* clip = state->clipRegion()) painter->setClipRegion(*clip, Qt::ReplaceClip);
        // Moved only, a box lands on whole pixels, as images do here: its straight edges stay crisp wherever
        // a layout puts it.
        QTransform transform = matrix()->toTransform();
        if (transform.type() <= QTransform::TxTranslate)
            transform =
                QTransform::fromTranslate(std::floor(transform.dx() + 0.5), std::floor(transform.dy() + 0.5));
        painter->setTransform(transform);
        painter->setOpacity(inheritedOpacity());
        // The shadow's pieces are either unscaled or stretched along strips that do not vary: no filtering.
        for (const BoxImagePiece& piece : shadow_.pieces)
            painter->drawImage(piece.target, shadow_.image, piece.source);
        PaintBox(*painter, paint_);
        painter->restore();
    }

    RenderingFlags flags() const override {
        // A square opaque box hides what lies below it, which the renderer then need not paint.
        const BoxLook& look = paint_.look;
        const bool rounded =
            std::any_of(look.radii.begin(), look.radii.end(), [](double r) { return r > 0; });
        const bool opaque = !look.backdrop && !rounded && shadow_.pieces.empty() &&
                            look.fill.alpha() == 255 && (!look.HasBorder() || look.border.alpha() == 255);
        return opaque ? RenderingFlags(BoundedRectRendering | OpaqueRendering) : BoundedRectRendering;
    }

    QRectF rect() const override { return bounds_; }

private:
    QQuickWindow* window_;
    BoxPaint paint_;
    BoxShadowPaint shadow_;
    QRectF bounds_;
};

}  // namespace

void BuildBoxGeometry(QSGGeometry& geometry, const BoxLook& look) {
    GeometryWriter out;
    if (!look.rect.isEmpty()) {
        if (look.backdrop) {
            WriteMask(out, look);
            if (look.HasBorder()) WriteBody(out, look, false);
        } else {
            WriteBody(out, look, true);
        }
    }
    out.WriteTo(geometry);
}

bool DrawsInSoftware(QQuickWindow* window) {
    return window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

QSGNode* UpdateBoxNode(QSGNode* node, QQuickWindow* window, const BoxLook& look,
                       const BoxShadowPaint& shadow) {
    if (DrawsInSoftware(window)) {
        auto* painted = node ? static_cast<BoxPainterNode*>(node) : new BoxPainterNode(window);
        painted->Update(look, shadow);
        return painted;
    }
    auto* geometry = node ? static_cast<BoxGeometryNode*>(node) : new BoxGeometryNode;
    geometry->Update(look);
    return geometry;
}

}  // namespace vantle
