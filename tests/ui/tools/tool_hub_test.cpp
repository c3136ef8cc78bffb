// The tool hub over the test tools and a plain page in a real shell: sections, filters and search, favourites
// and recent tools in the "tool-catalog" row (read back with sqlite3), a second hub following a star, hub
// mode, the column count, and broken stored rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/sqlite_cli.h"
#include "ui/tools/tool_fixture.h"

namespace vantle::testing {
namespace {

// Puts two hub view models into a real shell beside the fixture's tools and checks what each hub
// shows and what it stores. SetUp only queues page factories; they leave hub_ and members_ behind
// as plain pointers when the shell builds its pages, so a test goes through Shell() or Hub()
// before it uses either. Tests then act by filters, commands and navigation, and compare the short
// text of Describe or the JSON of the "tool-catalog" row. Both hubs work on the same favourites.
class ToolHubTest : public ToolFixture {
protected:
    void SetUp() override {
        ToolFixture::SetUp();
        extraPages_.push_back([this] {
            auto hub = std::make_unique<ToolHubViewModel>(*context_, QStringLiteral("test.hub"),
                                                          QStringLiteral("test.hub.title"), QStringLiteral("Icon.Home"),
                                                          QStringLiteral("test.hub.description"));
            // Taken before the return hands the page over. The pointer does not own the hub and is
            // good only while the new owner keeps it.
            hub_ = hub.get();
            return hub;
        });
        extraPages_.push_back([this] {
            // The member list names the secret tool before the text tool, against the page order,
            // with an id no page has in between. A test can so tell that the given order wins and
            // that the unknown id is dropped.
            auto hub = std::make_unique<ToolHubViewModel>(
                *context_, QStringLiteral("test.members"), QStringLiteral("test.hub.title"), QStringLiteral("Icon.Home"),
                QStringLiteral("test.hub.description"),
                QStringList{QStringLiteral("test.secret"), QStringLiteral("nope"), QStringLiteral("test.text")}, true);
            members_ = hub.get();
            return hub;
        });
    }
    ToolHubViewModel& Hub() {
        // hub_ stays null until the page factory has run, and this call makes it run.
        Shell();
        return *hub_;
    }
    std::filesystem::path Database() const { return dir_ / "folvary-test" / "data" / "vantle.db"; }
    // SQLite's json() returns minified text whatever spacing was stored, so tests can compare the
    // row as one exact string.
    std::string Row() const {
        return Sqlite3(Database(), "select json(json) from settings where section = 'state.tool-catalog';");
    }
    // The text is pasted between single quotes, so it must not contain one itself. It need not be
    // valid JSON, which the test of broken rows makes use of.
    void StoreRow(const std::string& json) {
        Sqlite3(Database(), "insert or replace into settings(section, json, updated_utc) values "
                            "('state.tool-catalog', '" + json + "', '2024-01-01T00:00:00.0000000Z');");
    }
    // "Title: tile, tile | Title: ..." of the sections shown.
    static std::string Describe(ToolHubViewModel& hub) {
        std::string text;
        for (QObject* item : hub.Sections()->Items()) {
            auto* section = static_cast<ToolSection*>(item);
            if (!text.empty()) text += " | ";
            // The colon is written even without a title or tiles: an untitled section reads ":
            // test.text" and an empty one "Favorites:".
            text += section->Title().toStdString() + ":";
            for (ToolTile* tile : section->Tiles()) text += " " + tile->Page()->Id().toStdString();
        }
        return text;
    }
    ToolTile& TileOf(ToolHubViewModel& hub, const char* id) {
        for (ToolTile* tile : hub.Tiles())
            if (tile->Page()->Id() == QLatin1String(id)) return *tile;
        // The id becomes the message, so a tile that is not there ends the test with its name
        // instead of a null pointer.
        throw std::runtime_error(id);
    }
    // Looks the filter up by id on each call, because a language change replaces the filter
    // objects. An id that is not found leaves the selection as it was.
    void Select(ToolHubViewModel& hub, const char* filterId) {
        for (QObject* item : hub.Filters()->Items())
            if (static_cast<ToolFilter*>(item)->Id() == QLatin1String(filterId))
                hub.SetSelectedFilter(static_cast<ToolFilter*>(item));
    }

    ToolHubViewModel* hub_ = nullptr;
    ToolHubViewModel* members_ = nullptr;
};

TEST_F(ToolHubTest, SectionsFiltersAndSearch) {
    Shell().Navigate(QStringLiteral("test.hub"));
    ToolHubViewModel& hub = Hub();
    QStringList filters;
    for (QObject* item : hub.Filters()->Items()) filters << static_cast<ToolFilter*>(item)->Label();
    EXPECT_EQ(filters, (QStringList{"All tools", "Favorites", "Recent", "Text", "Security", "Tools"}));
    EXPECT_EQ(hub.SelectedFilter()->Id(), QStringLiteral("all"));
    EXPECT_EQ(Describe(hub), "Text: test.text | Security: test.secret | Tools: test.plain")
        << "other hubs and footer pages are no tools";

    // The words of a query may come in any order ("256 SHA" finds "sha 256"), and "resume" finds
    // the accented title. A query of blanks hides no tool, yet under the favourites filter it
    // switches the message from the one about stars to the one about the search. An empty last
    // column means that the message is not compared.
    struct Case {
        const char* filter;
        QString query;
        std::string sections;
        int visible;
        QString empty;
    } cases[] = {
        {"all", "resume", "Security: test.secret", 1, "No tool matches your search."},
        {"all", "sha 256", "Text: test.text", 1, ""},
        {"all", "256 SHA", "Text: test.text", 1, ""},
        {"all", "   ", "Text: test.text | Security: test.secret | Tools: test.plain", 3, ""},
        {"all", "zzz", "", 0, "No tool matches your search."},
        {"cat:Security", "", "Security: test.secret", 1, ""},
        {"favorites", "", "Favorites:", 0, "No favorites yet. Select the star on any tool to keep it here."},
        {"favorites", " ", "Favorites:", 0, "No tool matches your search."},
        // The page the shell selected at start counts as used.
        {"recent", "", "Recent: test.text", 1, ""},
    };
    for (const Case& c : cases) {
        // Filter and query both stay on the hub from one case to the next, so each case sets the
        // two.
        Select(hub, c.filter);
        hub.SetQuery(c.query);
        EXPECT_EQ(Describe(hub), c.sections) << c.filter << " '" << c.query.toStdString() << "'";
        EXPECT_EQ(hub.VisibleCount(), c.visible) << c.query.toStdString();
        EXPECT_EQ(hub.ShowNoResults(), c.visible == 0);
        if (!c.empty.isEmpty()) {
            EXPECT_EQ(hub.NoResultsText(), c.empty) << c.filter;
        }
    }
}

TEST_F(ToolHubTest, FavouritesAndRecentToolsLandInTheStateRow) {
    Shell().Navigate(QStringLiteral("test.hub"));
    ToolHubViewModel& hub = Hub();
    ToolTile& text = TileOf(hub, "test.text");
    ToolTile& secret = TileOf(hub, "test.secret");
    EXPECT_EQ(text.FavoriteLabel(), QStringLiteral("Add Text formatter to favorites"));
    // Secret is starred first and text second, but the row lists text first: a new star goes to
    // the front.
    secret.ToggleFavoriteCommand()->Execute();
    text.ToggleFavoriteCommand()->Execute();
    EXPECT_EQ(Shell().StatusText(), QStringLiteral("Text formatter added to favorites."));
    EXPECT_EQ(text.FavoriteLabel(), QStringLiteral("Remove Text formatter from favorites"));
    EXPECT_EQ(Row(), R"({"favorites":["test.text","test.secret"],"recent":["test.text"]})")
        << "the page the shell selected at start counts as used";
    EXPECT_EQ(TileOf(*members_, "test.text").IsFavorite(), true) << "the other hub follows the star";

    hub.SetQuery(QString());
    Select(hub, "favorites");
    Select(hub, "all");
    // The two favourites appear again under their categories, so five tiles are shown for three
    // tools.
    EXPECT_EQ(Describe(hub),
              "Favorites: test.text test.secret | Text: test.text | Security: test.secret | Tools: test.plain");
    EXPECT_EQ(hub.VisibleCount(), 3) << "favourites are not counted twice";

    Select(hub, "favorites");
    text.ToggleFavoriteCommand()->Execute();
    EXPECT_EQ(Describe(hub), "Favorites: test.secret") << "removed at once under the favourites filter";
    EXPECT_EQ(Shell().StatusText(), QStringLiteral("Text formatter removed from favorites."));

    // Open three tools from the hub, coming back each time.
    for (const char* id : {"test.plain", "test.text", "test.secret"}) {
        TileOf(hub, id).OpenCommand()->Execute();
        EXPECT_EQ(Shell().SelectedPage()->Id(), QLatin1String(id));
        Shell().Navigate(QStringLiteral("test.hub"));
    }
    // The list is the order of opening reversed. test.text was already in it from the start and
    // moves instead of appearing twice, and the hub itself is not recorded although each round
    // comes back to it.
    EXPECT_EQ(Row(), R"({"favorites":["test.secret"],"recent":["test.secret","test.text","test.plain"]})");
    Select(hub, "recent");
    EXPECT_EQ(Describe(hub), "Recent: test.secret test.text test.plain");
}

TEST_F(ToolHubTest, AtMostTwelveRecentToolsAreKept) {
    // The pages have to be queued before the first Shell() call, which builds them.
    for (int i = 0; i < 13; ++i)
        extraPages_.push_back([this, i] { return std::make_unique<TextTool>(*context_, QStringLiteral("t%1").arg(i)); });
    Shell().Navigate(QStringLiteral("test.hub"));
    for (int i = 0; i < 13; ++i) {
        // The temporary Latin-1 bytes live until the end of the whole statement, so the pointer
        // stays valid during the lookup.
        TileOf(Hub(), QStringLiteral("t%1").arg(i).toLatin1().constData()).OpenCommand()->Execute();
        Shell().Navigate(QStringLiteral("test.hub"));
    }
    // Thirteen tools were opened, t0 to t12. The newest twelve stay, so t0 and the page used at
    // start have dropped off the end.
    const ToolCatalogState state = Hub().LoadState();
    ASSERT_EQ(state.Recent.size(), 12u);
    EXPECT_EQ(state.Recent.front(), "t12");
    EXPECT_EQ(state.Recent.back(), "t1");
}

TEST_F(ToolHubTest, AHubListsItsMembersInOrderWithoutFiltersOrRecentUse) {
    Shell().Navigate(QStringLiteral("test.members"));
    ToolHubViewModel& members = *members_;
    EXPECT_TRUE(members.IsHub());
    EXPECT_EQ(members.Filters()->Count(), 0);
    // Nothing stands before the colon because the members come in a single section without a
    // title.
    EXPECT_EQ(Describe(members), ": test.secret test.text");
    EXPECT_EQ(members.VisibleCount(), 2);
    members.SetQuery(QStringLiteral("formatter"));
    EXPECT_EQ(Describe(members), ": test.text");
    TileOf(members, "test.text").OpenCommand()->Execute();
    Shell().Navigate(QStringLiteral("test.members"));
    // The row is missing altogether: showing this hub, searching it and opening a tool from it
    // write no state.
    EXPECT_EQ(Sqlite3(Database(), "select count(*) from settings where section = 'state.tool-catalog';"), "0");
    ChangeSettings([](AppSettings& settings) { settings.SensitiveClipboardClearSeconds = 45; });
    EXPECT_TRUE(members.SensitiveBanner().endsWith(QStringLiteral("after 45 s")));
}

TEST_F(ToolHubTest, TheColumnCountFollowsTheWidth) {
    // The limits fit 276 * n - 12 for n columns: 540 for two, 816 for three, 1644 for six. Zero,
    // negative and NaN widths give one column, and huge or infinite ones stop at six.
    struct Case {
        double width;
        int columns;
    } cases[] = {{539, 1}, {540, 2}, {815, 2}, {816, 3}, {1644, 6}, {5000, 6}, {0, 1}, {-20, 1},
                 {std::numeric_limits<double>::quiet_NaN(), 1}, {1e300, 6}, {std::numeric_limits<double>::infinity(), 6}};
    ToolHubViewModel& hub = Hub();
    for (const Case& c : cases) {
        hub.SetAvailableWidth(c.width);
        EXPECT_EQ(hub.TileColumns(), c.columns) << c.width;
    }
    // The last case left six columns. Both widths below give six again, so a change of width alone
    // must not raise the signal.
    QSignalSpy changed(&hub, &ToolHubViewModel::tileColumnsChanged);
    hub.SetAvailableWidth(5001);
    hub.SetAvailableWidth(5002);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ToolHubTest, ABrokenOrNullRowGivesEmptyListsAndUnknownIdsStay) {
    Shell();
    // The cases are text that is no JSON, null lists, a null document, and a number in place of a
    // list with the other list left out.
    for (const char* json : {"not json", R"({"favorites": null, "recent": null})", "null", R"({"favorites": 3})"}) {
        StoreRow(json);
        const ToolCatalogState state = Hub().LoadState();
        EXPECT_TRUE(state.Favorites.empty()) << json;
        EXPECT_TRUE(state.Recent.empty()) << json;
    }
    StoreRow(R"({"favorites": ["ghost", "test.text"], "recent": ["ghost"]})");
    // The row was written past the hub, and navigating to it makes it show the stored star.
    Shell().Navigate(QStringLiteral("test.hub"));
    EXPECT_TRUE(TileOf(Hub(), "test.text").IsFavorite());
    TileOf(Hub(), "test.secret").ToggleFavoriteCommand()->Execute();
    // The new star is put in front and "ghost", which no page has, is kept in both lists, so a
    // toggle does not lose entries the hub cannot show.
    EXPECT_EQ(Row(), R"({"favorites":["test.secret","ghost","test.text"],"recent":["test.text","ghost"]})");
}

TEST_F(ToolHubTest, ALanguageChangeRebuildsTheFiltersAndRefreshesTheTools) {
    Shell().Navigate(QStringLiteral("test.hub"));
    // A filter other than the default is chosen so that the fall back to "all" can be seen.
    Select(Hub(), "favorites");
    ToolTile& text = TileOf(Hub(), "test.text");
    // The spies sit on objects made before the change. They are kept and announce themselves once
    // each, while the filters are replaced by new objects.
    QSignalSpy tile(&text, &ToolTile::refreshed);
    QSignalSpy category(&Text(), &ToolPageViewModel::categoryChanged);
    QSignalSpy modeTitle(Text().format, &ToolMode::titleChanged);
    QSignalSpy label(Text().input, &ToolField::refreshed);
    Localizer::Current()->SetCulture("fr");
    EXPECT_EQ(Hub().SelectedFilter()->Id(), QStringLiteral("all")) << "the filter row is new";
    EXPECT_EQ(Hub().SelectedFilter()->Label(), QStringLiteral("Tous les outils"));
    EXPECT_EQ(tile.count(), 1);
    EXPECT_EQ(category.count(), 1);
    EXPECT_EQ(modeTitle.count(), 1);
    EXPECT_EQ(label.count(), 1);
}

}  // namespace
}  // namespace vantle::testing
