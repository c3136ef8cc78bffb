// Drop shadows of styled boxes as nine-patches. A box's shadow list (each shadow's offset, blur, spread and
// colour, with the box's corner radii) is blurred once into a small image of a box just large enough that its
// middle row and column are uniform; boxes of any larger size draw that image with the middle stretched. A
// box smaller than that in one direction gets an image of its own size there (one per size, shared as well).
// The images are kept as textures per window and shared by every box that needs the same one, so the cost of
// a shadow does not grow with the box's area, and resizing a box only moves the patches.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSGNode>
#include <QSizeF>
#include <memory>
#include <vector>

#include "ui/themes/box_painting.h"
#include "ui/themes/resource_dictionary.h"

class QQuickWindow;
class QSGImageNode;
class QSGTexture;

namespace vantle {

// Blurs an image in place with three box-blur passes per axis, which together approach a Gaussian of the
// given standard deviation.
void BlurImage(QImage& image, double sigma);

// What decides one shadow image.
struct BoxShadowKey {
    std::vector<BoxShadow> shadows;  // the first lies on top
    BoxSides radii{};
    QSizeF
        box;  // the box the image is made for: a size class where it stretches, the box's own size elsewhere
    double devicePixelRatio = 1;
    bool operator==(const BoxShadowKey&) const = default;
};
size_t qHash(const BoxShadowKey& key, size_t seed = 0);

// A shadow list laid out for one box: which image it needs and where each of its parts goes.
class BoxShadowPatch {
public:
    BoxShadowPatch(const std::vector<BoxShadow>& shadows, const BoxSides& radii, QSizeF box,
                   double devicePixelRatio);

    const BoxShadowKey& Key() const { return key_; }
    // How far the image reaches beyond the box on every side.
    double Extent() const { return extent_; }
    // The shadow image (premultiplied ARGB at the device pixel ratio), with the box itself cut out so that a
    // translucent box never shows its own shadow.
    QImage MakeImage() const;

    using Piece = BoxImagePiece;
    // The parts of the image and where they go for a box of the given size (one of the class).
    std::vector<Piece> Pieces(QSizeF box) const;

private:
    BoxShadowKey key_;
    double extent_ = 0;
    // Per axis: where the one-unit strip that stretches starts in the image's box, or a negative number when
    // the image has the box's own size along that axis.
    double stretchX_ = -1;
    double stretchY_ = -1;
};

// The patch's image, blurred on first use and kept for every later box of any window that needs the same one
// (the least recently used of those no box holds go first). Any thread.
QImage BoxShadowImage(const BoxShadowPatch& patch);

// The shadow of a box as the software scene graph paints it.
BoxShadowPaint SoftwareBoxShadow(const std::vector<BoxShadow>& shadows, const BoxSides& radii, QSizeF box,
                                 double devicePixelRatio);

// The shadow textures of one window, made on first use and shared by reference count. Used on the window's
// render thread only; emptied when the window's scene graph goes.
class BoxShadowCache {
public:
    static std::shared_ptr<BoxShadowCache> For(QQuickWindow* window);
    ~BoxShadowCache();

    QSGTexture* Acquire(const BoxShadowPatch& patch);
    void Release(const BoxShadowKey& key);

    // How many shadow images have been blurred in this process (for tests of the sharing).
    static int ImagesMade();  // (the images themselves are BoxShadowImage's)

private:
    explicit BoxShadowCache(QQuickWindow* window) : window_(window) {}
    void Clear();

    struct Entry {
        QSGTexture* texture = nullptr;
        int users = 0;
        quint64 lastUse = 0;
    };
    QQuickWindow* window_;
    QHash<BoxShadowKey, Entry> entries_;
    quint64 clock_ = 0;
    bool cleared_ = false;
};

// The shadows of one box: the pieces of its nine-patch, each an image node (which both scene graphs draw).
class BoxShadowsNode final : public QSGNode {
public:
    ~BoxShadowsNode() override;
    void Update(QQuickWindow* window, const std::vector<BoxShadow>& shadows, const BoxSides& radii,
                QSizeF box);

private:
    std::shared_ptr<BoxShadowCache> cache_;
    BoxShadowKey key_;
    QSGTexture* texture_ = nullptr;  // held from the cache under key_ while set
    std::vector<QSGImageNode*> pieces_;
};

}  // namespace vantle
