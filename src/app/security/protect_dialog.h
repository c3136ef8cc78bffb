// The window of the protect dialog (ProtectDialog.qml) around one ProtectViewModel: the shared tool dialog
// window, closed by the model, Escape cancelling; no default button. The reader shows it with
// IDialogService::ShowDialogAsync and reads Accepted and Protection from the model afterwards.
#pragma once

#include <QUrl>

#include "app/security/protect_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class ProtectDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/security/ProtectDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit ProtectDialog(ProtectViewModel* vm, QWindow* owner = nullptr, QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    ProtectViewModel* Model() const { return static_cast<ProtectViewModel*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
