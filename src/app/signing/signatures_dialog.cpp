/*
 * Turns the results of a signature check into a heading and a list of row objects, and shows them
 * in a dialog window. The constructors do all the building: one row per result, in the order
 * given, after which the list is handed to DialogWindow as its view model and fetched back through
 * List().
 */
#include "app/signing/signatures_dialog.h"

#include <QUrl>

#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

SignatureList::SignatureList(QObject* parent) : DialogViewModel(parent), rows_(this) {}

SignatureList::SignatureList(const QString& fileName, const std::vector<pdfengine::PdfSignatureInfo>& infos,
                             QObject* parent)
    : SignatureList(parent) {
    QList<QObject*> rows;
    for (const pdfengine::PdfSignatureInfo& info : infos) rows.append(new SignatureRow(info, this));
    rows_.AppendRange(rows);
    heading_ = vantle::Format("pdf.sigs.heading", fileName);
}

// The window owns its list: it is made here and parented to the window's holder.
SignaturesDialog::SignaturesDialog(QWindow* owner, QObject* parent)
    : DialogWindow(new SignatureList(), QUrl(QString::fromLatin1(ViewUrl)), owner, {}, parent) {
    List()->setParent(this);
}

SignaturesDialog::SignaturesDialog(const QString& fileName,
                                   const std::vector<pdfengine::PdfSignatureInfo>& infos, QWindow* owner,
                                   QObject* parent)
    : DialogWindow(new SignatureList(fileName, infos), QUrl(QString::fromLatin1(ViewUrl)), owner, {},
                   parent) {
    // The list had to exist before the base was constructed, so this window can become its parent
    // only now.
    List()->setParent(this);
}

QList<SignatureRow*> SignaturesDialog::Rows() const {
    QList<SignatureRow*> rows;
    // The static cast relies on the SignatureList constructor, which appends nothing but
    // SignatureRow objects.
    for (QObject* row : List()->Rows()->Items()) rows.append(static_cast<SignatureRow*>(row));
    return rows;
}

}  // namespace vantle::pdfvantle
