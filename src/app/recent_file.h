// One recent file as QML sees it: a small value over the platform's recent item, shared by the reader and the
// welcome page; the reader opens it again through OpenRecent.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

#include "storage/recent_items_store.h"

namespace vantle::pdfvantle {

class RecentFile {
    Q_GADGET
    QML_VALUE_TYPE(recentFile)
    Q_PROPERTY(QString path READ Path CONSTANT)
    Q_PROPERTY(QString displayName READ DisplayName CONSTANT)
    Q_PROPERTY(bool isFavorite READ IsFavorite CONSTANT)

public:
    RecentFile() = default;
    explicit RecentFile(RecentItem item) : item_(std::move(item)) {}

    const RecentItem& Item() const { return item_; }
    QString Path() const { return QString::fromStdString(item_.Path); }
    QString DisplayName() const { return QString::fromStdString(item_.DisplayName); }
    bool IsFavorite() const { return item_.IsFavorite; }

    // The value a view handed over; none for an empty value or one of another type.
    static std::optional<RecentFile> From(const QVariant& value) {
        if (value.metaType() != QMetaType::fromType<RecentFile>()) return std::nullopt;
        return value.value<RecentFile>();
    }

    // The items as QML list entries, in their order.
    static QVariantList ToList(const std::vector<RecentItem>& items) {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(items.size()));
        for (const RecentItem& item : items) list.append(QVariant::fromValue(RecentFile(item)));
        return list;
    }

    bool operator==(const RecentFile&) const = default;

private:
    RecentItem item_;
};

}  // namespace vantle::pdfvantle
