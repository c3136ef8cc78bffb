// The reader page view's key handling: the page's own shortcuts (undo, redo, save as), the search box's keys
// and its focus on request, and the ribbon's own inputs (the zoom presets and the page box).
#include <QKeyEvent>
#include <QLocale>
#include <cmath>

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
bool RunIfPossible(Command* command) {
    if (!command || !command->CanExecute()) return false;
    command->Execute();
    return true;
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

}  // namespace vantle::pdfvantle
