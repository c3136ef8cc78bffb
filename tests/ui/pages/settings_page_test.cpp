// The settings page's model over a real context (temporary data root): every change is stored at once (checked
// with sqlite3) and acts at once, nothing is written for an unchanged value, and the data actions (export,
// import, backup, diagnostic report, defaults, deleting all data) do what they say or report why not. The
// dialogs answer as each test scripts them.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "core/security/memory_secret_store.h"
#include "support/run_tool.h"
#include "core/async.h"
#include "support/sqlite_cli.h"
#include "ui/pages/settings_page_view_model.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_model_support.h"
#include "ui/shell/vantle_rendering.h"
#include "ui/themes/theme.h"
#include "ui/themes/theme_resources.h"

namespace vantle::testing {
namespace {

namespace fs = std::filesystem;

// Drives the page's model without any window. A change goes in through the page and is checked in
// up to three places: the current settings, the stored row and what the page shows afterwards.
class SettingsPageTest : public ShellFixture {
protected:
    void SetUp() override {
        // The base class comes first, because it makes the context that gets the scripted dialogs.
        ShellFixture::SetUp();
        context_->SetDialogs(dialogs_);
    }

    SettingsPageViewModel& Page() { return *Shell().SettingsPage(); }
    fs::path Root() const { return dir_ / "folvary-test"; }
    fs::path Database() const { return Root() / "data" / "vantle.db"; }
    // The column "json" shows what was stored; "updated_utc" shows whether there was a write at
    // all, even one that left the same text.
    std::string Stored(const std::string& column = "json") const {
        return Sqlite3(Database(), "select " + column + " from settings where section='app';");
    }
    // The posted reloads and follow-ups of a save.
    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Waits for the command's end, so the lines after it can check results and notices directly.
    void Run(AsyncCommand* command) { WaitFor(command->ExecuteAsync()); }
    NotificationItem* LastNotice() {
        // Index 0 is the newest notice. Null when there is none, so tests assert on it before
        // reading a first notice.
        return Shell().Notifications()->Count() > 0 ? Shell().Notifications()->At<NotificationItem>(0) : nullptr;
    }
    void WriteFile(const fs::path& path, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the next line imports it. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
    }
    template <typename T>
    static T* Find(const std::vector<T*>& list, const QVariant& value) {
        // Compared as QVariant, so one helper serves number and text choices: 120 finds the entry
        // for 120 seconds. Null if no entry has the value.
        for (T* item : list)
            if (QVariant(item->Value()) == value) return item;
        return nullptr;
    }

    std::shared_ptr<FakeDialogService> dialogs_ = std::make_shared<FakeDialogService>();
};

TEST_F(SettingsPageTest, EachChangeIsStoredAtOnceAndAnUnchangedOneWritesNothing) {
    Page().SetSelectedTheme(Page().Themes()[2]);
    // Checked without a Settle before it: the write has happened by the time the setter returns.
    EXPECT_NE(Stored().find("\"theme\": \"dark\""), std::string::npos) << Stored();
    Page().SetShowNotifications(false);
    Page().SetRestoreWorkspace(false);
    Page().SetSelectedClipboardClear(Find(Page().ClipboardClearChoices(), 120));
    // Runs the reloads that the four saves posted, so none of them falls into the later part that
    // counts announcements.
    Settle();
    const std::string json = Stored();
    EXPECT_NE(json.find("\"showNotifications\": false"), std::string::npos) << json;
    EXPECT_NE(json.find("\"restoreWorkspace\": false"), std::string::npos) << json;
    EXPECT_NE(json.find("\"sensitiveClipboardClearSeconds\": 120"), std::string::npos) << json;
    EXPECT_EQ(context_->Settings().Current().Theme, ThemePreference::Dark);

    // The same values again, and the entries already chosen: no write, no announcement.
    const std::string stamp = Stored("updated_utc");
    QSignalSpy saves(&context_->Settings(), &SettingsService::Changed);
    // Two real changes that end on the value already stored. They show that the setter does write
    // when something differs, and the spy and the time stamp start afresh after them.
    Page().SetShowNotifications(true);
    Page().SetShowNotifications(false);
    saves.clear();
    const std::string stamp2 = Stored("updated_utc");
    // From here each setter is given the value the page already has, and the count and the time
    // stamp must both stay as they are.
    Page().SetSelectedTheme(Page().SelectedTheme());
    Page().SetSelectedClipboardClear(Page().SelectedClipboardClear());
    Page().SetMaxConcurrentJobs(Page().MaxConcurrentJobs());
    Page().SetDefaultOutputFolder(Page().DefaultOutputFolder());
    // An equal choice built anew (same value, same label) is the same choice.
    Choice same(Page().SelectedLanguage()->Value(), Page().SelectedLanguage()->Label());
    // The entry is a different object than the one in the list, so a comparison by pointer would
    // see a change here and write.
    Page().SetSelectedLanguage(&same);
    Settle();
    // The spy catches an announcement without a write, the time stamp below a write without an
    // announcement.
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(Stored("updated_utc"), stamp2);
    EXPECT_NE(stamp, "");
}

TEST_F(SettingsPageTest, ParallelJobsAreCutTowardZeroKeptInRangeAndFollowedByTheQueue) {
    struct Case {
        // Empty stands for a box the user has cleared.
        std::optional<double> value;
        int stored;
    };
    // The fraction is dropped, not rounded, and the result kept from 0 to 64: 3.9 gives 3, -2.5
    // gives 0, 64.99 gives 64. 1e12 does not fit an int and still has to end at 64. An empty box
    // and a NaN count as 0, which means automatic.
    const Case cases[] = {
        {3.9, 3}, {std::nullopt, 0}, {-2.5, 0}, {1e12, 64}, {-1e12, 0}, {std::nan(""), 0}, {64.99, 64}, {2, 2},
    };
    // The cases run on one page in this order, each starting from the value before it. NaN
    // therefore meets a stored 0 and has nothing to write.
    for (const Case& c : cases) {
        Page().SetMaxConcurrentJobs(c.value);
        Settle();
        EXPECT_EQ(context_->Settings().Current().MaxConcurrentJobs, c.stored) << c.value.value_or(-99);
        // The page shows what was stored; an emptied box stays empty when nothing needed writing.
        if (c.value && !std::isnan(*c.value)) {
            EXPECT_EQ(Page().MaxConcurrentJobs(), std::optional<double>(c.stored)) << *c.value;
        }
    }
    // The last case stored 2, and the queue follows the setting without a restart.
    EXPECT_EQ(context_->Jobs().MaxConcurrency(), 2);
    EXPECT_EQ(Page().ConcurrencyHint(),
              QStringLiteral("0 = automatic. This computer has %1 logical processors; currently using up to 2 "
                             "parallel jobs.")
                  .arg(QThread::idealThreadCount()));
}

TEST_F(SettingsPageTest, ACustomAccentIsSavedOnlyAsAHexColour) {
    // One digit short, a colour name that Qt would accept, letters beyond F, no leading sign, and
    // a trailing space: each is flagged and leaves the stored accent empty.
    for (const char* bad : {"#12345", "red", "#GGGGGG", "2F6FEB0", "#2F6FEB "}) {
        Page().SetCustomAccent(bad);
        EXPECT_TRUE(Page().CustomAccentInvalid()) << bad;
    }
    EXPECT_EQ(context_->Settings().Current().AccentColor, "");
    Page().SetCustomAccent("");
    EXPECT_FALSE(Page().CustomAccentInvalid()) << "an empty box is neither saved nor flagged";

    // A preset typed in lower case is stored in upper case, and the reload selects that preset.
    Page().SetCustomAccent("#2f6feb");
    EXPECT_FALSE(Page().CustomAccentInvalid());
    EXPECT_EQ(context_->Settings().Current().AccentColor, "#2F6FEB");
    // The reload after a save is posted, so the selected swatch and the upper-case text are read
    // after the events have run.
    Settle();
    ASSERT_NE(Page().SelectedAccent(), nullptr);
    EXPECT_EQ(Page().SelectedAccent()->Value(), "#2F6FEB");
    EXPECT_EQ(Page().CustomAccent(), "#2F6FEB");
    EXPECT_EQ(Page().EffectiveAccentBrush(), QColor("#2F6FEB"));
    // Reads the colour from the application's live theme resources, not from the page, to prove
    // that saving also applied it.
    const Theme theme(ThemeResources::Application());
    EXPECT_EQ(theme.Tokens()->value("Vantle.AccentBrush").value<QColor>(), QColor("#2F6FEB")) << "applied at once";

    // Clearing the box keeps the accent; the automatic swatch takes it back to the theme's or the product's.
    Page().SetCustomAccent("");
    EXPECT_EQ(context_->Settings().Current().AccentColor, "#2F6FEB");
    // The first entry is the automatic one. Choosing it is the way back to no stored accent, since
    // an emptied box leaves the old colour in place.
    AccentChoice* automatic = Page().Accents().front();
    ASSERT_TRUE(automatic->IsAutomatic());
    Page().SetSelectedAccent(automatic);
    Settle();
    EXPECT_EQ(context_->Settings().Current().AccentColor, "");
    EXPECT_EQ(Page().CustomAccent(), "");
    EXPECT_EQ(Page().EffectiveAccentBrush(), QColor("#2B6CB0")) << "the system theme has none: the product's";
    // The automatic entry and ten fixed colours.
    EXPECT_EQ(Page().Accents().size(), 11u);
    EXPECT_EQ(Page().Accents()[1]->Label(), "Accent #2F6FEB");
}

TEST_F(SettingsPageTest, LanguagesListEveryTableWithNativeAndEnglishNamesAndPreviewMarks) {
    QStringList labels;
    QStringList values;
    for (Choice* choice : Page().Languages()) {
        labels << choice->Label();
        values << choice->Value().toString();
    }
    // The empty value for the system's language comes first, then the language codes in
    // alphabetical order, and the pseudo language last, outside that order.
    EXPECT_EQ(values, (QStringList{"", "ar", "de", "en", "es", "fr", "ja", "zh-Hans", "qps-ploc"}));
    EXPECT_EQ(labels.front(), "Use system language");
    EXPECT_EQ(labels[2], "Deutsch (German) — preview");
    EXPECT_EQ(labels[3], "English (English)") << "the reviewed table has no preview mark";
    EXPECT_EQ(labels[5], "français (French) — preview");
    EXPECT_EQ(labels[7], "中文（简体） (Chinese (Simplified)) — preview");
    EXPECT_EQ(labels.back(), "Pseudo-localization (testing)");
    EXPECT_EQ(Page().SelectedLanguage(), Page().Languages().front());

    // A stored language without a table selects the system entry, and nothing is written for it.
    ChangeSettings([](AppSettings& s) { s.Language = "it"; });
    // Taken after the unknown language is stored, so that any later write by the page would show
    // as a new time.
    const std::string stamp = Stored("updated_utc");
    Shell();
    Settle();
    EXPECT_EQ(Page().SelectedLanguage(), Page().Languages().front());
    EXPECT_EQ(Stored("updated_utc"), stamp);
    // The page shows the system entry, but "it" stays stored: merely opening the page must not
    // overwrite a setting it cannot show.
    EXPECT_EQ(context_->Settings().Current().Language, "it");

    // Choosing Deutsch stores it, switches the program and rebuilds the lists in German.
    Page().SetSelectedLanguage(Page().Languages()[2]);
    // The lists are rebuilt for the new language, so entries are fetched from the page again below
    // and none is kept from before the switch.
    Settle();
    EXPECT_EQ(context_->Settings().Current().Language, "de");
    EXPECT_EQ(Localizer::Current()->CultureName(), "de");
    EXPECT_EQ(Page().Title(), "Einstellungen");
    EXPECT_EQ(Page().Languages().front()->Label(), "Systemsprache verwenden");
    EXPECT_EQ(Page().SelectedLanguage()->Value().toString(), "de");
    EXPECT_EQ(Page().ClipboardClearChoices().front()->Label(), "Nie");
    EXPECT_EQ(Page().SelectedTheme()->Label(), "Systemeinstellung verwenden");
}

TEST_F(SettingsPageTest, AnUnlistedClipboardDelayShowsAsItsOwnEntry) {
    QStringList labels;
    for (Choice* choice : Page().ClipboardClearChoices()) labels << choice->Label();
    EXPECT_EQ(labels, (QStringList{"Never", "After 15 seconds", "After 30 seconds", "After 60 seconds",
                                   "After 120 seconds"}));
    EXPECT_EQ(Page().SelectedClipboardClear()->Value().toInt(), 30);

    AppSettings imported = context_->Settings().Current();
    // 45 lies between the offered 30 and 60. It is saved past the page, the way an imported file
    // could bring it in.
    imported.SensitiveClipboardClearSeconds = 45;
    context_->Settings().Save(imported);
    Settle();
    Choice* shown = Page().SelectedClipboardClear();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Label(), "After 45 seconds");
    // Counts by pointer: the entry for 45 is shown as the selection but does not join the five
    // regular choices.
    EXPECT_EQ(std::count(Page().ClipboardClearChoices().begin(), Page().ClipboardClearChoices().end(), shown), 0);

    Page().SetSelectedClipboardClear(Find(Page().ClipboardClearChoices(), 60));
    EXPECT_EQ(context_->Settings().Current().SensitiveClipboardClearSeconds, 60);
}

TEST_F(SettingsPageTest, TheRestartNoteFollowsTheValueThisRunStartedWith) {
    // This process decided nothing before its first window: it runs as if without acceleration.
    ASSERT_FALSE(VantleRendering::HardwareAccelerated());
    // The setting is on by default while this process runs without acceleration; the two differ,
    // so the note is due.
    EXPECT_TRUE(Page().HardwareAcceleration());
    EXPECT_TRUE(Page().HardwareAccelerationRestartNeeded());
    QSignalSpy note(&Page(), &SettingsPageViewModel::hardwareAccelerationRestartNeededChanged);
    // The note compares the stored value with how the run started, not with the last value: off
    // matches off, and the change is announced once.
    Page().SetHardwareAcceleration(false);
    EXPECT_FALSE(Page().HardwareAccelerationRestartNeeded());
    EXPECT_EQ(note.count(), 1);
    EXPECT_FALSE(context_->Settings().Current().HardwareAcceleration);
}

TEST_F(SettingsPageTest, TheOutputFolderIsChosenClearedOrLeftAsItIs) {
    EXPECT_EQ(Page().OutputFolderText(), "Next to the source file");
    // No folder is scripted yet, which the fake answers like a cancelled dialog. The title is
    // recorded even so.
    Run(Page().BrowseOutputFolderCommand());
    EXPECT_EQ(dialogs_->lastTitle, "Choose default output folder");
    EXPECT_EQ(context_->Settings().Current().DefaultOutputFolder, "") << "a cancelled dialog changes nothing";

    dialogs_->folderToChoose = QString::fromStdString((dir_ / "out").string());
    Run(Page().BrowseOutputFolderCommand());
    EXPECT_EQ(context_->Settings().Current().DefaultOutputFolder, (dir_ / "out").string());
    EXPECT_EQ(Page().OutputFolderText(), *dialogs_->folderToChoose);

    // Clearing runs to its end within Execute, so the setting can be checked on the next line.
    Page().ClearOutputFolderCommand()->Execute();
    EXPECT_EQ(context_->Settings().Current().DefaultOutputFolder, "");
    EXPECT_EQ(Page().OutputFolderText(), "Next to the source file");

    Run(Page().OpenDataFolderCommand());
    // The fake notes the folder instead of opening a file manager.
    EXPECT_EQ(dialogs_->openedFolders, QStringList{QString::fromStdString(Root().string())});
    EXPECT_EQ(Page().DataFolder(), QString::fromStdString(Root().string()));
}

TEST_F(SettingsPageTest, FailingImportsChangeNothingAndSayWhy) {
    // Stores a theme other than dark first. The oversized file asks for dark, so a wrongly
    // accepted import would change the stored text.
    Page().SetSelectedTheme(Page().Themes()[1]);
    const std::string before = Stored();
    const fs::path big = dir_ / "big.json";
    // The padding alone is 1,048,576 characters, and the JSON around it takes the file past that
    // size. The text is valid JSON, so the size is the one reason to refuse it.
    WriteFile(big, "{\"theme\": \"dark\", \"pad\": \"" + std::string(1048576, 'x') + "\"}");
    WriteFile(dir_ / "broken.json", "{\"theme\": ");
    WriteFile(dir_ / "list.json", "[1, 2]");
    struct Case {
        fs::path file;
        const char* message;
    };
    // Each file fails at a later stage than the one before: not there, too large, not parsable,
    // and parsable but a list instead of an object.
    const Case cases[] = {
        {dir_ / "missing.json", "The settings file is missing or too large."},
        {big, "The settings file is missing or too large."},
        {dir_ / "broken.json", "The settings file is not valid JSON."},
        {dir_ / "list.json", "Settings must be a JSON object."},
    };
    for (const Case& c : cases) {
        dialogs_->filesToOpen = {QString::fromStdString(c.file.string())};
        Run(Page().ImportSettingsCommand());
        NotificationItem* notice = LastNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->IsError());
        EXPECT_EQ(notice->Title(), "The operation could not be completed");
        EXPECT_EQ(notice->Message(), c.message) << c.file;
        // Compares the whole stored text, so a partly applied import would show up as well.
        EXPECT_EQ(Stored(), before);
    }
    EXPECT_EQ(dialogs_->lastTitle, "Import settings…");
    ASSERT_TRUE(dialogs_->lastFilters);
    EXPECT_EQ(*dialogs_->lastFilters, (QList<FileFilter>{{"JSON", {"*.json"}}}));

    // No file chosen: nothing, not even a notice.
    const int notices = Shell().Notifications()->Count();
    // An empty list of files is a cancelled dialog. The count of notices is compared, because the
    // errors from the loop are still in the list.
    dialogs_->filesToOpen.clear();
    Run(Page().ImportSettingsCommand());
    EXPECT_EQ(Shell().Notifications()->Count(), notices);

    // A good file is stored, applied and shown.
    WriteFile(dir_ / "good.json", R"({"theme": "dark", "maxConcurrentJobs": 2, "accentColor": "#cf222e"})");
    dialogs_->filesToOpen = {QString::fromStdString((dir_ / "good.json").string())};
    Run(Page().ImportSettingsCommand());
    Settle();
    EXPECT_EQ(LastNotice()->Title(), "Settings imported");
    EXPECT_TRUE(LastNotice()->IsSuccess());
    EXPECT_EQ(Page().SelectedTheme()->Value(), ThemePreference::Dark);
    EXPECT_EQ(Page().MaxConcurrentJobs(), std::optional<double>(2));
    // The file has the colour in lower case; the import brings it to the same upper-case form as
    // typing it does.
    EXPECT_EQ(Page().CustomAccent(), "#CF222E");
    EXPECT_EQ(context_->Jobs().MaxConcurrency(), 2);
}

TEST_F(SettingsPageTest, ExportWritesTheSettingsFileOrReportsTheFailure) {
    // Without a scripted path the dialog counts as cancelled, yet it has already recorded the
    // title and the suggested name.
    Run(Page().ExportSettingsCommand());
    EXPECT_EQ(dialogs_->lastSuggestedName, "folvary-test-settings.json");
    EXPECT_EQ(dialogs_->lastTitle, "Export settings…");
    EXPECT_EQ(Shell().Notifications()->Count(), 0) << "no path, no export";

    dialogs_->fileToSave = QString::fromStdString((dir_ / "exported.json").string());
    Run(Page().ExportSettingsCommand());
    EXPECT_EQ(LastNotice()->Title(), "Settings exported");
    EXPECT_NE(ReadText(dir_ / "exported.json").find("\"schemaVersion\": 1"), std::string::npos);

    // A folder where the file should be: the writer cannot replace it.
    fs::create_directories(dir_ / "taken.json");
    dialogs_->fileToSave = QString::fromStdString((dir_ / "taken.json").string());
    Run(Page().ExportSettingsCommand());
    EXPECT_TRUE(LastNotice()->IsError());
    EXPECT_EQ(LastNotice()->Title(), "The operation could not be completed");
    // The text of the failure comes from below the page and can differ between systems, so it is
    // only required not to be empty.
    EXPECT_FALSE(LastNotice()->Message().isEmpty());
}

TEST_F(SettingsPageTest, TheBackupIsASoundDatabaseAndItsNoticeShowsIt) {
    // Gives the database a recognisable value, which the last check looks for inside the backup.
    Page().SetSelectedTheme(Page().Themes()[2]);
    Run(Page().BackupDatabaseCommand());
    NotificationItem* notice = LastNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->Title(), "Database backup created");
    ASSERT_EQ(notice->Actions().size(), 1);
    EXPECT_EQ(notice->Actions()[0].Text(), "Show in folder");
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(Root() / "backups")) backups.push_back(entry.path());
    // Exactly one entry also means that no temporary file is left beside the backup.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(notice->Message().toStdString(), backups[0].filename().string());
    // SQLite's own check prints a single "ok" for a sound file, so the copy is opened and
    // examined, not just found.
    EXPECT_EQ(Sqlite3(backups[0], "pragma integrity_check;"), "ok");
    EXPECT_NE(Sqlite3(backups[0], "select json from settings where section='app';").find("dark"),
              std::string::npos);
}

TEST_F(SettingsPageTest, TheDiagnosticReportComesFromThePageAndFromTheShellCommand) {
    // Set before the first use of Shell(), so the shell starts on this module page and not on the
    // settings page. The diagnostics command then has to work for a page nobody has opened.
    module_->pages = [this] {
        std::vector<std::unique_ptr<PageViewModel>> pages;
        pages.push_back(std::make_unique<JournalPage>("home", journal_));
        return pages;
    };
    const fs::path zip = dir_ / "report.zip";
    dialogs_->fileToSave = QString::fromStdString(zip.string());
    // The shell's command, with the page never shown.
    ShellCommand* command = nullptr;
    for (ShellCommand* candidate : Shell().Commands())
        if (candidate->Id() == "app.diagnostics") command = candidate;
    ASSERT_NE(command, nullptr);
    ASSERT_NE(Shell().SelectedPage(), Shell().SettingsPage()) << "a test module page is selected";
    // The shell's command returns nothing to wait for, so the test watches the page's command
    // behind it until that is no longer running.
    command->CommandObject()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return !Page().ExportDiagnosticsCommand()->IsRunning(); }));
    ASSERT_TRUE(fs::exists(zip));
    // The -t option reads each entry and checks its checksum, so a cut-off archive fails, and the
    // names it lists are searched for the system file.
    const ToolResult check = RunTool({"unzip", "-t", zip.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("system.txt"), std::string::npos) << check.output;
    EXPECT_EQ(LastNotice()->Title(), "Diagnostic report saved");
    EXPECT_TRUE(LastNotice()->Actions().isEmpty());
    EXPECT_EQ(dialogs_->lastTitle, "Export diagnostic report…");
    // Eight digits for the date and four for the time, as in
    // folvary-test-diagnostics-20300102-0405.zip. Without the Unicode option, \d matches 0 to 9
    // alone, so digits of another script would fail the match in the Arabic run.
    const QRegularExpression name("^folvary-test-diagnostics-\\d{8}-\\d{4}\\.zip$");
    EXPECT_TRUE(name.match(dialogs_->lastSuggestedName).hasMatch()) << dialogs_->lastSuggestedName.toStdString();

    // The same from the page, in another language: the name keeps its digits.
    Localizer::Current()->SetCulture("ar");
    // Removed so that the last check can pass only with an archive written by this second run.
    fs::remove(zip);
    Run(Page().ExportDiagnosticsCommand());
    EXPECT_TRUE(name.match(dialogs_->lastSuggestedName).hasMatch()) << dialogs_->lastSuggestedName.toStdString();
    EXPECT_EQ(RunTool({"unzip", "-t", zip.string()}).exitCode, 0);
}

TEST_F(SettingsPageTest, RestoringDefaultsResetsEveryFieldOnlyWhenConfirmed) {
    // Changes fields of different kinds, a theme, a number, a map of shortcuts and a delay of 0,
    // so that a reset which forgets one of them is noticed.
    AppSettings changed = context_->Settings().Current();
    changed.Theme = ThemePreference::Nord;
    changed.RecentItemsLimit = 7;
    changed.ShortcutOverrides = {{"app.palette", "Ctrl+K"}};
    changed.SensitiveClipboardClearSeconds = 0;
    context_->Settings().Save(changed);
    Settle();

    Run(Page().RestoreDefaultsCommand());
    EXPECT_EQ(dialogs_->confirmations, 1);
    EXPECT_EQ(dialogs_->lastTitle, "Restore defaults");
    // The whole settings object is compared, not single fields, so a refused question must leave
    // everything alone.
    EXPECT_EQ(context_->Settings().Current(), changed) << "not confirmed: nothing";

    dialogs_->confirms = true;
    Run(Page().RestoreDefaultsCommand());
    // The expected value is normalized too, because stored settings have gone through the same
    // step.
    EXPECT_EQ(context_->Settings().Current(), AppSettings{}.Normalize());
    EXPECT_EQ(Page().SelectedTheme()->Value(), ThemePreference::System);
    EXPECT_EQ(Page().SelectedClipboardClear()->Value().toInt(), 30);
    EXPECT_EQ(LastNotice()->Title(), "Settings restored to defaults");
}

// A keyring that cannot be reached.
class BrokenSecrets final : public ISecretStore {
public:
    // Claims to be persistent and accepts reads and writes; DeleteAll is the one call that throws,
    // and its text must reach the notice word for word.
    bool IsPersistent() override { return true; }
    std::optional<std::string> Read(const std::string&) override { return std::nullopt; }
    void Write(const std::string&, const std::string&) override {}
    void Delete(const std::string&) override {}
    int DeleteAll() override { throw IOException("The keyring is locked."); }
};

TEST_F(SettingsPageTest, DeletingAllDataIsConfirmedMarksTheFolderAndExits) {
    QSignalSpy exits(&Shell(), &ShellViewModel::exitRequested);
    Run(Page().DeleteAllDataCommand());
    EXPECT_FALSE(Page().DataWipePending()) << "not confirmed";
    EXPECT_EQ(dialogs_->lastTitle, "Delete all app data");
    // The question has to name the folder that would be lost, so the user can see what the answer
    // is about.
    EXPECT_NE(dialogs_->lastMessage.indexOf(QString::fromStdString(Root().string())), -1)
        << dialogs_->lastMessage.toStdString();

    // Stays set for both runs below; the first fails because of the secrets, not for want of a
    // confirmation.
    dialogs_->confirms = true;
    context_->SetSecrets(std::make_shared<BrokenSecrets>());
    Run(Page().DeleteAllDataCommand());
    // Secrets are deleted before the folder is marked. If that fails, nothing is marked and the
    // program stays open, so the user can try again.
    EXPECT_FALSE(Page().DataWipePending());
    EXPECT_EQ(LastNotice()->Title(), "The saved secrets could not be deleted");
    EXPECT_EQ(LastNotice()->Message(), "The keyring is locked.");
    EXPECT_EQ(exits.count(), 0);

    auto secrets = std::make_shared<MemorySecretStore>();
    secrets->Write("token", "s3cret");
    context_->SetSecrets(secrets);
    Run(Page().DeleteAllDataCommand());
    EXPECT_TRUE(Page().DataWipePending());
    EXPECT_FALSE(secrets->Read("token")) << "secrets go at once";
    EXPECT_EQ(LastNotice()->Title(), "All app data will be deleted when the app closes.");
    // Two confirmed runs but one exit request: the failed run asked for none.
    EXPECT_EQ(exits.count(), 1);
    EXPECT_TRUE(fs::exists(Root())) << "the rest goes at exit";

    // The shell uses the context, so it goes first. Dispose then carries out the marked deletion,
    // once the context no longer needs the database in that folder.
    shell_.reset();
    context_->Dispose();
    EXPECT_FALSE(fs::exists(Root()));
}

}  // namespace
}  // namespace vantle::testing
