/*
 * Shows a tab's pages as a column of sheets, but creates delegate items only for rows near the
 * viewport. Setters, model changes and the tab's layout signals all end in Schedule, and the work
 * happens later in updatePolish: it releases rows outside WantedRows, fills the missing ones
 * through TakeSheet, then positions every sheet. sheets_ maps a row to its live sheet, while
 * spare_ holds hidden sheets without a page, ready for reuse. A sheet is in one of the two, never
 * both, once a pass is over. itemPrepared and itemClearing mark the time a sheet holds a page.
 */
#include "app/reader/virtual_page_stack.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "ui/themes/v_style.h"

namespace vantle::pdfvantle {

namespace {

const char* const PageProperty = "page";

QObject* PageOf(const QQuickItem* sheet) {
    return sheet->property(PageProperty).value<QObject*>();
}

// The nearest whole device pixel of a coordinate whose item origin lies at `origin` in the scene.
double Snap(double value, double origin, double ratio) {
    // The pixel grid belongs to the scene, so the origin is added for rounding and taken off
    // again. Value 10 with origin 0.25 at ratio 2: 20.5 rounds to 21, which is 10.5 in the scene,
    // so the result is 10.25.
    return std::round((origin + value) * ratio) / ratio - origin;
}

}  // namespace

VirtualPageStack::VirtualPageStack(QQuickItem* parent) : QQuickItem(parent) {}

void VirtualPageStack::classBegin() {
    QQuickItem::classBegin();
    // To the style an items control: rules reach the sheets through it (the "drawing" class on it, say). The
    // attached style is made once QML has taken the object over, which a constructor is too early for.
    VStyle::Of(this)->SetKind(QStringLiteral("items control"));
}

VirtualPageStack::~VirtualPageStack() {
    // The lambdas use this object's members, which are gone before QObject's own destructor would
    // cut the connections.
    for (QMetaObject::Connection& connection : tabConnections_) disconnect(connection);
}

void VirtualPageStack::SetTab(PdfTabViewModel* tab) {
    if (tab == tab_) return;
    for (QMetaObject::Connection& connection : tabConnections_) disconnect(connection);
    tabConnections_.clear();
    // Sheets built from the delegate stay valid for another tab, so they are kept as spares.
    ClearAll(false);
    tab_ = tab;
    if (tab) {
        QObjectListModel* model = tab->DisplayedPages();
        const auto changed = [this] { OnModelChanged(); };
        tabConnections_ = {
            connect(model, &QAbstractItemModel::modelReset, this, changed),
            connect(model, &QAbstractItemModel::rowsInserted, this, changed),
            connect(model, &QAbstractItemModel::rowsRemoved, this, changed),
            connect(model, &QAbstractItemModel::rowsMoved, this, changed),
            connect(model, &QAbstractItemModel::dataChanged, this, changed),
            // The layout ran: every page may have another size and place.
            connect(tab, &PdfTabViewModel::extentWidthChanged, this, [this] { UpdateSize(), Schedule(); }),
            connect(tab, &PdfTabViewModel::extentHeightChanged, this, [this] { UpdateSize(), Schedule(); }),
            connect(tab, &PdfTabViewModel::zoomChanged, this, [this] { UpdateSize(), Schedule(); }),
            connect(tab, &PdfTabViewModel::rotationChanged, this, [this] { UpdateSize(), Schedule(); }),
            connect(tab, &QObject::destroyed, this, [this] { SetTab(nullptr); }),
        };
    }
    UpdateSize();
    Schedule();
    emit tabChanged();
}

void VirtualPageStack::SetDelegate(QQmlComponent* delegate) {
    if (delegate == delegate_) return;
    // Spares go too, since they were made from the old delegate and TakeSheet would hand them out
    // again.
    ClearAll(true);
    delegate_ = delegate;
    Schedule();
    emit delegateChanged();
}

void VirtualPageStack::SetViewportY(double value) {
    if (value == viewportY_) return;
    viewportY_ = value;
    // Scrolling changes which rows are wanted but not the size, so UpdateSize is left out here.
    Schedule();
    emit viewportChanged();
}

void VirtualPageStack::SetViewportWidth(double value) {
    if (value == viewportWidth_) return;
    viewportWidth_ = value;
    UpdateSize();
    Schedule();
    emit viewportChanged();
}

void VirtualPageStack::SetViewportHeight(double value) {
    if (value == viewportHeight_) return;
    viewportHeight_ = value;
    Schedule();
    emit viewportChanged();
}

QQuickItem* VirtualPageStack::SheetAt(int row) const {
    const auto found = sheets_.find(row);
    return found == sheets_.end() ? nullptr : found->second;
}

std::vector<int> VirtualPageStack::Rows() const {
    std::vector<int> rows;
    rows.reserve(sheets_.size());
    for (const auto& [row, sheet] : sheets_) rows.push_back(row);
    return rows;
}

void VirtualPageStack::Schedule() {
    // Qt runs updatePolish once before the next frame however often this is called, so a burst of
    // layout signals costs one pass.
    polish();
}

void VirtualPageStack::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // Each of these feeds the pass: the window and its pixel ratio decide the snapping, and
    // visibility decides whether rows are wanted at all.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged || change == ItemVisibleHasChanged)
        Schedule();
}

void VirtualPageStack::OnModelChanged() {
    // Rows no longer name the pages they named: every sheet lets its page go and the range is built again.
    ClearAll(false);
    UpdateSize();
    Schedule();
}

void VirtualPageStack::UpdateSize() {
    double width = viewportWidth_;
    double height = 0;
    if (tab_) {
        width = std::max(width, tab_->ExtentWidth());
        QObjectListModel* model = tab_->DisplayedPages();
        if (model->Count() > 0) {
            auto* last = model->At<PdfPageViewModel>(model->Count() - 1);
            // The last page's offset already includes all pages above it, so no summing is needed.
            // An empty list gives height 0.
            height = tab_->OffsetOf(last->Index()) + last->Height() + PdfTabViewModel::PageGap + BottomMargin;
        }
    }
    setImplicitSize(width, height);
}

std::pair<int, int> VirtualPageStack::WantedRows() const {
    // First greater than last means no rows; updatePolish then releases every sheet, as each row
    // is above -1.
    constexpr std::pair<int, int> none{0, -1};
    if (!tab_ || !delegate_ || !isVisible() || viewportHeight_ <= 0) return none;
    const int count = tab_->DisplayedPages()->Count();
    if (count == 0) return none;
    // One page alone (or a list that is not the whole document): every row.
    if (tab_->IsSinglePage() || count != tab_->PageCount()) return {0, count - 1};
    const std::vector<double>& offsets = tab_->Offsets();
    // The searches below run over count entries, so a shorter list would be read past its end.
    if (offsets.size() < static_cast<std::size_t>(count)) return none;
    // One viewport above and one below the visible part.
    const double top = viewportY_ - viewportHeight_;
    const double bottom = viewportY_ + 2 * viewportHeight_;
    const auto begin = offsets.begin();
    const auto end = begin + count;
    // The page that starts at or before the top may still reach into the range, hence the step
    // back by one. With 10 pages 300 apart, viewportY_ 1000 and height 500, the range is 500 to
    // 2000: the first row is 1 (offset 300) and the last is 6 (offset 1800).
    const int first = std::max(0, static_cast<int>(std::upper_bound(begin, end, top) - begin) - 1);
    // The lower bound of first keeps at least one row, even when the viewport lies wholly above
    // the pages.
    const int last = std::clamp(static_cast<int>(std::lower_bound(begin, end, bottom) - begin) - 1, first, count - 1);
    return {first, last};
}

QQuickItem* VirtualPageStack::TakeSheet() {
    if (!spare_.empty()) {
        QQuickItem* sheet = spare_.back();
        spare_.pop_back();
        return sheet;
    }
    QQmlContext* context = delegate_->creationContext();
    if (!context) context = qmlContext(this);
    // Creation is split in two so that the sheet has its parents before completeCreate finishes
    // its bindings.
    QObject* object = delegate_->beginCreate(context);
    auto* sheet = qobject_cast<QQuickItem*>(object);
    if (!sheet) {
        // A delegate whose root is no QQuickItem ends here as well; deleting null is harmless.
        delete object;
        for (const QQmlError& error : delegate_->errors()) qWarning("%s", qPrintable(error.toString()));
        return nullptr;
    }
    // Sheets are reused and deleted from here, so the QML garbage collector must not take them.
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::CppOwnership);
    sheet->setParent(this);
    sheet->setParentItem(this);
    delegate_->completeCreate();
    return sheet;
}

void VirtualPageStack::Release(int, QQuickItem* sheet) {
    // Emitted while the sheet still holds its page. The page is read from the sheet, not from the
    // model, whose rows may already have changed.
    if (QObject* page = PageOf(sheet)) emit itemClearing(sheet, page);
    // A spare sheet holds no page, so it keeps no bitmap alive.
    sheet->setProperty(PageProperty, QVariant::fromValue<QObject*>(nullptr));
    sheet->setVisible(false);
    if (static_cast<int>(spare_.size()) < MaxSpareSheets) {
        spare_.push_back(sheet);
    } else {
        // Leaves the scene at once, while the object itself lives until the event loop gets to
        // deleteLater.
        sheet->setParentItem(nullptr);
        sheet->deleteLater();
    }
}

void VirtualPageStack::ClearAll(bool destroy) {
    const bool had = !sheets_.empty();
    std::map<int, QQuickItem*> sheets;
    // The map is emptied first, so a handler of itemClearing that calls SheetAt or Rows finds no
    // sheet that is being released.
    sheets.swap(sheets_);
    for (const auto& [row, sheet] : sheets) Release(row, sheet);
    if (destroy) {
        // Sheets released just above may have landed in spare_, so this loop must come after them.
        for (QQuickItem* sheet : spare_) {
            sheet->setParentItem(nullptr);
            sheet->deleteLater();
        }
        spare_.clear();
    }
    if (had) emit countChanged();
}

void VirtualPageStack::updatePolish() {
    UpdateSize();
    const auto [first, last] = WantedRows();
    const int before = Count();
    // Releasing comes before filling, so sheets that scrolled out can serve the new rows in the
    // same pass.
    for (auto it = sheets_.begin(); it != sheets_.end();) {
        if (it->first < first || it->first > last) {
            Release(it->first, it->second);
            it = sheets_.erase(it);
        } else {
            ++it;
        }
    }
    if (first > last) {
        if (Count() != before) emit countChanged();
        return;
    }
    QObjectListModel* model = tab_->DisplayedPages();
    std::vector<std::pair<QQuickItem*, QObject*>> prepared;
    for (int row = first; row <= last; ++row) {
        if (sheets_.count(row)) continue;
        QQuickItem* sheet = TakeSheet();
        // Another row would fail with the same delegate, so filling stops; the sheets already
        // there are still placed.
        if (!sheet) break;
        QObject* page = model->At(row);
        sheet->setProperty(PageProperty, QVariant::fromValue(page));
        sheet->setVisible(true);
        sheets_[row] = sheet;
        prepared.emplace_back(sheet, page);
    }

    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QPointF origin = mapToScene(QPointF(0, 0));
    const double inner = width() - 2 * SideMargin;
    // Kept sheets are placed again too, because a zoom or rotation moves them without changing
    // their rows.
    for (const auto& [row, sheet] : sheets_) {
        auto* page = model->At<PdfPageViewModel>(row);
        // A narrower page is centred: inner 900 and page width 600 add 150 to the margin. A wider
        // one starts at the margin.
        const double x = SideMargin + std::max(0.0, (inner - page->Width()) / 2);
        const double y = tab_->OffsetOf(page->Index());
        sheet->setPosition(QPointF(Snap(x, origin.x(), ratio), Snap(y, origin.y(), ratio)));
    }
    if (Count() != before) emit countChanged();
    // Sent last, so handlers meet sheets that already have their page and position.
    for (const auto& [sheet, page] : prepared) emit itemPrepared(sheet, page);
}

}  // namespace vantle::pdfvantle
