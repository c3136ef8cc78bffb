// The reader's session and ribbon state in the real state store (read back with sqlite3), the start-up
// sequence of the primary reader, and reader windows sharing one worker.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <fstream>

#include "app/app.h"
#include "app/reader/reader_test_fixture.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "support/temp_dir.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

class ReaderSessionTest : public ReaderFixture {
protected:
    // The rows are read with sqlite3, outside the state store, so the checks see what was really
    // written. The output ends in a line break, which is why the expected strings end in "\n".
    std::string SessionRow() { return Sql("SELECT json FROM settings WHERE section = 'state.pdf.session';"); }
    std::string RibbonRow() { return Sql("SELECT json FROM settings WHERE section = 'state.pdf.ribbon';"); }
    // Goes through the state store, so the text must be valid JSON. It has to run before
    // StartReader, because the session is read during the start.
    void StoreSession(const std::string& json) {
        context_->State().SetJson(ReaderPageViewModel::SessionKey, ParseJson(json));
    }
    // Builds the text of one tab exactly as the row holds it, in the same order of keys and
    // without spaces, since rows are compared as strings. The zoom is passed as text so that a
    // test states the written form, for example "1.5" or "1" rather than "1.500000".
    static std::string TabJson(const std::filesystem::path& path, int page, const char* zoom, const char* fit,
                               int rotation, bool pinned) {
        return "{\"path\":\"" + path.string() + "\",\"page\":" + std::to_string(page) + ",\"zoom\":" + zoom +
               ",\"fit\":\"" + fit + "\",\"rotation\":" + std::to_string(rotation) +
               ",\"pinned\":" + (pinned ? "true" : "false") + "}";
    }
};

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

TEST_F(ReaderSessionTest, TheSessionRowListsTheTabsInOrderWithTheirView) {
    auto reader = StartReader();
    const auto a = Manual("a.pdf");
    const auto b = Manual("b.pdf");
    const auto c = Manual("c.pdf");
    ASSERT_TRUE(OpenFiles(*reader, {a, b, c}));
    // FitMode::None goes with a zoom of its own. The tabs left at Width are written with a zoom of
    // 1.
    reader->Tab(0)->ApplyZoom(FitMode::None, true, 1.5);
    reader->Tab(0)->GoToPage(4);
    reader->Tab(1)->Rotate(1);
    // Pinning has to be the last step, since it shifts the indexes: a moves from 0 to 1 and b from
    // 1 to 2.
    reader->TogglePin(reader->Tab(2));  // c moves to the front and is selected

    // "selected" is a position in the written order, so 0 means c after its move. Pages count from
    // 1 and the rotation counts quarter turns, so b's single turn is 1 and not 90.
    EXPECT_EQ(SessionRow(), "{\"tabs\":[" + TabJson(c, 1, "1", "Width", 0, true) + "," +
                                TabJson(a, 4, "1.5", "None", 0, false) + "," +
                                TabJson(b, 1, "1", "Width", 1, false) + "],\"selected\":0}\n");
    // The shell's own rows stay indented.
    shell_->SetIsSidebarCollapsed(true);
    context_->State().Set(ShellViewModel::StateKey, shell_->CaptureState(0, 0, false, 800, 600),
                          ShellJsonContext::ShellState());
    // A line break followed by two spaces and a quote is found only in indented JSON, so this
    // tells the shell's layout from the compact session row.
    EXPECT_NE(Sql("SELECT json FROM settings WHERE section = 'state.shell';").find("\n  \""),
              std::string::npos);
    EndReader(reader);
    // Ending the reader leaves an empty tab list instead of the last open tabs. A test that needs
    // the session for a second start must therefore not use EndReader on the first reader.
    EXPECT_EQ(SessionRow(), "{\"tabs\":[],\"selected\":0}\n");
}

TEST_F(ReaderSessionTest, ASecondReaderRestoresTheTabsWithTheirView) {
    const auto a = Manual("a.pdf");
    const auto b = Manual("b.pdf");
    const auto gone = Manual("gone.pdf");
    const auto locked = Protected("locked.pdf", "pw");
    {
        auto first = StartReader();
        dialogs_->passwords = {QStringLiteral("pw")};
        ASSERT_TRUE(OpenFiles(*first, {a, b, locked, gone}));
        first->Tab(0)->SetViewport(900, 700);
        first->Tab(0)->ApplyZoom(FitMode::None, true, 2.0);
        first->Tab(0)->GoToPage(6);
        // The steps for b use index 1 and come before the pinning, which moves b to the front.
        first->Tab(1)->Rotate(3);
        first->Tab(1)->GoToPage(2);
        first->TogglePin(first->Tab(1));
        // The selected tab's file goes away before the next start.
        first->SetSelectedDocument(first->Tab(3));
        // Destroying the reader directly keeps the session row as it stands. EndReader would leave
        // it without tabs and the second reader would have nothing to restore.
        first.reset();
    }
    std::filesystem::remove(gone);
    // Opening the locked file in the first reader asked for its password. Clearing the list makes
    // the check below speak for the second start alone.
    dialogs_->passwordMessages.clear();

    auto second = StartReader();
    // The protected file is passed over without a prompt or a notice, the deleted one without a notice.
    EXPECT_EQ(Paths(*second), (std::vector<QString>{Q(b), Q(a)}));
    EXPECT_TRUE(dialogs_->passwordMessages.isEmpty());
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());
    PdfTabViewModel* restoredB = second->Tab(0);
    PdfTabViewModel* restoredA = second->Tab(1);
    EXPECT_TRUE(restoredB->IsPinned());
    // The view comes back in full: three quarter turns and page 2 for b, and for a the free zoom
    // of 2 on page 6.
    EXPECT_EQ(restoredB->Rotation(), 3);
    EXPECT_EQ(restoredB->CurrentPage(), 2);
    EXPECT_EQ(restoredB->GetFitMode(), FitMode::Width);
    EXPECT_FALSE(restoredA->IsPinned());
    EXPECT_EQ(restoredA->GetFitMode(), FitMode::None);
    EXPECT_DOUBLE_EQ(restoredA->Zoom(), 2.0);
    EXPECT_EQ(restoredA->CurrentPage(), 6);
    // "selected" pointed at the deleted file: the last restored tab stays selected.
    EXPECT_EQ(second->SelectedDocument(), restoredA);
    // The restore wrote the session again, without the files that did not come back.
    EXPECT_EQ(SessionRow(), "{\"tabs\":[" + TabJson(b, 2, "1", "Width", 3, true) + "," +
                                TabJson(a, 6, "2", "None", 0, false) + "],\"selected\":1}\n");
    EndReader(second);
}

TEST_F(ReaderSessionTest, StoredValuesAreReadByNameOrNumberAndClampedByTheTab) {
    const auto a = Manual("a.pdf");
    const auto b = Manual("b.pdf");
    const auto c = Manual("c.pdf");
    // The first tab has a page past the end, a fit given as a number, too many turns and an
    // unknown member. The second has values beyond both limits and lacks "rotation" and "pinned".
    // The third has a fit name that does not exist.
    StoreSession("{\"tabs\":[{\"path\":\"" + a.string() +
                 "\",\"page\":99,\"zoom\":1.25,\"fit\":1,\"rotation\":7,\"extra\":[1]},"
                 "{\"path\":\"" +
                 b.string() +
                 "\",\"page\":-3,\"zoom\":500,\"fit\":\"None\"},"
                 "{\"path\":\"" +
                 c.string() + "\",\"fit\":\"Sideways\",\"pinned\":true}],\"selected\":0}");
    auto reader = StartReader();
    ASSERT_EQ(reader->Documents()->Count(), 3);
    PdfTabViewModel* ta = reader->Tab(0);
    EXPECT_EQ(ta->GetFitMode(), FitMode::Width);
    // Page 99 becomes 15, the last page of the manual. Seven quarter turns are one full turn of
    // four plus three, so the rotation is 3.
    EXPECT_EQ(ta->CurrentPage(), 15);
    EXPECT_EQ(ta->Rotation(), 3);
    PdfTabViewModel* tb = reader->Tab(1);
    EXPECT_EQ(tb->GetFitMode(), FitMode::None);
    // A zoom of 500 is cut to the maximum, which the row below shows as 8, and page -3 becomes 1.
    EXPECT_DOUBLE_EQ(tb->Zoom(), PdfTabViewModel::MaxZoom);
    EXPECT_EQ(tb->CurrentPage(), 1);
    // An unknown fit name falls back to Width and does not spoil the rest of the entry: the tab is
    // still restored and pinned. It also keeps its stored place at index 2, so restoring does not
    // sort pinned tabs to the front.
    EXPECT_EQ(reader->Tab(2)->GetFitMode(), FitMode::Width);
    EXPECT_TRUE(reader->Tab(2)->IsPinned());
    EXPECT_EQ(reader->SelectedDocument(), ta);
    // Written back by name.
    const std::string row = SessionRow();
    // The stored zoom of 1.25 comes back as 1 because the tab is fitted to the width and the zoom
    // of its own is not applied.
    EXPECT_NE(row.find("\"page\":15,\"zoom\":1,\"fit\":\"Width\",\"rotation\":3,\"pinned\":false"),
              std::string::npos)
        << row;
    EXPECT_NE(row.find("\"page\":1,\"zoom\":8,\"fit\":\"None\""), std::string::npos) << row;
    EXPECT_EQ(row.find("\"fit\":1"), std::string::npos);
    EndReader(reader);
}

TEST_F(ReaderSessionTest, StartUpFilesOpenAfterTheRestoreAndHandOffsAfterThem) {
    const auto a = Manual("a.pdf");
    const auto b = Manual("b.pdf");
    const auto c = Manual("c.pdf");
    StoreSession("{\"tabs\":[" + TabJson(a, 1, "1", "Width", 0, false) + "," +
                 TabJson(b, 1, "1", "Width", 0, false) + "],\"selected\":1}");
    // A start-up file already in the session, and a hand-off that arrived before anyone listened.
    StartupArguments::SetFiles({a.string()});
    context_->RequestOpenFiles({c.string()});

    auto reader = StartReader();
    // The hand-off may be opened after StartReader has returned, so the test waits for the third
    // tab and does not count at once.
    ASSERT_TRUE(WaitUntil([&] { return reader->Documents()->Count() == 3; }));
    // Four requests give three tabs: a.pdf is in the session and among the start-up files, but it
    // is opened once. The hand-off comes last and ends up selected.
    EXPECT_EQ(Paths(*reader), (std::vector<QString>{Q(a), Q(b), Q(c)}));
    EXPECT_EQ(reader->SelectedDocument(), reader->Tab(2));
    // The row is polled as well, since the session can be written a little after the tab appears.
    EXPECT_TRUE(WaitUntil([&] { return SessionRow().find(c.string()) != std::string::npos; }));

    // A later hand-off opens at once.
    const auto d = Manual("d.pdf");
    context_->RequestOpenFiles({d.string()});
    EXPECT_TRUE(WaitUntil([&] { return reader->Documents()->Count() == 4; }));
    EndReader(reader);
}

TEST_F(ReaderSessionTest, AStartUpFileInTheSessionEndsSelected) {
    const auto a = Manual("a.pdf");
    const auto b = Manual("b.pdf");
    StoreSession("{\"tabs\":[" + TabJson(a, 1, "1", "Width", 0, false) + "," +
                 TabJson(b, 1, "1", "Width", 0, false) + "],\"selected\":1}");
    // The session selects b at index 1, but the start-up file is a. The open tab is selected in
    // place of a second one being made, so the count stays 2 and "selected" is written back as 0.
    StartupArguments::SetFiles({a.string()});
    auto reader = StartReader();
    EXPECT_EQ(reader->Documents()->Count(), 2);
    EXPECT_EQ(reader->SelectedDocument(), reader->Tab(0));
    EXPECT_NE(SessionRow().find("\"selected\":0"), std::string::npos);
    EndReader(reader);
}

TEST_F(ReaderSessionTest, WithoutRestoreWorkspaceOnlyTheStartUpFilesOpenAndReplaceTheRow) {
    const auto a = Manual("a.pdf");
    const auto b = Manual("b.pdf");
    StoreSession("{\"tabs\":[" + TabJson(a, 1, "1", "Width", 0, false) + "],\"selected\":0}");
    AppSettings settings = context_->Settings().Current();
    // Changed on a copy and saved before the start, because the reader decides about the restore
    // while it starts.
    settings.RestoreWorkspace = false;
    context_->Settings().Save(settings);
    StartupArguments::SetFiles({b.string()});

    auto reader = StartReader();
    EXPECT_EQ(Paths(*reader), (std::vector<QString>{Q(b)}));
    // The stored tab a is neither opened nor kept: the row now describes only what is open, so
    // turning the setting on again would not bring it back.
    EXPECT_EQ(SessionRow(), "{\"tabs\":[" + TabJson(b, 1, "1", "Width", 0, false) + "],\"selected\":0}\n");
    EndReader(reader);
}

TEST_F(ReaderSessionTest, ADamagedRowIsReportedAndTheStartUpGoesOn) {
    const auto b = Manual("b.pdf");
    std::vector<std::string> reported;
    // The handler receives failures that are reported without stopping the caller. It refers to
    // the local list, so it is taken out again at the end of the test, before the list goes away.
    SetUiFailureHandler([&](const std::exception& failure) { reported.push_back(failure.what()); });
    // The three rows fail at different depths: text cut off in the middle, valid JSON with a
    // number where the path should be, and valid JSON that is a list and not an object.
    for (const char* damaged : {"{\"tabs\": [", "{\"tabs\":[{\"path\":7}],\"selected\":0}", "[1,2]"}) {
        SCOPED_TRACE(damaged);
        reported.clear();
        // Written with SQL because the state store takes parsed JSON, and the first row cannot be
        // parsed. REPLACE is needed since the previous round left a row under the same key.
        Sql(std::string("INSERT OR REPLACE INTO settings (section, json, updated_utc) VALUES "
                        "('state.pdf.session', '") +
            damaged + "', '2026-01-01T00:00:00Z');");
        StartupArguments::SetFiles({b.string()});
        auto reader = StartReader();
        EXPECT_EQ(Paths(*reader), (std::vector<QString>{Q(b)}));
        // One damaged row gives one report, however deep the damage lies, and the start-up file is
        // opened all the same.
        EXPECT_EQ(reported.size(), 1u);
        // The next write puts a good row over the damaged one, so the failure does not return at
        // every start.
        EXPECT_EQ(SessionRow(),
                  "{\"tabs\":[" + TabJson(b, 1, "1", "Width", 0, false) + "],\"selected\":0}\n");
        EndReader(reader);
    }
    // A missing row is no failure.
    reported.clear();
    // The last EndReader wrote an empty session, so the row has to be deleted to get the case of a
    // first start.
    Sql("DELETE FROM settings WHERE section = 'state.pdf.session';");
    auto reader = StartReader();
    EXPECT_TRUE(reported.empty());
    EndReader(reader);
    SetUiFailureHandler({});
}

TEST_F(ReaderSessionTest, TheRibbonStateIsClampedWhenReadAndStoredOnEachChange) {
    context_->State().SetJson(ReaderPageViewModel::RibbonStateKey,
                              ParseJson("{\"tab\":6,\"collapsed\":true}"));
    auto reader = StartReader();
    // Tab 6 lies past the last index and is cut to 3, while the collapsed flag next to it is kept
    // as stored.
    EXPECT_EQ(reader->RibbonTab(), 3);
    EXPECT_TRUE(reader->RibbonCollapsed());
    // Loading wrote nothing.
    EXPECT_NE(RibbonRow().find("6"), std::string::npos);

    // Choosing a tab while collapsed opens the ribbon and stores both.
    reader->SetRibbonTab(1);
    EXPECT_FALSE(reader->RibbonCollapsed());
    EXPECT_EQ(RibbonRow(), "{\"tab\":1,\"collapsed\":false}\n");
    reader->ToggleRibbon();
    EXPECT_EQ(RibbonRow(), "{\"tab\":1,\"collapsed\":true}\n");

    // A reader window shares it; a state that cannot be read leaves the defaults.
    ReaderPageViewModel window(context_.get(), worker_, true);
    EXPECT_EQ(window.RibbonTab(), 1);
    EXPECT_TRUE(window.RibbonCollapsed());
    // A tab given by name is not accepted here, unlike the session's "fit". The defaults 0 and
    // false differ from the first window's 1 and true, so they cannot have come from there.
    context_->State().SetJson(ReaderPageViewModel::RibbonStateKey, ParseJson("{\"tab\":\"View\"}"));
    ReaderPageViewModel another(context_.get(), worker_, true);
    EXPECT_EQ(another.RibbonTab(), 0);
    EXPECT_FALSE(another.RibbonCollapsed());
    EndReader(reader);
}

TEST_F(ReaderSessionTest, AMovedTabKeepsItsDocumentInTheSameWorkerAndLeavesTheSession) {
    auto reader = StartReader();
    const auto a = Manual("a.pdf");
    const auto b = Manual("b.pdf");
    ASSERT_TRUE(OpenFiles(*reader, {a, b}));
    PdfTabViewModel* moved = reader->Tab(1);
    // Counted before the move, so that a window that started a worker of its own would show up as
    // a higher number.
    const std::size_t workers = processes_.Count();

    ReaderPageViewModel* window = nullptr;
    QObject::connect(reader.get(), &ReaderPageViewModel::newWindowRequested,
                     [&](ReaderPageViewModel* made) { window = made; });
    // A null tab stands for the selected one. b.pdf was opened last, so it is the tab that moves.
    EXPECT_TRUE(reader->CanOpenInNewWindow(nullptr));
    reader->OpenInNewWindow(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsSecondary());
    EXPECT_EQ(window->Worker(), worker_);
    // The same tab object changes hands, so the pointer taken before the move stays valid. That
    // differs from a page change, which replaces the tab.
    EXPECT_EQ(window->SelectedDocument(), moved);
    EXPECT_EQ(Paths(*reader), (std::vector<QString>{Q(a)}));
    EXPECT_EQ(reader->SelectedDocument(), reader->Tab(0));
    EXPECT_EQ(reader->SecondaryReaders(), QList<ReaderPageViewModel*>{window});
    EXPECT_EQ(SessionRow(), "{\"tabs\":[" + TabJson(a, 1, "1", "Width", 0, false) + "],\"selected\":0}\n");

    // The document is still open in the same worker.
    WaitFor(moved->SearchAsync(QStringLiteral("font"), false));
    EXPECT_TRUE(moved->HasSearchResults());
    EXPECT_EQ(processes_.Count(), workers);

    // The window writes no session row.
    window->TogglePin(moved);
    EXPECT_EQ(SessionRow(), "{\"tabs\":[" + TabJson(a, 1, "1", "Width", 0, false) + "],\"selected\":0}\n");
    // The tab belongs to the window now, so the primary reader refuses to move it a second time
    // and returns null.
    EXPECT_EQ(reader->MoveToNewReader(moved), nullptr);

    // Closing the window closes its tabs, pinned ones too; then the window leaves the primary's list.
    EXPECT_TRUE(WaitFor(window->CloseWindowAsync()));
    EXPECT_TRUE(window->HasNoDocuments());
    EXPECT_TRUE(WaitFor(reader->CanCloseAsync()));
    // The closed window is still an object in the primary's list. It drops out when it is
    // destroyed, which the test does itself here.
    delete window;
    EXPECT_TRUE(reader->SecondaryReaders().isEmpty());

    // Moving the only tab leaves an empty session.
    ReaderPageViewModel* last = reader->MoveToNewReader(reader->Tab(0));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(reader->SelectedDocument(), nullptr);
    EXPECT_EQ(SessionRow(), "{\"tabs\":[],\"selected\":0}\n");
    EXPECT_TRUE(WaitFor(last->CloseWindowAsync()));
    EndReader(reader);
}

TEST_F(ReaderSessionTest, EveryReaderLogsAWorkerRestartOnce) {
    auto reader = StartReader();
    ASSERT_TRUE(OpenFiles(*reader, {Manual("a.pdf"), Manual("b.pdf")}));
    ReaderPageViewModel* window = reader->MoveToNewReader(reader->Tab(1));
    ASSERT_NE(window, nullptr);

    auto client = worker_;
    // The client is copied into the lambda, so the call does not depend on the fixture's member
    // while the worker goes down.
    auto crash = [client] { client->SimulateCrash(); };
    // The request during which the worker dies has to fail with an exception. It is not repeated,
    // and the recovery is left to the next request.
    EXPECT_ANY_THROW(WaitFor(WithWorkerAsync(worker_, {}, crash)));
    // The next request starts a new worker and reopens the document there.
    WaitFor(window->SelectedDocument()->SearchAsync(QStringLiteral("font"), false));
    EXPECT_TRUE(window->SelectedDocument()->HasSearchResults());

    EXPECT_TRUE(WaitFor(window->CloseWindowAsync()));
    EndReader(reader);
    // The context is disposed before the log is read, so that the count is made after the
    // application has finished with it.
    context_->Dispose();
    const std::string log = vantle::testing::ReadFile(dir_ / "folvary-test" / "logs" / "folvary-test.log");
    std::size_t count = 0;
    for (std::size_t at = log.find("PDF worker restarted"); at != std::string::npos;
         at = log.find("PDF worker restarted", at + 1))
        ++count;
    // One crash gives two lines, one from the primary reader and one from the window, since both
    // share the worker. A third would mean that some reader logged it twice.
    EXPECT_EQ(count, 2u) << log;
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
