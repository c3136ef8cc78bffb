// The print dialog's window (PrintDialog.qml) around one PrintDialogViewModel: the shared tool dialog
// window, resizable, closed by the model, Escape cancelling and Enter printing. It hands the model its
// native handle as the owner of the driver's own dialog, starts LoadAsync when it opens and releases the
// preview once it has closed. A close through the window frame leaves the model without a job. Only a
// build with a printer back end shows it; Linux builds never do.
#pragma once

#include <QUrl>

#include "app/printing/print_dialog_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class PrintDialog final : public DialogWindow {
    Q_OBJECT

public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/printing/PrintDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit PrintDialog(PrintDialogViewModel* vm, QWindow* owner = nullptr, QObject* parent = nullptr);

    PrintDialogViewModel* Model() const { return static_cast<PrintDialogViewModel*>(ViewModel()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool loadStarted_ = false;
};

}  // namespace vantle::pdfvantle
