/*
 * Implements the input fields of a tool page: they hold what the user enters, look up their labels
 * and run the commands beside them. Setters store a value and signal only when it differs, which
 * keeps two-way bindings from looping; command results go through those same setters. File,
 * clipboard and folder requests are coroutines that wait for the page's dialog service and then
 * store the result. Commands are created on first request and belong to their field.
 */
#include "ui/tools/tool_field.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "common/errors.h"
#include "ui/shell/optional_number.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"
#include "ui/tools/tool_page_view_model.h"

namespace vantle {

namespace {

// At most limit + 1 bytes, so that a file which grew after it was picked, or a device without a length
// (/dev/zero), can never fill the memory: whoever sees more than limit bytes refuses the file.
QByteArray ReadCapped(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException("Could not read " + path.toStdString() + ": " + file.errorString().toStdString());
    QByteArray bytes;
    // Reading goes on while the limit is not exceeded, asking only for what is left of limit + 1.
    // With a limit of 5, a file of 8 bytes yields 6 and the loop ends; a file of exactly 5 yields
    // 5, then an empty read ends it.
    while (bytes.size() <= limit) {
        const QByteArray chunk = file.read(limit + 1 - bytes.size());
        // An empty chunk means either the end or a failure; checking the error keeps a partly read
        // file from passing as a complete one.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw IOException("Could not read " + path.toStdString() + ": " +
                                  file.errorString().toStdString());
            break;
        }
        bytes += chunk;
    }
    return bytes;
}

}  // namespace

// The page becomes the QObject parent and so deletes the field; that is why a plain pointer back
// to it is enough.
ToolField::ToolField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey)
    : QObject(&page), page_(&page), labelKey_(std::move(labelKey)), hintKey_(std::move(hintKey)) {}

QString ToolField::Label() const {
    return vantle::Text(labelKey_);
}

QString ToolField::Hint() const {
    return hintKey_ ? vantle::Text(*hintKey_) : QString("");
}

void ToolField::SetIsVisible(bool value) {
    if (isVisible_ == value) return;
    isVisible_ = value;
    emit isVisibleChanged();
}

TextField::TextField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey)
    : ToolField(page, std::move(labelKey), std::move(hintKey)) {}

void TextField::SetText(const QString& value) {
    if (text_ == value) return;
    text_ = value;
    emit textChanged();
}

QString TextField::Placeholder() const {
    return placeholderKey_ ? vantle::Text(*placeholderKey_) : QString("");
}

void TextField::SetGenerator(GeneratorFunction generator) {
    // std::function objects cannot be compared with each other, so there is no unchanged check
    // here as in the other setters.
    generator_ = std::move(generator);
    emit hasGeneratorChanged();
}

void TextField::SetIsRevealed(bool value) {
    if (isRevealed_ == value) return;
    isRevealed_ = value;
    emit isRevealedChanged();
    // Both properties are computed from the revealed flag and need their own notices. For a
    // multi-line secret, revealing turns masked from true to false and shown from false to true.
    emit isMultilineMaskedChanged();
    emit isMultilineShownChanged();
}

Command* TextField::ToggleRevealCommand() {
    // The property is declared CONSTANT, so every call must return the same object. As a child of
    // the field, the command does not outlive the this it captures.
    if (!toggleRevealCommand_)
        toggleRevealCommand_ = new Command([this](const QVariant&) { ToggleReveal(); }, {}, this);
    return toggleRevealCommand_;
}

Command* TextField::GenerateCommand() {
    if (!generateCommand_) generateCommand_ = new Command([this](const QVariant&) { Generate(); }, {}, this);
    return generateCommand_;
}

AsyncCommand* TextField::LoadFileCommand() {
    if (!loadFileCommand_) loadFileCommand_ = new AsyncCommand([this](QVariant) { return LoadFile(); }, {}, this);
    return loadFileCommand_;
}

AsyncCommand* TextField::PasteCommand() {
    if (!pasteCommand_) pasteCommand_ = new AsyncCommand([this](QVariant) { return Paste(); }, {}, this);
    return pasteCommand_;
}

void TextField::Generate() {
    if (!generator_) return;
    // If the generator returns the text already present, textChanged stays silent, but generated
    // is still raised.
    SetText(generator_());
    emit generated();
}

QCoro::Task<> TextField::LoadFile() {
    auto picking = Page().Context().Dialogs().OpenFilesAsync(vantle::Text("tool.loadFile"), false, std::nullopt);
    const QStringList paths = co_await picking;
    if (paths.isEmpty()) co_return;
    const QString path = paths.front();
    // An IOException thrown here leaves through the task before SetText runs, so the old text
    // stays.
    const QByteArray bytes = ReadCapped(path, MaxLoadBytes);
    // ReadCapped returns at most one byte above the limit, so a size of 5,242,881 stands for any
    // larger file, whatever its real length.
    if (bytes.size() > MaxLoadBytes) {
        Page().SetError(Format("tool.loadFile.tooLarge", QFileInfo(path).fileName()));
        co_return;
    }
    // A byte-order mark is not part of the text.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    // The mark takes three bytes, so EF BB BF 41 becomes "A". Bytes that are not valid UTF-8 turn
    // into replacement characters instead of failing.
    SetText(QString::fromUtf8(bom ? bytes.mid(3) : bytes));
}

QCoro::Task<> TextField::Paste() {
    auto reading = Page().Context().Dialogs().GetClipboardTextAsync();
    const std::optional<QString> text = co_await reading;
    // An empty but present clipboard text still replaces the field's text; only a missing one
    // leaves it alone.
    if (text) SetText(*text);
}

void TextField::Clear() {
    SetText(QString(""));
    // Hides the field again, so that the next secret typed does not appear in the open.
    SetIsRevealed(false);
}

ToolChoice::ToolChoice(QVariant value, QString labelKey, bool isLiteral, QObject* parent)
    : QObject(parent), value_(std::move(value)), labelKey_(std::move(labelKey)), isLiteral_(isLiteral) {}

QString ToolChoice::Label() const {
    return isLiteral_ ? labelKey_ : vantle::Text(labelKey_);
}

ChoiceField::ChoiceField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey,
                         const QList<ToolChoice*>& choices)
    : ToolField(page, std::move(labelKey), std::move(hintKey)) {
    QList<QObject*> items;
    for (ToolChoice* choice : choices) {
        // Taking over the options ties their lifetime to the field, which keeps the plain
        // selected_ pointer valid.
        choice->setParent(this);
        items.append(choice);
    }
    choices_.AppendRange(items);
    // The view's list of options follows the field's texts.
    for (ToolChoice* choice : choices) connect(this, &ToolField::refreshed, choice, &ToolChoice::Refresh);
    // Set directly, without signals, as nothing can be connected during construction. Without
    // options the selection is null and Value() returns nothing.
    selected_ = choices.isEmpty() ? nullptr : choices.front();
}

void ChoiceField::SetSelected(ToolChoice* choice) {
    // Compares the option objects, not their values. The new option is stored before either
    // signal, so handlers of both already see it.
    if (selected_ == choice) return;
    selected_ = choice;
    emit changed();
    emit selectedChanged();
}

QStringList ChoiceField::Labels() const {
    QStringList labels;
    // The cast relies on the constructor, which fills the list from ToolChoice pointers.
    for (QObject* item : choices_.Items()) labels.append(static_cast<ToolChoice*>(item)->Label());
    return labels;
}

void ChoiceField::SetSelectedIndex(int index) {
    // This also absorbs the -1 that a combo box reports when it has no current entry.
    if (index < 0 || index >= choices_.Count()) return;
    SetSelected(choices_.At<ToolChoice>(index));
}

void ChoiceField::Select(const QVariant& value) {
    for (QObject* item : choices_.Items()) {
        auto* choice = static_cast<ToolChoice*>(item);
        // QVariant equality lets numbers of different types match: 2.0 finds an option holding the
        // int 2. Value<T>() is stricter and afterwards answers only for int.
        if (choice->Value() == value) {
            SetSelected(choice);
            return;
        }
    }
}

ToggleField::ToggleField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey)
    : ToolField(page, std::move(labelKey), std::move(hintKey)) {}

void ToggleField::SetIsOn(bool value) {
    if (isOn_ == value) return;
    isOn_ = value;
    emit changed();
    emit isOnChanged();
}

NumberField::NumberField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey,
                         std::optional<double> value, double minimum, double maximum)
    : ToolField(page, std::move(labelKey), std::move(hintKey)), value_(value), minimum_(minimum), maximum_(maximum) {}

void NumberField::SetValue(std::optional<double> value) {
    // The range is not applied here: 100 in a field of 1 to 64 is stored as 100, and only
    // IntValue() limits it.
    if (SameNumber(value_, value)) return;
    value_ = value;
    emit valueChanged();
}

QVariant NumberField::ValueVariant() const {
    return ToQmlNumber(value_);
}

void NumberField::SetValueVariant(const QVariant& value) {
    SetValue(FromQmlNumber(value));
}

int NumberField::IntValue() const {
    // std::clamp is undefined when the lower bound exceeds the upper, so this check has to come
    // first.
    if (minimum_ > maximum_) throw ArgumentException("The minimum is above the maximum.", "Minimum");
    // In a range of 1 to 64, no value gives 1, 100 gives 64 and 7.9 gives 7 after truncation.
    const double clamped = std::clamp(value_.value_or(minimum_), minimum_, maximum_);
    const double truncated = std::trunc(clamped);
    // Converting a double that does not fit into an int is undefined behaviour. The negated form
    // also refuses NaN, for which both comparisons are false.
    if (!(truncated >= std::numeric_limits<int>::min() && truncated <= std::numeric_limits<int>::max()))
        throw ArgumentOutOfRangeException("The value does not fit into a 32-bit integer.", "Value");
    return static_cast<int>(truncated);
}

PathField::PathField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey, PathKind kind)
    : ToolField(page, std::move(labelKey), std::move(hintKey)), kind_(kind) {}

void PathField::SetPath(const QString& value) {
    if (path_ == value) return;
    path_ = value;
    emit pathChanged();
}

AsyncCommand* PathField::BrowseCommand() {
    if (!browseCommand_) browseCommand_ = new AsyncCommand([this](QVariant) { return Browse(); }, {}, this);
    return browseCommand_;
}

QCoro::Task<> PathField::Browse() {
    IDialogService& dialogs = Page().Context().Dialogs();
    switch (kind_) {
        case PathKind::OpenFile: {
            auto picking = dialogs.OpenFilesAsync(Label(), false, filters_);
            const QStringList paths = co_await picking;
            if (!paths.isEmpty()) SetPath(paths.front());
            break;
        }
        case PathKind::SaveFile: {
            // A missing function and a function that returns nothing both end in the name
            // "output".
            const std::optional<QString> suggested = suggestName_ ? suggestName_() : std::nullopt;
            auto picking = dialogs.SaveFileAsync(Label(), suggested.value_or(QStringLiteral("output")), filters_);
            const std::optional<QString> path = co_await picking;
            if (path) SetPath(*path);
            break;
        }
        case PathKind::Folder: {
            auto picking = dialogs.OpenFolderAsync(Label());
            const std::optional<QString> folder = co_await picking;
            if (folder) SetPath(*folder);
            break;
        }
    }
}

}  // namespace vantle
