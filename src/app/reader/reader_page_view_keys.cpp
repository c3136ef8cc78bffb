// The reader page view's handlers of the ribbon's own inputs: the zoom presets and the page box.
#include <QLocale>
#include <cmath>

#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"

namespace vantle::pdfvantle {

std::optional<double> ReaderPageView::ParseZoomTag(const QString& tag) {
    // The tags are written in the layout, not by the user: the invariant culture reads them the same under a
    // German UI culture, and refusing group separators keeps "1,5" from reading as fifteen.
    QLocale invariant = QLocale::c();
    invariant.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = invariant.toDouble(tag.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

void ReaderPageView::onZoomPreset(QObject* sender) {
    if (!sender || !_vm) return;
    PdfTabViewModel* tab = _vm->SelectedDocument();
    if (!tab) return;
    const std::optional<double> zoom = ParseZoomTag(sender->property("tag").toString());
    if (zoom) tab->SetZoom(*zoom);
}

void ReaderPageView::onPageBoxAccepted(const QString& text) {
    if (!_vm) return;
    _vm->GoToPageText(text);
    if (pages_) pages_->forceActiveFocus(Qt::OtherFocusReason);
}

}  // namespace vantle::pdfvantle
