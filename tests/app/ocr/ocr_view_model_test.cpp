// The OCR dialog's model over a real store in a temp folder, a scripted dialog service and a scripted run
// function: the resolution mapping, the languages preselected for the interface language, the problem rules,
// the pages, the language filter, cancelling before and during a run, failures in Error, choosing Tesseract's
// folder and adding model files.
#include "app/ocr/ocr_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <optional>

#include "app/ocr/ocr_test_support.h"
#include "common/errors.h"
#include "core/async.h"
#include "engine/pdf_exception.h"
#include "engine/worker/pdf_worker_client.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfError;
using pdfengine::PdfException;
using testing::ProductTexts;
using testing::ScriptedRun;
using testing::WriteFakeTesseract;
using testing::WriteModels;
using vantle::testing::FakeDialogService;
using vantle::testing::PumpUntil;
using vantle::testing::ReadFile;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

using Codes = std::vector<std::string>;

// Debian's model folder, which every installation's search includes.
const fs::path SystemModels = "/usr/share/tesseract-ocr/5/tessdata";

class OcrViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(SystemModels / "eng.traineddata")) << "tesseract-ocr-eng is not installed";
        WriteFakeTesseract(dir / "tess");
    }

    // Settings that point at the stand-in Tesseract: the languages are the store's models and Debian's.
    void SaveSettings(Codes languages = {}, std::int32_t dpi = 300) {
        WaitFor(store.SaveAsync({(dir / "tess").string(), std::move(languages), dpi}));
    }

    std::unique_ptr<OcrViewModel> Make(int pageCount = 10, int currentPage = 1) {
        return std::make_unique<OcrViewModel>(store, dialogs, pageCount, currentPage, run.Function());
    }

    static Codes Listed(const QObjectListModel& list) {
        Codes codes;
        for (QObject* item : list.Items())
            codes.push_back(static_cast<OcrLanguageOption*>(item)->Code().toStdString());
        return codes;
    }

    static void Select(OcrViewModel& model, const std::string& code, bool selected = true) {
        for (QObject* item : model.Languages()->Items()) {
            auto* option = static_cast<OcrLanguageOption*>(item);
            if (option->Code().toStdString() == code) option->SetIsSelected(selected);
        }
    }

    // Starts a recognition through the command and waits until the run function has it.
    void StartRun(OcrViewModel& model) {
        ASSERT_TRUE(model.RecognizeCommand()->CanExecute()) << model.Problem().toStdString();
        const auto before = run.Calls().size();
        model.RecognizeCommand()->Execute();
        ASSERT_TRUE(PumpUntil([&] { return run.Calls().size() > before && run.Waiting(); }));
        EXPECT_TRUE(model.IsRunning());
    }

    static void WaitUntilIdle(OcrViewModel& model) {
        ASSERT_TRUE(PumpUntil([&] { return !model.RecognizeCommand()->IsRunning(); }));
    }

    ProductTexts texts{"en"};
    TempDir dir;
    OcrStore store{dir / "ocr"};
    FakeDialogService dialogs;
    ScriptedRun run;
};

TEST_F(OcrViewModelTest, ASavedResolutionPicksItsEntryAndOthersBecomeStandard) {
    const std::pair<std::int32_t, int> cases[] = {{200, 0}, {300, 1}, {400, 2}, {250, 1}, {0, 1}, {-400, 1}};
    for (const auto& [saved, index] : cases) {
        SCOPED_TRACE(saved);
        SaveSettings({"eng"}, saved);
        EXPECT_EQ(Make()->ResolutionIndex(), index);
    }

    // The run clamps the index and saves the resolution it used.
    const std::pair<int, std::int32_t> runs[] = {{1, 300}, {-1, 200}, {7, 400}, {0, 200}};
    for (const auto& [index, dpi] : runs) {
        SCOPED_TRACE(index);
        SaveSettings({"eng"}, 250);
        auto model = Make();
        model->SetResolutionIndex(index);
        StartRun(*model);
        EXPECT_EQ(run.Calls().back().request.Options.Dpi, dpi);
        EXPECT_EQ(store.Load().Dpi, dpi);
        run.Finish();
        WaitUntilIdle(*model);
    }
}

TEST_F(OcrViewModelTest, WithNothingSavedTheInterfaceLanguageChoosesTheModels) {
    WriteModels(store.ModelFolder(), {"deu", "fra"});
    SaveSettings();
    {
        // English: eng alone, first in the list.
        auto model = Make();
        EXPECT_EQ(model->SelectedLanguages(), Codes{"eng"});
        EXPECT_EQ(Listed(*model->Languages()), (Codes{"eng", "fra", "deu"}));
        EXPECT_TRUE(model->Problem().isEmpty());
    }
    {
        // German: English and German, both first and in the order of their German names; a run saves
        // them in that order, so German ("Deutsch") becomes the primary language.
        ProductTexts german("de");
        auto model = Make();
        EXPECT_EQ(model->SelectedLanguages(), (Codes{"deu", "eng"}));
        EXPECT_EQ(Listed(*model->Languages()), (Codes{"deu", "eng", "fra"}));
        StartRun(*model);
        EXPECT_EQ(run.Calls().back().request.Options.Languages, (Codes{"deu", "eng"}));
        EXPECT_EQ(store.Load().Languages, (Codes{"deu", "eng"}));
        run.Finish();
        WaitUntilIdle(*model);
    }
    {
        // A culture without a model code: nothing chosen.
        SaveSettings();
        ProductTexts pseudo("qps-ploc");
        auto model = Make();
        EXPECT_TRUE(model->SelectedLanguages().empty());
        ProductTexts english("en");
        EXPECT_EQ(model->Problem(), QStringLiteral("Choose the languages of the text."));
        EXPECT_FALSE(model->RecognizeCommand()->CanExecute());
    }
}

TEST_F(OcrViewModelTest, OnlyInstalledCodesBecomeOptionsAndTheNextRunSavesWithoutTheOthers) {
    WriteModels(store.ModelFolder(), {"deu"});
    SaveSettings({"../x", "deu", "klingon", "eng"});
    auto model = Make();
    EXPECT_EQ(model->SelectedLanguages(), (Codes{"eng", "deu"}));
    StartRun(*model);
    // No saved code reaches the run or the settings unless it is installed.
    EXPECT_EQ(run.Calls().back().request.Options.Languages, (Codes{"eng", "deu"}));
    EXPECT_EQ(ReadFile(store.FilePath()), R"({"tesseractPath":")" + (dir / "tess").string() +
                                              R"(","languages":["eng","deu"],"dpi":300})");
    run.Finish();
    WaitUntilIdle(*model);
}

TEST_F(OcrViewModelTest, TheProblemLineFollowsTheRulesInOrderAndThePagesTheScope) {
    SaveSettings({"eng"});
    auto model = Make(12, 7);
    QSignalSpy problems(model.get(), &OcrViewModel::problemChanged);
    EXPECT_EQ(model->Problem(), QString());
    EXPECT_EQ(model->Pages().size(), 12u);
    EXPECT_EQ(model->Pages().front(), 0);

    model->SetScopeIndex(1);
    EXPECT_EQ(model->Pages(), (std::vector<std::int32_t>{6}));

    model->SetScopeIndex(2);
    EXPECT_TRUE(model->IsRange());
    const QString invalid = QStringLiteral("Enter pages like 1-3, 5, 8- (between 1 and 12).");
    for (const char* text : {"", "0", "13", "3-1", "1-3,,x"}) {
        SCOPED_TRACE(text);
        model->SetRangeText(QString::fromUtf8(text));
        EXPECT_EQ(model->Problem(), invalid);
        EXPECT_TRUE(model->ShowProblem());
        EXPECT_FALSE(model->RecognizeCommand()->CanExecute());
    }
    model->SetRangeText(QStringLiteral("8-, 2; 3"));
    EXPECT_TRUE(model->Problem().isEmpty());
    EXPECT_EQ(model->Pages(), (std::vector<std::int32_t>{1, 2, 7, 8, 9, 10, 11}));

    // Back to every page: no problem, and the range text stays.
    model->SetRangeText(QStringLiteral("0"));
    model->SetScopeIndex(0);
    EXPECT_TRUE(model->Problem().isEmpty());
    EXPECT_EQ(model->RangeText(), QStringLiteral("0"));
    EXPECT_EQ(model->Pages().size(), 12u);
    EXPECT_GT(problems.count(), 0);

    // Unticking the only language; ticking it again clears the problem.
    Select(*model, "eng", false);
    EXPECT_EQ(model->Problem(), QStringLiteral("Choose the languages of the text."));
    Select(*model, "eng");
    EXPECT_TRUE(model->Problem().isEmpty());

    // Without Tesseract the first rule wins.
    testing::NoTesseractOnPath noTesseract;
    WaitFor(store.SaveAsync({}));
    auto missing = Make();
    EXPECT_TRUE(missing->IsMissing());
    EXPECT_FALSE(missing->ShowOptions());
    EXPECT_FALSE(missing->ShowProblem());
    EXPECT_EQ(missing->Problem(), QStringLiteral("Tesseract is needed first."));
    EXPECT_EQ(missing->EngineText(), QString());
    // Check again finds nothing still.
    missing->CheckAgainCommand()->Execute();
    EXPECT_TRUE(missing->Error().startsWith(QStringLiteral("Tesseract is still not found.")));
    EXPECT_FALSE(missing->RecognizeCommand()->CanExecute());
}

TEST_F(OcrViewModelTest, ThirteenLanguagesShowTheFilterWhichKeepsTheChosenOnes) {
    WriteModels(store.ModelFolder(),
                {"fra", "spa", "ita", "por", "nld", "swe", "fin", "dan", "pol", "ces", "tur"});
    SaveSettings({"ces"});
    {
        auto model = Make();
        EXPECT_EQ(model->Languages()->Count(), 12);
        EXPECT_FALSE(model->HasManyLanguages());
    }
    WriteModels(store.ModelFolder(), {"ell"});
    auto model = Make();
    EXPECT_EQ(model->Languages()->Count(), 13);
    EXPECT_TRUE(model->HasManyLanguages());
    EXPECT_EQ(model->VisibleLanguages()->Count(), 13);
    EXPECT_EQ(model->EngineText(), QString::fromStdString("Tesseract: " + (dir / "tess").string()));

    // By name in the interface language, trimmed and ignoring case; the chosen Czech stays.
    model->SetLanguageFilter(QStringLiteral("  SPAN "));
    EXPECT_EQ(Listed(*model->VisibleLanguages()), (Codes{"ces", "spa"}));
    // By code in any letter case.
    model->SetLanguageFilter(QStringLiteral("NLD"));
    EXPECT_EQ(Listed(*model->VisibleLanguages()), (Codes{"ces", "nld"}));
    // A tick does not filter again; the next filter keeps the newly chosen one.
    Select(*model, "nld");
    model->SetLanguageFilter(QStringLiteral("greek"));
    EXPECT_EQ(Listed(*model->VisibleLanguages()), (Codes{"ces", "nld", "ell"}));
    model->SetLanguageFilter(QString());
    EXPECT_EQ(model->VisibleLanguages()->Count(), 13);
}

TEST_F(OcrViewModelTest, CancelClosesWithoutARunAndStopsARunWithoutClosing) {
    SaveSettings({"eng"});
    auto model = Make();
    QSignalSpy closes(model.get(), &DialogViewModel::CloseRequested);
    model->CancelCommand()->Execute();
    EXPECT_EQ(closes.count(), 1);
    EXPECT_FALSE(model->Result().has_value());
    EXPECT_TRUE(run.Calls().empty());

    StartRun(*model);
    EXPECT_TRUE(model->IsRunning());
    EXPECT_FALSE(model->ShowOptions());
    EXPECT_FALSE(model->RecognizeCommand()->CanExecute());
    model->CancelCommand()->Execute();
    EXPECT_TRUE(run.Calls().back().stop.stop_requested());
    WaitUntilIdle(*model);
    EXPECT_EQ(closes.count(), 1);
    EXPECT_FALSE(model->IsRunning());
    EXPECT_TRUE(model->ShowOptions());
    EXPECT_FALSE(model->Result().has_value());
    EXPECT_TRUE(model->Error().isEmpty());
    EXPECT_TRUE(model->RecognizeCommand()->CanExecute());
}

TEST_F(OcrViewModelTest, ARunReportsProgressKeepsItsResultAndAsksToClose) {
    WriteModels(store.ModelFolder(), {"deu"});
    SaveSettings({"eng"});
    auto model = Make(4, 1);
    model->SetIncludePagesWithText(true);
    QSignalSpy closes(model.get(), &DialogViewModel::CloseRequested);
    StartRun(*model);
    const auto& call = run.Calls().back();
    EXPECT_EQ(call.request.Pages, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(call.request.Options, (pdfengine::OcrOptions{{"eng"}, 300, 3}));
    EXPECT_TRUE(call.request.IncludePagesWithText);
    EXPECT_EQ(call.executable, dir / "tess" / "tesseract");
    EXPECT_EQ(call.modelFolder, store.ModelFolder());
    EXPECT_EQ(model->ProgressText(), QStringLiteral("Recognizing text… 0 of 4 pages"));
    EXPECT_EQ(model->Progress(), 0);

    call.progress(3);
    EXPECT_DOUBLE_EQ(model->Progress(), 0.75);
    EXPECT_EQ(model->ProgressText(), QStringLiteral("Recognizing text… 3 of 4 pages"));

    OcrRunResult result;
    result.SkippedWithText = {2};
    run.Finish(result);
    WaitUntilIdle(*model);
    EXPECT_EQ(closes.count(), 1);
    ASSERT_TRUE(model->Result().has_value());
    EXPECT_EQ(*model->Result(), result);
    EXPECT_FALSE(model->IsRunning());
}

TEST_F(OcrViewModelTest, FailuresOfTheRunShowTheirMessageAndRecognitionCanStartAgain) {
    SaveSettings({"eng"});
    auto model = Make();
    QSignalSpy closes(model.get(), &DialogViewModel::CloseRequested);
    const std::vector<std::exception_ptr> failures = {
        std::make_exception_ptr(
            PdfException(PdfError::Unknown, "Tesseract could not read page 1: bad model.")),
        std::make_exception_ptr(pdfengine::PdfWorkerException("The PDF worker stopped unexpectedly.")),
        std::make_exception_ptr(UnauthorizedAccessException("Access to the model folder was denied.")),
        std::make_exception_ptr(
            std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "tesseract")),
    };
    for (const auto& failure : failures) {
        StartRun(*model);
        run.Fail(failure);
        WaitUntilIdle(*model);
        EXPECT_FALSE(model->IsRunning());
        EXPECT_FALSE(model->Result().has_value());
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            EXPECT_EQ(model->Error().toStdString(), e.what());
        }
        EXPECT_TRUE(model->HasError());
    }
    EXPECT_EQ(closes.count(), 0);
    // The next run clears the message as it starts.
    StartRun(*model);
    EXPECT_FALSE(model->HasError());
    run.Finish();
    WaitUntilIdle(*model);
    EXPECT_EQ(closes.count(), 1);
}

TEST_F(OcrViewModelTest, AChosenFolderCountsOnlyWhenItHoldsTesseract) {
    testing::NoTesseractOnPath noTesseract;
    auto model = Make();
    ASSERT_TRUE(model->IsMissing());

    // A folder without the program: refused, and nothing is written.
    fs::create_directories(dir / "other");
    dialogs.folderToChoose = QString::fromStdString((dir / "other").string());
    WaitFor(model->ChooseTesseractCommand()->ExecuteAsync());
    EXPECT_EQ(dialogs.lastTitle, QStringLiteral("Choose the Tesseract folder…"));
    EXPECT_EQ(model->Error(), QStringLiteral("That folder has no tesseract program."));
    EXPECT_FALSE(fs::exists(store.FilePath()));
    EXPECT_TRUE(model->IsMissing());

    // No folder chosen: nothing changes.
    dialogs.folderToChoose.reset();
    WaitFor(model->ChooseTesseractCommand()->ExecuteAsync());
    EXPECT_FALSE(fs::exists(store.FilePath()));

    // The folder with the program: saved as chosen (the folder, not the program), found, the error gone.
    dialogs.folderToChoose = QString::fromStdString((dir / "tess").string());
    WaitFor(model->ChooseTesseractCommand()->ExecuteAsync());
    EXPECT_TRUE(model->IsFound());
    EXPECT_TRUE(model->Error().isEmpty());
    EXPECT_EQ(store.Load().TesseractPath, (dir / "tess").string());
    EXPECT_EQ(Listed(*model->Languages()), Codes{"eng"});
}

TEST_F(OcrViewModelTest, AChosenFolderWithoutTesseractIsRefusedEvenWhenTheSearchPathHasIt) {
    ASSERT_TRUE(OcrStore::Locate({}).has_value()) << "the search path has no tesseract";
    auto model = Make();
    fs::create_directories(dir / "other");
    dialogs.folderToChoose = QString::fromStdString((dir / "other").string());
    WaitFor(model->ChooseTesseractCommand()->ExecuteAsync());
    EXPECT_EQ(model->Error(), QStringLiteral("That folder has no tesseract program."));
    EXPECT_FALSE(fs::exists(store.FilePath()));
}

TEST_F(OcrViewModelTest, AddedModelsAreInstalledAndChosenUntilAFileThatIsNoModel) {
    SaveSettings({"eng"});
    auto model = Make();
    WriteModels(dir / "picked", {"deu", "fra"});
    WriteFile(dir / "picked" / "notes.txt", "not a model");
    dialogs.filesToOpen = {QString::fromStdString((dir / "picked" / "deu.traineddata").string()),
                           QString::fromStdString((dir / "picked" / "fra.traineddata").string())};
    WaitFor(model->AddLanguageCommand()->ExecuteAsync());
    EXPECT_EQ(dialogs.lastTitle, QStringLiteral("Add a language…"));
    EXPECT_EQ(dialogs.lastFilters, OcrViewModel::ModelFilter());
    EXPECT_TRUE(fs::exists(store.ModelFolder() / "deu.traineddata"));
    EXPECT_TRUE(fs::exists(store.ModelFolder() / "fra.traineddata"));
    EXPECT_EQ(model->SelectedLanguages(), (Codes{"eng", "fra", "deu"}));
    EXPECT_TRUE(model->Error().isEmpty());
    // Adding saves nothing: the choice is saved with the next run.
    EXPECT_EQ(store.Load().Languages, Codes{"eng"});

    // A model, then a file that is none, then another model: the first stays, the last is not reached.
    Select(*model, "fra", false);
    WriteModels(dir / "picked", {"ita", "spa"});
    dialogs.filesToOpen = {QString::fromStdString((dir / "picked" / "ita.traineddata").string()),
                           QString::fromStdString((dir / "picked" / "notes.txt").string()),
                           QString::fromStdString((dir / "picked" / "spa.traineddata").string())};
    WaitFor(model->AddLanguageCommand()->ExecuteAsync());
    EXPECT_EQ(model->Error(),
              QStringLiteral("Choose a Tesseract language file (for example deu.traineddata)."));
    EXPECT_TRUE(fs::exists(store.ModelFolder() / "ita.traineddata"));
    EXPECT_FALSE(fs::exists(store.ModelFolder() / "spa.traineddata"));
    EXPECT_EQ(model->SelectedLanguages(), (Codes{"eng", "deu", "ita"}));
    EXPECT_EQ(Listed(*model->Languages()), (Codes{"eng", "deu", "ita", "fra"}));
}

TEST_F(OcrViewModelTest, ReleasedDuringARunTheModelLivesUntilTheRunHasEnded) {
    SaveSettings({"eng"});
    auto model = Make();
    StartRun(*model);
    run.HoldStops(true);
    // The close's cancel: the run goes on to its next cancellation point, ends, writes the model, and only
    // then the model goes.
    model->CancelCommand()->Execute();
    EXPECT_TRUE(testing::ReleasedOnlyOnceTheRunHasEnded(std::move(model), run));
}

}  // namespace
}  // namespace vantle::pdfvantle
