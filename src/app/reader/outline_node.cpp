/*
 * Builds bookmark nodes from the engine's outline items and derives filtered trees from them. The
 * item constructor and NodesOf call each other down the outline, so children are complete before
 * their parent counts them. Filtering makes new nodes only along the paths to matches and shares
 * the child lists below.
 */
#include "app/reader/outline_node.h"

#include <utility>

#include "ui/shell/culture_collation.h"

namespace vantle::pdfvantle {

namespace {

// Children returns a reference, so leaves need a list that outlives the call.
const OutlineNode::NodeList& NoNodes() {
    static const OutlineNode::NodeList none;
    return none;
}

std::shared_ptr<const OutlineNode::NodeList> NodesOf(const std::vector<pdfengine::PdfOutlineItem>& items) {
    if (items.empty()) return nullptr;
    auto nodes = std::make_shared<OutlineNode::NodeList>();
    nodes->reserve(items.size());
    for (const pdfengine::PdfOutlineItem& item : items) nodes->emplace_back(item);
    return nodes;
}

}  // namespace

OutlineNode::OutlineNode(const pdfengine::PdfOutlineItem& item)
    : OutlineNode(item.Title.empty() ? QStringLiteral("\u2014") : QString::fromStdString(item.Title),
                  item.PageIndex, NodesOf(item.Children), false) {}

OutlineNode::OutlineNode(QString title, int pageIndex, std::shared_ptr<const NodeList> children,
                         bool expanded)
    : title_(std::move(title)),
      pageIndex_(pageIndex < 0 ? -1 : pageIndex),
      children_(children && !children->empty() ? std::move(children) : nullptr),
      expanded_(expanded) {
    // Starts from the default of 1 for the node itself; with two leaf children the count is 3.
    for (const OutlineNode& child : Children()) count_ += child.count_;
}

QString OutlineNode::PageText() const {
    return HasPage() ? QString::number(pageIndex_ + 1) : QString();
}

const OutlineNode::NodeList& OutlineNode::Children() const {
    return children_ ? *children_ : NoNodes();
}

std::optional<OutlineNode> OutlineNode::Filter(const TextMatcher& query) const {
    // The shared child list is passed on untested, so descendants that do not match stay visible
    // under a matching title.
    if (query.FoundIn(title_)) return OutlineNode(title_, pageIndex_, children_, false);
    NodeList kept;
    for (const OutlineNode& child : Children()) {
        if (std::optional<OutlineNode> filtered = child.Filter(query)) kept.push_back(std::move(*filtered));
    }
    if (kept.empty()) return std::nullopt;
    return OutlineNode(title_, pageIndex_, std::make_shared<const NodeList>(std::move(kept)), true);
}

// The matcher is built once here and reused for the whole subtree.
std::optional<OutlineNode> OutlineNode::Filter(const QString& query) const {
    return Filter(TextMatcher(query, MatchStrength::Primary));
}

}  // namespace vantle::pdfvantle
