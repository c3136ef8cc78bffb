/*
 * Holds the text being typed over a page, tells its editor where to sit and how to look, and turns
 * the result into a mark. The anchor x_, y_ never changes; positions are worked out from it and
 * the scale, so SetScale is enough to move the editor. The look is computed on each read from the
 * shared TextStyle, whose signals are passed on as lookChanged. Notes, and drafts whose style is
 * gone, use fixed values instead. ToMark joins anchor, text and style at the end.
 */
#include "app/reader/text_draft.h"

#include <QFont>
#include <algorithm>
#include <limits>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/text_style.h"

namespace vantle::pdfvantle {

namespace {

// What the notes' editor shows, in view units: a comment in the interface's size, not a page's text.
constexpr double NoteFontSize = 13;
constexpr double NoteLineHeight = 18;
constexpr double NoteMaxWidth = 240;
constexpr double NewBoxMinWidth = 120;
constexpr double LineSpacing = 1.35;

}  // namespace

TextDraft::TextDraft(PdfPageViewModel* page, TextStyle* style, double x, double y, double scale, bool isNote,
                     std::shared_ptr<const pdfengine::PdfMark> editing, QObject* parent)
    : QObject(parent),
      page_(page),
      style_(style),
      editing_(std::move(editing)),
      x_(x),
      y_(y),
      scale_(scale),
      isNote_(isNote) {
    if (style_ == nullptr) return;
    // TextStyle stores a value before it emits these, so a handler of lookChanged that reads back
    // through the draft gets the new look.
    for (const auto signal : {&TextStyle::familyIndexChanged, &TextStyle::colorIndexChanged,
                              &TextStyle::boldChanged, &TextStyle::italicChanged, &TextStyle::sizeValueChanged}) {
        connect(style_, signal, this, &TextDraft::lookChanged);
    }
}

PdfPageViewModel* TextDraft::Page() const {
    return page_;
}

void TextDraft::SetText(const QString& value) {
    if (text_ == value) return;
    text_ = value;
    emit textChanged();
}

void TextDraft::SetMinSize(double width, double height) {
    minWidthDip_ = width;
    minHeightDip_ = height;
}

void TextDraft::SetScale(double value) {
    if (scale_ == value) return;
    scale_ = value;
    // Both signals are needed: font size and line height also depend on the scale, but they notify
    // through lookChanged.
    emit scaleChanged();
    emit lookChanged();
}

double TextDraft::ToolbarTop() const {
    // The toolbar stops at the page's top edge: Top 100 gives 54, Top 30 gives 0.
    return std::max(0.0, Top() - ToolbarGap);
}

double TextDraft::FontSizeDip() const {
    if (isNote_ || style_ == nullptr) return NoteFontSize;
    return style_->Size() * scale_;
}

double TextDraft::LineHeightDip() const {
    if (isNote_ || style_ == nullptr) return NoteLineHeight;
    // Size 14 at scale 2 gives 14 * 1.35 * 2 = 37.8.
    return style_->Size() * LineSpacing * scale_;
}

QString TextDraft::FontFamily() const {
    if (isNote_ || style_ == nullptr) return {};
    return style_->FontFamily();
}

int TextDraft::FontWeight() const {
    return !isNote_ && style_ != nullptr && style_->Bold() ? 700 : 400;
}

int TextDraft::FontStyle() const {
    return !isNote_ && style_ != nullptr && style_->Italic() ? QFont::StyleItalic : QFont::StyleNormal;
}

QColor TextDraft::Foreground() const {
    if (isNote_ || style_ == nullptr) return QColor(Qt::black);
    return style_->Brush();
}

bool TextDraft::Wraps() const {
    return isNote_ || (editing_ != nullptr && editing_->WrapWidth > 0);
}

double TextDraft::EditorMaxWidth() const {
    if (isNote_) return NoteMaxWidth;
    if (editing_ != nullptr && editing_->WrapWidth > 0) {
        // The worker insets the text by 2 points, 4 with a visible border, on each side.
        const double insets = (editing_->Border >> 24) != 0 ? 8 : 4;
        // A WrapWidth of 200 without a border at scale 1.5 gives (200 - 4) * 1.5 = 294; the floor
        // of 24 keeps a very narrow box usable.
        return std::max((editing_->WrapWidth - insets) * scale_, 24.0);
    }
    return std::numeric_limits<double>::infinity();
}

double TextDraft::EditorMinWidth() const {
    // Minimum and maximum are equal here, which pins the editor to the width at which the text
    // wraps.
    if (!isNote_ && editing_ != nullptr && editing_->WrapWidth > 0) return EditorMaxWidth();
    return NewBoxMinWidth;
}

std::string TextDraft::MarkText(const QString& typed) {
    QString text = typed;
    // This must come before the trimming: chopping LF from a trailing CRLF would leave the CR
    // behind.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.toStdString();
}

pdfengine::PdfMark TextDraft::ToMark(std::uint32_t noteColor) const {
    pdfengine::PdfMark mark = editing_ != nullptr ? editing_->Clone() : pdfengine::PdfMark{};
    QPointF anchor(Left(), Top());
    if (page_ != nullptr && page_->Owner() != nullptr) {
        anchor = page_->Owner()->ToPdf(*page_, Left(), Top());
        mark.Page = page_->Index();
    }
    mark.Text = MarkText(text_);
    // The rectangle has no extent, only the anchor point; an edited mark's old corners are
    // overwritten.
    mark.Left = mark.Right = anchor.x();
    mark.Top = mark.Bottom = anchor.y();
    if (isNote_) {
        mark.Kind = pdfengine::PdfMarkKind::Note;
        // An edited note keeps its own colour through the clone.
        if (editing_ == nullptr) mark.Color = noteColor;
    } else {
        mark.Kind = pdfengine::PdfMarkKind::TextBox;
        if (style_ != nullptr) {
            mark.Font = style_->FamilyName().toStdString();
            mark.FontSize = style_->Size();
            // Style colours carry no alpha, so full opacity is added.
            mark.Color = 0xFF000000u | style_->Color();
            mark.Bold = style_->Bold();
            mark.Italic = style_->Italic();
        }
    }
    return mark;
}

}  // namespace vantle::pdfvantle
