/*
 * Keeps the user's choices as raw indexes, text and an optional number, and turns them into an
 * export request only when Request is read. The page choice is judged by the shared page scope
 * functions, and a change to it announces the problem anew and makes the export command check
 * itself again. Exporting here means setting the accepted flag and asking the window to close.
 */
#include "app/security/export_images_view_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/conversion/page_scope.h"
#include "ui/shell/optional_number.h"

namespace vantle::pdfvantle {

ExportImagesViewModel::ExportImagesViewModel(int pageCount, int currentPage, QObject* parent)
    : DialogViewModel(parent), pageCount_(pageCount), currentPage_(currentPage) {}

void ExportImagesViewModel::SetFormatIndex(int value) {
    if (value == formatIndex_) return;
    formatIndex_ = value;
    emit formatIndexChanged();
    // Derived from the format, so it is announced with it, even between formats 1 and 2, where it
    // stays true.
    emit hasQualityChanged();
}

void ExportImagesViewModel::SetResolutionIndex(int value) {
    if (value == resolutionIndex_) return;
    resolutionIndex_ = value;
    emit resolutionIndexChanged();
}

void ExportImagesViewModel::SetQuality(std::optional<double> value) {
    if (SameNumber(value, quality_)) return;
    quality_ = value;
    emit qualityChanged();
}

QVariant ExportImagesViewModel::QualityValue() const {
    return ToQmlNumber(quality_);
}

void ExportImagesViewModel::SetQualityValue(const QVariant& value) {
    SetQuality(FromQmlNumber(value));
}

void ExportImagesViewModel::SetScopeIndex(int value) {
    if (value == scopeIndex_) return;
    scopeIndex_ = value;
    emit scopeIndexChanged();
    emit isRangeChanged();
    ProblemMayChange();
}

void ExportImagesViewModel::SetRangeText(const QString& value) {
    if (value == rangeText_) return;
    rangeText_ = value;
    emit rangeTextChanged();
    ProblemMayChange();
}

// Problem is computed on each read and no old value is stored, so both signals go out without a
// comparison.
void ExportImagesViewModel::ProblemMayChange() {
    emit problemChanged();
    emit hasProblemChanged();
    if (exportCommand_) exportCommand_->RaiseCanExecuteChanged();
}

QString ExportImagesViewModel::Problem() const {
    return PageScopeProblem(scopeIndex_, rangeText_, pageCount_);
}

pdfengine::PdfImageExportRequest ExportImagesViewModel::Request() const {
    pdfengine::PdfImageExportRequest request;
    const std::vector<std::int32_t> pages = PageScopePages(scopeIndex_, rangeText_, pageCount_, currentPage_);
    request.Pages.assign(pages.begin(), pages.end());
    // Out-of-range indexes are pulled to the nearest end, -1 to 0 and 7 to 3, which also keeps the
    // lookup below inside its four entries.
    request.Format = static_cast<pdfengine::PdfImageFormat>(std::clamp(formatIndex_, 0, 3));
    request.Dpi = Resolutions[static_cast<std::size_t>(std::clamp(resolutionIndex_, 0, 3))];
    // The fraction is dropped; a value beyond int (the model does not clamp) stops at its end.
    const double quality = quality_ ? std::trunc(*quality_) : 90.0;
    // Clamped while still a double, since casting one beyond int is undefined. A quality of 85.7
    // arrives here as 85, an emptied box as 90.
    request.Quality =
        static_cast<int>(std::clamp(quality, static_cast<double>(std::numeric_limits<int>::min()),
                                    static_cast<double>(std::numeric_limits<int>::max())));
    return request;
}

Command* ExportImagesViewModel::ExportCommand() {
    if (!exportCommand_) {
        exportCommand_ = new Command(
            [this](const QVariant&) {
                // Tested again at execution, so a bad range cannot set the accepted flag even if
                // the command is run without asking whether it may.
                if (HasProblem()) return;
                accepted_ = true;
                emit CloseRequested();
            },
            [this](const QVariant&) { return !HasProblem(); }, this);
    }
    return exportCommand_;
}

Command* ExportImagesViewModel::CancelCommand() {
    if (!cancelCommand_)
        cancelCommand_ = new Command([this](const QVariant&) { emit CloseRequested(); }, {}, this);
    return cancelCommand_;
}

}  // namespace vantle::pdfvantle
