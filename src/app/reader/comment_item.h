// One row of the comments panel: a read-only view over one mark of the document as it was read. The rows are
// snapshots; the panel rebuilds them after every change instead of patching them.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include "engine/pdf_mark.h"

namespace vantle {
class IconGeometry;
}

namespace vantle::pdfvantle {

class CommentItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Comment rows come from their reader.")
    Q_PROPERTY(QString kind READ Kind CONSTANT)
    Q_PROPERTY(QString pageText READ PageText CONSTANT)
    Q_PROPERTY(QString text READ Text CONSTANT)
    Q_PROPERTY(bool hasText READ HasText CONSTANT)
    Q_PROPERTY(QString author READ Author CONSTANT)
    Q_PROPERTY(bool hasAuthor READ HasAuthor CONSTANT)
    // Objects with author, date and text, oldest first.
    Q_PROPERTY(QVariantList replies READ RepliesList CONSTANT)
    Q_PROPERTY(bool hasReplies READ HasReplies CONSTANT)
    Q_PROPERTY(bool canReply READ CanReply CONSTANT)
    Q_PROPERTY(QString iconKey READ IconKey CONSTANT)
    Q_PROPERTY(vantle::IconGeometry* icon READ Icon CONSTANT)

public:
    // The texts are looked up in the current language when the row is made.
    explicit CommentItem(std::shared_ptr<const pdfengine::PdfMark> mark, QObject* parent = nullptr);

    const std::shared_ptr<const pdfengine::PdfMark>& Mark() const { return mark_; }
    const QString& Kind() const { return kind_; }
    const QString& PageText() const { return pageText_; }
    const QString& Text() const { return text_; }
    bool HasText() const { return !text_.isEmpty(); }
    QString Author() const { return QString::fromStdString(mark_->Author); }
    bool HasAuthor() const { return !mark_->Author.empty(); }
    const std::vector<pdfengine::PdfReply>& Replies() const { return mark_->Replies; }
    QVariantList RepliesList() const;
    bool HasReplies() const { return !mark_->Replies.empty(); }
    // Other programs' marks cannot be rewritten, so they take no replies.
    bool CanReply() const { return !mark_->Foreign; }
    QString IconKey() const { return IconKeyOf(mark_->Kind); }
    // The geometry under IconKey; null when the key names none.
    IconGeometry* Icon() const;

    static QString IconKeyOf(pdfengine::PdfMarkKind kind);

private:
    std::shared_ptr<const pdfengine::PdfMark> mark_;
    QString kind_;
    QString pageText_;
    QString text_;
};

}  // namespace vantle::pdfvantle
