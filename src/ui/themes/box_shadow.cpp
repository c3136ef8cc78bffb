#include "ui/themes/box_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace vantle {

namespace {

// The box widths (odd) of the three passes whose variance together is the Gaussian's.
std::array<int, 3> BlurPassSizes(double sigma) {
    if (sigma <= 0.1) return {1, 1, 1};
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const int m = static_cast<int>(
        std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4)));
    return {0 < m ? lower : upper, 1 < m ? lower : upper, 2 < m ? lower : upper};
}

// How far the blur carries a pixel, in the image's pixels.
int BlurReach(double sigma) {
    int reach = 0;
    for (int size : BlurPassSizes(sigma)) reach += (size - 1) / 2;
    return reach;
}

std::atomic<int> imagesMade{0};

}  // namespace

void BlurImage(QImage& image, double sigma) {
    if (sigma <= 0.1 || image.isNull()) return;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // The pixels are addressed directly: scanLine() checks for a shared copy on every call, once per pixel.
    std::uint8_t* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<std::uint32_t> line(std::max(w, h));
    auto pass = [&](int radius, bool horizontal) {
        const int count = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int n = 0; n < count; ++n) {
            auto at = [&](int i) -> std::uint32_t& {
                return horizontal ? reinterpret_cast<std::uint32_t*>(bits + n * stride)[i]
                                  : reinterpret_cast<std::uint32_t*>(bits + i * stride)[n];
            };
            for (int i = 0; i < length; ++i) line[i] = at(i);
            long sum[4] = {0, 0, 0, 0};
            auto add = [&](int i, int sign) {
                if (i < 0 || i >= length) return;  // transparent beyond the edges
                const std::uint32_t p = line[i];
                for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<long>((p >> (8 * c)) & 0xFF);
            };
            for (int i = -radius; i <= radius; ++i) add(i, 1);
            const long span = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                std::uint32_t out = 0;
                for (int c = 0; c < 4; ++c) {
                    out |= static_cast<std::uint32_t>((sum[c] + span / 2) / span) << (8 * c);
                }
                at(i) = out;
                add(i - radius, -1);
                add(i + radius + 1, 1);
            }
        }
    };
    for (int size : BlurPassSizes(sigma)) {
        const int radius = (size - 1) / 2;
        if (radius <= 0) continue;
        pass(radius, true);
        pass(radius, false);
    }
}

size_t qHash(const BoxShadowKey& key, size_t seed) {
    for (const BoxShadow& s : key.shadows)
        seed = qHashMulti(seed, s.OffsetX, s.OffsetY, s.Blur, s.Spread, s.Color.rgba());
    return qHashMulti(seed, key.radii[0], key.radii[1], key.radii[2], key.radii[3], key.box.width(),
                      key.box.height(), key.devicePixelRatio);
}

// ---- BoxShadowPatch ----

BoxShadowPatch::BoxShadowPatch(const std::vector<BoxShadow>& shadows, const BoxSides& radii, QSizeF box,
                               double devicePixelRatio) {
    key_.shadows = shadows;
    key_.radii = radii;
    key_.devicePixelRatio = devicePixelRatio;
    // Along one axis the stretching strip lies beyond the reach of every blur from everything that varies
    // along that axis (the rounded corners of each shadow's shape and of the cut-out box); a box shorter than
    // that keeps its own length.
    double leadX = 0, trailX = 0, leadY = 0, trailY = 0;
    for (const BoxShadow& shadow : shadows) {
        const double ox = shadow.OffsetX, oy = shadow.OffsetY, spread = shadow.Spread;
        extent_ =
            std::max(extent_, std::ceil(std::max(std::fabs(ox), std::fabs(oy)) + shadow.Blur + spread + 2));
        // A blur radius is twice the standard deviation of the blur it asks for; two more units for the
        // antialiased edges and the texture filter's neighbours.
        const double reach = BlurReach(shadow.Blur / 2 * devicePixelRatio) / devicePixelRatio + 2;
        auto shapeRadius = [&](int corner) {
            return radii[corner] > 0 ? std::max(0.0, radii[corner] + spread) : 0.0;
        };
        auto leading = [&](double offset, int a, int b) {
            return std::max(offset - spread + std::max(shapeRadius(a), shapeRadius(b)),
                            std::max(radii[a], radii[b])) +
                   reach;
        };
        auto trailing = [&](double offset, int a, int b) {
            return std::max(std::max(shapeRadius(a), shapeRadius(b)) - offset - spread,
                            std::max(radii[a], radii[b])) +
                   reach;
        };
        leadX = std::max(leadX, leading(ox, 0, 3));
        trailX = std::max(trailX, trailing(ox, 1, 2));
        leadY = std::max(leadY, leading(oy, 0, 1));
        trailY = std::max(trailY, trailing(oy, 3, 2));
    }
    auto layout = [](double lead, double trail, double length, double& stretch) {
        const double strip = std::ceil(lead);
        const double shortest = strip + 1 + std::ceil(trail);
        if (length < shortest) return length;
        stretch = strip;
        return shortest;
    };
    key_.box =
        QSizeF(layout(leadX, trailX, box.width(), stretchX_), layout(leadY, trailY, box.height(), stretchY_));
}

QImage BoxShadowPatch::MakeImage() const {
    const double dpr = key_.devicePixelRatio;
    const QSize size(static_cast<int>(std::ceil((key_.box.width() + 2 * extent_) * dpr)),
                     static_cast<int>(std::ceil((key_.box.height() + 2 * extent_) * dpr)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF boxRect(extent_, extent_, key_.box.width(), key_.box.height());
    QPainter painter(&image);
    painter.scale(dpr, dpr);
    // The first shadow of the list lies on top.
    for (auto it = key_.shadows.rbegin(); it != key_.shadows.rend(); ++it) {
        const BoxShadow& s = *it;
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.scale(dpr, dpr);
            p.setRenderHint(QPainter::Antialiasing, true);
            BoxSides radii = key_.radii;
            for (double& r : radii) r = r > 0 ? r + s.Spread : 0;
            const QRectF shape =
                boxRect.translated(s.OffsetX, s.OffsetY).adjusted(-s.Spread, -s.Spread, s.Spread, s.Spread);
            p.fillPath(RoundedBoxPath(shape, radii), s.Color);
        }
        BlurImage(layer, s.Blur / 2 * dpr);
        painter.drawImage(QRectF(0, 0, size.width() / dpr, size.height() / dpr), layer);
    }
    // An outer shadow never shows through the box itself (its fill may be translucent).
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(RoundedBoxPath(boxRect, key_.radii), Qt::black);
    painter.end();
    ++imagesMade;
    return image;
}

std::vector<BoxShadowPatch::Piece> BoxShadowPatch::Pieces(QSizeF box) const {
    struct Span {
        double from, to;       // in the image's box coordinates
        double onto, ontoEnd;  // in the real box's coordinates
        bool middle;
    };
    const double e = extent_;
    auto spans = [e](double stretch, double classLength, double length) {
        std::vector<Span> list;
        if (stretch < 0) {
            list.push_back({-e, classLength + e, -e, length + e, false});
            return list;
        }
        const double tail = classLength - stretch - 1;  // from the strip's end to the box's far edge
        list.push_back({-e, stretch, -e, stretch, false});
        list.push_back({stretch, stretch + 1, stretch, length - tail, true});
        list.push_back({stretch + 1, classLength + e, length - tail, length + e, false});
        return list;
    };
    const double dpr = key_.devicePixelRatio;
    std::vector<Piece> pieces;
    for (const Span& y : spans(stretchY_, key_.box.height(), box.height())) {
        for (const Span& x : spans(stretchX_, key_.box.width(), box.width())) {
            // The middle of a box stretched both ways is the cut-out box: nothing to draw.
            if (x.middle && y.middle) continue;
            pieces.push_back({QRectF(QPointF((x.from + e) * dpr, (y.from + e) * dpr),
                                     QPointF((x.to + e) * dpr, (y.to + e) * dpr)),
                              QRectF(QPointF(x.onto, y.onto), QPointF(x.ontoEnd, y.ontoEnd))});
        }
    }
    return pieces;
}

// ---- the shared images ----

namespace {

constexpr int kImagesKept = 64;

struct ImageEntry {
    QImage image;
    quint64 lastUse = 0;
};

std::mutex imagesGate;
QHash<BoxShadowKey, ImageEntry>& Images() {
    static QHash<BoxShadowKey, ImageEntry> images;
    return images;
}

}  // namespace

QImage BoxShadowImage(const BoxShadowPatch& patch) {
    static quint64 clock = 0;
    {
        std::lock_guard lock(imagesGate);
        if (auto it = Images().find(patch.Key()); it != Images().end()) {
            it->lastUse = ++clock;
            return it->image;
        }
    }
    QImage image = patch.MakeImage();  // outside the lock: blurring takes a while
    std::lock_guard lock(imagesGate);
    auto& images = Images();
    images.insert(patch.Key(), {image, ++clock});
    // Past the limit an image that only this cache holds goes, the least recently used first; boxes that
    // still draw one keep their own reference to it.
    while (images.size() > kImagesKept) {
        auto oldest = images.end();
        for (auto it = images.begin(); it != images.end(); ++it) {
            if (!it->image.isDetached()) continue;
            if (oldest == images.end() || it->lastUse < oldest->lastUse) oldest = it;
        }
        if (oldest == images.end()) break;
        images.erase(oldest);
    }
    return image;
}

BoxShadowPaint SoftwareBoxShadow(const std::vector<BoxShadow>& shadows, const BoxSides& radii, QSizeF box,
                                 double devicePixelRatio) {
    if (shadows.empty() || box.isEmpty()) return {};
    const BoxShadowPatch patch(shadows, radii, box, devicePixelRatio);
    return {BoxShadowImage(patch), patch.Pieces(box)};
}

// ---- BoxShadowCache ----

namespace {

std::mutex registryGate;
std::unordered_map<QQuickWindow*, std::shared_ptr<BoxShadowCache>>& Registry() {
    static std::unordered_map<QQuickWindow*, std::shared_ptr<BoxShadowCache>> caches;
    return caches;
}

constexpr int kUnusedKept = 48;  // images no box uses right now, kept for the next that does

}  // namespace

std::shared_ptr<BoxShadowCache> BoxShadowCache::For(QQuickWindow* window) {
    std::lock_guard lock(registryGate);
    auto& caches = Registry();
    if (auto it = caches.find(window); it != caches.end()) return it->second;
    std::shared_ptr<BoxShadowCache> cache(new BoxShadowCache(window));
    caches.emplace(window, cache);
    // The textures go with the scene graph, on its own thread; nodes that still hold the cache find it empty.
    QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, [window] {
        std::shared_ptr<BoxShadowCache> gone;
        {
            std::lock_guard lock(registryGate);
            if (auto it = Registry().find(window); it != Registry().end()) {
                gone = it->second;
                Registry().erase(it);
            }
        }
        if (gone) gone->Clear();
    });
    QObject::connect(window, &QObject::destroyed, [window] {
        std::lock_guard lock(registryGate);
        Registry().erase(window);
    });
    return cache;
}

BoxShadowCache::~BoxShadowCache() {
    Clear();
}

void BoxShadowCache::Clear() {
    for (Entry& entry : entries_) delete entry.texture;
    entries_.clear();
    cleared_ = true;
}

int BoxShadowCache::ImagesMade() {
    return imagesMade.load();
}

QSGTexture* BoxShadowCache::Acquire(const BoxShadowPatch& patch) {
    if (cleared_) return nullptr;
    Entry& entry = entries_[patch.Key()];
    if (!entry.texture) entry.texture = window_->createTextureFromImage(BoxShadowImage(patch));
    ++entry.users;
    entry.lastUse = ++clock_;
    return entry.texture;
}

void BoxShadowCache::Release(const BoxShadowKey& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    if (--it->users > 0) return;
    it->lastUse = ++clock_;
    // Past a handful of unused images the least recently used goes.
    int unused = 0;
    auto oldest = entries_.end();
    for (auto e = entries_.begin(); e != entries_.end(); ++e) {
        if (e->users > 0) continue;
        ++unused;
        if (oldest == entries_.end() || e->lastUse < oldest->lastUse) oldest = e;
    }
    if (unused > kUnusedKept) {
        delete oldest->texture;
        entries_.erase(oldest);
    }
}

// ---- BoxShadowsNode ----

BoxShadowsNode::~BoxShadowsNode() {
    if (texture_) cache_->Release(key_);
}

void BoxShadowsNode::Update(QQuickWindow* window, const std::vector<BoxShadow>& shadows,
                            const BoxSides& radii, QSizeF box) {
    if (!cache_) cache_ = BoxShadowCache::For(window);
    std::vector<BoxShadowPatch::Piece> pieces;
    if (!shadows.empty() && !box.isEmpty()) {
        const BoxShadowPatch patch(shadows, radii, box, window->effectiveDevicePixelRatio());
        if (!texture_ || !(key_ == patch.Key())) {
            QSGTexture* texture = cache_->Acquire(patch);
            if (texture_) cache_->Release(key_);
            texture_ = texture;
            key_ = patch.Key();
        }
        if (texture_) pieces = patch.Pieces(box);
    } else if (texture_) {
        cache_->Release(key_);
        texture_ = nullptr;
    }
    while (pieces_.size() > pieces.size()) {
        removeChildNode(pieces_.back());
        delete pieces_.back();
        pieces_.pop_back();
    }
    for (size_t p = 0; p < pieces.size(); ++p) {
        // A node joins the tree only once it has its texture: the software renderer looks at it then.
        const bool added = p >= pieces_.size();
        QSGImageNode* node = added ? window->createImageNode() : pieces_[p];
        if (added) {
            node->setOwnsTexture(false);
            // The stretched strips are uniform along their length, and the other pieces are not scaled: the
            // nearest texel is the right one, and the cheapest to draw.
            node->setFiltering(QSGTexture::Nearest);
        }
        if (node->texture() != texture_) node->setTexture(texture_);
        node->setSourceRect(pieces[p].source);
        node->setRect(pieces[p].target);
        if (added) {
            appendChildNode(node);
            pieces_.push_back(node);
        }
    }
}

}  // namespace vantle
