/*
 * Turns one PDF mark into values ready for display. The constructor prepares the kind, page and
 * body strings, while replies are rebuilt from the shared mark on each call. The icon is found
 * through a key, and IconKeyOf gives the key for a kind.
 */
#include "app/reader/comment_item.h"

#include <QVariantMap>

#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

using pdfengine::PdfMarkKind;

// The mark must not be null, as it is read at once; the body reads mark_ because the parameter has
// been moved from.
CommentItem::CommentItem(std::shared_ptr<const pdfengine::PdfMark> mark, QObject* parent)
    : QObject(parent), mark_(std::move(mark)) {
    const std::string key = "pdf.comments.kind." + pdfengine::PdfMarkKindName(mark_->Kind);
    kind_ = vantle::Text(key.c_str());
    // The mark's page counts from 0 and the reader's from 1, so page 0 is shown as 1.
    pageText_ = Format("pdf.comments.page", mark_->Page + 1);
    // Text made only of white space becomes empty.
    text_ = QString::fromStdString(mark_->Text).trimmed();
}

QVariantList CommentItem::RepliesList() const {
    QVariantList replies;
    for (const pdfengine::PdfReply& reply : mark_->Replies) {
        // Whoever reads the list finds the values by these three key names, so they must change
        // together. The date is passed on as stored.
        replies.append(QVariantMap{{QStringLiteral("author"), QString::fromStdString(reply.Author)},
                                   {QStringLiteral("date"), QString::fromStdString(reply.Date)},
                                   {QStringLiteral("text"), QString::fromStdString(reply.Text)}});
    }
    return replies;
}

IconGeometry* CommentItem::Icon() const {
    return FindIcon(IconKey());
}

QString CommentItem::IconKeyOf(PdfMarkKind kind) {
    switch (kind) {
        case PdfMarkKind::TextBox:
            return QStringLiteral("Icon.TextBox");
        case PdfMarkKind::Highlight:
            return QStringLiteral("Icon.Highlight");
        case PdfMarkKind::Underline:
            return QStringLiteral("Icon.Underline");
        case PdfMarkKind::StrikeOut:
            return QStringLiteral("Icon.Strikethrough");
        case PdfMarkKind::Ink:
            return QStringLiteral("Icon.Draw");
        case PdfMarkKind::Rectangle:
            return QStringLiteral("Icon.Square");
        case PdfMarkKind::Ellipse:
            return QStringLiteral("Icon.Circle");
        case PdfMarkKind::Line:
            return QStringLiteral("Icon.Line");
        case PdfMarkKind::Arrow:
            return QStringLiteral("Icon.ArrowDiagonal");
        case PdfMarkKind::Image:
            return QStringLiteral("Icon.Image");
        case PdfMarkKind::Redact:
            return QStringLiteral("Icon.Redact");
        // These kinds share the fallback icon below, as would a value outside the enumeration.
        case PdfMarkKind::Note:
        case PdfMarkKind::Other:
            break;
    }
    return QStringLiteral("Icon.Note");
}

}  // namespace vantle::pdfvantle
