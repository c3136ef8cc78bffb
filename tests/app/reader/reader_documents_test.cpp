// Opening, closing, pinning and the tab menu of the reader page, against the real worker on real PDFs.
#include <gtest/gtest.h>

#include <QQuickWindow>
#include <fstream>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/pdf_exception.h"
#include "engine/worker/pdf_worker_host.h"
#include "engine/worker/pdf_worker_wire.h"
#include "support/temp_dir.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/ui_text.h"
#include "ui/support/xvfb.h"

namespace vantle::pdfvantle::testing {
namespace {

using pdfengine::PdfWireWriter;

// Adds nothing to the shared fixture except the suite's own name. Googletest builds a new fixture
// object for each test.
class ReaderDocumentsTest : public ReaderFixture {};

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Gives the last part of a path, "notes.pdf" for "files/notes.pdf", which is the form the error
// titles use.
std::string Name(const std::filesystem::path& path) {
    return path.filename().string();
}

TEST_F(ReaderDocumentsTest, OpenedFilesBecomeRecentItemsUpToTwentyButNotFromTheTempFolder) {
    auto reader = StartReader();
    std::vector<std::filesystem::path> files;
    // Twenty-one files are one more than the list of recent items holds, so opening them all must
    // push out exactly one.
    for (int i = 0; i < 21; ++i)
        files.push_back(Copy("pdf20/Simple PDF 2.0 file.pdf", "f" + std::to_string(i) + ".pdf"));

    ASSERT_TRUE(OpenFiles(*reader, {files[0], files[1], files[2]}));
    EXPECT_EQ(Paths(*reader), (std::vector<QString>{Q(files[0]), Q(files[1]), Q(files[2])}));
    EXPECT_EQ(reader->SelectedDocument(), reader->Tab(2));
    EXPECT_TRUE(reader->HasDocuments());
    // Sql gives back printed output, so the expected count carries its line end.
    EXPECT_EQ(Sql("SELECT count(*) FROM recent_items WHERE kind = 'file';"), "3\n");
    EXPECT_EQ(Sql("SELECT display_name FROM recent_items WHERE path = '" + files[1].string() + "';"),
              "f1.pdf\n");
    ASSERT_EQ(reader->RecentFilesList().size(), 3);
    // The recent list runs from newest to oldest: of f0, f1 and f2 the last one opened stands in
    // front.
    EXPECT_EQ(reader->RecentFilesList().front().value<RecentFile>().Path(), Q(files[2]));

    std::vector<std::filesystem::path> rest(files.begin() + 3, files.end());
    ASSERT_TRUE(OpenFiles(*reader, rest));
    // The limit of twenty applies to the recent items only: 3 + 18 files give 21 open tabs but 20
    // rows.
    EXPECT_EQ(reader->Documents()->Count(), 21);
    EXPECT_EQ(Sql("SELECT count(*) FROM recent_items WHERE kind = 'file';"), "20\n");
    // The oldest one went.
    EXPECT_EQ(Sql("SELECT count(*) FROM recent_items WHERE path = '" + files[0].string() + "';"), "0\n");

    // This copy lies under the temp root. It opens like any other file but must leave no row, and
    // the total must stay at 20, so it must not push out an older item either.
    const std::filesystem::path working = context_->Temp().Root() / "working.pdf";
    std::filesystem::copy_file(files[0], working);
    ASSERT_NE(Open(*reader, working), nullptr);
    EXPECT_EQ(Sql("SELECT count(*) FROM recent_items WHERE path = '" + working.string() + "';"), "0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM recent_items;"), "20\n");
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, AnOpenFileIsSelectedAgainAndKeepsItsPage) {
    auto reader = StartReader();
    const auto a = Manual("a.pdf");
    const auto b = Manual("b.pdf");
    PdfTabViewModel* first = Open(*reader, a);
    ASSERT_NE(first, nullptr);
    first->GoToPage(3);
    ASSERT_NE(Open(*reader, b), nullptr);

    // The extra "." makes the string differ from the path of the open tab although both name one
    // file, so a plain comparison of strings would open it twice.
    const QString sameFile = Q(dir_ / "files" / "." / "a.pdf");
    PdfTabViewModel* again = WaitFor(reader->OpenPathAsync(sameFile, 7, true));
    EXPECT_EQ(again, first);
    EXPECT_EQ(reader->SelectedDocument(), first);
    // The call asked for page 7, but the tab was already open on page 3, and the reader's place
    // wins over the page asked for.
    EXPECT_EQ(first->CurrentPage(), 3);
    EXPECT_EQ(reader->Documents()->Count(), 2);

    // A new file goes to the page asked for.
    PdfTabViewModel* third = WaitFor(reader->OpenPathAsync(Q(Manual("c.pdf")), 5, true));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->CurrentPage(), 5);
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, EachFailureIsShownOnceAndTheOtherFilesOpen) {
    auto reader = StartReader();
    const auto good = Manual("good.pdf");
    const auto text = dir_ / "files" / "notes.pdf";
    vantle::testing::WriteFile(text, "Just some words, no PDF at all.\n");
    const auto empty = dir_ / "files" / "empty.pdf";
    vantle::testing::WriteFile(empty, "");
    const auto missing = dir_ / "files" / "missing.pdf";
    const auto last = Manual("last.pdf");

    // The three bad files stand between two good ones. This shows that a failure does not stop the
    // loop, and the result is still true when some of the files opened.
    EXPECT_TRUE(OpenFiles(*reader, {good, text, empty, missing, last}));
    EXPECT_EQ(Paths(*reader), (std::vector<QString>{Q(good), Q(last)}));
    const auto errors = Notifications(NotificationSeverity::Error);
    ASSERT_EQ(errors.size(), 3u);
    // The errors are expected in the order of the files. An empty file exists, so it counts as
    // invalid and not as not found.
    const struct {
        std::filesystem::path file;
        const char* key;
    } expected[] = {
        {text, "pdf.error.invalid"}, {empty, "pdf.error.invalid"}, {missing, "pdf.error.notFound"}};
    for (std::size_t i = 0; i < 3; ++i) {
        // Adds the file to the message of a failed check, since the checks in the loop look the
        // same for each entry.
        SCOPED_TRACE(expected[i].file.string());
        EXPECT_EQ(errors[i]->Title(),
                  Format("pdf.error.open", QString::fromStdString(Name(expected[i].file))));
        EXPECT_EQ(errors[i]->Message(), Text(expected[i].key));
    }
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, DescribeGivesTheUserTextOfEachFailure) {
    using pdfengine::PdfError;
    using pdfengine::PdfException;
    // The exception's own message "x" must not reach the user for these kinds; the kind alone
    // picks the text.
    EXPECT_EQ(ReaderPageViewModel::Describe(PdfException(PdfError::FileNotFound, "x")),
              Text("pdf.error.notFound"));
    EXPECT_EQ(ReaderPageViewModel::Describe(PdfException(PdfError::InvalidFormat, "x")),
              Text("pdf.error.invalid"));
    EXPECT_EQ(ReaderPageViewModel::Describe(PdfException(PdfError::PasswordRequired, "x")),
              Text("pdf.error.password"));
    EXPECT_EQ(ReaderPageViewModel::Describe(PdfException(PdfError::UnsupportedSecurity, "x")),
              Text("pdf.error.security"));
    EXPECT_EQ(ReaderPageViewModel::Describe(PdfException(PdfError::TooLarge, "x")),
              Text("pdf.error.tooLarge"));
    // A failed write is the exception among these kinds: its message is passed on unchanged.
    EXPECT_EQ(ReaderPageViewModel::Describe(PdfException(PdfError::WriteFailed, "Own words.")), "Own words.");
    EXPECT_EQ(ReaderPageViewModel::Describe(pdfengine::PdfWorkerException("stopped")),
              Text("pdf.error.worker"));
    // Malformed data from the worker reads the same to the user as a stopped worker. The scripted
    // test below depends on this mapping for its negative page count.
    EXPECT_EQ(ReaderPageViewModel::Describe(InvalidDataException("bad reply")), Text("pdf.error.worker"));
    EXPECT_FALSE(Text("pdf.error.worker").startsWith(QStringLiteral("\u27E6")));
}

TEST_F(ReaderDocumentsTest, AReplyTheClientRefusesIsShownAndTheNextFileStillOpens) {
    // The first worker answers the open with a negative page count; the second with a one-page document.
    const std::string refused = Script([](PdfWireWriter& w) {
        // The reply starts with the status for success, so the failure has to come from the
        // client's own check of the -4 and not from an error the worker reports.
        w.WriteByte(pdfengine::PdfWorkerHost::StatusOk);
        w.WriteInt32(1);
        w.WriteInt32(-4);
    });
    // There is one script for each worker, used in order. The second file can open only if the
    // client gives up the first worker after the refused reply and goes on with the next.
    auto scripted = PdfWorkerClient::Create(ScriptedWorkers({refused, Script(OpenReply)}));
    {
        // The inner block ends the reader's life before the client it uses is disposed below. The
        // window is closed inside the block, while the reader still exists.
        ReaderPageViewModel reader(context_.get(), scripted, true);
        EXPECT_TRUE(WaitFor(reader.OpenFilesAsync(
            {QStringLiteral("/scripted/one.pdf"), QStringLiteral("/scripted/two.pdf")})));
        EXPECT_EQ(Paths(reader), (std::vector<QString>{QStringLiteral("/scripted/two.pdf")}));
        const auto errors = Notifications(NotificationSeverity::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]->Title(), Format("pdf.error.open", QStringLiteral("one.pdf")));
        EXPECT_EQ(errors[0]->Message(), Text("pdf.error.worker"));
        WaitFor(reader.CloseWindowAsync());
    }
    WaitFor(DisposeAsync(scripted));
}

TEST_F(ReaderDocumentsTest, ADropOpensOnlyItsPdfFiles) {
    auto reader = StartReader();
    // The upper-case ending checks that the filter on PDF files ignores letter case.
    const auto pdf = Manual("A.PDF");
    const auto text = dir_ / "files" / "c.txt";
    vantle::testing::WriteFile(text, "plain text");
    // The text file is left out without an error. The result is true here because a PDF was among
    // the files, and false below where the drop holds only text.
    EXPECT_TRUE(WaitFor(reader->HandleFilesDroppedAsync({Q(pdf), Q(text)})));
    EXPECT_EQ(Paths(*reader), (std::vector<QString>{Q(pdf)}));
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());
    EXPECT_FALSE(WaitFor(reader->HandleFilesDroppedAsync({Q(text)})));
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, APasswordIsAskedUntilItIsRightAtMostThreeTimes) {
    auto reader = StartReader();
    const auto locked = Protected("locked.pdf", "secret");
    const QString name = QStringLiteral("locked.pdf");

    // Cancelled at once: nothing opens and nothing is said.
    EXPECT_EQ(Open(*reader, locked), nullptr);
    EXPECT_EQ(dialogs_->passwordMessages, QStringList{Format("pdf.password.message", name)});
    EXPECT_EQ(dialogs_->lastTitle, Text("pdf.password.title"));
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());

    // Three wrong answers: three prompts and one error with the password text.
    dialogs_->passwordMessages.clear();
    // The right password waits in fourth place. A fourth prompt would open the document, so the
    // null result proves that the reader stops after three.
    dialogs_->passwords = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("secret")};
    EXPECT_EQ(Open(*reader, locked), nullptr);
    // The first prompt asks plainly; the two that follow a wrong answer say that it was wrong. No
    // such prompt comes after the third answer, only the error.
    EXPECT_EQ(dialogs_->passwordMessages,
              (QStringList{Format("pdf.password.message", name), Format("pdf.password.wrong", name),
                           Format("pdf.password.wrong", name)}));
    auto errors = Notifications(NotificationSeverity::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->Title(), Format("pdf.error.open", name));
    EXPECT_EQ(errors[0]->Message(), Text("pdf.error.password"));

    // A wrong one, then the right one.
    dialogs_->passwordMessages.clear();
    // Assigning the whole list also drops any answer left over from the step before, so "wrong" is
    // the first one used.
    dialogs_->passwords = {QStringLiteral("wrong"), QStringLiteral("secret")};
    PdfTabViewModel* tab = Open(*reader, locked);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->PageCount(), 15);
    EXPECT_EQ(dialogs_->passwordMessages.size(), 2);
    // Notices add up over the test, so a count of one means that the wrong answer followed by the
    // right one added no error.
    EXPECT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    // The tab has to go first: a file that is already open is only selected again, and the next
    // call would return this tab without needing a password.
    WaitFor(reader->Close(tab));

    // Nobody asked for it (a restored session): skipped without a prompt or a notice.
    dialogs_->passwordMessages.clear();
    EXPECT_EQ(Open(*reader, locked, false), nullptr);
    EXPECT_TRUE(dialogs_->passwordMessages.isEmpty());
    EXPECT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, CopyKeepsToWhatTheDocumentAllows) {
    auto reader = StartReader();
    dialogs_->passwords = {QStringLiteral("pw")};
    // The password opens the document, but the option "--extract=n" takes away the right to copy
    // its text, as CanCopy shows below.
    PdfTabViewModel* locked = Open(*reader, Protected("nocopy.pdf", "pw", {"--extract=n"}));
    ASSERT_NE(locked, nullptr);
    EXPECT_FALSE(locked->Info().CanCopy);
    WaitFor(reader->SelectPage());
    // Makes sure there is something to copy. With no text selected the clipboard would stay empty
    // anyway and the check below would prove nothing.
    ASSERT_FALSE(locked->SelectedText().isEmpty());
    WaitFor(reader->Copy());
    EXPECT_FALSE(dialogs_->clipboard.has_value());
    const auto warnings = Notifications(NotificationSeverity::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]->Title(), Text("pdf.copy.notAllowed.title"));
    EXPECT_EQ(warnings[0]->Message(), Text("pdf.copy.notAllowed"));

    PdfTabViewModel* open = Open(*reader, Manual("open.pdf"));
    ASSERT_NE(open, nullptr);
    WaitFor(reader->SelectPage());
    ASSERT_FALSE(open->SelectedText().isEmpty());
    WaitFor(reader->Copy());
    // The clipboard is an optional, so this comparison also fails if nothing was written to it.
    EXPECT_EQ(dialogs_->clipboard, open->SelectedText());
    // Still the one warning from the locked document; the permitted copy adds none.
    EXPECT_EQ(Notifications(NotificationSeverity::Warning).size(), 1u);
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, CopiedTextReachesTheDesktopClipboard) {
    // Outside an X11 session the test hands over to RunInsideXvfb and leaves at once; the steps
    // below need a real display.
    if (!vantle::testing::OnX11()) return vantle::testing::RunInsideXvfb();
    QQuickWindow main;
    // The real dialog service takes the place of the fixture's recording one, and it is set before
    // the reader starts. The window is declared first so that it outlives the service's use in
    // this test.
    context_->SetDialogs(std::make_shared<DialogService>(&main));
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("clip.pdf"));
    ASSERT_NE(tab, nullptr);
    WaitFor(reader->SelectPage());
    ASSERT_FALSE(tab->SelectedText().isEmpty());
    WaitFor(reader->Copy());
    // The text is read back by a separate program, so it must have left the application and not
    // just been kept inside it.
    const vantle::testing::ToolResult text = vantle::testing::Xclip({"-o"});
    EXPECT_EQ(text.exitCode, 0) << text.output;
    EXPECT_EQ(QString::fromStdString(text.output), tab->SelectedText());
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, EnterWithATrailingBlankGoesOnToTheNextHit) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("search.pdf"));
    ASSERT_NE(tab, nullptr);
    reader->SetSearchText(QStringLiteral("font "));
    WaitFor(reader->Search());
    // More than two hits are needed, because the steps below move to first + 2 and back.
    ASSERT_GT(tab->SearchHits().size(), 2u);
    EXPECT_EQ(tab->LastQuery(), QStringLiteral("font"));
    const int first = tab->CurrentHit();
    // The box still holds "font " while the stored query is "font". Only a comparison without the
    // blank sees the same query and moves on; otherwise the search would start again and the hit
    // would stay at first.
    WaitFor(reader->Search());
    EXPECT_EQ(tab->CurrentHit(), first + 1);
    WaitFor(reader->FindNext());
    EXPECT_EQ(tab->CurrentHit(), first + 2);
    reader->FindPrevious();
    EXPECT_EQ(tab->CurrentHit(), first + 1);

    // The box shows the query of the tab it switches to.
    PdfTabViewModel* other = Open(*reader, Manual("other.pdf"));
    // Opening a file selects its tab, and that tab has no query yet, so the box empties. Going
    // back to the first tab brings its query back without a new search.
    EXPECT_EQ(reader->SearchText(), QString());
    reader->SetSelectedDocument(tab);
    EXPECT_EQ(reader->SearchText(), QStringLiteral("font"));
    // Clearing acts on the selected tab, which is the one with the hits again after the switch
    // above.
    reader->ClearSearch();
    EXPECT_FALSE(tab->HasSearchResults());
    (void)other;
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, TheWrappersDriveTheSelectedTab) {
    auto reader = StartReader();
    // Nothing happens without a tab.
    reader->ZoomIn();
    reader->NextPage();
    reader->GoToPageText(QStringLiteral("3"));
    WaitFor(reader->GoToPage());

    PdfTabViewModel* tab = Open(*reader, Manual("drive.pdf"));
    ASSERT_NE(tab, nullptr);
    // Gives the tab a size to fit pages into before the zoom and fit commands are used.
    tab->SetViewport(800, 600);
    reader->LastPage();
    EXPECT_EQ(tab->CurrentPage(), 15);
    // Paging stops at both ends and does not wrap: page 15 stays 15, and page 1 stays 1 below.
    reader->NextPage();
    EXPECT_EQ(tab->CurrentPage(), 15);
    reader->FirstPage();
    reader->PreviousPage();
    EXPECT_EQ(tab->CurrentPage(), 1);
    // Blanks around the number are ignored. Text that is no number, such as "four", leaves the
    // page as it was.
    reader->GoToPageText(QStringLiteral(" 4 "));
    EXPECT_EQ(tab->CurrentPage(), 4);
    reader->GoToPageText(QStringLiteral("four"));
    EXPECT_EQ(tab->CurrentPage(), 4);
    // A number past the end is cut to the last page: 40 becomes 15 in this document. The prompt
    // itself names 15 as the highest page.
    dialogs_->pageAnswer = QStringLiteral("40");
    WaitFor(reader->GoToPage());
    EXPECT_EQ(tab->CurrentPage(), 15);
    EXPECT_EQ(dialogs_->lastTitle, Text("pdf.cmd.goToPage"));
    EXPECT_EQ(dialogs_->lastMessage, Format("pdf.goTo.message", 15));

    reader->ActualSize();
    EXPECT_EQ(tab->GetFitMode(), FitMode::None);
    EXPECT_DOUBLE_EQ(tab->Zoom(), 1.0);
    reader->ZoomIn();
    EXPECT_GT(tab->Zoom(), 1.0);
    reader->FitPage();
    EXPECT_EQ(tab->GetFitMode(), FitMode::Page);
    reader->FitWidth();
    EXPECT_EQ(tab->GetFitMode(), FitMode::Width);
    // Rotation counts quarter turns clockwise and stays within 0 to 3, so one turn back from 0
    // gives 3 and one forward from 3 gives 0 again.
    reader->RotateCounterclockwise();
    EXPECT_EQ(tab->Rotation(), 3);
    reader->RotateClockwise();
    EXPECT_EQ(tab->Rotation(), 0);
    reader->ToggleSinglePage();
    EXPECT_TRUE(tab->IsSinglePage());

    // The outline and the thumbnails exclude each other: showing one must hide the other, whether
    // through the command or through the setter.
    reader->ShowBookmarks();
    EXPECT_TRUE(reader->ShowOutlinePanel());
    EXPECT_FALSE(reader->ShowThumbnailsPanel());
    reader->SetShowThumbnailsPanel(true);
    EXPECT_FALSE(reader->ShowOutlinePanel());

    QString organized;
    // The slot fills a local variable by reference and the value is read right after the call, so
    // the signal has to arrive before OrganizeCurrent returns.
    QObject::connect(reader.get(), &ReaderPageViewModel::organizeRequested,
                     [&](const QString& working, const QString& name) { organized = working + "|" + name; });
    reader->OrganizeCurrent();
    // The signal carries the path of the working file together with the name shown to the user,
    // which the working path need not contain.
    EXPECT_EQ(organized, tab->WorkingPath() + "|drive.pdf");
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, ClosingSelectsTheNeighbourAndDeletesOnlyWorkingCopies) {
    auto reader = StartReader();
    const auto a = Manual("a.pdf");
    ASSERT_TRUE(OpenFiles(*reader, {a, Manual("b.pdf"), Manual("c.pdf")}));
    PdfTabViewModel* first = reader->Tab(0);
    PdfTabViewModel* second = reader->Tab(1);
    PdfTabViewModel* third = reader->Tab(2);

    // A working copy made by a change (the history's entry 1) goes with the tab; the opened file stays.
    const std::filesystem::path copy = context_->Temp().Root() / "work-a.pdf";
    std::filesystem::copy_file(a, copy);
    // The pushed entry makes the document count as changed, so closing this tab asks a question,
    // which is answered further down.
    first->History()->Push(copy);

    // Closing the selected middle tab selects its right neighbour. The third tab then has nothing
    // to its right, so the selection falls back to the left one.
    reader->SetSelectedDocument(second);
    WaitFor(reader->Close(second));
    EXPECT_EQ(reader->SelectedDocument(), third);
    WaitFor(reader->Close(third));
    EXPECT_EQ(reader->SelectedDocument(), first);
    dialogs_->choices = {DialogChoice::Secondary};  // "Don't save" for its change
    WaitFor(reader->CloseCurrent());
    EXPECT_EQ(reader->SelectedDocument(), nullptr);
    EXPECT_TRUE(reader->HasNoDocuments());
    // Only files that the history added are deleted with the tab. The file the user opened must
    // survive even when its changes are thrown away.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::exists(a));

    // Closing a tab that is not selected keeps the selection.
    ASSERT_TRUE(OpenFiles(*reader, {Manual("d.pdf"), Manual("e.pdf")}));
    PdfTabViewModel* e = reader->Tab(1);
    WaitFor(reader->Close(reader->Tab(0)));
    EXPECT_EQ(reader->SelectedDocument(), e);
    // Closing null does nothing, so the remaining tab stays.
    WaitFor(reader->Close(nullptr));
    EXPECT_EQ(reader->Documents()->Count(), 1);
    EndReader(reader);
}

TEST_F(ReaderDocumentsTest, PinnedTabsStandFirstAndSurviveTheCloseMenu) {
    auto reader = StartReader();
    std::vector<std::filesystem::path> files;
    for (const char* name : {"p1.pdf", "p2.pdf", "p3.pdf", "p4.pdf"}) files.push_back(Manual(name));
    ASSERT_TRUE(OpenFiles(*reader, files));
    // Looks the tab up by its place at each call, because pinning and closing move the tabs
    // around.
    auto tab = [&](int i) { return reader->Tab(i)->FileName(); };

    // Pinning the fourth of four moves it to the front.
    reader->TogglePin(reader->Tab(3));
    EXPECT_EQ(tab(0), "p4.pdf");
    EXPECT_TRUE(reader->Tab(0)->IsPinned());
    // The fourth file was opened last and so was selected; the selection follows the document to
    // its new place and does not stay with the index.
    EXPECT_EQ(reader->SelectedDocument(), reader->Tab(0));
    // The order is now p4, p1, p2, p3. Pinning puts a tab behind the ones already pinned, so p2
    // gives p4, p2, p1, p3 and p3 then gives p4, p2, p3, p1.
    reader->TogglePin(reader->Tab(2));  // p2
    reader->TogglePin(reader->Tab(3));  // p3
    EXPECT_EQ((std::vector<QString>{tab(0), tab(1), tab(2), tab(3)}),
              (std::vector<QString>{"p4.pdf", "p2.pdf", "p3.pdf", "p1.pdf"}));
    // Unpinning the first of three pinned moves it to the third place.
    reader->TogglePin(reader->Tab(0));
    EXPECT_EQ((std::vector<QString>{tab(0), tab(1), tab(2), tab(3)}),
              (std::vector<QString>{"p2.pdf", "p3.pdf", "p4.pdf", "p1.pdf"}));
    EXPECT_FALSE(reader->Tab(2)->IsPinned());

    // Close others with two pinned tabs keeps them and the given tab.
    ASSERT_TRUE(OpenFiles(*reader, {Manual("p5.pdf")}));
    // The tabs stand as p2, p3, p4, p1, p5 with the first two pinned. Closing the others therefore
    // removes only p1 and p5.
    PdfTabViewModel* given = reader->Tab(2);  // p4
    WaitFor(reader->CloseOthers(given));
    EXPECT_EQ((std::vector<QString>{tab(0), tab(1), tab(2)}),
              (std::vector<QString>{"p2.pdf", "p3.pdf", "p4.pdf"}));

    ASSERT_TRUE(OpenFiles(*reader, {Manual("p6.pdf"), Manual("p7.pdf")}));
    WaitFor(reader->CloseToTheRight(reader->Tab(3)));  // p6 stays, p7 goes
    EXPECT_EQ(reader->Documents()->Count(), 4);
    EXPECT_EQ(tab(3), "p6.pdf");
    // Pinned tabs are spared even here: p4 and p6 go, p2 and p3 stay.
    WaitFor(reader->CloseAll());
    EXPECT_EQ((std::vector<QString>{tab(0), tab(1)}), (std::vector<QString>{"p2.pdf", "p3.pdf"}));

    // The tab menu's other entries.
    WaitFor(reader->CopyTabPath(reader->Tab(1)));
    EXPECT_EQ(dialogs_->clipboard, reader->Tab(1)->Path());
    WaitFor(reader->RevealTab(reader->Tab(0)));
    EXPECT_EQ(dialogs_->revealed, QStringList{reader->Tab(0)->Path()});
    // The second tab must become the selected one, so that the panel opens on the tab whose menu
    // was used.
    reader->ShowTabProperties(reader->Tab(1));
    EXPECT_EQ(reader->SelectedDocument(), reader->Tab(1));
    EXPECT_TRUE(reader->ShowProperties());
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
