// The window of the export-images dialog (ExportImagesDialog.qml) around one ExportImagesViewModel: the
// shared tool dialog window, closed by the model, Escape cancelling; no default button. The reader shows it
// with IDialogService::ShowDialogAsync and reads Accepted and Request from the model afterwards.
#pragma once

#include <QUrl>

#include "app/security/export_images_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class ExportImagesDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/security/ExportImagesDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit ExportImagesDialog(ExportImagesViewModel* vm, QWindow* owner = nullptr,
                                QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    ExportImagesViewModel* Model() const { return static_cast<ExportImagesViewModel*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
