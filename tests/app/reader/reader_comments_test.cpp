// The comments panel over the real worker (rows, replies and deletions from a row, opening a row) and a load
// overtaken by a tab switch, in the order a scripted worker fixes.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "core/platform/user_account.h"
#include "engine/pdf_mark.h"
#include "engine/worker/pdf_worker_host.h"
#include "engine/worker/pdf_worker_wire.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;
using pdfengine::PdfWireWriter;

// Rows are looked up by index each time they are needed, because a reload may replace the items. A
// row pointer held across a change is used only where a test is about that identity.
class ReaderCommentsTest : public ReaderFixture {
protected:
    static CommentItem* Row(ReaderPageViewModel& reader, int index) {
        return reader.Comments()->At<CommentItem>(index);
    }
    // The page is zero-based and the box is in page coordinates with Bottom below Top, always 80
    // wide and 40 high. Shape(2, Rectangle, 100, 500) spans 100 to 180 across and 500 to 540 up,
    // and its row reads "p. 3".
    static PdfMark Shape(int page, PdfMarkKind kind, double left, double bottom) {
        PdfMark mark;
        mark.Kind = kind;
        mark.Page = page;
        mark.Left = left;
        mark.Bottom = bottom;
        mark.Right = left + 80;
        mark.Top = bottom + 40;
        return mark;
    }
};

TEST_F(ReaderCommentsTest, RowsRepliesDeletionsAndOpeningARow) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("manual.pdf"));
    ASSERT_NE(tab, nullptr);
    tab->SetViewport(900, 700);

    // No marks: the empty text's state and the count's "other" form with 0.
    QSignalSpy shown(reader.get(), &ReaderPageViewModel::showCommentsPanelChanged);
    QSignalSpy thumbnails(reader.get(), &ReaderPageViewModel::showThumbnailsPanelChanged);
    reader->SetShowOutlinePanel(true);
    reader->ShowCommentsCommand()->Execute({});
    EXPECT_TRUE(reader->ShowCommentsPanel());
    EXPECT_FALSE(reader->ShowOutlinePanel());
    EXPECT_FALSE(reader->ShowThumbnailsPanel());
    EXPECT_EQ(shown.count(), 1);
    // The spy was created before the outline panel was opened, so this total covers both panel
    // switches and not just the command.
    EXPECT_EQ(thumbnails.count(), 3);
    // A spy counts only from its creation, so this one relies on the load started by the command
    // signalling later, while the wait below runs.
    QSignalSpy counted(reader.get(), &ReaderPageViewModel::commentCountChanged);
    ASSERT_TRUE(WaitUntil([&] { return counted.count() > 0; }));
    EXPECT_TRUE(reader->HasNoComments());
    EXPECT_EQ(reader->CommentCount(), QStringLiteral("0 comments"));

    // A rectangle on page 3 and a note on page 12; the list follows each change.
    ASSERT_TRUE(WaitFor(reader->AddMarkAsync(Shape(2, PdfMarkKind::Rectangle, 100, 500))));
    // Shape gives the note an 80 by 40 box; the next two lines collapse it to the single point
    // 300, 300.
    PdfMark note = Shape(11, PdfMarkKind::Note, 300, 300);
    note.Right = note.Left;
    note.Top = note.Bottom;
    // The padding checks trimming: the row is expected to show "Look here".
    note.Text = "  Look here  ";
    ASSERT_TRUE(WaitFor(reader->AddMarkAsync(note)));
    ASSERT_TRUE(WaitUntil([&] { return reader->Comments()->Count() == 2; }));
    EXPECT_TRUE(reader->HasComments());
    EXPECT_EQ(reader->CommentCount(), QStringLiteral("2 comments"));
    CommentItem* rectangle = Row(*reader, 0);
    EXPECT_EQ(rectangle->Kind(), QStringLiteral("Rectangle"));
    EXPECT_EQ(rectangle->PageText(), QStringLiteral("p. 3"));
    EXPECT_EQ(rectangle->Author(), QString::fromStdString(CurrentLoginName()));
    EXPECT_TRUE(rectangle->CanReply());
    EXPECT_FALSE(rectangle->HasText());
    EXPECT_NE(rectangle->Icon(), nullptr);
    CommentItem* noted = Row(*reader, 1);
    EXPECT_EQ(noted->Kind(), QStringLiteral("Note"));
    EXPECT_EQ(noted->PageText(), QStringLiteral("p. 12"));
    EXPECT_EQ(noted->Text(), QStringLiteral("Look here"));
    EXPECT_EQ(noted->IconKey(), QStringLiteral("Icon.Note"));

    // Opening the row of page 12 from page 2 goes there, chooses Select and frames the mark.
    reader->SetTool(MarkTool::Pen);
    // GoToPage and CurrentPage count from 1, while Page(index) counts from 0, so page 12 here and
    // Page(11) below are the same page.
    reader->SelectedDocument()->GoToPage(2);
    reader->SetSelectedComment(noted);
    ASSERT_TRUE(WaitUntil([&] { return reader->HasSelectedMark(); }));
    EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 12);
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    EXPECT_EQ(reader->SelectedMark()->Id, noted->Mark()->Id);
    EXPECT_TRUE(reader->SelectedDocument()->Page(11)->HasFrame());

    // A reply from the row reaches the file; the list is loaded again and shows it.
    dialogs_->pageAnswer = QStringLiteral("Agreed");
    // ExecuteAsync gives a result to wait for, unlike Execute. The list is checked straight
    // afterwards without polling, so the command must not finish before the reload has.
    WaitFor(qobject_cast<AsyncCommand*>(reader->ReplyToCommentCommand())->ExecuteAsync(QVariant::fromValue<QObject*>(noted)));
    EXPECT_EQ(dialogs_->lastTitle, Text("pdf.comments.reply"));
    EXPECT_EQ(dialogs_->lastMessage, QStringLiteral("Your reply to this Note:"));
    ASSERT_EQ(reader->Comments()->Count(), 2);
    // The row is fetched again instead of using the earlier pointer, since the reload has also
    // cleared the selected comment.
    ASSERT_TRUE(Row(*reader, 1)->HasReplies());
    EXPECT_EQ(Row(*reader, 1)->RepliesList()[0].toMap()[QStringLiteral("text")].toString(), QStringLiteral("Agreed"));
    EXPECT_EQ(reader->SelectedComment(), nullptr);

    // A blank answer saves nothing.
    const int steps = reader->SelectedDocument()->History()->Count();
    dialogs_->pageAnswer = QStringLiteral("  ");
    WaitFor(reader->ReplyToComment(Row(*reader, 1)));
    // A saved change would add a history entry, so an equal count shows that the blank reply wrote
    // nothing.
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), steps);

    // Deleting the rectangle's row removes the mark; undo brings it back.
    WaitFor(qobject_cast<AsyncCommand*>(reader->DeleteCommentCommand())
                ->ExecuteAsync(QVariant::fromValue<QObject*>(Row(*reader, 0))));
    ASSERT_TRUE(WaitUntil([&] { return reader->Comments()->Count() == 1; }));
    // With the rectangle gone, the note moves up from index 1 to index 0.
    EXPECT_EQ(Row(*reader, 0)->Kind(), QStringLiteral("Note"));
    // This asks for the marks of the rectangle's page, so the deletion is confirmed apart from the
    // panel's own rows.
    EXPECT_TRUE(WaitFor(reader->MarksOfAsync(reader->SelectedDocument()->Page(2))).empty());
    WaitFor(reader->UndoEdit());
    ASSERT_TRUE(WaitUntil([&] { return reader->Comments()->Count() == 2; }));
    EndReader(reader);
}

TEST_F(ReaderCommentsTest, ForeignMarksCanBeDeletedButNotRepliedTo) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Copy("pdf20/PDF 2.0 UTF-8 string and annotation.pdf", "annotated.pdf"));
    ASSERT_NE(tab, nullptr);
    WaitFor(reader->LoadCommentsAsync());
    ASSERT_EQ(reader->Comments()->Count(), 1);
    CommentItem* row = Row(*reader, 0);
    EXPECT_FALSE(row->CanReply());
    EXPECT_EQ(row->Kind(), QStringLiteral("Highlight"));
    EXPECT_EQ(row->IconKey(), QStringLiteral("Icon.Highlight"));

    // No prompt, no working copy.
    dialogs_->pageAnswer = QStringLiteral("Reply");
    // Clearing the title left by any earlier prompt makes an empty title proof that none was
    // opened. The usable answer set above means a prompt would not go unnoticed as a cancel.
    dialogs_->lastTitle.clear();
    WaitFor(reader->ReplyToComment(row));
    EXPECT_TRUE(dialogs_->lastTitle.isEmpty());
    // Called directly, without the row's command or a prompt, adding the reply must still be
    // refused.
    EXPECT_FALSE(WaitFor(reader->AddReplyAsync(row->Mark(), QStringLiteral("Reply"))));
    EXPECT_EQ(reader->SelectedDocument(), tab);
    EXPECT_EQ(tab->History()->Count(), 1);

    WaitFor(reader->DeleteComment(row));
    // An accepted change puts a different tab object in place, so a changed pointer marks a new
    // working copy, and tab is not used after this.
    ASSERT_NE(reader->SelectedDocument(), tab);
    WaitFor(reader->LoadCommentsAsync());
    EXPECT_EQ(reader->Comments()->Count(), 0);
    EndReader(reader);
}

// The marks reply of one page.
void MarksReply(PdfWireWriter& w, const std::vector<std::string>& ids) {
    // The order is fixed: a status byte, a 32-bit count, then one JSON text per mark. For a1 and
    // a2 that is the status, 2 and two texts.
    w.WriteByte(pdfengine::PdfWorkerHost::StatusOk);
    w.WriteUInt32(static_cast<std::uint32_t>(ids.size()));
    for (const std::string& id : ids) {
        PdfMark mark;
        mark.Id = id;
        mark.Kind = PdfMarkKind::Rectangle;
        mark.Right = 10;
        mark.Top = 10;
        w.WriteText(mark.ToJson());
    }
}

TEST_F(ReaderCommentsTest, ALoadOvertakenByATabSwitchChangesNothing) {
    // Two one-page documents; the worker then answers a load of the second with one mark and a load of the
    // first with two.
    auto scripted = PdfWorkerClient::Create(ScriptedWorkers({Script([](PdfWireWriter& w) {
        // Replies are matched to requests by order alone, so the test must ask for exactly this:
        // open a, open b, load b, load a.
        OpenReply(w);
        OpenReply(w);
        MarksReply(w, {"b"});
        MarksReply(w, {"a1", "a2"});
    })}));
    {
        // The reader lives in an inner block so that it is destroyed before the worker client it
        // uses is disposed of.
        ReaderPageViewModel reader(context_.get(), scripted, true);
        ASSERT_TRUE(WaitFor(reader.OpenFilesAsync({QStringLiteral("/scripted/a.pdf"), QStringLiteral("/scripted/b.pdf")})));
        ASSERT_EQ(reader.Documents()->Count(), 2);
        PdfTabViewModel* a = reader.Tab(0);
        PdfTabViewModel* b = reader.Tab(1);
        ASSERT_EQ(reader.SelectedDocument(), b);
        WaitFor(reader.LoadCommentsAsync());
        ASSERT_EQ(reader.Comments()->Count(), 1);
        // The pointer is kept to tell an untouched list from one rebuilt with an equal mark.
        CommentItem* kept = Row(reader, 0);

        reader.SetSelectedDocument(a);
        // The load is started but not waited for, so the switch back to b happens while it is
        // pending.
        auto loading = reader.LoadCommentsAsync();
        reader.SetSelectedDocument(b);
        // Created after both tab switches, the spy sees only what finishing the overtaken load
        // signals.
        QSignalSpy counted(&reader, &ReaderPageViewModel::commentCountChanged);
        WaitFor(std::move(loading));
        // Had the late reply been applied, the list would hold the two marks of a.
        EXPECT_EQ(reader.Comments()->Count(), 1);
        EXPECT_EQ(Row(reader, 0), kept);
        EXPECT_EQ(kept->Mark()->Id, "b");
        EXPECT_EQ(counted.count(), 0);
        WaitFor(reader.CloseWindowAsync());
    }
    WaitFor(DisposeAsync(scripted));
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
