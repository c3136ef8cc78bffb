// The model of the export dialog: eight conversion targets shown as cards (Word, Word as pictures,
// PowerPoint, Excel, HTML, Markdown, plain text, JSON), one of them selected, and the pages to convert. The
// reader makes it with the page count, the current page (counted from 1) and the format to preselect, shows
// the dialog and, when Accepted, reads Selected (its Format and Extension) and Pages. It converts nothing.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/conversion/pdf_export.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/themes/icon_geometry.h"

namespace vantle::pdfvantle {

using pdfengine::PdfExportFormat;

// One conversion target, a card of the dialog.
class ExportChoice final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Export choices come from the export dialog's model.")
    Q_PROPERTY(int format READ FormatValue CONSTANT)
    Q_PROPERTY(QString extension READ Extension CONSTANT)
    Q_PROPERTY(QString fidelity READ Fidelity CONSTANT)
    Q_PROPERTY(QString key READ Key CONSTANT)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString description READ Description CONSTANT)
    Q_PROPERTY(QString fidelityText READ FidelityText CONSTANT)
    Q_PROPERTY(bool isExact READ IsExact CONSTANT)
    Q_PROPERTY(bool isExperimental READ IsExperimental CONSTANT)
    Q_PROPERTY(bool isApproximate READ IsApproximate CONSTANT)
    Q_PROPERTY(vantle::IconGeometry* icon READ Icon CONSTANT)
    Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged)

public:
    // The extension with its leading dot; the icon a key of the icon set; the fidelity "exact", "editable",
    // "text" or "experimental".
    ExportChoice(PdfExportFormat format, QString extension, QString icon, QString fidelity,
                 QObject* parent = nullptr);

    PdfExportFormat Format() const { return format_; }
    int FormatValue() const { return static_cast<int>(format_); }
    const QString& Extension() const { return extension_; }
    const QString& Fidelity() const { return fidelity_; }
    // The format's text-key stem ("wordText", "powerPoint", ...); "json" for a value outside the formats.
    QString Key() const;
    QString Name() const;
    QString Description() const;
    QString FidelityText() const;
    bool IsExact() const { return fidelity_ == QLatin1String("exact"); }
    bool IsExperimental() const { return fidelity_ == QLatin1String("experimental"); }
    bool IsApproximate() const {
        return fidelity_ == QLatin1String("editable") || fidelity_ == QLatin1String("text");
    }
    // The icon set's geometry of the icon key; null when the key names none.
    IconGeometry* Icon() const;
    bool IsSelected() const { return selected_; }
    void SetIsSelected(bool value);

signals:
    void isSelectedChanged();

private:
    const PdfExportFormat format_;
    const QString extension_;
    const QString icon_;
    const QString fidelity_;
    bool selected_ = false;
};

class ExportViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The export dialog's model comes from the reader.")
    Q_PROPERTY(vantle::QObjectListModel* choices READ Choices CONSTANT)
    Q_PROPERTY(int pageCount READ PageCount CONSTANT)
    Q_PROPERTY(int scopeIndex READ ScopeIndex WRITE SetScopeIndex NOTIFY scopeIndexChanged)
    Q_PROPERTY(QString rangeText READ RangeText WRITE SetRangeText NOTIFY rangeTextChanged)
    Q_PROPERTY(bool isRange READ IsRange NOTIFY isRangeChanged)
    Q_PROPERTY(QString problem READ Problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ HasProblem NOTIFY hasProblemChanged)
    Q_PROPERTY(vantle::pdfvantle::ExportChoice* selected READ Selected NOTIFY selectedChanged)
    Q_PROPERTY(vantle::Command* exportCommand READ ExportCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    // currentPage counts from 1. The choice of `format` starts selected; none does for a value that names no
    // choice.
    ExportViewModel(int pageCount, int currentPage, PdfExportFormat format, QObject* parent = nullptr);

    QObjectListModel* Choices() { return &choices_; }
    const QList<ExportChoice*>& ChoiceList() const { return choiceList_; }
    int PageCount() const { return pageCount_; }
    int ScopeIndex() const { return scopeIndex_; }
    void SetScopeIndex(int value);
    const QString& RangeText() const { return rangeText_; }
    void SetRangeText(const QString& value);
    bool IsRange() const { return scopeIndex_ == 2; }
    // The range that does not parse, in the interface language; "" when the pages are fine.
    QString Problem() const;
    bool HasProblem() const { return !Problem().isEmpty(); }
    // The first selected choice, else the first choice (Word document).
    ExportChoice* Selected() const;
    // Zero-based pages to convert; empty for every page.
    std::vector<std::int32_t> Pages() const;
    // Set by the export command; never announced.
    bool Accepted() const { return accepted_; }

    Command* ExportCommand();
    Command* CancelCommand();
    bool CanExport() const { return Problem().isEmpty(); }

signals:
    void scopeIndexChanged();
    void rangeTextChanged();
    void isRangeChanged();
    void problemChanged();
    void hasProblemChanged();
    void selectedChanged();

private:
    void OnChoiceSelected(ExportChoice* choice);

    const int pageCount_;
    const int currentPage_;
    QObjectListModel choices_;
    QList<ExportChoice*> choiceList_;
    int scopeIndex_ = 0;
    QString rangeText_ = QStringLiteral("");
    bool accepted_ = false;

    Command* exportCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
