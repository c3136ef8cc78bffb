// Export, office files, new documents and printing from the reader, against the real worker: the Word and
// Excel outputs read back with unzip and python3's zipfile, created and converted PDFs with pdftotext, and
// the dialogs answered by a script.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QQuickStyle>
#include <filesystem>

#include "app/conversion/export_view_model.h"
#include "app/creation/create_pdf_view_model.h"
#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/page_checks.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/command.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::BlankPdfRequest;
using pdfengine::PdfExportFormat;
using pdfengine::TextPdfRequest;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::WriteFile;

// Converts through the path's narrow string, which fromStdString reads as UTF-8; the reader's
// calls take QString while the tests build their paths with std::filesystem.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The text of every XML part of the package whose name starts with the prefix, tags dropped.
std::string PackageText(const fs::path& package, const std::string& prefix) {
    // The script gets the package as argv[1] and the prefix as argv[2]. Sorting the names fixes
    // the order of the output, and minidom raises on malformed XML, so a part that is not
    // well-formed ends the script with an error instead of giving partial text. Each text node is
    // followed by a space: a word split over two nodes, such as "Nor" and "th", comes out as "Nor
    // th" and a search for "North" misses it. Relationship parts end in .rels and are skipped.
    return RunToolChecked({"python3", "-c",
                           "import re, sys, zipfile\n"
                           "from xml.dom import minidom\n"
                           "z = zipfile.ZipFile(sys.argv[1])\n"
                           "for n in sorted(z.namelist()):\n"
                           "    if n.startswith(sys.argv[2]) and n.endswith('.xml'):\n"
                           "        d = minidom.parseString(z.read(n))\n"
                           "        def walk(e):\n"
                           "            if e.nodeType == e.TEXT_NODE: sys.stdout.write(e.data + ' ')\n"
                           "            for c in e.childNodes: walk(c)\n"
                           "        walk(d)\n",
                           package.string(), prefix});
}

// A workbook of one sheet "Budget" with inline text and number cells, written by python3's zipfile.
void WriteBudget(const fs::path& path) {
    // Writes only three parts: the workbook, its relationships and one sheet, linked by rId1,
    // whose target is relative to xl/. Strings become inline cells, so no shared strings part is
    // needed, and numbers are plain values. Row numbers come from the index plus one: i = 1 puts
    // "Rent" in A2 and 1200 in B2. The target's folder must exist already, as zipfile does not
    // create it.
    RunToolChecked(
        {"python3", "-c",
         "import sys, zipfile\n"
         "S = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'\n"
         "R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'\n"
         "P = 'http://schemas.openxmlformats.org/package/2006/relationships'\n"
         "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
         "z.writestr('xl/workbook.xml', '<workbook xmlns=\"%s\" xmlns:r=\"%s\"><sheets><sheet name=\"Budget\" "
         "r:id=\"rId1\"/></sheets></workbook>' % (S, R))\n"
         "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"%s\"><Relationship Id=\"rId1\" "
         "Type=\"t\" Target=\"worksheets/sheet1.xml\"/></Relationships>' % P)\n"
         "def cell(r, v):\n"
         "    return '<c r=\"%s\" t=\"inlineStr\"><is><t>%s</t></is></c>' % (r, v) if isinstance(v, str) else "
         "'<c r=\"%s\"><v>%s</v></c>' % (r, v)\n"
         "rows = [('Item', 'Cost'), ('Rent', 1200), ('Groceries', 345)]\n"
         "xml = ''.join('<row>' + cell('A%d' % (i + 1), a) + cell('B%d' % (i + 1), b) + '</row>' for i, (a, b) in "
         "enumerate(rows))\n"
         "z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns=\"%s\"><sheetData>%s</sheetData></worksheet>' % "
         "(S, xml))\n"
         "z.close()\n",
         path.string()});
}

// Adds to the reader fixture the documents these tests export and a way to end a reader that still
// holds unsaved ones. Created documents count as modified, so a test that makes them ends with
// Discard, while one that only opens files can call EndReader directly.
class ReaderExportTest : public ReaderFixture {
protected:
    // Runs the creation to its end and gives the new tab, or null when the creation failed, so
    // callers check the result before using it. The request is taken by value and moved on, which
    // lets a test pass any of the request kinds directly.
    PdfTabViewModel* Create(ReaderPageViewModel& reader, pdfengine::PdfCreateRequest request, const QString& name) {
        return WaitFor(reader.CreateDocumentAsync(std::move(request), name));
    }
    PdfTabViewModel* Blank(ReaderPageViewModel& reader, int pages) {
        // The pages carry no text at all, which the export notices about missing tables and
        // textless pages depend on.
        return Create(reader, BlankPdfRequest{595, 842, pages}, QStringLiteral("blank"));
    }
    // A document of a heading, a paragraph and one table, made from Markdown.
    PdfTabViewModel* Report(ReaderPageViewModel& reader) {
        TextPdfRequest request;
        // Holds exactly one table, the number the Excel export is expected to report. North and
        // West are its first and last data rows, so finding both in an output shows that the table
        // was not cut short.
        request.Text =
            "# Quarterly report\n\nSales grew in every region.\n\n"
            "| Region | Sales | Staff |\n| --- | --- | --- |\n| North | 120 | 14 |\n| South | 95 | 11 |\n"
            "| East | 70 | 9 |\n| West | 88 | 10 |\n";
        // The heading and the table exist only as Markdown marks in the text, so the request has
        // to say that it is Markdown.
        request.Markdown = true;
        request.PageWidth = 595;
        request.PageHeight = 842;
        request.Margin = 56.7;
        request.FontSize = 11;
        return Create(reader, request, QStringLiteral("report"));
    }
    // The last entry of the success notifications, or null when there is none. The item belongs to
    // the notification list, and a later success changes what this returns, so call it again after
    // each operation.
    NotificationItem* LastSuccess() {
        const auto items = Notifications(NotificationSeverity::Success);
        return items.empty() ? nullptr : items.back();
    }
    void Discard(std::unique_ptr<ReaderPageViewModel>& reader) {
        // Each unsaved document asks a question when the reader closes, and every question takes
        // an answer from this queue. Eight is more than enough, as no test here leaves more than
        // three tabs open. The answers must be queued before EndReader, which does the closing.
        for (int i = 0; i < 8; ++i) dialogs_->choices.push_back(DialogChoice::Secondary);
        EndReader(reader);
    }
};

TEST_F(ReaderExportTest, WordAndExcelOutputsAreSoundPackagesHoldingTheText) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Report(*reader);
    ASSERT_NE(tab, nullptr);
    const fs::path word = dir_ / "out" / "report.docx";
    const fs::path excel = dir_ / "out" / "report.xlsx";
    // The export does not create a missing destination folder, so it has to be there first.
    fs::create_directories(word.parent_path());

    auto result = WaitFor(reader->ExportToAsync(tab, PdfExportFormat::WordText, {}, Q(word)));
    ASSERT_TRUE(result.has_value());
    // unzip -t reads every entry and compares its checksum, so this proves the container whole;
    // the XML inside is checked by PackageText.
    EXPECT_EQ(RunTool({"unzip", "-t", word.string()}).exitCode, 0);
    const std::string wordText = PackageText(word, "word/document");
    EXPECT_NE(wordText.find("Quarterly report"), std::string::npos) << wordText;
    EXPECT_NE(wordText.find("North"), std::string::npos) << wordText;
    ASSERT_NE(LastSuccess(), nullptr);
    EXPECT_EQ(LastSuccess()->Title(), QStringLiteral("Exported report.docx"));
    // With nothing special to report, the message falls back to the name of the written file.
    EXPECT_EQ(LastSuccess()->Message(), QStringLiteral("report.docx"));

    result = WaitFor(reader->ExportToAsync(tab, PdfExportFormat::Excel, {}, Q(excel)));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(RunTool({"unzip", "-t", excel.string()}).exitCode, 0);
    // The wide prefix takes in every XML part below xl/, so the cell texts are found whether they
    // are stored in the sheet itself or in a shared strings part.
    const std::string cells = PackageText(excel, "xl/");
    EXPECT_NE(cells.find("North"), std::string::npos) << cells;
    EXPECT_NE(cells.find("West"), std::string::npos) << cells;
    EXPECT_EQ(result->Tables, 1);
    EXPECT_EQ(LastSuccess()->Message(), QStringLiteral("1 table found."));
    EXPECT_FALSE(reader->IsBusy());
    // Only the requested formats are written: no PDF named after the document appears beside them.
    EXPECT_FALSE(fs::exists(dir_ / "out" / "report.pdf"));
    Discard(reader);
}

TEST_F(ReaderExportTest, TheNoticeTellsOfMissingTablesAndTextlessPagesExceptForPictures) {
    struct Case {
        PdfExportFormat format;
        const char* file;
        const char* text;
    };
    // All four cases export the same two blank pages. Excel joins two remarks, the missing tables
    // first and then the textless pages; Word text and Markdown have only the second. Pictures of
    // pages need no text, so that case shows just the file name.
    const Case cases[] = {
        {PdfExportFormat::Excel, "blank.xlsx",
         "No tables were found: the text is in one sheet, line by line. 2 pages have no text (scans?): recognize "
         "text first."},
        {PdfExportFormat::WordText, "blank.docx", "2 pages have no text (scans?): recognize text first."},
        {PdfExportFormat::WordPictures, "pictures.docx", "pictures.docx"},
        {PdfExportFormat::Markdown, "blank.md", "2 pages have no text (scans?): recognize text first."},
    };
    auto reader = StartReader();
    PdfTabViewModel* tab = Blank(*reader, 2);
    ASSERT_NE(tab, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = dir_ / c.file;
        ASSERT_TRUE(WaitFor(reader->ExportToAsync(tab, c.format, {}, Q(path))).has_value());
        EXPECT_TRUE(fs::exists(path));
        ASSERT_NE(LastSuccess(), nullptr);
        // Neighbouring cases expect different messages, so a notification left over from the
        // previous export cannot pass for the new one.
        EXPECT_EQ(LastSuccess()->Message().toStdString(), c.text);
    }

    // A destination that cannot be written: the engine's message, nothing left, the busy state ended.
    const fs::path nowhere = dir_ / "no such folder" / "out.docx";
    EXPECT_FALSE(WaitFor(reader->ExportToAsync(tab, PdfExportFormat::WordText, {}, Q(nowhere))).has_value());
    const auto errors = Notifications(NotificationSeverity::Error);
    // Exactly one error also shows that none of the four exports above raised one.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front()->Title(), QStringLiteral("The document could not be converted"));
    EXPECT_FALSE(errors.front()->Message().isEmpty());
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
    EXPECT_FALSE(reader->IsBusy());
    Discard(reader);
}

TEST_F(ReaderExportTest, ExportAsAsksTheDialogThenThePickerWithTheSuggestedName) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("report.pdf"));
    ASSERT_NE(tab, nullptr);

    // A cancelled dialog asks for no destination.
    WaitFor(static_cast<AsyncCommand*>(reader->ExportAsCommand())->ExecuteAsync(QVariant()));
    // No dialog script is set yet, so the dialog closes without its export command having run,
    // which counts as cancelled.
    EXPECT_EQ(dialogs_->dialogsShown, 1);
    EXPECT_EQ(dialogs_->savePickers, 0);

    struct Case {
        int choice;
        const char* suggested;
        const char* filter;
    };
    // The suggested name is the open file's name with the extension of the chosen format:
    // report.pdf with choice 0 gives report.docx, with choice 4 report.html.
    const Case cases[] = {{0, "report.docx", "Word"}, {4, "report.html", "HTML"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggested);
        // Stays empty if the dialog never opens or hands over another model, so the comparison
        // with 3 below fails instead of reading a stale value.
        std::optional<int> started;
        // The script is a coroutine, and its captures live in the lambda, not in the coroutine's
        // frame, so the stored lambda has to stay in place while it runs. It also refers to a
        // local of this loop pass; waiting for the command below ends the run before that local
        // goes away.
        dialogs_->dialogScript = [&started, choice = c.choice](QObject* object) -> QCoro::Task<> {
            auto* model = qobject_cast<ExportViewModel*>(object);
            if (model == nullptr) co_return;
            // Read before another choice is selected, because it must show the format the dialog
            // started with and not the one picked here.
            started = static_cast<int>(model->Selected()->Format());
            model->ChoiceList().at(choice)->SetIsSelected(true);
            model->ExportCommand()->Execute();
        };
        const fs::path target = dir_ / c.suggested;
        // The save picker's scripted answer, set before the command runs because the picker
        // follows the dialog within the same command.
        dialogs_->fileToSave = Q(target);
        // The parameter is the format the dialog starts at.
        WaitFor(static_cast<AsyncCommand*>(reader->ExportAsCommand())->ExecuteAsync(QVariant(3)));
        // The start format is 3 in both passes although the exported choices are 0 and 4: the
        // parameter only preselects, and the dialog's final choice decides the output.
        EXPECT_EQ(started, 3);
        EXPECT_EQ(dialogs_->lastTitle, QStringLiteral("Export as"));
        EXPECT_EQ(dialogs_->lastSuggestedName.toStdString(), c.suggested);
        ASSERT_TRUE(dialogs_->lastFilters.has_value());
        EXPECT_EQ(dialogs_->lastFilters->front().Name.toStdString(), c.filter);
        EXPECT_TRUE(fs::exists(target));
    }
    EndReader(reader);
}

TEST_F(ReaderExportTest, ANewDocumentIsAFileOfItsOwnThatAsksBeforeClosing) {
    auto reader = StartReader();
    // A name of blanks only is treated as no name and becomes "Untitled".
    PdfTabViewModel* first = Create(*reader, BlankPdfRequest{595, 842, 1}, QStringLiteral("  "));
    ASSERT_NE(first, nullptr);
    PdfTabViewModel* second = Create(*reader, BlankPdfRequest{595, 842, 2}, QStringLiteral("  "));
    ASSERT_NE(second, nullptr);
    const fs::path a = first->Path().toStdString();
    const fs::path b = second->Path().toStdString();
    EXPECT_EQ(a.filename(), "Untitled.pdf");
    EXPECT_EQ(b.filename(), "Untitled.pdf");
    // Equal file names need different folders. Each document lies at root/folder/Untitled.pdf,
    // with a folder name of 32 characters directly under the context's temporary root, so the
    // second creation cannot overwrite the first.
    EXPECT_NE(a.parent_path(), b.parent_path());
    EXPECT_EQ(a.parent_path().parent_path(), context_->Temp().Root());
    EXPECT_EQ(a.parent_path().filename().string().size(), 32u);
    EXPECT_EQ(RunTool({"qpdf", "--check", b.string()}).exitCode, 0);
    EXPECT_TRUE(second->IsNew());
    EXPECT_TRUE(second->IsModified());
    EXPECT_EQ(reader->SelectedDocument(), second);
    EXPECT_TRUE(reader->IsModified());
    EXPECT_FALSE(reader->IsBusy());

    // Closing asks; Cancel keeps it.
    dialogs_->choices = {DialogChoice::Cancel};
    WaitFor(reader->Close(second));
    // A single question so far: creating the two documents asked nothing, and closing one asked
    // once.
    EXPECT_EQ(dialogs_->choiceMessages.size(), 1);
    EXPECT_EQ(reader->Documents()->Count(), 2);

    // A failed creation opens nothing and ends the busy state.
    pdfengine::ImagesPdfRequest missing;
    // The picture is never written, so the creation fails while reading its input.
    missing.Images = {(dir_ / "no such picture.png").string()};
    EXPECT_EQ(Create(*reader, missing, QStringLiteral("pictures")), nullptr);
    const auto errors = Notifications(NotificationSeverity::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front()->Title(), QStringLiteral("The PDF could not be created"));
    // The two earlier documents remain, the one whose closing was cancelled among them.
    EXPECT_EQ(reader->Documents()->Count(), 2);
    EXPECT_FALSE(reader->IsBusy());
    Discard(reader);
}

TEST_F(ReaderExportTest, TheNewDocumentCommandCreatesWhatTheDialogLeaves) {
    // The dialog's number fields are controls of the program's style, which must be chosen before any
    // control is loaded.
    if (QQuickStyle::name() != QStringLiteral("Vantle.Style")) QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
    auto reader = StartReader();
    // Cancelled: nothing.
    WaitFor(static_cast<AsyncCommand*>(reader->NewDocumentCommand())->ExecuteAsync(QVariant()));
    EXPECT_EQ(dialogs_->dialogsShown, 1);
    EXPECT_EQ(reader->Documents()->Count(), 0);

    // Plays the user: fills in the fields and runs the create command, without which the dialog
    // would count as cancelled. The cast guards against a dialog with another model, which is left
    // alone.
    dialogs_->dialogScript = [](QObject* object) -> QCoro::Task<> {
        auto* model = qobject_cast<CreatePdfViewModel*>(object);
        if (model == nullptr) co_return;
        model->SetKindIndex(2);
        model->SetText(QStringLiteral("# Minutes\n\nThe meeting agreed on the plan."));
        model->SetDocumentTitle(QStringLiteral("Minutes: May"));
        model->CreateCommand()->Execute();
    };
    WaitFor(static_cast<AsyncCommand*>(reader->NewDocumentCommand())->ExecuteAsync(QVariant()));
    ASSERT_EQ(reader->Documents()->Count(), 1);
    PdfTabViewModel* tab = reader->SelectedDocument();
    ASSERT_NE(tab, nullptr);
    // The title names the file, with the colon replaced by an underscore and the space kept:
    // "Minutes: May" becomes "Minutes_ May.pdf".
    EXPECT_EQ(QFileInfo(tab->Path()).fileName(), QStringLiteral("Minutes_ May.pdf"));
    EXPECT_NE(pdfengine::testing::PageText(tab->Path().toStdString(), 1).find("agreed on the plan"),
              std::string::npos);
    EXPECT_TRUE(tab->IsNew());
    Discard(reader);
}

TEST_F(ReaderExportTest, OfficeFilesOpenAsNewPdfsAlsoWhenDropped) {
    auto reader = StartReader();
    const fs::path budget = dir_ / "files" / "Budget.xlsx";
    // Both WriteBudget and the files written after it need this folder to exist.
    fs::create_directories(budget.parent_path());
    WriteBudget(budget);
    const fs::path damaged = dir_ / "files" / "Damaged.docx";
    WriteFile(damaged, "not a zip archive");
    const fs::path notes = dir_ / "files" / "notes.txt";
    WriteFile(notes, "plain text");
    const fs::path capitals = Manual("CAPS.PDF");

    EXPECT_TRUE(WaitFor(reader->OpenFilesAsync({Q(budget)})));
    PdfTabViewModel* tab = reader->SelectedDocument();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(QFileInfo(tab->Path()).fileName(), QStringLiteral("Budget.pdf"));
    const std::string text = pdfengine::testing::PageText(tab->Path().toStdString(), 1);
    // "Budget" stands in no cell; it is the name of the sheet and of the file, so the page must
    // show more than the cell contents. The numbers are expected as plain digits, 1200 without a
    // thousands separator.
    for (const char* cell : {"Budget", "Rent", "1200", "Groceries", "345"})
        EXPECT_NE(text.find(cell), std::string::npos) << cell << " in " << text;
    EXPECT_TRUE(tab->IsNew());
    const auto infos = Notifications(NotificationSeverity::Info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos.front()->Title(), QStringLiteral("Converted Budget.xlsx to PDF"));
    EXPECT_EQ(infos.front()->Message(), Text("pdf.office.opened.note"));

    // A damaged office file: the creation notice with the engine's message and no tab.
    EXPECT_FALSE(WaitFor(reader->OpenFilesAsync({Q(damaged)})));
    const auto errors = Notifications(NotificationSeverity::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front()->Title(), QStringLiteral("The PDF could not be created"));
    EXPECT_FALSE(errors.front()->Message().isEmpty());
    // Still only the converted workbook: the damaged file added no tab.
    EXPECT_EQ(reader->Documents()->Count(), 1);

    // Drops take PDFs in any letter case and office files, never text files.
    EXPECT_TRUE(WaitFor(reader->HandleFilesDroppedAsync({Q(capitals), Q(budget), Q(notes)})));
    // One tab from before plus two from the drop. The workbook is converted again into a second
    // tab although its first PDF is still open, and the text file is passed over without making
    // the whole drop fail.
    EXPECT_EQ(reader->Documents()->Count(), 3);
    // The picker offers the office files beside PDFs.
    const auto& filters = ReaderPageViewModel::OpenFilters();
    // Stops the test here if the count is wrong, since the lines below index the second filter.
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters.at(1).Name, QStringLiteral("Word, Excel, PowerPoint"));
    EXPECT_EQ(filters.at(1).Patterns,
              (QStringList{QStringLiteral("*.docx"), QStringLiteral("*.xlsx"), QStringLiteral("*.pptx")}));
    Discard(reader);
}

TEST_F(ReaderExportTest, PrintingTellsThatItIsAvailableOnWindowsOnlyOrThatItIsForbidden) {
    auto reader = StartReader();
    // No tab: nothing, and the command stays enabled.
    EXPECT_TRUE(reader->PrintCommand()->CanExecute());
    WaitFor(static_cast<AsyncCommand*>(reader->PrintCommand())->ExecuteAsync(QVariant()));
    EXPECT_EQ(shell_->Notifications()->Count(), 0);
    // Cancelling when nothing is being printed is allowed, both directly and through the command,
    // and leaves the state unchanged.
    reader->CancelPrint();
    reader->CancelPrintCommand()->Execute();
    EXPECT_FALSE(reader->IsPrinting());

    PdfTabViewModel* printable = Open(*reader, Manual("printable.pdf"));
    ASSERT_NE(printable, nullptr);
    // The file opens like any other, but its permissions deny printing, which is what the reader
    // has to notice.
    PdfTabViewModel* forbidden = Open(*reader, Protected("forbidden.pdf", "", {"--print=none"}));
    ASSERT_NE(forbidden, nullptr);
    // Opening a file selects it, so the other tab is in the background when the next command
    // prints it.
    ASSERT_EQ(reader->SelectedDocument(), forbidden);

    WaitFor(static_cast<AsyncCommand*>(reader->PrintTabCommand())->ExecuteAsync(QVariant::fromValue(printable)));
    // Printing a tab given as the parameter also brings that tab to the front.
    EXPECT_EQ(reader->SelectedDocument(), printable);
    auto infos = Notifications(NotificationSeverity::Info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos.front()->Title(), QStringLiteral("Printing is available on Windows only"));
    EXPECT_EQ(infos.front()->Message(), QString());
    EXPECT_TRUE(Notifications(NotificationSeverity::Warning).empty());

    reader->SetSelectedDocument(forbidden);
    WaitFor(static_cast<AsyncCommand*>(reader->PrintCommand())->ExecuteAsync(QVariant()));
    const auto warnings = Notifications(NotificationSeverity::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front()->Title(), QStringLiteral("Printing is not allowed"));
    EXPECT_EQ(warnings.front()->Message(), QStringLiteral("The document's owner does not allow printing it."));
    // Still the one notice from the first attempt: the permission is checked before the platform,
    // so the forbidden document gets the warning alone.
    EXPECT_EQ(Notifications(NotificationSeverity::Info).size(), 1u);
    // False even for a document that may be printed, because nothing is printed on this platform.
    EXPECT_FALSE(WaitFor(reader->PrintAsync(printable)));
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
