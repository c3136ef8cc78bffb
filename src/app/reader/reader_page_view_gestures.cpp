// The pointer on the pages of the page list: what a left press, the moves and the release do with the
// reader's tool and selection. A press selects and drags the frame of a mark or form field, activates a form
// field, starts a text selection (two presses in a row a word, three a line), starts a text box or note, or
// starts a drawing whose shape the page shows while it is drawn; the release stores the result through the
// reader.
//
// The presses reach these handlers through the view's child mouse filter, before the page list and the
// sheets see them. A press on a page (outside the in-place editors) is taken at once, so the sheet holds the
// pointer from the press to the release and the list never pans under a gesture; what the press does is
// decided after the hit tests, which wait for the worker. Meanwhile the user may release the button or press
// again: after each wait the press goes on only while it is the latest one, and it begins a drag, a drawing
// or a text selection only while the left button is still down and the sheet still holds the pointer. A
// release that came first thereby leaves nothing behind that would follow the pointer without a button.
// Losing the pointer (the sheet's grab ends) cancels a drawing or frame drag without storing anything.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "app/reader/mark_style.h"
#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/virtual_page_stack.h"
#include "ui/shell/command.h"
#include "ui/shell/ui_task.h"
#include "ui/themes/v_style.h"

namespace vantle::pdfvantle {
namespace {

bool HasClass(QQuickItem* item, const char* name) {
    const VStyle* style = VStyle::Of(item, false);
    return style && style->hasClass(QLatin1String(name));
}

PdfPageViewModel* PageOfSheet(QQuickItem* sheet) {
    return qobject_cast<PdfPageViewModel*>(sheet->property("page").value<QObject*>());
}

// Points to DIP at the page's zoom.
double Scale(const PdfPageViewModel& page) {
    const PdfTabViewModel* tab = page.Owner();
    return (tab ? tab->Zoom() : 1.0) * 96.0 / 72.0;
}

// Where the page box ends on the sheet. The sheet is the page's size rounded to whole DIP, so its edge may
// lie a fraction beyond the box: a drawing kept on the sheet alone could end outside the page.
QSizeF Extent(const PdfPageViewModel& page) {
    QSizeF extent(page.Width(), page.Height());
    if (const PdfTabViewModel* tab = page.Owner()) {
        const pdfengine::PdfPageSize shown = tab->Displayed(page.Size());
        extent = QSizeF(std::min(extent.width(), shown.Width * tab->PointsToDip()),
                        std::min(extent.height(), shown.Height * tab->PointsToDip()));
    }
    return extent;
}

}  // namespace

// ---- Hit tests ----

std::optional<ReaderPageView::SheetHit> ReaderPageView::SheetAt(QQuickItem* source) {
    for (QQuickItem* up = source; up; up = up->parentItem()) {
        if (!HasClass(up, "sheet")) continue;
        if (PdfPageViewModel* page = PageOfSheet(up)) return SheetHit{page, up};
    }
    return std::nullopt;
}

bool ReaderPageView::InFieldDraft(QQuickItem* source) {
    for (QQuickItem* up = source; up; up = up->parentItem()) {
        if (HasClass(up, "fielddraft")) return true;
    }
    return false;
}

bool ReaderPageView::InTextDraft(QQuickItem* source) {
    for (QQuickItem* up = source; up; up = up->parentItem()) {
        if (HasClass(up, "textdraft") || HasClass(up, "texttools")) return true;
    }
    return false;
}

// ---- Event routing ----

bool ReaderPageView::FilterPagePointer(QQuickItem* item, QEvent* event) {
    if (event->type() == QEvent::UngrabMouse) {
        // The sheet lost the pointer: whatever it was drawing or dragging ends unstored.
        if (item &&
            ((_drawPage && item == _drawSheet) || (_markDrag != MarkDrag::None && item == _dragSheet)))
            CancelMarkGesture();
        return false;
    }
    if (!IsIn(item, pages_)) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !_doc || !_vm) return false;
            // The element the press is delivered to: the topmost one under the pointer that takes the button
            // (a sheet takes it, the layers drawn over a page do not, the editors' controls do).
            const std::optional<SheetHit> hit = SheetAt(item);
            if (!hit || InTextDraft(item) || InFieldDraft(item)) return false;
            // Qt follows the second press with a double click of its own; the presses are counted here.
            if (event->type() == QEvent::MouseButtonDblClick) return true;
            _leftDown = true;
            PagePress press;
            press.Page = hit->Page;
            press.Sheet = hit->Sheet;
            press.At = hit->Sheet->mapFromScene(mouse->scenePosition());
            press.Clicks = CountPress(mouse->scenePosition(), mouse->timestamp());
            press.Serial = ++_pressSerial;
            // What the press decides before its first wait, it decides while the press is being delivered:
            // the sheet gets the pointer as this filter takes the press.
            _deliveringPress = true;
            StartUiTask(OnPagePointerPressed(press));
            _deliveringPress = false;
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            return OnPagePointerMoved(mouse->scenePosition(), mouse->buttons());
        }
        case QEvent::MouseButtonRelease: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            _leftDown = false;
            const bool gesture = _drawPage || _markDrag != MarkDrag::None;
            StartUiTask(OnPagePointerReleased());
            return gesture;
        }
        default:
            return false;
    }
}

int ReaderPageView::CountPress(QPointF scenePosition, quint64 timestamp) {
    const QStyleHints* hints = QGuiApplication::styleHints();
    const double reach = hints->mouseDoubleClickDistance();
    const bool near = std::abs(scenePosition.x() - _lastPressPoint.x()) <= reach &&
                      std::abs(scenePosition.y() - _lastPressPoint.y()) <= reach;
    const bool soon = _pressCount > 0 && timestamp >= _lastPressTime &&
                      timestamp - _lastPressTime < static_cast<quint64>(hints->mouseDoubleClickInterval());
    _pressCount = near && soon ? _pressCount + 1 : 1;
    _lastPressTime = timestamp;
    _lastPressPoint = scenePosition;
    return _pressCount;
}

bool ReaderPageView::IsLatest(const PagePress& press) const {
    return press.Serial == _pressSerial && _vm && _doc;
}

bool ReaderPageView::IsHeld(const PagePress& press) const {
    if (!IsLatest(press) || !_leftDown || !press.Sheet || !window()) return false;
    // The press gave the pointer to the sheet; a release or another element's grab has taken it back.
    return _deliveringPress || IsIn(window()->mouseGrabberItem(), pages_);
}

bool ReaderPageView::Reresolve(PagePress& press) const {
    if (press.Page && press.Sheet && press.Page->Owner() == _doc && PageOfSheet(press.Sheet) == press.Page)
        return true;
    // A stored change gives the tab new pages: the press acts on the same page as it is now.
    if (!_doc || !pageItems_) return false;
    const int index = press.Page ? press.Page->Index() : -1;
    if (index < 0 || index >= _doc->PageCount()) return false;
    PdfPageViewModel* page = _doc->Page(index);
    for (int row : pageItems_->Rows()) {
        QQuickItem* sheet = pageItems_->SheetAt(row);
        if (sheet && PageOfSheet(sheet) == page) {
            press.Page = page;
            press.Sheet = sheet;
            return true;
        }
    }
    return false;
}

void ReaderPageView::FocusPages() {
    if (pages_) pages_->forceActiveFocus(Qt::MouseFocusReason);
}

void ReaderPageView::ReleaseCapture(QQuickItem* sheet) {
    if (sheet && window() && window()->mouseGrabberItem() == sheet) sheet->ungrabMouse();
}

// ---- Press ----

QCoro::Task<> ReaderPageView::OnPagePointerPressed(PagePress press) {
    const QPointer<ReaderPageView> self(this);
    if (_vm->HasFieldDraft()) {
        // An open field editor stores its value first; then the press acts as any other.
        auto committing = _vm->CommitFieldDraftAsync(false);
        co_await std::move(committing);
        if (!self || !IsLatest(press) || !Reresolve(press)) co_return;
    }
    const double x = press.At.x();
    const double y = press.At.y();
    PdfPageViewModel* page = press.Page;
    if (_vm->Tool() == MarkTool::Select) {
        if (_vm->IsEditingContent()) {
            // The page's own text, pictures and links: a press on the selected one drags it (a double press
            // on text edits it), elsewhere it selects what lies under the pointer and drags that.
            FocusPages();
            const std::optional<MarkFrame> frame = page->Frame();
            if ((_vm->HasSelectedContent() || _vm->HasSelectedLink()) && frame &&
                frame->Contains(x, y, FrameSlack)) {
                if (press.Clicks > 1 && _vm->CanEditContentText()) {
                    if (Command* edit = _vm->EditContentTextCommand(); edit && edit->CanExecute())
                        edit->Execute();
                } else {
                    DragFrom(press, *frame, -1);
                }
                co_return;
            }
            auto selecting = _vm->SelectContentAtAsync(page, x, y);
            const bool selected = co_await std::move(selecting);
            if (!self || !IsLatest(press) || !press.Page) co_return;
            if (selected && page->Frame()) DragFrom(press, *page->Frame(), -1);
            co_return;
        }
        if (_vm->IsEditingFields()) {
            FocusPages();
            const std::optional<MarkFrame> frame = page->Frame();
            const int handle = frame ? frame->HandleAt(x, y) : -1;
            if (_vm->HasSelectedField() && frame && (handle >= 0 || frame->Contains(x, y, FrameSlack))) {
                if (press.Clicks > 1) {
                    if (Command* properties = _vm->FieldPropertiesCommand();
                        properties && properties->CanExecute())
                        properties->Execute();
                } else {
                    DragFrom(press, *frame, handle);
                }
                co_return;
            }
            auto selecting = _vm->SelectFieldAtAsync(page, x, y);
            const bool selected = co_await std::move(selecting);
            if (!self || !IsLatest(press) || !press.Page) co_return;
            if (selected && page->Frame()) DragFrom(press, *page->Frame(), -1);
            co_return;
        }
        if (_vm->HasSelectedField() && page->Frame()) {
            const MarkFrame frame = *page->Frame();
            const int handle = frame.HandleAt(x, y);
            if (handle >= 0 || frame.Contains(x, y, FrameSlack)) {
                FocusPages();
                DragFrom(press, frame, handle);
                co_return;
            }
            _vm->SelectField(nullptr, std::nullopt);
        }
        if (_doc->HasForm()) {
            // A field takes the press before a mark over it: a check box toggles under a comment.
            auto finding = _vm->FieldAtAsync(page, x, y);
            const std::optional<ReaderPageViewModel::PdfFormField> field = co_await std::move(finding);
            if (!self || !IsLatest(press) || !press.Page) co_return;
            if (field) {
                _vm->ClearMarkSelection();
                auto activating = _vm->ActivateFieldAsync(page, *field);
                co_await std::move(activating);
                co_return;
            }
        }
    }
    const MarkTool tool = _vm->Tool();
    switch (tool) {
        case MarkTool::Select: {
            FocusPages();
            const std::optional<MarkFrame> frame = page->Frame();
            const int handle = frame ? frame->HandleAt(x, y) : -1;
            if (_vm->HasSelectedMark() && frame && (handle >= 0 || frame->Contains(x, y, FrameSlack))) {
                if (press.Clicks > 1 && _vm->CanEditSelectedMark()) {
                    auto editing = _vm->EditMarkTextAsync(page, _vm->SelectedMark());
                    co_await std::move(editing);
                } else {
                    DragFrom(press, *frame, handle);
                }
                co_return;
            }
            auto selecting = _vm->SelectMarkAtAsync(page, x, y);
            const bool selected = co_await std::move(selecting);
            if (!self || !IsLatest(press) || !press.Page) co_return;
            if (selected && page->Frame()) {
                _doc->ClearSelection();
                if (press.Clicks > 1 && _vm->CanEditSelectedMark()) {
                    auto editing = _vm->EditMarkTextAsync(page, _vm->SelectedMark());
                    co_await std::move(editing);
                } else {
                    DragFrom(press, *page->Frame(), -1);
                }
                co_return;
            }
            auto beginning = _doc->BeginSelectionAsync(page, press.Clicks, x, y);
            const bool begun = co_await std::move(beginning);
            if (!self || !IsLatest(press)) co_return;
            // A press released meanwhile has made its word or line selection; nothing follows the pointer.
            _selecting = begun && IsHeld(press);
            co_return;
        }
        case MarkTool::Text:
        case MarkTool::Note: {
            auto starting = _vm->StartTextAsync(page, tool == MarkTool::Note, x, y);
            co_await std::move(starting);
            co_return;
        }
        case MarkTool::Highlight:
        case MarkTool::Underline:
        case MarkTool::StrikeOut: {
            FocusPages();
            auto beginning = _doc->BeginSelectionAsync(page, press.Clicks, x, y);
            const bool begun = co_await std::move(beginning);
            if (!self || !IsLatest(press)) co_return;
            const bool held = begun && IsHeld(press);
            _selecting = held;
            if (held) {
                _markupTool = tool;
            } else {
                _markupTool.reset();
            }
            co_return;
        }
        case MarkTool::Signature: {
            // A waiting certificate signature, stamp or hand signature lands where the page was pressed.
            auto placing = _vm->PlaceSignatureAsync(page, x, y);
            co_await std::move(placing);
            co_return;
        }
        default:
            if (!IsHeld(press)) co_return;
            // The keys go to the pages, so that Escape reaches the drawing wherever the focus was.
            FocusPages();
            _drawPage = page;
            _drawSheet = press.Sheet;
            _drawTool = tool;
            _drawPoints.clear();
            _drawPoints.push_back(press.At);
            UpdatePreview();
            co_return;
    }
}

void ReaderPageView::DragFrom(const PagePress& press, const MarkFrame& frame, int handle) {
    if (!IsHeld(press)) return;
    BeginMarkDrag(press.Page, press.Sheet, frame, handle, press.At);
}

void ReaderPageView::BeginMarkDrag(PdfPageViewModel* page, QQuickItem* sheet, const MarkFrame& frame,
                                   int handle, QPointF start) {
    _markDrag = handle < 0 ? MarkDrag::Move : MarkDrag::Resize;
    _dragPage = page;
    _dragSheet = sheet;
    _dragFrame = frame;
    _handle = handle;
    _dragStart = start;
    _dragMoved = false;
}

// ---- Move ----

bool ReaderPageView::OnPagePointerMoved(QPointF scenePosition, Qt::MouseButtons buttons) {
    if (!(buttons & Qt::LeftButton)) return false;
    if (_drawPage && _drawSheet) {
        // The drawing stays on its page.
        const QPointF at = _drawSheet->mapFromScene(scenePosition);
        const QSizeF extent = Extent(*_drawPage);
        const QPointF point(std::clamp(at.x(), 0.0, extent.width()),
                            std::clamp(at.y(), 0.0, extent.height()));
        if (_drawTool == MarkTool::Pen || _drawPoints.size() < 2) {
            _drawPoints.push_back(point);
        } else {
            _drawPoints.back() = point;
        }
        UpdatePreview();
        return true;
    }
    if (_markDrag != MarkDrag::None && _dragPage && _dragSheet && _dragFrame) {
        // Always from the press, not from the previous move.
        const QPointF offset = _dragSheet->mapFromScene(scenePosition) - _dragStart;
        if (!_dragMoved && std::abs(offset.x()) + std::abs(offset.y()) < DragThreshold) return false;
        _dragMoved = true;
        MarkFrame frame = *_dragFrame;
        if (_markDrag == MarkDrag::Move) {
            frame.Left += offset.x();
            frame.Top += offset.y();
        } else {
            frame = Resized(*_dragFrame, _handle, offset.x(), offset.y());
        }
        _dragPage->SetFrame(frame);
        return true;
    }
    if (_selecting && _doc && pages_) {
        const double y = pages_->mapFromScene(scenePosition).y();
        const double height = pages_->height();
        if (y < SelectionScrollEdge) {
            ScrollTo(std::max(0.0, PagesOffset() + y - SelectionScrollEdge));
        } else if (y > height - SelectionScrollEdge) {
            ScrollTo(PagesOffset() + y - (height - SelectionScrollEdge));
        }
        // Not awaited: the tab drops an extension a newer one overtook.
        if (const std::optional<PageHit> hit = PageAt(scenePosition))
            StartUiTask(_doc->ExtendSelectionAsync(hit->Page, hit->Position.x(), hit->Position.y()));
    }
    return false;
}

MarkFrame ReaderPageView::Resized(const MarkFrame& frame, int handle, double dx, double dy) {
    double left = frame.Left;
    double top = frame.Top;
    double right = frame.Right();
    double bottom = frame.Bottom();
    if (handle == 0 || handle == 3) {
        left = std::min(left + dx, right - MinFrameSize);
    } else {
        right = std::max(right + dx, left + MinFrameSize);
    }
    if (handle == 0 || handle == 1) {
        top = std::min(top + dy, bottom - MinFrameSize);
    } else {
        bottom = std::max(bottom + dy, top + MinFrameSize);
    }
    return MarkFrame{left, top, right - left, bottom - top, frame.Resizable};
}

// ---- Release and cancel ----

QCoro::Task<> ReaderPageView::OnPagePointerReleased() {
    _selecting = false;
    if (!_vm) co_return;
    const QPointer<ReaderPageViewModel> vm(_vm);
    if (_drawPage) {
        std::vector<QPointF> points = _drawPoints;
        const MarkTool tool = _drawTool;
        QPointer<PdfPageViewModel> page = _drawPage;
        QPointer<QQuickItem> sheet = _drawSheet;
        CancelMarkGesture();
        ReleaseCapture(sheet);
        if (!page || !vm) co_return;
        auto adding = vm->AddDrawnMarkAsync(page, tool, std::move(points));
        co_await std::move(adding);
        co_return;
    }
    if (_markDrag != MarkDrag::None) {
        const bool moved = _dragMoved;
        const MarkDrag kind = _markDrag;
        const std::optional<MarkFrame> start = _dragFrame;
        QPointer<PdfPageViewModel> page = _dragPage;
        _markDrag = MarkDrag::None;
        ReleaseCapture(_dragSheet);
        if (!moved || !page || !start || !page->Frame()) co_return;
        const MarkFrame current = *page->Frame();
        if (kind == MarkDrag::Move) {
            auto moving = vm->MoveSelectedMarkAsync(current.Left - start->Left, current.Top - start->Top);
            co_await std::move(moving);
        } else {
            auto resizing = vm->ResizeSelectedMarkAsync(current);
            co_await std::move(resizing);
        }
        co_return;
    }
    if (_markupTool && _doc && !_doc->SelectedText().isEmpty()) {
        const MarkTool tool = *_markupTool;
        _markupTool.reset();
        auto marking = vm->MarkSelectedTextAsync(tool);
        co_await std::move(marking);
        co_return;
    }
    _markupTool.reset();
}

void ReaderPageView::CancelMarkGesture() {
    if (_drawPage) _drawPage->SetPreview(std::nullopt);
    _drawPage = nullptr;
    _drawSheet = nullptr;
    _drawPoints.clear();
    if (_markDrag != MarkDrag::None) {
        _markDrag = MarkDrag::None;
        if (_vm) _vm->RefreshMarkFrame();
    }
}

// ---- The drawing's preview ----

void ReaderPageView::UpdatePreview() {
    if (!_drawPage || !_vm || _drawPoints.empty()) return;
    const QPointF first = _drawPoints.front();
    const QPointF last = _drawPoints.back();
    const QRectF rect(QPointF(std::min(first.x(), last.x()), std::min(first.y(), last.y())),
                      QPointF(std::max(first.x(), last.x()), std::max(first.y(), last.y())));
    const MarkStyle& style = *_vm->Style();
    const double scale = Scale(*_drawPage);
    QColor brush = MarkStyle::Brush(style.Color());
    double thickness = style.Width() * scale;
    QColor fill = Qt::transparent;
    if ((_drawTool == MarkTool::Rectangle || _drawTool == MarkTool::Ellipse) && style.Filled())
        fill = MarkStyle::Brush(style.Fill());
    if (_drawTool == MarkTool::Redact) {
        brush = QColor::fromRgba(RedactStroke);
        thickness = 1.5 * scale;
        fill = QColor::fromRgba(RedactFill);
    }
    QPainterPath path;
    switch (_drawTool) {
        case MarkTool::Ellipse:
            path.addEllipse(rect);
            break;
        case MarkTool::Line:
            path.moveTo(first);
            path.lineTo(last);
            break;
        case MarkTool::Arrow:
            path = Arrow(first.x(), first.y(), last.x(), last.y(), std::max(8.0, style.Width() * 4) * scale);
            break;
        case MarkTool::Pen:
            path.moveTo(first);
            for (std::size_t i = 1; i < _drawPoints.size(); ++i) path.lineTo(_drawPoints[i]);
            break;
        default:
            // Rectangles, redaction areas, new form fields and links.
            path.addRect(rect);
            break;
    }
    _drawPage->SetPreviewBrush(brush);
    _drawPage->SetPreviewFill(fill);
    _drawPage->SetPreviewThickness(thickness);
    _drawPage->SetPreview(path);
}

QPainterPath ReaderPageView::Arrow(double x1, double y1, double x2, double y2, double size) {
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    const double angle = std::atan2(y2 - y1, x2 - x1);
    path.moveTo(x2 - std::cos(angle - 0.5) * size, y2 - std::sin(angle - 0.5) * size);
    path.lineTo(x2, y2);
    path.lineTo(x2 - std::cos(angle + 0.5) * size, y2 - std::sin(angle + 0.5) * size);
    return path;
}

}  // namespace vantle::pdfvantle
