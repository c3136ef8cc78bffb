// The batch page: its files, the action and its settings, the input checks, and starting a batch.
#include "app/batch/batch_page.h"

#include <fnmatch.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "app/batch/folder_watcher.h"
#include "app/batch/pdf_batch_job.h"
#include "app/batch/pdf_batch_secrets.h"
#include "app/ocr/ocr_language_option.h"
#include "app/security/compress_view_model.h"
#include "app/security/export_images_view_model.h"
#include "common/errors.h"
#include "engine/ocr/tesseract_ocr.h"
#include "ui/shell/culture_collation.h"
#include "ui/shell/culture_format.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::TesseractOcr;

namespace {

// Builds the numbered text keys that go with an action index: Key("pdf.batch.note.", 3) gives
// "pdf.batch.note.3".
QString Key(const char* prefix, int number) {
    return QString::fromLatin1(prefix) + QString::number(number);
}

// Text made of spaces counts as blank. The password checks in Problem() use isEmpty() instead, so
// a password of spaces counts as given.
bool IsBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

const QList<FileFilter>& PdfFilter() {
    static const QList<FileFilter> filter{FileFilter{QStringLiteral("PDF"), {QStringLiteral("*.pdf")}}};
    return filter;
}

}  // namespace

// ---- BatchFile ----

BatchFile::BatchFile(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

QString BatchFile::Name() const {
    return QFileInfo(path_).fileName();
}

// The root keeps its slash: "/a.pdf" gives "/", "/docs/a.pdf" gives "/docs", and a path without a
// slash gives an empty string.
QString BatchFile::Folder() const {
    const qsizetype slash = path_.lastIndexOf(u'/');
    return slash < 0 ? QString() : path_.left(slash == 0 ? 1 : slash);
}

// Asks the disk on each call, so a file that has gone since it was added shows an empty size.
QString BatchFile::Size() const {
    const QFileInfo info(path_);
    return info.isFile() ? CompressViewModel::Size(info.size()) : QString();
}

// ---- Construction ----

BatchPageViewModel::BatchPageViewModel(VantleContext* context, QObject* parent)
    : PageViewModel(QStringLiteral("pdf-batch"), QStringLiteral("page.pdfBatch"), QStringLiteral("Icon.Batch"),
                    parent),
      context_(context),
      files_(new QObjectListModel(this)),
      ocrLanguages_(new QObjectListModel(this)),
      steps_(new QObjectListModel(this)),
      workflows_(new QObjectListModel(this)) {
    // The initialisers above merely store the pointer, so checking here is early enough. The list
    // models are children of this object and are freed with it when the constructor throws.
    if (context == nullptr) throw ArgumentNullException("context");
    // The file count and the Start button both depend on the list, so one handler serves
    // insertion, removal and reset. Code that changes the list needs no announcement of its own.
    auto onFiles = [this] {
        emit filesChanged();
        Raise(startCommand_);
    };
    connect(files_, &QAbstractItemModel::rowsInserted, this, onFiles);
    connect(files_, &QAbstractItemModel::rowsRemoved, this, onFiles);
    connect(files_, &QAbstractItemModel::modelReset, this, onFiles);
    suffix_ = Text("pdf.batch.suffix.0");
    InitWorkflows();
}

BatchPageViewModel::~BatchPageViewModel() {
    Dispose();
}

// Resetting the pointer makes a second call do nothing, which matters because the destructor calls
// this again after an explicit Dispose().
void BatchPageViewModel::Dispose() {
    if (watcher_) {
        watcher_->Dispose();
        watcher_.reset();
    }
}

// ---- Stored properties ----

void BatchPageViewModel::SetSelectedFile(BatchFile* value) {
    if (selectedFile_ == value) return;
    selectedFile_ = value;
    emit selectedFileChanged();
    // RemoveCommand is enabled by the selection, so it has to be asked again whenever the
    // selection changes.
    Raise(removeCommand_);
}

// The dependent settings (suffix, stamp text, OCR state) are adapted before actionIndexChanged
// goes out, so a listener that reads them sees values that fit the new action. The announcement
// comes last because Problem() depends on all of them.
void BatchPageViewModel::SetActionIndex(int value) {
    if (actionIndex_ == value) return;
    actionIndex_ = value;
    OnActionIndexChanged(value);
    emit actionIndexChanged();
    AnnounceProblem();
}

// No value means that no OCR program was found, which Problem() reports for the OCR action, hence
// the announcement after a change.
void BatchPageViewModel::SetOcrExecutable(std::optional<QString> value) {
    if (ocrExecutable_ == value) return;
    ocrExecutable_ = std::move(value);
    emit ocrExecutableChanged();
    AnnounceProblem();
}

// For settings that Problem() does not read. Setting an equal value emits nothing, which also
// stops two-way bindings from going round in circles.
#define BATCH_SETTER(Type, Name, field, signal)        \
    void BatchPageViewModel::Set##Name(Type value) {  \
        if (field == value) return;                    \
        field = value;                                 \
        emit signal();                                 \
    }
// For settings that Problem() reads. A setting that Problem() starts to read must move to this
// macro, or the message and the Start button will lag behind it.
#define BATCH_CHECKED_SETTER(Type, Name, field, signal) \
    void BatchPageViewModel::Set##Name(Type value) {   \
        if (field == value) return;                     \
        field = value;                                  \
        emit signal();                                  \
        AnnounceProblem();                              \
    }

BATCH_SETTER(int, Level, level_, levelChanged)
BATCH_SETTER(bool, RemoveMetadata, removeMetadata_, removeMetadataChanged)
BATCH_CHECKED_SETTER(const QString&, OpenPassword, openPassword_, openPasswordChanged)
BATCH_CHECKED_SETTER(const QString&, PermissionsPassword, permissionsPassword_, permissionsPasswordChanged)
BATCH_CHECKED_SETTER(int, PrintIndex, printIndex_, printIndexChanged)
BATCH_CHECKED_SETTER(bool, AllowCopy, allowCopy_, allowCopyChanged)
BATCH_CHECKED_SETTER(bool, AllowEdit, allowEdit_, allowEditChanged)
BATCH_SETTER(const QString&, InputPassword, inputPassword_, inputPasswordChanged)
BATCH_SETTER(int, ImageFormat, imageFormat_, imageFormatChanged)
BATCH_SETTER(int, ResolutionIndex, resolutionIndex_, resolutionIndexChanged)
BATCH_CHECKED_SETTER(const QString&, StampText, stampText_, stampTextChanged)
BATCH_SETTER(int, PositionIndex, positionIndex_, positionIndexChanged)
BATCH_SETTER(std::optional<double>, FontSize, fontSize_, fontSizeChanged)
BATCH_CHECKED_SETTER(const QString&, OutputFolder, outputFolder_, outputFolderChanged)
BATCH_SETTER(const QString&, Suffix, suffix_, suffixChanged)
BATCH_SETTER(int, ExistingIndex, existingIndex_, existingIndexChanged)

#undef BATCH_SETTER
#undef BATCH_CHECKED_SETTER

void BatchPageViewModel::SetFontSizeValue(const QVariant& value) {
    // An invalid, null or non-numeric value clears the size, and BuildPayload then falls back to
    // 10. The text "12" is stored as 12.0, while "abc" clears it.
    bool ok = false;
    const double number = value.toDouble(&ok);
    SetFontSize(value.isValid() && !value.isNull() && ok ? std::optional<double>(number) : std::nullopt);
}

// Called after a change that can alter the result of Problem(), so that the message and the
// commands are evaluated again together.
void BatchPageViewModel::AnnounceProblem() {
    emit problemChanged();
    Raise(startCommand_);
    Raise(addStepCommand_);
    Raise(startWatchingCommand_);
}

// ---- Computed properties ----

QString BatchPageViewModel::Summary() const {
    return Format("pdf.batch.count", files_->Count());
}

// Clamping keeps the cast within 0 to 9: an index of -1, as a list without a selection reports,
// becomes action 0.
PdfBatchAction BatchPageViewModel::Action() const {
    return static_cast<PdfBatchAction>(std::clamp(actionIndex_, 0, 9));
}

QString BatchPageViewModel::ActionNote() const {
    return Text(Key("pdf.batch.note.", actionIndex_));
}

// Returns the first problem found, or an empty string when the form is ready. The output folder is
// checked first because it applies to every action; the later checks belong to single actions.
QString BatchPageViewModel::Problem() const {
    const PdfBatchAction action = Action();
    if (IsBlank(outputFolder_)) return Text("pdf.batch.needFolder");
    if (action == PdfBatchAction::Protect) {
        if (openPassword_.isEmpty() && permissionsPassword_.isEmpty()) return Text("pdf.protect.needPassword");
        // Restrictions need a permissions password to hold them. With just an open password, print
        // index 0 and both permissions allowed there is no problem; switching off copying alone
        // brings up this message.
        if (permissionsPassword_.isEmpty() && (printIndex_ != 0 || !allowCopy_ || !allowEdit_))
            return Text("pdf.protect.needOwner");
    }
    if (action == PdfBatchAction::RemovePassword && permissionsPassword_.isEmpty())
        return Text("pdf.batch.needPermissions");
    if (action == PdfBatchAction::Ocr) {
        // The program is checked before the languages, because the language list is filled from
        // what the located program and the model folder offer.
        if (!ocrExecutable_) return Text("pdf.ocr.missing.short");
        const auto& items = ocrLanguages_->Items();
        if (std::none_of(items.begin(), items.end(), [](QObject* item) {
                return static_cast<OcrLanguageOption*>(item)->IsSelected();
            }))
            return Text("pdf.ocr.chooseLanguage");
    }
    if (IsStamp() && IsBlank(stampText_)) return Text("pdf.batch.needText");
    return QString();
}

bool BatchPageViewModel::CanStart() const {
    // Files are needed in either case. Without steps the form itself must be free of problems;
    // with steps its check is not consulted, since the steps carry settings of their own.
    return HasFiles() && (HasSteps() || Problem().isEmpty());
}

OcrStore BatchPageViewModel::OcrFiles() const {
    return OcrStore(OcrStore::FolderIn(context_->Paths().Data()));
}

WorkflowStore BatchPageViewModel::Store() const {
    return WorkflowStore(WorkflowStore::FolderIn(context_->Paths().Data()));
}

// ---- Files ----

void BatchPageViewModel::AddFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        // The name is tested before the disk is touched. Case does not matter here, so "Scan.PDF"
        // passes.
        if (path.size() < 4 || path.right(4).compare(QStringLiteral(".pdf"), Qt::CaseInsensitive) != 0) continue;
        if (!QFileInfo(path).isFile()) continue;
        // Linux tells Scan.pdf from scan.pdf: both are files of the batch.
        const auto& items = files_->Items();
        // Paths are compared exactly as given, without resolving links, so the same file reached
        // through a link counts as another entry. Entries added earlier in this same call are seen
        // too.
        if (std::any_of(items.begin(), items.end(),
                        [&](QObject* item) { return static_cast<BatchFile*>(item)->Path() == path; }))
            continue;
        files_->Append(new BatchFile(path, files_));
    }
    // The first file in the list suggests an output folder beside it: "/docs/a.pdf" leads to a
    // subfolder of "/docs". This happens only while the field is empty, so a folder the user chose
    // stays.
    if (outputFolder_.isEmpty() && HasFiles()) {
        const QString folder = files_->At<BatchFile>(0)->Folder();
        SetOutputFolder(QDir(folder).filePath(Text("pdf.batch.outputName")));
    }
}

QStringList BatchPageViewModel::PdfsIn(const QString& folder) {
    QStringList found;
    std::error_code error;
    // The error code form is used so that a folder that cannot be listed can be reported with its
    // path by the throw below. Callers must expect that exception.
    std::filesystem::directory_iterator it(folder.toStdString(), error);
    if (error) throw std::filesystem::filesystem_error("Cannot list the folder", folder.toStdString(), error);
    for (const auto& entry : it) {
        std::error_code kindError;
        // Looks at the folder's own entries and not at subfolders. An entry whose type cannot be
        // read, such as a broken link, is skipped without ending the listing.
        if (!entry.is_regular_file(kindError)) continue;
        const std::string name = entry.path().filename().string();
        // FNM_PERIOD stops the star from matching a leading dot, so "report.pdf" is found and the
        // hidden ".draft.pdf" is not.
        if (fnmatch("*.pdf", name.c_str(), FNM_PERIOD) != 0) continue;
        found.append(QString::fromStdString(entry.path().string()));
    }
    return found;
}

QCoro::Task<> BatchPageViewModel::AddFilesFromDialog() {
    // The page can be destroyed while the dialog is open. The guard has to be tested after the
    // co_await and before any member is used; the other dialog methods follow the same pattern.
    QPointer<BatchPageViewModel> self(this);
    const QStringList files = co_await context_->Dialogs().OpenFilesAsync(Text("pdf.batch.add"), true, PdfFilter());
    if (!self) co_return;
    AddFiles(files);
}

QCoro::Task<> BatchPageViewModel::AddFolder() {
    QPointer<BatchPageViewModel> self(this);
    const std::optional<QString> folder = co_await context_->Dialogs().OpenFolderAsync(Text("pdf.batch.addFolder"));
    if (!self || !folder) co_return;
    QStringList files = PdfsIn(*folder);
    // A directory listing comes in no particular order, so the files are sorted by path without
    // regard to case to give the batch a predictable order.
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    AddFiles(files);
}

QCoro::Task<bool> BatchPageViewModel::HandleFilesDroppedAsync(QStringList paths) {
    QStringList expanded;
    // A dropped folder is replaced by its PDFs at its own place in the order. Other paths go
    // through unchanged, and AddFiles drops those that are not PDF files.
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir())
            expanded.append(PdfsIn(path));
        else
            expanded.append(path);
    }
    AddFiles(expanded);
    co_return true;
}

void BatchPageViewModel::Remove() {
    if (selectedFile_ == nullptr) return;
    // The local copy is needed because clearing the selection also clears selectedFile_. Deletion
    // is deferred, so handlers still running for the removal can finish with the object.
    BatchFile* file = selectedFile_;
    if (files_->Remove(file)) {
        SetSelectedFile(nullptr);
        file->deleteLater();
    }
}

void BatchPageViewModel::Clear() {
    // The list is copied before it is emptied, since the entries are still needed for deletion.
    // The selection is cleared first so that it does not point to an entry outside the list.
    const QList<QObject*> items = files_->Items();
    SetSelectedFile(nullptr);
    files_->Clear();
    for (QObject* item : items) item->deleteLater();
}

QCoro::Task<> BatchPageViewModel::ChooseFolder() {
    QPointer<BatchPageViewModel> self(this);
    const std::optional<QString> folder = co_await context_->Dialogs().OpenFolderAsync(Text("pdf.batch.output"));
    if (!self || !folder) co_return;
    SetOutputFolder(*folder);
}

QCoro::Task<> BatchPageViewModel::OpenOutput() {
    // The output folder may not exist before a batch has written to it; then nothing is opened.
    if (outputFolder_.isEmpty() || !QFileInfo(outputFolder_).isDir()) co_return;
    co_await context_->Dialogs().OpenFolderInSystemAsync(outputFolder_);
}

// ---- Action and OCR ----

void BatchPageViewModel::OnActionIndexChanged(int value) {
    // Each action brings its own suffix, which replaces the current one even if the user had
    // edited it.
    SetSuffix(Text(Key("pdf.batch.suffix.", value)));
    if (Action() == PdfBatchAction::Ocr) LoadOcr();
    // Index 5 is the watermark. Only the untouched default stamp text is swapped for the
    // watermark's default; text typed by the user stays.
    if (value == 5 && stampText_ == QLatin1String(DefaultStampText)) {
        SetStampText(Text("pdf.batch.watermark.default"));
        return;
    }
    if (value == 4 && stampText_.isEmpty()) SetStampText(QString::fromLatin1(DefaultStampText));
}

// Finds the program and rebuilds the language list while keeping the user's choice. It runs when
// the OCR action is selected and again after a new program folder has been saved.
void BatchPageViewModel::LoadOcr() {
    const OcrStore store = OcrFiles();
    const OcrSettings settings = store.Load();
    const auto located = OcrStore::Locate(settings);
    SetOcrExecutable(located ? std::optional<QString>(QString::fromStdString(located->string())) : std::nullopt);

    QStringList chosen;
    // Ticks in an existing list win over the saved settings, so changes made on this page survive
    // a reload. The saved languages count only on the first fill, and "eng" stands in when neither
    // source names any.
    if (ocrLanguages_->Count() > 0) {
        for (QObject* item : ocrLanguages_->Items()) {
            auto* option = static_cast<OcrLanguageOption*>(item);
            if (option->IsSelected()) chosen.append(option->Code());
        }
    } else {
        for (const std::string& code : settings.Languages) chosen.append(QString::fromStdString(code));
    }
    if (chosen.isEmpty()) chosen.append(QStringLiteral("eng"));

    const QList<QObject*> old = ocrLanguages_->Items();
    // The old options are disconnected before they leave the list, as they live on until
    // deleteLater takes effect and could otherwise still call this page.
    for (QObject* item : old) disconnect(item, nullptr, this, nullptr);
    ocrLanguages_->Clear();
    for (QObject* item : old) item->deleteLater();

    QList<OcrLanguageOption*> options;
    for (const std::string& code : TesseractOcr::AvailableLanguages(located, store.ModelFolder())) {
        const QString text = QString::fromStdString(code);
        auto* option = new OcrLanguageOption(text, OcrLanguageOption::NameOf(text), ocrLanguages_);
        // The tick is set before the signal is connected below, so filling the list does not set
        // off an announcement for each option. A chosen language that is no longer available
        // simply drops out.
        option->SetIsSelected(chosen.contains(text));
        options.append(option);
    }
    auto collator = CreateCollator(CultureLocale({}));
    std::stable_sort(options.begin(), options.end(), [&](OcrLanguageOption* a, OcrLanguageOption* b) {
        // Ticked languages come first, then names in the order of the user's culture: a ticked
        // German stands before an unticked Arabic. Without a collator, plain string comparison
        // decides.
        if (a->IsSelected() != b->IsSelected()) return a->IsSelected();
        if (!collator) return a->Name() < b->Name();
        UErrorCode status = U_ZERO_ERROR;
        return collator->compare(ToIcu(a->Name()), ToIcu(b->Name()), status) == UCOL_LESS;
    });
    for (OcrLanguageOption* option : options) {
        connect(option, &OcrLanguageOption::isSelectedChanged, this, &BatchPageViewModel::OnOcrLanguageChanged);
        ocrLanguages_->Append(option);
    }
    // One announcement for the whole rebuilt list, needed because the language check in Problem()
    // may now give another answer.
    OnOcrLanguageChanged();
}

void BatchPageViewModel::OnOcrLanguageChanged() {
    AnnounceProblem();
}

QCoro::Task<> BatchPageViewModel::ChooseTesseract() {
    QPointer<BatchPageViewModel> self(this);
    const std::optional<QString> folder = co_await context_->Dialogs().OpenFolderAsync(Text("pdf.ocr.chooseFolder"));
    if (!self || !folder) co_return;
    // The folder is tested before anything is saved, so a wrong choice leaves the stored path as
    // it was and leads to the warning below.
    if (TesseractOcr::Locate(folder->toStdString())) {
        const OcrStore store = OcrFiles();
        // The settings are loaded, changed in one field and saved whole, which keeps the saved
        // languages. LoadOcr then reads the new path back from the store, so the save must have
        // finished first.
        OcrSettings settings = store.Load();
        settings.TesseractPath = folder->toStdString();
        co_await store.SaveAsync(settings);
        if (!self) co_return;
        LoadOcr();
        co_return;
    }
    if (ShellViewModel* shell = context_->Shell())
        shell->Show(new NotificationItem(NotificationSeverity::Warning, Text("pdf.ocr.missing.title"),
                                         Text("pdf.ocr.notInFolder")));
}

// ---- Payload and start ----

PdfBatchPayload BatchPageViewModel::BuildPayload(std::vector<std::string> inputs, std::string outputFolder,
                                                 std::string key,
                                                 std::optional<std::vector<PdfBatchPayload>> steps) const {
    // The watermark shares the stamp fields with the other text actions but differs in look:
    // lighter grey, 35 % opacity and turned by 45 degrees, against darker, opaque, upright text.
    const bool watermark = actionIndex_ == 5;
    PdfBatchPayload payload;
    payload.Action = Action();
    payload.Inputs = std::move(inputs);
    payload.OutputFolder = std::move(outputFolder);
    payload.Suffix = suffix_.toStdString();
    // The index comes from a selection and is brought into range before the cast. The resolution
    // index below is clamped for a stronger reason, as it addresses an array.
    payload.Existing = static_cast<PdfBatchExisting>(std::clamp(existingIndex_, 0, 2));
    payload.Level = level_;
    payload.RemoveMetadata = removeMetadata_;
    payload.ImageFormat = imageFormat_;
    payload.Dpi = ExportImagesViewModel::Resolutions[static_cast<std::size_t>(std::clamp(resolutionIndex_, 0, 3))];
    payload.Quality = 90;
    payload.Text = stampText_.toStdString();
    payload.Position = positionIndex_;
    payload.FontSize = fontSize_.value_or(10.0);
    payload.Color = watermark ? 0xB0B0B0 : 0x444444;
    payload.Opacity = watermark ? 0.35 : 1.0;
    payload.Rotation = watermark ? 45 : 0;
    payload.PrintIndex = printIndex_;
    payload.AllowCopy = allowCopy_;
    payload.AllowEdit = allowEdit_;
    // The passwords themselves are not copied into the payload; it carries the key under which
    // PdfBatchSecrets keeps them.
    payload.SecretKey = std::move(key);
    std::vector<std::string> languages;
    for (QObject* item : ocrLanguages_->Items()) {
        auto* option = static_cast<OcrLanguageOption*>(item);
        if (option->IsSelected()) languages.push_back(option->Code().toStdString());
    }
    payload.Languages = std::move(languages);
    payload.Tesseract = ocrExecutable_.value_or(QString()).toStdString();
    payload.ModelFolder = OcrFiles().ModelFolder().string();
    payload.OcrDpi = 300;
    payload.Steps = std::move(steps);
    return payload;
}

void BatchPageViewModel::Start() {
    // The key stays empty when no password is involved. Actions 1 and 2 keep their passwords under
    // a key, and so does any action when an input password is given for opening the files.
    std::string key;
    if (actionIndex_ == 1 || actionIndex_ == 2 || !inputPassword_.isEmpty())
        key = PdfBatchSecrets::Keep(inputPassword_.toStdString(), openPassword_.toStdString(),
                                    permissionsPassword_.toStdString());
    // No value means a single action, which is different from an empty list of steps. The steps
    // are copied, so later edits on the page do not reach the queued job.
    std::optional<std::vector<PdfBatchPayload>> steps;
    if (HasSteps()) {
        steps.emplace();
        for (QObject* item : steps_->Items()) steps->push_back(static_cast<WorkflowStep*>(item)->Settings());
    }
    std::vector<std::string> inputs;
    for (QObject* item : files_->Items()) inputs.push_back(static_cast<BatchFile*>(item)->Path().toStdString());
    PdfBatchPayload payload = BuildPayload(inputs, outputFolder_.trimmed().toStdString(), key, steps);

    QString label;
    if (steps) {
        // With steps, the payload takes the settings of the last step and gets the batch-wide
        // values put over them: inputs, folder, handling of existing files, suffix and key. For
        // three steps, its action is that of the third, while Steps still holds all three.
        PdfBatchPayload last = steps->back();
        last.Inputs = payload.Inputs;
        last.OutputFolder = payload.OutputFolder;
        last.Existing = payload.Existing;
        last.Suffix = suffix_.toStdString();
        last.SecretKey = key;
        last.Steps = steps;
        payload = std::move(last);
        const QString name = selectedWorkflow_ ? QString::fromStdString(selectedWorkflow_->Name.value_or(""))
                                               : QString();
        // A workflow with a name gives the job its label; an unnamed one is labelled by its number
        // of steps.
        label = !name.isEmpty() ? name : Plural("pdf.workflow.steps", static_cast<std::int64_t>(steps->size()));
    } else {
        label = Text(Key("pdf.batch.action.", actionIndex_));
    }
    const QString jobName = Format("pdf.batch.jobName", label, FormatCount(files_->Count()));
    context_->Jobs().Enqueue(PdfBatchJob::Define(payload, jobName.toStdString()));

    // The job is already queued at this point, so a missing shell costs the notification and not
    // the batch.
    if (ShellViewModel* shell = context_->Shell()) {
        // The notification's button can be pressed later, when the shell may be gone, so the
        // command holds a guarded pointer and then does nothing.
        QPointer<ShellViewModel> target(shell);
        auto showJobs = std::make_shared<Command>([target](const QVariant&) {
            if (target) target->Navigate(QStringLiteral("jobs"));
        });
        shell->Notify(NotificationSeverity::Info, Text("pdf.batch.started.title"), jobName,
                      {NotificationAction(Text("pdf.batch.showJobs"), showJobs, true)});
    }
}

// ---- Commands ----

AsyncCommand* BatchPageViewModel::ChooseTesseractCommand() {
    // Commands are created on first use and owned by the page. Later calls return the same object,
    // so the state raised by the setters reaches the one that the interface is bound to.
    if (!chooseTesseractCommand_)
        chooseTesseractCommand_ = new AsyncCommand([this](QVariant) { return ChooseTesseract(); }, {}, this);
    return chooseTesseractCommand_;
}

AsyncCommand* BatchPageViewModel::AddFilesFromDialogCommand() {
    if (!addFilesFromDialogCommand_)
        addFilesFromDialogCommand_ = new AsyncCommand([this](QVariant) { return AddFilesFromDialog(); }, {}, this);
    return addFilesFromDialogCommand_;
}

AsyncCommand* BatchPageViewModel::AddFolderCommand() {
    if (!addFolderCommand_) addFolderCommand_ = new AsyncCommand([this](QVariant) { return AddFolder(); }, {}, this);
    return addFolderCommand_;
}

Command* BatchPageViewModel::RemoveCommand() {
    // The second function decides whether the command is enabled; SetSelectedFile raises the
    // command so that it is asked again.
    if (!removeCommand_)
        removeCommand_ = new Command([this](const QVariant&) { Remove(); },
                                     [this](const QVariant&) { return HasSelectedFile(); }, this);
    return removeCommand_;
}

Command* BatchPageViewModel::ClearCommand() {
    if (!clearCommand_) clearCommand_ = new Command([this](const QVariant&) { Clear(); }, {}, this);
    return clearCommand_;
}

AsyncCommand* BatchPageViewModel::ChooseFolderCommand() {
    if (!chooseFolderCommand_)
        chooseFolderCommand_ = new AsyncCommand([this](QVariant) { return ChooseFolder(); }, {}, this);
    return chooseFolderCommand_;
}

Command* BatchPageViewModel::StartCommand() {
    // CanStart() depends on both the files and the form, so the list handler from the constructor
    // and AnnounceProblem() each raise this command.
    if (!startCommand_)
        startCommand_ = new Command([this](const QVariant&) { Start(); },
                                    [this](const QVariant&) { return CanStart(); }, this);
    return startCommand_;
}

AsyncCommand* BatchPageViewModel::OpenOutputCommand() {
    if (!openOutputCommand_)
        openOutputCommand_ = new AsyncCommand([this](QVariant) { return OpenOutput(); }, {}, this);
    return openOutputCommand_;
}

}  // namespace vantle::pdfvantle
