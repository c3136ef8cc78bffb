// The result side of a tool page's form and what holds a form together: result texts (copy, save, reveal,
// open as JSON in an editor), notes with a severity, lists of name/value rows, the action buttons and the
// modes that group inputs, actions and outputs. UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "ui/shell/command.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/themes/icon_geometry.h"
#include "ui/tools/tool_field.h"

namespace vantle {

// The numbers reach QML as plain integers through NoteField's severity property, so renumbering
// them would change what bindings see. None means that no status was given; notes and rows treat
// it differently.
enum class ToolSeverity { None = 0, Info = 1, Success = 2, Warning = 3, Error = 4 };

// One result text with its display options. Only the text, the JSON flag and the revealed flag
// change with a signal; the other flags are computed from them and the options on each read. The
// options sit behind CONSTANT properties or have no signal of their own, so they are set before a
// view binds to the field.
class OutputField final : public ToolField {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolOutputField)
    QML_UNCREATABLE("Fields come from their tool page.")
    Q_PROPERTY(QString text READ Text NOTIFY textChanged)
    Q_PROPERTY(bool isMultiline READ IsMultiline CONSTANT)
    Q_PROPERTY(bool isMono READ IsMono CONSTANT)
    Q_PROPERTY(bool isSensitive READ IsSensitive CONSTANT)
    Q_PROPERTY(double minHeight READ MinHeight CONSTANT)
    Q_PROPERTY(bool isJson READ IsJson NOTIFY isJsonChanged)
    Q_PROPERTY(bool isRevealed READ IsRevealed WRITE SetIsRevealed NOTIFY isRevealedChanged)
    Q_PROPERTY(bool hasText READ HasText NOTIFY hasTextChanged)
    Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool isMasked READ IsMasked NOTIFY isMaskedChanged)
    Q_PROPERTY(bool isShown READ IsShown NOTIFY isShownChanged)
    Q_PROPERTY(bool isSingleLineShown READ IsSingleLineShown NOTIFY isSingleLineShownChanged)
    Q_PROPERTY(bool isMultilineShown READ IsMultilineShown NOTIFY isMultilineShownChanged)
    Q_PROPERTY(bool canHide READ CanHide NOTIFY canHideChanged)
    Q_PROPERTY(bool canSave READ CanSave NOTIFY canSaveChanged)
    Q_PROPERTY(bool canOpenInEditor READ CanOpenInEditor NOTIFY canOpenInEditorChanged)
    Q_PROPERTY(vantle::Command* openInEditorCommand READ OpenInEditorCommand CONSTANT)
    Q_PROPERTY(vantle::Command* toggleRevealCommand READ ToggleRevealCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* copyCommand READ CopyCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* saveCommand READ SaveCommand CONSTANT)

public:
    // Longer texts are never parsed as JSON.
    static constexpr qsizetype MaxJsonLength = 10'485'760;
    static constexpr int MaxJsonDepth = 1024;

    OutputField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey = std::nullopt);

    QString Kind() const override { return QStringLiteral("output"); }
    // The reference follows the field: a later SetText() changes what it shows, so take a copy to
    // keep a text across a suspension.
    const QString& Text() const { return text_; }
    // Recomputes IsJson, then announces the derived flags and only then the text itself.
    void SetText(const QString& value);
    bool IsMultiline() const { return isMultiline_; }
    // Emits nothing, because the property is CONSTANT. A view that has already read it would keep
    // the old layout.
    void SetIsMultiline(bool value) { isMultiline_ = value; }
    bool IsMono() const { return isMono_; }
    void SetIsMono(bool value) { isMono_ = value; }
    bool IsSensitive() const { return isSensitive_; }
    // Governs masking, the editor command, the confirmation before saving and the way the page
    // copies the text. Set it before the first text, since no signal follows.
    void SetIsSensitive(bool value) { isSensitive_ = value; }
    double MinHeight() const { return minHeight_; }
    void SetMinHeight(double value) { minHeight_ = value; }
    const std::optional<QString>& SaveName() const { return saveName_; }
    // Without a name CanSave() stays false. The name is also the suggestion in the save dialog and
    // the basis of the name given to the editor. Set it before the text: canSaveChanged is emitted
    // by SetText() and not here.
    void SetSaveName(std::optional<QString> value) { saveName_ = std::move(value); }
    const std::optional<QList<FileFilter>>& SaveFilters() const { return saveFilters_; }
    void SetSaveFilters(std::optional<QList<FileFilter>> value) { saveFilters_ = std::move(value); }
    bool IsJson() const { return isJson_; }
    bool IsRevealed() const { return isRevealed_; }
    void SetIsRevealed(bool value);
    bool HasText() const { return !text_.isEmpty(); }
    bool IsEmpty() const { return text_.isEmpty(); }
    // With text present exactly one of IsMasked() and IsShown() is true; with no text both are
    // false. A sensitive "abc" is masked until revealed, a plain "abc" is shown at once.
    bool IsMasked() const { return isSensitive_ && !isRevealed_ && HasText(); }
    bool IsShown() const { return HasText() && (!isSensitive_ || isRevealed_); }
    // This and IsMultilineShown() split IsShown() by layout, so at most one of the two is true.
    bool IsSingleLineShown() const { return IsShown() && !isMultiline_; }
    bool IsMultilineShown() const { return IsShown() && isMultiline_; }
    // Only a sensitive text can be hidden again; a plain one is shown without ever being revealed.
    bool CanHide() const { return isSensitive_ && isRevealed_ && HasText(); }
    bool CanSave() const { return saveName_.has_value() && HasText(); }
    bool CanOpenInEditor() const;

    Command* OpenInEditorCommand();
    Command* ToggleRevealCommand();
    AsyncCommand* CopyCommand();
    AsyncCommand* SaveCommand();

    // Hands the text to the page's open-in-editor callback with a ".json" name; nothing unless allowed.
    void OpenInEditor();
    // Copies the whole text even while it is masked; revealing it first is not required.
    QCoro::Task<> Copy();
    // The page runs the dialogs and the writing. It does not ask CanSave(), so a direct call
    // without a save name gets the page's default name.
    QCoro::Task<> Save();
    // Drops the text and the revealed state but keeps the options, so the field can take the next
    // result as it is.
    void Clear() override;

    // An object or array (after trimming) that parses as strict JSON no deeper than MaxJsonDepth. Never fails.
    static bool LooksLikeJson(const QString& text);

signals:
    void textChanged();
    void isJsonChanged();
    void isRevealedChanged();
    void hasTextChanged();
    void isEmptyChanged();
    void isMaskedChanged();
    void isShownChanged();
    void isSingleLineShownChanged();
    void isMultilineShownChanged();
    void canHideChanged();
    void canSaveChanged();
    void canOpenInEditorChanged();

private:
    QString text_ = QStringLiteral("");
    bool isMultiline_ = true;
    bool isMono_ = true;
    bool isSensitive_ = false;
    double minHeight_ = 120;
    std::optional<QString> saveName_;
    std::optional<QList<FileFilter>> saveFilters_;
    // Cached because working it out may parse millions of characters, while bindings can read it
    // often. SetText() is the one place that updates it.
    bool isJson_ = false;
    // Survives a new text: a result set while the field is revealed is readable at once. Clear()
    // and leaving the page reset it.
    bool isRevealed_ = false;
    // This and the three below stay null until their getter is first called. They are children of
    // the field, so Qt deletes them with it.
    Command* openInEditorCommand_ = nullptr;
    Command* toggleRevealCommand_ = nullptr;
    AsyncCommand* copyCommand_ = nullptr;
    AsyncCommand* saveCommand_ = nullptr;
};

// A message whose severity decides how it is presented. For each severity exactly one of the four
// flags is true, since None counts as info.
class NoteField final : public ToolField {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolNoteField)
    QML_UNCREATABLE("Fields come from their tool page.")
    Q_PROPERTY(int severity READ SeverityValue NOTIFY severityChanged)
    Q_PROPERTY(QString text READ Text NOTIFY textChanged)
    Q_PROPERTY(bool isError READ IsError NOTIFY isErrorChanged)
    Q_PROPERTY(bool isWarning READ IsWarning NOTIFY isWarningChanged)
    Q_PROPERTY(bool isSuccess READ IsSuccess NOTIFY isSuccessChanged)
    Q_PROPERTY(bool isInfo READ IsInfo NOTIFY isInfoChanged)

public:
    // The text is the key's text now; it is not looked up again.
    NoteField(ToolPageViewModel& page, QString textKey, ToolSeverity severity);

    QString Kind() const override { return QStringLiteral("note"); }
    ToolSeverity Severity() const { return severity_; }
    int SeverityValue() const { return static_cast<int>(severity_); }
    // Leaves text and visibility alone; Set() changes all three together.
    void SetSeverity(ToolSeverity value);
    const QString& Text() const { return text_; }
    // Does not touch visibility, so a text given to a hidden note stays hidden. Use Set() to have
    // the note appear or vanish with its text.
    void SetText(const QString& value);
    bool IsError() const { return severity_ == ToolSeverity::Error; }
    bool IsWarning() const { return severity_ == ToolSeverity::Warning; }
    bool IsSuccess() const { return severity_ == ToolSeverity::Success; }
    // Differs from ToolRow, where None is no status at all and leaves every flag false.
    bool IsInfo() const { return severity_ == ToolSeverity::Info || severity_ == ToolSeverity::None; }

    // The note shows exactly while its text is not empty.
    void Set(ToolSeverity severity, const QString& text);

signals:
    void severityChanged();
    void textChanged();
    void isErrorChanged();
    void isWarningChanged();
    void isSuccessChanged();
    void isInfoChanged();

private:
    ToolSeverity severity_;
    QString text_;
};

// One name/value line of a list. Its content is fixed at construction, which is why nearly all
// properties are CONSTANT; a changed result needs new rows. Only the severity text can vary, as it
// is looked up in the current language on each read.
class ToolRow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows come from their list field.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString value READ Value CONSTANT)
    Q_PROPERTY(bool isSensitive READ IsSensitive CONSTANT)
    Q_PROPERTY(bool hasStatus READ HasStatus CONSTANT)
    Q_PROPERTY(bool isError READ IsError CONSTANT)
    Q_PROPERTY(bool isWarning READ IsWarning CONSTANT)
    Q_PROPERTY(bool isSuccess READ IsSuccess CONSTANT)
    Q_PROPERTY(bool isInfo READ IsInfo CONSTANT)
    Q_PROPERTY(QString severityText READ SeverityText NOTIFY refreshed)
    Q_PROPERTY(bool canCopy READ CanCopy CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* copyCommand READ CopyCommand CONSTANT)

public:
    // The row keeps a pointer to the page and uses it when copying, so the page has to outlive the
    // row. Without a parent the caller owns the row until a list field takes it.
    ToolRow(ToolPageViewModel& page, QString name, QString value, ToolSeverity severity, bool isSensitive,
            QObject* parent = nullptr);

    const QString& Name() const { return name_; }
    const QString& Value() const { return value_; }
    ToolSeverity Severity() const { return severity_; }
    bool IsSensitive() const { return isSensitive_; }
    bool HasStatus() const { return severity_ != ToolSeverity::None; }
    bool IsError() const { return severity_ == ToolSeverity::Error; }
    bool IsWarning() const { return severity_ == ToolSeverity::Warning; }
    bool IsSuccess() const { return severity_ == ToolSeverity::Success; }
    bool IsInfo() const { return severity_ == ToolSeverity::Info; }
    QString SeverityText() const;
    // Matches the page's copying, which does nothing for an empty text.
    bool CanCopy() const { return !value_.isEmpty(); }
    // "Name: value (Severity)", with "•••" for a secret value.
    QString ToString() const;

    AsyncCommand* CopyCommand();
    // Copies the real value, as a secret when the row is one.
    QCoro::Task<> Copy();
    // Makes bindings read the severity text again. ListField::Set() connects it to the field's own
    // refresh.
    void Refresh() { emit refreshed(); }

signals:
    void refreshed();

private:
    // Not owned.
    ToolPageViewModel* page_;
    QString name_;
    QString value_;
    ToolSeverity severity_;
    bool isSensitive_;
    AsyncCommand* copyCommand_ = nullptr;
};

// A table of rows with an optional summary line. The rows are children of the field, while the
// model only presents them; both sides are kept in step by Set(), which Clear() also goes through.
class ListField final : public ToolField {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolListField)
    QML_UNCREATABLE("Fields come from their tool page.")
    Q_PROPERTY(vantle::QObjectListModel* rows READ Rows CONSTANT)
    Q_PROPERTY(QString summary READ Summary NOTIFY summaryChanged)
    Q_PROPERTY(bool hasSummary READ HasSummary NOTIFY hasSummaryChanged)
    Q_PROPERTY(bool hasRows READ HasRows NOTIFY hasRowsChanged)

public:
    ListField(ToolPageViewModel& page, QString labelKey, std::optional<QString> hintKey = std::nullopt);

    QString Kind() const override { return QStringLiteral("list"); }
    // For views to bind to. Rows put in directly would miss the parent, the refresh connection and
    // the hasRows signal that Set() takes care of.
    QObjectListModel* Rows() { return &rows_; }
    const QString& Summary() const { return summary_; }
    bool HasSummary() const { return !summary_.isEmpty(); }
    bool HasRows() const { return rows_.Count() > 0; }

    // Replaces the rows (one clearing, one insertion of all) and the summary, then announces "hasRows". The
    // field takes the rows as its children; the rows it held are deleted.
    void Set(const QList<ToolRow*>& rows, const QString& summary);
    // A row of this field's page, not yet added.
    ToolRow* Row(const QString& name, const QString& value, ToolSeverity severity = ToolSeverity::None,
                 bool sensitive = false);
    // An empty list runs the normal replacement, so old rows are deleted and the signals go out as
    // for a new result.
    void Clear() override { Set({}, QString("")); }

signals:
    void summaryChanged();
    void hasSummaryChanged();
    void hasRowsChanged();

private:
    QObjectListModel rows_;
    QString summary_ = QStringLiteral("");
};

// A button: label, icon and command, all fixed at construction. The keys stay the same and just
// the looked-up label follows the language.
class ToolAction final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Actions come from their tool page.")
    Q_PROPERTY(QString labelKey READ LabelKey CONSTANT)
    Q_PROPERTY(QString label READ Label NOTIFY labelChanged)
    Q_PROPERTY(QString iconKey READ IconKey CONSTANT)
    Q_PROPERTY(vantle::IconGeometry* icon READ Icon CONSTANT)
    Q_PROPERTY(vantle::Command* command READ GetCommand CONSTANT)
    Q_PROPERTY(bool isPrimary READ IsPrimary CONSTANT)
    Q_PROPERTY(bool isSecondary READ IsSecondary CONSTANT)

public:
    // The action owns its command.
    ToolAction(QString labelKey, QString iconKey, Command* command, bool isPrimary, QObject* parent = nullptr);

    const QString& LabelKey() const { return labelKey_; }
    QString Label() const;
    const QString& IconKey() const { return iconKey_; }
    // Null when the key names no icon.
    IconGeometry* Icon() const;
    // Valid as long as the action lives, since the command is its child.
    Command* GetCommand() const { return command_; }
    bool IsPrimary() const { return isPrimary_; }
    bool IsSecondary() const { return !isPrimary_; }
    QString ToString() const { return Label(); }
    // The label is not stored, so announcing it is enough to have it looked up anew.
    void Refresh() { emit labelChanged(); }

signals:
    void labelChanged();

private:
    QString labelKey_;
    QString iconKey_;
    Command* command_;
    bool isPrimary_;
};

// One way of using a tool: its inputs, its buttons and its results, together with whether it has
// been run. The page creates modes, selects one of them and walks through all of them to clear,
// mask or refresh.
class ToolMode final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Modes come from their tool page.")
    Q_PROPERTY(QString titleKey READ TitleKey CONSTANT)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(vantle::QObjectListModel* inputs READ Inputs CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* actions READ Actions CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* outputs READ Outputs CONSTANT)
    Q_PROPERTY(QString emptyText READ EmptyText NOTIFY emptyTextChanged)
    Q_PROPERTY(bool hasRun READ HasRun WRITE SetHasRun NOTIFY hasRunChanged)
    Q_PROPERTY(bool showEmpty READ ShowEmpty NOTIFY showEmptyChanged)

public:
    explicit ToolMode(QString titleKey, QObject* parent = nullptr);

    const QString& TitleKey() const { return titleKey_; }
    QString Title() const;
    // Inputs and outputs may hold only ToolField objects, and actions only ToolAction objects:
    // AllFields() and Refresh() cast the items without a check.
    QObjectListModel* Inputs() { return &inputs_; }
    QObjectListModel* Actions() { return &actions_; }
    QObjectListModel* Outputs() { return &outputs_; }
    const std::optional<QString>& EmptyKey() const { return emptyKey_; }
    // Emits nothing, so set it before the mode is shown; otherwise the old text stays until the
    // next Refresh().
    void SetEmptyKey(std::optional<QString> key) { emptyKey_ = std::move(key); }
    QString EmptyText() const;
    bool HasRun() const { return hasRun_; }
    void SetHasRun(bool value);
    // The placeholder stands in for results until the mode has run, even if that run produced no
    // text.
    bool ShowEmpty() const { return !hasRun_; }
    // Inputs followed by outputs.
    std::vector<ToolField*> AllFields() const;
    QString ToString() const { return Title(); }

    // After a change of language: the title, the empty text, every field, every action.
    void Refresh();

signals:
    void titleChanged();
    void emptyTextChanged();
    void hasRunChanged();
    void showEmptyChanged();

private:
    QString titleKey_;
    QObjectListModel inputs_;
    QObjectListModel actions_;
    QObjectListModel outputs_;
    // Without a key the general "tool.empty" text is used.
    std::optional<QString> emptyKey_;
    // Set by the page after a successful run that counts as one, and reset when the page is
    // cleared.
    bool hasRun_ = false;
};

}  // namespace vantle
