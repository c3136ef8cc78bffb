/*
 * Follows a shortcut from its text to the command it belongs to: gestures are parsed and
 * displayed, overrides from the settings replace or remove default gestures, and the palette finds
 * commands by their words and runs them. The first tests use single objects. Those on
 * ShellCommandsTest work on a whole shell, which Shell() builds on first use, so module commands
 * and saved overrides have to be in place before that call. Later settings reach the commands only
 * through the event loop, which the test must pump.
 */
#include "ui/shell/shell_command.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/async.h"
#include "ui/shell/command_palette_view_model.h"
#include "ui/shell/key_gesture_text.h"
#include "ui/shell/shell_model_support.h"
#include "ui/shell/shell_view_model.h"

namespace vantle {
namespace {

TEST(KeyGestureTest, ParsesTheKeyTableAndShowsGesturesAsUsersReadThem) {
    // Modifiers are displayed in the fixed order Ctrl, Shift, Alt, Cmd, whatever the order in the
    // text: "Shift+Alt+Ctrl+Cmd+B" becomes "Ctrl+Shift+Alt+Cmd+B". Win and Cmd both stand for
    // Qt::META. The display text does not always identify the key: OemPlus is Key_Equal and Add is
    // Key_Plus with the keypad modifier, yet both show as "Ctrl++", and that text parses back to
    // Key_Equal.
    const struct {
        const char* text;
        const char* display;
        QKeySequence sequence;
    } cases[] = {
        {"Ctrl+Shift+P", "Ctrl+Shift+P", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"ctrl+oemcomma", "Ctrl+,", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Ctrl+D1", "Ctrl+1", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {"Up", "Up Arrow", QKeySequence(Qt::Key_Up)},
        {"Alt+Left", "Alt+Left Arrow", QKeySequence(Qt::ALT | Qt::Key_Left)},
        {"Back", "Backspace", QKeySequence(Qt::Key_Backspace)},
        {"F11", "F11", QKeySequence(Qt::Key_F11)},
        {"Home", "Home", QKeySequence(Qt::Key_Home)},
        {"Control+OemPlus", "Ctrl++", QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {"Ctrl+OemMinus", "Ctrl+-", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"Shift+Alt+Ctrl+Cmd+B", "Ctrl+Shift+Alt+Cmd+B",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::META | Qt::Key_B)},
        {"Win+D0", "Cmd+0", QKeySequence(Qt::META | Qt::Key_0)},
        {"Ctrl+,", "Ctrl+,", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Ctrl++", "Ctrl++", QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {"Ctrl+Add", "Ctrl++",
         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
        {"Ctrl+OemOpenBrackets", "Ctrl+[", QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
        {"Ctrl+k", "Ctrl+K", QKeySequence(Qt::CTRL | Qt::Key_K)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const KeyGesture gesture = KeyGesture::Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(gesture.DisplayText(), QString::fromUtf8(c.display));
        EXPECT_EQ(gesture.Sequence(), c.sequence);
    }
    // Refused are unknown keys and modifiers, a modifier with no key, blank text, function keys
    // numbered 0 or 25, a letter outside ASCII and a second key after the first. Parse throws for
    // them and never returns an empty gesture.
    for (const char* bad :
         {"Ctrl+Nonsense", "Hyper+P", "Ctrl+", "", "  ", "Ctrl+F25", "Ctrl+F0", "Ctrl+é", "Ctrl+P+Q"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(KeyGesture::Parse(QString::fromUtf8(bad)), ArgumentException);
    }
}

// What a menu shows beside an item: the display text, and nothing at all for a text that is no gesture.
TEST(KeyGestureTest, MenusShowTheDisplayTextOrNothing) {
    EXPECT_EQ(KeyGestureText::displayText(QStringLiteral("Ctrl+2")), QStringLiteral("Ctrl+2"));
    EXPECT_EQ(KeyGestureText::displayText(QStringLiteral("ctrl+D0")), QStringLiteral("Ctrl+0"));
    EXPECT_EQ(KeyGestureText::displayText(QStringLiteral("Shift+Back")), QStringLiteral("Shift+Backspace"));
    // Parse throws for these same texts, while a menu has to carry on without a shortcut. An empty
    // and a null QString compare equal, so either result passes.
    for (const char* none : {"", "  ", "Ctrl+Nonsense", "Ctrl+"})
        EXPECT_EQ(KeyGestureText::displayText(QString::fromUtf8(none)), QString()) << none;
}

TEST(ShellCommandTest, OverridesReplaceRemoveOrFallBack) {
    auto noop = std::make_shared<Command>([](const QVariant&) {});
    // An override counts only under the command's own id, here "cmd". An empty or blank one
    // removes the gesture, whereas one that does not parse is ignored: "Ctrl+Nonsense" leaves the
    // default Ctrl+J in force. A default that does not parse gives no gesture at all.
    const struct {
        const char* defaultGesture;  // nullptr: none
        std::map<std::string, std::string> overrides;
        const char* expected;
    } cases[] = {
        {"Ctrl+Shift+P", {{"cmd", "Ctrl+Alt+K"}}, "Ctrl+Alt+K"},
        {"Ctrl+B", {{"cmd", ""}}, ""},
        {"Ctrl+B", {{"cmd", "   "}}, ""},
        {"Ctrl+J", {{"cmd", "Ctrl+Nonsense"}}, "Ctrl+J"},
        {nullptr, {{"cmd", "Ctrl+Nonsense"}}, ""},
        {"Ctrl+J", {{"other", "Ctrl+K"}}, "Ctrl+J"},
        {"Ctrl+Nonsense", {}, ""},
        {nullptr, {}, ""},
    };
    for (const auto& c : cases) {
        // Each case gets a new command, so no gesture is carried over from the case before.
        ShellCommand command("cmd", "cmd.title", noop,
                             c.defaultGesture ? std::optional<QString>(c.defaultGesture) : std::nullopt);
        EXPECT_FALSE(command.Gesture().has_value()) << "no gesture until overrides are applied";
        command.ApplyOverride(c.overrides);
        EXPECT_EQ(command.GestureText(), QString::fromUtf8(c.expected))
            << (c.defaultGesture ? c.defaultGesture : "-");
    }
    // A missing action is refused when the command is built, not when it is first run.
    EXPECT_THROW(ShellCommand("x", "y", nullptr, std::nullopt), ArgumentNullException);
}

TEST(ShellCommandTest, TryExecuteAsksFirst) {
    bool allowed = false;
    int runs = 0;
    // Both lambdas capture by reference, so setting allowed to true changes the answer of the same
    // command.
    ShellCommand command(
        "x", "y",
        std::make_shared<Command>([&](const QVariant&) { ++runs; }, [&](const QVariant&) { return allowed; }),
        std::nullopt);
    EXPECT_FALSE(command.TryExecute());
    allowed = true;
    EXPECT_TRUE(command.TryExecute());
    // Two calls but one run: the refused call never reached the action.
    EXPECT_EQ(runs, 1);
}

class ShellCommandsTest : public testing::ShellFixture {};

TEST_F(ShellCommandsTest, TheElevenBuiltInsComeFirstAndFollowTheSettings) {
    // The context was already created in SetUp, so pdf.open can appear in the list only because
    // the module is asked for its commands after that. The function must therefore be set before
    // Shell() is called.
    module_->commands = [] {
        std::vector<std::unique_ptr<ShellCommand>> commands;
        commands.push_back(std::make_unique<ShellCommand>("pdf.open", "cmd.open",
                                                          std::make_shared<Command>([](const QVariant&) {}),
                                                          QStringLiteral("Ctrl+O")));
        return commands;
    };
    ChangeSettings([](AppSettings& settings) {
        // One override of each sort: a new gesture, an empty text that removes the default, a text
        // that does not parse and so leaves Ctrl+J, and an id that no command has, which must not
        // add an entry to the list.
        settings.ShortcutOverrides = {{"app.palette", "Ctrl+Alt+K"},
                                      {"app.sidebar", ""},
                                      {"app.jobs", "Ctrl+Nonsense"},
                                      {"no.such", "Ctrl+Q"}};
    });
    ShellViewModel& shell = Shell();
    std::vector<std::pair<QString, QString>> seen;
    // Order is part of the check: the pairs are compared position by position, with the module's
    // command after the built-ins.
    for (ShellCommand* command : shell.Commands()) seen.emplace_back(command->Id(), command->GestureText());
    const std::vector<std::pair<QString, QString>> expected = {{"app.palette", "Ctrl+Alt+K"},
                                                               {"app.sidebar", ""},
                                                               {"app.fullscreen", "F11"},
                                                               {"app.notifications", ""},
                                                               {"app.jobs", "Ctrl+J"},
                                                               {"app.settings", "Ctrl+,"},
                                                               {"app.about", ""},
                                                               {"jobs.cancelAll", ""},
                                                               {"app.logs", ""},
                                                               {"app.diagnostics", ""},
                                                               {"app.exit", ""},
                                                               {"pdf.open", "Ctrl+O"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(shell.PaletteGestureText(), "Ctrl+Alt+K");

    // A save on another thread reaches the commands on the UI thread.
    QSignalSpy commandsChanged(&shell, &ShellViewModel::commandsChanged);
    AppSettings settings = context_->Settings().Current();
    settings.ShortcutOverrides = {};
    // The lambda refers to the local settings, which is fine because WaitFor does not return
    // before the save is over.
    WaitFor(RunOnPool([&] { context_->Settings().Save(settings); }));
    // The end of the save does not mean that the commands have changed. The update arrives through
    // this thread's event loop, so it has to be pumped before the gesture is read.
    ASSERT_TRUE(testing::PumpUntil([&] { return commandsChanged.count() > 0; }));
    EXPECT_EQ(shell.PaletteGestureText(), "Ctrl+Shift+P");

    // What the built-ins do.
    QSignalSpy fullScreen(&shell, &ShellViewModel::fullScreenToggleRequested);
    QSignalSpy exit(&shell, &ShellViewModel::exitRequested);
    // An id that is not in the list gives false, so EXPECT_TRUE on the result checks both that the
    // command exists and that it was allowed to run.
    auto run = [&](const char* id) {
        for (ShellCommand* command : shell.Commands())
            if (command->Id() == id) return command->TryExecute();
        return false;
    };
    EXPECT_TRUE(run("app.settings"));
    EXPECT_EQ(shell.SelectedPage(), shell.SettingsPage());
    EXPECT_TRUE(run("app.jobs"));
    EXPECT_EQ(shell.SelectedPage(), shell.JobsPage());
    EXPECT_TRUE(run("app.about"));
    EXPECT_EQ(shell.SelectedPage(), shell.AboutPage());
    EXPECT_TRUE(run("app.sidebar"));
    EXPECT_TRUE(shell.IsSidebarCollapsed());
    EXPECT_TRUE(run("app.notifications"));
    EXPECT_TRUE(shell.IsNotificationCenterOpen());
    EXPECT_TRUE(run("app.fullscreen"));
    EXPECT_TRUE(run("app.exit"));
    // Full screen and exit are only requested by signal. The shell does not carry them out itself,
    // which is why the test can go on after app.exit.
    EXPECT_EQ(fullScreen.count(), 1);
    EXPECT_EQ(exit.count(), 1);
    EXPECT_TRUE(run("app.diagnostics")) << "the settings page's report export; no dialog answers here";
    EXPECT_TRUE(run("app.palette"));
    EXPECT_TRUE(shell.Palette()->IsOpen());
}

QStringList ResultIds(CommandPaletteViewModel& palette) {
    QStringList ids;
    // The cast is unchecked and relies on the result list holding nothing but ShellCommand
    // objects.
    for (QObject* item : palette.Results()->Items()) ids << static_cast<ShellCommand*>(item)->Id();
    return ids;
}

TEST_F(ShellCommandsTest, PaletteQueries) {
    CommandPaletteViewModel& palette = *Shell().Palette();
    palette.Open();
    EXPECT_TRUE(palette.IsOpen());
    // The module supplies no commands in this test, so only the eleven built-ins are listed.
    EXPECT_EQ(palette.Results()->Count(), 11);
    // Sorted by title: "Cancel all jobs", "Exit", "Export diagnostic report…", "Go to About" ...
    EXPECT_EQ(ResultIds(palette).mid(0, 4),
              (QStringList{"jobs.cancelAll", "app.exit", "app.diagnostics", "app.about"}));
    EXPECT_EQ(palette.Selected(), palette.Results()->At(0));

    // Every word of the query has to occur, in any order and also as part of a word: "go set" and
    // "SETTINGS go" both find "Go to Settings". The row of spaces takes its expected ids while the
    // table is being built, when the palette still shows the full sorted list.
    const struct {
        const char* query;
        QStringList ids;
    } cases[] = {
        {"go set", {"app.settings"}},
        {"SETTINGS go", {"app.settings"}},
        {"palette", {"app.palette"}},  // the title says "command palette" too
        {"app.logs", {"app.logs"}},    // by id
        {"APP.EXIT", {"app.exit"}},    // ids ignore case
        {"   ", ResultIds(palette)},   // spaces only: everything
        {"go.*", {}},                  // plain text, no pattern syntax
        {"[", {}},
        {"nothing here", {}},
    };
    // A keystroke that changes the results replaces them with one model reset, never a signal per row; one
    // that leaves them as they were signals nothing.
    QSignalSpy resets(palette.Results(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(palette.Results(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(palette.Results(), &QAbstractItemModel::rowsRemoved);
    for (const auto& c : cases) {
        const QStringList before = ResultIds(palette);
        const qsizetype resetsBefore = resets.count();
        palette.SetQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(ResultIds(palette), c.ids) << c.query;
        // The expected number of resets depends on the previous case. "go set" cuts eleven results
        // to one and needs a reset, "SETTINGS go" gives the same single result and needs none, and
        // "[" after "go.*" goes from empty to empty, again without a reset. Reordering the cases
        // is therefore allowed.
        EXPECT_EQ(resets.count() - resetsBefore, before == c.ids ? 0 : 1) << c.query;
    }
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(removals.count(), 0);

    // Matching follows the UI culture: accents count, letter case does not.
    Localizer::Current()->SetCulture("fr");
    palette.SetQuery(QStringLiteral("PARAMÈTRES"));
    EXPECT_EQ(ResultIds(palette), QStringList{"app.settings"});
    // Without its accent the word no longer occurs in the French title "Aller aux Paramètres", nor
    // does it occur in the id.
    palette.SetQuery(QStringLiteral("parametres"));
    EXPECT_EQ(ResultIds(palette), QStringList{});
    EXPECT_TRUE(CommandPaletteViewModel::Matches(QStringLiteral("Aller à À propos"),
                                                 QStringLiteral("à PROPOS"), "fr"));
    // One matching word is not enough: "propos" is in the title but "x" is not.
    EXPECT_FALSE(CommandPaletteViewModel::Matches(QStringLiteral("Aller à À propos"),
                                                  QStringLiteral("propos x"), "fr"));
    // A query without words asks for nothing, so it matches any text.
    EXPECT_TRUE(CommandPaletteViewModel::Matches(QStringLiteral("anything"), QStringLiteral("  "), "fr"));
}

TEST_F(ShellCommandsTest, PaletteSelectionAndExecution) {
    ShellViewModel& shell = Shell();
    CommandPaletteViewModel& palette = *shell.Palette();
    palette.Open();
    palette.SetQuery(QStringLiteral("go to"));
    ASSERT_EQ(palette.Results()->Count(), 3);  // Go to About, Go to Jobs, Go to Settings
    // The selection stops at both ends and does not wrap. With three results, -1 from the first
    // stays at index 0, +5 ends at index 2, and -1 from there gives index 1.
    palette.MoveSelection(-1);
    EXPECT_EQ(palette.Selected(), palette.Results()->At(0));
    palette.MoveSelection(5);
    EXPECT_EQ(palette.Selected(), palette.Results()->At(2));
    palette.MoveSelection(-1);
    EXPECT_EQ(palette.Selected(), palette.Results()->At(1));

    // With results present but nothing selected, ExecuteSelected falls back to the first result,
    // closes the palette and runs the command.
    palette.SetSelected(nullptr);
    palette.ExecuteSelected();  // the first result: "Go to About"
    EXPECT_FALSE(palette.IsOpen());
    EXPECT_EQ(shell.SelectedPage(), shell.AboutPage());

    palette.Open();
    // With no results there is nothing to fall back to: the selection is null, moving it has no
    // effect, and executing must not close the palette.
    palette.SetQuery(QStringLiteral("zzz"));
    EXPECT_EQ(palette.Selected(), nullptr);
    palette.MoveSelection(1);
    EXPECT_EQ(palette.Selected(), nullptr);
    palette.ExecuteSelected();
    EXPECT_TRUE(palette.IsOpen()) << "no results: the palette stays open";

    // Opening again starts from an empty query.
    palette.Close();
    palette.Open();
    EXPECT_EQ(palette.Query(), "");
    EXPECT_EQ(palette.Results()->Count(), 11);
}

}  // namespace
}  // namespace vantle
