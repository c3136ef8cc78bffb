// The model of the document report: twelve figures of the engine's inspection (counts, file size, PDF
// version), the accessibility checks, page sizes, PDF/A claim, scripts, fonts and attachments, and four pieces
// of work the reader hands over (extract the pictures, save the attachments, check the structure, save a
// repaired copy), run one at a time. The structure check's result becomes the structure section's text.
//
// Work goes on after the window has closed (nothing cancels it). Whoever owns the model releases it with
// ReleaseWhenIdle, so that a check still running when the window closes ends on a model that is still there.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/operations/pdf_security.h"
#include "engine/pdf_inspection.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/themes/icon_geometry.h"

namespace vantle::pdfvantle {

// One labelled figure of the report, its value already written for display.
struct ReportFact {
    QString Label;
    QString Value;

    bool operator==(const ReportFact&) const = default;
};

// The display row of one accessibility check.
class ReportCheck final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Report checks come from the document report's model.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString message READ Message CONSTANT)
    Q_PROPERTY(bool isPass READ IsPass CONSTANT)
    Q_PROPERTY(bool isWarning READ IsWarning CONSTANT)
    Q_PROPERTY(bool isFail READ IsFail CONSTANT)
    Q_PROPERTY(vantle::IconGeometry* icon READ Icon CONSTANT)

public:
    explicit ReportCheck(pdfengine::PdfCheck check, QObject* parent = nullptr);

    const pdfengine::PdfCheck& Check() const { return check_; }
    // "pdf.inspect.check." and the id.
    QString Title() const;
    // The title key, "." and the status in lower case, with the detail as {0}.
    QString Message() const;
    bool IsPass() const { return check_.Status == pdfengine::PdfCheckStatus::Pass; }
    bool IsWarning() const { return check_.Status == pdfengine::PdfCheckStatus::Warning; }
    bool IsFail() const { return check_.Status == pdfengine::PdfCheckStatus::Fail; }
    // A tick for a pass, a warning sign otherwise.
    IconGeometry* Icon() const;

private:
    const pdfengine::PdfCheck check_;
};

// The report window's one-way converters. ConvertBack is NotSupportedException.
class JoinConverter {
public:
    // A list of strings joined with ", "; "" for anything else.
    static QString Convert(const QVariant& value);
    [[noreturn]] static QVariant ConvertBack(const QVariant& value);
};

class PagesConverter {
public:
    // "pdf.inspect.onPages" for a whole number ("on 1 page", "on 3 pages"); "" for anything else.
    static QString Convert(const QVariant& value);
    [[noreturn]] static QVariant ConvertBack(const QVariant& value);
};

class EmbeddedConverter {
public:
    // "pdf.inspect.embedded" for true, "pdf.inspect.notEmbedded" for false and anything else.
    static QString Convert(const QVariant& value);
    [[noreturn]] static QVariant ConvertBack(const QVariant& value);
};

// The converters for QML, one shared instance.
class ReportConverters final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString join(const QVariant& value) const { return JoinConverter::Convert(value); }
    Q_INVOKABLE QString pages(const QVariant& value) const { return PagesConverter::Convert(value); }
    Q_INVOKABLE QString embedded(const QVariant& value) const { return EmbeddedConverter::Convert(value); }
};

class InspectViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The document report's model comes from the reader.")
    Q_PROPERTY(QString fileName READ FileName CONSTANT)
    Q_PROPERTY(QVariantList facts READ FactList CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* checks READ Checks CONSTANT)
    Q_PROPERTY(QString checksSummary READ ChecksSummary CONSTANT)
    Q_PROPERTY(QStringList pageSizes READ PageSizes CONSTANT)
    Q_PROPERTY(QVariantList fonts READ FontList CONSTANT)
    Q_PROPERTY(bool hasFonts READ HasFonts CONSTANT)
    Q_PROPERTY(QVariantList attachments READ AttachmentList CONSTANT)
    Q_PROPERTY(bool hasAttachments READ HasAttachments CONSTANT)
    Q_PROPERTY(bool hasImages READ HasImages CONSTANT)
    Q_PROPERTY(QString scripts READ Scripts CONSTANT)
    Q_PROPERTY(bool hasScripts READ HasScripts CONSTANT)
    Q_PROPERTY(QString pdfA READ PdfA CONSTANT)
    Q_PROPERTY(QString scannedNote READ ScannedNote CONSTANT)
    Q_PROPERTY(bool hasScannedNote READ HasScannedNote CONSTANT)
    Q_PROPERTY(QString structureText READ StructureText NOTIFY structureTextChanged)
    Q_PROPERTY(bool hasStructure READ HasStructure NOTIFY hasStructureChanged)
    Q_PROPERTY(bool structureSound READ StructureSound NOTIFY structureSoundChanged)
    Q_PROPERTY(bool canRepair READ CanRepair NOTIFY canRepairChanged)
    Q_PROPERTY(bool isWorking READ IsWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(vantle::AsyncCommand* extractImagesCommand READ ExtractImagesCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* extractAttachmentsCommand READ ExtractAttachmentsCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* checkStructureCommand READ CheckStructureCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* repairCommand READ RepairCommand CONSTANT)
    Q_PROPERTY(vantle::Command* closeCommand READ CloseCommand CONSTANT)

public:
    // The reader's work: each ends by itself, reporting its own failures; the check gives nothing after one.
    using Work = std::function<QCoro::Task<>()>;
    using CheckWork = std::function<QCoro::Task<std::optional<pdfengine::PdfStructureCheck>>()>;

    // The facts and check rows are made here, once, in the interface language of this moment.
    InspectViewModel(QString fileName, pdfengine::PdfInspection report, Work extractImages,
                     Work extractAttachments, CheckWork check, Work repair, QObject* parent = nullptr);

    // A byte count as the report writes it: "—" for none, whole kilobytes below a megabyte (at least 1),
    // else megabytes with one decimal, halves to even (1,310,720 bytes are "1.2 MB").
    static QString Size(std::int64_t bytes);

    const QString& FileName() const { return fileName_; }
    const pdfengine::PdfInspection& Report() const { return report_; }
    const std::vector<ReportFact>& Facts() const { return facts_; }
    QVariantList FactList() const;
    QObjectListModel* Checks() { return &checks_; }
    QString ChecksSummary() const;
    QStringList PageSizes() const;
    QVariantList FontList() const;
    bool HasFonts() const { return !report_.Fonts.empty(); }
    QVariantList AttachmentList() const;
    bool HasAttachments() const { return !report_.Attachments.empty(); }
    bool HasImages() const { return report_.Images > 0; }
    QString Scripts() const;
    bool HasScripts() const { return report_.JavaScripts > 0; }
    QString PdfA() const;
    QString ScannedNote() const;
    bool HasScannedNote() const { return !ScannedNote().isEmpty(); }
    const QString& StructureText() const { return structureText_; }
    bool HasStructure() const { return !structureText_.isEmpty(); }
    bool StructureSound() const { return structureSound_; }
    bool CanRepair() const { return canRepair_; }
    bool IsWorking() const { return working_; }

    AsyncCommand* ExtractImagesCommand();
    AsyncCommand* ExtractAttachmentsCommand();
    AsyncCommand* CheckStructureCommand();
    AsyncCommand* RepairCommand();
    Command* CloseCommand();

    // Runs one piece of work with IsWorking set; it is reset however the work ends, and a failure passes on.
    QCoro::Task<> Run(Work work);
    QCoro::Task<> CheckStructure();

signals:
    void structureTextChanged();
    void hasStructureChanged();
    void structureSoundChanged();
    void canRepairChanged();
    void isWorkingChanged();

private:
    void SetStructureText(const QString& value);
    void SetStructureSound(bool value);
    void SetCanRepair(bool value);
    void SetIsWorking(bool value);
    AsyncCommand* MakeWork(std::function<QCoro::Task<>()> run);

    const QString fileName_;
    const pdfengine::PdfInspection report_;
    Work extractImages_;
    Work extractAttachments_;
    CheckWork check_;
    Work repair_;
    std::vector<ReportFact> facts_;
    QObjectListModel checks_;
    QString structureText_ = QStringLiteral("");
    bool structureSound_ = false;
    bool canRepair_ = false;
    bool working_ = false;

    AsyncCommand* extractImagesCommand_ = nullptr;
    AsyncCommand* extractAttachmentsCommand_ = nullptr;
    AsyncCommand* checkStructureCommand_ = nullptr;
    AsyncCommand* repairCommand_ = nullptr;
    Command* closeCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
