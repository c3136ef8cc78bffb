// The batch page's workflow steps and saved workflows.
#include <QQmlEngine>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/batch/batch_page.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

namespace {

// The page's list owns its saved workflows; the view reaches them through the list's get(), which would
// otherwise hand a parentless object over to the script engine's collector.
SavedWorkflow* KeptByTheList(const std::shared_ptr<SavedWorkflow>& workflow) {
    QQmlEngine::setObjectOwnership(workflow.get(), QQmlEngine::CppOwnership);
    return workflow.get();
}

}  // namespace

// ---- WorkflowStep ----

QString WorkflowStep::Title() const {
    // The key ends in the number of the action, so renumbering PdfBatchAction would give the steps
    // other titles.
    return Text(QStringLiteral("pdf.batch.action.") + QString::number(static_cast<int>(settings_.Action)));
}

// The settings may come from a stored workflow, so odd values still give a text: level 7 shows as
// level 3, and a null text or language list as an empty string. The image format is checked before
// it indexes the table. Actions without a case of their own have no detail.
QString WorkflowStep::Detail() const {
    switch (settings_.Action) {
    case PdfBatchAction::Compress:
        return Text(QStringLiteral("pdf.compress.level.") + QString::number(std::clamp(settings_.Level, 0, 3)));
    case PdfBatchAction::ExportImages: {
        static const char* const formats[] = {"png", "jpeg", "webp", "tiff"};
        const int format = settings_.ImageFormat >= 0 && settings_.ImageFormat <= 3 ? settings_.ImageFormat : 0;
        return Text(QStringLiteral("pdf.images.format.") + QLatin1String(formats[format]));
    }
    case PdfBatchAction::PageNumbers:
    case PdfBatchAction::Watermark:
        return QString::fromStdString(settings_.Text.value_or(std::string()));
    case PdfBatchAction::Ocr: {
        QStringList codes;
        for (const std::string& code : settings_.Languages.value_or(std::vector<std::string>()))
            codes.append(QString::fromStdString(code));
        return codes.join(QStringLiteral(", "));
    }
    default:
        return QString();
    }
}

// ---- Setup ----

void BatchPageViewModel::InitWorkflows() {
    // What the page may do depends on its steps, so one handler refreshes it all. It hangs on the
    // model's own signals; AddStep, RemoveStep and MoveStepUp therefore announce nothing
    // themselves.
    auto onSteps = [this] {
        emit stepsChanged();
        emit problemChanged();
        Raise(startCommand_);
        Raise(saveWorkflowCommand_);
        Raise(addStepCommand_);
        Raise(startWatchingCommand_);
    };
    connect(steps_, &QAbstractItemModel::rowsInserted, this, onSteps);
    connect(steps_, &QAbstractItemModel::rowsRemoved, this, onSteps);
    connect(steps_, &QAbstractItemModel::rowsMoved, this, onSteps);
    connect(steps_, &QAbstractItemModel::modelReset, this, onSteps);
    auto onWorkflows = [this] { emit workflowsChanged(); };
    connect(workflows_, &QAbstractItemModel::rowsInserted, this, onWorkflows);
    connect(workflows_, &QAbstractItemModel::rowsRemoved, this, onWorkflows);
    connect(workflows_, &QAbstractItemModel::dataChanged, this, onWorkflows);
    connect(workflows_, &QAbstractItemModel::modelReset, this, onWorkflows);

    // The connections above come first, so that loaded rows are announced as well. A null entry is
    // left out of both lists: workflowItems_ and workflows_ must hold the same workflows at the
    // same positions, as SaveWorkflowAsAsync uses an index of one for the other.
    for (auto& workflow : Store().LoadWorkflows()) {
        if (!workflow) continue;
        workflowItems_.push_back(workflow);
        workflows_->Append(KeptByTheList(workflow));
    }
    // Restoring the watch is the last part of setting up (batch_page_watching.cpp).
    const WatchSettings saved = Store().LoadWatch();
    // Folder and interval are filled in even when the watch does not resume. The interval is held
    // between one minute and one day: a stored 0 becomes 1, and 5000 becomes 1440.
    SetWatchFolder(QString::fromStdString(saved.Folder.value_or(std::string())));
    SetIntervalMinutes(std::clamp(saved.IntervalMinutes, 1, 1440));
    // A hand-edited file with a null folder, workflow or step list resumes nothing.
    const bool hasSteps = saved.Workflow && saved.Workflow->Steps && !saved.Workflow->Steps->empty();
    // The null tests stand before the uses of the folder, since the later conditions dereference
    // it.
    if (saved.Enabled && saved.Folder && !saved.Folder->empty() && std::filesystem::is_directory(*saved.Folder) &&
        hasSteps) {
        // The watch gets a copy with the interval that the page shows, not the stored number.
        WatchSettings resumed = saved;
        resumed.IntervalMinutes = std::clamp(saved.IntervalMinutes, 1, 1440);
        Watch(resumed);
    }
}

// ---- Steps ----

void BatchPageViewModel::SetSelectedWorkflow(SavedWorkflow* value) {
    // Selecting the same workflow again is no change, so steps edited since then stay. Otherwise
    // the steps and the suffix are loaded before selectedWorkflowChanged is sent, and its
    // listeners find them in place.
    if (selectedWorkflow_ == value) return;
    selectedWorkflow_ = value;
    OnSelectedWorkflowChanged(value);
    emit selectedWorkflowChanged();
}

// Replaces the page's steps and suffix by those of the workflow. Deselecting leaves both alone, so
// deleting a workflow does not empty the page.
void BatchPageViewModel::OnSelectedWorkflowChanged(SavedWorkflow* value) {
    if (value == nullptr) return;
    // The rows are noted before Clear, which takes them out of the model; only then are they
    // deleted, and through deleteLater, so that code still running with a row can finish.
    const QList<QObject*> old = steps_->Items();
    steps_->Clear();
    for (QObject* item : old) item->deleteLater();
    // A saved workflow whose step list is null counts as one without steps.
    QList<QObject*> rows;
    for (const PdfBatchPayload& settings : value->Steps.value_or(std::vector<PdfBatchPayload>()))
        rows.append(new WorkflowStep(settings, steps_));
    steps_->AppendRange(rows);
    SetSuffix(QString::fromStdString(value->Suffix.value_or(std::string())));
}

// Keeps the plan in an order the job accepts: nothing follows a final action, which RunOne would
// refuse with FinalStepNotLast, and removing the password can only come first.
bool BatchPageViewModel::CanAddStep() const {
    if (!Problem().isEmpty()) return false;
    // HasSteps is asked first because Count() - 1 is no row in an empty list.
    if (HasSteps() && PdfBatchPayload::IsFinal(steps_->At<WorkflowStep>(steps_->Count() - 1)->Settings().Action))
        return false;
    if (Action() == PdfBatchAction::RemovePassword) return !HasSteps();
    return true;
}

// The step takes the page's present settings. CanAddStep is not asked here but by the command, so
// any other caller has to ask it first.
void BatchPageViewModel::AddStep() {
    steps_->Append(new WorkflowStep(BuildPayload({}, std::string(), std::string(), std::nullopt), steps_));
}

// Deletes the step only if it was still a row, so a null or a second call for the same step does
// nothing.
void BatchPageViewModel::RemoveStep(WorkflowStep* step) {
    if (step != nullptr && steps_->Remove(step)) step->deleteLater();
}

// Moves the step one row towards the start, from index 2 to 1 for example. The first row stays,
// and so does a final action, which has to remain last.
void BatchPageViewModel::MoveStepUp(WorkflowStep* step) {
    if (step == nullptr) return;
    const int index = steps_->IndexOf(step);
    if (index <= 0 || PdfBatchPayload::IsFinal(step->Settings().Action)) return;
    steps_->Move(index, index - 1);
}

void BatchPageViewModel::ClearSteps() {
    const QList<QObject*> old = steps_->Items();
    steps_->Clear();
    for (QObject* item : old) item->deleteLater();
    // Without this, choosing the same workflow again would count as no change and would not bring
    // its steps back.
    SetSelectedWorkflow(nullptr);
}

// ---- Saved workflows ----

QCoro::Task<> BatchPageViewModel::SaveWorkflow() {
    // The page may be destroyed while the prompt is open; self is then null and the coroutine ends
    // without touching a member.
    QPointer<BatchPageViewModel> self(this);
    const QString initial =
        selectedWorkflow_ ? QString::fromStdString(selectedWorkflow_->Name.value_or(std::string())) : QString("");
    const std::optional<QString> answer = co_await context_->Dialogs().PromptAsync(
        Text("pdf.workflow.save"), Text("pdf.workflow.save.message"), initial);
    if (!self || !answer) co_return;
    // A name of nothing but blanks saves nothing, just like a prompt without an answer.
    const QString name = answer->trimmed();
    if (name.isEmpty()) co_return;
    co_await SaveWorkflowAsAsync(name);
}

// Stores the page's steps and suffix under the name. A workflow whose name differs only in case is
// replaced in its place, so "Scan" takes the row of "scan". The name is passed by value because
// the coroutine still needs it after the await, when the caller's string may be gone.
QCoro::Task<> BatchPageViewModel::SaveWorkflowAsAsync(QString name) {
    QPointer<BatchPageViewModel> self(this);
    auto workflow = std::make_shared<SavedWorkflow>();
    workflow->Name = name.toStdString();
    workflow->Suffix = suffix_.toStdString();
    std::vector<PdfBatchPayload> settings;
    // The unchecked cast holds only as long as nothing but WorkflowStep objects is put into
    // steps_.
    for (QObject* item : steps_->Items()) settings.push_back(static_cast<WorkflowStep*>(item)->Settings());
    workflow->Steps = settings;

    auto same = std::find_if(workflowItems_.begin(), workflowItems_.end(), [&](const auto& item) {
        return QString::fromStdString(item->Name.value_or(std::string())).compare(name, Qt::CaseInsensitive) == 0;
    });
    if (same != workflowItems_.end()) {
        const int index = static_cast<int>(same - workflowItems_.begin());
        // The row changes before the old workflow is let go.
        const auto old = std::exchange(*same, workflow);
        workflows_->Replace(index, KeptByTheList(workflow));
    } else {
        workflowItems_.push_back(workflow);
        workflows_->Append(KeptByTheList(workflow));
    }
    // The coroutine keeps its own copy of the list, so changes made to workflowItems_ during the
    // write do not reach it.
    const SavedWorkflowList all = workflowItems_;
    co_await Store().SaveWorkflowsAsync(all);
    if (!self) co_return;
    // Selecting the new object, which the local pointer still holds, rebuilds the step rows from
    // what was saved.
    SetSelectedWorkflow(workflow.get());
    if (ShellViewModel* shell = context_->Shell())
        shell->Show(new NotificationItem(NotificationSeverity::Success, Format("pdf.workflow.savedName", name),
                                         Plural("pdf.workflow.steps", static_cast<std::int64_t>(settings.size()))));
}

// Removes the selected workflow from both lists and writes the remaining ones to the store;
// without a selection nothing happens.
QCoro::Task<> BatchPageViewModel::DeleteWorkflow() {
    if (selectedWorkflow_ == nullptr) co_return;
    QPointer<BatchPageViewModel> self(this);
    SavedWorkflow* selected = selectedWorkflow_;
    auto it = std::find_if(workflowItems_.begin(), workflowItems_.end(),
                           [&](const auto& item) { return item.get() == selected; });
    // The list row goes before the last owner lets go of the workflow.
    workflows_->Remove(selected);
    if (it != workflowItems_.end()) workflowItems_.erase(it);
    // The selection is cleared before the await, so the page does not point to the removed
    // workflow during the write.
    SetSelectedWorkflow(nullptr);
    const SavedWorkflowList all = workflowItems_;
    co_await Store().SaveWorkflowsAsync(all);
}

// ---- Commands ----

Command* BatchPageViewModel::AddStepCommand() {
    // Each command is made when first asked for and then kept; the page is its parent and deletes
    // it.
    if (!addStepCommand_)
        addStepCommand_ = new Command([this](const QVariant&) { AddStep(); },
                                      [this](const QVariant&) { return CanAddStep(); }, this);
    return addStepCommand_;
}

Command* BatchPageViewModel::RemoveStepCommand() {
    // The cast gives null for anything that is no WorkflowStep, and RemoveStep ignores null.
    if (!removeStepCommand_)
        removeStepCommand_ = new Command(
            [this](const QVariant& step) { RemoveStep(qobject_cast<WorkflowStep*>(step.value<QObject*>())); }, {},
            this);
    return removeStepCommand_;
}

Command* BatchPageViewModel::MoveStepUpCommand() {
    if (!moveStepUpCommand_)
        moveStepUpCommand_ = new Command(
            [this](const QVariant& step) { MoveStepUp(qobject_cast<WorkflowStep*>(step.value<QObject*>())); }, {},
            this);
    return moveStepUpCommand_;
}

Command* BatchPageViewModel::ClearStepsCommand() {
    if (!clearStepsCommand_) clearStepsCommand_ = new Command([this](const QVariant&) { ClearSteps(); }, {}, this);
    return clearStepsCommand_;
}

AsyncCommand* BatchPageViewModel::SaveWorkflowCommand() {
    if (!saveWorkflowCommand_)
        saveWorkflowCommand_ = new AsyncCommand([this](QVariant) { return SaveWorkflow(); },
                                                [this](const QVariant&) { return CanSaveWorkflow(); }, this);
    return saveWorkflowCommand_;
}

AsyncCommand* BatchPageViewModel::DeleteWorkflowCommand() {
    if (!deleteWorkflowCommand_)
        deleteWorkflowCommand_ = new AsyncCommand([this](QVariant) { return DeleteWorkflow(); }, {}, this);
    return deleteWorkflowCommand_;
}

}  // namespace vantle::pdfvantle
