// The thumbnail strip: its selection kept in step with the tab's current page and the reader's selected
// pages, selecting by pointer (click, Ctrl, Shift), dragging the selected pages to a drop line (where the
// reader moves them), the Delete key, the thumbnails the tab renders because their items exist; and the
// bookmark tree, whose selected row opens its page.
//
// The list is a plain ListView: its selection is the view's QItemSelectionModel over the tab's pages, and the
// selecting a list box would do on a press is done here. Pointer events reach the handlers through the view's
// child mouse filter, before the list's items see them, so a press on one of several selected pages can keep
// them all for a drag; from a left press to its release the list does not flick, so a drag moves pages, never
// the list.
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "app/reader/outline_node.h"
#include "app/reader/outline_tree_model.h"
#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "ui/shell/command.h"
#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {

namespace {

// ListView.Contain: the least scrolling that shows the whole item.
constexpr int PositionContain = 4;

PdfPageViewModel* PageOf(const QQuickItem* item) {
    return item ? qobject_cast<PdfPageViewModel*>(item->property("page").value<QObject*>()) : nullptr;
}

}  // namespace

void ReaderPageView::LoadThumbnails() {
    thumbnails_ = Part("Thumbnails");
    if (thumbnails_) {
        // The list takes right presses too, so that a right press selects the page the menu acts on.
        thumbnails_->setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
        // The Delete key on the list, seen before the list handles it.
        thumbnails_->installEventFilter(this);
    }
    // The bookmark tree: a row that becomes the selected one opens its bookmark.
    if (QQuickItem* outline = Part("Outline")) {
        outlineSelection_ =
            qobject_cast<QItemSelectionModel*>(outline->property("selectionModel").value<QObject*>());
        if (outlineSelection_) {
            connect(outlineSelection_, &QItemSelectionModel::currentChanged, this,
                    [this](const QModelIndex& current) {
                        if (!_vm || !current.isValid()) return;
                        const QVariant node = current.data(OutlineTreeModel::NodeRole);
                        if (node.metaType() != QMetaType::fromType<OutlineNode>()) return;
                        _vm->OpenBookmarkCommand()->execute(node);
                    });
        }
    }
}

// ---- Selection ----

QList<int> ReaderPageView::SelectedThumbnails() const {
    QList<int> rows;
    if (!thumbSelection_->model()) return rows;
    for (const QModelIndex& index : thumbSelection_->selectedIndexes()) {
        if (index.column() == 0) rows.append(index.row());
    }
    return rows;
}

void ReaderPageView::SelectThumbnails(const QList<int>& rows, QItemSelectionModel::SelectionFlags flags) {
    QAbstractItemModel* model = thumbSelection_->model();
    if (!model) return;
    QItemSelection selection;
    for (int row : rows) {
        if (row >= 0 && row < model->rowCount()) selection.select(model->index(row, 0), model->index(row, 0));
    }
    thumbSelection_->select(selection, flags);
}

void ReaderPageView::SyncThumbnail() {
    if (!_doc || !thumbSelection_->model() || SelectedThumbnails().size() > 1) return;
    _syncingThumbnail = true;
    const int row = _doc->CurrentPage() - 1;
    SelectThumbnails({row}, QItemSelectionModel::ClearAndSelect);
    thumbAnchor_ = row;
    if (thumbnails_ && row >= 0)
        QMetaObject::invokeMethod(thumbnails_, "positionViewAtIndex", Q_ARG(int, row),
                                  Q_ARG(int, PositionContain));
    _syncingThumbnail = false;
}

void ReaderPageView::OnThumbnailSelectionChanged() {
    if (!_doc) return;
    const QList<int> rows = SelectedThumbnails();
    if (_vm) _vm->SetSelectedPages(rows);
    if (!_syncingThumbnail && rows.size() == 1 && rows.front() + 1 != _doc->CurrentPage())
        _doc->GoToPage(rows.front() + 1);
}

void ReaderPageView::OnSelectionRestoreRequested(const QList<int>& pages) {
    // After the next layout pass, when the list shows the new document's pages.
    PostLoaded([this, pages] {
        if (!_doc || !thumbSelection_->model()) return;
        _syncingThumbnail = true;
        thumbSelection_->clearSelection();
        const QList<int> rows = pages.isEmpty() ? QList<int>{_doc->CurrentPage() - 1} : pages;
        for (int row : rows) {
            if (row >= 0 && row < _doc->PageCount()) SelectThumbnails({row}, QItemSelectionModel::Select);
        }
        _syncingThumbnail = false;
    });
}

// ---- Items made and let go ----

void ReaderPageView::thumbnailPrepared(QQuickItem* container, int index) {
    if (!container) return;
    // The item's own page; the attached tab's page at its row when it names none.
    PdfPageViewModel* page = PageOf(container);
    if (!page && _doc && index >= 0 && index < _doc->PageCount()) page = _doc->Page(index);
    if (!page || !page->Owner()) return;
    page->Owner()->ThumbnailRealized(page);
    // The list destroys items it no longer needs; the page then goes back to its own tab. (The connection
    // goes with the view, which lets the rest go itself.)
    QPointer<PdfPageViewModel> kept(page);
    connect(container, &QObject::destroyed, this, [this, container, kept] {
        thumbItems_.erase(container);
        if (kept && kept->Owner()) kept->Owner()->ThumbnailUnrealized(kept);
    });
    thumbItems_[container] = kept;
}

// ---- Pointer ----

bool ReaderPageView::IsInThumbnails(QQuickItem* item) const {
    if (!thumbnails_) return false;
    for (QQuickItem* up = item; up && up != this; up = up->parentItem()) {
        if (up == thumbnails_) return true;
    }
    return false;
}

bool ReaderPageView::childMouseEventFilter(QQuickItem* item, QEvent* event) {
    // The presses that open the menus (reader_page_view_menus.cpp).
    if (FilterMenuPress(item, event)) return true;
    // The pointer on the pages (reader_page_view_gestures.cpp).
    if (FilterPagePointer(item, event)) return true;
    if (!IsInThumbnails(item)) return QQuickItem::childMouseEventFilter(item, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            return OnThumbPressed(thumbnails_->mapFromScene(mouse->scenePosition()), mouse->button(),
                                  mouse->modifiers());
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            return OnThumbMoved(thumbnails_->mapFromScene(mouse->scenePosition()), mouse->buttons());
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            return OnThumbReleased();
        case QEvent::UngrabMouse:
            // The capture went elsewhere before the release: nothing is dropped.
            EndDrag();
            return false;
        default:
            return false;
    }
}

std::optional<ReaderPageView::ThumbHit> ReaderPageView::ThumbAt(QQuickItem* list, QPointF point) const {
    if (!list || !list->contains(point)) return std::nullopt;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    if (!content) return std::nullopt;
    // The topmost enabled item under the point that shows a page. (Items the list has let go may linger,
    // without a page, until they are deleted.)
    const QList<QQuickItem*> items = content->childItems();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        QQuickItem* item = *it;
        if (!item->isVisible() || !item->isEnabled() || !item->contains(list->mapToItem(item, point)))
            continue;
        if (PdfPageViewModel* page = PageOf(item)) return ThumbHit{page, item};
    }
    return std::nullopt;
}

bool ReaderPageView::OnThumbPressed(QPointF position, Qt::MouseButton button,
                                    Qt::KeyboardModifiers modifiers) {
    const std::optional<ThumbHit> hit = ThumbAt(thumbnails_, position);
    if (!hit || !thumbSelection_->model()) return false;
    const int row = hit->Page->Index();
    const bool selected = thumbSelection_->isRowSelected(row);
    if (button == Qt::RightButton) {
        // The thumbnail menu acts on the selection: a page outside it becomes the selection.
        if (!selected) {
            SelectThumbnails({row}, QItemSelectionModel::ClearAndSelect);
            thumbAnchor_ = row;
        }
        return true;
    }
    if (button != Qt::LeftButton) return false;
    // The list holds the pointer until the release: it must not take a drag of pages for a flick.
    thumbnails_->setProperty("interactive", false);
    _thumbPressed = hit->Page;
    _thumbPressPoint = position;
    _thumbDragging = false;
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    _thumbClickPending = held == Qt::NoModifier && SelectedThumbnails().size() > 1 && selected;
    if (_thumbClickPending) {
        // Keep the selection for a drag of every selected page; the release applies the click.
        thumbnails_->forceActiveFocus(Qt::MouseFocusReason);
        return false;
    }
    // What a list of several selectable items does with a press.
    if (held & Qt::ShiftModifier) {
        const int from = thumbAnchor_ >= 0 ? thumbAnchor_ : row;
        QList<int> range;
        for (int r = std::min(from, row); r <= std::max(from, row); ++r) range.append(r);
        SelectThumbnails(range, (held & Qt::ControlModifier) ? QItemSelectionModel::Select
                                                             : QItemSelectionModel::ClearAndSelect);
    } else if (held & Qt::ControlModifier) {
        SelectThumbnails({row}, QItemSelectionModel::Toggle);
        thumbAnchor_ = row;
    } else {
        SelectThumbnails({row}, QItemSelectionModel::ClearAndSelect);
        thumbAnchor_ = row;
    }
    thumbnails_->forceActiveFocus(Qt::MouseFocusReason);
    return false;
}

bool ReaderPageView::OnThumbMoved(QPointF position, Qt::MouseButtons buttons) {
    if (!_thumbPressed || !_doc || !(buttons & Qt::LeftButton) || !thumbnails_) return false;
    if (!_thumbDragging) {
        const QPointF moved = position - _thumbPressPoint;
        if (std::abs(moved.x()) + std::abs(moved.y()) < DragThreshold) return false;
        // The press already holds the pointer for the list or one of its items.
        _thumbDragging = true;
        thumbnails_->setCursor(Qt::DragMoveCursor);
    }
    // Near an edge the list scrolls one step per move, never past its ends.
    const double top = thumbnails_->property("originY").toDouble();
    const double end =
        top + std::max(0.0, thumbnails_->property("contentHeight").toDouble() - thumbnails_->height());
    const double offset = thumbnails_->property("contentY").toDouble();
    if (position.y() < AutoScrollEdge)
        thumbnails_->setProperty("contentY", std::max(top, offset - AutoScrollStep));
    else if (position.y() > thumbnails_->height() - AutoScrollEdge)
        thumbnails_->setProperty("contentY", std::min(end, offset + AutoScrollStep));
    // Before the page under the pointer, or after it in its lower half; at the end beside the thumbnails.
    int drop = _doc->PageCount();
    if (const std::optional<ThumbHit> hit = ThumbAt(thumbnails_, position)) {
        const double y = thumbnails_->mapToItem(hit->Item, position).y();
        drop = y <= hit->Item->height() / 2 ? hit->Page->Index() : hit->Page->Index() + 1;
    }
    SetThumbDropIndex(drop);
    return true;
}

bool ReaderPageView::OnThumbReleased() {
    QPointer<PdfPageViewModel> page = _thumbPressed;
    const bool dragging = _thumbDragging;
    const int drop = _thumbDropIndex;
    const bool pending = _thumbClickPending;
    EndDrag();
    if (!dragging || drop < 0 || !_vm) {
        if (pending && page && thumbSelection_->model()) {
            // The click the press held back.
            SelectThumbnails({page->Index()}, QItemSelectionModel::ClearAndSelect);
            thumbAnchor_ = page->Index();
            return true;
        }
        return false;
    }
    // The selected pages go before the page that had the index `drop`. The move runs on by itself: the
    // reader reports its own failures, and the list shows the new pages when the change lands.
    StartUiTask(_vm->MovePagesToAsync(drop));
    return true;
}

bool ReaderPageView::OnThumbnailsKey(const QKeyEvent& event) {
    if (!_vm || event.key() != Qt::Key_Delete) return false;
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    Command* command = _vm->DeletePagesCommand();
    if (!command || !command->CanExecute()) return false;
    command->Execute();
    return true;
}

void ReaderPageView::SetThumbDropIndex(int index) {
    if (!_doc || index == _thumbDropIndex) return;
    _thumbDropIndex = index;
    const int count = _doc->PageCount();
    for (int i = 0; i < count; ++i) {
        PdfPageViewModel* page = _doc->Page(i);
        page->SetIsDropBefore(index == page->Index());
        page->SetIsDropAfter(index == count && page->Index() + 1 == count);
    }
}

void ReaderPageView::EndDrag() {
    if (_thumbDropIndex >= 0) {
        SetThumbDropIndex(-1);
        _thumbDropIndex = -1;
    }
    _thumbPressed = nullptr;
    _thumbDragging = false;
    _thumbClickPending = false;
    if (thumbnails_) {
        thumbnails_->unsetCursor();
        thumbnails_->setProperty("interactive", true);
    }
}

}  // namespace vantle::pdfvantle
