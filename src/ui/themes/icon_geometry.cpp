/*
 * Resolves icon keys to parsed, shared geometries and gives access to the raw icon table. Lookup
 * finds the table entry, parses its path data through the private constructor and caches the
 * result. Failures go through ReportOnce, so repeated lookups do not flood the log.
 */
#include "ui/themes/icon_geometry.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <memory>
#include <unordered_map>

#include "ui/themes/icon_geometries.h"
#include "ui/themes/path_data.h"

namespace vantle {

namespace {

Q_LOGGING_CATEGORY(lcIcons, "vantle.IconGeometry")

const IconGeometryEntry* FindPath(const QString& key) {
    // A linear search, which Lookup pays for once per known key because its cache answers
    // afterwards.
    for (const IconGeometryEntry& entry : IconGeometries()) {
        if (key == QLatin1String(entry.Key)) return &entry;
    }
    return nullptr;
}

// Compares whole messages, so two keys with the same fault are both logged.
void ReportOnce(const QString& what) {
    static QSet<QString> reported;
    if (reported.contains(what)) return;
    reported.insert(what);
    qCWarning(lcIcons).noquote() << what;
}

}  // namespace

IconGeometry::IconGeometry(const QString& pathData, QObject* parent)
    : IconGeometry(QString(), pathData, parent) {}

IconGeometry::IconGeometry(QString key, const QString& pathData, QObject* parent)
    : QObject(parent), key_(std::move(key)) {
    std::string error;
    // Must outlive the parse, which reads these bytes through a string_view.
    QByteArray utf8 = pathData.toUtf8();
    if (auto path = ParsePathData(std::string_view(utf8.constData(), utf8.size()), &error)) {
        path_ = *path;
        valid_ = true;
    } else {
        // Without a key, the first 40 characters of the data identify the geometry.
        ReportOnce(QStringLiteral("Icon path data does not parse (%1): %2")
                       .arg(QString::fromStdString(error), key_.isEmpty() ? pathData.left(40) : key_));
    }
}

IconGeometry* IconGeometry::Lookup(const QString& key) {
    // Shared for the life of the process, as a dictionary entry that replaced its builder; a key whose data
    // does not parse keeps an empty entry, so it is parsed and reported once.
    static std::unordered_map<QString, std::unique_ptr<IconGeometry>> built;
    // A null entry is a hit too: the data of that key has already failed to parse.
    if (auto it = built.find(key); it != built.end()) return it->second.get();
    const IconGeometryEntry* entry = FindPath(key);
    if (!entry) {
        ReportOnce(QStringLiteral("Unknown icon key: %1").arg(key));
        return nullptr;
    }
    // make_unique could not reach the private constructor.
    std::unique_ptr<IconGeometry> geometry(
        new IconGeometry(key, QString::fromLatin1(entry->PathData), nullptr));
    if (!geometry->IsValid()) geometry.reset();
    return built.emplace(key, std::move(geometry)).first->second.get();
}

QStringList IconGeometry::Keys() {
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(IconGeometries().size()));
    for (const IconGeometryEntry& entry : IconGeometries()) keys.append(QLatin1String(entry.Key));
    return keys;
}

QString IconGeometry::PathDataOf(const QString& key) {
    const IconGeometryEntry* entry = FindPath(key);
    return entry ? QString::fromLatin1(entry->PathData) : QString();
}

}  // namespace vantle
