// The signature list: one card per checked signature with its signer, a coloured verdict, the signing time,
// the time stamp, long-term validation, purpose, changes after signing, a technical detail and the page. The
// reader makes it with the document's file name and the check results once the check found a signature,
// shows Window() with IDialogService::ShowDialogAsync and reads nothing back. The dialog is its own data: it
// has no view model, no outcome and no key binding, and closes through its Close button or the window's own
// close control.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QString>
#include <vector>

#include "app/signing/signature_row.h"
#include "engine/signing/pdf_signing_types.h"
#include "ui/shell/dialog_window.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle::pdfvantle {

// What the window shows: the heading and the rows, fixed when made.
class SignatureList : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The signature list comes from the reader.")
    Q_PROPERTY(QString heading READ Heading CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* rows READ Rows CONSTANT)

public:
    // Without a file name: no heading and no rows.
    explicit SignatureList(QObject* parent = nullptr);
    SignatureList(const QString& fileName, const std::vector<pdfengine::PdfSignatureInfo>& infos,
                  QObject* parent = nullptr);

    const QString& Heading() const { return heading_; }
    QObjectListModel* Rows() { return &rows_; }

    // The Close button.
    Q_INVOKABLE void close() { emit CloseRequested(); }

private:
    QString heading_ = QStringLiteral("");
    QObjectListModel rows_;
};

class SignaturesDialog final : public DialogWindow {
public:
    static constexpr const char* ViewUrl = "qrc:/qt/qml/Vantle/PdfVantle/signing/SignaturesDialog.qml";

    // An empty list, for building the layout alone.
    explicit SignaturesDialog(QWindow* owner = nullptr, QObject* parent = nullptr);
    SignaturesDialog(const QString& fileName, const std::vector<pdfengine::PdfSignatureInfo>& infos,
                     QWindow* owner = nullptr, QObject* parent = nullptr);

    const QString& Heading() const { return List()->Heading(); }
    // The rows in the given order.
    QList<SignatureRow*> Rows() const;
    SignatureList* List() const { return static_cast<SignatureList*>(ViewModel()); }
};

}  // namespace vantle::pdfvantle
