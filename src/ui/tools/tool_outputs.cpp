/*
 * Turns the results of a tool run into bindable state and hands user requests on to the page.
 * Setters compare first, store the new value and then emit the signals of the property and of
 * flags computed from it, so handlers read finished state. Commands are created on first request
 * and become children of their object. Copying and saving go through the page, which reaches the
 * clipboard and the dialogs. A change of language travels from a mode to its fields and actions,
 * and from a list field to its rows.
 */
#include "ui/tools/tool_outputs.h"

#include <QFileInfo>

#include "common/json.h"
#include "ui/shell/ui_text.h"
#include "ui/tools/tool_page_view_model.h"

namespace vantle {

OutputField::OutputField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey)
    : ToolField(page, std::move(labelKey), std::move(hintKey)) {}

void OutputField::SetText(const QString& value) {
    if (text_ == value) return;
    text_ = value;
    // Has to be settled before the first signal: a directly connected handler reads
    // CanOpenInEditor() at once, and that uses the cached flag.
    isJson_ = LooksLikeJson(text_);
    emit isJsonChanged();
    emit canOpenInEditorChanged();
    emit canSaveChanged();
    emit isSingleLineShownChanged();
    emit isMultilineShownChanged();
    emit textChanged();
    emit hasTextChanged();
    emit isMaskedChanged();
    emit isShownChanged();
    emit isEmptyChanged();
}

void OutputField::SetIsRevealed(bool value) {
    if (isRevealed_ == value) return;
    isRevealed_ = value;
    emit isRevealedChanged();
    emit isMaskedChanged();
    emit isShownChanged();
    emit isSingleLineShownChanged();
    emit isMultilineShownChanged();
    emit canHideChanged();
}

// A sensitive text is refused even while it is revealed, and without a callback on the page there
// is nothing to open it with.
bool OutputField::CanOpenInEditor() const {
    return isJson_ && !isSensitive_ && static_cast<bool>(Page().OpenInEditor());
}

Command* OutputField::OpenInEditorCommand() {
    // The same pointer is returned from now on, which the CONSTANT property relies on. The field
    // is the parent and deletes the command.
    if (!openInEditorCommand_)
        openInEditorCommand_ = new Command([this](const QVariant&) { OpenInEditor(); }, {}, this);
    return openInEditorCommand_;
}

Command* OutputField::ToggleRevealCommand() {
    if (!toggleRevealCommand_)
        toggleRevealCommand_ = new Command([this](const QVariant&) { SetIsRevealed(!isRevealed_); }, {}, this);
    return toggleRevealCommand_;
}

AsyncCommand* OutputField::CopyCommand() {
    if (!copyCommand_) copyCommand_ = new AsyncCommand([this](QVariant) { return Copy(); }, {}, this);
    return copyCommand_;
}

AsyncCommand* OutputField::SaveCommand() {
    if (!saveCommand_) saveCommand_ = new AsyncCommand([this](QVariant) { return Save(); }, {}, this);
    return saveCommand_;
}

void OutputField::OpenInEditor() {
    // Checked again here because the method is public and can be called without a look at the
    // flag. It also keeps an empty callback from being invoked.
    if (!CanOpenInEditor()) return;
    QString name;
    // The comparison ignores case, so "data.JSON" stays as it is and does not become "data.json".
    if (saveName_ && saveName_->endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
        name = *saveName_;
    } else {
        // The name without its extension; a name that is all extension (".env") keeps what it has.
        const QString base = saveName_ ? QFileInfo(*saveName_).completeBaseName() : QStringLiteral("result");
        // "report.txt" gives "report.json", "a.tar.gz" gives "a.tar.json", ".env" gives
        // ".env.json", and no save name gives "result.json". The base is empty only when a save
        // name is set, so the dereference has a value.
        name = (base.isEmpty() ? *saveName_ : base) + QStringLiteral(".json");
    }
    Page().OpenInEditor()(text_, name);
}

QCoro::Task<> OutputField::Copy() {
    auto copying = Page().CopyAsync(text_, isSensitive_);
    co_await copying;
}

QCoro::Task<> OutputField::Save() {
    auto saving = Page().SaveOutputAsync(this);
    co_await saving;
}

// Masks the field again as well, so that the next sensitive result starts hidden.
void OutputField::Clear() {
    SetText(QString(""));
    SetIsRevealed(false);
}

bool OutputField::LooksLikeJson(const QString& text) {
    const QString trimmed = text.trimmed();
    // The shortest candidates, "{}" and "[]", have two characters. The lower bound also keeps
    // front() and back() off an empty string.
    if (trimmed.size() < 2 || trimmed.size() > MaxJsonLength) return false;
    const QChar first = trimmed.front();
    const QChar last = trimmed.back();
    // A cheap test that spares most plain text the parse. Scalars such as 42 are valid JSON but
    // are turned down here, and so is a mismatched pair such as "{...]".
    if (!((first == u'{' && last == u'}') || (first == u'[' && last == u']'))) return false;
    JsonReadOptions options;
    options.maxDepth = MaxJsonDepth;
    try {
        // The parsed value is dropped; only whether parsing throws matters.
        ParseJson(text.toStdString(), options);
        return true;
    } catch (const JsonException&) {
        return false;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// The text key doubles as the field's label key. It is read back through LabelKey() because the
// parameter has already been moved into the base.
NoteField::NoteField(ToolPageViewModel& page, QString textKey, ToolSeverity severity)
    : ToolField(page, std::move(textKey), std::nullopt), severity_(severity), text_(vantle::Text(LabelKey())) {}

void NoteField::SetSeverity(ToolSeverity value) {
    if (severity_ == value) return;
    severity_ = value;
    emit severityChanged();
    emit isErrorChanged();
    emit isWarningChanged();
    emit isSuccessChanged();
    emit isInfoChanged();
}

void NoteField::SetText(const QString& value) {
    if (text_ == value) return;
    text_ = value;
    emit textChanged();
}

// Visibility comes last, so a note that appears already has its new severity and text.
void NoteField::Set(ToolSeverity severity, const QString& text) {
    SetSeverity(severity);
    SetText(text);
    SetIsVisible(!text.isEmpty());
}

// A null value is stored as an empty string.
ToolRow::ToolRow(ToolPageViewModel& page, QString name, QString value, ToolSeverity severity, bool isSensitive,
                 QObject* parent)
    : QObject(parent),
      page_(&page),
      name_(std::move(name)),
      value_(value.isNull() ? QString("") : std::move(value)),
      severity_(severity),
      isSensitive_(isSensitive) {}

QString ToolRow::SeverityText() const {
    switch (severity_) {
        case ToolSeverity::Info:
            return vantle::Text("severity.info");
        case ToolSeverity::Success:
            return vantle::Text("severity.success");
        case ToolSeverity::Warning:
            return vantle::Text("severity.warning");
        case ToolSeverity::Error:
            return vantle::Text("severity.error");
        // No status has no text, so this leaves the switch for the empty string below.
        case ToolSeverity::None:
            break;
    }
    return QString("");
}

QString ToolRow::ToString() const {
    // A sensitive row named "Token" gives "Token: •••" whatever its value is, so the secret stays
    // out of the string.
    QString text = name_ + QStringLiteral(": ") + (isSensitive_ ? QStringLiteral("•••") : value_);
    if (HasStatus()) text += QStringLiteral(" (") + SeverityText() + QStringLiteral(")");
    return text;
}

AsyncCommand* ToolRow::CopyCommand() {
    if (!copyCommand_) copyCommand_ = new AsyncCommand([this](QVariant) { return Copy(); }, {}, this);
    return copyCommand_;
}

QCoro::Task<> ToolRow::Copy() {
    auto copying = page_->CopyAsync(value_, isSensitive_);
    co_await copying;
}

ListField::ListField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey)
    : ToolField(page, std::move(labelKey), std::move(hintKey)) {}

void ListField::Set(const QList<ToolRow*>& rows, const QString& summary) {
    // Taken before the model is cleared, since afterwards nothing else lists the old rows for
    // deletion.
    const QList<QObject*> old = rows_.Items();
    rows_.Clear();
    // A view may still hold a delegate of an old row until the model's change has reached it.
    for (QObject* row : old) row->deleteLater();
    QList<QObject*> items;
    for (ToolRow* row : rows) {
        // The rows must be new ones: a row this field already held has just been queued for
        // deletion.
        row->setParent(this);
        // Carries a change of language to the row, whose severity text is then read again.
        connect(this, &ToolField::refreshed, row, &ToolRow::Refresh);
        items.append(row);
    }
    rows_.AppendRange(items);
    const QString value = summary.isNull() ? QString("") : summary;
    if (summary_ != value) {
        summary_ = value;
        emit summaryChanged();
        emit hasSummaryChanged();
    }
    emit hasRowsChanged();
}

ToolRow* ListField::Row(const QString& name, const QString& value, ToolSeverity severity, bool sensitive) {
    return new ToolRow(Page(), name, value, severity, sensitive);
}

ToolAction::ToolAction(QString labelKey, QString iconKey, Command* command, bool isPrimary, QObject* parent)
    : QObject(parent),
      labelKey_(std::move(labelKey)),
      iconKey_(std::move(iconKey)),
      command_(command),
      isPrimary_(isPrimary) {
    // Takes ownership of the command, which therefore must not be null.
    command_->setParent(this);
}

QString ToolAction::Label() const {
    return vantle::Text(labelKey_);
}

IconGeometry* ToolAction::Icon() const {
    return FindIcon(iconKey_);
}

ToolMode::ToolMode(QString titleKey, QObject* parent) : QObject(parent), titleKey_(std::move(titleKey)) {}

QString ToolMode::Title() const {
    return vantle::Text(titleKey_);
}

QString ToolMode::EmptyText() const {
    return vantle::Text(emptyKey_.value_or(QStringLiteral("tool.empty")));
}

void ToolMode::SetHasRun(bool value) {
    if (hasRun_ == value) return;
    hasRun_ = value;
    emit hasRunChanged();
    emit showEmptyChanged();
}

// The casts are unchecked, so both lists may hold nothing but ToolField objects.
std::vector<ToolField*> ToolMode::AllFields() const {
    std::vector<ToolField*> fields;
    for (QObject* item : inputs_.Items()) fields.push_back(static_cast<ToolField*>(item));
    for (QObject* item : outputs_.Items()) fields.push_back(static_cast<ToolField*>(item));
    return fields;
}

void ToolMode::Refresh() {
    emit titleChanged();
    emit emptyTextChanged();
    for (ToolField* field : AllFields()) field->Refresh();
    for (QObject* item : actions_.Items()) static_cast<ToolAction*>(item)->Refresh();
}

}  // namespace vantle
