// The one list model of the UI: an ordered list of QObjects for QML views (role "item", property "count").
// The model does not own its objects. UI thread only. Many rows change with one model signal (InsertRange,
// Reset), so a view updates once, not once per row.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QList>
#include <QObject>

namespace vantle {

class QObjectListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from their view models.")
    Q_PROPERTY(int count READ Count NOTIFY countChanged)

public:
    static constexpr int ItemRole = Qt::UserRole + 1;

    explicit QObjectListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(items_.size()); }
    QObject* At(int index) const { return items_.at(index); }
    template <typename T>
    T* At(int index) const {
        return static_cast<T*>(items_.at(index));
    }
    const QList<QObject*>& Items() const { return items_; }
    int IndexOf(const QObject* item) const { return static_cast<int>(items_.indexOf(item)); }
    bool Contains(const QObject* item) const { return items_.contains(item); }

    void Append(QObject* item);
    void Insert(int index, QObject* item);
    // The items in order at the index (0 to Count), announced as one insertion; nothing for an empty list.
    void InsertRange(int index, const QList<QObject*>& items);
    void AppendRange(const QList<QObject*>& items) { InsertRange(Count(), items); }
    // Replaces the whole list, announced as one reset (nothing when the list stays the same).
    void Reset(const QList<QObject*>& items);
    // Puts another object in a row: views see the row's data change, not a removal and an insertion.
    void Replace(int index, QObject* item);
    void RemoveAt(int index);
    // Moves the item at `from` to `to` (both valid indexes) in one move: views keep the row's delegate.
    void Move(int from, int to);
    // False when the item is not in the list.
    bool Remove(QObject* item);
    void Clear();

    Q_INVOKABLE QObject* get(int index) const;

signals:
    void countChanged();

private:
    QList<QObject*> items_;
};

}  // namespace vantle
