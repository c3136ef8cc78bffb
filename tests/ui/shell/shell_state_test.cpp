/*
 * Checks how the state of the shell and its pages is kept as JSON in the settings table: the exact
 * text written, what a reader forgives or refuses, and how a shell starts from a row it cannot
 * read. The tests reach the same database file in two ways, through the context's State() and
 * through the sqlite tool. The second way lets them see the raw text and plant rows that State()
 * would not write itself. A section name is stored with "state." in front of it.
 */
#include "ui/shell/shell_state.h"

#include <gtest/gtest.h>

#include "storage/json_options.h"
#include "support/sqlite_cli.h"
#include "ui/pages/default_app_view_model.h"
#include "ui/shell/shell_model_support.h"

namespace vantle {
namespace {

class ShellStateTest : public testing::ShellFixture {
protected:
    std::filesystem::path Database() const { return dir_ / "folvary-test" / "data" / "vantle.db"; }
    // Stores the text as the "shell" row, as a damaged or older program might have left it.
    void StoreRow(const std::string& section, const std::string& json) {
        // The update below changes nothing unless the row exists, so a default state is stored
        // first. Its type does not matter even for another section, because the text is replaced
        // at once.
        context_->State().Set(section, ShellState{}, ShellJsonContext::ShellState());
        std::string quoted;
        // A single quote is doubled to stay inside the SQL literal: it's becomes it''s.
        for (char c : json) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        testing::Sqlite3(Database(),
               "UPDATE settings SET json = '" + quoted + "' WHERE section = 'state." + section + "';");
    }
    std::optional<ShellState> ReadShell() const {
        return context_->State().Get("shell", ShellJsonContext::ShellState());
    }
};

TEST_F(ShellStateTest, ACapturedStateIsWrittenIndentedInMemberOrder) {
    ShellState state;
    state.SelectedPageId = "reader";
    state.Width = 1280;
    state.Height = 800.5;
    state.X = -8;
    state.Y = 30;
    state.SidebarWidth = 260;
    state.CollapsedGroups = std::vector<std::string>{"nav.workspace", "a\"b"};
    context_->State().Set("shell", state, ShellJsonContext::ShellState());
    EXPECT_EQ(testing::Sqlite3(Database(), "SELECT json FROM settings WHERE section = 'state.shell';"),
              R"({
  "selectedPageId": "reader",
  "sidebarCollapsed": false,
  "width": 1280,
  "height": 800.5,
  "x": -8,
  "y": 30,
  "maximized": false,
  "sidebarWidth": 260,
  "collapsedGroups": [
    "nav.workspace",
    "a\u0022b"
  ]
})");
    // Reading the row back must give an equal state, including the negative X and the fractional
    // height.
    EXPECT_EQ(ReadShell(), state);

    // Nulls are written as null.
    context_->State().Set("shell", ShellState{}, ShellJsonContext::ShellState());
    const std::string empty = testing::Sqlite3(Database(), "SELECT json FROM settings WHERE section = 'state.shell';");
    EXPECT_NE(empty.find("\"selectedPageId\": null"), std::string::npos) << empty;
    EXPECT_NE(empty.find("\"collapsedGroups\": null"), std::string::npos) << empty;

    context_->State().Set(ShellJsonContext::DefaultAppStateName, DefaultAppState{true},
                          ShellJsonContext::DefaultAppState());
    // The name of this section already starts with "state.", so the prefix appears twice in the
    // stored key.
    EXPECT_EQ(testing::Sqlite3(Database(), "SELECT json FROM settings WHERE section = 'state.state.defaultApp';"),
              "{\n  \"promptDismissed\": true\n}");
    // An empty list is written as [], unlike an absent collapsedGroups, which becomes null.
    context_->State().Set(ShellJsonContext::ToolCatalogStateName, ToolCatalogState{{"a"}, {}},
                          ShellJsonContext::ToolCatalogState());
    EXPECT_EQ(testing::Sqlite3(Database(), "SELECT json FROM settings WHERE section = 'state.tool-catalog';"),
              "{\n  \"favorites\": [\n    \"a\"\n  ],\n  \"recent\": []\n}");
}

TEST_F(ShellStateTest, ReadingIsLenientWithSyntaxAndStrictWithKinds) {
    // Comments, trailing commas and unknown members are accepted, but one value of the wrong kind
    // makes the whole state unreadable. Whole numbers must be written as such, so 10.0 is refused
    // like 10.5, and 3000000000 is above 2147483647, the largest 32-bit integer. Nesting is
    // limited even inside an unknown member: 15 levels pass and 18 do not.
    const struct {
        const char* json;
        bool readable;
    } cases[] = {
        {R"({ /* note */ "sidebarCollapsed": true, // more
             "unknown": {"deep": [1, 2]}, "x": 3, })",
         true},
        {R"({"x": 10.5})", false},
        {R"({"x": 10.0})", false},
        {R"({"y": 3000000000})", false},
        {R"({"width": "wide"})", false},
        {R"({"sidebarCollapsed": 1})", false},
        {R"({"selectedPageId": 5})", false},
        {R"({"collapsedGroups": "nav.workspace"})", false},
        {R"({"collapsedGroups": [1]})", false},
        {R"([1, 2])", false},
        {R"(null)", false},
        {R"({"sidebarCollapsed": tr)", false},
        {R"({"a":[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]})", false},  // 18 levels
        {R"({"a":[[[[[[[[[[[[[[1]]]]]]]]]]]]]]})", true},         // 15 levels
    };
    for (const auto& c : cases) {
        StoreRow("shell", c.json);
        // The row was changed behind the context's back, so this also relies on Get reading the
        // database and not a remembered value.
        EXPECT_EQ(ReadShell().has_value(), c.readable) << c.json;
    }
    StoreRow("shell", R"({ /* note */ "sidebarCollapsed": true, "x": 3, "collapsedGroups": null, })");
    const auto state = ReadShell();
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(state->SidebarCollapsed);
    EXPECT_EQ(state->X, 3);
    // Members that the text leaves out keep their defaults, and a null list counts as no list.
    EXPECT_EQ(state->SidebarWidth, 0);
    EXPECT_FALSE(state->CollapsedGroups.has_value());
    EXPECT_FALSE(state->SelectedPageId.has_value());
}

TEST_F(ShellStateTest, ANullToolListReadsAsAnEmptyList) {
    // The null entry inside "recent" is dropped and the rest of the list is kept.
    StoreRow(ShellJsonContext::ToolCatalogStateName, R"({"favorites": null, "recent": ["reader", null]})");
    const auto catalog =
        context_->State().Get(ShellJsonContext::ToolCatalogStateName, ShellJsonContext::ToolCatalogState());
    ASSERT_TRUE(catalog.has_value());
    EXPECT_TRUE(catalog->Favorites.empty());
    EXPECT_EQ(catalog->Recent, std::vector<std::string>{"reader"});

    StoreRow(ShellJsonContext::ToolCatalogStateName, R"({})");
    EXPECT_EQ(
        context_->State().Get(ShellJsonContext::ToolCatalogStateName, ShellJsonContext::ToolCatalogState()),
        ToolCatalogState{});
    // Null is forgiven but a wrong kind is not: an object in place of the list makes the whole
    // catalog unreadable.
    StoreRow(ShellJsonContext::ToolCatalogStateName, R"({"recent": {}})");
    EXPECT_FALSE(context_->State()
                     .Get(ShellJsonContext::ToolCatalogStateName, ShellJsonContext::ToolCatalogState())
                     .has_value());
}

TEST_F(ShellStateTest, AStateThatCannotBeReadStartsTheShellFromItsDefaults) {
    // Only x is wrong here, yet sidebarCollapsed must be lost with it. That flag is the telling
    // check, since the settings page would be selected either way.
    StoreRow("shell", R"({"sidebarCollapsed": true, "selectedPageId": "settings", "x": 10.5})");
    ShellViewModel& shell = Shell();
    EXPECT_FALSE(shell.IsSidebarCollapsed());
    EXPECT_EQ(shell.SelectedPage(), shell.SettingsPage()) << "no pages: the settings page";
    // Shell() returns the existing shell as long as there is one, so it is dropped to make the
    // next call read the new row.
    shell_.reset();

    StoreRow("shell", R"({"sidebarCollapsed": true, "selectedPageId": "Settings"})");
    ShellViewModel& again = Shell();
    EXPECT_TRUE(again.IsSidebarCollapsed());
    EXPECT_EQ(again.SidebarWidth(), 0);
}

TEST_F(ShellStateTest, TheDefaultAppPromptReadsItsDismissedState) {
    DefaultAppViewModel before(*context_);
    EXPECT_FALSE(before.PromptDismissed());
    context_->State().Set(ShellJsonContext::DefaultAppStateName, DefaultAppState{true},
                          ShellJsonContext::DefaultAppState());
    // A second view model is created after the write, so the test does not depend on the first one
    // noticing the change.
    DefaultAppViewModel after(*context_);
    EXPECT_TRUE(after.PromptDismissed());
    after.Refresh();  // no file-association service here: nothing changes, nothing fails
    EXPECT_FALSE(after.IsDefault());
}

}  // namespace
}  // namespace vantle
