/*
 * Holds the tool settings behind the edit panel and turns them into engine edit records on
 * request. Setters store a value and signal only on a real change, so QML bindings settle; numeric
 * input is checked late, when records are built, and an out-of-range index is kept as given.
 * BuildEdits picks a branch by the clamped tool: crop and resize make their records there, the
 * text tools go on to BuildStamps, which groups targets and has Stamp fill one record per group.
 * The page numbers and the header share font size and margin but keep separate positions.
 */
#include "app/editing/page_edit_options.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/pdf_page_range.h"
#include "ui/shell/optional_number.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

using pdfengine::PdfCropEdit;
using pdfengine::PdfEditList;
using pdfengine::PdfResizeEdit;
using pdfengine::PdfTextStampEdit;

namespace {

// Must equal the number of PageTool values, since Tool() clamps to it before casting.
constexpr int ToolCount = 5;
constexpr std::uint32_t StampTextColor = 0x222222;

// NaN and infinities become none, so later code has just two cases: a usable number or nothing.
std::optional<double> Finite(std::optional<double> value) {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

template <typename T>
T At(const std::array<T, 3>& table, int index) {
    // Clamping keeps a stray index inside the table: -1 reads the first entry and 7 the last.
    return table[static_cast<std::size_t>(std::clamp(index, 0, 2))];
}

}  // namespace

QString PageTarget::ToString() const {
    return QStringLiteral("PageTarget { Index = %1, DisplayedSize = %2, FileName = %3 }")
        .arg(Index)
        .arg(QString::fromStdString(DisplayedSize.ToString()))
        .arg(FileName ? *FileName : QString());
}

QString EditProblem::ToString() const {
    return QStringLiteral("EditProblem { Title = %1, Message = %2 }").arg(Title, Message);
}

PageEditOptions::PageEditOptions(QObject* parent) : QObject(parent) {
    // Set directly, without a signal. The default is taken in the UI language of this moment and
    // is from then on ordinary user text, which RaiseTexts leaves alone.
    watermarkText_ = StampWord("pdf.edit.watermark.default", QStringLiteral("CONFIDENTIAL"));
}

// ---- Scope and command state ----

void PageEditOptions::SetScopeIndex(int value) {
    if (scopeIndex_ == value) return;
    scopeIndex_ = value;
    // Also the notifier of isRangeScope, which is derived from the index.
    emit scopeIndexChanged();
}

void PageEditOptions::SetRangeText(const QString& value) {
    if (rangeText_ == value) return;
    rangeText_ = value;
    emit rangeTextChanged();
}

void PageEditOptions::SetSelectedPagesText(const QString& value) {
    if (selectedPagesText_ == value) return;
    selectedPagesText_ = value;
    emit selectedPagesTextChanged();
}

void PageEditOptions::SetScopeText(const QString& value) {
    if (scopeText_ == value) return;
    scopeText_ = value;
    emit scopeTextChanged();
}

void PageEditOptions::SetShowScopeChoice(bool value) {
    if (showScopeChoice_ == value) return;
    showScopeChoice_ = value;
    // hasScopeText is the inverse of this flag and is refreshed by the same signal.
    emit showScopeChoiceChanged();
}

void PageEditOptions::SetIsBusy(bool value) {
    if (isBusy_ == value) return;
    isBusy_ = value;
    emit isBusyChanged();
}

void PageEditOptions::SetApplyCommand(Command* value) {
    if (applyCommand_ == value) return;
    // Kept in a QPointer, so ApplyCommand() reads null once the command has been destroyed.
    applyCommand_ = value;
    emit applyCommandChanged();
}

// ---- Tool selection ----

void PageEditOptions::SetToolIndex(int value) {
    if (toolIndex_ == value) return;
    // Stored unclamped: ToolIndex() returns exactly what was set, while Tool() and the flags built
    // on it use the clamped value.
    toolIndex_ = value;
    emit toolIndexChanged();
    emit toolTitleChanged();
    // The radio group shows the position of the tool now on show.
    OnPositionsChanged();
}

PageTool PageEditOptions::Tool() const {
    // The clamp makes the cast land on a named tool, so the switches over Tool() never see a stray
    // value.
    return static_cast<PageTool>(std::clamp(toolIndex_, 0, ToolCount - 1));
}

const char* PageEditOptions::TitleKey(PageTool tool) {
    switch (tool) {
        case PageTool::Crop:
            return "pdf.edit.crop";
        case PageTool::Resize:
            return "pdf.edit.resize";
        case PageTool::Numbers:
            return "pdf.edit.numbers";
        case PageTool::HeaderFooter:
            return "pdf.edit.header";
        default:
            return "pdf.edit.watermark";
    }
}

QString PageEditOptions::ToolTitle() const {
    return Text(TitleKey(Tool()));
}

// ---- Crop ----

void PageEditOptions::Store(std::optional<double>& field, std::optional<double> value,
                            void (PageEditOptions::*changed)()) {
    // Filtering comes before the comparison and the store, so no field written here can hold NaN,
    // which would compare unequal even to itself.
    value = Finite(value);
    if (SameNumber(field, value)) return;
    field = value;
    // Sent after the field is written, because handlers read the new value back through the
    // getter. The signal comes in as a member pointer, which lets all the optional numbers share
    // this method.
    emit(this->*changed)();
}

void PageEditOptions::SetCropAuto(bool value) {
    if (cropAuto_ == value) return;
    cropAuto_ = value;
    emit cropAutoChanged();
}

void PageEditOptions::SetCropPadding(std::optional<double> value) {
    Store(cropPadding_, value, &PageEditOptions::cropPaddingChanged);
}
void PageEditOptions::SetCropLeft(std::optional<double> value) {
    Store(cropLeft_, value, &PageEditOptions::cropLeftChanged);
}
void PageEditOptions::SetCropTop(std::optional<double> value) {
    Store(cropTop_, value, &PageEditOptions::cropTopChanged);
}
void PageEditOptions::SetCropRight(std::optional<double> value) {
    Store(cropRight_, value, &PageEditOptions::cropRightChanged);
}
void PageEditOptions::SetCropBottom(std::optional<double> value) {
    Store(cropBottom_, value, &PageEditOptions::cropBottomChanged);
}

// ---- Resize ----

void PageEditOptions::SetPaperIndex(int value) {
    if (paperIndex_ == value) return;
    paperIndex_ = value;
    emit paperIndexChanged();
}

bool PageEditOptions::IsCustomPaper() const {
    // The custom entry sits right after the standard sizes: with N sizes, index N and anything
    // above it mean custom. A negative index is not custom; BuildEdits refuses it.
    return paperIndex_ >= static_cast<int>(PaperSizes().size());
}

void PageEditOptions::SetPaperWidth(std::optional<double> value) {
    Store(paperWidth_, value, &PageEditOptions::paperWidthChanged);
}
void PageEditOptions::SetPaperHeight(std::optional<double> value) {
    Store(paperHeight_, value, &PageEditOptions::paperHeightChanged);
}

void PageEditOptions::SetKeepOrientation(bool value) {
    if (keepOrientation_ == value) return;
    keepOrientation_ = value;
    emit keepOrientationChanged();
}

// The order has to match paperIndex_: position i here is PaperSizes()[i], and the last name is the
// custom entry tested by IsCustomPaper.
QStringList PageEditOptions::PaperNames() const {
    QStringList names;
    for (const auto& paper : PaperSizes()) names.append(QString::fromStdString(paper.Name));
    names.append(Text("pdf.edit.resize.custom"));
    return names;
}

// ---- Text stamps ----

void PageEditOptions::SetNumbersTemplate(const QString& value) {
    if (numbersTemplate_ == value) return;
    numbersTemplate_ = value;
    emit numbersTemplateChanged();
}

void PageEditOptions::SetNumbersStart(std::optional<double> value) {
    Store(numbersStart_, value, &PageEditOptions::numbersStartChanged);
}

void PageEditOptions::SetHeaderTemplate(const QString& value) {
    if (headerTemplate_ == value) return;
    headerTemplate_ = value;
    emit headerTemplateChanged();
}

void PageEditOptions::SetWatermarkText(const QString& value) {
    if (watermarkText_ == value) return;
    watermarkText_ = value;
    emit watermarkTextChanged();
}

void PageEditOptions::SetStampFontSize(std::optional<double> value) {
    Store(stampFontSize_, value, &PageEditOptions::stampFontSizeChanged);
}
void PageEditOptions::SetStampMargin(std::optional<double> value) {
    Store(stampMargin_, value, &PageEditOptions::stampMarginChanged);
}
void PageEditOptions::SetWatermarkFontSize(std::optional<double> value) {
    Store(watermarkFontSize_, value, &PageEditOptions::watermarkFontSizeChanged);
}

void PageEditOptions::SetWatermarkOpacity(double value) {
    // NaN never equals itself, so without the second test writing NaN repeatedly would signal each
    // time. NaN can be stored here, unlike in the fields that go through Store; Stamp replaces it.
    if (watermarkOpacity_ == value || (std::isnan(watermarkOpacity_) && std::isnan(value))) return;
    watermarkOpacity_ = value;
    emit watermarkOpacityChanged();
}

void PageEditOptions::SetWatermarkAngleIndex(int value) {
    if (watermarkAngleIndex_ == value) return;
    watermarkAngleIndex_ = value;
    emit watermarkAngleIndexChanged();
}

void PageEditOptions::SetWatermarkColorIndex(int value) {
    if (watermarkColorIndex_ == value) return;
    watermarkColorIndex_ = value;
    emit watermarkColorIndexChanged();
}

PageEditOptions::StampPosition PageEditOptions::GetStampPosition() const {
    return Tool() == PageTool::HeaderFooter ? headerPosition_ : numbersPosition_;
}

void PageEditOptions::SetStampPosition(StampPosition value) {
    // A reference, so the assignment below changes the field of the tool on show and leaves the
    // other tool's position as it was.
    StampPosition& position = Tool() == PageTool::HeaderFooter ? headerPosition_ : numbersPosition_;
    if (position == value) return;
    position = value;
    OnPositionsChanged();
}

void PageEditOptions::SetPosition(bool on, StampPosition position) {
    // When a radio group moves, the old button may write false before or after the new one writes
    // true. Ignoring false makes that order irrelevant.
    if (on) SetStampPosition(position);
}

// ---- Commands and text helpers ----

Command* PageEditOptions::InsertTokenCommand() {
    // Made once and kept, so the CONSTANT property hands out the same pointer on every read.
    if (insertTokenCommand_ == nullptr) {
        insertTokenCommand_ =
            new Command([this](const QVariant& token) { InsertToken(token.toString()); }, {}, this);
    }
    return insertTokenCommand_;
}

Command* PageEditOptions::NumbersPresetCommand() {
    if (numbersPresetCommand_ == nullptr) {
        numbersPresetCommand_ =
            new Command([this](const QVariant& preset) { NumbersPreset(preset.toString()); }, {}, this);
    }
    return numbersPresetCommand_;
}

void PageEditOptions::InsertToken(const QString& token) {
    // Example: "Page" with token "{n}" gives "Page {n}", and "Page " gives the same. Only a plain
    // space counts as a separator.
    const auto joined = [&token](const QString& text) {
        if (text.isEmpty() || text.endsWith(QLatin1Char(' '))) return text + token;
        return text + QLatin1Char(' ') + token;
    };
    // Goes through the setters so that the bound text fields are told of the new text.
    switch (Tool()) {
        case PageTool::Numbers:
            SetNumbersTemplate(joined(numbersTemplate_));
            break;
        case PageTool::HeaderFooter:
            SetHeaderTemplate(joined(headerTemplate_));
            break;
        case PageTool::Watermark:
            SetWatermarkText(joined(watermarkText_));
            break;
        default:
            break;
    }
}

void PageEditOptions::NumbersPreset(const QString& preset) {
    // A preset replaces the whole template rather than adding to it. The word is looked up now and
    // stored as plain text, so a later language change does not alter it.
    if (preset == QLatin1String("word")) {
        SetNumbersTemplate(StampWord("pdf.edit.numbers.word", QStringLiteral("Page")) + QStringLiteral(" {n}"));
    } else if (preset == QLatin1String("dash")) {
        SetNumbersTemplate(QStringLiteral("\u2013 {n} \u2013"));
    } else if (preset == QLatin1String("total")) {
        SetNumbersTemplate(QStringLiteral("{n} / {total}"));
    } else {
        SetNumbersTemplate(QStringLiteral("{n}"));
    }
}

QString PageEditOptions::StampWord(const char* key, const QString& fallback) {
    QString text = Text(key);
    return text.isEmpty() ? fallback : text;
}

// Covers the texts computed on each read. Templates and the watermark text are stored input and
// stay as they are.
void PageEditOptions::RaiseTexts() {
    emit toolTitleChanged();
    emit paperNamesChanged();
}

bool PageEditOptions::TryParseRange(const QString& text, int pageCount, std::vector<std::int32_t>& pages) {
    return pdfengine::PdfPageRange::TryParse(text.toStdString(), pageCount, pages);
}

// ---- Edit records ----

double PageEditOptions::Mm(const std::optional<double>& millimetres) {
    const std::optional<double> value = Finite(millimetres);
    // Example: 10 mm gives 10 * 72 / 25.4, about 28.35 points; -3 gives 0.
    return std::max(value.value_or(0.0), 0.0) * PointsPerMm;
}

double PageEditOptions::Pt(double fallback, const std::optional<double>& points) {
    // The clamp also applies to the fallback. Example: 2 becomes 4 and 1000 becomes 400.
    return std::clamp(Finite(points).value_or(fallback), 4.0, 400.0);
}

// All refusals share one title; only the message tells the cause.
EditProblem PageEditOptions::Refusal(const QString& message) {
    return EditProblem{Text("pdf.edit.failed"), message};
}

PageEditResult PageEditOptions::BuildEdits(const std::vector<PageTarget>& targets) const {
    // Needed beyond the message: BuildStamps and Stamp rely on at least one target, since Stamp
    // reads the front of its run.
    if (targets.empty()) return {std::nullopt, Refusal(Text("pdf.edit.noPages"))};
    std::vector<std::int32_t> pageIndices;
    pageIndices.reserve(targets.size());
    for (const PageTarget& target : targets) pageIndices.push_back(target.Index);

    switch (Tool()) {
        case PageTool::Crop: {
            auto crop = std::make_shared<PdfCropEdit>(pageIndices);
            // Automatic crop uses only the padding. The four margins are ignored and no page size
            // is checked here.
            if (cropAuto_) {
                crop->Auto = true;
                crop->Padding = Mm(cropPadding_);
                return {PdfEditList{crop}, std::nullopt};
            }
            const double left = Mm(cropLeft_), top = Mm(cropTop_), right = Mm(cropRight_), bottom = Mm(cropBottom_);
            // One page that would become too small refuses the whole edit, so no partial list is
            // returned. Example: a page 595 points wide with margins of 100 mm and 105 mm keeps
            // about 14 points, less than 18, and is refused. The message shows the one-based page
            // number.
            for (const PageTarget& target : targets) {
                if (target.DisplayedSize.Width - left - right < MinCroppedSide ||
                    target.DisplayedSize.Height - top - bottom < MinCroppedSide)
                    return {std::nullopt, Refusal(Format("pdf.edit.crop.tooLarge", target.Index + 1))};
            }
            crop->Left = left;
            crop->Top = top;
            crop->Right = right;
            crop->Bottom = bottom;
            crop->Auto = false;
            crop->Padding = 12;
            return {PdfEditList{crop}, std::nullopt};
        }
        case PageTool::Resize: {
            // A negative paper index names no paper: refused like a size out of range, never read out of the
            // table.
            if (paperIndex_ < 0) return {std::nullopt, Refusal(Text("pdf.edit.resize.invalid"))};
            double width = 0, height = 0;
            if (IsCustomPaper()) {
                width = Mm(paperWidth_);
                height = Mm(paperHeight_);
            } else {
                // In range: negative indexes were refused above, and IsCustomPaper() took those at
                // or past the end.
                const auto& paper = PaperSizes()[static_cast<std::size_t>(paperIndex_)];
                width = paper.Width;
                height = paper.Height;
            }
            // Applies to table sizes and custom ones alike. An empty custom side counts as 0 and
            // so ends here.
            if (width < MinPaperSide || height < MinPaperSide || width > MaxPaperSide || height > MaxPaperSide)
                return {std::nullopt, Refusal(Text("pdf.edit.resize.invalid"))};
            if (!keepOrientation_)
                return {PdfEditList{std::make_shared<PdfResizeEdit>(pageIndices, width, height)}, std::nullopt};
            // Only the paper's two side lengths matter when orientation is kept: 297 x 210 typed
            // in gives the same result as 210 x 297. Upright pages get 210 x 297 and landscape
            // ones 297 x 210.
            const double shortSide = std::min(width, height), longSide = std::max(width, height);
            std::vector<std::int32_t> landscape;
            std::set<std::int32_t> landscapeSet;
            for (const PageTarget& target : targets) {
                // The comparison is strict, so a square page counts as upright. DisplayedSize
                // already includes the page's rotation, so this is the orientation the user sees.
                if (target.DisplayedSize.Width > target.DisplayedSize.Height) {
                    landscape.push_back(target.Index);
                    landscapeSet.insert(target.Index);
                }
            }
            std::vector<std::int32_t> upright;
            std::set<std::int32_t> seen;
            // Takes the pages not found landscape, in target order and each once. Example: indexes
            // 3, 3, 5 with 5 landscape leave just 3.
            for (const std::int32_t index : pageIndices) {
                if (landscapeSet.count(index) == 0 && seen.insert(index).second) upright.push_back(index);
            }
            PdfEditList edits;
            // A record carries one size for all its pages, so mixed orientations need two. An
            // empty group adds no record, and since there is at least one target the list is never
            // empty.
            if (!upright.empty()) edits.push_back(std::make_shared<PdfResizeEdit>(upright, shortSide, longSide));
            if (!landscape.empty())
                edits.push_back(std::make_shared<PdfResizeEdit>(landscape, longSide, shortSide));
            return {std::move(edits), std::nullopt};
        }
        default:
            return BuildStamps(targets);
    }
}

PageEditResult PageEditOptions::BuildStamps(const std::vector<PageTarget>& targets) const {
    const QString& source = Tool() == PageTool::Numbers        ? numbersTemplate_
                            : Tool() == PageTool::HeaderFooter ? headerTemplate_
                                                               : watermarkText_;
    // Outer spaces are dropped from the stamp only; the setting keeps them. Text of nothing but
    // spaces is refused.
    const QString text = source.trimmed();
    if (text.isEmpty()) return {std::nullopt, Refusal(Text("pdf.edit.noText"))};
    // QDate's format strings write digits the same way in every language.
    const std::string dateText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // The match is exact, so "{File}" does not count. Without the token, file names play no part
    // and all targets fall into one record.
    const bool perFile = text.contains(QLatin1String("{file}"), Qt::CaseSensitive);

    std::vector<StampEntry> entries;
    entries.reserve(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // A target without a file name gets an empty key, so neighbouring ones of that kind still
        // share a run. The position i is kept for the numbering.
        std::string key = perFile && targets[i].FileName ? targets[i].FileName->toStdString() : std::string();
        entries.push_back(StampEntry{std::move(key), targets[i].Index, static_cast<int>(i)});
    }
    // None counts as 1, and truncation goes towards zero: 2.9 gives 2 and -2.9 gives -2. The
    // bounds keep the conversion to int within range and leave room to add a target position.
    const double start = std::clamp(Finite(numbersStart_).value_or(1.0), -1000000.0, 1000000.0);
    const int firstNumber = static_cast<int>(std::trunc(start));

    const std::string templateText = text.toStdString();
    PdfEditList edits;
    std::vector<StampEntry> run;
    // Splits the targets into runs of neighbours with the same key, keeping their order. Files A,
    // A, B, A give three records, not two, because a file that returns starts a new run.
    for (StampEntry& entry : entries) {
        // The comparison must come before the entry is moved into the run, which takes its key.
        if (!run.empty() && run.back().FileKey != entry.FileKey) {
            edits.push_back(Stamp(run, templateText, firstNumber, dateText));
            run.clear();
        }
        run.push_back(std::move(entry));
    }
    // The last run has no key change after it to close it. It cannot be empty, as BuildEdits
    // refuses an empty target list.
    edits.push_back(Stamp(run, templateText, firstNumber, dateText));
    return {std::move(edits), std::nullopt};
}

std::shared_ptr<PdfTextStampEdit> PageEditOptions::Stamp(const std::vector<StampEntry>& run, const std::string& text,
                                                         int firstNumber, const std::string& dateText) const {
    std::vector<std::int32_t> pages;
    pages.reserve(run.size());
    for (const StampEntry& entry : run) pages.push_back(entry.PageIndex);
    auto stamp = std::make_shared<PdfTextStampEdit>(std::move(pages));
    stamp->Template = text;
    // Keeps the count going across records: with a first number of 5, a run whose first page is
    // the fourth target (position 3) starts at 8.
    stamp->StartNumber = firstNumber + run.front().TargetPosition;
    // A record has a single file name, which is why the targets were split by key.
    stamp->FileName = run.front().FileKey;
    stamp->Date = dateText;
    if (Tool() == PageTool::Watermark) {
        stamp->Position = StampPosition::Center;
        stamp->FontSize = Pt(60, watermarkFontSize_);
        stamp->Color = At(WatermarkColors, watermarkColorIndex_);
        // A non-finite opacity is taken as the default.
        const double opacity = std::isfinite(watermarkOpacity_) ? watermarkOpacity_ : 30;
        // The setting is a percentage: 30 gives 0.3. The limits turn 0 into 0.05, so the watermark
        // stays faintly visible, and 150 into 1.0.
        stamp->Opacity = std::clamp(opacity / 100, 0.05, 1.0);
        stamp->Margin = 0;
        stamp->Rotation = At(WatermarkAngles, watermarkAngleIndex_);
    } else {
        // Read from the tool's own field, the same choice GetStampPosition makes.
        stamp->Position = Tool() == PageTool::HeaderFooter ? headerPosition_ : numbersPosition_;
        stamp->FontSize = Pt(10, stampFontSize_);
        stamp->Color = StampTextColor;
        stamp->Opacity = 1.0;
        // Entered in millimetres, while the font size above is already in points.
        stamp->Margin = Mm(stampMargin_);
        stamp->Rotation = 0;
    }
    return stamp;
}

// ---- QML's side of the optional numbers ----

#define FOLVARY_QML_NUMBER(Name, field)                                                             \
    QVariant PageEditOptions::Name##Value() const { return ToQmlNumber(field); }                    \
    void PageEditOptions::Set##Name##Value(const QVariant& value) { Set##Name(FromQmlNumber(value)); }

// Each line defines the getter and setter that the QVariant property in the header names. Writes
// pass through the typed setter, so Store's filter and change signal apply to QML input too. A new
// optional number needs a line here as well as its property and declarations.
FOLVARY_QML_NUMBER(CropPadding, cropPadding_)
FOLVARY_QML_NUMBER(CropLeft, cropLeft_)
FOLVARY_QML_NUMBER(CropTop, cropTop_)
FOLVARY_QML_NUMBER(CropRight, cropRight_)
FOLVARY_QML_NUMBER(CropBottom, cropBottom_)
FOLVARY_QML_NUMBER(PaperWidth, paperWidth_)
FOLVARY_QML_NUMBER(PaperHeight, paperHeight_)
FOLVARY_QML_NUMBER(NumbersStart, numbersStart_)
FOLVARY_QML_NUMBER(StampFontSize, stampFontSize_)
FOLVARY_QML_NUMBER(StampMargin, stampMargin_)
FOLVARY_QML_NUMBER(WatermarkFontSize, watermarkFontSize_)

#undef FOLVARY_QML_NUMBER

}  // namespace vantle::pdfvantle
