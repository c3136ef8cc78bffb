/*
 * Builds the cards of the export formats, keeps them exclusive, and judges the chosen pages. A
 * card reports a change of its own selection; the model answers by clearing the other cards and
 * then announcing the new selection. Problem, Selected and Pages are worked out from the current
 * fields at each call and nothing is cached, so the setters have to announce the derived
 * properties along with their own. Both commands close the dialog through the same signal, and
 * accepted_ alone tells the two endings apart.
 */
#include "app/conversion/export_view_model.h"

#include "app/conversion/page_scope.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

ExportChoice::ExportChoice(PdfExportFormat format, QString extension, QString icon, QString fidelity,
                           QObject* parent)
    : QObject(parent),
      format_(format),
      extension_(std::move(extension)),
      icon_(std::move(icon)),
      fidelity_(std::move(fidelity)) {}

QString ExportChoice::Key() const {
    switch (format_) {
        case PdfExportFormat::WordText:
            return QStringLiteral("wordText");
        case PdfExportFormat::WordPictures:
            return QStringLiteral("wordPictures");
        case PdfExportFormat::Excel:
            return QStringLiteral("excel");
        case PdfExportFormat::Html:
            return QStringLiteral("html");
        case PdfExportFormat::Markdown:
            return QStringLiteral("markdown");
        case PdfExportFormat::Text:
            return QStringLiteral("text");
        case PdfExportFormat::PowerPointPictures:
            return QStringLiteral("powerPoint");
        case PdfExportFormat::Json:
            // Shares the return after the switch with values outside the enum. Having no default
            // label lets a compiler warn when a new format gets no case here.
            break;
    }
    return QStringLiteral("json");
}

QString ExportChoice::Name() const {
    return Text(QStringLiteral("pdf.export.") + Key());
}

QString ExportChoice::Description() const {
    return Text(QStringLiteral("pdf.export.") + Key() + QStringLiteral(".note"));
}

QString ExportChoice::FidelityText() const {
    return Text(QStringLiteral("pdf.export.fidelity.") + fidelity_);
}

IconGeometry* ExportChoice::Icon() const {
    return FindIcon(icon_);
}

void ExportChoice::SetIsSelected(bool value) {
    if (value == selected_) return;
    // Stored before the signal goes out, because OnChoiceSelected reads IsSelected() while
    // handling it.
    selected_ = value;
    emit isSelectedChanged();
}

ExportViewModel::ExportViewModel(int pageCount, int currentPage, PdfExportFormat format, QObject* parent)
    : DialogViewModel(parent), pageCount_(pageCount), currentPage_(currentPage), choices_(this) {
    struct Row {
        PdfExportFormat format;
        const char* extension;
        const char* icon;
        const char* fidelity;
    };
    // The PowerPoint card stands third, after the two Word cards.
    static constexpr Row rows[] = {
        {PdfExportFormat::WordText, ".docx", "Icon.FileDocument", "editable"},
        {PdfExportFormat::WordPictures, ".docx", "Icon.Image", "exact"},
        {PdfExportFormat::PowerPointPictures, ".pptx", "Icon.Present", "exact"},
        {PdfExportFormat::Excel, ".xlsx", "Icon.Table", "experimental"},
        {PdfExportFormat::Html, ".html", "Icon.Code", "editable"},
        {PdfExportFormat::Markdown, ".md", "Icon.TextBox", "editable"},
        {PdfExportFormat::Text, ".txt", "Icon.TextBox", "text"},
        {PdfExportFormat::Json, ".json", "Icon.Code", "text"},
    };
    for (const Row& row : rows) {
        // The model is the parent and deletes the cards; choiceList_ and choices_ only point at
        // them.
        auto* choice = new ExportChoice(row.format, QString::fromLatin1(row.extension),
                                        QString::fromLatin1(row.icon), QString::fromLatin1(row.fidelity), this);
        choice->SetIsSelected(row.format == format);
        choiceList_.append(choice);
    }
    // Only now: no selection logic runs while the choices are made.
    for (ExportChoice* choice : choiceList_) {
        connect(choice, &ExportChoice::isSelectedChanged, this, [this, choice] { OnChoiceSelected(choice); });
    }
    choices_.Reset(QList<QObject*>(choiceList_.begin(), choiceList_.end()));
}

// With Excel selected, selecting Html runs this for Html, which clears Excel; Excel's own signal
// comes back in here, stops at the first test, and selectedChanged goes out once, for Html.
void ExportViewModel::OnChoiceSelected(ExportChoice* choice) {
    // A card that merely became unselected sets nothing off.
    if (!choice->IsSelected()) return;
    // Cleared before the signal, since Selected() returns the first selected card in list order
    // and could otherwise still find the old one.
    for (ExportChoice* other : choiceList_) {
        if (other != choice && other->IsSelected()) other->SetIsSelected(false);
    }
    emit selectedChanged();
}

// The derived signals go out even when their values stay the same: going from 0 to 1 announces
// isRange although it remains false.
void ExportViewModel::SetScopeIndex(int value) {
    if (value == scopeIndex_) return;
    scopeIndex_ = value;
    emit scopeIndexChanged();
    emit isRangeChanged();
    emit problemChanged();
    emit hasProblemChanged();
    // Null until ExportCommand() is first called.
    if (exportCommand_) exportCommand_->RaiseCanExecuteChanged();
}

void ExportViewModel::SetRangeText(const QString& value) {
    if (value == rangeText_) return;
    rangeText_ = value;
    emit rangeTextChanged();
    emit problemChanged();
    emit hasProblemChanged();
    if (exportCommand_) exportCommand_->RaiseCanExecuteChanged();
}

QString ExportViewModel::Problem() const {
    return PageScopeProblem(scopeIndex_, rangeText_, pageCount_);
}

ExportChoice* ExportViewModel::Selected() const {
    for (ExportChoice* choice : choiceList_)
        if (choice->IsSelected()) return choice;
    // Relies on the list never being empty, which the constructor's fixed table guarantees.
    return choiceList_.front();
}

std::vector<std::int32_t> ExportViewModel::Pages() const {
    return PageScopePages(scopeIndex_, rangeText_, pageCount_, currentPage_);
}

Command* ExportViewModel::ExportCommand() {
    if (!exportCommand_) {
        exportCommand_ = new Command(
            [this](const QVariant&) {
                // Tested again on execution, so a bad range is not accepted even if a caller runs
                // the command without asking first.
                if (!CanExport()) return;
                // Must precede the signal, whose handlers may read Accepted() at once.
                accepted_ = true;
                emit CloseRequested();
            },
            [this](const QVariant&) { return CanExport(); }, this);
    }
    return exportCommand_;
}

Command* ExportViewModel::CancelCommand() {
    if (!cancelCommand_) cancelCommand_ = new Command([this](const QVariant&) { emit CloseRequested(); }, {}, this);
    return cancelCommand_;
}

}  // namespace vantle::pdfvantle
