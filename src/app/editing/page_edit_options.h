// The settings of the five page edit tools (crop, resize, page numbers, header and footer, watermark), shared
// by the reader and the organizer: each holds one instance for its whole life and shows it in the edit panel.
// The model does no document work. Its holder resolves the pages to change, passes one PageTarget per page to
// BuildEdits and either shows the EditProblem it returns or hands the engine's edit records to its own change
// pipeline. Nothing is saved: every start begins from the defaults. UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/pdf_page_edit.h"
#include "engine/pdf_page_size.h"
#include "engine/pdf_paper_size.h"
#include "engine/worker/pdf_edit_wire.h"
#include "ui/shell/command.h"

namespace vantle::pdfvantle {

// The tools in the order of the panel's tool list.
enum class PageTool { Crop = 0, Resize = 1, Numbers = 2, HeaderFooter = 3, Watermark = 4 };

// One page to edit.
struct PageTarget {
    // Zero-based index of the page in the document the records are applied to.
    int Index = 0;
    // Points, as displayed: width and height swapped for a page turned by 90 or 270 degrees.
    pdfengine::PdfPageSize DisplayedSize;
    // The name of the page's file without folder; fills "{file}". None for a page of no file (a blank card).
    std::optional<QString> FileName;

    bool operator==(const PageTarget&) const = default;
    QString ToString() const;
};

// Why an edit was refused: both texts are localized and shown as a warning.
struct EditProblem {
    QString Title;
    QString Message;

    bool operator==(const EditProblem&) const = default;
    QString ToString() const;
};

// What BuildEdits gives: exactly one of the two is present.
struct PageEditResult {
    std::optional<pdfengine::PdfEditList> Edits;
    std::optional<EditProblem> Problem;
};

class PageEditOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page edit settings come from the reader or the organizer.")
    // Scope and command state
    Q_PROPERTY(int scopeIndex READ ScopeIndex WRITE SetScopeIndex NOTIFY scopeIndexChanged)
    Q_PROPERTY(bool isRangeScope READ IsRangeScope NOTIFY scopeIndexChanged)
    Q_PROPERTY(QString rangeText READ RangeText WRITE SetRangeText NOTIFY rangeTextChanged)
    Q_PROPERTY(QString selectedPagesText READ SelectedPagesText WRITE SetSelectedPagesText NOTIFY
                   selectedPagesTextChanged)
    Q_PROPERTY(QString scopeText READ ScopeText WRITE SetScopeText NOTIFY scopeTextChanged)
    Q_PROPERTY(bool showScopeChoice READ ShowScopeChoice WRITE SetShowScopeChoice NOTIFY showScopeChoiceChanged)
    Q_PROPERTY(bool hasScopeText READ HasScopeText NOTIFY showScopeChoiceChanged)
    Q_PROPERTY(bool isBusy READ IsBusy WRITE SetIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isIdle READ IsIdle NOTIFY isBusyChanged)
    Q_PROPERTY(vantle::Command* applyCommand READ ApplyCommand NOTIFY applyCommandChanged)
    // Tool selection
    Q_PROPERTY(int toolIndex READ ToolIndex WRITE SetToolIndex NOTIFY toolIndexChanged)
    Q_PROPERTY(bool isCropTool READ IsCropTool NOTIFY toolIndexChanged)
    Q_PROPERTY(bool isResizeTool READ IsResizeTool NOTIFY toolIndexChanged)
    Q_PROPERTY(bool isNumbersTool READ IsNumbersTool NOTIFY toolIndexChanged)
    Q_PROPERTY(bool isHeaderTool READ IsHeaderTool NOTIFY toolIndexChanged)
    Q_PROPERTY(bool isWatermarkTool READ IsWatermarkTool NOTIFY toolIndexChanged)
    Q_PROPERTY(bool isStampTool READ IsStampTool NOTIFY toolIndexChanged)
    Q_PROPERTY(bool isPositionTool READ IsPositionTool NOTIFY toolIndexChanged)
    Q_PROPERTY(QString toolTitle READ ToolTitle NOTIFY toolTitleChanged)
    // Crop (millimetres)
    Q_PROPERTY(bool cropAuto READ CropAuto WRITE SetCropAuto NOTIFY cropAutoChanged)
    Q_PROPERTY(bool cropMargins READ CropMargins WRITE SetCropMargins NOTIFY cropAutoChanged)
    Q_PROPERTY(QVariant cropPadding READ CropPaddingValue WRITE SetCropPaddingValue NOTIFY cropPaddingChanged)
    Q_PROPERTY(QVariant cropLeft READ CropLeftValue WRITE SetCropLeftValue NOTIFY cropLeftChanged)
    Q_PROPERTY(QVariant cropTop READ CropTopValue WRITE SetCropTopValue NOTIFY cropTopChanged)
    Q_PROPERTY(QVariant cropRight READ CropRightValue WRITE SetCropRightValue NOTIFY cropRightChanged)
    Q_PROPERTY(QVariant cropBottom READ CropBottomValue WRITE SetCropBottomValue NOTIFY cropBottomChanged)
    // Resize
    Q_PROPERTY(int paperIndex READ PaperIndex WRITE SetPaperIndex NOTIFY paperIndexChanged)
    Q_PROPERTY(bool isCustomPaper READ IsCustomPaper NOTIFY paperIndexChanged)
    Q_PROPERTY(QVariant paperWidth READ PaperWidthValue WRITE SetPaperWidthValue NOTIFY paperWidthChanged)
    Q_PROPERTY(QVariant paperHeight READ PaperHeightValue WRITE SetPaperHeightValue NOTIFY paperHeightChanged)
    Q_PROPERTY(bool keepOrientation READ KeepOrientation WRITE SetKeepOrientation NOTIFY keepOrientationChanged)
    Q_PROPERTY(QStringList paperNames READ PaperNames NOTIFY paperNamesChanged)
    // Text stamps
    Q_PROPERTY(QString numbersTemplate READ NumbersTemplate WRITE SetNumbersTemplate NOTIFY numbersTemplateChanged)
    Q_PROPERTY(QVariant numbersStart READ NumbersStartValue WRITE SetNumbersStartValue NOTIFY numbersStartChanged)
    Q_PROPERTY(QString headerTemplate READ HeaderTemplate WRITE SetHeaderTemplate NOTIFY headerTemplateChanged)
    Q_PROPERTY(QString watermarkText READ WatermarkText WRITE SetWatermarkText NOTIFY watermarkTextChanged)
    Q_PROPERTY(
        QVariant stampFontSize READ StampFontSizeValue WRITE SetStampFontSizeValue NOTIFY stampFontSizeChanged)
    Q_PROPERTY(QVariant stampMargin READ StampMarginValue WRITE SetStampMarginValue NOTIFY stampMarginChanged)
    Q_PROPERTY(QVariant watermarkFontSize READ WatermarkFontSizeValue WRITE SetWatermarkFontSizeValue NOTIFY
                   watermarkFontSizeChanged)
    Q_PROPERTY(double watermarkOpacity READ WatermarkOpacity WRITE SetWatermarkOpacity NOTIFY
                   watermarkOpacityChanged)
    Q_PROPERTY(int watermarkAngleIndex READ WatermarkAngleIndex WRITE SetWatermarkAngleIndex NOTIFY
                   watermarkAngleIndexChanged)
    Q_PROPERTY(int watermarkColorIndex READ WatermarkColorIndex WRITE SetWatermarkColorIndex NOTIFY
                   watermarkColorIndexChanged)
    // The engine's StampPosition as a number.
    Q_PROPERTY(int stampPosition READ StampPositionValue WRITE SetStampPositionValue NOTIFY positionsChanged)
    Q_PROPERTY(bool atTopLeft READ AtTopLeft WRITE SetAtTopLeft NOTIFY positionsChanged)
    Q_PROPERTY(bool atTopCenter READ AtTopCenter WRITE SetAtTopCenter NOTIFY positionsChanged)
    Q_PROPERTY(bool atTopRight READ AtTopRight WRITE SetAtTopRight NOTIFY positionsChanged)
    Q_PROPERTY(bool atBottomLeft READ AtBottomLeft WRITE SetAtBottomLeft NOTIFY positionsChanged)
    Q_PROPERTY(bool atBottomCenter READ AtBottomCenter WRITE SetAtBottomCenter NOTIFY positionsChanged)
    Q_PROPERTY(bool atBottomRight READ AtBottomRight WRITE SetAtBottomRight NOTIFY positionsChanged)
    // Commands
    Q_PROPERTY(vantle::Command* insertTokenCommand READ InsertTokenCommand CONSTANT)
    Q_PROPERTY(vantle::Command* numbersPresetCommand READ NumbersPresetCommand CONSTANT)

public:
    using StampPosition = pdfengine::StampPosition;

    static constexpr double PointsPerMm = 72 / 25.4;
    // Degrees by WatermarkAngleIndex.
    static constexpr std::array<double, 3> WatermarkAngles{0, 45, 90};
    // 0xRRGGBB by WatermarkColorIndex: grey, red, blue.
    static constexpr std::array<std::uint32_t, 3> WatermarkColors{0x6B6B6B, 0xD32F2F, 0x1E5AA8};
    // The least that a margin crop leaves of a page's width and height, in points.
    static constexpr double MinCroppedSide = 18;
    // The paper sizes a resize accepts, in points (12.7 mm to 5080 mm).
    static constexpr double MinPaperSide = 36;
    static constexpr double MaxPaperSide = 14400;

    explicit PageEditOptions(QObject* parent = nullptr);

    // ---- Scope and command state ----
    int ScopeIndex() const { return scopeIndex_; }
    void SetScopeIndex(int value);
    bool IsRangeScope() const { return scopeIndex_ == 2; }
    const QString& RangeText() const { return rangeText_; }
    void SetRangeText(const QString& value);
    const QString& SelectedPagesText() const { return selectedPagesText_; }
    void SetSelectedPagesText(const QString& value);
    const QString& ScopeText() const { return scopeText_; }
    void SetScopeText(const QString& value);
    bool ShowScopeChoice() const { return showScopeChoice_; }
    void SetShowScopeChoice(bool value);
    bool HasScopeText() const { return !showScopeChoice_; }
    bool IsBusy() const { return isBusy_; }
    void SetIsBusy(bool value);
    bool IsIdle() const { return !isBusy_; }
    // Set once by the holder to its apply operation; the holder owns the command.
    Command* ApplyCommand() const { return applyCommand_; }
    void SetApplyCommand(Command* value);

    // ---- Tool selection ----
    int ToolIndex() const { return toolIndex_; }
    void SetToolIndex(int value);
    // ToolIndex clamped to the tools: below 0 is Crop, above 4 Watermark.
    PageTool Tool() const;
    bool IsCropTool() const { return Tool() == PageTool::Crop; }
    bool IsResizeTool() const { return Tool() == PageTool::Resize; }
    bool IsNumbersTool() const { return Tool() == PageTool::Numbers; }
    bool IsHeaderTool() const { return Tool() == PageTool::HeaderFooter; }
    bool IsWatermarkTool() const { return Tool() == PageTool::Watermark; }
    bool IsStampTool() const { return IsNumbersTool() || IsHeaderTool() || IsWatermarkTool(); }
    bool IsPositionTool() const { return IsNumbersTool() || IsHeaderTool(); }
    QString ToolTitle() const;
    static const char* TitleKey(PageTool tool);

    // ---- Crop ----
    bool CropAuto() const { return cropAuto_; }
    void SetCropAuto(bool value);
    bool CropMargins() const { return !cropAuto_; }
    void SetCropMargins(bool value) { SetCropAuto(!value); }
    const std::optional<double>& CropPadding() const { return cropPadding_; }
    void SetCropPadding(std::optional<double> value);
    const std::optional<double>& CropLeft() const { return cropLeft_; }
    void SetCropLeft(std::optional<double> value);
    const std::optional<double>& CropTop() const { return cropTop_; }
    void SetCropTop(std::optional<double> value);
    const std::optional<double>& CropRight() const { return cropRight_; }
    void SetCropRight(std::optional<double> value);
    const std::optional<double>& CropBottom() const { return cropBottom_; }
    void SetCropBottom(std::optional<double> value);

    // ---- Resize ----
    int PaperIndex() const { return paperIndex_; }
    void SetPaperIndex(int value);
    bool IsCustomPaper() const;
    const std::optional<double>& PaperWidth() const { return paperWidth_; }
    void SetPaperWidth(std::optional<double> value);
    const std::optional<double>& PaperHeight() const { return paperHeight_; }
    void SetPaperHeight(std::optional<double> value);
    bool KeepOrientation() const { return keepOrientation_; }
    void SetKeepOrientation(bool value);
    static const std::vector<pdfengine::PdfPaperSize>& PaperSizes() { return pdfengine::PdfPaperSize::Standard(); }
    // The standard names, then the localized custom entry; built anew on every read.
    QStringList PaperNames() const;

    // ---- Text stamps ----
    const QString& NumbersTemplate() const { return numbersTemplate_; }
    void SetNumbersTemplate(const QString& value);
    const std::optional<double>& NumbersStart() const { return numbersStart_; }
    void SetNumbersStart(std::optional<double> value);
    const QString& HeaderTemplate() const { return headerTemplate_; }
    void SetHeaderTemplate(const QString& value);
    const QString& WatermarkText() const { return watermarkText_; }
    void SetWatermarkText(const QString& value);
    const std::optional<double>& StampFontSize() const { return stampFontSize_; }
    void SetStampFontSize(std::optional<double> value);
    const std::optional<double>& StampMargin() const { return stampMargin_; }
    void SetStampMargin(std::optional<double> value);
    const std::optional<double>& WatermarkFontSize() const { return watermarkFontSize_; }
    void SetWatermarkFontSize(std::optional<double> value);
    double WatermarkOpacity() const { return watermarkOpacity_; }
    void SetWatermarkOpacity(double value);
    int WatermarkAngleIndex() const { return watermarkAngleIndex_; }
    void SetWatermarkAngleIndex(int value);
    int WatermarkColorIndex() const { return watermarkColorIndex_; }
    void SetWatermarkColorIndex(int value);

    // The position of the tool on show: the header's for HeaderFooter, the page numbers' for every other tool.
    StampPosition GetStampPosition() const;
    void SetStampPosition(StampPosition value);
    int StampPositionValue() const { return static_cast<int>(GetStampPosition()); }
    void SetStampPositionValue(int value) { SetStampPosition(static_cast<StampPosition>(value)); }
    bool AtTopLeft() const { return GetStampPosition() == StampPosition::TopLeft; }
    bool AtTopCenter() const { return GetStampPosition() == StampPosition::TopCenter; }
    bool AtTopRight() const { return GetStampPosition() == StampPosition::TopRight; }
    bool AtBottomLeft() const { return GetStampPosition() == StampPosition::BottomLeft; }
    bool AtBottomCenter() const { return GetStampPosition() == StampPosition::BottomCenter; }
    bool AtBottomRight() const { return GetStampPosition() == StampPosition::BottomRight; }
    // A radio group: true picks the position, false changes nothing.
    void SetPosition(bool on, StampPosition position);
    void SetAtTopLeft(bool on) { SetPosition(on, StampPosition::TopLeft); }
    void SetAtTopCenter(bool on) { SetPosition(on, StampPosition::TopCenter); }
    void SetAtTopRight(bool on) { SetPosition(on, StampPosition::TopRight); }
    void SetAtBottomLeft(bool on) { SetPosition(on, StampPosition::BottomLeft); }
    void SetAtBottomCenter(bool on) { SetPosition(on, StampPosition::BottomCenter); }
    void SetAtBottomRight(bool on) { SetPosition(on, StampPosition::BottomRight); }

    // ---- Commands and text helpers ----
    // Both take a text parameter and are always enabled; made on first use.
    Command* InsertTokenCommand();
    Command* NumbersPresetCommand();
    // Appends the token to the text of the stamp tool on show (after one space unless the text is empty or
    // ends with one); nothing for crop and resize.
    void InsertToken(const QString& token);
    // "word", "dash", "total" (exact names), anything else "{n}".
    void NumbersPreset(const QString& preset);
    // The localized text of the key, or the fallback when that text is empty.
    static QString StampWord(const char* key, const QString& fallback);

    // Re-reads the texts that follow the UI language (the tool title, the custom paper entry); the holders call
    // it when the language changes.
    void RaiseTexts();

    // Forwards to the engine's page range parser.
    static bool TryParseRange(const QString& text, int pageCount, std::vector<std::int32_t>& pages);

    // The settings as the engine's edit records for the targets, or the reason they cannot be applied; reads
    // the settings now and changes nothing.
    PageEditResult BuildEdits(const std::vector<PageTarget>& targets) const;

    // Millimetres to points: none, non-finite and negative values count as 0.
    static double Mm(const std::optional<double>& millimetres);
    // A font size in points: the fallback for none or a non-finite value, clamped to 4..400.
    static double Pt(double fallback, const std::optional<double>& points);

    // QML's side of the optional numbers: a number, or undefined for none.
    QVariant CropPaddingValue() const;
    void SetCropPaddingValue(const QVariant& value);
    QVariant CropLeftValue() const;
    void SetCropLeftValue(const QVariant& value);
    QVariant CropTopValue() const;
    void SetCropTopValue(const QVariant& value);
    QVariant CropRightValue() const;
    void SetCropRightValue(const QVariant& value);
    QVariant CropBottomValue() const;
    void SetCropBottomValue(const QVariant& value);
    QVariant PaperWidthValue() const;
    void SetPaperWidthValue(const QVariant& value);
    QVariant PaperHeightValue() const;
    void SetPaperHeightValue(const QVariant& value);
    QVariant NumbersStartValue() const;
    void SetNumbersStartValue(const QVariant& value);
    QVariant StampFontSizeValue() const;
    void SetStampFontSizeValue(const QVariant& value);
    QVariant StampMarginValue() const;
    void SetStampMarginValue(const QVariant& value);
    QVariant WatermarkFontSizeValue() const;
    void SetWatermarkFontSizeValue(const QVariant& value);

signals:
    void scopeIndexChanged();
    void rangeTextChanged();
    void selectedPagesTextChanged();
    void scopeTextChanged();
    void showScopeChoiceChanged();
    void isBusyChanged();
    void applyCommandChanged();
    void toolIndexChanged();
    void toolTitleChanged();
    void cropAutoChanged();
    void cropPaddingChanged();
    void cropLeftChanged();
    void cropTopChanged();
    void cropRightChanged();
    void cropBottomChanged();
    void paperIndexChanged();
    void paperWidthChanged();
    void paperHeightChanged();
    void keepOrientationChanged();
    void paperNamesChanged();
    void numbersTemplateChanged();
    void numbersStartChanged();
    void headerTemplateChanged();
    void watermarkTextChanged();
    void stampFontSizeChanged();
    void stampMarginChanged();
    void watermarkFontSizeChanged();
    void watermarkOpacityChanged();
    void watermarkAngleIndexChanged();
    void watermarkColorIndexChanged();
    // StampPosition and the six position flags.
    void positionsChanged();

private:
    PageEditResult BuildStamps(const std::vector<PageTarget>& targets) const;
    struct StampEntry {
        std::string FileKey;
        std::int32_t PageIndex = 0;
        int TargetPosition = 0;
    };
    std::shared_ptr<pdfengine::PdfTextStampEdit> Stamp(const std::vector<StampEntry>& run, const std::string& text,
                                                      int firstNumber, const std::string& dateText) const;
    void OnPositionsChanged() { emit positionsChanged(); }
    // Stores an optional number (a non-finite one as none) and tells when it changed.
    void Store(std::optional<double>& field, std::optional<double> value, void (PageEditOptions::*changed)());
    static EditProblem Refusal(const QString& message);

    int scopeIndex_ = 0;
    QString rangeText_;
    QString selectedPagesText_;
    QString scopeText_;
    bool showScopeChoice_ = false;
    bool isBusy_ = false;
    QPointer<Command> applyCommand_;

    int toolIndex_ = 0;

    bool cropAuto_ = true;
    std::optional<double> cropPadding_ = 5;
    std::optional<double> cropLeft_ = 10;
    std::optional<double> cropTop_ = 10;
    std::optional<double> cropRight_ = 10;
    std::optional<double> cropBottom_ = 10;

    int paperIndex_ = 0;
    std::optional<double> paperWidth_ = 210;
    std::optional<double> paperHeight_ = 297;
    bool keepOrientation_ = true;

    QString numbersTemplate_ = QStringLiteral("{n} / {total}");
    std::optional<double> numbersStart_ = 1;
    QString headerTemplate_ = QStringLiteral("{file}");
    QString watermarkText_;
    std::optional<double> stampFontSize_ = 10;
    std::optional<double> stampMargin_ = 10;
    std::optional<double> watermarkFontSize_ = 60;
    double watermarkOpacity_ = 30;
    int watermarkAngleIndex_ = 1;
    int watermarkColorIndex_ = 1;
    StampPosition numbersPosition_ = StampPosition::BottomCenter;
    StampPosition headerPosition_ = StampPosition::TopLeft;

    Command* insertTokenCommand_ = nullptr;
    Command* numbersPresetCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
