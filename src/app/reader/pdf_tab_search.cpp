// Find in the document: the whole document is searched in one worker request, the hits are kept in page space
// and mapped onto their pages as highlights (again after every layout change, without asking the worker), and
// the search bar gets a one-line summary.
//
// Only the latest search counts. Each search holds its own cancellation source; a newer search, ClearSearch
// or disposal cancels it, which drops its answer, or gives up its request while it still waits for the
// worker's gate. Either way the superseded search ends quietly: its callers are the search commands, which
// would otherwise show a failure for what is only the user typing on.
#include <QPointer>
#include <algorithm>
#include <map>

#include "app/reader/pdf_tab_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "localization/localizer.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

using pdfengine::PdfException;
using pdfengine::PdfRect;
using pdfengine::PdfSearchHit;
using pdfengine::PdfSearchResult;
using pdfengine::PdfWorkerException;

// How far below the viewport's top a shown hit lands at least (DIP).
constexpr double HitMargin = 60.0;

}  // namespace

// ---- State ----

void PdfTabViewModel::SetSearchHits(std::vector<PdfSearchHit> value) {
    if (searchHits_ == value) return;
    const bool had = HasSearchResults();
    searchHits_ = std::move(value);
    emit searchHitsChanged();
    if (had != HasSearchResults()) emit hasSearchResultsChanged();
    emit searchSummaryChanged();
}

void PdfTabViewModel::SetCurrentHit(int value) {
    if (currentHit_ == value) return;
    currentHit_ = value;
    emit currentHitChanged();
    emit searchSummaryChanged();
}

void PdfTabViewModel::SetIsSearching(bool value) {
    if (isSearching_ == value) return;
    isSearching_ = value;
    emit isSearchingChanged();
    emit searchSummaryChanged();
}

void PdfTabViewModel::SetSearchTruncated(bool value) {
    if (searchTruncated_ == value) return;
    searchTruncated_ = value;
    emit searchTruncatedChanged();
    emit searchSummaryChanged();
}

void PdfTabViewModel::SetLastQuery(const QString& value) {
    if (lastQuery_ == value) return;
    lastQuery_ = value;
    emit lastQueryChanged();
    emit searchSummaryChanged();
}

QString PdfTabViewModel::SearchSummary() const {
    if (isSearching_) return Text("pdf.search.searching");
    if (lastQuery_.isEmpty()) return {};
    if (searchHits_.empty()) return Text("pdf.search.none");
    const int position = currentHit_ + 1;
    const auto count = static_cast<std::int64_t>(searchHits_.size());
    const std::string summary = searchTruncated_
                                    ? Localizer::Current()->Format("pdf.search.positionMore", position, count)
                                    : Localizer::Current()->Format("pdf.search.position", position, count);
    return QString::fromStdString(summary);
}

// ---- Searching ----

QCoro::Task<> PdfTabViewModel::SearchAsync(QString query, bool matchCase) {
    // A request of a closed tab would open its document in the worker again.
    if (disposed_) co_return;
    if (searchCancel_) searchCancel_->request_stop();
    const std::stop_source cancel;
    searchCancel_ = cancel;
    SetLastQuery(query);
    if (query.isEmpty()) {
        SetSearchHits({});
        SetCurrentHit(-1);
        SetIsSearching(false);
        RefreshHighlights();
        co_return;
    }
    SetIsSearching(true);

    const QPointer<PdfTabViewModel> self(this);
    // However the search ends, it stops "searching" unless a newer one took over.
    struct EndOfSearch {
        const QPointer<PdfTabViewModel>& tab;
        const std::stop_source& cancel;
        ~EndOfSearch() {
            if (tab && tab->searchCancel_ == cancel) tab->SetIsSearching(false);
        }
    } endOfSearch{self, cancel};
    std::optional<std::string> failure;
    try {
        auto searching =
            pdfvantle::SearchAsync(document_, query.toStdString(), matchCase, cancel.get_token());
        PdfSearchResult result = co_await std::move(searching);
        if (self && !cancel.stop_requested()) {
            bool truncated = result.Truncated;
            // The worker stops at its limit; a reply beyond it is cut there.
            if (result.Hits.size() > MaxSearchHits) {
                result.Hits.resize(MaxSearchHits);
                truncated = true;
            }
            SetSearchHits(std::move(result.Hits));
            SetSearchTruncated(truncated);
            SetCurrentHit(-1);
            if (searchHits_.empty()) {
                RefreshHighlights();
            } else {
                const int from = currentPage_ - 1;
                const auto first = std::find_if(searchHits_.begin(), searchHits_.end(),
                                                [from](const PdfSearchHit& hit) { return hit.Page >= from; });
                ShowHit(first == searchHits_.end() ? 0 : static_cast<int>(first - searchHits_.begin()));
            }
        }
    } catch (const PdfException& e) {
        failure = e.what();
    } catch (const PdfWorkerException& e) {
        failure = e.what();
    } catch (const ObjectDisposedException&) {
        // The worker client is gone: the program is closing.
    } catch (const OperationCanceledException&) {
        // Superseded, cleared or disposed while waiting for the worker's gate: nothing to tell anyone.
        if (!cancel.stop_requested()) throw;
    }
    if (self && failure && !disposed_ && reportError_) {
        reportError_(Text("pdf.error.search"), QString::fromStdString(*failure));
    }
}

void PdfTabViewModel::ClearSearch() {
    if (searchCancel_) searchCancel_->request_stop();
    SetLastQuery({});
    SetSearchHits({});
    SetCurrentHit(-1);
    RefreshHighlights();
}

// ---- Moving between hits ----

void PdfTabViewModel::NextHit() {
    const int count = static_cast<int>(searchHits_.size());
    if (count == 0) return;
    ShowHit((currentHit_ + 1) % count);
}

void PdfTabViewModel::PreviousHit() {
    const int count = static_cast<int>(searchHits_.size());
    if (count == 0) return;
    ShowHit(((currentHit_ + count - 1) % count + count) % count);
}

void PdfTabViewModel::ShowHit(int index) {
    if (index < 0 || index >= static_cast<int>(searchHits_.size())) return;
    SetCurrentHit(index);
    RefreshHighlights();
    const int page = searchHits_[static_cast<std::size_t>(index)].Page;
    double top = 0;
    if (page >= 0 && page < PageCount()) {
        bool found = false;
        for (const PageHighlight& highlight : Page(page)->Highlights()->Items()) {
            if (!highlight.IsCurrent) continue;
            top = found ? std::min(top, highlight.Top) : highlight.Top;
            found = true;
        }
    }
    if (isSinglePage_) GoToPage(page + 1);
    SetCurrentPage(page + 1);
    RequestScroll(OffsetOf(page) + top - std::max(HitMargin, viewportHeight_ / 3.0));
}

// ---- Highlights ----

PageHighlight PdfTabViewModel::Map(const PdfPageViewModel& page, bool isCurrent, const PdfRect& rect) const {
    const QPointF a = ToView(page, rect.Left, rect.Bottom);
    const QPointF b = ToView(page, rect.Right, rect.Top);
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()),
            isCurrent};
}

void PdfTabViewModel::RefreshHighlights() {
    const int count = PageCount();
    std::map<int, QList<PageHighlight>> byPage;
    for (std::size_t i = 0; i < searchHits_.size(); ++i) {
        const PdfSearchHit& hit = searchHits_[i];
        if (hit.Page < 0 || hit.Page >= count) continue;
        const PdfPageViewModel& page = *Page(hit.Page);
        const bool current = static_cast<int>(i) == currentHit_;
        QList<PageHighlight>& highlights = byPage[hit.Page];
        for (const PdfRect& rect : hit.Rects) highlights.append(Map(page, current, rect));
    }
    // Only the pages that held highlights are cleared; a page whose rectangles stay the same is left alone.
    for (const int index : highlighted_) {
        if (index < count && !byPage.contains(index)) Page(index)->Highlights()->Clear();
    }
    highlighted_.clear();
    for (auto& [index, highlights] : byPage) {
        Page(index)->Highlights()->Reset(std::move(highlights));
        highlighted_.insert(index);
    }
}

void PdfTabViewModel::RefreshOverlays() {
    RefreshHighlights();
    ShowSelection(false);
}

}  // namespace vantle::pdfvantle
