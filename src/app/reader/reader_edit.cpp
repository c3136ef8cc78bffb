// The page edit tools of the reader (crop, resize, page numbers, header and footer, watermark): the settings
// shared with the edit panel, the pages they apply to (all, the selected ones or a typed range), and the
// records they make, applied to the selected tab as one change that keeps every page in place.
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

#include "app/reader/reader_page_view_model.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

void ReaderPageViewModel::InitEditing() {
    QPointer<ReaderPageViewModel> self(this);
    auto* apply = new AsyncCommand(
        [self](QVariant) -> QCoro::Task<> {
            if (self) co_await self->ApplyEditAsync();
        },
        {}, this);
    edit_->SetApplyCommand(apply);
    UpdateSelectedPagesText();
}

void ReaderPageViewModel::UpdateSelectedPagesText() {
    edit_->SetSelectedPagesText(Format("pdf.edit.scope.selectedPages", std::max<qsizetype>(selectedPages_.size(), 1)));
}

QCoro::Task<bool> ReaderPageViewModel::ApplyEditAsync() {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr) co_return false;

    QList<int> pages;
    switch (edit_->ScopeIndex()) {
        case 1:
            pages = TargetPages(*tab);
            break;
        case 2: {
            std::vector<std::int32_t> parsed;
            if (!PageEditOptions::TryParseRange(edit_->RangeText(), tab->PageCount(), parsed)) {
                Warn(Text("pdf.edit.failed"), Format("pdf.edit.rangeInvalid", tab->PageCount()));
                co_return false;
            }
            pages = QList<int>(parsed.begin(), parsed.end());
            break;
        }
        default:
            for (int page = 0; page < tab->PageCount(); ++page) pages.append(page);
            break;
    }

    const QString fileName = QFileInfo(tab->Path()).fileName();
    std::vector<PageTarget> targets;
    targets.reserve(static_cast<std::size_t>(pages.size()));
    for (const int page : pages) targets.push_back(PageTarget{page, tab->Page(page)->Size(), fileName});

    PageEditResult result = edit_->BuildEdits(targets);
    if (result.Problem) {
        Warn(result.Problem->Title, result.Problem->Message);
        co_return false;
    }
    co_return co_await ChangeAsync(tab, Identity(*tab), std::move(*result.Edits), {}, std::nullopt, std::nullopt,
                                   false);
}

void ReaderPageViewModel::OpenEditTool(const QString& text) {
    if (selectedDocument_ == nullptr || text.isNull()) return;
    // Digits are read the same way whatever the user's language; white space around and a sign are allowed.
    bool isNumber = false;
    const int number = text.trimmed().toInt(&isNumber, 10);
    if (!isNumber) return;
    const int tool = std::clamp(number, static_cast<int>(PageTool::Crop), static_cast<int>(PageTool::Watermark));
    edit_->SetScopeIndex(1);
    edit_->SetToolIndex(tool);
    SetRibbonTab(EditRibbonTab);
    SetRibbonCollapsed(false);
    emit editToolRequested(tool);
}

}  // namespace vantle::pdfvantle
