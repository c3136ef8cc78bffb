// The page list's keys for a selected form field. The keys of the field editor itself belong to the editor
// in the page sheet, which has the focus while it is open; these keys reach the page list only when it has.
#include <QKeyEvent>

#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "ui/shell/command.h"

namespace vantle::pdfvantle {
namespace {

class FieldKeys final : public QObject {
public:
    explicit FieldKeys(ReaderPageView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && view_->OnFieldKey(*static_cast<QKeyEvent*>(event))) return true;
        return QObject::eventFilter(watched, event);
    }

private:
    ReaderPageView* view_;
};

}  // namespace

void ReaderPageView::InstallFieldKeys() {
    if (pages_) pages_->installEventFilter(new FieldKeys(this));
}

bool ReaderPageView::OnFieldKey(const QKeyEvent& event) {
    if (!_vm || (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)) return false;
    // An own text box or note opens its text instead; that key belongs to the marks.
    if (_vm->CanEditSelectedMark() || !_vm->HasSelectedField()) return false;
    Command* properties = _vm->CommandNamed("FieldPropertiesCommand");
    if (properties == nullptr || !properties->CanExecute({})) return false;
    properties->Execute({});
    return true;
}

}  // namespace vantle::pdfvantle
