/*
 * Holds the state of one page card, signals its changes to the view, and turns the card into an
 * entry of a page plan. The source and size are fixed at construction, while the turns decide the
 * displayed size, and that size decides the thumbnail height and the sides of a written blank
 * page. Page numbers are zero-based throughout; only the label adds one.
 */
#include "app/organizer/organizer_page.h"

#include <algorithm>
#include <utility>

#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

using pdfengine::PdfPagePlan;
using pdfengine::PdfPageSize;

QString OrganizerSource::ToString() const {
    return QStringLiteral("OrganizerSource { Document = %1, Name = %2, IsIntermediate = %3 }")
        .arg(Document ? QString::fromStdString(Document->Path()) : QStringLiteral("null"), Name,
             IsIntermediate ? QStringLiteral("True") : QStringLiteral("False"));
}

OrganizerPage::OrganizerPage(std::optional<OrganizerSource> source, int page, PdfPageSize size,
                             QObject* parent)
    : QObject(parent), source_(std::move(source)), page_(page), size_(size), originPage_(page) {
    if (source_) originName_ = source_->Name;
}

OrganizerPage::OrganizerPage(std::optional<OrganizerSource> source, int page, PdfPageSize size,
                             const OrganizerPage& original, QObject* parent)
    : OrganizerPage(std::move(source), page, size, parent) {
    // Replaces the origin the delegated constructor took from the working copy, so the label keeps
    // naming the original page even after several edits in a row.
    originName_ = original.originName_;
    originPage_ = original.originPage_;
    isEdited_ = true;
}

void OrganizerPage::SetTurns(int value) {
    // The remainder of a negative number is negative in C++, hence the added 4: -1 becomes 3, and
    // 5 becomes 1.
    value = ((value % 4) + 4) % 4;
    if (turns_ == value) return;
    // Both derived values are read before the change, so only real differences are signalled:
    // going from 1 to 3 turns raises turnsChanged alone.
    const bool wasTurned = IsTurned();
    const double height = ThumbnailHeight();
    turns_ = value;
    emit turnsChanged();
    if (height != ThumbnailHeight()) emit thumbnailHeightChanged();
    if (wasTurned != IsTurned()) emit isTurnedChanged();
}

void OrganizerPage::SetIsSelected(bool value) {
    if (isSelected_ == value) return;
    isSelected_ = value;
    emit isSelectedChanged();
}

void OrganizerPage::SetThumbnail(QImage value) {
    // Only null over null is skipped; images are not compared, so setting an equal picture still
    // signals.
    if (value.isNull() && thumbnail_.isNull()) return;
    thumbnail_ = std::move(value);
    emit thumbnailChanged();
}

void OrganizerPage::SetPosition(int value) {
    if (position_ == value) return;
    position_ = value;
    emit positionChanged();
}

void OrganizerPage::SetIsDropTarget(bool value) {
    if (isDropTarget_ == value) return;
    isDropTarget_ = value;
    emit isDropTargetChanged();
}

PdfPageSize OrganizerPage::DisplayedSize() const {
    return turns_ % 2 == 1 ? PdfPageSize{size_.Height, size_.Width} : size_;
}

double OrganizerPage::ThumbnailHeight() const {
    const PdfPageSize shown = DisplayedSize();
    // A page without a width is drawn as tall as a card may be.
    if (!(shown.Width > 0)) return MaxThumbnailHeight;
    // A 595 x 842 page gives 132 * 842 / 595, about 186.8; one twice as tall as wide would give
    // 264 and is capped at 211.2.
    return std::min(MaxThumbnailHeight, ThumbnailWidth * shown.Height / shown.Width);
}

QString OrganizerPage::Label() const {
    if (!originName_) return Text("pdf.org.blank");
    return Format("pdf.org.pageOf", originPage_ + 1, *originName_);
}

PdfPagePlan OrganizerPage::ToPlan(const std::vector<OrganizerSource>& sources) const {
    if (!source_) {
        // A turned blank page is written with its sides swapped rather than turned.
        const PdfPageSize shown = DisplayedSize();
        return PdfPagePlan::BlankPage(shown.Width, shown.Height);
    }
    return PdfPagePlan{IndexOf(sources, *source_), page_, turns_, 0, 0};
}

int OrganizerPage::IndexOf(const std::vector<OrganizerSource>& sources, const OrganizerSource& source) {
    // Compares the document pointer alone, so a source with another name or kind still matches.
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].Document.get() == source.Document.get()) return static_cast<int>(i);
    return -1;
}

}  // namespace vantle::pdfvantle
