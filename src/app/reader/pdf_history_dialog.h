// The window of the version history (qml/PdfHistoryDialog.qml) around one PdfHistoryDialogViewModel: the
// shared dialog window, which closes when the model asks, runs the model's close command on Escape and tells
// the model when it has closed (the model then lets its preview go). The reader shows it with
// IDialogService::ShowDialogAsync and reads the model's Action once it has closed.
#pragma once

#include "app/reader/pdf_history_dialog_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class PdfHistoryDialog final : public DialogWindow {
    Q_OBJECT

public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/reader/qml/PdfHistoryDialog.qml";

    // A null model is an ArgumentNullException naming "vm".
    explicit PdfHistoryDialog(PdfHistoryDialogViewModel* vm, QWindow* owner = nullptr,
                              QObject* parent = nullptr)
        : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {}

    PdfHistoryDialogViewModel* Model() const { return static_cast<PdfHistoryDialogViewModel*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
