// The reader's command table over real tabs in the real worker: one kept object per command property, each
// command running its method, the predicates, when the view is told to ask them again, and the hooks that
// follow a change of the selected tab, the case setting and the outline panel.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>

#include "app/reader/outline_node.h"
#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"

namespace vantle::pdfvantle::testing {
namespace {

using Trigger = ReaderPageViewModel::CommandTrigger;

// The explicit template argument upcasts the pointer, so the variant's stored type is QObject* and
// not PdfTabViewModel*. The variant only points at the tab and does not own it.
QVariant TabParameter(PdfTabViewModel* tab) {
    return QVariant::fromValue<QObject*>(tab);
}

// A one-page document with one text field: a document with a form.
std::filesystem::path FormPdf(const std::filesystem::path& folder) {
    // The page, field and catalog name each other by object number, so catalog, pages and page are
    // reserved first and filled in by Set once the numbers they mention exist. The field's /P
    // needs the page's number, while the page's /Annots needs the field's.
    pdfengine::testing::PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // One dictionary serves as both the form field (/FT /Tx, /T) and its widget on the page
    // (/Subtype /Widget, /Rect). It has no /V, so the field starts without a value. The rectangle
    // is 272 - 72 = 200 points wide and 20 high, well inside the 612 by 792 page.
    const int field =
        pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [72 400 272 420] /F 4 /P " +
                std::to_string(page) + " 0 R /DA (/Helv 12 Tf 0 g) >>");
    pdf.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                      " 0 R /MediaBox [0 0 612 792] /Annots [" + std::to_string(field) + " 0 R] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    // The /AcroForm entry is what makes this a form: a widget that is only in the page's /Annots
    // would not be listed as a field. /DR maps the name /Helv, used by both /DA strings, to the
    // font object, so the two spellings must stay the same.
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R /AcroForm << /Fields [" +
                         std::to_string(field) + " 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " +
                         std::to_string(font) + " 0 R >> >> >> >>");
    const auto path = folder / "form.pdf";
    // Creates the folder when no earlier call has; an existing folder is no error.
    std::filesystem::create_directories(folder);
    // Binary mode keeps the bytes as built, since a line-end conversion would shift the offsets a
    // PDF records. The stream is a temporary that closes at the end of the statement, so the file
    // is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << pdf.Build(catalog);
    return path;
}

// Adds two helpers to the reader fixture: one runs a command of either kind to its end, the other
// reads the selected tab's index back from the stored settings.
class ReaderCommandsTest : public ReaderFixture {
protected:
    // An async command is waited for, so a test can check its effect on the very next line. The
    // cast decides the path, because Execute on its own would give nothing to wait for. A failed
    // ASSERT here leaves only Run, not the calling test.
    static void Run(Command* command, const QVariant& parameter = {}) {
        ASSERT_NE(command, nullptr);
        if (auto* async = qobject_cast<AsyncCommand*>(command))
            WaitFor(async->ExecuteAsync(parameter));
        else
            command->Execute(parameter);
    }
    // Queries the settings table rather than the reader, so it shows what was really stored. The
    // result is text, such as "1" for the second tab, with the trailing line ends of the query
    // output cut off so it compares equal to a plain literal.
    std::string SelectedInSession() {
        std::string value =
            Sql("SELECT json_extract(json, '$.selected') FROM settings WHERE section = 'state.pdf.session';");
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }
};

// Every command of the reader's table as the layout and the shell's palette find it: one kept object per
// property, its kind and the type of the value the view hands it.
TEST_F(ReaderCommandsTest, EveryCommandPropertyIsOneKeptObjectOfItsKindAndParameter) {
    enum Kind { Sync, Async };
    struct Row {
        const char* Name;
        Kind RunKind;
        const char* Parameter;  // "" for none
    };
    // The rows come from three lists: 63 async and 26 sync commands without a parameter, then 20
    // that take one. A new command belongs in exactly one of them.
    std::vector<Row> rows;
    for (const char* name :
         {"SignWithCertificateCommand", "ShowSignaturesCommand", "InspectCommand", "NewDocumentCommand",
          "OpenCommand", "CloseCurrentCommand", "GoToPageCommand", "SearchCommand", "FindNextCommand",
          "RotatePagesRightCommand", "RotatePagesLeftCommand", "DeletePagesCommand", "DuplicatePagesCommand",
          "MovePagesUpCommand", "MovePagesDownCommand", "ReversePagesCommand", "InsertBlankPageCommand",
          "InsertFromFileCommand", "CombineFilesCommand", "InsertImagesCommand", "ReplacePagesCommand",
          "InterleaveCommand", "ExtractPagesCommand", "SplitCommand", "SaveAsCommand", "CopyCommand",
          "SelectPageCommand", "ShowHistoryCommand", "ToggleTextBorderCommand", "FitTextBoxCommand",
          "DuplicateMarkCommand", "HighlightCommand", "UnderlineCommand", "StrikeOutCommand",
          "CreateSignatureCommand", "ChooseStampPictureCommand", "CloseAllCommand", "AddTextHereCommand",
          "AddNoteHereCommand",
          // With a can-execute predicate.
          "UndoEditCommand", "RedoEditCommand", "PrintCommand", "EditContentTextCommand",
          "ReplaceContentImageCommand", "FieldPropertiesCommand", "FillSelectedFieldCommand",
          "ResizeFieldCommand", "DuplicateFieldCommand", "ExportFormDataCommand", "ImportFormDataCommand",
          "ClearFormCommand", "FlattenCommand", "DeleteMarkCommand", "EditMarkCommand", "AddTextDraftCommand",
          "RecognizeTextCommand", "RedactTextCommand", "RemoveHiddenInfoCommand", "ApplyRedactionsCommand",
          "ProtectDocumentCommand", "RemoveProtectionCommand", "CompressCommand", "ExportImagesCommand"})
        rows.push_back({name, Async, ""});
    for (const char* name :
         {"ShowCommentsCommand",    "CompareWithCommand",      "ZoomInCommand",
          "ZoomOutCommand",         "ActualSizeCommand",       "FitWidthCommand",
          "FitPageCommand",         "RotateClockwiseCommand",  "RotateCounterclockwiseCommand",
          "NextPageCommand",        "PreviousPageCommand",     "FirstPageCommand",
          "LastPageCommand",        "ToggleThumbnailsCommand", "TogglePropertiesCommand",
          "FindPreviousCommand",    "ClearSearchCommand",      "ShowBookmarksCommand",
          "OrganizeCurrentCommand", "ToggleSinglePageCommand", "PresentCommand",
          "CancelPrintCommand",     "CancelFieldDraftCommand", "ToggleRibbonCommand",
          "CancelTextDraftCommand", "SelectAllPagesCommand"})
        rows.push_back({name, Sync, ""});
    // The last column is compared as text with what CommandParameter returns, so it must match the
    // table's spelling exactly.
    const Row withParameter[] = {
        {"CloseCommand", Async, "Tab"},
        {"SaveTabAsCommand", Async, "Tab"},
        {"PrintTabCommand", Async, "Tab"},
        {"CloseOthersCommand", Async, "Tab"},
        {"CloseToTheRightCommand", Async, "Tab"},
        {"CopyTabPathCommand", Async, "Tab"},
        {"RevealTabCommand", Async, "Tab"},
        {"TogglePinCommand", Sync, "Tab"},
        {"ShowTabPropertiesCommand", Sync, "Tab"},
        {"OpenInNewWindowCommand", Sync, "Tab"},
        {"OpenRecentCommand", Async, "RecentFile"},
        {"OpenBookmarkCommand", Sync, "OutlineNode"},
        {"ReplyToCommentCommand", Async, "Comment"},
        {"DeleteCommentCommand", Async, "Comment"},
        {"ExportAsCommand", Async, "ExportFormat"},
        {"UseToolCommand", Sync, "Tool"},
        {"UseSignatureCommand", Sync, "Signature"},
        {"ForgetSignatureCommand", Async, "Signature"},
        {"UseStampCommand", Sync, "Stamp"},
        {"OpenEditToolCommand", Sync, "Text"},
    };
    rows.insert(rows.end(), std::begin(withParameter), std::end(withParameter));
    // 63 + 26 + 20 = 109. Adding or removing a command means changing this number along with the
    // lists.
    ASSERT_EQ(rows.size(), 109u);

    auto reader = StartReader();
    // With equal sizes here and each row looked up in the table below, the two hold the same
    // names, as long as no name stands twice in the rows.
    std::set<std::string> table;
    for (std::string_view name : ReaderPageViewModel::CommandNames()) table.emplace(name);
    EXPECT_EQ(table.size(), rows.size());
    const QMetaObject* meta = reader->metaObject();
    for (const Row& row : rows) {
        EXPECT_EQ(table.count(row.Name), 1u) << row.Name;
        // The property QML binds: lower-case first letter, one kept object.
        std::string property = row.Name;
        // Turns "ZoomInCommand" into "zoomInCommand". The cast to unsigned char is needed because
        // tolower is undefined for negative values other than EOF.
        property[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(property[0])));
        const int index = meta->indexOfProperty(property.c_str());
        // Stops the test here, since an index of -1 would leave no property to read in the checks
        // below.
        ASSERT_GE(index, 0) << property;
        auto* first = meta->property(index).read(reader.get()).value<Command*>();
        ASSERT_NE(first, nullptr) << row.Name;
        // A second read must give the same pointer; a getter that built a new command each time
        // would fail here.
        EXPECT_EQ(meta->property(index).read(reader.get()).value<Command*>(), first) << row.Name;
        EXPECT_EQ(qobject_cast<AsyncCommand*>(first) != nullptr, row.RunKind == Async) << row.Name;
        // A constant property has no change signal, which fits only because the object behind it
        // stays the same for the reader's life.
        EXPECT_TRUE(meta->property(index).isConstant()) << row.Name;
        // Lookup by name, the shared pointer and the property must all lead to the same object, so
        // a signal raised on one is seen by holders of the others.
        EXPECT_EQ(first, reader->CommandNamed(row.Name)) << row.Name;
        EXPECT_EQ(reader->SharedCommand(row.Name).get(), first) << row.Name;
        EXPECT_EQ(ReaderPageViewModel::CommandParameter(row.Name), row.Parameter) << row.Name;
    }
    // No other property is a command.
    std::set<std::string> properties;
    // Starting at propertyOffset skips properties inherited from base classes. The first letter is
    // raised again so the names compare with the table, which catches a property that was added
    // without a table entry.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QString name = QString::fromLatin1(meta->property(i).name());
        if (name.endsWith(QStringLiteral("Command")))
            properties.insert((name.left(1).toUpper() + name.mid(1)).toStdString());
    }
    EXPECT_EQ(properties, table);
    EXPECT_EQ(reader->CommandNamed("NoSuchCommand"), nullptr);
    EndReader(reader);
}

// A single run over one reader in which later steps build on earlier ones: the tabs opened, the
// pin set on the first tab and the dialog answers all carry over, so moving a block can change the
// counts further down.
TEST_F(ReaderCommandsTest, EachCommandRunsItsMethod) {
    auto reader = StartReader();
    const auto a = Manual("a.pdf");
    const auto b = Manual("b.pdf");
    // The test's dialogs object answers the open dialog with both files at once. They become tabs
    // 0 and 1, and the last one opened is selected.
    dialogs_->filesToOpen = {QString::fromStdString(a.string()), QString::fromStdString(b.string())};
    Run(reader->OpenCommand());
    ASSERT_EQ(reader->Documents()->Count(), 2);
    PdfTabViewModel* tabA = reader->Tab(0);
    PdfTabViewModel* tab = reader->Tab(1);
    ASSERT_EQ(reader->SelectedDocument(), tab);
    tab->SetViewport(800, 600);

    // Zoom, fit and rotation.
    Run(reader->ActualSizeCommand());
    // Actual size gives the zoom steps a known base: one step in must go above 1.0, and one step
    // out must land on it again.
    EXPECT_EQ(tab->GetFitMode(), FitMode::None);
    EXPECT_DOUBLE_EQ(tab->Zoom(), 1.0);
    Run(reader->ZoomInCommand());
    EXPECT_GT(tab->Zoom(), 1.0);
    Run(reader->ZoomOutCommand());
    EXPECT_DOUBLE_EQ(tab->Zoom(), 1.0);
    Run(reader->FitPageCommand());
    EXPECT_EQ(tab->GetFitMode(), FitMode::Page);
    Run(reader->FitWidthCommand());
    EXPECT_EQ(tab->GetFitMode(), FitMode::Width);
    Run(reader->RotateClockwiseCommand());
    // The value counts turns, not degrees: one clockwise step gives 1 and the opposite step brings
    // it back to 0.
    EXPECT_EQ(tab->Rotation(), 1);
    Run(reader->RotateCounterclockwiseCommand());
    EXPECT_EQ(tab->Rotation(), 0);
    Run(reader->ToggleSinglePageCommand());
    EXPECT_TRUE(tab->IsSinglePage());
    // Puts the page layout back as it was before the navigation steps.
    Run(reader->ToggleSinglePageCommand());

    // Navigation.
    Run(reader->LastPageCommand());
    // CurrentPage counts from 1 and the manual has 15 pages, so last is 15, previous 14, and first
    // followed by next is 2.
    EXPECT_EQ(tab->CurrentPage(), 15);
    Run(reader->PreviousPageCommand());
    EXPECT_EQ(tab->CurrentPage(), 14);
    Run(reader->FirstPageCommand());
    Run(reader->NextPageCommand());
    EXPECT_EQ(tab->CurrentPage(), 2);
    dialogs_->pageAnswer = QStringLiteral("7");
    Run(reader->GoToPageCommand());
    EXPECT_EQ(tab->CurrentPage(), 7);
    // The node holds a page index counted from 0, so its 4 shows as current page 5.
    Run(reader->OpenBookmarkCommand(),
        QVariant::fromValue(OutlineNode(QStringLiteral("Five"), 4, nullptr, false)));
    EXPECT_EQ(tab->CurrentPage(), 5);

    // Search.
    reader->SetSearchText(QStringLiteral("font"));
    Run(reader->SearchCommand());
    ASSERT_TRUE(tab->HasSearchResults());
    // The hits are compared with this starting one, so the test does not rely on where the search
    // lands. It does need at least one more hit after it.
    const int first = tab->CurrentHit();
    Run(reader->FindNextCommand());
    EXPECT_EQ(tab->CurrentHit(), first + 1);
    Run(reader->FindPreviousCommand());
    EXPECT_EQ(tab->CurrentHit(), first);
    Run(reader->ClearSearchCommand());
    EXPECT_EQ(reader->SearchText(), QString());
    EXPECT_FALSE(tab->HasSearchResults());

    // Text.
    Run(reader->SelectPageCommand());
    // The selection must exist before the copy, as the clipboard is compared with the selected
    // text.
    EXPECT_TRUE(tab->HasTextSelection());
    Run(reader->CopyCommand());
    EXPECT_EQ(dialogs_->clipboard, tab->SelectedText());

    // Page state.
    const bool thumbnails = reader->ShowThumbnails();
    Run(reader->ToggleThumbnailsCommand());
    EXPECT_NE(reader->ShowThumbnails(), thumbnails);
    const bool properties = reader->ShowProperties();
    Run(reader->TogglePropertiesCommand());
    EXPECT_NE(reader->ShowProperties(), properties);
    Run(reader->ShowBookmarksCommand());
    EXPECT_TRUE(reader->ShowOutlinePanel());
    const bool collapsed = reader->RibbonCollapsed();
    Run(reader->ToggleRibbonCommand());
    EXPECT_NE(reader->RibbonCollapsed(), collapsed);
    QSignalSpy presented(reader.get(), &ReaderPageViewModel::presentationRequested);
    Run(reader->PresentCommand());
    EXPECT_EQ(presented.count(), 1);
    QSignalSpy organized(reader.get(), &ReaderPageViewModel::organizeRequested);
    Run(reader->OrganizeCurrentCommand());
    ASSERT_EQ(organized.count(), 1);
    // The signal carries the path of the tab's working copy, not the path it was opened from.
    EXPECT_EQ(organized.at(0).at(0).toString(), tab->WorkingPath());

    // The tab menu takes the tab as its parameter; a parameter of another type does nothing.
    Run(reader->TogglePinCommand(), QStringLiteral("b.pdf"));
    Run(reader->CloseCommand(), 7);
    EXPECT_FALSE(tabA->IsPinned());
    EXPECT_EQ(reader->Documents()->Count(), 2);
    Run(reader->TogglePinCommand(), TabParameter(tabA));
    // This pin stays on to the end of the test and is why the first tab survives each of the
    // closing commands below.
    EXPECT_TRUE(tabA->IsPinned());
    Run(reader->ShowTabPropertiesCommand(), TabParameter(tab));
    EXPECT_EQ(reader->SelectedDocument(), tab);
    Run(reader->CopyTabPathCommand(), TabParameter(tabA));
    EXPECT_EQ(dialogs_->clipboard, tabA->Path());
    Run(reader->RevealTabCommand(), TabParameter(tabA));
    EXPECT_EQ(dialogs_->revealed, QStringList{tabA->Path()});

    // Recent files come as the reader lists them.
    QVariant recentB;
    // The entry is copied out as a value while the tab is still open, so it remains usable after
    // that tab has been closed.
    for (const QVariant& entry : reader->RecentFilesList())
        if (entry.value<RecentFile>().Path() == QString::fromStdString(b.string())) recentB = entry;
    ASSERT_TRUE(recentB.isValid());
    // A tab is the wrong type for this command, so nothing opens and the count stays at 2.
    Run(reader->OpenRecentCommand(), TabParameter(tab));
    EXPECT_EQ(reader->Documents()->Count(), 2);
    Run(reader->CloseCommand(), TabParameter(tab));
    EXPECT_EQ(reader->Documents()->Count(), 1);
    Run(reader->OpenRecentCommand(), recentB);
    ASSERT_EQ(reader->Documents()->Count(), 2);
    // The reopened file has a new tab, and the old pointer belongs to the closed one. From here
    // on, tabs other than the pinned one are asked for by index or as the selected document.
    EXPECT_EQ(reader->SelectedDocument()->Path(), QString::fromStdString(b.string()));

    // Moving a tab to a window of its own.
    QSignalSpy windows(reader.get(), &ReaderPageViewModel::newWindowRequested);
    // Without a parameter the command takes the selected tab, which leaves this reader, so 2 tabs
    // become 1.
    Run(reader->OpenInNewWindowCommand());
    ASSERT_EQ(windows.count(), 1);
    EXPECT_EQ(reader->Documents()->Count(), 1);

    // Closing: the others and those to the right keep pinned tabs, all closes the unpinned ones.
    dialogs_->filesToOpen = {QString::fromStdString(b.string()),
                             QString::fromStdString(Manual("c.pdf").string())};
    Run(reader->OpenCommand());
    ASSERT_EQ(reader->Documents()->Count(), 3);
    // The tabs are a, b and c; index 1 is b, so only c goes and 2 remain.
    Run(reader->CloseToTheRightCommand(), TabParameter(reader->Tab(1)));
    EXPECT_EQ(reader->Documents()->Count(), 2);
    Run(reader->CloseCurrentCommand());
    EXPECT_EQ(reader->Documents()->Count(), 1);
    Run(reader->OpenCommand());
    // The same two files were opened again, giving three tabs. Keeping the one at index 2 closes
    // the middle tab, while the pinned first tab stays, so 2 paths are left.
    Run(reader->CloseOthersCommand(), TabParameter(reader->Tab(2)));
    EXPECT_EQ(Paths(*reader).size(), 2u);
    Run(reader->CloseAllCommand());
    EXPECT_EQ(Paths(*reader), std::vector<QString>{tabA->Path()});
    EndReader(reader);
}

TEST_F(ReaderCommandsTest, ThePredicatesFollowTheSelectedTab) {
    auto reader = StartReader();
    Command* newWindow = reader->OpenInNewWindowCommand();
    // The fields are filled by position in the calls to check, so their order must not change
    // without changing those calls.
    struct Expected {
        bool undo, redo, form, flatten, tools, newWindow;
    };
    auto check = [&](const char* when, Expected e) {
        EXPECT_EQ(reader->CanUndoEdit(), e.undo) << when;
        EXPECT_EQ(reader->CanRedoEdit(), e.redo) << when;
        EXPECT_EQ(reader->CanUseForm(), e.form) << when;
        EXPECT_EQ(reader->CanFlatten(), e.flatten) << when;
        EXPECT_EQ(reader->CanUseTools(), e.tools) << when;
        EXPECT_EQ(newWindow->CanExecute(), e.newWindow) << when;
        // Enabled, the property form, has to agree with what CanExecute answers without a
        // parameter.
        EXPECT_EQ(newWindow->Enabled(), e.newWindow) << when;
    };
    check("no tab", {false, false, false, false, false, false});

    PdfTabViewModel* plain = Open(*reader, Manual("plain.pdf"));
    ASSERT_NE(plain, nullptr);
    // Flattening, the tools and moving to a new window need only an open tab, not a form or an
    // earlier change.
    check("a plain tab", {false, false, false, true, true, true});
    // A parameter of another type is no tab to move.
    EXPECT_FALSE(newWindow->CanExecute(QStringLiteral("plain.pdf")));
    EXPECT_TRUE(newWindow->CanExecute(TabParameter(plain)));

    // Working copies on the tab's undo list.
    const auto copy = dir_ / "files" / "copy.pdf";
    std::filesystem::copy_file(dir_ / "files" / "plain.pdf", copy);
    // The copy is pushed straight onto the history, without running an edit. One entry makes undo
    // possible, and taking it back turns that into a redo.
    plain->History()->Push(copy);
    check("after a change", {true, false, false, true, true, true});
    plain->History()->Undo();
    check("after undo", {false, true, false, true, true, true});

    PdfTabViewModel* form = Open(*reader, FormPdf(dir_ / "files"));
    ASSERT_NE(form, nullptr);
    // The form is now the selected tab and its history is empty, so the redo still waiting on the
    // plain tab does not show.
    check("a form", {false, false, true, true, true, true});
    reader->SetSelectedDocument(plain);
    // The redo is offered again, which shows that each tab keeps its own history.
    check("back to the plain tab", {false, true, false, true, true, true});
    EndReader(reader);
}

TEST_F(ReaderCommandsTest, TheViewIsToldToAskAgainWhenAnInputOfAPredicateChanges) {
    auto reader = StartReader();
    // The spy is set up before the first tab opens, so its count covers each change of selection
    // from none onward.
    QSignalSpy newWindow(reader->OpenInNewWindowCommand(), &Command::canExecuteChanged);
    PdfTabViewModel* a = Open(*reader, Manual("a.pdf"));
    ASSERT_NE(a, nullptr);
    // Opening a file selects it and must raise the signal once, not once for each step of opening.
    EXPECT_EQ(newWindow.count(), 1);
    Open(*reader, Manual("b.pdf"));
    EXPECT_EQ(newWindow.count(), 2);
    reader->SetSelectedDocument(a);
    EXPECT_EQ(newWindow.count(), 3);
    reader->SetSelectedDocument(a);
    // Selecting the tab that is already selected changes nothing, so the count stays at 3.
    EXPECT_EQ(newWindow.count(), 3);

    // Every row raises exactly the commands it names that exist; commands nobody read are not made for it.
    for (Trigger trigger :
         {Trigger::SelectedDocument, Trigger::EditState, Trigger::IsPrinting, Trigger::SelectedField,
          Trigger::FormState, Trigger::SelectedMark, Trigger::SelectedContent, Trigger::SelectedLink,
          Trigger::TextDraft, Trigger::IsBusy}) {
        const auto& raised = ReaderPageViewModel::CommandsRaisedBy(trigger);
        // An empty row would pass the loop below without having raised a single command.
        EXPECT_FALSE(raised.empty());
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        const auto names = ReaderPageViewModel::CommandNames();
        // Asking for each command by name makes it exist before the raise. The spies are made anew
        // for each trigger, so their counts start at 0, and they follow the order of the names, so
        // index i means the same command in both. They sit behind pointers because a QSignalSpy
        // cannot be copied.
        for (std::string_view name : names)
            spies.push_back(
                std::make_unique<QSignalSpy>(reader->CommandNamed(name), &Command::canExecuteChanged));
        reader->RaiseCommands(trigger);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool listed = std::find(raised.begin(), raised.end(), names[i]) != raised.end();
            // Exactly one signal is allowed for a listed command, so a repeated raise fails as
            // surely as a missing one.
            EXPECT_EQ(spies[i]->count(), listed ? 1 : 0) << names[i];
        }
    }
    EndReader(reader);
}

TEST_F(ReaderCommandsTest, ATabSwitchRestoresTheQueryLoadsTheOutlineAndStoresTheSession) {
    auto reader = StartReader();
    PdfTabViewModel* a = Open(*reader, Manual("a.pdf"));
    PdfTabViewModel* b = Open(*reader, Manual("b.pdf"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The session stores the selected tab's index counted from 0. The second file was opened last,
    // so the value is 1, and it drops to 0 when the first is selected.
    EXPECT_EQ(SelectedInSession(), "1");

    reader->SetSearchText(QStringLiteral("fontconfig"));
    Run(reader->SearchCommand());
    ASSERT_EQ(b->LastQuery(), QStringLiteral("fontconfig"));
    reader->SetSelectedDocument(a);
    // The query belongs to the tab it was run on; this one has not been searched yet, so the box
    // is emptied.
    EXPECT_EQ(reader->SearchText(), QString());
    EXPECT_EQ(SelectedInSession(), "0");
    reader->SetSelectedDocument(b);
    EXPECT_EQ(reader->SearchText(), QStringLiteral("fontconfig"));

    // The case setting searches again: the manual writes "Fontconfig" as well, which now no longer counts.
    reader->SetSelectedDocument(a);
    reader->SetSearchText(QStringLiteral("fontconfig"));
    Run(reader->SearchCommand());
    const std::size_t anyCase = a->SearchHits().size();
    ASSERT_GT(anyCase, 0u);
    reader->SetMatchCase(true);
    // Waiting only for the search to end could succeed before the new one has begun, so the hit
    // count must have changed as well.
    EXPECT_TRUE(WaitUntil([&] { return !a->IsSearching() && a->SearchHits().size() != anyCase; }));
    // Some hits must remain, since the manual also writes the word in lower case; losing them all
    // would mean that the new search failed.
    EXPECT_GT(a->SearchHits().size(), 0u);
    EXPECT_LT(a->SearchHits().size(), anyCase);

    // With the outline panel on, the tab switched to loads its bookmarks.
    EXPECT_FALSE(b->HasOutline());
    reader->SetShowOutlinePanel(true);
    // The first tab is the selected one, so turning the panel on loads its bookmarks alone. The
    // other tab must still have none, or the switch below would prove nothing.
    EXPECT_TRUE(WaitUntil([&] { return a->HasOutline(); }));
    EXPECT_FALSE(b->HasOutline());
    reader->SetSelectedDocument(b);
    EXPECT_TRUE(WaitUntil([&] { return b->HasOutline(); }));
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
