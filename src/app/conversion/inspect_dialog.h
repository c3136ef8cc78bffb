// The window of the document report (InspectDialog.qml) around one InspectViewModel: the shared tool dialog
// window, resizable, closed by the model's Close, Escape closing. Closing never waits for work in flight; the
// reader releases the model with ReleaseWhenIdle once ShowDialogAsync has returned.
#pragma once

#include <QUrl>

#include "app/conversion/inspect_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class InspectDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/conversion/InspectDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit InspectDialog(InspectViewModel* vm, QWindow* owner = nullptr, QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    InspectViewModel* Model() const { return static_cast<InspectViewModel*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
