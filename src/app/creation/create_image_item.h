// One picture of the create-PDF dialog's list: its file and, once the pool has decoded it, a thumbnail 96
// pixels wide. The item never holds the full picture.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <span>

namespace vantle::pdfvantle {

class CreateImageItem final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Picture items come from the create-PDF dialog's model.")
    Q_PROPERTY(QString path READ Path CONSTANT)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QImage thumbnail READ Thumbnail NOTIFY thumbnailChanged)

public:
    static constexpr int ThumbnailWidth = 96;

    explicit CreateImageItem(QString path, QObject* parent = nullptr);

    const QString& Path() const { return path_; }
    // The file-name part of the path, extension included.
    QString Name() const;
    // Null until the decode has finished, and after Release.
    const QImage& Thumbnail() const { return thumbnail_; }
    void SetThumbnail(const QImage& value);

    // Starts decoding the thumbnail on the pool; it lands on this item (on the UI thread) unless the item is
    // gone or released by then. A picture that cannot be read keeps no thumbnail, and nothing is reported.
    void LoadThumbnail();
    // Drops the thumbnail, also one still being decoded.
    void Release();

    // The thumbnail of the picture file: decoded by the engine's codec (refused from its header above the
    // creator's picture limit) and scaled to the width, the height in proportion. Null for a file that cannot
    // be read or decoded.
    static QImage DecodeThumbnail(const QString& path, int width = ThumbnailWidth);
    // Picture bytes decoded the same way, refused from the header above maxPixels; null when they do not
    // decode.
    static QImage DecodeBytes(std::span<const std::uint8_t> bytes, int width, std::int64_t maxPixels);

signals:
    void thumbnailChanged();

private:
    const QString path_;
    QImage thumbnail_;
    bool released_ = false;
};

}  // namespace vantle::pdfvantle
