// The model of the text recognition dialog: it finds Tesseract or helps the user point at it, lists the
// installed language models for choosing and adds model files, collects the pages, the resolution and whether
// pages that already carry text are recognized too, then runs the recognition through the function its
// creator handed it, with progress and cancelling, and keeps the outcome in Result for its creator. It never
// changes the document.
//
// One model serves one showing of the dialog. A close during a run only asks the run to stop, and the run
// still writes to the model when it ends: whoever owns the model releases it with ReleaseWhenIdle, not when
// the window closes.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/ocr/ocr_language_option.h"
#include "app/ocr/ocr_store.h"
#include "app/ocr/pdf_ocr_runner_async.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle::pdfvantle {

class OcrViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The OCR dialog's model comes from the reader.")
    Q_PROPERTY(int pageCount READ PageCount CONSTANT)
    Q_PROPERTY(int currentPage READ CurrentPage CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* languages READ Languages CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* visibleLanguages READ VisibleLanguages CONSTANT)
    Q_PROPERTY(
        QString languageFilter READ LanguageFilter WRITE SetLanguageFilter NOTIFY languageFilterChanged)
    Q_PROPERTY(bool hasManyLanguages READ HasManyLanguages NOTIFY hasManyLanguagesChanged)
    Q_PROPERTY(bool isMissing READ IsMissing NOTIFY isMissingChanged)
    Q_PROPERTY(bool isFound READ IsFound NOTIFY isFoundChanged)
    Q_PROPERTY(QString engineText READ EngineText NOTIFY engineTextChanged)
    Q_PROPERTY(int scopeIndex READ ScopeIndex WRITE SetScopeIndex NOTIFY scopeIndexChanged)
    Q_PROPERTY(QString rangeText READ RangeText WRITE SetRangeText NOTIFY rangeTextChanged)
    Q_PROPERTY(bool isRange READ IsRange NOTIFY isRangeChanged)
    Q_PROPERTY(
        int resolutionIndex READ ResolutionIndex WRITE SetResolutionIndex NOTIFY resolutionIndexChanged)
    Q_PROPERTY(bool includePagesWithText READ IncludePagesWithText WRITE SetIncludePagesWithText NOTIFY
                   includePagesWithTextChanged)
    Q_PROPERTY(bool isRunning READ IsRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isSetup READ IsSetup NOTIFY isSetupChanged)
    Q_PROPERTY(bool showOptions READ ShowOptions NOTIFY showOptionsChanged)
    Q_PROPERTY(bool showProblem READ ShowProblem NOTIFY showProblemChanged)
    Q_PROPERTY(double progress READ Progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ ProgressText NOTIFY progressTextChanged)
    Q_PROPERTY(QString error READ Error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ HasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString problem READ Problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ HasProblem NOTIFY hasProblemChanged)
    Q_PROPERTY(vantle::Command* checkAgainCommand READ CheckAgainCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* chooseTesseractCommand READ ChooseTesseractCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* addLanguageCommand READ AddLanguageCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* recognizeCommand READ RecognizeCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    // Recognizes the request's pages with the Tesseract executable and the model folder, reporting the count
    // of finished pages after each page; ends with OperationCanceledException once the token is signalled.
    using RunFunction = std::function<QCoro::Task<OcrRunResult>(
        OcrRunRequest request, std::filesystem::path executable, std::filesystem::path modelFolder,
        std::function<void(std::int32_t)> progress, std::stop_token stop)>;

    // The resolutions offered, in the order of ResolutionIndex.
    static constexpr std::int32_t Resolutions[] = {200, 300, 400};
    // Tesseract's page segmentation mode for every run: automatic, without orientation detection.
    static constexpr std::int32_t PageSegmentation = 3;

    // Loads the settings once and looks for Tesseract and the languages. currentPage is 1-based.
    OcrViewModel(OcrStore store, IDialogService& dialogs, int pageCount, int currentPage, RunFunction run,
                 QObject* parent = nullptr);
    ~OcrViewModel() override;

    // The run function of a document open in the worker: PdfOcrRunner::RunAsync.
    static RunFunction RunOn(std::shared_ptr<RemotePdfDocument> document);
    // The one filter of the add-language picker: "Tesseract", "*.traineddata".
    static QList<FileFilter> ModelFilter();

    int PageCount() const { return pageCount_; }
    int CurrentPage() const { return currentPage_; }
    QObjectListModel* Languages() { return &languages_; }
    QObjectListModel* VisibleLanguages() { return &visibleLanguages_; }
    const QString& LanguageFilter() const { return languageFilter_; }
    void SetLanguageFilter(const QString& value);
    // More than 12 installed languages: the window shows the filter box.
    bool HasManyLanguages() const { return languages_.Count() > 12; }
    const std::optional<std::filesystem::path>& Executable() const { return executable_; }
    bool IsMissing() const { return !executable_.has_value(); }
    bool IsFound() const { return executable_.has_value(); }
    QString EngineText() const;
    int ScopeIndex() const { return scopeIndex_; }
    void SetScopeIndex(int value);
    const QString& RangeText() const { return rangeText_; }
    void SetRangeText(const QString& value);
    bool IsRange() const { return scopeIndex_ == 2; }
    int ResolutionIndex() const { return resolutionIndex_; }
    void SetResolutionIndex(int value);
    bool IncludePagesWithText() const { return includePagesWithText_; }
    void SetIncludePagesWithText(bool value);
    bool IsRunning() const { return running_; }
    bool IsSetup() const { return !running_; }
    bool ShowOptions() const { return IsFound() && !running_; }
    bool ShowProblem() const { return HasProblem() && ShowOptions(); }
    double Progress() const { return progress_; }
    const QString& ProgressText() const { return progressText_; }
    const QString& Error() const { return error_; }
    bool HasError() const { return !error_.isEmpty(); }
    // The outcome of the successful run; none until then. Never announced.
    const std::optional<OcrRunResult>& Result() const { return result_; }
    void SetResult(std::optional<OcrRunResult> result) { result_ = std::move(result); }
    // The codes of the selected options, in the order of Languages.
    std::vector<std::string> SelectedLanguages() const;
    // Why recognition cannot start, in the interface language; empty when it can.
    QString Problem() const;
    bool HasProblem() const { return !Problem().isEmpty(); }
    // The 0-based pages a run covers.
    std::vector<std::int32_t> Pages() const;

    Command* CheckAgainCommand();
    AsyncCommand* ChooseTesseractCommand();
    AsyncCommand* AddLanguageCommand();
    AsyncCommand* RecognizeCommand();
    Command* CancelCommand();

    // Finds Tesseract and rebuilds the language list, keeping the choices made in the dialog.
    void Refresh();
    // Rebuilds VisibleLanguages from the filter: every selected option, and the others whose name (in the
    // interface culture, ignoring case) or code (ignoring case) holds the trimmed filter text.
    void Filter();
    void RaiseProblem();
    void CheckAgain();
    QCoro::Task<> ChooseTesseract();
    QCoro::Task<> AddLanguage();
    bool CanRecognize() const { return !running_ && Problem().isEmpty(); }
    QCoro::Task<> Recognize();
    // Stops the run in flight, or asks the window to close when none runs.
    void Cancel();
    QCoro::Task<> SaveSettingsAsync();

    // Deletes the model (later, on the event loop) once no recognition and no other command of it is in
    // flight; at once when none is.
    void ReleaseWhenIdle();

signals:
    void languageFilterChanged();
    void hasManyLanguagesChanged();
    void executableChanged();
    void isMissingChanged();
    void isFoundChanged();
    void engineTextChanged();
    void scopeIndexChanged();
    void rangeTextChanged();
    void isRangeChanged();
    void resolutionIndexChanged();
    void includePagesWithTextChanged();
    void isRunningChanged();
    void isSetupChanged();
    void showOptionsChanged();
    void showProblemChanged();
    void progressChanged();
    void progressTextChanged();
    void errorChanged();
    void hasErrorChanged();
    void problemChanged();
    void hasProblemChanged();

private:
    void SetExecutable(std::optional<std::filesystem::path> value);
    void SetIsRunning(bool value);
    void SetProgress(double value);
    void SetProgressText(const QString& value);
    void SetError(const QString& value);
    void ReportProgress(std::int32_t finished, std::int32_t total);
    void RaiseRecognizeCanExecute();
    // Empties Languages, keeping its options alive until the next rebuild.
    void RetireOptions();
    bool Idle() const;

    OcrStore store_;
    OcrSettings settings_;
    IDialogService& dialogs_;
    int pageCount_;
    int currentPage_;
    RunFunction run_;
    // Present only while a run is in flight.
    std::shared_ptr<std::stop_source> stop_;

    QObjectListModel languages_;
    QObjectListModel visibleLanguages_;
    // The options of the list before the last rebuild: views may still read them until they lay out again.
    QList<OcrLanguageOption*> retired_;
    QString languageFilter_ = QStringLiteral("");
    std::optional<std::filesystem::path> executable_;
    int scopeIndex_ = 0;
    QString rangeText_ = QStringLiteral("");
    int resolutionIndex_ = 1;
    bool includePagesWithText_ = false;
    bool running_ = false;
    double progress_ = 0;
    QString progressText_ = QStringLiteral("");
    QString error_ = QStringLiteral("");
    std::optional<OcrRunResult> result_;
    bool releasing_ = false;
    bool deleting_ = false;

    Command* checkAgainCommand_ = nullptr;
    AsyncCommand* chooseTesseractCommand_ = nullptr;
    AsyncCommand* addLanguageCommand_ = nullptr;
    AsyncCommand* recognizeCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
