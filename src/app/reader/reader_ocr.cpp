// Text recognition in the reader: the OCR dialog runs Tesseract over the document the selected tab had when
// the command started, and the text layers it brings back become one ordinary change (undoable, kept only by
// Save as), told in a notice with the average certainty and the text to copy.
#include <QPointer>
#include <cmath>
#include <memory>

#include "app/ocr/ocr_dialog.h"
#include "app/ocr/ocr_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "ui/shell/culture_format.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

const OcrStore& ReaderPageViewModel::OcrFiles() {
    if (!ocrFiles_) ocrFiles_.emplace(OcrStore::FolderIn(context_->Paths().Data()));
    return *ocrFiles_;
}

QCoro::Task<> ReaderPageViewModel::RecognizeText() {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab || isBusy_) co_return;
    QPointer<ReaderPageViewModel> self(this);
    // The run reads the document the tab has now, whatever happens to the tab meanwhile.
    auto* model = new OcrViewModel(OcrFiles(), context_->Dialogs(), tab->PageCount(), tab->CurrentPage(),
                                   OcrViewModel::RunOn(tab->Document()));
    {
        OcrDialog dialog(model, DialogOwner());
        co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
    }
    const std::optional<OcrRunResult> result = model->Result();
    // A run the close cancelled still ends inside the model, which goes once it has.
    model->ReleaseWhenIdle();
    if (!self || !tab || !result) co_return;
    co_await ApplyOcrAsync(tab, *result);
}

QCoro::Task<bool> ReaderPageViewModel::ApplyOcrAsync(PdfTabViewModel* tab, pdfengine::OcrRunResult result) {
    const auto skipped = static_cast<std::int64_t>(result.SkippedWithText.size());
    const auto layers = result.Edits();
    if (layers.empty()) {
        Notify(static_cast<int>(NotificationSeverity::Warning), Text("pdf.ocr.none.title"),
               skipped == 0 ? Text("pdf.ocr.none") : Plural("pdf.ocr.skipped", skipped));
        co_return false;
    }
    if (tab == nullptr) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    PdfEditList edits(layers.begin(), layers.end());
    const bool changed =
        co_await ChangeAsync(tab, Identity(*tab), std::move(edits), {}, std::nullopt, std::nullopt, true);
    if (!changed || !self) co_return false;

    // Halves round to the even neighbour (the default rounding mode).
    const auto certainty = static_cast<std::int64_t>(std::nearbyint(result.Confidence()));
    QString message = Format("pdf.ocr.confidence", FormatCount(certainty));
    if (skipped > 0) message += QLatin1Char(' ') + Plural("pdf.ocr.skipped", skipped);

    QList<NotificationAction> actions;
    const QString text = QString::fromStdString(result.Text());
    if (!text.isEmpty()) {
        IDialogService* dialogs = &context_->Dialogs();
        auto copy = std::make_shared<AsyncCommand>(
            [dialogs, text](QVariant) { return dialogs->CopyTextAsync(text); });
        actions.append(NotificationAction(Text("pdf.ocr.copy"), std::move(copy)));
    }
    if (ShellViewModel* shell = context_->Shell())
        shell->Notify(NotificationSeverity::Success,
                      Plural("pdf.ocr.done", static_cast<std::int64_t>(layers.size())), message, actions);
    co_return true;
}

}  // namespace vantle::pdfvantle
