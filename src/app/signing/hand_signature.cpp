/*
 * Prepares a stored signature for display, as a scaled path when it was drawn or as a decoded
 * picture when it is an image. A stroke is a flat list of alternating x and y values, which Xs and
 * Ys split so that PreviewGeometry can find the common bounds. Each preview checks the signature's
 * kind first and returns an empty result for the other.
 */
#include "app/signing/hand_signature.h"

#include <algorithm>

#include "app/creation/create_image_item.h"
#include "app/reader/mark_style.h"
#include "common/guid.h"
#include "common/text.h"
#include "engine/pdf_mark.h"

namespace vantle::pdfvantle {

HandSignature::HandSignature() : Id(ToLowerAscii(Guid::NewGuid().ToStringN())) {}

std::vector<double> HandSignature::Xs(const std::vector<double>& stroke) {
    std::vector<double> xs;
    // An odd trailing number counts as an x: {1, 2, 3} gives Xs {1, 3} and Ys {2}.
    for (std::size_t i = 0; i < stroke.size(); i += 2) xs.push_back(stroke[i]);
    return xs;
}

std::vector<double> HandSignature::Ys(const std::vector<double>& stroke) {
    std::vector<double> ys;
    for (std::size_t i = 1; i < stroke.size(); i += 2) ys.push_back(stroke[i]);
    return ys;
}

std::optional<QPainterPath> HandSignature::PreviewGeometry(double width, double height) const {
    // Written as !(Width > 0) so that NaN is refused too.
    if (!IsDrawn() || !Strokes || Strokes->empty() || !(Width > 0) || !(Height > 0)) return std::nullopt;
    // Strokes without numbers, which a file may hold, add nothing to the bounds; a drawing without any
    // number is an empty path.
    std::vector<double> xs, ys;
    for (const auto& stroke : *Strokes) {
        const auto x = Xs(stroke), y = Ys(stroke);
        xs.insert(xs.end(), x.begin(), x.end());
        ys.insert(ys.end(), y.begin(), y.end());
    }
    QPainterPath path;
    if (xs.empty()) return path;
    const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
    const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
    const double x0 = *minX, x1 = *maxX;
    // Strokes of a single number give x values but no y, and then minY must not be dereferenced.
    const double y0 = ys.empty() ? 0 : *minY, y1 = ys.empty() ? 0 : *maxY;
    // One factor for both axes keeps the proportions: 200 by 50 into 100 by 50 gives min(0.5, 1) =
    // 0.5. The floor of 1 avoids dividing by zero for a dot or a straight line.
    const double s = std::min(width / std::max(1.0, x1 - x0), height / std::max(1.0, y1 - y0));
    for (const auto& stroke : *Strokes) {
        if (stroke.size() < 2) continue;
        path.moveTo((stroke[0] - x0) * s, (stroke[1] - y0) * s);
        // Needs a full pair, so an unpaired last number is not drawn.
        for (std::size_t i = 2; i + 1 < stroke.size(); i += 2)
            path.lineTo((stroke[i] - x0) * s, (stroke[i + 1] - y0) * s);
    }
    return path;
}

QColor HandSignature::Brush() const {
    return MarkStyle::Brush(Color);
}

QImage HandSignature::ImagePreview() const {
    if (!IsImage() || !Image) return {};
    return DecodePicture(*Image, 150);
}

QImage HandSignature::DecodePicture(std::span<const std::uint8_t> bytes, int width) {
    return CreateImageItem::DecodeBytes(bytes, width, pdfengine::PdfMark::MaxPicturePixels);
}

}  // namespace vantle::pdfvantle
