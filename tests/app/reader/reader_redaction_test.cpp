// Redaction and hidden information in the reader, through the real worker: the marks read back from the
// worker, the redacted working copy checked with pdftotext and qpdf's QDF form, the cleaned one with qpdf's
// JSON, confirmations answered by the scripted dialog service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/signing/signing_test_support.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;
using pdfengine::testing::PdfBuilder;
using pdfengine::testing::TextPage;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::WriteFile;

// Works on its own copy, byte by byte. The parameter is unsigned char because std::tolower has
// undefined behaviour for negative values, which a plain char can hold for bytes above 127.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

fs::path P(const QString& path) {
    return fs::path(path.toStdString());
}

// An edit such as marking, redacting or cleaning gives the reader a new tab model in place of the
// old one. Tests therefore fetch SelectedDocument again after each edit, and compare the pointers
// to tell whether an edit took place at all.
class ReaderRedactionTest : public ReaderFixture {
protected:
    // Puts the bytes under the files folder of the test directory and returns the path, ready for
    // Open. Creating the folder again on a second call does no harm; a second file of the same
    // name replaces the first.
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / "files" / name;
        fs::create_directories(path.parent_path());
        WriteFile(path, bytes);
        return path;
    }
    // The word written plainly on pages 1 and 3 (capitalised, once in capitals), each time on a line of its
    // own, and a word that stays on every page.
    fs::path Plain() {
        // One line per string, one TextPage per page. The word is on the first and third page,
        // which gives the mark counts 1, 0, 1 used below.
        return Write("plain.pdf", pdfengine::testing::MakeTextPdf({TextPage{{"Zanzibar", "Harbour report"}},
                                                                   TextPage{{"Harbour only"}},
                                                                   TextPage{{"Harbour again", "ZANZIBAR"}}}));
    }
    // The Redact marks of each page of the tab's document, read through the worker.
    std::vector<int> RedactMarks(PdfTabViewModel* tab) {
        std::vector<int> counts;
        // Pages are counted from zero, and a page without marks still adds its 0. The result has
        // one entry per page and can be compared as a whole, for example with {1, 0, 1}.
        for (int page = 0; page < tab->PageCount(); ++page) {
            const std::vector<PdfMark> marks = WaitFor(GetMarksAsync(tab->Document(), page));
            // Other kinds of mark are skipped. count_if returns a signed difference type, hence
            // the cast.
            counts.push_back(static_cast<int>(std::count_if(
                marks.begin(), marks.end(), [](const PdfMark& m) { return m.Kind == PdfMarkKind::Redact; })));
        }
        return counts;
    }
    // Null when there is no notification of that severity, so tests assert on the pointer where
    // that could happen.
    NotificationItem* Last(NotificationSeverity severity) {
        const auto items = Notifications(severity);
        return items.empty() ? nullptr : items.back();
    }
    // Finishes only when the command has, so the selected document and the notifications are
    // settled afterwards. A failed ASSERT ends this helper, not the test that called it.
    static void Run(Command* command) {
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->CanExecute({}));
        WaitFor(static_cast<AsyncCommand*>(command)->ExecuteAsync());
    }
};

TEST_F(ReaderRedactionTest, MarkedTextIsRemovedForGoodAndUndoBringsItBack) {
    const fs::path file = Plain();
    // The control: the word stands in the file's content as it is written.
    const fs::path qdf = dir_ / "original-qdf.pdf";
    // The QDF form writes streams uncompressed and objects outside object streams, so a plain
    // search of the bytes can find page text. If the word could not be found here, its absence
    // after redaction would prove nothing.
    RunToolChecked({"qpdf", "--qdf", "--object-streams=disable", file.string(), qdf.string()});
    ASSERT_NE(ReadFile(qdf).find("Zanzibar"), std::string::npos);

    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, file);
    ASSERT_NE(tab, nullptr);
    const int stepsBefore = tab->History()->Count();

    // Typed in lower case with spaces around it.
    dialogs_->pageAnswer = QStringLiteral("  zanzibar ");
    // The answer is trimmed and matched without regard to case: "  zanzibar " has to find both
    // "Zanzibar" and "ZANZIBAR".
    Run(reader->RedactTextCommand());
    PdfTabViewModel* marked = reader->SelectedDocument();
    ASSERT_NE(marked, tab);
    // Both marks belong to one history step, so a single undo would take them back together.
    EXPECT_EQ(marked->History()->Count(), stepsBefore + 1);
    EXPECT_EQ(RedactMarks(marked), (std::vector<int>{1, 0, 1}));
    NotificationItem* info = Last(NotificationSeverity::Info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Title(), QStringLiteral("2 places marked"));

    // The redaction tool is chosen on purpose, so that the return to Select after applying is a
    // visible change.
    reader->SetTool(MarkTool::Redact);
    dialogs_->confirms = true;
    Run(reader->ApplyRedactionsCommand());
    EXPECT_EQ(dialogs_->lastTitle, QStringLiteral("Apply redactions?"));
    // Two marks, one on page 1 and one on page 3, make 2 areas on 2 pages. Only the start of the
    // message is compared.
    EXPECT_TRUE(dialogs_->lastMessage.startsWith(
        QStringLiteral("The content under 2 marked areas on 2 pages is removed")))
        << dialogs_->lastMessage.toStdString();
    // The document has no signature, so the warning about signatures must stay out. The signed
    // case has its own test.
    EXPECT_FALSE(dialogs_->lastMessage.contains(QStringLiteral("signed")));
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    PdfTabViewModel* redacted = reader->SelectedDocument();
    ASSERT_NE(redacted, marked);
    EXPECT_EQ(Last(NotificationSeverity::Success)->Title(), QStringLiteral("2 areas redacted"));
    // Applying uses up the marks: none may be left on a page once the content under them is gone.
    EXPECT_EQ(RedactMarks(redacted), (std::vector<int>{0, 0, 0}));

    const fs::path working = P(redacted->WorkingPath());
    // The dash sends the text to standard output. Lowering it lets one search cover both spellings
    // of the word.
    const std::string text = Lower(RunToolChecked({"pdftotext", working.string(), "-"}));
    EXPECT_EQ(text.find("zanzibar"), std::string::npos) << text;
    // This line stands on the same page as a removed word, so it shows that the page was not
    // simply emptied.
    EXPECT_NE(text.find("harbour report"), std::string::npos) << text;
    const fs::path redactedQdf = dir_ / "redacted-qdf.pdf";
    RunToolChecked({"qpdf", "--qdf", "--object-streams=disable", working.string(), redactedQdf.string()});
    // pdftotext reports only what it extracts as text. Searching the uncompressed file as well
    // shows that the word is not left somewhere in its bytes.
    const std::string form = Lower(ReadFile(redactedQdf));
    EXPECT_EQ(form.find("zanzibar"), std::string::npos);
    EXPECT_NE(form.find("harbour"), std::string::npos);

    // One undo step brings back the marks and the text under them.
    WaitFor(reader->UndoEdit());
    // Fetched again, since the undo too can change which model is selected.
    PdfTabViewModel* back = reader->SelectedDocument();
    EXPECT_EQ(RedactMarks(back), (std::vector<int>{1, 0, 1}));
    EXPECT_NE(Lower(RunToolChecked({"pdftotext", P(back->WorkingPath()).string(), "-"})).find("zanzibar"),
              std::string::npos);
    EndReader(reader);
}

TEST_F(ReaderRedactionTest, NothingToRedactAsksNothingAndAddsNoStep) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Plain());
    ASSERT_NE(tab, nullptr);

    // The return value is the number of marks made. With 0 no step is added, so the same tab
    // pointer can go on being used below.
    EXPECT_EQ(WaitFor(reader->MarkTextForRedactionAsync(tab, QStringLiteral("Kilimanjaro"))), 0);
    NotificationItem* info = Last(NotificationSeverity::Info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Title(), QStringLiteral("Nothing to redact"));
    EXPECT_EQ(info->Message(), QStringLiteral("\"Kilimanjaro\" does not occur in this document."));

    // The dialog would say yes if asked. The false result and the count of 0 therefore show that
    // it was never opened, not that it was declined.
    dialogs_->confirms = true;
    EXPECT_FALSE(WaitFor(reader->ApplyRedactionsAsync(tab)));
    EXPECT_EQ(dialogs_->confirmations, 0);
    EXPECT_EQ(Last(NotificationSeverity::Info)->Message(),
              QStringLiteral("Mark areas first: draw boxes with Mark area, or use Mark text."));

    // A blank answer to the prompt does nothing at all.
    dialogs_->pageAnswer = QStringLiteral("   ");
    // The answer is only spaces, and nothing is left of it after trimming. The same tab and an
    // empty undo history show that no edit was made.
    WaitFor(reader->RedactText());
    EXPECT_EQ(reader->SelectedDocument(), tab);
    EXPECT_FALSE(tab->History()->CanUndo());
    EndReader(reader);
}

TEST_F(ReaderRedactionTest, ApplyingOnASignedDocumentWarnsAboutItsSignatures) {
    const auto& pki = pdfengine::testing::EnginePki();
    const pdfengine::PdfBytes signedPdf = pdfengine::testing::SignSample("plain", pki.RsaSigner);
    auto reader = StartReader();
    PdfTabViewModel* tab =
        Open(*reader, Write("signed.pdf", std::string(signedPdf.begin(), signedPdf.end())));
    ASSERT_NE(tab, nullptr);
    // Without a signature in the opened file the warning could not appear, so this is settled
    // first.
    ASSERT_GT(tab->Info().SignatureCount, 0);
    // Exactly one hit is needed: the singular wording and the counts {0, 1} further down depend on
    // it.
    ASSERT_EQ(WaitFor(reader->MarkTextForRedactionAsync(tab, QStringLiteral("second"))), 1);

    dialogs_->confirms = false;
    // Marking has replaced the tab, so the model to apply on is read again.
    PdfTabViewModel* marked = reader->SelectedDocument();
    EXPECT_FALSE(WaitFor(reader->ApplyRedactionsAsync(marked)));
    EXPECT_EQ(dialogs_->confirmations, 1);
    // The space after "page" matters, as it rules out the plural "pages" for a single page.
    EXPECT_TRUE(
        dialogs_->lastMessage.startsWith(QStringLiteral("The content under 1 marked area on 1 page ")))
        << dialogs_->lastMessage.toStdString();
    EXPECT_TRUE(dialogs_->lastMessage.endsWith(
        QStringLiteral(" as a picture.\n\nThis document is signed: its signatures will no longer be valid.")))
        << dialogs_->lastMessage.toStdString();
    // Cancelled: the marks stay where they were.
    EXPECT_EQ(reader->SelectedDocument(), marked);
    EXPECT_EQ(RedactMarks(marked), (std::vector<int>{0, 1}));
    EndReader(reader);
}

// Document properties, XMP metadata, an embedded file, document JavaScript, a script run on opening and a
// page action, around one line of text.
std::string HiddenInfoPdf() {
    PdfBuilder pdf;
    // Turns an object number into a PDF reference, for example 5 into "5 0 R", with generation 0.
    const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    // Catalog, page tree and page get their numbers before their contents, because the page names
    // its parent and the parent names the page. Each must be filled in with Set before Build.
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = pdf.AddStream("", "BT /F1 12 Tf 72 700 Td (Visible harbour text) Tj ET");
    // The page carries its own script under /AA, run when the page is opened. The doubled
    // backslashes in C++ leave one in the PDF, which escapes the parentheses inside the script's
    // string.
    pdf.Set(page, "<< /Type /Page /Parent " + ref(pages) +
                      " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(font) +
                      " >> >> /Contents " + ref(content) +
                      " /AA << /O << /S /JavaScript /JS (app.alert\\('Pageopen'\\)) >> >> >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    const int xmp =
        pdf.AddStream("/Type /Metadata /Subtype /XML",
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Xmpauthor</dc:creator>"
                      "</rdf:Description></rdf:RDF></x:xmpmeta>");
    const int attached = pdf.AddStream("/Type /EmbeddedFile", "Attachedsecret");
    // The attachment is reached in steps: the name tree in the catalog points to this file
    // specification, which points to the embedded stream.
    const int spec =
        pdf.Add("<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /EF << /F " + ref(attached) + " >> >>");
    const int script = pdf.Add("<< /S /JavaScript /JS (var documentscript = 1;) >>");
    // The catalog ties the pieces together: metadata, attachment, named script and the script run
    // on opening all hang from it. The document properties do not.
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /Metadata " + ref(xmp) +
                         " /Names << /EmbeddedFiles << /Names [(notes.txt) " + ref(spec) +
                         "] >> /JavaScript << /Names [(init) " + ref(script) +
                         "] >> >> /OpenAction << /S /JavaScript /JS (app.alert\\('Opened'\\)) >> >>");
    // The properties are reached from the trailer, so their reference is passed to Build as an
    // extra entry.
    const int info = pdf.Add("<< /Title (Secret title) /Author (Secret author) >>");
    return pdf.Build(catalog, "/Info " + ref(info));
}

TEST_F(ReaderRedactionTest, HiddenInformationGoesAndTheTextStays) {
    const fs::path file = Write("hidden.pdf", HiddenInfoPdf());
    // The control: qpdf sees every piece in the original.
    const std::string before = RunToolChecked({"qpdf", "--json", file.string()});
    // Each piece has to be visible to qpdf before the cleaning, or the search for it afterwards
    // would pass without showing anything.
    for (const char* piece : {"/Info", "/EmbeddedFile", "/JavaScript", "/OpenAction", "/AA", "/Metadata"})
        ASSERT_NE(before.find(piece), std::string::npos) << piece;

    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, file);
    ASSERT_NE(tab, nullptr);

    // Cancelled: nothing changes.
    dialogs_->confirms = false;
    EXPECT_FALSE(WaitFor(reader->RemoveHiddenInfoAsync(tab)));
    EXPECT_EQ(dialogs_->lastTitle, QStringLiteral("Remove hidden information?"));
    EXPECT_EQ(reader->SelectedDocument(), tab);
    EXPECT_FALSE(tab->History()->CanUndo());

    dialogs_->confirms = true;
    Run(reader->RemoveHiddenInfoCommand());
    PdfTabViewModel* cleaned = reader->SelectedDocument();
    ASSERT_NE(cleaned, tab);
    EXPECT_EQ(Last(NotificationSeverity::Success)->Title(), QStringLiteral("Hidden information removed"));
    const fs::path working = P(cleaned->WorkingPath());
    const std::string json = RunToolChecked({"qpdf", "--json", working.string()});
    // The quotes around /Info and /AA make the search match the whole name, so a longer name with
    // the same beginning is not taken for a leftover.
    for (const char* piece : {"\"/Info\"", "/EmbeddedFile", "/JavaScript", "/OpenAction", "\"/AA\"",
                              "/Metadata", "Secret title", "Xmpauthor", "Attachedsecret"})
        EXPECT_EQ(json.find(piece), std::string::npos) << piece;
    // Compared with the text of the source file itself, so any change to the visible text shows
    // up, not only a lost word.
    EXPECT_EQ(RunToolChecked({"pdftotext", working.string(), "-"}),
              RunToolChecked({"pdftotext", file.string(), "-"}));
    EndReader(reader);
}

// What a user does with "Mark text…" and "Apply redactions" on each file of the py-pdf sample collection
// that has a word on page 1 to redact (the word the engine's own tests on the collection redact).
TEST_F(ReaderRedactionTest, MarkedWordsGoFromEveryFileOfTheSampleCollection) {
    auto reader = StartReader();
    for (const pdfengine::testing::SampleFile& file : pdfengine::testing::SampleFiles()) {
        const auto word = pdfengine::testing::ChooseRedactionWord(file.Path, file.Password);
        // Files without a suitable word have nothing to redact and are passed over.
        if (!word) continue;
        // Adds the file and the word to each failure reported in this round, as one test runs
        // through many files.
        SCOPED_TRACE(file.Name() + ", word \"" + word->Text + "\"");
        // Notifications pile up over the whole run. The loop further down starts at this count and
        // so reports only the errors this file caused.
        const std::size_t errors = Notifications(NotificationSeverity::Error).size();
        if (file.Password) dialogs_->passwords = {QString::fromStdString(*file.Password)};
        PdfTabViewModel* tab = Open(*reader, Copy("sample-files/" + file.Name(), file.Name()));
        if (tab == nullptr) {
            // A failure is recorded and the loop moves on, where an ASSERT would leave the other
            // files untested.
            ADD_FAILURE() << "not opened";
            continue;
        }
        const int marks = WaitFor(reader->MarkTextForRedactionAsync(tab, QString::fromStdString(word->Text)));
        // The word may occur more than once in a file, so only a lower limit is set.
        EXPECT_GE(marks, 1);
        dialogs_->confirms = true;
        const bool applied = WaitFor(reader->ApplyRedactionsAsync(reader->SelectedDocument()));
        EXPECT_TRUE(applied) << marks << " marks";
        if (applied) {
            std::vector<std::string> arguments{"pdftotext"};
            // The working copy of a protected file is still read with its password, which
            // pdftotext takes through -upw as the user password.
            if (file.Password) arguments.insert(arguments.end(), {"-upw", *file.Password});
            arguments.insert(arguments.end(), {P(reader->SelectedDocument()->WorkingPath()).string(), "-"});
            EXPECT_EQ(Lower(RunToolChecked(arguments)).find(Lower(word->Text)), std::string::npos)
                << "still in pdftotext of the working copy (" << marks << " marks)";
        }
        const auto failures = Notifications(NotificationSeverity::Error);
        for (std::size_t i = errors; i < failures.size(); ++i) {
            ADD_FAILURE() << failures[i]->Title().toStdString() << ": "
                          << failures[i]->Message().toStdString();
        }
        // Closed without saving, so the tabs do not pile up.
        dialogs_->choices = {DialogChoice::Secondary};
        // The redaction left the tab with unsaved changes, and the answer set above settles the
        // question about them. It is cleared afterwards so that it cannot answer a dialog of the
        // next file.
        WaitFor(reader->CloseManyAsync({reader->SelectedDocument()}));
        dialogs_->choices.clear();
    }
    EndReader(reader);
}

TEST_F(ReaderRedactionTest, HiddenInformationOfAnEncryptedDocumentIsRefusedAndTheTabStays) {
    dialogs_->passwords = {QStringLiteral("user")};
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Protected("locked.pdf", "user"));
    ASSERT_NE(tab, nullptr);
    // The confirmation is given, so the refusal below comes from the protection and not from a
    // cancelled dialog.
    dialogs_->confirms = true;
    EXPECT_FALSE(WaitFor(reader->RemoveHiddenInfoAsync(tab)));
    // The refusal comes before any edit: the same model stays selected and there is nothing to
    // undo.
    EXPECT_EQ(reader->SelectedDocument(), tab);
    EXPECT_FALSE(tab->History()->CanUndo());
    NotificationItem* error = Last(NotificationSeverity::Error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Title(), QStringLiteral("Could not change the pages"));
    EXPECT_EQ(error->Message(),
              QStringLiteral("This document is protected: its password is needed to change it."));
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
