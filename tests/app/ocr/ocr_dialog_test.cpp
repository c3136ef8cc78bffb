// The OCR dialog's window over its real model, offscreen and without any QML warning: the Vantle style, the
// body for each state of the model, Escape and the title bar's close with and without a run in flight, the
// model's release after a close during a run, the language filter from 13 languages on, the range box, and
// the download button's address. With FOLVARY_OCR_SHOTS naming a folder, the states are also written there as
// PNGs in the light and the dark theme, for review (run under Xvfb for the real window system).
#include "app/dialog_window_test.h"
#include "app/ocr/ocr_dialog.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "app/ocr/ocr_test_support.h"
#include "common/errors.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "support/temp_dir.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"

Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vantle_PdfVantlePlugin)

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using testing::NoTesseractOnPath;
using testing::ProductTexts;
using testing::ScriptedRun;
using testing::WriteFakeTesseract;
using testing::WriteModels;
using vantle::testing::FakeDialogService;
using vantle::testing::PumpUntil;
using vantle::testing::TempDir;

class OcrDialogTest : public vantle::testing::DialogWindowTest {
protected:
    void SetUp() override {
        DialogWindowTest::SetUp();
        if (IsSkipped()) return;
        WriteFakeTesseract(dir_ / "tess");
    }
    void TearDown() override {
        dialog_.reset();
        model_.reset();
        DialogWindowTest::TearDown();
    }

    static void UseTheme(ThemePreference theme) {
        AppSettings settings;
        settings.Theme = theme;
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
    }

    // The model and its window over settings that point at the stand-in Tesseract with these models.
    void Open(std::vector<std::string> models, std::vector<std::string> chosen, bool found = true) {
        WriteModels(store_.ModelFolder(), models);
        WaitFor(store_.SaveAsync({found ? (dir_ / "tess").string() : "", chosen, 300}));
        model_ = std::make_unique<OcrViewModel>(store_, dialogs_, 5, 1, run_.Function());
        dialog_ = std::make_unique<OcrDialog>(model_.get(), owner_);
        dialog_->SetLauncher([this](const QUrl& address) {
            opened_.append(address);
            return true;
        });
    }

    // Shows the window modally over the owner, as the reader does.
    void Show() { DialogWindowTest::Show(*dialog_); }

    void StartRun() {
        ASSERT_TRUE(model_->RecognizeCommand()->CanExecute()) << model_->Problem().toStdString();
        model_->RecognizeCommand()->Execute();
        ASSERT_TRUE(PumpUntil([&] { return run_.Waiting(); }));
        Settle();
    }

    // Writes the window to the review folder, when one is named.
    void Shot(const char* name) {
        const QByteArray folder = qgetenv("FOLVARY_OCR_SHOTS");
        if (folder.isEmpty()) return;
        Settle();
        const QImage image = dialog_->Window()->grabWindow();
        EXPECT_TRUE(
            image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + ".png"));
    }

    ProductTexts texts_{"en"};
    TempDir dir_;
    OcrStore store_{dir_ / "ocr"};
    FakeDialogService dialogs_;
    ScriptedRun run_;
    std::unique_ptr<OcrViewModel> model_;
    std::unique_ptr<OcrDialog> dialog_;
    QList<QUrl> opened_;
};

TEST_F(OcrDialogTest, TheBodyFollowsTheModelsState) {
    {
        NoTesseractOnPath noTesseract;
        Open({}, {"eng"}, false);
    }
    Show();
    QQuickWindow* window = dialog_->Window();
    // The Vantle style draws the buttons; the window keeps its width and takes its content's height.
    EXPECT_TRUE(Item("cancelButton")->property("background").value<QObject*>()->inherits("vantle::VBox"));
    // The header's icon keeps its own size in the middle of its badge.
    EXPECT_EQ(Item("headerIcon")->size(), QSizeF(20, 20));
    EXPECT_EQ(window->width(), 600);
    EXPECT_EQ(window->title(), QStringLiteral("Recognize text (OCR)"));
    EXPECT_EQ(window->maximumHeight(), window->height());

    // Missing: the callout only.
    ASSERT_TRUE(model_->IsMissing());
    EXPECT_TRUE(Shown("missingCallout"));
    EXPECT_FALSE(Shown("options"));
    EXPECT_FALSE(Shown("runningPanel"));
    EXPECT_FALSE(Shown("problemLine"));
    EXPECT_FALSE(Shown("errorLine"));
    EXPECT_TRUE(Shown("footer"));
    const int missingHeight = window->height();

    // Check again without Tesseract: the error line shows in the missing state too.
    {
        NoTesseractOnPath noTesseract;
        QTest::mouseClick(window, Qt::LeftButton, {},
                          Item("checkAgainButton")->mapToScene({10, 10}).toPoint());
    }
    Settle();
    EXPECT_TRUE(Shown("errorLine"));
    EXPECT_TRUE(Shown("missingCallout"));

    // Found (the folder chosen): the options, and the problem line while there is a problem.
    dialogs_.folderToChoose = QString::fromStdString((dir_ / "tess").string());
    WaitFor(model_->ChooseTesseractCommand()->ExecuteAsync());
    Settle();
    EXPECT_FALSE(Shown("missingCallout"));
    EXPECT_TRUE(Shown("options"));
    EXPECT_FALSE(Shown("runningPanel"));
    EXPECT_FALSE(Shown("errorLine"));
    EXPECT_TRUE(Shown("engineLine"));
    EXPECT_FALSE(Shown("problemLine"));
    EXPECT_NE(window->height(), missingHeight);
    model_->SetScopeIndex(2);
    Settle();
    EXPECT_TRUE(Shown("rangeBox"));
    EXPECT_TRUE(Shown("problemLine"));
    EXPECT_EQ(Item("problemLine")->property("text").toString(),
              QStringLiteral("Enter pages like 1-3, 5, 8- (between 1 and 5)."));
    EXPECT_FALSE(Item("recognizeButton")->isEnabled());
    model_->SetScopeIndex(1);
    Settle();
    EXPECT_FALSE(Shown("rangeBox"));
    EXPECT_FALSE(Shown("problemLine"));
    EXPECT_TRUE(Item("recognizeButton")->isEnabled());

    // Running: the progress panel only.
    StartRun();
    EXPECT_FALSE(Shown("missingCallout"));
    EXPECT_FALSE(Shown("options"));
    EXPECT_TRUE(Shown("runningPanel"));
    EXPECT_FALSE(Shown("problemLine"));
    EXPECT_EQ(Item("progressText")->property("text").toString(),
              QStringLiteral("Recognizing text… 0 of 1 pages"));
    run_.Calls().back().progress(1);
    Settle();
    EXPECT_DOUBLE_EQ(Item("progressBar")->property("value").toDouble(), 1.0);
    run_.Fail(
        std::make_exception_ptr(pdfengine::PdfException(pdfengine::PdfError::Unknown, "Broken model.")));
    ASSERT_TRUE(PumpUntil([&] { return !model_->IsRunning(); }));
    Settle();
    EXPECT_TRUE(Shown("options"));
    EXPECT_TRUE(Shown("errorLine"));
    EXPECT_EQ(Item("errorLine")->property("text").toString(), QStringLiteral("Broken model."));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(OcrDialogTest, EachThemeDrawsTheMissingSetupAndRunningStates) {
    const std::vector<std::string> models = {"deu", "fra", "spa", "ita", "por", "nld", "swe",
                                             "fin", "dan", "pol", "ces", "tur", "ell", "deu_frak"};
    for (const auto& [theme, name] :
         {std::pair{ThemePreference::Light, "light"}, {ThemePreference::Dark, "dark"}}) {
        SCOPED_TRACE(name);
        UseTheme(theme);
        {
            NoTesseractOnPath noTesseract;
            Open(models, {"eng", "deu"}, false);
        }
        Show();
        const QColor canvas = dialog_->Window()->grabWindow().pixelColor(5, 5);
        // The window takes the theme's background.
        EXPECT_EQ(canvas.lightness() > 128, theme == ThemePreference::Light) << canvas.name().toStdString();
        Shot((std::string("ocr-missing-") + name).c_str());

        dialogs_.folderToChoose = QString::fromStdString((dir_ / "tess").string());
        WaitFor(model_->ChooseTesseractCommand()->ExecuteAsync());
        EXPECT_TRUE(Shown("languageFilter"));
        Shot((std::string("ocr-setup-") + name).c_str());

        model_->SetScopeIndex(2);
        model_->SetRangeText(QStringLiteral("1-3, 9"));
        Shot((std::string("ocr-problem-") + name).c_str());

        model_->SetScopeIndex(0);
        StartRun();
        run_.Calls().back().progress(2);
        Shot((std::string("ocr-running-") + name).c_str());
        model_->CancelCommand()->Execute();
        ASSERT_TRUE(PumpUntil([&] { return !model_->RecognizeCommand()->IsRunning(); }));
        dialog_.reset();
        model_.reset();
        fs::remove(store_.FilePath());
    }
    UseTheme(ThemePreference::Light);
}

TEST_F(OcrDialogTest, EscapeClosesWithoutARunAndCancelsARun) {
    Open({}, {"eng"});
    Show();
    QQuickWindow* window = dialog_->Window();
    QSignalSpy closes(model_.get(), &DialogViewModel::CloseRequested);

    StartRun();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(run_.Calls().back().stop.stop_requested());
    ASSERT_TRUE(PumpUntil([&] { return !model_->RecognizeCommand()->IsRunning(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closes.count(), 0);
    EXPECT_FALSE(model_->Result().has_value());

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(run_.Calls().size(), 1u);
    EXPECT_FALSE(model_->Result().has_value());
}

TEST_F(OcrDialogTest, ATitleBarCloseCancelsARunOnceAndClosesAndTheModelGoesWhenTheRunHasEnded) {
    Open({}, {"eng"});
    Show();
    QQuickWindow* window = dialog_->Window();
    QSignalSpy closes(model_.get(), &DialogViewModel::CloseRequested);
    QSignalSpy closing(dialog_.get(), &DialogWindow::Closing);

    // Nothing runs: the close executes nothing.
    window->close();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(closes.count(), 0);
    EXPECT_TRUE(run_.Calls().empty());

    Show();
    StartRun();
    run_.HoldStops(true);
    window->close();
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closing.count(), 2);
    EXPECT_TRUE(run_.Calls().back().stop.stop_requested());
    // The cancel ran while the run was in flight: it did not ask to close again.
    EXPECT_EQ(closes.count(), 0);

    // The owner lets the window go at once and the model once the run has ended; the run still writes it.
    dialog_.reset();
    EXPECT_TRUE(testing::ReleasedOnlyOnceTheRunHasEnded(std::move(model_), run_));
}

TEST_F(OcrDialogTest, ACompletedRunClosesTheWindowAndKeepsItsResult) {
    Open({}, {"eng"});
    Show();
    StartRun();
    OcrRunResult result;
    result.SkippedWithText = {0};
    run_.Finish(result);
    EXPECT_TRUE(Closed());
    ASSERT_TRUE(PumpUntil([&] { return !model_->RecognizeCommand()->IsRunning(); }));
    ASSERT_TRUE(model_->Result().has_value());
    EXPECT_EQ(*model_->Result(), result);
}

TEST_F(OcrDialogTest, FromThirteenLanguagesTheFilterShowsAndTheListScrollsOnlyDown) {
    Open({"fra", "spa", "ita", "por", "nld", "swe", "fin", "dan", "pol", "ces", "tur"}, {"eng"});
    Show();
    EXPECT_EQ(model_->Languages()->Count(), 12);
    EXPECT_FALSE(Shown("languageFilter"));
    EXPECT_EQ(FindItems(dialog_->Window()->contentItem(), QStringLiteral("languageBox")).size(), 12);

    dialog_.reset();
    model_.reset();
    Open({"ell"}, {"eng"});
    Show();
    EXPECT_TRUE(Shown("languageFilter"));
    EXPECT_LE(Item("languageList")->height(), 168);
    QQuickItem* flow = Item("languageFlow");
    EXPECT_LE(flow->width(), Item("languageList")->width());
    EXPECT_GT(flow->height(), Item("languageList")->height());
    // Typing in the filter reaches the model; ticking a box selects its language.
    QQuickItem* filter = Item("languageFilter");
    filter->forceActiveFocus();
    for (const char* c = "greek"; *c; ++c) QTest::keyClick(dialog_->Window(), *c);
    Settle();
    EXPECT_EQ(model_->LanguageFilter(), QStringLiteral("greek"));
    const auto boxes = FindItems(dialog_->Window()->contentItem(), QStringLiteral("languageBox"));
    ASSERT_EQ(boxes.size(), 2);  // the chosen English and Greek
    QTest::mouseClick(dialog_->Window(), Qt::LeftButton, {}, boxes[1]->mapToScene({10, 10}).toPoint());
    Settle();
    EXPECT_EQ(model_->SelectedLanguages(), (std::vector<std::string>{"eng", "ell"}));
    EXPECT_TRUE(boxes[1]->property("checked").toBool());
}

TEST_F(OcrDialogTest, TheDownloadButtonOpensTheInstallationPageItShowsAsItsTooltip) {
    {
        NoTesseractOnPath noTesseract;
        Open({}, {"eng"}, false);
    }
    Show();
    QQuickItem* button = Item("DownloadButton");
    EXPECT_EQ(QQmlProperty(button, QStringLiteral("ToolTip.text"), qmlContext(button)).read().toString(),
              QString::fromLatin1(OcrDialog::DownloadAddress));
    QTest::mouseClick(dialog_->Window(), Qt::LeftButton, {}, button->mapToScene({10, 10}).toPoint());
    EXPECT_EQ(opened_, QList<QUrl>{QUrl(QString::fromLatin1(OcrDialog::DownloadAddress))});
    EXPECT_TRUE(QString::fromLatin1(OcrDialog::DownloadAddress).startsWith(QStringLiteral("https://")));
    // Without a launcher a click does nothing.
    dialog_->SetLauncher({});
    QTest::mouseClick(dialog_->Window(), Qt::LeftButton, {}, button->mapToScene({10, 10}).toPoint());
    EXPECT_EQ(opened_.size(), 1);
    EXPECT_TRUE(dialog_->Window()->isVisible());

    try {
        OcrDialog broken(nullptr, owner_);
        FAIL() << "no failure";
    } catch (const ArgumentNullException& failure) {
        EXPECT_EQ(failure.ParamName(), "vm");
    }
}

}  // namespace
}  // namespace vantle::pdfvantle
