// Printing. No printer is reached on this platform: the command tells the user that printing is available on
// Windows only, or that the document's owner forbids printing it. The print state (IsPrinting, PrintStatus
// and the cancel action) stays, so that the command's enabled state and the cancel command behave as they
// would with a platform print path.
#include <QPointer>

#include "app/reader/reader_page_view_model.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

QCoro::Task<> ReaderPageViewModel::Print() {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr) co_return;
    if (tab->Info().CanPrint) {
        Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.print.unsupported"), QString());
    } else {
        Notify(static_cast<int>(NotificationSeverity::Warning), Text("pdf.print.notAllowed.title"),
               Text("pdf.print.notAllowed"));
    }
}

void ReaderPageViewModel::CancelPrint() {
    if (cancelPrint_) cancelPrint_();
}

QCoro::Task<> ReaderPageViewModel::PrintTab(PdfTabViewModel* tab) {
    if (tab == nullptr || !documents_->Contains(tab)) co_return;
    SetSelectedDocument(tab);
    if (CanPrint()) co_await Print();
}

QCoro::Task<bool> ReaderPageViewModel::PrintAsync(PdfTabViewModel*) {
    co_return false;
}

}  // namespace vantle::pdfvantle
