/*
 * Presents the outline nodes to Qt's item views through indexes that carry a node's address. Nodes
 * know their children but not their parents, so Reset records each node's parent and row in
 * places_, and parent() answers from that table. The addresses stay valid because roots_ keeps the
 * tree alive and unchanged until the next Reset.
 */
#include "app/reader/outline_tree_model.h"

#include <utility>

namespace vantle::pdfvantle {

const OutlineNode* OutlineTreeModel::NodeAt(const QModelIndex& index) const {
    // The model check comes before the cast, since another model's internal pointer need not be an
    // OutlineNode.
    return index.isValid() && index.model() == this ? static_cast<const OutlineNode*>(index.internalPointer())
                                                    : nullptr;
}

const std::vector<OutlineNode>& OutlineTreeModel::ChildrenOf(const QModelIndex& parent) const {
    const OutlineNode* node = NodeAt(parent);
    return node != nullptr ? node->Children() : roots_;
}

QModelIndex OutlineTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || (parent.isValid() && parent.column() != 0)) return {};
    const std::vector<OutlineNode>& children = ChildrenOf(parent);
    if (row < 0 || row >= static_cast<int>(children.size())) return {};
    // createIndex may take a non-const pointer, hence the cast; NodeAt turns it back into a const
    // one and nothing writes through it.
    return createIndex(row, 0, const_cast<OutlineNode*>(&children[static_cast<std::size_t>(row)]));
}

QModelIndex OutlineTreeModel::parent(const QModelIndex& child) const {
    const OutlineNode* node = NodeAt(child);
    if (node == nullptr) return {};
    const auto place = places_.find(node);
    if (place == places_.end() || place->second.parent == nullptr) return {};
    const OutlineNode* parent = place->second.parent;
    // An index needs the parent's own row among its siblings, not the child's, hence the second
    // lookup. It finds an entry because Reset records a node before its children.
    return createIndex(places_.at(parent).row, 0, const_cast<OutlineNode*>(parent));
}

int OutlineTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(ChildrenOf(parent).size());
}

int OutlineTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant OutlineTreeModel::data(const QModelIndex& index, int role) const {
    const OutlineNode* node = NodeAt(index);
    if (node == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
            return node->Title();
        case NodeRole:
            // The variant holds a copy of the node, which shares its child list instead of copying
            // the subtree.
            return QVariant::fromValue(*node);
        default:
            return {};
    }
}

QHash<int, QByteArray> OutlineTreeModel::roleNames() const {
    return {{Qt::DisplayRole, "display"}, {NodeRole, "node"}};
}

void OutlineTreeModel::Reset(std::vector<OutlineNode> roots) {
    // Must come before roots_ is replaced: that can free the old nodes, to which existing indexes
    // still point.
    beginResetModel();
    roots_ = std::move(roots);
    places_.clear();
    // Walked without recursion: an outline may be deep.
    std::vector<const OutlineNode*> open;
    // Addresses are taken only now that the vector is in its final place. The order of the walk
    // does not matter, as each entry records its own parent and row.
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        places_.emplace(&roots_[i], Place{nullptr, static_cast<int>(i)});
        open.push_back(&roots_[i]);
    }
    while (!open.empty()) {
        const OutlineNode* node = open.back();
        open.pop_back();
        const std::vector<OutlineNode>& children = node->Children();
        for (std::size_t i = 0; i < children.size(); ++i) {
            places_.emplace(&children[i], Place{node, static_cast<int>(i)});
            open.push_back(&children[i]);
        }
    }
    endResetModel();
}

}  // namespace vantle::pdfvantle
