// The icon set: one shared geometry per "Icon." key, parsed from its path data at the first lookup of the
// key.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPainterPath>
#include <QString>
#include <QStringList>

namespace vantle {

class IconGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Icon geometries come from their keys (VIcon { icon: \"Icon.Save\" }).")
    Q_PROPERTY(QString key READ Key CONSTANT)
    Q_PROPERTY(bool valid READ IsValid CONSTANT)
public:
    // The shared geometry of a key, built at its first lookup and kept for the life of the process (UI thread
    // only). An unknown key, or path data that does not parse, gives nullptr; each is reported once.
    static IconGeometry* Lookup(const QString& key);
    // Every key of the set, in dictionary order.
    static QStringList Keys();
    // The path data text of a key, or an empty text for an unknown key.
    static QString PathDataOf(const QString& key);

    // A geometry of its own from path data (not shared with any key); check IsValid().
    IconGeometry(const QString& pathData, QObject* parent = nullptr);

    const QString& Key() const { return key_; }
    bool IsValid() const { return valid_; }
    // In the 24 by 24 design box, nonzero fill.
    const QPainterPath& Path() const { return path_; }

private:
    IconGeometry(QString key, const QString& pathData, QObject* parent);

    QString key_;
    QPainterPath path_;
    bool valid_ = false;
};

}  // namespace vantle
