/*
 * Holds the ordered object list and tells attached views about each change through the matching Qt
 * model signals. Append and Remove find their index and hand on to Insert and RemoveAt. The list
 * itself changes between the begin and end calls, as Qt requires, and countChanged comes last, so
 * its listeners read the new count. Replace and Move leave the count alone and do not announce it.
 */
#include "ui/shell/qobject_list_model.h"

#include <algorithm>

#include "common/errors.h"

namespace vantle {

int QObjectListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant QObjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= Count() || role != ItemRole) return {};
    return QVariant::fromValue(items_.at(index.row()));
}

QHash<int, QByteArray> QObjectListModel::roleNames() const {
    return {{ItemRole, "item"}};
}

void QObjectListModel::Append(QObject* item) {
    Insert(Count(), item);
}

void QObjectListModel::Insert(int index, QObject* item) {
    beginInsertRows({}, index, index);
    items_.insert(index, item);
    endInsertRows();
    emit countChanged();
}

void QObjectListModel::Replace(int index, QObject* item) {
    if (items_.at(index) == item) return;
    items_[index] = item;
    const QModelIndex changed = createIndex(index, 0);
    emit dataChanged(changed, changed, {ItemRole});
}

void QObjectListModel::InsertRange(int index, const QList<QObject*>& items) {
    if (index < 0 || index > Count())
        throw ArgumentOutOfRangeException("The index is outside the list.", "index");
    if (items.isEmpty()) return;
    // Qt counts the last row in: three items at index 2 are announced as rows 2 to 4.
    beginInsertRows({}, index, index + static_cast<int>(items.size()) - 1);
    // Opens the whole gap with null entries first, so the items behind it shift once, then fills
    // it in order.
    items_.insert(index, items.size(), nullptr);
    std::copy(items.begin(), items.end(), items_.begin() + index);
    endInsertRows();
    emit countChanged();
}

void QObjectListModel::Reset(const QList<QObject*>& items) {
    // The comparison is by pointer and order; the same objects in another order still cause a
    // reset.
    if (items == items_) return;
    const bool countChanges = items.size() != items_.size();
    beginResetModel();
    items_ = items;
    endResetModel();
    if (countChanges) emit countChanged();
}

void QObjectListModel::RemoveAt(int index) {
    beginRemoveRows({}, index, index);
    items_.removeAt(index);
    endRemoveRows();
    emit countChanged();
}

void QObjectListModel::Move(int from, int to) {
    // Qt refuses to move a row onto itself, and endMoveRows must not follow a refused begin.
    if (from == to) return;
    // Qt names the row before which the moved row lands, counted before the move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // QList takes the final index, unlike Qt's notice above: moving row 1 to 3 announces 4 but
    // passes 3 here; moving 3 to 1 uses 1 for both.
    items_.move(from, to);
    endMoveRows();
}

bool QObjectListModel::Remove(QObject* item) {
    // Finds the first occurrence; a second entry of the same object stays in the list.
    const int index = IndexOf(item);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
}

void QObjectListModel::Clear() {
    if (items_.isEmpty()) return;
    beginResetModel();
    items_.clear();
    endResetModel();
    emit countChanged();
}

QObject* QObjectListModel::get(int index) const {
    return index >= 0 && index < Count() ? items_.at(index) : nullptr;
}

}  // namespace vantle
