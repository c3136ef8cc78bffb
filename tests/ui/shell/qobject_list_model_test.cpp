// The list model's bulk and in-place changes, as views see them.
#include "ui/shell/qobject_list_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace vantle {
namespace {

TEST(QObjectListModel, ReplacesARowInPlaceAndResetsAllRowsAtOnce) {
    QObject a, b, c;
    QObjectListModel model;
    QSignalSpy counts(&model, &QObjectListModel::countChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    model.Reset({&a, &b, &c});
    EXPECT_EQ(model.Count(), 3);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(counts.count(), 1);

    model.Replace(1, &c);
    EXPECT_EQ(model.At(1), &c);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.data(model.index(1), QObjectListModel::ItemRole).value<QObject*>(), &c);
    model.Replace(1, &c);  // the same object: nothing changes
    EXPECT_EQ(changes.count(), 1);

    // The same number of rows again: no count change.
    model.Reset({&c, &b, &a});
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(model.At(0), &c);
    model.Reset({});
    EXPECT_EQ(model.Count(), 0);
    EXPECT_EQ(counts.count(), 2);
}

}  // namespace
}  // namespace vantle
