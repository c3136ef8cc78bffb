// The window of text recognition (OcrDialog.qml) around one OcrViewModel. Beyond the shared dialog window it
// couples its own closing to the model (a close while a run is in flight asks the run to stop; the close goes
// on at once) and opens the Tesseract installation page from the download button. The reader makes a new
// model and dialog for every use, shows the dialog with IDialogService::ShowDialogAsync and reads the model's
// Result once it has closed.
#pragma once

#include <QUrl>
#include <functional>

#include "app/ocr/ocr_view_model.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class OcrDialog final : public DialogWindow {
    Q_OBJECT

public:
    // The Tesseract project's page on installing it: opened by the download button and shown as its tooltip.
    static constexpr const char* DownloadAddress =
        "https://tesseract-ocr.github.io/tessdoc/Installation.html";
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/ocr/OcrDialog.qml";

    // Opens an address with the desktop's default handler; false when nothing could.
    using Launcher = std::function<bool(const QUrl& address)>;

    // Builds the window over the owner's QML engine. A null model is an ArgumentNullException naming "vm".
    explicit OcrDialog(OcrViewModel* vm, QWindow* owner = nullptr, QObject* parent = nullptr);

    OcrViewModel* Model() const;
    // The launcher of the download button; an empty one makes the button do nothing.
    void SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

private slots:
    void OpenDownloadPage();

private:
    Launcher launcher_;
};

}  // namespace vantle::pdfvantle
