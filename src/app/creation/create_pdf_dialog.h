// The window of the create-PDF dialog (CreatePdfDialog.qml) around one CreatePdfViewModel: the shared tool
// dialog window, resizable, closed by the model, Escape cancelling; once it has closed the model releases its
// thumbnails. The reader shows it with IDialogService::ShowDialogAsync, reads Result and ResultName and then
// releases the model with ReleaseWhenIdle (a text file or a picker may still be in flight).
#pragma once

#include <QUrl>

#include "app/creation/create_pdf_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class CreatePdfDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/creation/CreatePdfDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit CreatePdfDialog(CreatePdfViewModel* vm, QWindow* owner = nullptr, QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    CreatePdfViewModel* Model() const { return static_cast<CreatePdfViewModel*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
