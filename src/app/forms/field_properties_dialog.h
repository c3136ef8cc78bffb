// The window of the field properties dialog (FieldPropertiesDialog.qml) around one FieldPropertiesViewModel:
// the shared tool dialog window, closed by the model, Escape cancelling and Enter confirming. The reader
// shows it with IDialogService::ShowDialogAsync and reads Accepted and ToSpec from the model afterwards.
#pragma once

#include <QUrl>

#include "app/forms/field_properties_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class FieldPropertiesDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/forms/FieldPropertiesDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit FieldPropertiesDialog(FieldPropertiesViewModel* vm, QWindow* owner = nullptr,
                                   QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    FieldPropertiesViewModel* Model() const { return static_cast<FieldPropertiesViewModel*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
