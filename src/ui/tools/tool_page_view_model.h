// The base of a tool page: a shell page that presents one small local tool as a form of modes, fields and
// actions. A product derives one class per tool and builds its form in the constructor with the builders
// below; the base runs every action through one flow (a busy flag, an error line, "Cancelled." for a
// cancellation), copies through the shell's sensitive clipboard, saves through the atomic file writer (asking
// first for a secret), clears everything, shows a banner for sensitive tools and masks revealed secrets when
// the user leaves the page. The shell shows every class derived from it with ToolPageView. UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "common/errors.h"
#include "ui/shell/page_view_model.h"
#include "ui/tools/tool_field.h"
#include "ui/tools/tool_outputs.h"

namespace vantle {

class VantleContext;

class ToolPageViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tool pages come from their product.")
    Q_PROPERTY(QString category READ Category NOTIFY categoryChanged)
    Q_PROPERTY(bool isSensitive READ IsSensitive CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* modes READ Modes CONSTANT)
    Q_PROPERTY(bool hasModes READ HasModes NOTIFY hasModesChanged)
    Q_PROPERTY(vantle::ToolMode* selectedMode READ SelectedMode WRITE SetSelectedMode NOTIFY selectedModeChanged)
    Q_PROPERTY(int selectedModeIndex READ SelectedModeIndex WRITE SetSelectedModeIndex NOTIFY
                   selectedModeChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString error READ Error WRITE SetError NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ HasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString sensitiveBanner READ SensitiveBanner NOTIFY sensitiveBannerChanged)
    Q_PROPERTY(bool hasParent READ HasParent NOTIFY hasParentChanged)
    Q_PROPERTY(vantle::Command* clearAllCommand READ ClearAllCommand CONSTANT)
    Q_PROPERTY(vantle::Command* backToHubCommand READ BackToHubCommand CONSTANT)

public:
    using RunFunction = std::function<QCoro::Task<>()>;
    using OpenInEditorFunction = std::function<void(const QString& text, const QString& fileName)>;

    VantleContext& Context() const { return *context_; }
    const QString& CategoryKey() const { return categoryKey_; }
    QString Category() const;
    const QString& Keywords() const { return keywords_; }
    void SetKeywords(QString value) { keywords_ = std::move(value); }
    bool IsSensitive() const { return isSensitive_; }
    const OpenInEditorFunction& OpenInEditor() const { return openInEditor_; }
    void SetOpenInEditor(OpenInEditorFunction function) { openInEditor_ = std::move(function); }
    QObjectListModel* Modes() { return &modes_; }
    bool HasModes() const { return modes_.Count() > 1; }
    ToolMode* SelectedMode() const { return selectedMode_; }
    // A real change empties the error first.
    void SetSelectedMode(ToolMode* mode);
    int SelectedModeIndex() const { return modes_.IndexOf(selectedMode_); }
    void SetSelectedModeIndex(int index);
    bool IsBusy() const { return isBusy_; }
    const QString& Error() const { return error_; }
    void SetError(const QString& value);
    bool HasError() const { return !error_.isEmpty(); }
    // Read anew each time: the clipboard setting may have changed.
    QString SensitiveBanner() const;
    bool HasParent() const { return ParentPageId().has_value(); }
    Command* ClearAllCommand();
    Command* BackToHubCommand();

    // The first mode with the title key; an ArgumentException when there is none.
    ToolMode* ModeOf(const QString& titleKey) const;
    // The index-th input of the mode of kind T with the label key. A null mode is an ArgumentNullException
    // naming "mode"; too few matches an ArgumentOutOfRangeException.
    template <typename T>
    static T* In(ToolMode* mode, const QString& labelKey, int index = 0);
    // A new folder under "samples" in the application's temp folder, named by the local time and six random
    // hexadecimal digits ("20260101-120000-a1b2c3"); created with its parents. Returns the full path.
    QString SampleFolder() const;

    // Runs the work unless a run is in progress: busy meanwhile, the error emptied first and set on failure
    // ("Cancelled." for a cancellation, else the failure's message). With markRun, success marks the mode
    // selected at the end as run. A null work is an ArgumentNullException naming "work"; memory exhaustion
    // passes on.
    QCoro::Task<> RunAsync(RunFunction work, bool markRun);
    virtual QString DescribeError(const std::exception& failure) const;
    void ShowError(const QString& message) { SetError(message); }
    // Copies through the shell's sensitive clipboard and says so in the status line; nothing for "".
    QCoro::Task<> CopyAsync(QString text, bool sensitive);
    // Saves the output's text where the user chooses (after a confirmation for a secret) through the run flow.
    QCoro::Task<> SaveOutputAsync(OutputField* output);
    // Empties the text, output and list fields of every mode, marks every mode as not run, empties the error.
    void ClearAll();
    void BackToHub();

    void OnActivated() override;
    void OnDeactivated() override;
    void OnLanguageChanged() override;

signals:
    void categoryChanged();
    void hasModesChanged();
    void selectedModeChanged();
    void isBusyChanged();
    void errorChanged();
    void hasErrorChanged();
    void sensitiveBannerChanged();
    void hasParentChanged();

protected:
    ToolPageViewModel(VantleContext& context, QString id, QString titleKey, QString iconResourceKey,
                      QString descriptionKey, QString categoryKey, bool isSensitive, QObject* parent = nullptr);

    // Builders: each makes its object owned by the page and returns it. Mode also appends the mode (the
    // first becomes the selected one) and Sample appends its action to the mode.
    ToolMode* Mode(const QString& titleKey, std::optional<QString> emptyKey = std::nullopt);
    TextField* Text(const QString& labelKey, std::optional<QString> hintKey = std::nullopt, bool multiline = false,
                    bool mono = false, bool secret = false, std::optional<QString> placeholderKey = std::nullopt,
                    double minHeight = 120, bool loadFromFile = false, TextField::GeneratorFunction generator = {});
    ChoiceField* Choice(const QString& labelKey, const QList<ToolChoice*>& options,
                        std::optional<QString> hintKey = std::nullopt);
    ToggleField* Toggle(const QString& labelKey, bool on = false, std::optional<QString> hintKey = std::nullopt);
    NumberField* Number(const QString& labelKey, std::optional<double> value, double minimum, double maximum,
                        std::optional<QString> hintKey = std::nullopt, double increment = 1);
    PathField* PathInput(const QString& labelKey, PathKind kind, std::optional<QString> hintKey = std::nullopt,
                         std::optional<QList<FileFilter>> filters = std::nullopt,
                         PathField::SuggestNameFunction suggestName = {});
    OutputField* Output(const QString& labelKey, bool sensitive = false, bool multiline = true, bool mono = true,
                        std::optional<QString> saveName = std::nullopt, double minHeight = 120,
                        std::optional<QString> hintKey = std::nullopt);
    NoteField* Note(const QString& textKey, ToolSeverity severity = ToolSeverity::Info);
    ListField* List(const QString& labelKey, std::optional<QString> hintKey = std::nullopt);
    ToolAction* Action(const QString& labelKey, const QString& iconKey, RunFunction run, bool primary = false);
    // A secondary "Sample" action that fills the mode's inputs without marking it as run. A null mode is an
    // ArgumentNullException naming "mode".
    ToolAction* Sample(ToolMode* mode, RunFunction fill);
    ToolAction* Sample(ToolMode* mode, std::function<void()> fill);

private:
    void SetIsBusy(bool value);

    VantleContext* context_;
    QString categoryKey_;
    QString keywords_ = QStringLiteral("");
    bool isSensitive_;
    OpenInEditorFunction openInEditor_;
    QObjectListModel modes_;
    ToolMode* selectedMode_ = nullptr;
    bool isBusy_ = false;
    QString error_ = QStringLiteral("");
    Command* clearAllCommand_ = nullptr;
    Command* backToHubCommand_ = nullptr;
};

template <typename T>
T* ToolPageViewModel::In(ToolMode* mode, const QString& labelKey, int index) {
    if (!mode) throw ArgumentNullException("mode");
    int seen = 0;
    for (QObject* item : mode->Inputs()->Items()) {
        auto* field = qobject_cast<T*>(item);
        if (field && field->LabelKey() == labelKey && seen++ == index) return field;
    }
    throw ArgumentOutOfRangeException("No such input in the mode.", "index");
}

}  // namespace vantle
