// The bookmarks outline of a tab: loaded from the worker once, then filtered by the panel's filter box. A
// load that fails leaves the outline empty and tells no one; the next call tries again.
#include <QPointer>

#include "app/reader/pdf_tab_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "ui/shell/culture_collation.h"

namespace vantle::pdfvantle {

void PdfTabViewModel::SetHasOutline(bool value) {
    if (hasOutline_ == value) return;
    hasOutline_ = value;
    emit hasOutlineChanged();
}

void PdfTabViewModel::SetHasNoOutlineMatches(bool value) {
    if (hasNoOutlineMatches_ == value) return;
    hasNoOutlineMatches_ = value;
    emit hasNoOutlineMatchesChanged();
}

void PdfTabViewModel::SetOutlineFilter(const QString& value) {
    if (outlineFilter_ == value) return;
    outlineFilter_ = value;
    FilterOutline();
    emit outlineFilterChanged();
}

QCoro::Task<> PdfTabViewModel::LoadOutlineAsync() {
    // Set before the request: a second call while it is outstanding does nothing.
    if (outlineLoaded_ || disposed_) co_return;
    outlineLoaded_ = true;
    const QPointer<PdfTabViewModel> self(this);
    std::optional<std::vector<pdfengine::PdfOutlineItem>> items;
    try {
        auto loading = GetOutlineAsync(document_, stop_.get_token());
        items = co_await std::move(loading);
    } catch (const pdfengine::PdfException&) {
    } catch (const pdfengine::PdfWorkerException&) {
    } catch (const InvalidDataException&) {
        // An outline over the protocol's limits, refused by the client.
    } catch (const ObjectDisposedException&) {
    } catch (const OperationCanceledException&) {
        // Only disposal cancels the tab's requests.
    }
    if (!self) co_return;
    if (!items || disposed_) {
        outlineLoaded_ = false;
        co_return;
    }
    std::vector<OutlineNode> outline;
    outline.reserve(items->size());
    for (const pdfengine::PdfOutlineItem& item : *items) outline.emplace_back(item);
    outline_ = std::move(outline);
    SetHasOutline(!outline_.empty());
    FilterOutline();
}

void PdfTabViewModel::FilterOutline() {
    const QString query = outlineFilter_.trimmed();
    std::vector<OutlineNode> visible;
    if (query.isEmpty()) {
        visible = outline_;
    } else {
        // "Contains" under the UI culture, ignoring case and accents.
        const TextMatcher matcher(query, MatchStrength::Primary);
        for (const OutlineNode& node : outline_) {
            if (std::optional<OutlineNode> kept = node.Filter(matcher)) visible.push_back(std::move(*kept));
        }
    }
    visibleOutline_->Reset(std::move(visible));
    SetHasNoOutlineMatches(hasOutline_ && !query.isEmpty() && visibleOutline_->Roots().empty());
}

}  // namespace vantle::pdfvantle
