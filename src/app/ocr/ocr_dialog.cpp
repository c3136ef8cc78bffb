#include "app/ocr/ocr_dialog.h"

#include <QDesktopServices>

namespace vantle::pdfvantle {

OcrDialog::OcrDialog(OcrViewModel* vm, QWindow* owner, QObject* parent)
    : DialogWindow(vm, QUrl(QString::fromLatin1(ViewUrl)), owner,
                   {{QStringLiteral("downloadAddress"), QString::fromLatin1(DownloadAddress)}}, parent),
      launcher_([](const QUrl& address) { return QDesktopServices::openUrl(address); }) {
    if (QObject* button = FindNamed(QStringLiteral("DownloadButton")))
        connect(button, SIGNAL(clicked()), this, SLOT(OpenDownloadPage()));
    // Closing never waits for a run: it asks the run to stop, and the close goes on.
    connect(this, &DialogWindow::Closing, this, [this] {
        OcrViewModel* model = Model();
        if (model && model->IsRunning()) model->CancelCommand()->Execute();
    });
}

OcrViewModel* OcrDialog::Model() const {
    return static_cast<OcrViewModel*>(ViewModel());
}

void OcrDialog::OpenDownloadPage() {
    // Whether a browser opened changes nothing here.
    if (launcher_) launcher_(QUrl(QString::fromLatin1(DownloadAddress)));
}

}  // namespace vantle::pdfvantle
