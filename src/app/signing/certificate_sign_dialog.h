// The window of the certificate signing dialog (CertificateSignDialog.qml) around one
// CertificateSignViewModel: the shared tool dialog window, closed by the model, Escape cancelling. The reader
// shows it with IDialogService::ShowDialogAsync, reads Result, ResultChain and the options, then disposes the
// model.
#pragma once

#include <QUrl>

#include "app/signing/certificate_sign_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class CertificateSignDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/signing/CertificateSignDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit CertificateSignDialog(CertificateSignViewModel* vm, QWindow* owner = nullptr,
                                   QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    CertificateSignViewModel* Model() const { return static_cast<CertificateSignViewModel*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
