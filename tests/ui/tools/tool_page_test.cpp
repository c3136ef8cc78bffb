// The tool page base over the test tools in a real shell: the run flow (busy, errors, cancellation, which mode
// is marked as run), clearing, masking on leaving, the banner, copying and saving (with the confirmation for a
// secret, checked on disk) and the sample folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <fstream>

#include "support/run_tool.h"
#include "ui/tools/tool_fixture.h"

namespace vantle::testing {
namespace {

namespace fs = std::filesystem;

// Drives the test tools in a real shell through the life of a tool page: running, failing,
// clearing, masking, copying and saving, and ends with the shell's own list of recent pages. A
// test puts a function into script.run to decide how long the work takes or how it fails, starts
// it by an action's command or by RunAsync, and waits with WaitFor or PumpUntil, since the work is
// a coroutine. dialogs_ takes the place of the clipboard, the file picker and the confirmation: a
// test sets its answers before the call and reads afterwards what was asked.
class ToolPageTest : public ToolFixture {};

TEST_F(ToolPageTest, ARunIsAloneMarksTheModeSelectedAtItsEndAndReportsFailures) {
    TextTool& tool = Text();
    Gate gate;
    // The run stays suspended, and the tool busy, until gate opens. The lambda's captures live in
    // the lambda and not in the coroutine, so script.run must not be replaced before this run has
    // ended.
    tool.script.run = [&]() -> QCoro::Task<> { co_await gate.Wait(); };
    tool.run->GetCommand()->Execute();
    EXPECT_TRUE(tool.IsBusy());
    tool.fail->GetCommand()->Execute();
    EXPECT_EQ(tool.script.calls, 1) << "a second action does nothing while the first runs";
    // The mode is changed while the run is suspended, so the mode it started in and the mode it
    // ends in differ.
    tool.SetSelectedMode(tool.inspect);
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return !tool.IsBusy(); }));
    EXPECT_TRUE(tool.inspect->HasRun()) << "the mode selected when the run ended";
    EXPECT_FALSE(tool.format->HasRun());

    // An ordinary exception shows its own message. A cancellation shows a fixed text, and its
    // message "stopped" does not appear.
    struct Case {
        std::function<void()> fail;
        QString error;
    } cases[] = {
        {[] { throw std::runtime_error("Bad input."); }, QStringLiteral("Bad input.")},
        {[] { throw OperationCanceledException("stopped"); }, QStringLiteral("Cancelled.")},
    };
    for (const Case& c : cases) {
        // The co_return makes this lambda a coroutine, so the exception is raised inside the task.
        // The "Early." lambda below has no such keyword and throws from the plain call, before
        // there is a task.
        tool.script.run = [&]() -> QCoro::Task<> {
            c.fail();
            co_return;
        };
        WaitFor(tool.RunAsync([&] { return tool.Run(); }, true));
        EXPECT_EQ(tool.Error(), c.error);
        EXPECT_TRUE(tool.HasError());
        EXPECT_FALSE(tool.IsBusy());
    }
    // A work function that fails before it hands back its task.
    WaitFor(tool.RunAsync([]() -> QCoro::Task<> { throw std::runtime_error("Early."); }, true));
    EXPECT_EQ(tool.Error(), QStringLiteral("Early."));
    // An empty work function is the caller's mistake, so it is thrown to the caller instead of
    // becoming the page's error.
    EXPECT_THROW(WaitFor(tool.RunAsync({}, true)), ArgumentNullException);

    tool.SetSelectedMode(tool.format);
    EXPECT_EQ(tool.Error(), QString()) << "selecting another mode empties the error";
    // Removes the failing function that the last case left behind, which would otherwise still be
    // in place for the sample.
    tool.script.run = {};
    tool.format->Actions()->At<ToolAction>(1)->GetCommand()->Execute();  // the sample
    ASSERT_TRUE(PumpUntil([&] { return !tool.IsBusy(); }));
    EXPECT_FALSE(tool.input->Text().isEmpty());
    EXPECT_FALSE(tool.format->HasRun()) << "a sample fills without marking the mode";
    EXPECT_EQ(tool.format->Actions()->At<ToolAction>(1)->Label(), QStringLiteral("Sample"));
}

TEST_F(ToolPageTest, ClearAllEmptiesResultsAndTextsAndKeepsChoices) {
    TextTool& tool = Text();
    tool.input->SetText(QStringLiteral("{}"));
    tool.style->Select(4);
    tool.sort->SetIsOn(true);
    tool.file->SetPath(QStringLiteral("/tmp/x.json"));
    WaitFor(tool.RunAsync([&] { return tool.Format(); }, true));
    ASSERT_TRUE(tool.format->HasRun());
    // Set after the run, so that only the clearing can be what removes it.
    tool.SetError(QStringLiteral("Shown."));
    tool.ClearAllCommand()->Execute();
    EXPECT_EQ(tool.input->Text(), QString());
    EXPECT_EQ(tool.json->Text(), QString());
    EXPECT_FALSE(tool.rows->HasRows());
    EXPECT_EQ(tool.style->Value<int>(), 4);
    EXPECT_TRUE(tool.sort->IsOn());
    // A chosen path is kept together with the choices, unlike the typed text.
    EXPECT_EQ(tool.file->Path(), QStringLiteral("/tmp/x.json"));
    EXPECT_TRUE(tool.note->IsVisible());
    EXPECT_FALSE(tool.format->HasRun());
    EXPECT_TRUE(tool.format->ShowEmpty());
    EXPECT_EQ(tool.Error(), QString());
    EXPECT_EQ(Shell().StatusText(), QStringLiteral("Inputs and results cleared."));
}

// Runs the mode's first action and waits for its end.
void RunFirstAction(ToolMode& mode) {
    // ExecuteAsync returns a task to wait for, which the plain Execute does not offer. The cast is
    // unchecked, so the first action of the mode must hold an AsyncCommand.
    auto* command = static_cast<AsyncCommand*>(mode.Actions()->At<ToolAction>(0)->GetCommand());
    WaitFor(command->ExecuteAsync());
}

TEST_F(ToolPageTest, LeavingThePageMasksRevealedSecretsAndKeepsThem) {
    SecretTool& tool = Secret();
    Shell().Navigate(tool.Id());
    tool.passphrase->Generate();
    RunFirstAction(*tool.mode);
    // Reveals both inputs and the result, since leaving the page has to mask all three.
    tool.passphrase->SetIsRevealed(true);
    tool.pem->SetIsRevealed(true);
    tool.key->SetIsRevealed(true);
    Shell().Navigate(QStringLiteral("test.plain"));
    EXPECT_FALSE(tool.passphrase->IsRevealed());
    EXPECT_FALSE(tool.pem->IsRevealed());
    EXPECT_FALSE(tool.key->IsRevealed());
    EXPECT_TRUE(tool.key->IsMasked());
    // Masking changes only how the value is shown; the text itself stays for when the user comes
    // back.
    EXPECT_EQ(tool.key->Text(), SecretTool::Secret);
    EXPECT_EQ(tool.passphrase->Text(), SecretTool::Secret);
}

TEST_F(ToolPageTest, TheBannerNamesTheClearDelay) {
    ChangeSettings([](AppSettings& settings) { settings.SensitiveClipboardClearSeconds = 45; });
    EXPECT_EQ(Secret().SensitiveBanner(),
              QStringLiteral("Sensitive workspace · Everything runs on this computer · Inputs and results are never "
                             "saved, logged or sent · Copied secrets are cleared from the clipboard after 45 s"));
    QSignalSpy banner(&Secret(), &ToolPageViewModel::sensitiveBannerChanged);
    // With a delay of zero the part about the clipboard is left out instead of reading "after 0
    // s".
    ChangeSettings([](AppSettings& settings) { settings.SensitiveClipboardClearSeconds = 0; });
    Shell().Navigate(Secret().Id());
    // A lower bound, which leaves room for the change of settings to announce the banner as well.
    EXPECT_GE(banner.count(), 1) << "activation announces the banner";
    EXPECT_EQ(Secret().SensitiveBanner(),
              QStringLiteral("Sensitive workspace · Everything runs on this computer · Inputs and results are never "
                             "saved, logged or sent"));
}

TEST_F(ToolPageTest, CopyingSaysWhetherTheClipboardWillBeCleared) {
    ChangeSettings([](AppSettings& settings) { settings.SensitiveClipboardClearSeconds = 30; });
    SecretTool& tool = Secret();
    // Remembered so that the empty copy can be shown to leave the status line alone, not just the
    // clipboard.
    const QString before = Shell().StatusText();
    WaitFor(tool.CopyAsync(QString(""), true));
    EXPECT_FALSE(dialogs_->clipboard.has_value()) << "an empty text is not copied";
    EXPECT_EQ(Shell().StatusText(), before);
    WaitFor(tool.CopyAsync(QStringLiteral("s3cret"), true));
    EXPECT_EQ(dialogs_->clipboard, QStringLiteral("s3cret"));
    EXPECT_TRUE(dialogs_->lastCopyWasSecret);
    EXPECT_EQ(Shell().StatusText(),
              QStringLiteral("Copied. The clipboard will be cleared in 30 seconds if it still holds this value."));
    // The flag decides and not the page: the same sensitive tool promises no clearing for a value
    // that is not secret.
    WaitFor(tool.CopyAsync(QStringLiteral("plain"), false));
    EXPECT_EQ(Shell().StatusText(), QStringLiteral("Copied to the clipboard."));
}

TEST_F(ToolPageTest, SavingASecretAsksFirstAndWritesTheTextAtomically) {
    SecretTool& tool = Secret();
    // The line break and the accented letter would show up in the saved file if line ends or the
    // encoding were changed on the way.
    tool.passphrase->SetText(QStringLiteral("line one\nlíne two"));
    RunFirstAction(*tool.mode);
    // The run has just set the mark. Taking it away lets the check after the save show that saving
    // sets it again.
    tool.mode->SetHasRun(false);
    // The file gets a folder of its own, so that listing the folder later reveals any temporary
    // file left beside it.
    const fs::path target = dir_ / "out" / "key.pem";
    fs::create_directories(target.parent_path());
    dialogs_->fileToSave = QString::fromStdString(target.string());

    dialogs_->confirms = false;
    WaitFor(tool.key->Save());
    EXPECT_EQ(dialogs_->confirmations, 1);
    EXPECT_EQ(dialogs_->lastTitle, QStringLiteral("Save a secret to a file?"));
    EXPECT_EQ(dialogs_->lastSuggestedName, QString()) << "cancelling the warning opens no picker";
    EXPECT_FALSE(fs::exists(target));

    dialogs_->confirms = true;
    WaitFor(tool.key->Save());
    EXPECT_EQ(dialogs_->lastSuggestedName, QStringLiteral("key.pem"));
    EXPECT_EQ(ReadText(target), "line one\nlíne two") << "UTF-8 without a byte-order mark";
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(entry.path().filename(), "key.pem") << "nothing else (no .partial) is left";
    EXPECT_EQ(Shell().StatusText(), QStringLiteral("Saved key.pem."));
    EXPECT_TRUE(tool.mode->HasRun());

    // A plain output without a save name proposes "output.txt"; a failed write is the page's error.
    OutputField plain(Text(), QStringLiteral("test.json"));
    plain.SetText(QStringLiteral("x"));
    // A regular file takes the place of a folder, so nothing can be created at "a-file/x.txt",
    // whatever rights the user has.
    std::ofstream(dir_ / "a-file") << "x";
    dialogs_->fileToSave = QString::fromStdString((dir_ / "a-file" / "x.txt").string());
    // The saves of the secret have already raised this count, so the plain save is compared with
    // the count as it stands now.
    const int asked = dialogs_->confirmations;
    // The failed write does not come out as an exception here: the wait ends normally and the
    // failure is read from HasError.
    WaitFor(Text().SaveOutputAsync(&plain));
    EXPECT_EQ(dialogs_->confirmations, asked);
    EXPECT_EQ(dialogs_->lastSuggestedName, QStringLiteral("output.txt"));
    EXPECT_TRUE(Text().HasError());
    EXPECT_THROW(WaitFor(Text().SaveOutputAsync(nullptr)), ArgumentNullException);
}

TEST_F(ToolPageTest, SampleFoldersAreNewFoldersUnderTheTempFolder) {
    const QString first = Text().SampleFolder();
    const QString second = Text().SampleFolder();
    for (const QString& folder : {first, second}) {
        const QFileInfo info(folder);
        EXPECT_TRUE(info.isDir());
        // Eight digits, a hyphen, six digits, a hyphen and six hex digits: 8 + 1 + 6 + 1 + 6 = 22.
        EXPECT_EQ(info.fileName().size(), 22) << info.fileName().toStdString();
        EXPECT_TRUE(info.fileName().contains(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}-[0-9a-f]{6}$"))));
        // For a folder, absolutePath() of its QFileInfo is the parent. Both sides go through QDir
        // so that they are compared in the same form.
        EXPECT_EQ(QDir(info.absolutePath()).absolutePath(),
                  QDir(QString::fromStdString((context_->Temp().Root() / "samples").string())).absolutePath());
    }
    EXPECT_NE(first, second);
}

TEST_F(ToolPageTest, ModesAndLookups) {
    TextTool& tool = Text();
    EXPECT_TRUE(tool.HasModes());
    EXPECT_FALSE(Secret().HasModes());
    EXPECT_EQ(tool.SelectedMode(), tool.format);
    EXPECT_EQ(tool.ModeOf(QStringLiteral("test.mode.inspect")), tool.inspect);
    EXPECT_THROW(tool.ModeOf(QStringLiteral("nope")), InvalidOperationException);
    EXPECT_EQ(ToolPageViewModel::In<TextField>(tool.format, QStringLiteral("test.input")), tool.input);
    // The last argument is an index from zero among the matching fields. The mode has one such
    // field, so index 1 is out of range.
    EXPECT_THROW(ToolPageViewModel::In<TextField>(tool.format, QStringLiteral("test.input"), 1),
                 ArgumentOutOfRangeException);
    EXPECT_THROW(ToolPageViewModel::In<TextField>(nullptr, QStringLiteral("test.input")), ArgumentNullException);
    EXPECT_EQ(tool.format->EmptyText(), QStringLiteral("Paste some JSON and format it."));
    // This mode shows the general text, while the format mode above has one of its own.
    EXPECT_EQ(tool.inspect->EmptyText(), QStringLiteral("Fill in the inputs and run the tool. Results appear here."));
    EXPECT_EQ(tool.fail->Icon(), nullptr) << "an unknown icon key gives no icon";
    EXPECT_NE(tool.run->Icon(), nullptr);
    EXPECT_FALSE(tool.HasParent());
    PageViewModel* selected = Shell().SelectedPage();
    tool.BackToHub();
    EXPECT_EQ(Shell().SelectedPage(), selected) << "no parent, no way back";
}

TEST_F(ToolPageTest, TheShellKeepsTwelveRecentPagesMostRecentFirst) {
    for (int i = 0; i < 14; ++i)
        extraPages_.push_back([this, i] {
            return std::make_unique<JournalPage>(QStringLiteral("p%1").arg(i), journal_);
        });
    for (int i = 0; i < 14; ++i) Shell().Navigate(QStringLiteral("p%1").arg(i));
    // After p0 to p13 the list runs from p13 down to p2. Going back to p5 moves it to the front,
    // so nothing drops off and p2 is still last.
    Shell().Navigate(QStringLiteral("p5"));
    const QStringList recent = Shell().RecentPageIds();
    ASSERT_EQ(recent.size(), 12);
    EXPECT_EQ(recent.front(), QStringLiteral("p5"));
    EXPECT_EQ(recent[1], QStringLiteral("p13"));
    EXPECT_EQ(recent.count(QStringLiteral("p5")), 1);
    EXPECT_EQ(recent.back(), QStringLiteral("p2"));
}

}  // namespace
}  // namespace vantle::testing
