// One page of a document tab: what the page sheet and the thumbnail strip draw, and what the reader shows on
// top of the page. The tab makes one per page and never replaces it; its layout sets the display size, its
// render pump the bitmaps, its search and text selection the highlight rectangles.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/reader/field_box.h"
#include "app/reader/field_draft.h"
#include "app/reader/mark_frame.h"
#include "app/reader/text_draft.h"
#include "engine/pdf_form_field.h"
#include "engine/pdf_mark.h"
#include "engine/pdf_page_geometry.h"
#include "engine/pdf_page_size.h"

namespace vantle::pdfvantle {

class PdfTabViewModel;

// A rectangle over a search hit or selected text, in page view coordinates (DIP, origin at the top-left of
// the displayed page, y down).
struct PageHighlight {
    Q_GADGET
    QML_VALUE_TYPE(pageHighlight)
    Q_PROPERTY(double left MEMBER Left)
    Q_PROPERTY(double top MEMBER Top)
    Q_PROPERTY(double width MEMBER Width)
    Q_PROPERTY(double height MEMBER Height)
    Q_PROPERTY(bool isCurrent MEMBER IsCurrent)

public:
    double Left = 0;
    double Top = 0;
    double Width = 0;   // never negative
    double Height = 0;  // never negative
    bool IsCurrent = false;  // part of the current search hit

    bool operator==(const PageHighlight&) const = default;
};

// The highlights of one page for QML (roles left, top, width, height, isCurrent). UI thread only.
class PageHighlightList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Highlights come from their page.")
    Q_PROPERTY(int count READ Count NOTIFY countChanged)

public:
    enum Role { LeftRole = Qt::UserRole + 1, TopRole, WidthRole, HeightRole, IsCurrentRole };

    explicit PageHighlightList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(items_.size()); }
    const QList<PageHighlight>& Items() const { return items_; }
    const PageHighlight& At(int index) const { return items_.at(index); }
    void Append(const PageHighlight& item);
    // Replaces every rectangle at once; nothing happens when they are the same.
    void Reset(QList<PageHighlight> items);
    void Clear();

signals:
    void countChanged();

private:
    QList<PageHighlight> items_;
};

class PdfPageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages come from their tab.")
    Q_PROPERTY(int index READ Index CONSTANT)
    Q_PROPERTY(int number READ Number CONSTANT)
    Q_PROPERTY(double width READ Width NOTIFY widthChanged)
    Q_PROPERTY(double height READ Height NOTIFY heightChanged)
    Q_PROPERTY(QImage image READ Image NOTIFY imageChanged)
    Q_PROPERTY(QImage thumbnail READ Thumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(double thumbnailWidth READ ThumbnailWidthValue NOTIFY thumbnailSizeChanged)
    Q_PROPERTY(double thumbnailHeight READ ThumbnailHeight NOTIFY thumbnailSizeChanged)
    Q_PROPERTY(QString automationName READ AutomationName NOTIFY automationNameChanged)
    Q_PROPERTY(vantle::pdfvantle::PageHighlightList* highlights READ Highlights CONSTANT)
    Q_PROPERTY(vantle::pdfvantle::PageHighlightList* selection READ Selection CONSTANT)
    Q_PROPERTY(vantle::pdfvantle::MarkFrame frame READ FrameValue NOTIFY frameChanged)
    Q_PROPERTY(bool hasFrame READ HasFrame NOTIFY hasFrameChanged)
    Q_PROPERTY(bool isDropBefore READ IsDropBefore WRITE SetIsDropBefore NOTIFY isDropBeforeChanged)
    Q_PROPERTY(bool isDropAfter READ IsDropAfter WRITE SetIsDropAfter NOTIFY isDropAfterChanged)
    Q_PROPERTY(QPainterPath preview READ PreviewValue NOTIFY previewChanged)
    Q_PROPERTY(bool hasPreview READ HasPreview NOTIFY hasPreviewChanged)
    Q_PROPERTY(QColor previewBrush READ PreviewBrush NOTIFY previewBrushChanged)
    Q_PROPERTY(QColor previewFill READ PreviewFill NOTIFY previewFillChanged)
    Q_PROPERTY(double previewThickness READ PreviewThickness NOTIFY previewThicknessChanged)
    Q_PROPERTY(vantle::pdfvantle::TextDraft* textDraft READ GetTextDraft NOTIFY textDraftChanged)
    Q_PROPERTY(bool hasTextDraft READ HasTextDraft NOTIFY hasTextDraftChanged)
    Q_PROPERTY(QList<vantle::pdfvantle::FieldBox> fieldBoxes READ FieldBoxes NOTIFY fieldBoxesChanged)
    Q_PROPERTY(vantle::pdfvantle::FieldDraft* fieldDraft READ GetFieldDraft NOTIFY fieldDraftChanged)
    Q_PROPERTY(bool hasFieldDraft READ HasFieldDraft NOTIFY hasFieldDraftChanged)

public:
    static constexpr double ThumbnailWidth = 120.0;

    // The tab is the parent and owner.
    PdfPageViewModel(PdfTabViewModel* owner, int index, pdfengine::PdfPageSize size);

    PdfTabViewModel* Owner() const { return owner_; }
    int Index() const { return index_; }
    int Number() const { return index_ + 1; }
    const pdfengine::PdfPageSize& Size() const { return size_; }

    // Display size in DIP at the tab's zoom and rotation; set by the tab's layout.
    double Width() const { return width_; }
    double Height() const { return height_; }
    void SetWidth(double value);
    void SetHeight(double value);

    // The rendered page; null for none.
    const QImage& Image() const { return image_; }
    void SetImage(QImage value);
    bool HasImage() const { return !image_.isNull(); }
    int ImagePixelWidth() const { return imagePixelWidth_; }
    void SetImagePixelWidth(int value) { imagePixelWidth_ = value; }
    // The view rotation the image was rendered at; -1 for none.
    int ImageTurns() const { return imageTurns_; }
    void SetImageTurns(int value) { imageTurns_ = value; }
    // Drops the page bitmap.
    void ReleaseImage();

    bool IsRealized() const { return isRealized_; }
    void SetIsRealized(bool value) { isRealized_ = value; }
    std::uint64_t LastUsed() const { return lastUsed_; }
    void SetLastUsed(std::uint64_t value) { lastUsed_ = value; }

    const QImage& Thumbnail() const { return thumbnail_; }
    void SetThumbnail(QImage value);
    bool HasThumbnail() const { return !thumbnail_.isNull(); }
    void ReleaseThumbnail();
    bool IsThumbnailRealized() const { return isThumbnailRealized_; }
    void SetIsThumbnailRealized(bool value) { isThumbnailRealized_ = value; }
    double ThumbnailWidthValue() const { return ThumbnailWidth; }
    // 120 DIP wide, as high as the page shows under the tab's view rotation.
    double ThumbnailHeight() const;
    // Announces the thumbnail's size again (the view rotation changed).
    void RaiseThumbnailSize() { emit thumbnailSizeChanged(); }

    QString AutomationName() const;
    void RaiseAutomationName() { emit automationNameChanged(); }

    // The page's rotation and visible box, once fetched.
    const std::optional<pdfengine::PdfPageGeometry>& Geometry() const { return geometry_; }
    void SetGeometry(std::optional<pdfengine::PdfPageGeometry> value) { geometry_ = std::move(value); }

    PageHighlightList* Highlights() const { return highlights_; }
    PageHighlightList* Selection() const { return selection_; }

    const std::optional<MarkFrame>& Frame() const { return frame_; }
    void SetFrame(std::optional<MarkFrame> value);
    MarkFrame FrameValue() const { return frame_.value_or(MarkFrame{}); }
    bool HasFrame() const { return frame_.has_value(); }

    // The page's marks as the worker read them, in its order (the last drawn on top); none until first read.
    // Lives as long as this page: a change replaces the tab and its pages.
    const std::optional<std::vector<std::shared_ptr<pdfengine::PdfMark>>>& Marks() const { return marks_; }
    void SetMarks(std::optional<std::vector<std::shared_ptr<pdfengine::PdfMark>>> value) {
        marks_ = std::move(value);
    }

    // The text box or note being typed on this page; the reader owns it. Null for none.
    TextDraft* GetTextDraft() const { return textDraft_; }
    void SetTextDraft(TextDraft* value);
    bool HasTextDraft() const { return textDraft_ != nullptr; }

    // The page's form fields as the worker read them (one entry per widget, in the page's order); none until
    // first read. Lives as long as this page, like the marks.
    const std::optional<std::vector<pdfengine::PdfFormField>>& Fields() const { return fields_; }
    void SetFields(std::optional<std::vector<pdfengine::PdfFormField>> value) { fields_ = std::move(value); }
    // The outlines drawn over the fields; replaced as a whole (nothing is announced when they are the same).
    const QList<FieldBox>& FieldBoxes() const { return fieldBoxes_; }
    void SetFieldBoxes(QList<FieldBox> value);
    // The field editor shown on this page; the reader owns it. Null for none.
    FieldDraft* GetFieldDraft() const { return fieldDraft_; }
    void SetFieldDraft(FieldDraft* value);
    bool HasFieldDraft() const { return fieldDraft_ != nullptr; }

    bool IsDropBefore() const { return isDropBefore_; }
    void SetIsDropBefore(bool value);
    bool IsDropAfter() const { return isDropAfter_; }
    void SetIsDropAfter(bool value);

    // The shape being drawn with a drawing tool, in page view coordinates; set by the pointer gestures while
    // they run. Brushes with alpha 0 draw nothing (no fill).
    const std::optional<QPainterPath>& Preview() const { return preview_; }
    void SetPreview(std::optional<QPainterPath> value);
    QPainterPath PreviewValue() const { return preview_.value_or(QPainterPath{}); }
    bool HasPreview() const { return preview_.has_value(); }
    const QColor& PreviewBrush() const { return previewBrush_; }
    void SetPreviewBrush(const QColor& value);
    const QColor& PreviewFill() const { return previewFill_; }
    void SetPreviewFill(const QColor& value);
    // Stroke thickness in DIP.
    double PreviewThickness() const { return previewThickness_; }
    void SetPreviewThickness(double value);

signals:
    void widthChanged();
    void heightChanged();
    void imageChanged();
    void thumbnailChanged();
    void thumbnailSizeChanged();
    void automationNameChanged();
    void frameChanged();
    void hasFrameChanged();
    void isDropBeforeChanged();
    void isDropAfterChanged();
    void previewChanged();
    void hasPreviewChanged();
    void previewBrushChanged();
    void previewFillChanged();
    void previewThicknessChanged();
    void textDraftChanged();
    void hasTextDraftChanged();
    void fieldBoxesChanged();
    void fieldDraftChanged();
    void hasFieldDraftChanged();

private:
    PdfTabViewModel* owner_;
    int index_;
    pdfengine::PdfPageSize size_;
    double width_ = 0;
    double height_ = 0;
    QImage image_;
    int imagePixelWidth_ = 0;
    int imageTurns_ = -1;
    bool isRealized_ = false;
    std::uint64_t lastUsed_ = 0;
    QImage thumbnail_;
    bool isThumbnailRealized_ = false;
    std::optional<pdfengine::PdfPageGeometry> geometry_;
    PageHighlightList* highlights_;
    PageHighlightList* selection_;
    std::optional<MarkFrame> frame_;
    std::optional<std::vector<std::shared_ptr<pdfengine::PdfMark>>> marks_;
    bool isDropBefore_ = false;
    bool isDropAfter_ = false;
    std::optional<QPainterPath> preview_;
    QColor previewBrush_ = Qt::transparent;
    QColor previewFill_ = Qt::transparent;
    double previewThickness_ = 2.0;
    QPointer<TextDraft> textDraft_;
    std::optional<std::vector<pdfengine::PdfFormField>> fields_;
    QList<FieldBox> fieldBoxes_;
    QPointer<FieldDraft> fieldDraft_;
};

}  // namespace vantle::pdfvantle
