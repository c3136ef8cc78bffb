// The view's set-up, the viewport and scroll reports to the selected tab, scrolling on the tab's request, the
// render scaling and the restore of a tab's reading position.
#include "app/reader/reader_page_view.h"

#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/virtual_page_stack.h"
#include "ui/shell/ui_task.h"
#include "ui/themes/v_style.h"

namespace vantle::pdfvantle {

ReaderPageView::ReaderPageView(QQuickItem* parent)
    : QQuickItem(parent), thumbSelection_(new QItemSelectionModel(nullptr, this)) {
    // Pointer events inside the page pass the view first (the thumbnail strip's handlers).
    setFiltersChildMouseEvents(true);
    connect(thumbSelection_, &QItemSelectionModel::selectionChanged, this,
            &ReaderPageView::OnThumbnailSelectionChanged);
}

void ReaderPageView::classBegin() {
    QQuickItem::classBegin();
    // The page's rules reach everything inside it through the root's style (made once QML has taken the
    // object over; a constructor is too early for an attached object).
    VStyle* style = VStyle::Of(this);
    style->SetKind(QStringLiteral("control"));
    style->SetViewRules(PageRules());
}

ReaderPageView::~ReaderPageView() {
    for (const QMetaObject::Connection& connection : vmConnections_) disconnect(connection);
    for (const QMetaObject::Connection& connection : docConnections_) disconnect(connection);
    // The sheets go with the view: their pages are no longer on screen.
    if (pageItems_) {
        disconnect(pageItems_, nullptr, this, nullptr);
        for (int row : pageItems_->Rows()) {
            if (QQuickItem* sheet = pageItems_->SheetAt(row))
                OnPageUnrealized(sheet, sheet->property("page").value<QObject*>());
        }
    }
    // So do the thumbnails.
    for (auto& [item, page] : thumbItems_) {
        disconnect(item, nullptr, this, nullptr);
        if (page && page->Owner()) page->Owner()->ThumbnailUnrealized(page);
    }
}

QQuickItem* ReaderPageView::Part(const char* name) const {
    return findChild<QQuickItem*>(QString::fromLatin1(name));
}

// ---- Set-up ----

void ReaderPageView::LoadRibbonBodies() {
    // Tabs other than Home build their bodies when first chosen; each is joined as it appears.
    for (const char* name : RibbonBodyLoaders) {
        QQuickItem* loader = Part(name);
        const int loaded = loader ? loader->metaObject()->indexOfSignal("loaded()") : -1;
        if (loaded >= 0)
            connect(loader, loader->metaObject()->method(loaded), this,
                    metaObject()->method(metaObject()->indexOfSlot("OnRibbonBodyLoaded()")));
    }
    OnRibbonBodyLoaded();
}

void ReaderPageView::OnRibbonBodyLoaded() {
    // Joining is idempotent, so the bodies built before are gone through again.
    LoadToolToggles();
    // The toggles show the reader's tool from the start, not only after its first change.
    SyncToolToggles();
    LoadEditButtons();
    LoadSignDropDown();
}

void ReaderPageView::componentComplete() {
    QQuickItem::componentComplete();
    LoadLayout();
}

void ReaderPageView::LoadLayout() {
    if (layoutLoaded_) return;
    layoutLoaded_ = true;
    pages_ = Part("Pages");
    pageItems_ = qobject_cast<VirtualPageStack*>(Part("PageItems"));
    searchBox_ = Part("SearchBox");
    // 33: the search box's keys, seen before the text field handles them.
    if (searchBox_) searchBox_->installEventFilter(this);
    if (pages_) {
        // 16: the wheel over the page list (its keys pass the view through the window, see WatchWindow).
        pages_->installEventFilter(this);
        // 1: scroll changes; 2 and 3: size and viewport changes (a Flickable's viewport is its own bounds).
        const QMetaObject* type = pages_->metaObject();
        const int scrolled = type->indexOfSignal("contentYChanged()");
        if (scrolled >= 0) {
            connect(pages_, type->method(scrolled), this,
                    metaObject()->method(metaObject()->indexOfSlot("OnPagesScrolled()")));
        }
        connect(pages_, &QQuickItem::widthChanged, this, &ReaderPageView::UpdateViewport);
        connect(pages_, &QQuickItem::heightChanged, this, &ReaderPageView::UpdateViewport);
    }
    if (pageItems_) {
        // 4: a sheet was prepared for a page; 19: a sheet is letting its page go.
        connect(pageItems_, &VirtualPageStack::itemPrepared, this, &ReaderPageView::OnPageRealized);
        connect(pageItems_, &VirtualPageStack::itemClearing, this, &ReaderPageView::OnPageUnrealized);
    }
    InstallFieldKeys();
    LoadThumbnails();
    LoadRibbonBodies();
    if (QQuickItem* comments = Part("CommentList")) VStyle::Of(comments)->SetViewRules(CommentListRules());
    LoadMenus();
    UpdateViewport();
}

void ReaderPageView::SetViewModel(QObject* value) {
    if (value == dataContext_) return;
    dataContext_ = value;
    OnDataContextChanged();
    emit viewModelChanged();
}

void ReaderPageView::OnDataContextChanged() {
    for (const QMetaObject::Connection& connection : vmConnections_) disconnect(connection);
    vmConnections_.clear();
    _vm = qobject_cast<ReaderPageViewModel*>(dataContext_);
    if (_vm) {
        vmConnections_ = {
            connect(_vm, &ReaderPageViewModel::selectedDocumentChanged, this,
                    &ReaderPageView::OnVmSelectedDocumentChanged),
            connect(_vm, &ReaderPageViewModel::searchFocusRequested, this, &ReaderPageView::OnSearchFocusRequested),
            connect(_vm, &ReaderPageViewModel::presentationRequested, this, &ReaderPageView::OnPresentationRequested),
            connect(_vm, &ReaderPageViewModel::newWindowRequested, this, &ReaderPageView::OnNewWindowRequested),
        };
        // The thumbnail list selects the pages of a page operation again.
        vmConnections_.append(connect(_vm, &ReaderPageViewModel::selectionRestoreRequested, this,
                                      &ReaderPageView::OnSelectionRestoreRequested));
        // The tool toggles and the in-place text editor's focus.
        vmConnections_.append(connect(_vm, &ReaderPageViewModel::toolChanged, this, &ReaderPageView::OnVmToolChanged));
        vmConnections_.append(
            connect(_vm, &ReaderPageViewModel::textDraftChanged, this, &ReaderPageView::OnVmTextDraftChanged));
        // The page-edit flyout the reader asks for.
        vmConnections_.append(
            connect(_vm, &ReaderPageViewModel::editToolRequested, this, &ReaderPageView::OnEditToolRequested));
        // The reader's dialogs are owned by whichever window shows this view when they open. A view that no
        // longer shows the reader (or is gone) gives 0, so a view handing the reader on leaves no stale owner.
        const QPointer<ReaderPageView> self(this);
        const QPointer<ReaderPageViewModel> shown(_vm);
        _vm->SetOwnerHandle([self, shown]() -> qintptr {
            if (!self || self->_vm != shown) return 0;
            QQuickWindow* window = self->window();
            if (!window || !window->handle()) return 0;
            return static_cast<qintptr>(window->winId());
        });
    }
    SyncToolToggles();
    AttachDocument(_vm ? _vm->SelectedDocument() : nullptr);
}

void ReaderPageView::OnVmSelectedDocumentChanged() {
    AttachDocument(_vm ? _vm->SelectedDocument() : nullptr);
}

void ReaderPageView::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // The window's scaling is followed through the item itself: the notice comes from whichever window shows
    // the view, so a view moved to another window keeps exactly one source of it.
    if (change == ItemSceneChange) WatchWindow(data.window);
    if (change == ItemSceneChange && data.window) OnAttachedToVisualTree();
    if (change == ItemDevicePixelRatioHasChanged) UpdateScaling();
}

void ReaderPageView::OnAttachedToVisualTree() {
    UpdateScaling();
    if (_doc) Restore(_doc);
}

// ---- The attached tab ----

void ReaderPageView::AttachDocument(PdfTabViewModel* tab) {
    if (tab == _doc) return;
    for (const QMetaObject::Connection& connection : docConnections_) disconnect(connection);
    docConnections_.clear();
    _doc = tab;
    // The thumbnail selection is over the attached tab's pages, and starts empty.
    _syncingThumbnail = true;
    thumbSelection_->setModel(tab ? tab->Pages() : nullptr);
    thumbSelection_->clear();
    _syncingThumbnail = false;
    thumbAnchor_ = -1;
    if (!tab) return;
    docConnections_ = {
        connect(tab, &PdfTabViewModel::scrollRequested, this, &ReaderPageView::OnScrollRequested),
        connect(tab, &PdfTabViewModel::currentPageChanged, this, &ReaderPageView::SyncThumbnail),
    };
    tab->SetRenderScaling(WindowScaling());
    Restore(tab);
}

void ReaderPageView::Restore(PdfTabViewModel* tab) {
    _restoring = tab->ScrollOffset();
    QPointer<PdfTabViewModel> restored(tab);
    PostLoaded([this, restored] {
        UpdateViewport();
        ScrollTo(_restoring ? *_restoring : restored ? restored->ScrollOffset() : 0.0);
        SyncThumbnail();
        // Cleared after the scroll changes this restore caused have been delivered (and ignored).
        QMetaObject::invokeMethod(
            this, [this] { _restoring.reset(); }, Qt::QueuedConnection);
    });
}

// ---- Scaling, viewport and scrolling ----

double ReaderPageView::WindowScaling() const {
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

void ReaderPageView::UpdateScaling() {
    const double scaling = WindowScaling();
    if (!_doc || std::abs(_doc->RenderScaling() - scaling) <= ScalingSlack) return;
    _doc->SetRenderScaling(scaling);
    // The pages on screen were rendered for the other scaling.
    _doc->RequeueVisible();
}

void ReaderPageView::UpdateViewport() {
    if (!pages_ || !_doc) return;
    const double width = pages_->width();
    const double height = pages_->height();
    if (width > 0) _doc->SetViewport(width, height);
}

double ReaderPageView::PagesOffset() const {
    return pages_ ? pages_->property("contentY").toDouble() : 0.0;
}

void ReaderPageView::OnPagesScrolled() {
    if (!_doc || _restoring || !pages_ || !pages_->isVisible() || !window()) return;
    if (pages_->property("contentHeight").toDouble() <= 1.0) return;
    _doc->OnScrolled(PagesOffset());
}

void ReaderPageView::OnScrollRequested(PdfTabViewModel*, double offset) {
    PostLoaded([this, offset] { ScrollTo(offset); });
}

void ReaderPageView::ScrollTo(double offset) {
    if (!pages_) return;
    // Negative offsets (and a negative zero) give 0; the list cannot scroll past its end.
    const double end = std::max(0.0, pages_->property("contentHeight").toDouble() - pages_->height());
    const double target = std::clamp(offset > 0 ? offset : 0.0, 0.0, end);
    pages_->setProperty("contentY", target);
}

// ---- Page realization ----

void ReaderPageView::OnPageRealized(QQuickItem* container, QObject* item) {
    // A sheet takes the left button, so a press on a page gives it the pointer until the release
    // (reader_page_view_gestures.cpp); the page list does not take that pointer over to pan.
    if (container) {
        container->setAcceptedMouseButtons(Qt::LeftButton);
        container->setKeepMouseGrab(true);
    }
    auto* page = qobject_cast<PdfPageViewModel*>(item);
    if (!page || !page->Owner()) return;
    page->Owner()->PageRealized(page);
    // The page's form fields are read once and their boxes shown; nothing waits for them.
    if (page->Owner()->HasForm() && _vm) {
        StartUiTask(_vm->FieldsOfAsync(page));
    }
}

void ReaderPageView::OnPageUnrealized(QQuickItem*, QObject* item) {
    auto* page = qobject_cast<PdfPageViewModel*>(item);
    if (page && page->Owner()) page->Owner()->PageUnrealized(page);
}

// ---- Work after the layout ----

void ReaderPageView::PostLoaded(std::function<void()> action) {
    loaded_.push_back(std::move(action));
    polish();
}

void ReaderPageView::updatePolish() {
    QQuickItem::updatePolish();
    // The layouts around the page list and the list itself settle first, so the actions see the finished
    // layout.
    std::vector<QQuickItem*> chain;
    for (QQuickItem* up = pages_; up && up != this; up = up->parentItem()) chain.push_back(up);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->ensurePolished();
    if (pageItems_) pageItems_->ensurePolished();
    std::vector<std::function<void()>> actions;
    actions.swap(loaded_);
    for (std::function<void()>& action : actions) action();
}

}  // namespace vantle::pdfvantle
