/*
 * Decodes a picture file into a small image away from the UI thread and hands it to the item that
 * asked. LoadThumbnail gives the pool a copy of the path, the static decoders work without
 * touching the item, and the finished handler stores the image through SetThumbnail unless Release
 * came first. A picture that fails to decode ends as a null image, the same value a row has before
 * its decode is done.
 */
#include "app/creation/create_image_item.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <span>

#include "engine/creation/pdf_creator.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfvantle {

using pdfengine::PictureCodec;

CreateImageItem::CreateImageItem(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

QString CreateImageItem::Name() const {
    return QFileInfo(path_).fileName();
}

void CreateImageItem::SetThumbnail(const QImage& value) {
    // The cache key identifies the image's content, so setting the same image again, or null over
    // null on a second Release, emits nothing.
    if (value.cacheKey() == thumbnail_.cacheKey()) return;
    thumbnail_ = value;
    emit thumbnailChanged();
}

void CreateImageItem::LoadThumbnail() {
    // The watcher belongs to the item: a decode that ends after the item is gone reaches nobody.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        if (!released_) SetThumbnail(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([path = path_] { return DecodeThumbnail(path); }));
}

void CreateImageItem::Release() {
    // Never reset, so a decode that finishes later is discarded by the handler in LoadThumbnail.
    released_ = true;
    SetThumbnail(QImage());
}

QImage CreateImageItem::DecodeThumbnail(const QString& path, int width) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return DecodeBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                     static_cast<std::size_t>(bytes.size())),
                       width, pdfengine::PdfCreator::MaxImagePixels);
}

QImage CreateImageItem::DecodeBytes(std::span<const std::uint8_t> data, int width, std::int64_t maxPixels) {
    try {
        // The header alone says whether the picture is too large to decode; a lying header fails in the
        // decoder.
        const auto size = PictureCodec::ReadSize(data);
        if (width <= 0 || !size || size->Width <= 0 || size->Height <= 0 || size->Pixels() > maxPixels)
            return {};
        const pdfengine::Picture picture = PictureCodec::Decode(data, maxPixels);
        // A 4000 by 3000 picture at width 96 gets 72 rows; a 4000 by 10 one would round to 0 and
        // is kept at 1.
        const std::int32_t height = std::max<std::int32_t>(
            1, static_cast<std::int32_t>(
                   std::lround(static_cast<double>(picture.Height) * width / picture.Width)));
        const auto small = PictureCodec::Resize(
            std::span<const std::uint8_t>(picture.Bgra.get(), picture.Stride() * picture.Height),
            picture.Width, picture.Height, width, height);
        if (!small) return {};
        // Blue, green, red, alpha bytes are a little-endian ARGB32 word.
        QImage image(small->Width, small->Height, QImage::Format_ARGB32);
        if (image.isNull()) return {};
        // Copied row by row because each side has its own row layout; the image then owns its
        // pixels and outlives the resized buffer.
        for (int y = 0; y < small->Height; ++y)
            std::memcpy(image.scanLine(y), small->Bgra.get() + y * small->Stride(), small->Stride());
        return image;
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::exception&) {
        // Unreadable, undecodable or lying pictures give no image.
        return {};
    }
}

}  // namespace vantle::pdfvantle
