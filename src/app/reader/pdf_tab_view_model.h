// One open document in the reader: what a document tab shows. The members are grouped by area: identity and
// texts (pdf_tab_view_model.cpp), layout, zoom, navigation and coordinate mapping (pdf_tab_layout.cpp), the
// render pump with its page bitmap cache and disposal (pdf_tab_render.cpp), search (pdf_tab_search.cpp), text
// selection (pdf_tab_selection.cpp) and the bookmarks outline (pdf_tab_outline.cpp).
//
// Everything runs on the UI thread. Worker requests are awaited there and never block it; a tab renders one
// page at a time, nearest the current page first, and keeps at most MaxCachedImages bitmaps of pages that are
// off screen. Search hits and the selection are kept in page space and mapped onto the pages again after
// every change of zoom, rotation, display mode or page geometry.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/reader/edit_history.h"
#include "app/reader/mark_frame.h"
#include "app/reader/outline_node.h"
#include "app/reader/outline_tree_model.h"
#include "app/reader/pdf_page_view_model.h"
#include "engine/pdf_document_info.h"
#include "engine/pdf_mark.h"
#include "engine/pdf_page_text.h"
#include "engine/worker/remote_pdf_document.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle::pdfvantle {

namespace FitModeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(FitMode)
enum class FitMode { None = 0, Width = 1, Page = 2 };
Q_ENUM_NS(FitMode)
}  // namespace FitModeNs
using FitModeNs::FitMode;

class PdfTabViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tabs come from the reader.")
    // Identity
    Q_PROPERTY(QString path READ Path CONSTANT)
    Q_PROPERTY(QString workingPath READ WorkingPath CONSTANT)
    Q_PROPERTY(QString fileName READ FileName CONSTANT)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(bool isModified READ IsModified NOTIFY isModifiedChanged)
    Q_PROPERTY(bool isPinned READ IsPinned WRITE SetIsPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(bool isNotPinned READ IsNotPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(bool hasForm READ HasForm CONSTANT)
    // Pages
    Q_PROPERTY(int pageCount READ PageCount CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* pages READ Pages CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* displayedPages READ DisplayedPages CONSTANT)
    // View
    Q_PROPERTY(double zoom READ Zoom NOTIFY zoomChanged)
    Q_PROPERTY(double pointsToDip READ PointsToDip NOTIFY zoomChanged)
    Q_PROPERTY(vantle::pdfvantle::FitModeNs::FitMode fitMode READ GetFitMode NOTIFY fitModeChanged)
    Q_PROPERTY(int rotation READ Rotation NOTIFY rotationChanged)
    Q_PROPERTY(int currentPage READ CurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool isSinglePage READ IsSinglePage NOTIFY isSinglePageChanged)
    Q_PROPERTY(double extentWidth READ ExtentWidth NOTIFY extentWidthChanged)
    Q_PROPERTY(double extentHeight READ ExtentHeight NOTIFY extentHeightChanged)
    // Texts
    Q_PROPERTY(QString zoomText READ ZoomText NOTIFY zoomTextChanged)
    Q_PROPERTY(QString pageStatus READ PageStatus NOTIFY pageStatusChanged)
    Q_PROPERTY(QString fileSizeText READ FileSizeText NOTIFY fileSizeTextChanged)
    Q_PROPERTY(QString securityText READ SecurityText NOTIFY securityTextChanged)
    Q_PROPERTY(QString currentPageSizeText READ CurrentPageSizeText NOTIFY currentPageSizeTextChanged)
    // The document information for the properties panel: title, author, subject, keywords, creator,
    // producer, creationDate, modificationDate, version (texts, possibly empty).
    Q_PROPERTY(QVariantMap info READ InfoMap CONSTANT)
    // Search
    Q_PROPERTY(int currentHit READ CurrentHit NOTIFY currentHitChanged)
    Q_PROPERTY(bool isSearching READ IsSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool searchTruncated READ SearchTruncated NOTIFY searchTruncatedChanged)
    Q_PROPERTY(QString lastQuery READ LastQuery NOTIFY lastQueryChanged)
    Q_PROPERTY(bool hasSearchResults READ HasSearchResults NOTIFY hasSearchResultsChanged)
    Q_PROPERTY(QString searchSummary READ SearchSummary NOTIFY searchSummaryChanged)
    // Text selection
    Q_PROPERTY(QString selectedText READ SelectedText NOTIFY selectedTextChanged)
    Q_PROPERTY(bool hasTextSelection READ HasTextSelection NOTIFY hasTextSelectionChanged)
    Q_PROPERTY(bool isSelecting READ IsSelecting NOTIFY isSelectingChanged)
    // Outline
    Q_PROPERTY(vantle::pdfvantle::OutlineTreeModel* visibleOutline READ VisibleOutlineModel CONSTANT)
    Q_PROPERTY(bool hasOutline READ HasOutline NOTIFY hasOutlineChanged)
    Q_PROPERTY(QString outlineFilter READ OutlineFilter WRITE SetOutlineFilter NOTIFY outlineFilterChanged)
    Q_PROPERTY(bool hasNoOutlineMatches READ HasNoOutlineMatches NOTIFY hasNoOutlineMatchesChanged)

public:
    using RemotePdfDocument = pdfengine::RemotePdfDocument;
    // Shows a failure to the user: a title and the failure's message.
    using ErrorReporter = std::function<void(const QString& title, const QString& message)>;

    // ---- Layout constants (DIP) and zoom range ----
    static constexpr double TopPadding = 18.0;
    static constexpr double PageGap = 14.0;
    static constexpr double SidePadding = 24.0;
    static constexpr double MinZoom = 0.1;
    static constexpr double MaxZoom = 8.0;
    static constexpr std::array<double, 19> ZoomSteps = {0.1, 0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0, 1.1, 1.25,
                                                         1.5, 1.75, 2.0,  2.5, 3.0,  4.0,  5.0, 6.0, 8.0};

    // ---- Render constants ----
    // Page bitmaps kept before off-screen ones are dropped.
    static constexpr int MaxCachedImages = 40;
    // The largest bitmap rendered, in pixels.
    static constexpr std::int64_t MaxPixels = 100'000'000;

    // ---- Search and selection constants ----
    // Hits kept of one search; a reply with more is cut here and counts as truncated.
    static constexpr std::size_t MaxSearchHits = 5000;
    // Page texts cached before those outside the selection are dropped.
    static constexpr std::size_t MaxCachedTexts = 64;

    // The path is the one the user knows the document by (the document's own when none); the history is taken
    // over when given, else one starts at the document's path.
    PdfTabViewModel(std::shared_ptr<RemotePdfDocument> document, ErrorReporter reportError,
                    std::optional<QString> filePath = std::nullopt, std::shared_ptr<EditHistory> history = nullptr,
                    QObject* parent = nullptr);
    ~PdfTabViewModel() override;

    // ---- Identity ----
    const std::shared_ptr<RemotePdfDocument>& Document() const { return document_; }
    const QString& Path() const { return path_; }
    const QString& WorkingPath() const { return workingPath_; }
    const std::shared_ptr<EditHistory>& History() const { return history_; }
    const pdfengine::PdfDocumentInfo& Info() const { return info_; }
    QVariantMap InfoMap() const;
    bool HasForm() const { return info_.HasForm; }
    bool IsPinned() const { return isPinned_; }
    void SetIsPinned(bool value);
    bool IsNotPinned() const { return !isPinned_; }
    // A document made in the program and never saved.
    bool IsNew() const { return isNew_; }
    void SetIsNew(bool value);
    bool IsModified() const { return isNew_ || history_->Index() > 0; }
    // The undo list changed under the tab: announces IsModified and the title again.
    void RaiseModified();
    QString FileName() const;
    QString Title() const;

    // ---- Pages ----
    QObjectListModel* Pages() const { return pages_; }
    PdfPageViewModel* Page(int index) const { return pages_->At<PdfPageViewModel>(index); }
    int PageCount() const { return pages_->Count(); }
    QObjectListModel* DisplayedPages() const { return displayedPages_; }

    // ---- Layout and geometry ----
    double Zoom() const { return zoom_; }
    FitMode GetFitMode() const { return fitMode_; }
    int Rotation() const { return rotation_; }
    int CurrentPage() const { return currentPage_; }
    // Clamped to the page range.
    void SetCurrentPage(int value);
    bool IsSinglePage() const { return isSinglePage_; }
    double ExtentWidth() const { return extentWidth_; }
    double ExtentHeight() const { return extentHeight_; }
    double ViewportWidth() const { return viewportWidth_; }
    double ViewportHeight() const { return viewportHeight_; }
    double ScrollOffset() const { return scrollOffset_; }
    double RenderScaling() const { return renderScaling_; }
    void SetRenderScaling(double value) { renderScaling_ = value; }
    double PointsToDip() const { return zoom_ * 96.0 / 72.0; }
    // The top offset of every page, and the end of the last page's gap; empty before the first layout.
    const std::vector<double>& Offsets() const { return offsets_; }

    // The page size as displayed under the view rotation.
    pdfengine::PdfPageSize Displayed(const pdfengine::PdfPageSize& size) const;
    static double Dip(double points) { return points * 96.0 / 72.0; }
    void Layout();
    double OffsetOf(int index) const;

    // ---- Zoom ----
    void SetViewport(double width, double height);
    double FitZoom(FitMode mode) const;
    void ApplyZoom(FitMode mode, bool keepPage, double zoom);
    void SetZoom(double zoom) { ApplyZoom(FitMode::None, true, zoom); }
    void Fit(FitMode mode) { ApplyZoom(mode, true, FitZoom(mode)); }
    void ZoomIn();
    void ZoomOut();
    void ZoomAt(bool zoomIn, double viewportY);
    void Rotate(int quarterTurns);
    void SetSinglePage(bool on);
    // The zoom step after or before the zoom; a zoom within 0.005 of a step counts as that step.
    static double NextZoomStep(double zoom);
    static double PreviousZoomStep(double zoom);

    // ---- Navigation ----
    void OnScrolled(double offset);
    void GoToPage(int number);
    void KeepScroll(double offset);
    void RequestScroll(double offset);
    void CopyViewFrom(const PdfTabViewModel& other, int page);

    // ---- Coordinate mapping ----
    // Page space (points, y up) to the page's view coordinates (DIP, top-left origin, y down), and back.
    QPointF ToView(const PdfPageViewModel& page, double x, double y) const;
    QPointF ToPdf(const PdfPageViewModel& page, double x, double y) const;
    MarkFrame FrameOf(const PdfPageViewModel& page, const pdfengine::PdfMark& mark) const;

    // ---- Texts ----
    QString ZoomText() const;
    QString PageStatus() const;
    // The length of the working file; empty when it cannot be read.
    QString FileSizeText() const;
    // A file length in the interface culture: whole kilobytes (at least 1) below one megabyte, else megabytes
    // with one decimal.
    static QString FormatFileSize(std::uint64_t length);
    QString SecurityText() const;
    QString CurrentPageSizeText() const;
    // Announces every text again (the interface language changed).
    void RaiseTexts();

    // ---- Search ----
    const std::vector<pdfengine::PdfSearchHit>& SearchHits() const { return searchHits_; }
    // Index into SearchHits of the hit shown; -1 for none.
    int CurrentHit() const { return currentHit_; }
    bool IsSearching() const { return isSearching_; }
    bool SearchTruncated() const { return searchTruncated_; }
    const QString& LastQuery() const { return lastQuery_; }
    bool HasSearchResults() const { return !searchHits_.empty(); }
    QString SearchSummary() const;
    // Searches the whole document in one worker request and shows the first hit at or after the current page.
    // A newer search or ClearSearch drops this one's answer; a superseded search ends quietly. Worker
    // failures are reported and keep the hits shown.
    QCoro::Task<> SearchAsync(QString query, bool matchCase);
    void NextHit();
    void PreviousHit();
    void ClearSearch();
    // Makes the hit current and scrolls it a third of the viewport (at least 60 DIP) below the top.
    void ShowHit(int index);
    // Maps every hit onto its page again.
    void RefreshHighlights();
    // A page-space rectangle as a highlight in the page's view coordinates.
    PageHighlight Map(const PdfPageViewModel& page, bool isCurrent, const pdfengine::PdfRect& rect) const;

    // ---- Text selection ----
    // A page's characters as the selection reads them: one code point and one box (page space) per character
    // index, so indexes count code points.
    struct PageText {
        std::u32string Text;
        std::vector<pdfengine::PdfRect> Boxes;

        // Boxes beyond the text's characters are dropped; the library's mark for a hyphen that breaks a word
        // at a line end (U+FFFE) reads as the hyphen it stands for.
        static PageText From(const pdfengine::PdfPageText& text);
        int Length() const { return static_cast<int>(Text.size()); }
    };
    // A selection position: page index and character index.
    struct TextPosition {
        int Page = -1;
        int Index = 0;
        bool operator==(const TextPosition&) const = default;
    };
    // The selection on one page: characters From up to, not including, To.
    struct TextRange {
        std::shared_ptr<const PageText> Text;
        int Page = 0;
        int From = 0;
        int To = 0;
    };
    // One page's selected lines as quadrilaterals: per line left, top, right, top, left, bottom, right,
    // bottom (page space).
    struct PageQuads {
        std::vector<double> Quads;
        int Page = 0;
    };

    const QString& SelectedText() const { return selectedText_; }
    bool HasTextSelection() const { return !selectedText_.isEmpty(); }
    bool IsSelecting() const { return anchor_.Page >= 0; }
    // The page's characters, fetched once; a page whose characters cannot be read has none.
    QCoro::Task<std::shared_ptr<const PageText>> TextOfAsync(int pageIndex);
    // Starts a selection at a point in the page's view coordinates: one press places the caret, two select
    // the word there, three the line. False when no character lies near enough.
    QCoro::Task<bool> BeginSelectionAsync(PdfPageViewModel* page, int clickCount, double x, double y);
    // Moves the caret to the character nearest a point on a page; only the newest extension takes effect.
    QCoro::Task<> ExtendSelectionAsync(PdfPageViewModel* page, double x, double y);
    // The same, started without waiting.
    void ExtendSelection(PdfPageViewModel* page, double x, double y);
    // Selects the current page's text.
    QCoro::Task<> SelectPageAsync();
    void ClearSelection();
    // The first and last page index of the selection; (-1, -1) without one.
    std::pair<int, int> SelectionPages() const;
    std::vector<TextRange> SelectedRanges() const;
    // Shows the anchor and caret: rectangles on the pages and SelectedText.
    void ApplySelection();
    std::vector<PageQuads> SelectionQuads() const;
    const TextPosition& Anchor() const { return anchor_; }
    const TextPosition& Caret() const { return caret_; }
    // Pages whose text is cached, for diagnostics and tests.
    std::vector<int> CachedTextPages() const;

    // Operations on one page's characters, with points in page space.
    // The caret position nearest the point, vertical distance counting four times; -1 without a box of
    // positive width, or when strict and the nearest is farther than 24.
    static int CaretAt(const PageText& text, bool strict, double x, double y);
    // The character under the point (1 point of tolerance), else the one before the nearest caret position
    // when that is near enough; -1 for none.
    static int CharAt(const PageText& text, double x, double y);
    // The word or the line around a character as (start, end), end excluded; (0, 0) outside the text.
    static std::pair<int, int> WordAt(const PageText& text, int index);
    static std::pair<int, int> LineAt(const PageText& text, int index);
    // The boxes of the characters from start up to end merged line by line.
    static std::vector<pdfengine::PdfRect> LineRects(const PageText& text, int start, int end);
    static bool SameLine(const pdfengine::PdfRect& a, const pdfengine::PdfRect& b);
    static bool IsWordChar(char32_t c);
    // Characters from start up to end as UTF-16 with every line break (CR LF, CR, LF) made LF.
    static QString TextPart(const PageText& text, int start, int end);

    // ---- Outline ----
    const std::vector<OutlineNode>& Outline() const { return outline_; }
    const std::vector<OutlineNode>& VisibleOutline() const { return visibleOutline_->Roots(); }
    OutlineTreeModel* VisibleOutlineModel() const { return visibleOutline_; }
    bool HasOutline() const { return hasOutline_; }
    const QString& OutlineFilter() const { return outlineFilter_; }
    void SetOutlineFilter(const QString& value);
    bool HasNoOutlineMatches() const { return hasNoOutlineMatches_; }
    // Loads the outline once; a load that fails leaves it empty, reports nothing and lets a later call retry.
    QCoro::Task<> LoadOutlineAsync();
    // Rebuilds the visible outline from the outline and the filter.
    void FilterOutline();

    // ---- Rendering and the page bitmap cache ----
    void PageRealized(PdfPageViewModel* page);
    void PageUnrealized(PdfPageViewModel* page);
    void ThumbnailRealized(PdfPageViewModel* page);
    void ThumbnailUnrealized(PdfPageViewModel* page);
    void RequestThumbnail(PdfPageViewModel* page);
    int TargetPixelWidth(const PdfPageViewModel& page) const;
    int TargetPixelHeight(const PdfPageViewModel& page) const;
    bool NeedsRender(const PdfPageViewModel& page) const;
    void RequeueVisible();
    void TrimCache();
    // Fetches the page's rotation and visible box once (plain ones when the worker cannot tell).
    QCoro::Task<> EnsureGeometryAsync(PdfPageViewModel* page);

    // A bitmap of BGRA pixels (rows top to bottom, no padding): 96 dpi, premultiplied ARGB32 (BGRA in memory),
    // holding the buffer itself. InvalidDataException when the buffer does not hold exactly width × height × 4
    // bytes.
    static QImage ToBitmap(std::vector<std::uint8_t> bgra, int width, int height);
    // A pixel size scaled down, keeping its aspect ratio, so that it holds at most MaxPixels pixels.
    static std::pair<int, int> CappedPixels(int width, int height);
    // The pixel size of a page fitted into a box of pixels.
    static std::pair<int, int> FittedPixels(const pdfengine::PdfPageSize& size, double boxWidth, double boxHeight,
                                            int quarterTurns);
    // A page fitted into a box; null when the worker failed (nothing is reported).
    QCoro::Task<QImage> RenderFittedAsync(int index, double boxWidth, double boxHeight, int quarterTurns);
    QCoro::Task<std::vector<std::uint8_t>> RenderPixelsAsync(int index, int width, int height, int quarterTurns,
                                                             std::stop_token stop = {});

    // Ends the tab: no bitmap is kept or taken any more, and the document is closed in the worker.
    QCoro::Task<> DisposeAsync();
    bool IsDisposed() const { return disposed_; }

    // What the pump has done, for diagnostics and the benchmarks.
    struct RenderCounters {
        std::int64_t Delivered = 0;  // page bitmaps that reached their page
        std::int64_t Dropped = 0;    // queued page renders given up because the page left the screen
        std::int64_t Failed = 0;     // page and thumbnail renders that failed and were reported
    };
    const RenderCounters& Counters() const { return counters_; }

    // ---- For the view ----
    Q_INVOKABLE void setViewport(double width, double height) { SetViewport(width, height); }
    Q_INVOKABLE void setRenderScaling(double value) { SetRenderScaling(value); }
    Q_INVOKABLE void onScrolled(double offset) { OnScrolled(offset); }
    Q_INVOKABLE void goToPage(int number) { GoToPage(number); }
    Q_INVOKABLE void zoomAt(bool zoomIn, double viewportY) { ZoomAt(zoomIn, viewportY); }
    Q_INVOKABLE double offsetOf(int index) const { return OffsetOf(index); }
    Q_INVOKABLE void pageRealized(vantle::pdfvantle::PdfPageViewModel* page);
    Q_INVOKABLE void pageUnrealized(vantle::pdfvantle::PdfPageViewModel* page);
    Q_INVOKABLE void thumbnailRealized(vantle::pdfvantle::PdfPageViewModel* page);
    Q_INVOKABLE void thumbnailUnrealized(vantle::pdfvantle::PdfPageViewModel* page);
    Q_INVOKABLE void extendSelection(vantle::pdfvantle::PdfPageViewModel* page, double x, double y);
    Q_INVOKABLE void clearSelection() { ClearSelection(); }

signals:
    void titleChanged();
    void isModifiedChanged();
    void isPinnedChanged();
    void zoomChanged();
    void fitModeChanged();
    void rotationChanged();
    void currentPageChanged();
    void isSinglePageChanged();
    void extentWidthChanged();
    void extentHeightChanged();
    void zoomTextChanged();
    void pageStatusChanged();
    void fileSizeTextChanged();
    void securityTextChanged();
    void currentPageSizeTextChanged();
    void searchHitsChanged();
    void currentHitChanged();
    void isSearchingChanged();
    void searchTruncatedChanged();
    void lastQueryChanged();
    void hasSearchResultsChanged();
    void searchSummaryChanged();
    void selectedTextChanged();
    void hasTextSelectionChanged();
    void isSelectingChanged();
    void hasOutlineChanged();
    void outlineFilterChanged();
    void hasNoOutlineMatchesChanged();
    // The tab wants the page list scrolled to the offset.
    void scrollRequested(vantle::pdfvantle::PdfTabViewModel* tab, double offset);

private:
    void SetZoomValue(double value);
    void SetFitMode(FitMode value);
    void SetRotation(int value);
    void SetIsSinglePage(bool value);
    void SetExtent(double width, double height);
    // The index of the page whose top offset is the last at or above y (binary search), unclamped: -1 above
    // the first page.
    int PageIndexAt(double y) const;
    PdfPageViewModel* PageOrNull(QObject* item) const;
    // The current page's 0-based index clamped to the pages; -1 without pages.
    int CurrentIndex() const;
    pdfengine::PdfPageGeometry GeometryOf(const PdfPageViewModel& page) const;

    void StartPump();
    QCoro::Task<> PumpAsync();
    QCoro::Task<> RenderPageAsync(PdfPageViewModel* page);
    QCoro::Task<> RenderThumbnailAsync(PdfPageViewModel* page);
    QCoro::Task<QImage> RenderBitmapAsync(PdfPageViewModel* page, int width, int height, int turns);

    // The page in the queue nearest the current page whose item (or thumbnail item) is realized, removed from
    // the queue; none when no queued page is realized.
    PdfPageViewModel* TakeNearest(std::set<int>& queue, bool thumbnails);

    // Maps the search hits and the selection onto the pages again (the layout or a page geometry changed).
    void RefreshOverlays();

    void SetSearchHits(std::vector<pdfengine::PdfSearchHit> value);
    void SetCurrentHit(int value);
    void SetIsSearching(bool value);
    void SetSearchTruncated(bool value);
    void SetLastQuery(const QString& value);

    // A cached page text with what the selection derives from the whole page, made on first use.
    struct CachedText {
        std::shared_ptr<const PageText> Text;
        std::optional<std::vector<pdfengine::PdfRect>> WholeRects;
        std::optional<QString> WholePart;
    };
    // A page text being fetched; later callers for the same page wait for it instead of asking again.
    struct TextFetch;
    QCoro::Task<std::shared_ptr<const PageText>> FetchTextAsync(int pageIndex);
    // Makes room in the text cache before a new text is stored.
    void TrimTexts();
    void SetAnchor(TextPosition value);
    void SetSelectedText(QString value);
    // Puts the selection's rectangles on the pages; also its text when withText is set.
    void ShowSelection(bool withText);

    void SetHasOutline(bool value);
    void SetHasNoOutlineMatches(bool value);

    std::shared_ptr<RemotePdfDocument> document_;
    ErrorReporter reportError_;
    QString path_;
    QString workingPath_;
    std::shared_ptr<EditHistory> history_;
    pdfengine::PdfDocumentInfo info_;
    QObjectListModel* pages_;
    QObjectListModel* displayedPages_;

    bool isPinned_ = false;
    bool isNew_ = false;
    double zoom_ = 1.0;
    FitMode fitMode_ = FitMode::Width;
    int rotation_ = 0;
    int currentPage_ = 1;
    bool isSinglePage_ = false;
    double extentWidth_ = 0;
    double extentHeight_ = 0;
    double viewportWidth_ = 0;
    double viewportHeight_ = 0;
    double scrollOffset_ = 0;
    double renderScaling_ = 1.0;
    std::vector<double> offsets_;

    // Page indexes waiting for a page render, for their geometry, and for a thumbnail render.
    std::set<int> pending_;
    std::set<int> pendingGeometry_;
    std::set<int> pendingThumbs_;
    bool rendering_ = false;
    bool disposed_ = false;
    // Stops the tab's requests that still wait for the worker when the tab is disposed.
    std::stop_source stop_;

    std::uint64_t clock_ = 0;
    RenderCounters counters_;

    // Search
    std::vector<pdfengine::PdfSearchHit> searchHits_;
    int currentHit_ = -1;
    bool isSearching_ = false;
    bool searchTruncated_ = false;
    QString lastQuery_;
    // Cancels the latest search.
    std::optional<std::stop_source> searchCancel_;
    // Pages whose Highlights hold rectangles.
    std::set<int> highlighted_;

    // Text selection
    TextPosition anchor_;
    TextPosition caret_;
    std::map<int, CachedText> texts_;
    std::map<int, std::shared_ptr<TextFetch>> fetching_;
    std::set<int> selectionShown_;
    int extendVersion_ = 0;
    // The pages the newest extension still waits for (from the anchor's page to its target page), valid while
    // extendVersion_ is still the extension's.
    struct ExtensionRange {
        int Version = -1;
        int First = 0;
        int Last = -1;
    } extending_;
    QString selectedText_;

    // Outline
    std::vector<OutlineNode> outline_;
    OutlineTreeModel* visibleOutline_;
    bool hasOutline_ = false;
    QString outlineFilter_;
    bool hasNoOutlineMatches_ = false;
    bool outlineLoaded_ = false;
};

}  // namespace vantle::pdfvantle
