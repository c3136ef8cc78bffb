// The render pump and the page bitmap cache: which page to render next, at which pixel size, when a bitmap is
// stale, which bitmaps to drop, how worker pixels become bitmaps, the page geometry fetched once, and the end
// of a tab.
//
// A pump run sends one request at a time, always for the queued page nearest the current page: page bitmaps
// first, then the geometry of pages on screen, then thumbnails, and only for pages that are on screen when their
// turn comes. Every await may outlive the tab, so each continuation first checks that the tab still exists and
// is not disposed.
#include <QPointer>
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/reader/pdf_tab_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "localization/localizer.h"
#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {

namespace {

using pdfengine::PdfException;
using pdfengine::PdfPageGeometry;
using pdfengine::PdfWorkerException;

// Width of a thumbnail in DIP.
constexpr double ThumbnailDip = PdfPageViewModel::ThumbnailWidth;
// A bitmap within this share of the width it needs (and at least StaleSlackPixels) is kept.
constexpr double StaleShare = 0.08;
constexpr double StaleSlackPixels = 2.0;

// A pixel count: rounded to a whole number (halves to even), saturated at the int range (no number gives 0),
// and at least 1.
int PixelCount(double value) {
    if (std::isnan(value)) return 1;
    const double whole = std::nearbyint(value);
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    return std::max(1, static_cast<int>(std::max(whole, 0.0)));
}

// Cut toward zero, saturated, at least 1.
int TruncatedPixels(double value) {
    if (std::isnan(value) || value < 1.0) return 1;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace

// ---- Sizes ----

int PdfTabViewModel::TargetPixelWidth(const PdfPageViewModel& page) const {
    return PixelCount(page.Width() * renderScaling_);
}

int PdfTabViewModel::TargetPixelHeight(const PdfPageViewModel& page) const {
    return PixelCount(page.Height() * renderScaling_);
}

bool PdfTabViewModel::NeedsRender(const PdfPageViewModel& page) const {
    if (!page.HasImage() || page.ImageTurns() != rotation_) return true;
    const double target = TargetPixelWidth(page);
    return std::abs(page.ImagePixelWidth() - target) > std::max(StaleSlackPixels, target * StaleShare);
}

std::pair<int, int> PdfTabViewModel::CappedPixels(int width, int height) {
    const std::int64_t pixels = std::int64_t{width} * height;
    if (pixels <= MaxPixels) return {width, height};
    const double scale = std::sqrt(static_cast<double>(MaxPixels) / static_cast<double>(pixels));
    int w = TruncatedPixels(width * scale);
    int h = TruncatedPixels(height * scale);
    // A page so narrow that its short side would fall below one pixel: the long side alone gives way.
    if (std::int64_t{w} * h > MaxPixels) {
        if (w > h) {
            w = static_cast<int>(MaxPixels / h);
        } else {
            h = static_cast<int>(MaxPixels / w);
        }
    }
    return {w, h};
}

std::pair<int, int> PdfTabViewModel::FittedPixels(const pdfengine::PdfPageSize& size, double boxWidth,
                                                  double boxHeight, int quarterTurns) {
    const bool turned = quarterTurns % 2 != 0;
    const double dw = turned ? size.Height : size.Width;
    const double dh = turned ? size.Width : size.Height;
    const double scale = std::min(boxWidth / dw, boxHeight / dh);
    return CappedPixels(TruncatedPixels(std::floor(dw * scale)), TruncatedPixels(std::floor(dh * scale)));
}

QImage PdfTabViewModel::ToBitmap(std::vector<std::uint8_t> bgra, int width, int height) {
    if (width <= 0 || height <= 0 ||
        bgra.size() != static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4) {
        throw InvalidDataException("The page pixels do not match the bitmap size.");
    }
    // The worker's rows are already what the bitmap holds: premultiplied ARGB32 is BGRA in memory on this
    // little-endian platform, and a row of width × 4 bytes is a valid stride. The bitmap takes the buffer over;
    // a copy would cost a fresh allocation of the same size per page, whose first writes cost more than the
    // copying itself.
    auto* pixels = new std::vector<std::uint8_t>(std::move(bgra));
    QImage bitmap(
        pixels->data(), width, height, static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32_Premultiplied,
        [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, pixels);
    if (bitmap.isNull()) {
        delete pixels;
        throw InvalidDataException("The page pixels do not make a bitmap.");
    }
    constexpr int DotsPerMeterAt96Dpi = 3780;  // 96 / 0.0254, rounded
    bitmap.setDotsPerMeterX(DotsPerMeterAt96Dpi);
    bitmap.setDotsPerMeterY(DotsPerMeterAt96Dpi);
    return bitmap;
}

// ---- Realization ----

PdfPageViewModel* PdfTabViewModel::PageOrNull(QObject* item) const {
    auto* page = qobject_cast<PdfPageViewModel*>(item);
    return page != nullptr && page->Owner() == this ? page : nullptr;
}

void PdfTabViewModel::PageRealized(PdfPageViewModel* page) {
    if (page == nullptr || disposed_) return;
    page->SetIsRealized(true);
    page->SetLastUsed(++clock_);
    if (NeedsRender(*page)) pending_.insert(page->Index());
    // The geometry is fetched by the pump once the page renders are done, so that it never delays pixels and
    // is not asked at all for a page that scrolls away first.
    if (!page->Geometry()) pendingGeometry_.insert(page->Index());
    StartPump();
}

void PdfTabViewModel::PageUnrealized(PdfPageViewModel* page) {
    if (page == nullptr) return;
    page->SetIsRealized(false);
    if (pending_.erase(page->Index()) > 0) ++counters_.Dropped;
    pendingGeometry_.erase(page->Index());
}

void PdfTabViewModel::ThumbnailRealized(PdfPageViewModel* page) {
    if (page == nullptr) return;
    page->SetIsThumbnailRealized(true);
    RequestThumbnail(page);
}

void PdfTabViewModel::ThumbnailUnrealized(PdfPageViewModel* page) {
    if (page == nullptr) return;
    page->SetIsThumbnailRealized(false);
    pendingThumbs_.erase(page->Index());
}

void PdfTabViewModel::RequestThumbnail(PdfPageViewModel* page) {
    if (page->HasThumbnail()) return;
    pendingThumbs_.insert(page->Index());
    StartPump();
}

void PdfTabViewModel::RequeueVisible() {
    for (int i = 0; i < PageCount(); ++i) {
        const PdfPageViewModel* page = Page(i);
        if (page->IsRealized() && NeedsRender(*page)) pending_.insert(i);
    }
    StartPump();
}

void PdfTabViewModel::pageRealized(PdfPageViewModel* page) {
    PageRealized(PageOrNull(page));
}

void PdfTabViewModel::pageUnrealized(PdfPageViewModel* page) {
    PageUnrealized(PageOrNull(page));
}

void PdfTabViewModel::thumbnailRealized(PdfPageViewModel* page) {
    ThumbnailRealized(PageOrNull(page));
}

void PdfTabViewModel::thumbnailUnrealized(PdfPageViewModel* page) {
    ThumbnailUnrealized(PageOrNull(page));
}

// ---- The pump ----

void PdfTabViewModel::StartPump() {
    // A run in progress sees what was queued meanwhile.
    if (rendering_ || disposed_) return;
    StartUiTask(PumpAsync());
}

PdfPageViewModel* PdfTabViewModel::TakeNearest(std::set<int>& queue, bool thumbnails) {
    const int current = currentPage_ - 1;
    auto nearest = queue.end();
    int distance = INT_MAX;
    for (auto i = queue.begin(); i != queue.end(); ++i) {
        const PdfPageViewModel* page = Page(*i);
        if (!(thumbnails ? page->IsThumbnailRealized() : page->IsRealized())) continue;
        const int d = std::abs(*i - current);
        if (d < distance) {
            distance = d;
            nearest = i;
        }
    }
    if (nearest == queue.end()) return nullptr;
    PdfPageViewModel* page = Page(*nearest);
    queue.erase(nearest);
    return page;
}

QCoro::Task<> PdfTabViewModel::PumpAsync() {
    if (rendering_ || disposed_) co_return;
    rendering_ = true;
    const QPointer<PdfTabViewModel> self(this);
    // Whatever ends the run (the queues empty, disposal, a failure), the next run may start.
    struct EndOfRun {
        const QPointer<PdfTabViewModel>& tab;
        ~EndOfRun() {
            if (tab) tab->rendering_ = false;
        }
    } endOfRun{self};

    while (!disposed_) {
        if (PdfPageViewModel* page = TakeNearest(pending_, false)) {
            if (NeedsRender(*page)) {
                auto rendering = RenderPageAsync(page);
                co_await std::move(rendering);
                if (!self) co_return;
            }
            continue;
        }
        // What is left was queued by pages that are no longer on screen.
        counters_.Dropped += static_cast<std::int64_t>(pending_.size());
        pending_.clear();
        if (PdfPageViewModel* page = TakeNearest(pendingGeometry_, false)) {
            auto fetching = EnsureGeometryAsync(page);
            co_await std::move(fetching);
            if (!self) co_return;
            continue;
        }
        pendingGeometry_.clear();
        PdfPageViewModel* page = TakeNearest(pendingThumbs_, true);
        if (page == nullptr) {
            pendingThumbs_.clear();
            break;
        }
        if (!page->HasThumbnail()) {
            auto rendering = RenderThumbnailAsync(page);
            co_await std::move(rendering);
            if (!self) co_return;
        }
    }
}

QCoro::Task<> PdfTabViewModel::RenderPageAsync(PdfPageViewModel* page) {
    const QPointer<PdfTabViewModel> self(this);
    const auto [width, height] = CappedPixels(TargetPixelWidth(*page), TargetPixelHeight(*page));
    const int turns = rotation_;
    auto rendering = RenderBitmapAsync(page, width, height, turns);
    QImage bitmap = co_await std::move(rendering);
    if (!self || disposed_ || bitmap.isNull()) co_return;
    page->SetImagePixelWidth(width);
    page->SetImageTurns(turns);
    page->SetLastUsed(++clock_);
    // The previous bitmap is released as the new one takes its place.
    page->SetImage(std::move(bitmap));
    ++counters_.Delivered;
    TrimCache();
}

QCoro::Task<> PdfTabViewModel::RenderThumbnailAsync(PdfPageViewModel* page) {
    const QPointer<PdfTabViewModel> self(this);
    // Thumbnails are capped like pages: a very tall page would otherwise ask for more pixels than the worker
    // renders and be reported as failing although it displays.
    const auto [width, height] =
        CappedPixels(PixelCount(renderScaling_ * ThumbnailDip), PixelCount(page->ThumbnailHeight() * renderScaling_));
    const int turns = rotation_;
    auto rendering = RenderBitmapAsync(page, width, height, turns);
    QImage bitmap = co_await std::move(rendering);
    if (!self || disposed_ || bitmap.isNull() || !page->IsThumbnailRealized()) co_return;
    if (turns != rotation_) {
        // The view turned while this one was rendered: it would stay turned the old way.
        RequestThumbnail(page);
        co_return;
    }
    page->SetThumbnail(std::move(bitmap));
}

QCoro::Task<QImage> PdfTabViewModel::RenderBitmapAsync(PdfPageViewModel* page, int width, int height, int turns) {
    const QPointer<PdfTabViewModel> self(this);
    const int number = page->Number();
    std::optional<std::string> failure;
    try {
        auto rendering = RenderAsync(document_, page->Index(), width, height, turns, stop_.get_token());
        std::vector<std::uint8_t> pixels = co_await std::move(rendering);
        if (!self || disposed_) co_return QImage();
        co_return ToBitmap(std::move(pixels), width, height);
    } catch (const PdfException& e) {
        failure = e.what();
    } catch (const PdfWorkerException& e) {
        failure = e.what();
    } catch (const ObjectDisposedException&) {
        // The worker client is gone: the program is closing.
        co_return QImage();
    } catch (const OperationCanceledException&) {
        // Only disposal cancels the tab's requests.
        if (!self || self->disposed_) co_return QImage();
        throw;
    }
    if (self && !disposed_) {
        ++counters_.Failed;
        const std::string title = Localizer::Current()->Format("pdf.error.render", number);
        if (reportError_) reportError_(QString::fromStdString(title), QString::fromStdString(*failure));
    }
    co_return QImage();
}

// ---- Cache ----

void PdfTabViewModel::TrimCache() {
    std::vector<PdfPageViewModel*> offScreen;
    int cached = 0;
    for (int i = 0; i < PageCount(); ++i) {
        PdfPageViewModel* page = Page(i);
        if (!page->HasImage()) continue;
        ++cached;
        if (!page->IsRealized()) offScreen.push_back(page);
    }
    if (cached <= MaxCachedImages) return;
    const std::size_t excess = std::min(static_cast<std::size_t>(cached - MaxCachedImages), offScreen.size());
    std::partial_sort(offScreen.begin(), offScreen.begin() + static_cast<std::ptrdiff_t>(excess), offScreen.end(),
                      [](const PdfPageViewModel* a, const PdfPageViewModel* b) { return a->LastUsed() < b->LastUsed(); });
    for (std::size_t i = 0; i < excess; ++i) offScreen[i]->ReleaseImage();
}

// ---- Geometry ----

QCoro::Task<> PdfTabViewModel::EnsureGeometryAsync(PdfPageViewModel* page) {
    if (page->Geometry()) co_return;
    const QPointer<PdfTabViewModel> self(this);
    const pdfengine::PdfPageSize size = page->Size();
    std::optional<PdfPageGeometry> geometry;
    try {
        auto fetching = GetPageGeometryAsync(document_, page->Index(), stop_.get_token());
        geometry = co_await std::move(fetching);
    } catch (const PdfException&) {
    } catch (const PdfWorkerException&) {
    } catch (const ObjectDisposedException&) {
    } catch (const OperationCanceledException&) {
        // Only disposal cancels the tab's requests.
        if (!self || self->disposed_) co_return;
        throw;
    }
    if (!self || disposed_) co_return;
    // A page whose geometry cannot be read is mapped as a plain page, and not asked again.
    page->SetGeometry(geometry.value_or(PdfPageGeometry::Plain(size.Width, size.Height)));
    // Hits and selection were placed on this page as on a plain one.
    if (geometry && (geometry->Turns != 0 || geometry->Left != 0 || geometry->Bottom != 0)) RefreshOverlays();
}

// ---- Fitted renders for other parts of the program ----

QCoro::Task<std::vector<std::uint8_t>> PdfTabViewModel::RenderPixelsAsync(int index, int width, int height,
                                                                          int quarterTurns, std::stop_token stop) {
    auto rendering = RenderAsync(document_, index, width, height, quarterTurns, std::move(stop));
    co_return co_await std::move(rendering);
}

QCoro::Task<QImage> PdfTabViewModel::RenderFittedAsync(int index, double boxWidth, double boxHeight,
                                                      int quarterTurns) {
    if (index < 0 || index >= PageCount()) throw ArgumentOutOfRangeException("No such page.", "index");
    const auto [width, height] = FittedPixels(Page(index)->Size(), boxWidth, boxHeight, quarterTurns);
    try {
        auto rendering = RenderAsync(document_, index, width, height, quarterTurns);
        std::vector<std::uint8_t> pixels = co_await std::move(rendering);
        co_return ToBitmap(std::move(pixels), width, height);
    } catch (const PdfException&) {
    } catch (const PdfWorkerException&) {
    }
    co_return QImage();
}

// ---- Disposal ----

QCoro::Task<> PdfTabViewModel::DisposeAsync() {
    if (disposed_) co_return;
    disposed_ = true;
    // Requests still waiting for the worker are given up: they would open the closed document again.
    stop_.request_stop();
    if (searchCancel_) searchCancel_->request_stop();
    pending_.clear();
    pendingGeometry_.clear();
    pendingThumbs_.clear();
    for (int i = 0; i < PageCount(); ++i) {
        Page(i)->ReleaseImage();
        Page(i)->ReleaseThumbnail();
    }
    auto closing = pdfvantle::DisposeAsync(document_);
    co_await std::move(closing);
}

}  // namespace vantle::pdfvantle
