// Save as and the unsaved-changes question against the real worker: the saved file checked with qpdf and
// pdfinfo, the recent item with sqlite3, and the three answers of the question through a scripted dialog
// service.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/page_checks.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::PdfinfoBoxes;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;

// QString::fromStdString reads the bytes as UTF-8. Paths are later compared as text, so both sides
// of a check must be spelled the same way, not merely name the same file.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path P(const QString& path) {
    return fs::path(path.toStdString());
}

class ReaderSaveTest : public ReaderFixture {
protected:
    // Turns the selected tab's first page: the tab is modified afterwards.
    void Change(ReaderPageViewModel& reader) {
        // Page indexes start at 0 here, and 1 means one quarter turn clockwise, which pdfinfo
        // later reports as Rotate 90. A change replaces the tab object, so callers read
        // SelectedDocument() again afterwards instead of using a pointer taken before it.
        reader.SetSelectedPages({0});
        // ASSERT_TRUE leaves just this helper when it fails. The calling test runs on, and its own
        // checks then report the unmodified tab.
        ASSERT_TRUE(WaitFor(reader.RotatePagesAsync(1)));
    }
    // Comparing the whole returned list checks the count as well as the text, so an extra
    // notification of the same severity fails the test too.
    std::vector<QString> Titles(NotificationSeverity severity) {
        std::vector<QString> titles;
        for (NotificationItem* item : Notifications(severity)) titles.push_back(item->Title());
        return titles;
    }
};

// Follows one document through two changes, a save under a new name and a close. The file, the
// tab, the version history, the recent items and the notifications are each checked against the
// same saved path.
TEST_F(ReaderSaveTest, SaveAsWritesTheChangedDocumentAndMakesTheTabOneOfTheSavedFile) {
    auto reader = StartReader();
    const fs::path file = Manual("report.pdf");
    // The bytes are kept so that the end of the test can show that neither the changes nor the
    // save wrote to the opened file.
    const std::string original = ReadFile(file);
    PdfTabViewModel* tab = Open(*reader, file);
    ASSERT_NE(tab, nullptr);
    // The suggested name depends on the tab's state: an unmodified file gets "-copy", a modified
    // one "-edited", and a new document keeps its bare name.
    EXPECT_EQ(ReaderPageViewModel::SuggestedSaveName(*tab), "report-copy.pdf");

    // One page turned, one removed.
    Change(*reader);
    // Index 2 is the third page. Removing it takes the manual from 15 pages to 14 and leaves the
    // turned first page and the unturned second page where they were.
    reader->SetSelectedPages({2});
    ASSERT_TRUE(WaitFor(reader->DeletePagesAsync()));
    // Three versions are the starting one plus one for each of the two changes. The list is copied
    // before the save because the tab and its history are replaced by it, and the size is asserted
    // because all three entries are indexed below.
    const std::vector<fs::path> copies = reader->SelectedDocument()->History()->Versions();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(ReaderPageViewModel::SuggestedSaveName(*reader->SelectedDocument()), "report-edited.pdf");

    // The test does not create the "out" folder itself, so the save also has to cope with a target
    // folder that may not be there yet.
    const fs::path saved = dir_ / "out" / "saved.pdf";
    dialogs_->fileToSave = Q(saved);
    WaitFor(reader->SaveAs());
    EXPECT_EQ(dialogs_->lastSuggestedName, "report-edited.pdf");
    EXPECT_EQ(dialogs_->lastTitle, Text("pdf.reader.saveAs.title"));

    // qpdf --check exits with 0 when it finds neither errors nor warnings. A file that merely
    // opens after a repair would give another code.
    EXPECT_EQ(RunTool({"qpdf", "--check", saved.string()}).exitCode, 0);
    const std::string info = RunToolChecked({"pdfinfo", saved.string()});
    // The run of spaces is pdfinfo's column alignment and is part of the match. The expected
    // number is 15 - 1 = 14.
    EXPECT_NE(info.find("Pages:           14"), std::string::npos) << info;
    // pdfinfo counts pages from 1, so page 1 is index 0, the one that Change turned. Page 2 shows
    // that the rotation did not spread to its neighbour.
    EXPECT_EQ(PdfinfoBoxes(saved, 1).Rotate, 90);
    EXPECT_EQ(PdfinfoBoxes(saved, 2).Rotate, 0);

    // The tab is fetched again because the save puts a tab of the saved file in place of the
    // edited one. Both its path and its working path point at that file, so there is no separate
    // working copy yet.
    PdfTabViewModel* now = reader->SelectedDocument();
    ASSERT_EQ(reader->Documents()->Count(), 1);
    EXPECT_EQ(now->Path(), Q(saved));
    EXPECT_EQ(now->WorkingPath(), Q(saved));
    EXPECT_EQ(now->Title(), QStringLiteral("saved.pdf"));
    EXPECT_FALSE(now->IsModified());
    EXPECT_FALSE(reader->CanUndo());
    EXPECT_FALSE(reader->IsBusy());
    // The files made by the two changes are removed once the result is saved, while the first
    // version's file stays.
    EXPECT_TRUE(fs::exists(copies[0]));
    EXPECT_FALSE(fs::exists(copies[1]));
    EXPECT_FALSE(fs::exists(copies[2]));
    EXPECT_EQ(ReadFile(file), original);

    // The saved file begins a history of its own with a single entry. The two earlier changes are
    // not carried over, which agrees with CanUndo() being false above.
    std::vector<HistoryEntry> versions = WaitFor(reader->VersionHistory().ListAsync(saved));
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions.front().Reason, "saved");
    // sqlite3 ends each row with a line break, so equality with one line also proves that there is
    // exactly one matching row.
    EXPECT_EQ(Sql("SELECT display_name FROM recent_items WHERE kind = 'file' AND path = '" + saved.string() + "';"),
              "saved.pdf\n");
    ASSERT_EQ(Titles(NotificationSeverity::Success), std::vector<QString>{Format("pdf.org.saved", "saved.pdf")});
    EXPECT_EQ(Notifications(NotificationSeverity::Success).front()->Message(), Q(saved.parent_path()));

    // The tab's own file is refused and stays as it was; closing the saved tab asks nothing.
    const std::string savedBytes = ReadFile(saved);
    // Saving over the file the tab has open returns false with a warning, not an error. The bytes
    // are compared because a refusal that came after the target was opened for writing would
    // already have emptied it.
    EXPECT_FALSE(WaitFor(reader->SaveToAsync(now, Q(saved))));
    EXPECT_EQ(Titles(NotificationSeverity::Warning), std::vector<QString>{Text("pdf.org.sameFile.title")});
    EXPECT_EQ(ReadFile(saved), savedBytes);
    WaitFor(reader->Close(now));
    EXPECT_TRUE(dialogs_->choiceMessages.isEmpty());
    EXPECT_EQ(reader->Documents()->Count(), 0);
    EndReader(reader);
}

TEST_F(ReaderSaveTest, ANewDocumentSuggestsItsBareNameAndAFailedWriteKeepsTheTab) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("draft.pdf"));
    ASSERT_NE(tab, nullptr);
    // The flag is set by hand to reach the naming rule for new documents, then taken back so that
    // the rest of the test works on an ordinary opened file.
    tab->SetIsNew(true);
    EXPECT_EQ(ReaderPageViewModel::SuggestedSaveName(*tab), "draft.pdf");
    tab->SetIsNew(false);

    // A folder that cannot be made: a file stands in its place.
    Change(*reader);
    // A regular file where a folder is needed makes the save fail whatever rights the user has.
    // Read-only permissions would not stop a test run as root.
    vantle::testing::WriteFile(dir_ / "blocker", "a file");
    EXPECT_FALSE(WaitFor(reader->SaveToAsync(reader->SelectedDocument(), Q(dir_ / "blocker" / "x.pdf"))));
    ASSERT_EQ(Titles(NotificationSeverity::Error), std::vector<QString>{Format("pdf.org.saveFailed", "x.pdf")});
    EXPECT_FALSE(Notifications(NotificationSeverity::Error).front()->Message().isEmpty());
    // A failed save has to leave the edits usable: the tab stays modified, undo still works, and
    // the busy state is cleared so that the user can try another place.
    EXPECT_TRUE(reader->SelectedDocument()->IsModified());
    EXPECT_TRUE(reader->CanUndo());
    EXPECT_FALSE(reader->IsBusy());

    // The tab menu's Save as selects its tab and saves that one.
    PdfTabViewModel* draft = reader->SelectedDocument();
    // Opening a second file makes the draft an unselected tab. The suggested name
    // "draft-edited.pdf" then shows that SaveTabAs worked on the tab it was given and not on the
    // one that was showing.
    ASSERT_NE(Open(*reader, Manual("other.pdf")), nullptr);
    dialogs_->fileToSave = Q(dir_ / "draft-edited.pdf");
    WaitFor(reader->SaveTabAs(draft));
    EXPECT_EQ(dialogs_->lastSuggestedName, "draft-edited.pdf");
    EXPECT_EQ(reader->SelectedDocument()->Path(), Q(dir_ / "draft-edited.pdf"));
    // The tab of the saved file takes the old tab's place at index 0 and is not appended after
    // "other.pdf".
    EXPECT_EQ(reader->Tab(0), reader->SelectedDocument());
    EndReader(reader);
}

TEST_F(ReaderSaveTest, AProtectedDocumentIsSavedAndReopenedWithItsPassword) {
    auto reader = StartReader();
    const fs::path locked = Protected("locked.pdf", "secret");
    dialogs_->passwords = {QStringLiteral("secret")};
    ASSERT_NE(Open(*reader, locked), nullptr);
    Change(*reader);
    const fs::path saved = dir_ / "locked-edited.pdf";
    // The save ends by opening the saved file again, which works here only if the password is
    // carried over from the opened tab.
    ASSERT_TRUE(WaitFor(reader->SaveToAsync(reader->SelectedDocument(), Q(saved))));
    EXPECT_EQ(RunTool({"qpdf", "--check", "--password=secret", saved.string()}).exitCode, 0);
    // With --requires-password, qpdf exits with 0 when the file cannot be opened with the password
    // given. None is given, so 0 proves that the saved copy is still protected; an unencrypted
    // file would give 2.
    EXPECT_EQ(RunTool({"qpdf", "--requires-password", saved.string()}).exitCode, 0);
    // The page count is still 15, since Change turns a page and removes none.
    EXPECT_NE(RunToolChecked({"pdfinfo", "-upw", "secret", saved.string()}).find("Pages:           15"),
              std::string::npos);
    EXPECT_EQ(reader->SelectedDocument()->Path(), Q(saved));
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());
    EndReader(reader);
}

TEST_F(ReaderSaveTest, ClosingAModifiedTabAsksAndFollowsTheAnswer) {
    auto reader = StartReader();
    PdfTabViewModel* first = Open(*reader, Manual("first.pdf"));
    ASSERT_NE(first, nullptr);
    Change(*reader);
    // Change replaced the tab, so the pointer from Open is renewed before it goes to Close.
    first = reader->SelectedDocument();
    // The path is copied now because the tab that holds it no longer exists when the file is
    // checked after the close.
    const fs::path working = P(first->WorkingPath());

    // Cancel keeps it; "Save as…" with the picker cancelled keeps it too.
    WaitFor(reader->Close(first));
    ASSERT_EQ(dialogs_->choiceMessages.size(), 1);
    EXPECT_EQ(dialogs_->choiceMessages[0], Format("pdf.reader.unsaved.message", "first.pdf"));
    EXPECT_EQ(dialogs_->lastTitle, Text("pdf.reader.unsaved.title"));
    // fileToSave has not been set in this test, so the save picker returns nothing. One recorded
    // picker also shows that the cancelled question before it did not open one.
    dialogs_->choices = {DialogChoice::Primary};
    WaitFor(reader->Close(first));
    EXPECT_EQ(dialogs_->savePickers, 1);
    EXPECT_EQ(reader->Documents()->Count(), 1);

    // "Don't save" closes it and its working copy goes.
    dialogs_->choices = {DialogChoice::Secondary};
    WaitFor(reader->Close(first));
    EXPECT_EQ(reader->Documents()->Count(), 0);
    EXPECT_FALSE(fs::exists(working));

    // "Save as…" saves and closes the tab of the saved file; the other tab stays.
    PdfTabViewModel* second = Open(*reader, Manual("second.pdf"));
    Change(*reader);
    second = reader->SelectedDocument();
    // Opened last, this tab is the selected one, so the close below works on a tab in the
    // background and must leave the selection here.
    PdfTabViewModel* other = Open(*reader, Manual("other.pdf"));
    const fs::path saved = dir_ / "second-edited.pdf";
    dialogs_->fileToSave = Q(saved);
    dialogs_->choices = {DialogChoice::Primary};
    WaitFor(reader->Close(second));
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(Paths(*reader), std::vector<QString>{other->Path()});
    EXPECT_EQ(reader->SelectedDocument(), other);
    EndReader(reader);
}

TEST_F(ReaderSaveTest, ATabMovedAwayDuringItsSaveIsSavedAndNoOtherTabCloses) {
    auto reader = StartReader();
    PdfTabViewModel* moving = Open(*reader, Manual("moving.pdf"));
    ASSERT_NE(moving, nullptr);
    Change(*reader);
    moving = reader->SelectedDocument();
    PdfTabViewModel* other = Open(*reader, Manual("other.pdf"));

    ReaderPageViewModel* window = nullptr;
    // Moves the tab to another window in the middle of its own save and selects a different one.
    // Code that closed "the selected tab" after the save would now close other.pdf, and code that
    // used the old position would hit it too.
    dialogs_->whileSaving = [&] {
        window = reader->MoveToNewReader(moving);
        reader->SetSelectedDocument(other);
    };
    const fs::path saved = dir_ / "moving-edited.pdf";
    dialogs_->fileToSave = Q(saved);
    dialogs_->choices = {DialogChoice::Primary};
    WaitFor(reader->Close(moving));
    // The hook refers to local variables and would move the tab again on a later save, so it is
    // removed as soon as the close has finished.
    dialogs_->whileSaving = nullptr;

    ASSERT_NE(window, nullptr);
    EXPECT_EQ(RunTool({"qpdf", "--check", saved.string()}).exitCode, 0);
    // The reader keeps exactly the tab that had no part in the save, while the moved document was
    // written in full and remains open in its new window.
    EXPECT_EQ(Paths(*reader), std::vector<QString>{other->Path()});
    EXPECT_EQ(reader->SelectedDocument(), other);
    EXPECT_EQ(window->Documents()->Count(), 1);

    // A "Don't save" answer is queued so that a question about the moved tab cannot keep the
    // window open at the end of the test.
    dialogs_->choices = {DialogChoice::Secondary};
    EXPECT_TRUE(WaitFor(window->CloseWindowAsync()));
    EndReader(reader);
}

TEST_F(ReaderSaveTest, TheApplicationAndAWindowAskAboutEachModifiedTab) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, Manual("main.pdf")), nullptr);
    Change(*reader);
    ASSERT_NE(Open(*reader, Manual("plain.pdf")), nullptr);
    ASSERT_NE(Open(*reader, Manual("moved.pdf")), nullptr);
    Change(*reader);
    // The modified tabs are now split: main.pdf is in the primary reader and moved.pdf in the
    // window, with the unmodified plain.pdf beside main.pdf.
    ReaderPageViewModel* window = reader->MoveToNewReader(reader->SelectedDocument());
    ASSERT_NE(window, nullptr);

    // The application asks about both modified tabs, the window's too, and Cancel stops it.
    dialogs_->choices = {DialogChoice::Secondary, DialogChoice::Cancel};
    EXPECT_FALSE(WaitFor(reader->CanCloseAsync()));
    // Two questions for three open tabs: the unmodified one is passed over, and the window's tab
    // is reached through the primary reader.
    EXPECT_EQ(dialogs_->choiceMessages.size(), 2);
    dialogs_->choices = {DialogChoice::Secondary, DialogChoice::Secondary};
    EXPECT_TRUE(WaitFor(reader->CanCloseAsync()));
    // CanCloseAsync only collects answers. Even after "Don't save" twice, main.pdf and plain.pdf
    // are still open in the reader.
    EXPECT_EQ(reader->Documents()->Count(), 2);

    // A window closes only when every tab closed.
    ASSERT_NE(WaitFor(window->OpenPathAsync(Q(Manual("second.pdf")), std::nullopt, true)), nullptr);
    Change(*window);
    dialogs_->fileToSave = Q(dir_ / "moved-edited.pdf");
    // The answers are used in tab order. Primary saves and closes moved.pdf, then Cancel stops at
    // second.pdf, so the window stays open with one tab and the first close is not undone.
    dialogs_->choices = {DialogChoice::Primary, DialogChoice::Cancel};
    EXPECT_FALSE(WaitFor(window->CloseWindowAsync()));
    EXPECT_EQ(window->Documents()->Count(), 1);
    EXPECT_EQ(window->SelectedDocument()->Path(), Q(dir_ / "files" / "second.pdf"));
    // One modified tab is left, so the first answer is enough and the second is spare.
    dialogs_->choices = {DialogChoice::Secondary, DialogChoice::Secondary};
    EXPECT_TRUE(WaitFor(window->CloseWindowAsync()));
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
