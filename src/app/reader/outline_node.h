// One bookmark of a document's outline, as the bookmarks panel shows it. Nodes never change once made: a
// filtered copy shares the children it keeps whole, so filtering never copies a subtree that stays as it is.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "engine/pdf_page_text.h"

namespace vantle {
class TextMatcher;
}

namespace vantle::pdfvantle {

class OutlineNode {
    Q_GADGET
    QML_VALUE_TYPE(outlineNode)
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(int pageIndex READ PageIndex CONSTANT)
    Q_PROPERTY(bool hasPage READ HasPage CONSTANT)
    Q_PROPERTY(QString pageText READ PageText CONSTANT)
    Q_PROPERTY(bool expanded READ Expanded CONSTANT)
    Q_PROPERTY(int count READ Count CONSTANT)

public:
    using NodeList = std::vector<OutlineNode>;

    OutlineNode() = default;
    // The bookmark with its children in document order, collapsed; an empty title shows "—".
    explicit OutlineNode(const pdfengine::PdfOutlineItem& item);
    OutlineNode(QString title, int pageIndex, std::shared_ptr<const NodeList> children, bool expanded);

    const QString& Title() const { return title_; }
    // 0-based target page; -1 when the bookmark leads to no page of the document.
    int PageIndex() const { return pageIndex_; }
    bool HasPage() const { return pageIndex_ >= 0; }
    // The target's page number, or "" without a target.
    QString PageText() const;
    // Sub-bookmarks in document order.
    const NodeList& Children() const;
    bool Expanded() const { return expanded_; }
    // Items in this subtree, itself included.
    int Count() const { return count_; }

    // The node as a filter shows it, or none: a node whose title holds the query is kept whole and collapsed;
    // otherwise it stays, expanded, when one of its descendants does, with only the children that stay.
    std::optional<OutlineNode> Filter(const TextMatcher& query) const;
    // The same with the bookmark filter's comparison: the UI culture, ignoring case and accents.
    std::optional<OutlineNode> Filter(const QString& query) const;

private:
    QString title_;
    int pageIndex_ = -1;
    std::shared_ptr<const NodeList> children_;
    bool expanded_ = false;
    int count_ = 1;
};

}  // namespace vantle::pdfvantle
