#include "app/printing/print_dialog.h"

#include <QEvent>
#include <QPointer>

#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {

PrintDialog::PrintDialog(PrintDialogViewModel* vm, QWindow* owner, QObject* parent)
    : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {
    QPointer<QQuickWindow> window = Window();
    // A window without a platform window yet has no handle to give.
    vm->SetOwnerHandle([window]() -> std::intptr_t {
        if (!window || !window->handle()) return 0;
        return static_cast<std::intptr_t>(window->winId());
    });
}

bool PrintDialog::eventFilter(QObject* watched, QEvent* event) {
    // The window opens once; loading starts then and is not awaited by anyone but its own task, whose
    // failure reaches the safety net. The window takes input meanwhile.
    if (watched == Window() && event->type() == QEvent::Show && !loadStarted_) {
        loadStarted_ = true;
        if (PrintDialogViewModel* model = Model()) StartUiTask(model->LoadAsync());
    }
    return DialogWindow::eventFilter(watched, event);
}

}  // namespace vantle::pdfvantle
