// The list model's range insertion, whole reset and in-place replacement: one model signal for many rows,
// checked by Qt's own model tester as well.
#include "ui/shell/qobject_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "common/errors.h"

namespace vantle {
namespace {

// Six objects named "0" to "5" stand for the rows, so Names() spells the model's order as digits:
// "0123" means objects 0 to 3 in that order. The tests compare that string instead of walking the
// rows.
class QObjectListModelTest : public ::testing::Test {
protected:
    QObjectListModelTest() {
        for (int i = 0; i < 6; ++i) {
            objects_.push_back(std::make_unique<QObject>());
            objects_.back()->setObjectName(QString::number(i));
        }
    }
    QObject* Object(int i) { return objects_[i].get(); }
    QString Names() const {
        QString names;
        for (QObject* item : model_.Items()) names += item->objectName();
        return names;
    }

    // Declared before the model so that it is destroyed after it: the model's raw pointers stay
    // valid for the model's whole life. The tester, declared last, goes first.
    std::vector<std::unique_ptr<QObject>> objects_;
    QObjectListModel model_;
    // In Fatal mode an inconsistent signal or index ends the test program, so each test also
    // checks the model's contract without asserting it.
    QAbstractItemModelTester tester_{&model_, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(QObjectListModelTest, ARangeIsInsertedWithOneSignal) {
    // Filled before the spies attach, so the counts below start at the insertion under test.
    model_.AppendRange({Object(0), Object(3)});
    QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(&model_, &QObjectListModel::countChanged);
    model_.InsertRange(1, {Object(1), Object(2)});
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last: two objects put at row 1 take rows
    // 1 and 2, and the old row 1 moves to row 3.
    EXPECT_EQ(inserted[0][1].toInt(), 1);  // first row
    EXPECT_EQ(inserted[0][2].toInt(), 2);  // last row
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(Names(), "0123");
    EXPECT_EQ(model_.data(model_.index(2), QObjectListModel::ItemRole).value<QObject*>(), Object(2));

    model_.AppendRange({Object(4), Object(5)});
    model_.InsertRange(0, {});
    EXPECT_EQ(inserted.count(), 2);  // the empty range signals nothing
    EXPECT_EQ(Names(), "012345");
    // With six rows, 7 lies beyond even the position after the last row. The count afterwards
    // shows that the refused calls inserted nothing.
    EXPECT_THROW(model_.InsertRange(7, {Object(0)}), ArgumentOutOfRangeException);
    EXPECT_THROW(model_.InsertRange(-1, {Object(0)}), ArgumentOutOfRangeException);
    EXPECT_EQ(model_.Count(), 6);
}

TEST_F(QObjectListModelTest, AResetReplacesTheWholeListWithOneSignal) {
    model_.AppendRange({Object(0), Object(1), Object(2)});
    QSignalSpy reset(&model_, &QAbstractItemModel::modelReset);
    QSignalSpy counted(&model_, &QObjectListModel::countChanged);
    QSignalSpy rows(&model_, &QAbstractItemModel::rowsInserted);

    model_.Reset({Object(5), Object(4), Object(3)});
    EXPECT_EQ(Names(), "543");
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(counted.count(), 0);  // as many rows as before
    model_.Reset({Object(5), Object(4), Object(3)});
    EXPECT_EQ(reset.count(), 1);  // the same list: nothing to tell
    model_.Reset({});
    EXPECT_EQ(model_.Count(), 0);
    // One reset from the reordering and one from the emptying; only the latter changed the count,
    // from 3 to 0.
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(rows.count(), 0);
}

TEST_F(QObjectListModelTest, ReplaceChangesOneRowInPlace) {
    model_.AppendRange({Object(0), Object(1), Object(2)});
    QSignalSpy changes(&model_, &QAbstractItemModel::dataChanged);
    QSignalSpy rows(&model_, &QAbstractItemModel::rowsInserted);

    model_.Replace(1, Object(5));
    EXPECT_EQ(Names(), "052");
    ASSERT_EQ(changes.count(), 1);
    // The first argument of dataChanged is the top left index of the changed area.
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model_.data(model_.index(1), QObjectListModel::ItemRole).value<QObject*>(), Object(5));
    model_.Replace(1, Object(5));  // the same object: nothing changes
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(rows.count(), 0);
}

}  // namespace
}  // namespace vantle
