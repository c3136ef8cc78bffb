// The reader page view's key handling: the page's own shortcuts (undo, redo, save as), the search box's keys
// and its focus on request, the ribbon's own inputs (the zoom presets and the page box), the page list's keys
// and its Ctrl+wheel zoom, the mark-tool toggles with the tool state they show, and the keyboard focus of
// the in-place text editor.
#include <QKeyEvent>
#include <QLocale>
#include <QQuickWindow>
#include <QWheelEvent>
#include <cmath>

#include "app/reader/mark_tool.h"
#include "app/reader/text_draft.h"
#include "ui/themes/v_style.h"

#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "ui/shell/command.h"
#include "ui/shell/key_gesture.h"

namespace vantle::pdfvantle {
namespace {

constexpr ReaderPageView::PageShortcut kPageShortcuts[] = {
    {"Ctrl+Z", "UndoEditCommand"},
    {"Ctrl+Y", "RedoEditCommand"},
    {"Ctrl+Shift+Z", "RedoEditCommand"},
    {"Ctrl+S", "SaveAsCommand"},
};

// The key and modifiers of a press as a gesture binds them (the numeric pad's flag aside).
QKeyCombination Pressed(const QKeyEvent& event) {
    return QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(event.key()));
}

// Runs the command when it can run now; false when it cannot (the key is then left to others).
bool RunIfPossible(Command* command, const QVariant& parameter = {}) {
    if (!command || !command->CanExecute(parameter)) return false;
    command->Execute(parameter);
    return true;
}

bool IsWithin(const QQuickItem* item, const QQuickItem* ancestor) {
    if (!ancestor) return false;
    for (; item; item = item->parentItem()) {
        if (item == ancestor) return true;
    }
    return false;
}

bool IsReturn(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

Qt::KeyboardModifiers Modifiers(const QKeyEvent& event) {
    return event.modifiers() & ~Qt::KeypadModifier;
}

bool IsTextField(const QQuickItem* item) {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

// The tool a toggle's tag names; none for a tag that is no text or does not parse.
std::optional<MarkTool> ToolOfToggle(const QObject* toggle) {
    const QVariant tag = toggle->property("tag");
    if (tag.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
    return ParseMarkTool(tag.toString());
}

void CollectToggles(QQuickItem* item, QList<QQuickItem*>& toggles) {
    for (QQuickItem* child : item->childItems()) {
        const VStyle* style = VStyle::Of(child, false);
        if (style && style->hasClass(QStringLiteral("marktool")) && child->inherits("QQuickAbstractButton") &&
            child->property("checkable").toBool())
            toggles.append(child);
        CollectToggles(child, toggles);
    }
}

// The first effectively visible item below the root, in tree order, that carries the style class.
QQuickItem* FirstVisibleWithClass(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible()) continue;
        const VStyle* style = VStyle::Of(child, false);
        if (style && style->hasClass(name)) return child;
        if (QQuickItem* found = FirstVisibleWithClass(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

std::span<const ReaderPageView::PageShortcut> ReaderPageView::PageShortcuts() {
    return kPageShortcuts;
}

// ---- The page's shortcuts ----

// A key reaches the page only when the control that has the focus inside it did not take the key: a text
// field keeps its own Ctrl+Z, which edits its text, even while the document has a step to undo.
void ReaderPageView::keyPressEvent(QKeyEvent* event) {
    if (RunPageShortcut(*event)) {
        event->accept();
        return;
    }
    QQuickItem::keyPressEvent(event);
}

bool ReaderPageView::RunPageShortcut(const QKeyEvent& event) {
    if (!_vm) return false;
    static const std::vector<std::pair<QKeyCombination, const char*>> bound = [] {
        std::vector<std::pair<QKeyCombination, const char*>> keys;
        for (const PageShortcut& shortcut : kPageShortcuts)
            keys.emplace_back(KeyGesture::Parse(QLatin1String(shortcut.Gesture)).Sequence()[0], shortcut.Command);
        return keys;
    }();
    const QKeyCombination pressed = Pressed(event);
    for (const auto& [keys, name] : bound) {
        // A command the reader does not have (yet) leaves its key alone.
        if (keys == pressed) return RunIfPossible(_vm->CommandNamed(name));
    }
    return false;
}

// ---- The search box ----

bool ReaderPageView::eventFilter(QObject* watched, QEvent* event) {
    // The window's keys reach the page list's handlers before the focused control inside the list.
    if (watched == watchedWindow_ && event->type() == QEvent::KeyPress &&
        OnPagesKey(*static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == pages_ && event->type() == QEvent::Wheel && OnPagesWheel(*static_cast<QWheelEvent*>(event)))
        return true;
    if (watched == searchBox_ && event->type() == QEvent::KeyPress && OnSearchBoxKey(*static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == thumbnails_ && event->type() == QEvent::KeyPress &&
        OnThumbnailsKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QQuickItem::eventFilter(watched, event);
}

bool ReaderPageView::OnSearchBoxKey(const QKeyEvent& event) {
    if (!_vm) return false;
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (event.modifiers() & Qt::ShiftModifier)
                _vm->FindPreviousCommand()->Execute();
            else
                _vm->SearchCommand()->Execute();
            return true;
        case Qt::Key_Escape:
            _vm->ClearSearchCommand()->Execute();
            if (pages_) pages_->forceActiveFocus(Qt::OtherFocusReason);
            return true;
        default:
            return false;
    }
}

void ReaderPageView::OnSearchFocusRequested() {
    if (!searchBox_) return;
    searchBox_->forceActiveFocus(Qt::ShortcutFocusReason);
    QMetaObject::invokeMethod(searchBox_, "selectAll");
}

// ---- The ribbon's inputs ----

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

// ---- The page list's keys ----

void ReaderPageView::WatchWindow(QQuickWindow* window) {
    if (window == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    if (window) window->installEventFilter(this);
}

bool ReaderPageView::OnPagesKey(const QKeyEvent& event) {
    if (!watchedWindow_ || !pages_) return false;
    QQuickItem* focus = watchedWindow_->activeFocusItem();
    if (!IsWithin(focus, pages_)) return false;
    if (IsWithin(focus, pageItems_) && OnTextDraftKey(event)) return true;
    if (OnSelectionKey(event)) return true;
    return OnPageKey(event);
}

bool ReaderPageView::EditorHasKeys() const {
    // An open field editor keeps its keys too: a focused choice list is not a text field.
    if (_vm && (_vm->HasTextDraft() || _vm->HasFieldDraft())) return true;
    return watchedWindow_ && IsTextField(watchedWindow_->activeFocusItem());
}

// The text box or note being typed: Escape drops it and Ctrl+Enter adds it; Enter alone and every other key
// are the editor's.
bool ReaderPageView::OnTextDraftKey(const QKeyEvent& event) {
    if (!_vm || !_vm->HasTextDraft()) return false;
    if (event.key() == Qt::Key_Escape) {
        RunIfPossible(_vm->CancelTextDraftCommand());
        return true;
    }
    if (IsReturn(event) && (Modifiers(event) & Qt::ControlModifier)) {
        RunIfPossible(_vm->AddTextDraftCommand());
        return true;
    }
    return false;
}

bool ReaderPageView::OnSelectionKey(const QKeyEvent& event) {
    if (!_vm || _vm->HasTextDraft() || Modifiers(event) != Qt::NoModifier) return false;
    if (event.key() == Qt::Key_Delete) {
        if (!_vm->HasSelectedItem()) return false;
        RunIfPossible(_vm->DeleteMarkCommand());
        return true;
    }
    if (IsReturn(event)) {
        if (!_vm->CanEditSelectedMark()) return false;
        RunIfPossible(_vm->EditMarkCommand());
        return true;
    }
    if (event.key() == Qt::Key_Escape) {
        // One step back at a time: a drawing or frame drag first, then the selection, then the tool.
        if (_drawPage || _markDrag != MarkDrag::None) {
            CancelMarkGesture();
            return true;
        }
        if (_vm->HasSelectedItem()) {
            _vm->ClearMarkSelection();
            return true;
        }
        if (_vm->Tool() != MarkTool::Select) {
            _vm->SetTool(MarkTool::Select);
            return true;
        }
    }
    return false;
}

// One page at a time: the page keys turn the page. An in-place editor keeps them, so the arrows move its
// caret instead of turning the page under it.
bool ReaderPageView::OnPageKey(const QKeyEvent& event) {
    if (!_doc || !_doc->IsSinglePage() || EditorHasKeys()) return false;
    switch (event.key()) {
        case Qt::Key_PageUp:
        case Qt::Key_Left:
            _doc->GoToPage(_doc->CurrentPage() - 1);
            return true;
        case Qt::Key_PageDown:
        case Qt::Key_Right:
            _doc->GoToPage(_doc->CurrentPage() + 1);
            return true;
        default:
            return false;
    }
}

bool ReaderPageView::OnPagesWheel(const QWheelEvent& event) {
    if (!_doc || !pages_ || !(event.modifiers() & Qt::ControlModifier)) return false;
    const int delta = event.angleDelta().y();
    if (delta == 0) return false;
    _doc->ZoomAt(delta > 0, pages_->mapFromScene(event.scenePosition()).y());
    return true;
}

// ---- The mark-tool toggles ----

bool ReaderPageView::IsDrawingTool(MarkTool tool) {
    switch (tool) {
        case MarkTool::Select:
        case MarkTool::Text:
        case MarkTool::Highlight:
        case MarkTool::Underline:
        case MarkTool::StrikeOut:
            return false;
        default:
            return true;
    }
}

QList<QQuickItem*> ReaderPageView::ToolToggles() const {
    QList<QQuickItem*> toggles;
    for (const char* name : ToolTabs) {
        if (QQuickItem* tab = Part(name)) CollectToggles(tab, toggles);
    }
    return toggles;
}

void ReaderPageView::LoadToolToggles() {
    // Run again as each tab body appears: a toggle joined before stays joined once.
    const int clicked = metaObject()->indexOfSlot("OnToolToggleClicked()");
    for (QQuickItem* toggle : ToolToggles()) {
        const int signal = toggle->metaObject()->indexOfSignal("clicked()");
        if (signal >= 0)
            connect(toggle, toggle->metaObject()->method(signal), this, metaObject()->method(clicked),
                    Qt::UniqueConnection);
    }
}

void ReaderPageView::LoadSignDropDown() {
    QQuickItem* button = Part("SignButton");
    QObject* dropDown = button ? button->property("dropDown").value<QObject*>() : nullptr;
    if (!dropDown) return;
    const int opening = dropDown->metaObject()->indexOfSignal("aboutToShow()");
    if (opening >= 0) {
        connect(dropDown, dropDown->metaObject()->method(opening), this,
                metaObject()->method(metaObject()->indexOfSlot("OnSignDropDownOpening()")), Qt::UniqueConnection);
    }
}

void ReaderPageView::OnSignDropDownOpening() {
    if (_vm) _vm->LoadSignatures();
}

void ReaderPageView::OnToolToggleClicked() {
    QObject* toggle = sender();
    if (!_vm || !toggle) return;
    const std::optional<MarkTool> tool = ToolOfToggle(toggle);
    if (!tool) return;
    switch (*tool) {
        case MarkTool::Highlight:
            RunIfPossible(_vm->HighlightCommand());
            break;
        case MarkTool::Underline:
            RunIfPossible(_vm->UnderlineCommand());
            break;
        case MarkTool::StrikeOut:
            RunIfPossible(_vm->StrikeOutCommand());
            break;
        default:
            RunIfPossible(_vm->UseToolCommand(), QVariant::fromValue(*tool));
            break;
    }
    SyncToolToggles();
}

void ReaderPageView::SyncToolToggles() {
    if (!_vm) return;
    const MarkTool current = _vm->Tool();
    for (QQuickItem* toggle : ToolToggles()) toggle->setProperty("checked", ToolOfToggle(toggle) == current);
    if (!pageItems_) return;
    VStyle* style = VStyle::Of(pageItems_);
    const QString drawing = QStringLiteral("drawing");
    if (IsDrawingTool(current)) {
        if (!style->hasClass(drawing)) style->addClass(drawing);
    } else {
        style->removeClass(drawing);
    }
}

void ReaderPageView::OnVmToolChanged() {
    SyncToolToggles();
    if (!_vm || _vm->Tool() != MarkTool::Signature) return;
    // A saved signature, stamp or picture now waits to be placed: its drop-down has done its work.
    for (const char* name : {"SignButton", "StampButton"}) {
        QQuickItem* button = Part(name);
        if (!button) continue;
        // The popup the button opens: its flyout, or its menu.
        if (auto* dropDown = button->property("dropDown").value<QObject*>())
            QMetaObject::invokeMethod(dropDown, "close");
    }
}

// ---- The in-place text editor's focus ----

void ReaderPageView::OnVmTextDraftChanged() {
    if (!_vm || !_vm->HasTextDraft()) return;
    // The editor is looked for once the sheet has laid the new draft out; a draft that is not shown (yet)
    // takes no focus.
    PostLoaded([this] {
        if (QQuickItem* editor = FirstVisibleWithClass(pageItems_, QStringLiteral("textdraftbox")))
            editor->forceActiveFocus(Qt::OtherFocusReason);
    });
}

}  // namespace vantle::pdfvantle
