/*
 * Keeps the state of one page that the view binds to: its size on screen, bitmaps, highlight
 * rectangles, drawing preview, drop marks and drafts. The page's setters compare, store and then
 * signal, so an unchanged value causes no work in the view, and a handler already reads the new
 * value. Rotation and page count are not stored here but read from the owning tab when needed.
 * PageHighlightList is the list model behind both the highlights and the selection.
 */
#include "app/reader/pdf_page_view_model.h"

#include <utility>

#include "app/reader/pdf_tab_view_model.h"
#include "localization/localizer.h"

namespace vantle::pdfvantle {

int PageHighlightList::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : Count();
}

QVariant PageHighlightList::data(const QModelIndex& index, int role) const {
    // The range is checked first because QList::at requires a valid index.
    if (!index.isValid() || index.row() < 0 || index.row() >= Count()) return {};
    const PageHighlight& item = items_.at(index.row());
    switch (role) {
        case LeftRole:
            return item.Left;
        case TopRole:
            return item.Top;
        case WidthRole:
            return item.Width;
        case HeightRole:
            return item.Height;
        case IsCurrentRole:
            return item.IsCurrent;
        default:
            return {};
    }
}

QHash<int, QByteArray> PageHighlightList::roleNames() const {
    return {{LeftRole, "left"}, {TopRole, "top"}, {WidthRole, "width"}, {HeightRole, "height"},
            {IsCurrentRole, "isCurrent"}};
}

void PageHighlightList::Append(const PageHighlight& item) {
    // First and last new row are both the old count: with three items the new one is row 3.
    beginInsertRows({}, Count(), Count());
    items_.append(item);
    endInsertRows();
    emit countChanged();
}

void PageHighlightList::Reset(QList<PageHighlight> items) {
    // The same rectangles again (the hits of an untouched page) leave the view alone.
    if (items == items_) return;
    // Compared before the move, while items_ still has its old size.
    const bool countChanges = items.size() != items_.size();
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
    if (countChanges) emit countChanged();
}

void PageHighlightList::Clear() {
    // Clearing an empty list ends at the equality check in Reset and signals nothing.
    Reset({});
}

PdfPageViewModel::PdfPageViewModel(PdfTabViewModel* owner, int index, pdfengine::PdfPageSize size)
    : QObject(owner),
      owner_(owner),
      index_(index),
      size_(size),
      highlights_(new PageHighlightList(this)),
      selection_(new PageHighlightList(this)) {}

void PdfPageViewModel::SetWidth(double value) {
    if (width_ == value) return;
    width_ = value;
    emit widthChanged();
}

void PdfPageViewModel::SetHeight(double value) {
    if (height_ == value) return;
    height_ = value;
    emit heightChanged();
}

void PdfPageViewModel::SetImage(QImage value) {
    // Bitmaps count as the same only when they are one shared image.
    if (value.cacheKey() == image_.cacheKey()) return;
    image_ = std::move(value);
    emit imageChanged();
}

void PdfPageViewModel::ReleaseImage() {
    // Moving the image out frees its pixels once the notification has passed.
    QImage old = std::move(image_);
    image_ = QImage();
    // The member is already null here, so a handler that reads the image lets go of it; the local
    // keeps the pixels until the function returns. A page that had no image stays silent.
    if (!old.isNull()) emit imageChanged();
    // Reset even when there was no image, so nothing recorded about an earlier bitmap remains.
    imagePixelWidth_ = 0;
    imageTurns_ = -1;
}

void PdfPageViewModel::SetThumbnail(QImage value) {
    if (value.cacheKey() == thumbnail_.cacheKey()) return;
    thumbnail_ = std::move(value);
    emit thumbnailChanged();
}

void PdfPageViewModel::ReleaseThumbnail() {
    QImage old = std::move(thumbnail_);
    thumbnail_ = QImage();
    if (!old.isNull()) emit thumbnailChanged();
}

double PdfPageViewModel::ThumbnailHeight() const {
    // An odd rotation swaps the sides; comparing with 0 also covers negative odd values, whose
    // remainder is -1. A 600x800 page gets 4/3 of the thumbnail width as its height, and 3/4 of it
    // when turned.
    const bool turned = owner_->Rotation() % 2 != 0;
    const double along = turned ? size_.Width : size_.Height;
    const double across = turned ? size_.Height : size_.Width;
    // A page without extent along the thumbnail's width has no height to show.
    return across > 0 ? ThumbnailWidth * along / across : 0.0;
}

QString PdfPageViewModel::AutomationName() const {
    return QString::fromStdString(Localizer::Current()->Format("pdf.page.name", Number(), owner_->PageCount()));
}

void PdfPageViewModel::SetFrame(std::optional<MarkFrame> value) {
    if (frame_ == value) return;
    // Noted before the move. Replacing one frame by another raises only frameChanged; setting the
    // first or removing the last raises hasFrameChanged too.
    const bool had = frame_.has_value();
    frame_ = std::move(value);
    emit frameChanged();
    if (had != frame_.has_value()) emit hasFrameChanged();
}

void PdfPageViewModel::SetPreview(std::optional<QPainterPath> value) {
    if (preview_ == value) return;
    // As in SetFrame, hasPreviewChanged follows only when a preview appears or goes, not when its
    // path changes.
    const bool had = preview_.has_value();
    preview_ = std::move(value);
    emit previewChanged();
    if (had != preview_.has_value()) emit hasPreviewChanged();
}

void PdfPageViewModel::SetPreviewBrush(const QColor& value) {
    if (previewBrush_ == value) return;
    previewBrush_ = value;
    emit previewBrushChanged();
}

void PdfPageViewModel::SetPreviewFill(const QColor& value) {
    if (previewFill_ == value) return;
    previewFill_ = value;
    emit previewFillChanged();
}

void PdfPageViewModel::SetPreviewThickness(double value) {
    if (previewThickness_ == value) return;
    previewThickness_ = value;
    emit previewThicknessChanged();
}

void PdfPageViewModel::SetIsDropBefore(bool value) {
    if (isDropBefore_ == value) return;
    isDropBefore_ = value;
    emit isDropBeforeChanged();
}

void PdfPageViewModel::SetIsDropAfter(bool value) {
    if (isDropAfter_ == value) return;
    isDropAfter_ = value;
    emit isDropAfterChanged();
}

void PdfPageViewModel::SetTextDraft(TextDraft* value) {
    // Drafts are compared by address, so edits within the same draft signal nothing here. The
    // former draft is not deleted.
    if (textDraft_ == value) return;
    textDraft_ = value;
    emit textDraftChanged();
    // Raised with each change of draft, even when one draft replaces another and the answer stays
    // the same.
    emit hasTextDraftChanged();
}

void PdfPageViewModel::SetFieldBoxes(QList<FieldBox> value) {
    // Lists are compared by content, so setting equal boxes again leaves the view alone.
    if (fieldBoxes_ == value) return;
    fieldBoxes_ = std::move(value);
    emit fieldBoxesChanged();
}

void PdfPageViewModel::SetFieldDraft(FieldDraft* value) {
    // Handled like the text draft: compared by address, with both signals on each change.
    if (fieldDraft_ == value) return;
    fieldDraft_ = value;
    emit fieldDraftChanged();
    emit hasFieldDraftChanged();
}

}  // namespace vantle::pdfvantle
