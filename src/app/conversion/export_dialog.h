// The window of the export dialog (ExportDialog.qml) around one ExportViewModel: the shared tool dialog
// window, closed by the model, Escape cancelling; no default button. The reader shows it with
// IDialogService::ShowDialogAsync and reads Accepted, Selected and Pages from the model afterwards.
#pragma once

#include <QUrl>

#include "app/conversion/export_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class ExportDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/conversion/ExportDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit ExportDialog(ExportViewModel* vm, QWindow* owner = nullptr, QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    ExportViewModel* Model() const { return static_cast<ExportViewModel*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
