// The window of the create-signature dialog (SignatureDialog.qml) around one SignatureViewModel: the shared
// tool dialog window, closed by the model, Escape cancelling. Its pad is the item named "Pad", whose pointer
// handler draws through the model. The reader shows it with IDialogService::ShowDialogAsync and reads Result
// and Remember from the model afterwards.
#pragma once

#include <QUrl>

#include "app/signing/signature_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class SignatureDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/signing/SignatureDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit SignatureDialog(SignatureViewModel* vm, QWindow* owner = nullptr, QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    SignatureViewModel* Model() const { return static_cast<SignatureViewModel*>(ViewModel()); }
    // The drawing pad.
    QObject* Pad() const { return FindNamed(QStringLiteral("Pad")); }
};

}  // namespace vantle::pdfvantle
