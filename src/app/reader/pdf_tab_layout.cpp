// Where every page lies in the page list at the current zoom and view rotation, how the zoom is chosen, which
// page is current while the user scrolls, and the mapping between page space and page view coordinates.
#include <algorithm>
#include <cmath>

#include "app/reader/pdf_tab_view_model.h"

namespace vantle::pdfvantle {

namespace {

using pdfengine::PdfMarkKind;
using pdfengine::PdfPageGeometry;
using pdfengine::PdfPageSize;

// A zoom within 0.005 of a step counts as that step.
constexpr double StepMargin = 0.005;
// Zooms closer than this are the same zoom.
constexpr double SameZoom = 0.0001;
// Viewport changes smaller than this in both directions are ignored (DIP).
constexpr double ViewportSlack = 0.5;
// How far the scroll target of a page lies above its top edge: part of the gap stays visible.
constexpr double GapShown = 9.0;

// Nearest whole number, halves to even (the default rounding mode).
double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

}  // namespace

// Changes the number and announces it, but moves nothing. A caller must follow with Layout and
// RefreshOverlays, or page sizes, offsets and highlights stay at the old zoom.
void PdfTabViewModel::SetZoomValue(double value) {
    if (zoom_ == value) return;
    zoom_ = value;
    emit zoomChanged();
    emit zoomTextChanged();
}

void PdfTabViewModel::SetFitMode(FitMode value) {
    if (fitMode_ == value) return;
    fitMode_ = value;
    emit fitModeChanged();
}

void PdfTabViewModel::SetRotation(int value) {
    if (rotation_ == value) return;
    rotation_ = value;
    emit rotationChanged();
}

// The inner max keeps the upper bound at 1 for a tab without pages, since std::clamp needs low <=
// high. Such a tab therefore reports page 1, while CurrentIndex gives -1.
void PdfTabViewModel::SetCurrentPage(int value) {
    value = std::clamp(value, 1, std::max(1, PageCount()));
    if (currentPage_ == value) return;
    currentPage_ = value;
    emit currentPageChanged();
    emit pageStatusChanged();
    emit currentPageSizeTextChanged();
}

void PdfTabViewModel::SetIsSinglePage(bool value) {
    if (isSinglePage_ == value) return;
    isSinglePage_ = value;
    emit isSinglePageChanged();
}

void PdfTabViewModel::SetExtent(double width, double height) {
    if (extentWidth_ != width) {
        extentWidth_ = width;
        emit extentWidthChanged();
    }
    if (extentHeight_ != height) {
        extentHeight_ = height;
        emit extentHeightChanged();
    }
}

int PdfTabViewModel::CurrentIndex() const {
    const int count = PageCount();
    return count == 0 ? -1 : std::clamp(currentPage_ - 1, 0, count - 1);
}

// Odd quarter turns swap the sides: 600 × 800 points show as 800 × 600 at rotation 1 or 3.
// Rotation 2 leaves the size as it is.
PdfPageSize PdfTabViewModel::Displayed(const PdfPageSize& size) const {
    return rotation_ % 2 != 0 ? PdfPageSize{size.Height, size.Width} : size;
}

// Stacks all pages from top to bottom, even while one page is shown alone. The offsets get one
// entry more than there are pages, the last being the y after the final gap. With heights 100 and
// 200 they are TopPadding, TopPadding + 100 + PageGap, and TopPadding + 300 + 2 × PageGap.
// ApplyZoom checks that length to tell whether the layout fits the page count.
void PdfTabViewModel::Layout() {
    const int count = PageCount();
    std::vector<double> offsets(static_cast<std::size_t>(count) + 1);
    const double scale = PointsToDip();
    double y = TopPadding;
    double widest = 0;
    for (int i = 0; i < count; ++i) {
        PdfPageViewModel* page = Page(i);
        const PdfPageSize shown = Displayed(page->Size());
        page->SetWidth(RoundHalfEven(shown.Width * scale));
        page->SetHeight(RoundHalfEven(shown.Height * scale));
        offsets[static_cast<std::size_t>(i)] = y;
        // Adds the rounded height just set, not the exact one, so offsets match the sheets as
        // drawn and no error builds up over a long document.
        y += page->Height() + PageGap;
        widest = std::max(widest, page->Width());
        // A draft being typed keeps its place on the page and its text's size at the new zoom.
        if (TextDraft* draft = page->GetTextDraft()) draft->SetScale(scale);
    }
    offsets[static_cast<std::size_t>(count)] = y;
    offsets_ = std::move(offsets);
    SetExtent(widest + 2 * SidePadding, y + TopPadding);
}

// A page shown alone lies at the top whatever its index, so the stored offsets do not apply to it.
// An index out of range is pulled to the nearest page.
double PdfTabViewModel::OffsetOf(int index) const {
    const int count = PageCount();
    if (isSinglePage_ || count == 0 || offsets_.empty()) return TopPadding;
    return offsets_[static_cast<std::size_t>(std::clamp(index, 0, count - 1))];
}

// Finds the last page whose top edge is at or above y, by binary search over the ascending
// offsets. With tops at 10 and 120, y = 115 gives 0 even if it falls in the gap, 500 gives 1, and
// 5 gives -1, which callers must handle. The closing entry is left out of the search. Single page
// mode is not considered here.
int PdfTabViewModel::PageIndexAt(double y) const {
    const auto begin = offsets_.begin();
    const auto end = begin + std::min<std::ptrdiff_t>(PageCount(), static_cast<std::ptrdiff_t>(offsets_.size()));
    return static_cast<int>(std::upper_bound(begin, end, y) - begin) - 1;
}

// ---- Zoom ----

namespace {

// The zoom range; a zoom that is no number keeps the current one.
double ClampZoom(double zoom, double current) {
    // std::clamp would pass a NaN through, as every comparison with it is false, and the layout
    // would then be built from it.
    if (std::isnan(zoom)) return current;
    return std::clamp(zoom, PdfTabViewModel::MinZoom, PdfTabViewModel::MaxZoom);
}

}  // namespace

void PdfTabViewModel::SetViewport(double width, double height) {
    // An ignored change is not stored, so small steps add up against the last accepted size: two
    // steps of 0.3 DIP get through at the second, with 0.6.
    if (std::abs(width - viewportWidth_) < ViewportSlack && std::abs(height - viewportHeight_) < ViewportSlack) return;
    viewportWidth_ = width;
    viewportHeight_ = height;
    if (fitMode_ != FitMode::None) ApplyZoom(fitMode_, true, FitZoom(fitMode_));
}

// Width mode fits the widest page of the document, so the result does not depend on the current
// page; the other fit takes the current page's width and height. The result is not clamped and
// turns negative in a viewport narrower than the padding, so callers pass it through ClampZoom.
// With nothing to fit it returns the present zoom.
double PdfTabViewModel::FitZoom(FitMode mode) const {
    const int count = PageCount();
    if (viewportWidth_ <= 0 || count == 0 || mode == FitMode::None) return zoom_;
    const PdfPageSize current = Displayed(Page(CurrentIndex())->Size());
    double widest = 0;
    for (int i = 0; i < count; ++i) widest = std::max(widest, Displayed(Page(i)->Size()).Width);
    const double fitted = mode == FitMode::Width ? widest : current.Width;
    // A page without extent cannot be fitted.
    if (fitted <= 0) return zoom_;
    const double widthFit = (viewportWidth_ - 2 * SidePadding - 2) / Dip(fitted);
    if (mode == FitMode::Width) return widthFit;
    if (current.Height <= 0) return widthFit;
    return std::min(widthFit, (viewportHeight_ - 2 * TopPadding) / Dip(current.Height));
}

void PdfTabViewModel::ApplyZoom(FitMode mode, bool keepPage, double zoom) {
    zoom = ClampZoom(zoom, zoom_);
    SetFitMode(mode);
    const int count = PageCount();
    // The same zoom is skipped only if a layout for this many pages exists; otherwise the first
    // call at the default zoom would leave the tab without offsets. The fit mode has already been
    // set by then.
    if (std::abs(zoom - zoom_) < SameZoom && offsets_.size() == static_cast<std::size_t>(count) + 1 &&
        extentHeight_ > 0) {
        return;
    }
    // The reading position is kept as a share of the page's height and must be taken before Layout
    // overwrites offsets and heights. Scrolled to 1200 on a page with top 1000 and height 800, the
    // share is 0.25; if the new top is 1990 and the height 1600, the scroll goes to 2390.
    const int first = CurrentIndex();
    double fraction = 0;
    if (first >= 0 && Page(first)->Height() > 0) {
        fraction = (scrollOffset_ - OffsetOf(first)) / Page(first)->Height();
    }
    SetZoomValue(zoom);
    Layout();
    RefreshOverlays();
    // The share is negative when the current page starts below the viewport's top, which
    // OnScrolled allows; the page's top then moves to the viewport's top.
    if (keepPage && first >= 0) RequestScroll(OffsetOf(first) + std::max(0.0, fraction) * Page(first)->Height());
    RequeueVisible();
}

// Takes the first step above the zoom, which relies on ZoomSteps being in ascending order. The
// margin stops a fitted zoom of 0.997 from counting a step at 1.0 as progress.
double PdfTabViewModel::NextZoomStep(double zoom) {
    for (double step : ZoomSteps) {
        if (step > zoom + StepMargin) return step;
    }
    return MaxZoom;
}

double PdfTabViewModel::PreviousZoomStep(double zoom) {
    for (auto step = ZoomSteps.rbegin(); step != ZoomSteps.rend(); ++step) {
        if (*step < zoom - StepMargin) return *step;
    }
    return MinZoom;
}

void PdfTabViewModel::ZoomIn() {
    ApplyZoom(FitMode::None, true, NextZoomStep(zoom_));
}

void PdfTabViewModel::ZoomOut() {
    ApplyZoom(FitMode::None, true, PreviousZoomStep(zoom_));
}

// Keeps the point at viewportY in place while the zoom changes. With scroll 700 and viewportY 300,
// the point is at y = 1000; on a page with top 800 and height 400 that is a share of 0.5. If the
// page then has top 990 and height 800, the scroll becomes 990 + 400 - 300 = 1090.
void PdfTabViewModel::ZoomAt(bool zoomIn, double viewportY) {
    const double target = ClampZoom(zoomIn ? NextZoomStep(zoom_) : PreviousZoomStep(zoom_), zoom_);
    const int count = PageCount();
    if (std::abs(target - zoom_) < SameZoom || count == 0) return;
    const double y = viewportY + scrollOffset_;
    // PageIndexAt searches the offsets of the whole list, which say nothing about a page shown
    // alone.
    const int under = isSinglePage_ ? CurrentIndex() : std::clamp(PageIndexAt(y), 0, count - 1);
    PdfPageViewModel* page = Page(under);
    const double fraction = page->Height() > 0 ? (y - OffsetOf(under)) / page->Height() : 0.0;
    // Leaving the fit mode keeps the next viewport change from replacing the chosen zoom with a
    // fitted one.
    SetFitMode(FitMode::None);
    SetZoomValue(target);
    Layout();
    RefreshOverlays();
    RequestScroll(OffsetOf(under) + fraction * page->Height() - viewportY);
    RequeueVisible();
}

void PdfTabViewModel::Rotate(int quarterTurns) {
    // A tab without pages has nothing to turn.
    if (PageCount() == 0) return;
    // The remainder of a negative turn is negative in C++, hence the added 4: from 0, a turn of -1
    // gives 3.
    SetRotation((rotation_ + quarterTurns % 4 + 4) % 4);
    const int current = currentPage_;
    // Must follow SetRotation, because FitZoom measures the turned pages. ApplyZoom would not do
    // here: it returns early when the zoom stays the same, although the page sides have swapped.
    if (fitMode_ != FitMode::None) SetZoomValue(ClampZoom(FitZoom(fitMode_), zoom_));
    Layout();
    for (int i = 0; i < PageCount(); ++i) {
        PdfPageViewModel* page = Page(i);
        page->RaiseThumbnailSize();
        // Comes before RequestThumbnail, which does nothing for a page that still has a thumbnail.
        page->ReleaseThumbnail();
        if (page->IsThumbnailRealized()) RequestThumbnail(page);
    }
    RefreshOverlays();
    RequestScroll(OffsetOf(current - 1));
    // Page bitmaps rendered at the former rotation are stale now.
    RequeueVisible();
}

void PdfTabViewModel::SetSinglePage(bool on) {
    // A tab without pages has no page to show alone.
    if (PageCount() == 0) return;
    // Set before the scroll request below, since OffsetOf answers differently in the two modes.
    SetIsSinglePage(on);
    const int current = CurrentIndex();
    if (on) {
        displayedPages_->Reset({Page(current)});
    } else {
        displayedPages_->Reset(pages_->Items());
    }
    if (fitMode_ != FitMode::None) SetZoomValue(ClampZoom(FitZoom(fitMode_), zoom_));
    Layout();
    RefreshOverlays();
    RequestScroll(on ? 0.0 : OffsetOf(current));
}

// ---- Navigation ----

void PdfTabViewModel::OnScrolled(double offset) {
    // Stored in both modes, because ApplyZoom and ZoomAt start from it.
    scrollOffset_ = offset;
    if (PageCount() == 0 || isSinglePage_) return;
    // The current page is the last one whose top edge passed a line a third of the viewport (at most 200
    // DIP) below the viewport's top.
    const double probe = offset + std::min(200.0, viewportHeight_ / 3.0);
    SetCurrentPage(std::max(PageIndexAt(probe), 0) + 1);
}

void PdfTabViewModel::GoToPage(int number) {
    const int count = PageCount();
    if (count == 0) return;
    const int page = std::clamp(number, 1, count);
    SetCurrentPage(page);
    if (!isSinglePage_) {
        RequestScroll(OffsetOf(page - 1) - GapShown);
        return;
    }
    if (displayedPages_->Count() != 1 || displayedPages_->At(0) != Page(page - 1)) {
        if (displayedPages_->Count() == 1) {
            displayedPages_->Replace(0, Page(page - 1));
        } else {
            displayedPages_->Reset({Page(page - 1)});
        }
    }
    RequestScroll(0);
}

// Takes the page at the offset itself as current, without the lowered line that OnScrolled uses.
void PdfTabViewModel::KeepScroll(double offset) {
    // One page at a time, the offset lies within the page shown, which stays the current page.
    if (!isSinglePage_) {
        const int index = PageIndexAt(offset);
        SetCurrentPage((index < 0 ? 0 : std::min(index, std::max(PageCount() - 1, 0))) + 1);
    }
    RequestScroll(offset);
}

void PdfTabViewModel::RequestScroll(double offset) {
    // Recorded at once rather than when the view reports back, so a zoom that follows directly
    // computes from the requested position. There is no upper limit here.
    scrollOffset_ = std::max(0.0, offset);
    emit scrollRequested(this, scrollOffset_);
}

// The order matters. The render scaling comes first because later steps queue renders sized by it,
// and rotation and viewport precede the zoom because FitZoom reads both. Rotate adds turns, so
// this tab must start unrotated to match the other. GoToPage comes last, as the earlier steps
// scroll to the page that was current until then.
void PdfTabViewModel::CopyViewFrom(const PdfTabViewModel& other, int page) {
    renderScaling_ = other.renderScaling_;
    SetIsPinned(other.isPinned_);
    SetIsNew(other.isNew_);
    if (other.rotation_ != 0) Rotate(other.rotation_);
    SetViewport(other.viewportWidth_, other.viewportHeight_);
    ApplyZoom(other.fitMode_, true, other.fitMode_ != FitMode::None ? FitZoom(other.fitMode_) : other.zoom_);
    if (other.isSinglePage_) SetSinglePage(true);
    GoToPage(page);
}

// ---- Coordinate mapping ----

PdfPageGeometry PdfTabViewModel::GeometryOf(const PdfPageViewModel& page) const {
    // Until the pump has fetched the geometry, the page is mapped as a plain one;
    // EnsureGeometryAsync refreshes the overlays if that proves different.
    return page.Geometry().value_or(PdfPageGeometry::Plain(page.Size().Width, page.Size().Height));
}

// First maps to the displayed page with y up, then applies the view rotation and flips y. On a 600
// × 800 page at scale 1, the display point (100, 700) lands at (100, 100), (700, 100), (500, 700)
// and (100, 500) for rotations 0 to 3. ToPdf undoes each case, so the two switches must change
// together.
QPointF PdfTabViewModel::ToView(const PdfPageViewModel& page, double x, double y) const {
    const auto [dx, dy] = GeometryOf(page).ToDisplay(x, y);
    const double w = page.Size().Width;
    const double h = page.Size().Height;
    double vx = 0;
    double vy = 0;
    switch (rotation_) {
        case 1:
            vx = dy, vy = dx;
            break;
        case 2:
            vx = w - dx, vy = dy;
            break;
        case 3:
            vx = h - dy, vy = w - dx;
            break;
        default:
            vx = dx, vy = h - dy;
            break;
    }
    const double scale = PointsToDip();
    return {vx * scale, vy * scale};
}

// Runs the steps of ToView backwards: at rotation 3, the view point (100, 500) gives dx = 600 -
// 500 = 100 and dy = 800 - 100 = 700. Points off the page are not clamped.
QPointF PdfTabViewModel::ToPdf(const PdfPageViewModel& page, double x, double y) const {
    const double scale = PointsToDip();
    const double a = x / scale;
    const double b = y / scale;
    const double w = page.Size().Width;
    const double h = page.Size().Height;
    double dx = 0;
    double dy = 0;
    switch (rotation_) {
        case 1:
            dx = b, dy = a;
            break;
        case 2:
            dx = w - a, dy = b;
            break;
        case 3:
            dx = w - b, dy = h - a;
            break;
        default:
            dx = a, dy = h - b;
            break;
    }
    const auto [px, py] = GeometryOf(page).ToPage(dx, dy);
    return {px, py};
}

MarkFrame PdfTabViewModel::FrameOf(const PdfPageViewModel& page, const pdfengine::PdfMark& mark) const {
    const PageHighlight box = Map(page, false, {mark.Left, mark.Bottom, mark.Right, mark.Top});
    bool handles = false;
    switch (mark.Kind) {
        case PdfMarkKind::TextBox:
        case PdfMarkKind::Ink:
        case PdfMarkKind::Rectangle:
        case PdfMarkKind::Ellipse:
        case PdfMarkKind::Image:
        case PdfMarkKind::Redact:
            // A mark flagged Foreign still gets its frame, but without handles; so does any kind
            // not listed here, including one added later.
            handles = !mark.Foreign;
            break;
        default:
            break;
    }
    return {box.Left, box.Top, box.Width, box.Height, handles};
}

}  // namespace vantle::pdfvantle
