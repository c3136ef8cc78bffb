// The welcome page over the real recent-items store (read back with sqlite3) and a real reader and worker:
// the rows with favourites first, files gone from disk, the star, the continue caption; then its view
// offscreen, where a click on a row opens it and one on its star moves it. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <fstream>

#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/welcome/welcome_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

// Each test runs on a context, shell, worker client and reader made afresh in SetUp. The page
// models are locals of the tests, so they are destroyed before TearDown takes away the reader and
// the context they point to.
class WelcomePageTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here. The members below then stay null, which is why TearDown tests them before use.
        if (IsSkipped()) return;
        UseLightTheme(QStringLiteral("#D63B3B"));
        // The context comes first because the shell and the reader are both given a raw pointer to
        // it. Its database lies under dir_, so every test starts with a store of its own.
        context_ = VantleContext::Create(module_, dir_.Path().string());
        LoadProductTexts();
        shell_ = std::make_unique<ShellViewModel>(context_.get());
        worker_ = PdfWorkerClient::Create(processes_.Starter());
        reader_ = std::make_unique<ReaderPageViewModel>(context_.get(), worker_, true);
    }
    // Takes things down against the order of SetUp: the reader closes its window while the worker
    // still runs, the worker is disposed next, and the context goes last because the shell and the
    // reader point to it.
    void TearDown() override {
        if (reader_) WaitFor(reader_->CloseWindowAsync());
        reader_.reset();
        if (worker_) WaitFor(DisposeAsync(worker_));
        shell_.reset();
        if (context_) context_->Dispose();
        context_.reset();
        QmlTest::TearDown();
    }

    // A recent file that exists; stored with its last use one minute apart from the others, so the order is
    // the order of the calls, newest last.
    fs::path Recent(const std::string& name, bool favorite = false) {
        const fs::path file = dir_ / "files" / name;
        fs::create_directories(file.parent_path());
        // A real PDF is copied because some tests go on to open the file in the reader or the
        // organizer. Overwriting lets a test ask for the same name twice.
        fs::copy_file(pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"), file,
                      fs::copy_options::overwrite_existing);
        context_->RecentItems().Touch(RecentItemsStore::FileKind, file.string(), name, 100);
        // Replaces the time that Touch stored with a fixed one, since calls in quick succession
        // could not be relied on to differ. With stamp_ starting at 10 the first call gets 00:10
        // and the second 00:11; the minute field leaves room for 50 calls in a test, up to 59.
        Sql("UPDATE recent_items SET last_used_utc = '2026-01-01T00:" + Two(stamp_++) + ":00.0000000Z' WHERE path = '" +
            file.string() + "';");
        // Set through the store after Touch has made the row, so the flag takes the same path as
        // in the program.
        if (favorite) context_->RecentItems().SetFavorite(RecentItemsStore::FileKind, file.string(), true);
        return file;
    }
    // Pads to two digits, 7 to "07" and 11 to "11", which keeps the minute field valid and gives
    // the file names equal length.
    static std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
    // Reads and changes the database file from outside with the sqlite3 tool while the context is
    // in use, so a result shows what was really stored. The tool ends its output with a line feed,
    // hence expected values such as "1\n".
    std::string Sql(const std::string& query) {
        return vantle::testing::RunToolChecked({"sqlite3", context_->Paths().DatabaseFile().string(), query});
    }
    static std::vector<QString> Names(const WelcomePageViewModel& page) {
        std::vector<QString> names;
        for (const RecentFile& file : page.RecentFiles()) names.push_back(file.DisplayName());
        return names;
    }
    // Several rounds are run because handling one event can post another; the short wait then
    // leaves time for work that depends on timers or a frame.
    static void Settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    // Clicks the centre of the item, mapped to scene coordinates because mouseClick takes a
    // position in the window. A null item fails the test but returns only from this helper, so the
    // calling test carries on.
    static void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(item->window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        Settle();
    }

    // Declared first and so destroyed last, after the members that may still use files below it.
    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    // Declared before worker_, which is started through it, so it outlives the client.
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
    std::unique_ptr<ReaderPageViewModel> reader_;
    // The minute that the next call of Recent writes; it only grows, so a later call is always the
    // newer row.
    int stamp_ = 10;
};

// The others get minutes 10 to 21 and the favourites 22 to 24. Of the twelve others the eight
// newest remain, other11 down to other04, and other03 to other00 drop out. The favourites do not
// count towards the eight, so eleven rows are expected.
TEST_F(WelcomePageTest, FavouritesComeFirstAndEightOthersFollow) {
    for (int i = 0; i < 12; ++i) Recent("other" + Two(i) + ".pdf");
    for (int i = 0; i < 3; ++i) Recent("fav" + std::to_string(i) + ".pdf", true);
    // Built after the rows are stored, and OnActivated is not called, so this checks the list the
    // page has from its construction.
    WelcomePageViewModel page(context_.get(), reader_.get());
    // The reader lists the newest first.
    const std::vector<QString> expected = {"fav2.pdf",    "fav1.pdf",    "fav0.pdf",    "other11.pdf",
                                           "other10.pdf", "other09.pdf", "other08.pdf", "other07.pdf",
                                           "other06.pdf", "other05.pdf", "other04.pdf"};
    EXPECT_EQ(Names(page), expected);
    EXPECT_TRUE(page.HasRecentFiles());
    EXPECT_FALSE(page.HasNoRecentFiles());
}

TEST_F(WelcomePageTest, AFileGoneFromDiskIsHiddenButStaysInTheStore) {
    const fs::path kept = Recent("kept.pdf");
    const fs::path gone = Recent("gone.pdf");
    WelcomePageViewModel page(context_.get(), reader_.get());
    EXPECT_EQ(Names(page), (std::vector<QString>{"gone.pdf", "kept.pdf"}));
    fs::remove(gone);
    // Activating the page is what brings its list in line with the disk after a removal.
    page.OnActivated();
    EXPECT_EQ(Names(page), std::vector<QString>{"kept.pdf"});
    // The row is counted in the database itself: the page leaves it out of its list but does not
    // delete it.
    EXPECT_EQ(Sql("SELECT count(*) FROM recent_items WHERE path = '" + gone.string() + "';"), "1\n");
    // With the last existing file gone the page reports an empty list, although both rows are
    // still stored.
    fs::remove(kept);
    page.OnActivated();
    EXPECT_TRUE(page.HasNoRecentFiles());
}

TEST_F(WelcomePageTest, TheStarFlipsTheStoredFlagAndMovesTheRow) {
    Recent("a.pdf");
    const fs::path b = Recent("b.pdf");
    Recent("c.pdf");
    WelcomePageViewModel page(context_.get(), reader_.get());
    // Asserted rather than expected, because the next step relies on index 1 being b.pdf.
    ASSERT_EQ(Names(page), (std::vector<QString>{"c.pdf", "b.pdf", "a.pdf"}));
    const std::string flag = "SELECT is_favorite FROM recent_items WHERE path = '" + b.string() + "';";
    EXPECT_EQ(Sql(flag), "0\n");
    // The command takes a row object wrapped in a QVariant. The list is read again for the second
    // toggle, since the first one has moved b.pdf from index 1 to index 0.
    page.ToggleFavoriteCommand()->Execute(QVariant::fromValue(page.RecentFiles()[1]));
    EXPECT_EQ(Sql(flag), "1\n");
    // b.pdf passes c.pdf although c.pdf has the later stamp; the two rows that are not favourites
    // keep their order.
    EXPECT_EQ(Names(page), (std::vector<QString>{"b.pdf", "c.pdf", "a.pdf"}));
    EXPECT_TRUE(page.RecentFiles()[0].IsFavorite());
    page.ToggleFavoriteCommand()->Execute(QVariant::fromValue(page.RecentFiles()[0]));
    EXPECT_EQ(Sql(flag), "0\n");
    // b.pdf returns to the middle, so flipping the star leaves the stored last use alone. Had it
    // counted as a use, b.pdf would now be the newest row.
    EXPECT_EQ(Names(page), (std::vector<QString>{"c.pdf", "b.pdf", "a.pdf"}));
    // Anything else does nothing.
    page.ToggleFavoriteCommand()->Execute(QStringLiteral("b.pdf"));
    EXPECT_EQ(Sql(flag), "0\n");
}

// The page is made while the reader is empty and is never activated, so the caption has to follow
// the reader's tabs by itself.
TEST_F(WelcomePageTest, TheContinueCaptionCountsTheReadersTabs) {
    WelcomePageViewModel page(context_.get(), reader_.get());
    EXPECT_FALSE(page.HasOpenDocuments());
    EXPECT_EQ(page.Heading(), QStringLiteral("Welcome to Folvary Test"));
    const fs::path a = Recent("a.pdf");
    const fs::path b = Recent("b.pdf");
    // The returned document must not be null, as everything after this counts on one open tab.
    ASSERT_NE(WaitFor(reader_->OpenPathAsync(QString::fromStdString(a.string()), std::nullopt, true)), nullptr);
    EXPECT_TRUE(page.HasOpenDocuments());
    EXPECT_EQ(page.OpenDocumentsText(), QStringLiteral("1 document is open"));
    // Opening from the page: the row's file, through the reader (a.pdf, just opened, is the newest row now).
    ASSERT_EQ(Names(page), (std::vector<QString>{"a.pdf", "b.pdf"}));
    // Index 1 is b.pdf. Waiting for the command to finish matters because the count and the
    // selected document are checked straight after.
    WaitFor(page.OpenRecentCommand()->ExecuteAsync(QVariant::fromValue(page.RecentFiles()[1])));
    EXPECT_EQ(reader_->Documents()->Count(), 2);
    EXPECT_EQ(reader_->SelectedDocument()->Path(), QString::fromStdString(b.string()));
    EXPECT_EQ(page.OpenDocumentsText(), QStringLiteral("2 documents are open"));
    page.ContinueReadingCommand()->Execute();
}

// second.pdf is stored last and so starts as the top row. The steps build on each other: the star
// changes the order, and the click that follows relies on the new one.
TEST_F(WelcomePageTest, TheViewOpensARowAndItsStarMovesIt) {
    Recent("first.pdf");
    const fs::path second = Recent("second.pdf");
    WelcomePageViewModel page(context_.get(), reader_.get());
    auto* window =
        qobject_cast<QQuickWindow*>(LoadText("import QtQuick\nWindow { width: 1200; height: 900 }"));
    ASSERT_NE(window, nullptr);
    window->show();
    QQmlComponent component(&Engine(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/welcome/WelcomePageView.qml")));
    // The model is handed over at creation, so the bindings have it from their first evaluation.
    // The view is declared after the page and is therefore destroyed before it.
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&page)}})));
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    // This sets the visual parent only; the unique_ptr remains the owner of the view.
    view->setParentItem(window->contentItem());
    // Nothing in the bare window lays the view out, so it gets its size by hand; the click
    // positions are worked out from the resulting geometry.
    view->setSize(QSizeF(window->width(), window->height()));
    Settle();

    EXPECT_FALSE(FindItems(view.get(), QStringLiteral("continueButton")).at(0)->isVisible());
    EXPECT_TRUE(FindItems(view.get(), QStringLiteral("recentCard")).at(0)->isVisible());
    EXPECT_FALSE(FindItems(view.get(), QStringLiteral("noRecentCard")).at(0)->isVisible());
    QList<QQuickItem*> names = FindItems(view.get(), QStringLiteral("recentName"));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names.at(0)->property("text").toString(), QStringLiteral("second.pdf"));

    // The star of the second row pins it on top.
    Click(FindItems(view.get(), QStringLiteral("favoriteButton")).at(1));
    // The items are looked up again because the move may have replaced the earlier ones.
    names = FindItems(view.get(), QStringLiteral("recentName"));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names.at(0)->property("text").toString(), QStringLiteral("first.pdf"));

    // A click on a row opens its file in the reader; the continue button appears.
    Click(FindItems(view.get(), QStringLiteral("recentRow")).at(1));
    // The click only starts the opening, so the test waits for the tab to appear before it reads
    // the selected document.
    EXPECT_TRUE(WaitUntil([&] { return reader_->Documents()->Count() == 1; }));
    EXPECT_EQ(reader_->SelectedDocument()->Path(), QString::fromStdString(second.string()));
    Settle();
    EXPECT_TRUE(FindItems(view.get(), QStringLiteral("continueButton")).at(0)->isVisible());
}

// The organize button runs the organizer's add-files command: the picked files become its cards and the shell
// shows it. Without an organizer the button does nothing.
TEST_F(WelcomePageTest, TheOrganizeButtonAddsPickedFilesToTheOrganizer) {
    auto dialogs = std::make_shared<vantle::testing::FakeDialogService>();
    context_->SetDialogs(dialogs);
    const fs::path file = Recent("pages.pdf");
    // The fake dialog answers with this one file, so no real dialog has to be driven.
    dialogs->filesToOpen = {QString::fromStdString(file.string())};
    WelcomePageViewModel page(context_.get(), reader_.get());
    auto* window =
        qobject_cast<QQuickWindow*>(LoadText("import QtQuick\nWindow { width: 1200; height: 900 }"));
    ASSERT_NE(window, nullptr);
    window->show();
    QQmlComponent component(&Engine(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/welcome/WelcomePageView.qml")));
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&page)}})));
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    view->setParentItem(window->contentItem());
    view->setSize(QSizeF(window->width(), window->height()));
    Settle();

    QQuickItem* organize = FindItems(view.get(), QStringLiteral("organizeButton")).at(0);
    Click(organize);
    // An empty title after the command has ended shows that no file dialog was asked for while the
    // page had no organizer.
    EXPECT_TRUE(WaitUntil([&] { return !page.OrganizeCommand()->IsRunning(); }));
    EXPECT_TRUE(dialogs->lastTitle.isEmpty());

    OrganizerPageViewModel organizer(context_.get(), worker_, reader_.get());
    // The shell has to know the page before it can select it, which is checked below.
    shell_->Pages()->Append(&organizer);
    page.SetOrganizer(&organizer);
    Click(organize);
    // Both conditions are needed: the one picked file brings 15 pages, and the command must also
    // have ended before the title and the selected page are read.
    ASSERT_TRUE(WaitUntil([&] { return organizer.PageCount() == 15 && !page.OrganizeCommand()->IsRunning(); }));
    EXPECT_EQ(dialogs->lastTitle, QStringLiteral("Add PDF files"));
    EXPECT_EQ(shell_->SelectedPage(), &organizer);
    // The organizer is a local that the shell points to, so it is emptied, the shell moves to
    // another page, and it is removed from the list before it goes out of scope.
    WaitFor(organizer.Clear());
    shell_->OpenJobs();
    shell_->Pages()->Remove(&organizer);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
