// The visible outline of a tab as a tree for the bookmarks panel's TreeView: one column, the node in the role
// "node" (and its title as the display text). The whole tree is replaced at once, with one model reset, each
// time the filter changes. UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractItemModel>
#include <unordered_map>
#include <vector>

#include "app/reader/outline_node.h"

namespace vantle::pdfvantle {

class OutlineTreeModel : public QAbstractItemModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The outline comes from its tab.")

public:
    enum Role { NodeRole = Qt::UserRole + 1 };

    explicit OutlineTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<OutlineNode>& Roots() const { return roots_; }
    void Reset(std::vector<OutlineNode> roots);

private:
    const OutlineNode* NodeAt(const QModelIndex& index) const;
    // The children shown under an index (the top level under the invalid one).
    const std::vector<OutlineNode>& ChildrenOf(const QModelIndex& parent) const;

    struct Place {
        const OutlineNode* parent;  // null on the top level
        int row;
    };

    std::vector<OutlineNode> roots_;
    // Where every node of the tree sits; nodes never move while the tree is shown.
    std::unordered_map<const OutlineNode*, Place> places_;
};

}  // namespace vantle::pdfvantle
