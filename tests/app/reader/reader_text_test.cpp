// Text boxes and notes typed in place, through the real worker: what reaches the file (qpdf and pdftotext read
// it back), undo and redo, the draft's life across tools and commands, and a draft whose save does not go
// through coming back with its text.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "core/platform/user_account.h"
#include "engine/pdf_mark.h"
#include "support/run_tool.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;

// The annotation dictionaries of a PDF with the subtype, as qpdf shows them (the worker writes a text box as a
// stamp with its appearance, a note as a text annotation).
std::vector<QJsonObject> QpdfAnnotations(const QString& path, const QString& subtype) {
    // Object streams and compressed data never matter here, as qpdf resolves them before it writes
    // its JSON. RunToolChecked stands between the test and the tool, so the JSON is parsed without
    // a further check of an exit code.
    const std::string json = vantle::testing::RunToolChecked({"qpdf", "--json", path.toStdString()});
    // In qpdf's JSON the "qpdf" entry is an array of two: element 0 is a header about the file,
    // element 1 maps each object's key to the object. Index 0 would therefore find no annotations.
    const QJsonObject objects =
        QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["qpdf"].toArray()[1].toObject();
    std::vector<QJsonObject> found;
    for (const auto& object : objects) {
        // A stream object carries "stream" in place of "value", so it turns into an empty object
        // here, its /Subtype reads as an empty string and it is passed over. Only annotations that
        // are objects of their own are found, not dictionaries written inline in an /Annots array.
        const QJsonObject value = object.toObject()["value"].toObject();
        if (value["/Subtype"].toString() == subtype) found.push_back(value);
    }
    return found;
}

// qpdf writes text strings as "u:..." (UTF-8).
QString TextOf(const QJsonValue& value) {
    // "u:kept" becomes "kept", while a value without the prefix comes back as it stands. A missing
    // key gives an empty string, so a failed comparison shows up as empty text.
    QString text = value.toString();
    return text.startsWith(QStringLiteral("u:")) ? text.mid(2) : text;
}

class ReaderTextTest : public ReaderFixture {
protected:
    // Null means that the document did not open, which the tests assert on before they go on. The
    // pointer is good only until the next change to the document: a change puts another tab in its
    // place, so tests ask SelectedDocument() again afterwards.
    PdfTabViewModel* OpenManual(ReaderPageViewModel& reader) {
        PdfTabViewModel* tab = Open(reader, Manual("manual.pdf"));
        if (tab != nullptr) tab->SetViewport(900, 700);
        return tab;
    }
};

// Page(1) is the second page, as view pages count from 0, which is why pdftotext is asked for page
// 2 below. The test follows one box from the draft through the command into the working copy, then
// takes it out and puts it back.
TEST_F(ReaderTextTest, ATextBoxTypedWithCrLfReachesTheFileWithLfAndUndoRedoStepThroughIt) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenManual(*reader);
    ASSERT_NE(tab, nullptr);
    reader->SetTool(MarkTool::Text);
    ASSERT_TRUE(WaitFor(reader->StartTextAsync(tab->Page(1), false, 120, 90)));
    TextDraft* draft = reader->GetTextDraft();
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(tab->Page(1)->GetTextDraft(), draft);
    EXPECT_TRUE(tab->Page(1)->HasTextDraft());
    EXPECT_NEAR(draft->Left(), 120, 1e-9);
    EXPECT_NEAR(draft->Top(), 90, 1e-9);

    Command* add = reader->AddTextDraftCommand();
    // The spy is set up before the first text goes in, so it sees the changes that follow. The
    // count checked below is a lower bound: extra signals do no harm, but a button bound to the
    // command would stay grey without them.
    QSignalSpy enabled(add, &Command::canExecuteChanged);
    EXPECT_FALSE(add->CanExecute({}));
    draft->SetText(QStringLiteral("   "));
    EXPECT_FALSE(add->CanExecute({}));
    // Two things are to be cleaned: CR LF becomes LF, and the empty lines at the end go. "Margin
    // note\r\nsecond line\r\n\r\n" must arrive as "Margin note\nsecond line", both in the selected
    // mark and in /Contents.
    draft->SetText(QStringLiteral("Margin note\r\nsecond line\r\n\r\n"));
    EXPECT_TRUE(add->CanExecute({}));
    EXPECT_GE(enabled.count(), 2);

    // The style belongs to the reader and is changed after the draft opened, yet the saved box
    // must be bold: the style counts as it is when the draft is added.
    reader->GetTextStyle()->SetBold(true);
    // ExecuteAsync gives a task to wait on, so the save has ended before the checks below.
    WaitFor(qobject_cast<AsyncCommand*>(add)->ExecuteAsync({}));
    EXPECT_EQ(reader->GetTextDraft(), nullptr);
    PdfTabViewModel* changed = reader->SelectedDocument();
    // The old pointer is compared by address only and not followed again, since the change
    // replaced its tab.
    ASSERT_NE(changed, tab);
    // The new box is selected on the new tab.
    ASSERT_TRUE(reader->HasSelectedMark());
    EXPECT_EQ(reader->SelectedMark()->Kind, PdfMarkKind::TextBox);
    EXPECT_EQ(reader->SelectedMark()->Text, "Margin note\nsecond line");
    EXPECT_TRUE(reader->SelectedMark()->Bold);

    const auto boxes = QpdfAnnotations(changed->WorkingPath(), QStringLiteral("/Stamp"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(TextOf(boxes[0]["/Contents"]), QStringLiteral("Margin note\nsecond line"));
    EXPECT_EQ(TextOf(boxes[0]["/T"]), QString::fromStdString(CurrentLoginName()));
    const std::string text = vantle::testing::RunToolChecked(
        {"pdftotext", "-f", "2", "-l", "2", changed->WorkingPath().toStdString(), "-"});
    EXPECT_NE(text.find("Margin note"), std::string::npos);
    EXPECT_NE(text.find("second line"), std::string::npos);

    // Undo and redo are judged by the file of the tab selected after each step, not by `changed`,
    // whose working copy need not be the current one any more.
    WaitFor(reader->UndoEdit());
    EXPECT_TRUE(QpdfAnnotations(reader->SelectedDocument()->WorkingPath(), QStringLiteral("/Stamp")).empty());
    WaitFor(reader->RedoEdit());
    EXPECT_EQ(QpdfAnnotations(reader->SelectedDocument()->WorkingPath(), QStringLiteral("/Stamp")).size(), 1u);
    EndReader(reader);
}

// A draft holds text the user typed, so no failed save may lose it. Each part checks that the very
// same TextDraft object is back, on the reader and on its page, except when another draft has
// taken its place.
TEST_F(ReaderTextTest, ADraftWhoseSaveIsRefusedOrFailsComesBackWithItsText) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenManual(*reader);
    ASSERT_NE(tab, nullptr);

    // Refused: another change runs.
    ASSERT_TRUE(WaitFor(reader->StartTextAsync(tab->Page(0), false, 50, 60)));
    TextDraft* draft = reader->GetTextDraft();
    draft->SetText(QStringLiteral("kept"));
    // Setting the flag by hand stands in for a running change, so the refusal does not depend on
    // timing.
    reader->SetIsBusy(true);
    EXPECT_FALSE(WaitFor(reader->CommitOrCancelDraftAsync()));
    reader->SetIsBusy(false);
    EXPECT_EQ(reader->GetTextDraft(), draft);
    EXPECT_EQ(tab->Page(0)->GetTextDraft(), draft);
    EXPECT_EQ(draft->Text(), QStringLiteral("kept"));
    EXPECT_EQ(reader->SelectedDocument(), tab);
    // Starting another draft while this one cannot be added opens nothing.
    reader->SetIsBusy(true);
    EXPECT_FALSE(WaitFor(reader->StartTextAsync(tab->Page(0), true, 10, 10)));
    reader->SetIsBusy(false);
    EXPECT_EQ(reader->GetTextDraft(), draft);

    // Failed: the worker refuses a box of white space only (which the command never sends).
    draft->SetText(QStringLiteral(" \n "));
    // AddTextAsync is called directly because the command cannot execute for white space; this way
    // the text gets as far as the worker and the failure path runs.
    EXPECT_FALSE(WaitFor(reader->AddTextAsync(draft)));
    EXPECT_EQ(reader->GetTextDraft(), draft);
    EXPECT_EQ(draft->Text(), QStringLiteral(" \n "));
    // One error in the whole test so far: the two refusals while busy were answered with false and
    // raised no error notification.
    EXPECT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    // The history counts the state at opening as its first entry, so 1 means that nothing was
    // changed.
    EXPECT_EQ(tab->History()->Count(), 1);

    // A draft opened while the failing save ran stays; the failed one is not shown again.
    auto failing = reader->AddTextAsync(draft);
    auto* other = new TextDraft(tab->Page(2), reader->GetTextStyle(), 5, 5, tab->PointsToDip(), true, nullptr,
                                reader.get());
    reader->SetTextDraft(other);
    // From here on `draft` is not followed any more, as the reader shows the other draft and the
    // failed one has been let go.
    EXPECT_FALSE(WaitFor(std::move(failing)));
    EXPECT_EQ(reader->GetTextDraft(), other);
    EXPECT_FALSE(tab->Page(0)->HasTextDraft());
    EXPECT_TRUE(tab->Page(2)->HasTextDraft());
    EndReader(reader);
}

// Choosing a tool can save the draft without handing back a task, so this test waits on the
// history for that case and on the returned task for the others.
TEST_F(ReaderTextTest, ToolsCommitOrKeepTheDraftAndTheCommandsAct) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenManual(*reader);
    ASSERT_NE(tab, nullptr);
    reader->SetTool(MarkTool::Text);
    ASSERT_TRUE(WaitFor(reader->StartTextAsync(tab->Page(0), false, 40, 40)));
    reader->GetTextDraft()->SetText(QStringLiteral("first"));
    // The note tool keeps the draft; the pen adds it as one change.
    reader->SetTool(MarkTool::Note);
    EXPECT_NE(reader->GetTextDraft(), nullptr);
    reader->SetTool(MarkTool::Pen);
    // The count goes from 1, the opened state, to 2 with the box. The condition asks for the
    // selected document at each try, because the save replaces the tab while the test is waiting.
    ASSERT_TRUE(WaitUntil([&] { return reader->SelectedDocument()->History()->Count() == 2; }));
    EXPECT_EQ(reader->GetTextDraft(), nullptr);

    // Cancel saves nothing; an empty draft is dropped by the next start.
    tab = reader->SelectedDocument();
    ASSERT_TRUE(WaitFor(reader->StartTextAsync(tab->Page(0), true, 40, 200)));
    reader->CancelTextDraftCommand()->Execute({});
    EXPECT_EQ(reader->GetTextDraft(), nullptr);
    ASSERT_TRUE(WaitFor(reader->StartTextAsync(tab->Page(0), false, 40, 200)));
    // The draft at 200 is still empty, so this start drops it and does not save it: the history
    // stays at 2 and the draft shown is the one at 300.
    ASSERT_TRUE(WaitFor(reader->StartTextAsync(tab->Page(0), false, 40, 300)));
    EXPECT_EQ(tab->History()->Count(), 2);

    // The draft follows the zoom.
    TextDraft* draft = reader->GetTextDraft();
    // Left and Top are in view units and scale with the page. The draft opened at 300 from the
    // top, so doubling the zoom moves it to 300 * 2 = 600.
    tab->SetZoom(tab->Zoom() * 2);
    EXPECT_NEAR(draft->Scale(), tab->PointsToDip(), 1e-9);
    EXPECT_NEAR(draft->Top(), 600, 1e-6);

    // Add note here, from the page menu's point, keeps the pen; add text here takes the text tool.
    reader->CancelTextDraft();
    reader->SetTool(MarkTool::Pen);
    // The point is set once and serves both commands: the second one still opens its draft on page
    // 1, after the empty note has made way for it.
    reader->SetMenuPoint(ReaderPageViewModel::PagePoint{tab->Page(1), 30, 30});
    WaitFor(qobject_cast<AsyncCommand*>(reader->AddNoteHereCommand())->ExecuteAsync({}));
    ASSERT_NE(reader->GetTextDraft(), nullptr);
    EXPECT_TRUE(reader->GetTextDraft()->IsNote());
    EXPECT_EQ(reader->Tool(), MarkTool::Pen);
    WaitFor(qobject_cast<AsyncCommand*>(reader->AddTextHereCommand())->ExecuteAsync({}));
    ASSERT_NE(reader->GetTextDraft(), nullptr);
    EXPECT_TRUE(reader->GetTextDraft()->IsTextBox());
    EXPECT_EQ(reader->Tool(), MarkTool::Text);
    EXPECT_EQ(reader->GetTextDraft()->Page(), tab->Page(1));

    // A turned view opens no draft and says why.
    reader->CancelTextDraft();
    tab->Rotate(1);
    EXPECT_FALSE(WaitFor(reader->StartTextAsync(tab->Page(0), false, 10, 10)));
    EXPECT_EQ(reader->GetTextDraft(), nullptr);
    const auto notices = Notifications(NotificationSeverity::Info);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back()->Title(), Text("pdf.text.turned.title"));
    EndReader(reader);
}

// The box is added as a finished mark, with values the style controls cannot show, and then
// edited. Taking it into the controls has to bring those values into range, and saving must
// rewrite the same mark, not add a second one.
TEST_F(ReaderTextTest, EditingATextBoxTakesItsStyleAndFitAndBorderRewriteIt) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenManual(*reader);
    ASSERT_NE(tab, nullptr);
    PdfMark box;
    box.Kind = PdfMarkKind::TextBox;
    box.Page = 0;
    // The rectangle is a single point, so the width of the box has to come from WrapWidth.
    box.Left = box.Right = 100;
    box.Top = box.Bottom = 700;
    box.Text = "Wide enough to wrap";
    // Neither value fits the controls: the unknown family falls back to index 0, which is saved as
    // "Sans", and size 300 is cut to 200.
    box.Font = "Fancy";
    box.FontSize = 300;
    box.Color = 0xFFD32F2F;
    box.WrapWidth = 100;
    box.Border = 0xFF6B7280;
    ASSERT_TRUE(WaitFor(reader->AddMarkAsync(box)));
    ASSERT_TRUE(reader->CanEditSelectedMark());
    ASSERT_TRUE(reader->EditMarkCommand()->CanExecute({}));
    tab = reader->SelectedDocument();
    // At zoom 1 a point is 96 / 72 = 4/3 view units, the factor used in the width check below.
    tab->SetZoom(1);

    WaitFor(qobject_cast<AsyncCommand*>(reader->EditMarkCommand())->ExecuteAsync({}));
    TextDraft* draft = reader->GetTextDraft();
    ASSERT_NE(draft, nullptr);
    EXPECT_FALSE(reader->HasSelectedMark());
    EXPECT_TRUE(draft->IsEditing());
    EXPECT_EQ(draft->Text(), QStringLiteral("Wide enough to wrap"));
    TextStyle* style = reader->GetTextStyle();
    EXPECT_EQ(style->FamilyIndex(), 0);
    EXPECT_EQ(style->Size(), 200);
    EXPECT_EQ(style->ColorIndex(), 2);
    EXPECT_TRUE(draft->Wraps());
    // (100 - 8) * 4 / 3 is about 122.67. The least and the greatest width are the same for a box
    // with a wrap width, so the editor does not grow with the text.
    EXPECT_NEAR(draft->EditorMaxWidth(), (100 - 8) * 4.0 / 3, 1e-9);
    EXPECT_NEAR(draft->EditorMinWidth(), draft->EditorMaxWidth(), 1e-9);
    EXPECT_GT(draft->MinWidthDip(), 0);

    style->SetSizeValue(12);
    draft->SetText(QStringLiteral("Changed"));
    WaitFor(reader->AddTextDraft());
    ASSERT_TRUE(reader->IsSizedTextBoxSelected());
    EXPECT_EQ(reader->SelectedMark()->Text, "Changed");
    EXPECT_EQ(reader->SelectedMark()->Font, "Sans");
    EXPECT_EQ(reader->SelectedMark()->FontSize, 12);
    // The first mark on the page has the selected mark's id, so the selection followed the
    // rewritten box.
    EXPECT_EQ(reader->SelectedMark()->Id, WaitFor(reader->MarksOfAsync(reader->SelectedDocument()->Page(0)))[0]->Id);

    // Fitting gives up the fixed width: it is still a text box, but no longer a sized one.
    WaitFor(reader->FitTextBox());
    ASSERT_TRUE(reader->IsTextBoxSelected());
    EXPECT_FALSE(reader->IsSizedTextBoxSelected());
    WaitFor(reader->ToggleTextBorder());
    ASSERT_TRUE(reader->IsTextBoxSelected());
    EXPECT_EQ(reader->SelectedMark()->Border, 0u);
    WaitFor(reader->ToggleTextBorder());
    EXPECT_EQ(reader->SelectedMark()->Border, 0xFF6B7280u);
    // Opened state 1, box added 2, text edited 3, fitted 4, border off 5, border on 6: each
    // command is one step for undo.
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), 6);
    EndReader(reader);
}

TEST_F(ReaderTextTest, ANoteWithAReplyKeepsTheThreadInTheFile) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenManual(*reader);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(WaitFor(reader->StartTextAsync(tab->Page(0), true, 200, 100)));
    // A note is shown as an icon with its text apart, so it takes no font from the text style.
    EXPECT_EQ(reader->GetTextDraft()->FontFamily(), QString());
    reader->GetTextDraft()->SetText(QStringLiteral("Check this figure"));
    ASSERT_TRUE(WaitFor(reader->CommitOrCancelDraftAsync()));
    ASSERT_TRUE(reader->HasSelectedMark());
    const auto note = reader->SelectedMark();
    EXPECT_EQ(note->Kind, PdfMarkKind::Note);
    EXPECT_EQ(note->Color, 0xFFE53935u);

    // A reply of white space is refused before anything changes; the next one loses the spaces
    // around it.
    EXPECT_FALSE(WaitFor(reader->AddReplyAsync(note, QStringLiteral("   "))));
    ASSERT_TRUE(WaitFor(reader->AddReplyAsync(note, QStringLiteral("  Done, see page 3 "))));
    const auto notes = QpdfAnnotations(reader->SelectedDocument()->WorkingPath(), QStringLiteral("/Text"));
    // The reply makes no second /Text annotation. It is written twice into the note's own
    // dictionary: as readable text at the end of /Contents, for other viewers, and as data under
    // /PDFVantleMark, from which the replies are read back.
    ASSERT_EQ(notes.size(), 1u);
    const QString contents = TextOf(notes[0]["/Contents"]);
    EXPECT_TRUE(contents.startsWith(QStringLiteral("Check this figure"))) << contents.toStdString();
    EXPECT_TRUE(contents.endsWith(QStringLiteral("Done, see page 3"))) << contents.toStdString();
    const QString stored = TextOf(notes[0]["/PDFVantleMark"]);
    EXPECT_TRUE(stored.contains(QStringLiteral("\"replies\":[{"))) << stored.toStdString();
    const auto marks = WaitFor(reader->MarksOfAsync(reader->SelectedDocument()->Page(0)));
    ASSERT_EQ(marks.size(), 1u);
    ASSERT_EQ(marks[0]->Replies.size(), 1u);
    EXPECT_EQ(marks[0]->Replies[0].Author, CurrentLoginName());
    EXPECT_EQ(marks[0]->Replies[0].Text, "Done, see page 3");
    // The time differs from run to run, so only the length of the date is checked.
    EXPECT_EQ(marks[0]->Replies[0].Date.size(), 16u);
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
