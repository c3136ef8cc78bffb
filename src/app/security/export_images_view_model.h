// The model of the export-images dialog: the picture format (PNG, JPEG, WebP or one TIFF), the resolution,
// the JPEG and WebP quality and the pages. The reader makes it with the page count and the current page
// (counted from 1), shows the dialog and, when Accepted, lets the user choose a folder and then reads
// Request. It exports nothing itself.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>

#include "engine/conversion/pdf_image_export.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class ExportImagesViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The export-images dialog's model comes from the reader.")
    Q_PROPERTY(int pageCount READ PageCount CONSTANT)
    Q_PROPERTY(int formatIndex READ FormatIndex WRITE SetFormatIndex NOTIFY formatIndexChanged)
    Q_PROPERTY(
        int resolutionIndex READ ResolutionIndex WRITE SetResolutionIndex NOTIFY resolutionIndexChanged)
    Q_PROPERTY(QVariant quality READ QualityValue WRITE SetQualityValue NOTIFY qualityChanged)
    Q_PROPERTY(int scopeIndex READ ScopeIndex WRITE SetScopeIndex NOTIFY scopeIndexChanged)
    Q_PROPERTY(QString rangeText READ RangeText WRITE SetRangeText NOTIFY rangeTextChanged)
    Q_PROPERTY(bool isRange READ IsRange NOTIFY isRangeChanged)
    Q_PROPERTY(bool hasQuality READ HasQuality NOTIFY hasQualityChanged)
    Q_PROPERTY(QString problem READ Problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ HasProblem NOTIFY hasProblemChanged)
    Q_PROPERTY(vantle::Command* exportCommand READ ExportCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    // Dots per inch of the resolution list, in its order (the batch page offers the same).
    static constexpr std::array<double, 4> Resolutions{72, 150, 300, 600};

    // currentPage counts from 1.
    ExportImagesViewModel(int pageCount, int currentPage, QObject* parent = nullptr);

    int PageCount() const { return pageCount_; }
    int FormatIndex() const { return formatIndex_; }
    void SetFormatIndex(int value);
    int ResolutionIndex() const { return resolutionIndex_; }
    void SetResolutionIndex(int value);
    // Not clamped here: the number box keeps it within 1..100. None when the box was emptied.
    const std::optional<double>& Quality() const { return quality_; }
    void SetQuality(std::optional<double> value);
    QVariant QualityValue() const;
    void SetQualityValue(const QVariant& value);
    int ScopeIndex() const { return scopeIndex_; }
    void SetScopeIndex(int value);
    const QString& RangeText() const { return rangeText_; }
    void SetRangeText(const QString& value);
    bool IsRange() const { return scopeIndex_ == 2; }
    // JPEG and WebP.
    bool HasQuality() const { return formatIndex_ == 1 || formatIndex_ == 2; }
    // The range that does not parse, in the interface language; "" when the input is fine.
    QString Problem() const;
    bool HasProblem() const { return !Problem().isEmpty(); }
    // Set by the export command; never announced.
    bool Accepted() const { return accepted_; }
    // A new record on every read.
    pdfengine::PdfImageExportRequest Request() const;

    Command* ExportCommand();
    Command* CancelCommand();

signals:
    void formatIndexChanged();
    void resolutionIndexChanged();
    void qualityChanged();
    void scopeIndexChanged();
    void rangeTextChanged();
    void isRangeChanged();
    void hasQualityChanged();
    void problemChanged();
    void hasProblemChanged();

private:
    void ProblemMayChange();

    const int pageCount_;
    const int currentPage_;
    int formatIndex_ = 0;
    int resolutionIndex_ = 1;
    std::optional<double> quality_ = 90.0;
    int scopeIndex_ = 0;
    QString rangeText_ = QStringLiteral("");
    bool accepted_ = false;

    Command* exportCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
