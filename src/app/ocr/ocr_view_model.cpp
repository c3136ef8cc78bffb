/*
 * Drives the text recognition dialog from search to result. Refresh looks for the program,
 * rebuilds the language list from it and the model folder, and raises the signals that views
 * depend on; the two picker commands end in another Refresh. Problem is computed from the current
 * choices and gates Recognize, which saves the settings, runs the injected function and turns its
 * outcome into a result, an error message or a silent return to the options. File work goes to the
 * pool while state changes on the model's thread. The shared stop source marks the run in flight,
 * for cancelling and for rejecting late progress.
 */
#include "app/ocr/ocr_view_model.h"

#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "common/errors.h"
#include "core/async.h"
#include "engine/ocr/tesseract_ocr.h"
#include "engine/pdf_exception.h"
#include "engine/pdf_page_range.h"
#include "localization/localizer.h"
#include "ui/shell/culture_collation.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace fs = std::filesystem;
using pdfengine::PdfException;
using pdfengine::TesseractOcr;

namespace {

QString FromPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

template <typename... Args>
QString FormatNumbers(const char* key, Args... numbers) {
    return QString::fromStdString(Localizer::Current()->Format(key, numbers...));
}

// Whether Tesseract is in the place the user chose: the chosen folder holds "tesseract", or the chosen path
// is the program itself. Locate goes on to the other places when the chosen one does not qualify, so its
// answer counts only when it is the chosen place.
bool HoldsTesseract(const fs::path& chosen) {
    const auto found = TesseractOcr::Locate(chosen.string());
    if (!found) return false;
    std::error_code error;
    // The comparison is purely textual, so the chosen path is made absolute and its dots are
    // resolved first: "/opt/x/../ocr" becomes "/opt/ocr" and then matches a program found directly
    // in "/opt/ocr". A path that cannot be made absolute counts as not holding it.
    const fs::path place = fs::absolute(chosen, error).lexically_normal();
    if (error) return false;
    return *found == place || *found == (place / TesseractOcr::ExeName).lexically_normal();
}

// The codes once each, in order of first appearance.
void AppendOnce(std::vector<std::string>& codes, const std::string& code) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
}

// The paths are taken by value and moved into the closure, so the pool thread works on its own
// copies whatever happens to the caller's.
QCoro::Task<std::string> AddLanguageFileAsync(fs::path file, fs::path modelFolder) {
    return RunOnPool([file = std::move(file), modelFolder = std::move(modelFolder)] {
        return TesseractOcr::AddLanguageFile(file, modelFolder);
    });
}

}  // namespace

OcrViewModel::OcrViewModel(OcrStore store, IDialogService& dialogs, int pageCount, int currentPage,
                           RunFunction run, QObject* parent)
    : DialogViewModel(parent),
      store_(std::move(store)),
      dialogs_(dialogs),
      pageCount_(pageCount),
      currentPage_(currentPage),
      run_(std::move(run)) {
    // The settings must be loaded before Refresh, which takes the program's path and the first
    // selection from them.
    settings_ = store_.Load();
    const auto* saved = std::find(std::begin(Resolutions), std::end(Resolutions), settings_.Dpi);
    // A saved resolution outside the offered ones falls back to index 1: 400 gives index 2, while
    // 250 gives 1 and so 300, which the next run then saves.
    resolutionIndex_ = saved == std::end(Resolutions) ? 1 : static_cast<int>(saved - std::begin(Resolutions));
    Refresh();
}

// A run still in flight is only asked to stop, not waited for. The listed options are QObject
// children and go with the model; deleting a retired one here also takes it off the child list, so
// it is not deleted twice.
OcrViewModel::~OcrViewModel() {
    if (stop_) stop_->request_stop();
    qDeleteAll(retired_);
}

// The closure shares ownership of the document, which therefore stays alive as long as the model
// keeps its run function.
OcrViewModel::RunFunction OcrViewModel::RunOn(std::shared_ptr<RemotePdfDocument> document) {
    return
        [document = std::move(document)](OcrRunRequest request, fs::path executable, fs::path modelFolder,
                                         std::function<void(std::int32_t)> progress, std::stop_token stop) {
            return PdfOcrRunner::RunAsync(document, std::move(executable), std::move(modelFolder),
                                          std::move(request), std::move(progress), std::move(stop));
        };
}

QList<FileFilter> OcrViewModel::ModelFilter() {
    return {FileFilter{QStringLiteral("Tesseract"), {QStringLiteral("*.traineddata")}}};
}

// --- observable properties ---

void OcrViewModel::SetLanguageFilter(const QString& value) {
    if (languageFilter_ == value) return;
    languageFilter_ = value;
    // The visible list is rebuilt before the signal, so a view reacting to the new filter text
    // already finds the matching rows.
    Filter();
    emit languageFilterChanged();
}

// Shows the folder that holds the program. A bare file name has an empty parent path, and then the
// name itself is shown.
QString OcrViewModel::EngineText() const {
    if (!executable_) return QStringLiteral("");
    const fs::path folder = executable_->parent_path();
    return Format("pdf.ocr.engine", FromPath(folder.empty() ? *executable_ : folder));
}

// Several properties are computed from the executable and have no change detection of their own,
// so each must be announced here, after the assignment. A new property that depends on it needs
// its signal added to this list.
void OcrViewModel::SetExecutable(std::optional<fs::path> value) {
    if (executable_ == value) return;
    executable_ = std::move(value);
    emit executableChanged();
    emit isMissingChanged();
    emit isFoundChanged();
    emit showOptionsChanged();
    emit showProblemChanged();
    emit engineTextChanged();
    emit problemChanged();
    emit hasProblemChanged();
    RaiseRecognizeCanExecute();
}

// Index 1 means the current page and 2 the typed range; any other value covers the whole document,
// as Pages reads it. The problem is announced too, because the range text is checked only at index
// 2.
void OcrViewModel::SetScopeIndex(int value) {
    if (scopeIndex_ == value) return;
    scopeIndex_ = value;
    emit scopeIndexChanged();
    emit isRangeChanged();
    emit problemChanged();
    emit hasProblemChanged();
    emit showProblemChanged();
    RaiseRecognizeCanExecute();
}

void OcrViewModel::SetRangeText(const QString& value) {
    if (rangeText_ == value) return;
    rangeText_ = value;
    emit rangeTextChanged();
    RaiseProblem();
}

// The index is stored unchecked; Recognize clamps it when it picks the resolution.
void OcrViewModel::SetResolutionIndex(int value) {
    if (resolutionIndex_ == value) return;
    resolutionIndex_ = value;
    emit resolutionIndexChanged();
}

void OcrViewModel::SetIncludePagesWithText(bool value) {
    if (includePagesWithText_ == value) return;
    includePagesWithText_ = value;
    emit includePagesWithTextChanged();
}

void OcrViewModel::SetIsRunning(bool value) {
    if (running_ == value) return;
    running_ = value;
    emit isRunningChanged();
    emit isSetupChanged();
    emit showOptionsChanged();
    emit showProblemChanged();
    RaiseRecognizeCanExecute();
}

void OcrViewModel::SetProgress(double value) {
    // NaN never equals itself, so without the second test setting NaN again would announce a
    // change each time.
    if (progress_ == value || (std::isnan(progress_) && std::isnan(value))) return;
    progress_ = value;
    emit progressChanged();
}

void OcrViewModel::SetProgressText(const QString& value) {
    if (progressText_ == value) return;
    progressText_ = value;
    emit progressTextChanged();
}

void OcrViewModel::SetError(const QString& value) {
    if (error_ == value) return;
    error_ = value;
    emit errorChanged();
    emit hasErrorChanged();
}

// The problem is worked out on each read and no old value is kept, so the signals go out even when
// the text turns out the same.
void OcrViewModel::RaiseProblem() {
    emit problemChanged();
    emit hasProblemChanged();
    emit showProblemChanged();
    RaiseRecognizeCanExecute();
}

void OcrViewModel::RaiseRecognizeCanExecute() {
    // The command is created on first request; until then there is no button state to update.
    if (recognizeCommand_) recognizeCommand_->RaiseCanExecuteChanged();
}

// --- computed values ---

std::vector<std::string> OcrViewModel::SelectedLanguages() const {
    std::vector<std::string> codes;
    // Codes come out in list order, not in the order of ticking, and the first is Tesseract's
    // primary language. With "eng" on top and "deu" ticked further down, the result is "eng",
    // "deu".
    for (QObject* item : languages_.Items()) {
        const auto* option = static_cast<const OcrLanguageOption*>(item);
        if (option->IsSelected()) codes.push_back(option->Code().toStdString());
    }
    return codes;
}

// The checks run from the most basic obstacle to the most specific, and the first that applies is
// the one shown. The range is parsed against the page count only when the range scope is chosen.
QString OcrViewModel::Problem() const {
    if (!executable_) return Text("pdf.ocr.missing.short");
    if (languages_.Count() == 0) return Text("pdf.ocr.noLanguages");
    const bool anySelected =
        std::any_of(languages_.Items().begin(), languages_.Items().end(),
                    [](QObject* item) { return static_cast<const OcrLanguageOption*>(item)->IsSelected(); });
    if (!anySelected) return Text("pdf.ocr.chooseLanguage");
    std::vector<std::int32_t> pages;
    if (scopeIndex_ == 2 && !pdfengine::PdfPageRange::TryParse(rangeText_.toStdString(), pageCount_, pages))
        return FormatNumbers("pdf.edit.rangeInvalid", pageCount_);
    return QStringLiteral("");
}

std::vector<std::int32_t> OcrViewModel::Pages() const {
    // The current page is 1-based and the result 0-based: page 5 gives index 4.
    if (scopeIndex_ == 1) return {currentPage_ - 1};
    std::vector<std::int32_t> pages;
    if (scopeIndex_ == 2 && pdfengine::PdfPageRange::TryParse(rangeText_.toStdString(), pageCount_, pages))
        return pages;
    // Reached for the whole document, and for a range that does not parse, whose leftovers are
    // dropped here. A run never gets that far with a bad range, since Problem blocks it.
    pages.clear();
    for (int page = 0; page < pageCount_; ++page) pages.push_back(page);
    return pages;
}

// --- commands ---

Command* OcrViewModel::CheckAgainCommand() {
    if (!checkAgainCommand_)
        checkAgainCommand_ = new Command([this](const QVariant&) { CheckAgain(); }, {}, this);
    return checkAgainCommand_;
}

AsyncCommand* OcrViewModel::ChooseTesseractCommand() {
    // Commands are created on demand with the model as parent. A null pointer therefore means the
    // command has never been started, which Idle relies on.
    if (!chooseTesseractCommand_)
        chooseTesseractCommand_ = new AsyncCommand([this](QVariant) { return ChooseTesseract(); }, {}, this);
    return chooseTesseractCommand_;
}

AsyncCommand* OcrViewModel::AddLanguageCommand() {
    if (!addLanguageCommand_)
        addLanguageCommand_ = new AsyncCommand([this](QVariant) { return AddLanguage(); }, {}, this);
    return addLanguageCommand_;
}

AsyncCommand* OcrViewModel::RecognizeCommand() {
    if (!recognizeCommand_)
        recognizeCommand_ = new AsyncCommand([this](QVariant) { return Recognize(); },
                                             [this](const QVariant&) { return CanRecognize(); }, this);
    return recognizeCommand_;
}

Command* OcrViewModel::CancelCommand() {
    if (!cancelCommand_) cancelCommand_ = new Command([this](const QVariant&) { Cancel(); }, {}, this);
    return cancelCommand_;
}

// --- behaviour ---

void OcrViewModel::Refresh() {
    // The executable comes first because the list of available languages below is asked for with
    // it.
    SetExecutable(OcrStore::Locate(settings_));

    // A list already on show passes on its ticks; an empty one, as at construction or after
    // AddLanguage has retired the options, takes the codes from the settings.
    std::vector<std::string> wanted = languages_.Count() > 0 ? SelectedLanguages() : settings_.Languages;
    // With nothing chosen, English and the interface language are preselected: a culture whose
    // code is "deu" gives "eng" and "deu", one with "eng" just that. A culture without a fitting
    // model preselects nothing.
    if (wanted.empty()) {
        const auto culture =
            OcrLanguageOption::CodeForCulture(QString::fromStdString(Localizer::Current()->CultureName()));
        if (culture) {
            wanted.push_back("eng");
            if (*culture != u"eng") wanted.push_back(culture->toStdString());
        }
    }

    // Must follow the reading of the ticks above, since it empties the list they are read from.
    RetireOptions();

    std::vector<OcrLanguageOption*> options;
    for (const std::string& code : TesseractOcr::AvailableLanguages(executable_, store_.ModelFolder())) {
        const QString text = QString::fromStdString(code);
        auto* option = new OcrLanguageOption(text, OcrLanguageOption::NameOf(text), this);
        // Selected before the signal is connected, so building the list does not raise the problem
        // once per option; the single call at the end covers them all. Later ticks raise the
        // problem but do not re-sort or re-filter the rows.
        option->SetIsSelected(std::find(wanted.begin(), wanted.end(), code) != wanted.end());
        connect(option, &OcrLanguageOption::isSelectedChanged, this, &OcrViewModel::RaiseProblem);
        options.push_back(option);
    }
    // Chosen languages first, then by name as the interface culture sorts.
    auto collator = CreateCollator(CultureLocale({}));
    // The sort is stable, so options with equal names keep the order in which the engine listed
    // them. Without a collator, names compare by plain QString order.
    std::stable_sort(options.begin(), options.end(), [&](OcrLanguageOption* a, OcrLanguageOption* b) {
        if (a->IsSelected() != b->IsSelected()) return a->IsSelected();
        if (!collator) return a->Name() < b->Name();
        UErrorCode status = U_ZERO_ERROR;
        return collator->compare(ToIcu(a->Name()), ToIcu(b->Name()), status) == UCOL_LESS;
    });
    QList<QObject*> items;
    items.reserve(static_cast<qsizetype>(options.size()));
    for (OcrLanguageOption* option : options) items.append(option);
    languages_.Reset(items);

    Filter();
    RaiseProblem();
}

void OcrViewModel::RetireOptions() {
    // This return also protects AddLanguage, which retires the options and then calls Refresh,
    // which retires again. Without it the second call would delete the options just retired while
    // the visible list still points to them.
    if (languages_.Count() == 0) return;
    // The options of the list before are deleted only at the next rebuild: views release removed rows when
    // they next lay out.
    qDeleteAll(retired_);
    retired_.clear();
    for (QObject* item : languages_.Items()) {
        // A view may still toggle a retired option; once disconnected, that no longer affects the
        // model.
        disconnect(item, nullptr, this, nullptr);
        retired_.append(static_cast<OcrLanguageOption*>(item));
    }
    languages_.Clear();
}

void OcrViewModel::Filter() {
    const QString filter = languageFilter_.trimmed();
    const TextMatcher matcher(filter, MatchStrength::Secondary);
    QList<QObject*> visible;
    for (QObject* item : languages_.Items()) {
        const auto* option = static_cast<const OcrLanguageOption*>(item);
        // A selected option stays visible whatever the filter says, so no choice is hidden. The
        // filter " DEU " is trimmed and finds the code "deu_frak" regardless of case.
        if (option->IsSelected() || filter.isEmpty() || matcher.FoundIn(option->Name()) ||
            option->Code().contains(filter, Qt::CaseInsensitive))
            visible.append(item);
    }
    visibleLanguages_.Reset(visible);
    // The count behind this property changes only in a rebuild, and Refresh announces it through
    // this call.
    emit hasManyLanguagesChanged();
}

void OcrViewModel::CheckAgain() {
    Refresh();
    SetError(executable_ ? QStringLiteral("") : Text("pdf.ocr.stillMissing"));
}

QCoro::Task<> OcrViewModel::ChooseTesseract() {
    auto picking = dialogs_.OpenFolderAsync(Text("pdf.ocr.chooseFolder"));
    const std::optional<QString> folder = co_await std::move(picking);
    if (!folder) co_return;
    const fs::path chosen = folder->toStdString();
    if (!HoldsTesseract(chosen)) {
        SetError(Text("pdf.ocr.notInFolder"));
        co_return;
    }
    // Cleared before saving, because the save may report an error of its own that clearing
    // afterwards would wipe out.
    SetError(QStringLiteral(""));
    settings_.TesseractPath = chosen.string();
    auto saving = SaveSettingsAsync();
    co_await std::move(saving);
    // Runs even when the save failed: the path is already in the settings in memory, so the
    // program is found for this showing of the dialog.
    Refresh();
}

QCoro::Task<> OcrViewModel::AddLanguage() {
    auto picking = dialogs_.OpenFilesAsync(Text("pdf.ocr.addLanguage"), true, ModelFilter());
    const QStringList files = co_await std::move(picking);
    std::vector<std::string> added;
    bool failed = false;
    for (const QString& file : files) {
        // The message is carried out of the handlers so that the different exception types share
        // one way of ending the loop.
        std::optional<QString> failure;
        try {
            auto adding = AddLanguageFileAsync(file.toStdString(), store_.ModelFolder());
            AppendOnce(added, co_await std::move(adding));
        } catch (const PdfException& e) {
            failure = QString::fromUtf8(e.what());
        } catch (const IOException& e) {
            failure = QString::fromUtf8(e.what());
        } catch (const UnauthorizedAccessException& e) {
            failure = QString::fromUtf8(e.what());
        } catch (const fs::filesystem_error& e) {
            failure = QString::fromUtf8(e.what());
        }
        // A failure ends the loop; the codes added before it stay chosen.
        if (failure) {
            SetError(*failure);
            failed = true;
            break;
        }
        // Merged after each file rather than after the loop, so a later failure cannot lose the
        // codes already added. Ticks "eng" plus the added "deu" give "eng", "deu"; a code already
        // ticked is not repeated. The settings change in memory only and reach the disk with the
        // next save.
        std::vector<std::string> languages = SelectedLanguages();
        for (const std::string& code : added) AppendOnce(languages, code);
        settings_.Languages = std::move(languages);
    }
    if (!failed) SetError(QStringLiteral(""));
    if (files.isEmpty()) co_return;
    // The selection comes back from the settings: the choices before plus the added codes.
    RetireOptions();
    Refresh();
}

QCoro::Task<> OcrViewModel::Recognize() {
    if (!executable_ || !CanRecognize()) co_return;
    // Copied because the member may be replaced while this coroutine is suspended.
    const fs::path executable = *executable_;
    settings_.Languages = SelectedLanguages();
    // The clamp keeps the index inside the table: -1 gives 200 and 7 gives 400.
    settings_.Dpi = Resolutions[std::clamp(resolutionIndex_, 0, 2)];
    auto saving = SaveSettingsAsync();
    co_await std::move(saving);

    OcrRunRequest request;
    request.Pages = Pages();
    request.Options = {settings_.Languages, settings_.Dpi, PageSegmentation};
    request.IncludePagesWithText = includePagesWithText_;
    // Counted now, because the request is moved into the run function below.
    const auto total = static_cast<std::int32_t>(request.Pages.size());

    SetError(QStringLiteral(""));
    SetProgress(0);
    SetProgressText(FormatNumbers("pdf.ocr.progress", 0, total));
    auto stop = std::make_shared<std::stop_source>();
    // Set before the running state is announced, so a Cancel arriving in response already finds a
    // run to stop.
    stop_ = stop;
    SetIsRunning(true);

    // Reports reach the model on its own thread, and only while this run is in flight.
    QPointer<OcrViewModel> self(this);
    std::function<void(std::int32_t)> progress = [self, stop, total](std::int32_t finished) {
        if (!self) return;
        if (QThread::currentThread() == self->thread()) {
            // Each run has its own stop source, so comparing the pointers tells whether a report
            // belongs to the current run. The queued call repeats the test, since the run may have
            // ended, or another begun, before it is delivered.
            if (self->stop_ == stop) self->ReportProgress(finished, total);
            return;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, stop, finished, total] {
                if (self && self->stop_ == stop) self->ReportProgress(finished, total);
            },
            Qt::QueuedConnection);
    };

    std::optional<QString> failure;
    try {
        auto running = run_(std::move(request), executable, store_.ModelFolder(), std::move(progress),
                            stop->get_token());
        OcrRunResult result = co_await std::move(running);
        // Stored before the close request, so whoever handles the closing can already read the
        // outcome.
        result_ = std::move(result);
        emit CloseRequested();
    } catch (const OperationCanceledException&) {
        // Cancelling is not an error: no message appears and the dialog returns to its options.
        result_.reset();
    } catch (const PdfException& e) {
        failure = QString::fromUtf8(e.what());
    } catch (const IOException& e) {  // PdfWorkerException among them
        failure = QString::fromUtf8(e.what());
    } catch (const UnauthorizedAccessException& e) {
        failure = QString::fromUtf8(e.what());
    } catch (const std::system_error& e) {  // a program that cannot be started, file-system failures
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        // An unexpected exception leaves the method here and skips the lines at the end, so the
        // running state and the stop source are reset before it goes on.
        result_.reset();
        SetIsRunning(false);
        stop_.reset();
        throw;
    }
    if (failure) {
        result_.reset();
        SetError(*failure);
    }
    SetIsRunning(false);
    // From here on late reports no longer match, and Cancel closes the window instead of stopping
    // a run.
    stop_.reset();
}

void OcrViewModel::ReportProgress(std::int32_t finished, std::int32_t total) {
    // An empty page list counts as complete, which avoids dividing by zero; 3 of 12 pages give
    // 0.25.
    SetProgress(total == 0 ? 1.0 : static_cast<double>(finished) / total);
    SetProgressText(FormatNumbers("pdf.ocr.progress", finished, total));
}

void OcrViewModel::Cancel() {
    // During a run the window stays open until the run has ended; repeated requests have no
    // further effect.
    if (stop_) {
        stop_->request_stop();
        return;
    }
    emit CloseRequested();
}

// The listed failures become the dialog's error text and are not passed on, so callers continue as
// if the save had worked.
QCoro::Task<> OcrViewModel::SaveSettingsAsync() {
    try {
        auto saving = store_.SaveAsync(settings_);
        co_await std::move(saving);
    } catch (const IOException& e) {
        SetError(QString::fromUtf8(e.what()));
    } catch (const UnauthorizedAccessException& e) {
        SetError(QString::fromUtf8(e.what()));
    } catch (const fs::filesystem_error& e) {
        SetError(QString::fromUtf8(e.what()));
    }
}

bool OcrViewModel::Idle() const {
    // The flag covers a run started by calling Recognize directly; the commands cover the time
    // around it, such as an open picker or a save.
    if (running_) return false;
    for (const AsyncCommand* command : {chooseTesseractCommand_, addLanguageCommand_, recognizeCommand_})
        if (command && command->IsRunning()) return false;
    return true;
}

void OcrViewModel::ReleaseWhenIdle() {
    // A second call does nothing, so the signals below are connected only once.
    if (releasing_) return;
    releasing_ = true;
    if (Idle()) {
        deleteLater();
        return;
    }
    // Every task of the model ends on the UI thread; deleting later lets the last one finish its frame.
    auto check = [this] {
        // Several of the watched signals can arrive after the model has become idle; the flag lets
        // just the first schedule the deletion.
        if (!Idle() || deleting_) return;
        deleting_ = true;
        deleteLater();
    };
    connect(this, &OcrViewModel::isRunningChanged, this, check);
    for (AsyncCommand* command : {chooseTesseractCommand_, addLanguageCommand_, recognizeCommand_})
        if (command) connect(command, &AsyncCommand::runningChanged, this, check);
}

}  // namespace vantle::pdfvantle
