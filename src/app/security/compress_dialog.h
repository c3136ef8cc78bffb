// The window of the compress dialog (CompressDialog.qml) around one CompressViewModel: the shared tool dialog
// window, closed by the model, Escape cancelling; no default button. Its closing tells the model, so that a
// trial still running does not keep its file. The reader shows it with IDialogService::ShowDialogAsync, reads
// SaveRequested, ResultPath and ResultText afterwards, then calls Discard and ReleaseWhenIdle.
#pragma once

#include <QUrl>

#include "app/security/compress_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class CompressDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/security/CompressDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit CompressDialog(CompressViewModel* vm, QWindow* owner = nullptr, QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    CompressViewModel* Model() const { return static_cast<CompressViewModel*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
