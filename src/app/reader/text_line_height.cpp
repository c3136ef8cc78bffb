#include "app/reader/text_line_height.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace vantle::pdfvantle {

TextLineHeight::TextLineHeight(QObject* parent) : QObject(parent) {}

void TextLineHeight::SetTarget(QQuickItem* value) {
    if (target_ == value) return;
    if (document_) disconnect(document_, nullptr, this, nullptr);
    target_ = value;
    document_ = Document();
    // Text given from outside replaces the document's lines, with the default spacing.
    if (document_) connect(document_, &QTextDocument::contentsChanged, this, &TextLineHeight::Schedule);
    Schedule();
    emit targetChanged();
}

void TextLineHeight::SetLineHeight(double value) {
    if (lineHeight_ == value) return;
    lineHeight_ = value;
    Schedule();
    emit lineHeightChanged();
}

QTextDocument* TextLineHeight::Document() const {
    if (!target_) return nullptr;
    auto* document = target_->property("textDocument").value<QQuickTextDocument*>();
    return document ? document->textDocument() : nullptr;
}

void TextLineHeight::Schedule() {
    // Never inside the editor's own change: a text given from outside is still being put in when the document
    // reports it, and an edit then would reach the editor's text half made.
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            Apply();
        },
        Qt::QueuedConnection);
}

void TextLineHeight::Apply() {
    if (applying_ || !document_ || !(lineHeight_ > 0) || !std::isfinite(lineHeight_)) return;
    const auto lacking = [&](const QTextBlock& block) {
        const QTextBlockFormat format = block.blockFormat();
        return format.lineHeightType() != QTextBlockFormat::FixedHeight || format.lineHeight() != lineHeight_;
    };
    bool any = false;
    for (QTextBlock block = document_->begin(); block.isValid() && !any; block = block.next()) any = lacking(block);
    if (!any) return;
    applying_ = true;
    // Setting the lines is no step for the user to undo: an undo step of its own would be taken back by
    // Ctrl+Z and set again at once, so the typing before it could never be undone. With the undo steps off the
    // document forgets the earlier ones, which only happens for a new height in the middle of typing.
    document_->setUndoRedoEnabled(false);
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        if (!lacking(block)) continue;
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(lineHeight_, QTextBlockFormat::FixedHeight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
    document_->setUndoRedoEnabled(true);
    applying_ = false;
}

}  // namespace vantle::pdfvantle
