// What the field properties, create-PDF, export and document report dialogs hand the reader, carried through
// the real worker program and checked from outside: qpdf (--check, --json), pdfinfo, pdfimages, pdftotext,
// pdffonts, Python's readers of Office packages, HTML and JSON, unzip and xmllint.
#include <gtest/gtest.h>

#include <QImage>
#include <map>
#include <regex>
#include <variant>

#include "app/conversion/export_view_model.h"
#include "app/conversion/inspect_view_model.h"
#include "app/creation/create_pdf_view_model.h"
#include "app/forms/field_properties_view_model.h"
#include "app/ocr/ocr_test_support.h"
#include "common/byte_stream.h"
#include "common/json.h"
#include "core/async.h"
#include "engine/conversion/pdf_export.h"
#include "engine/conversion/ooxml_checks.h"
#include "engine/engine_fixtures.h"
#include "engine/worker/pdf_edit_wire.h"
#include "engine/worker/pdf_tool_json.h"
#include "engine/worker/pdf_tools.h"
#include "engine/worker/pdf_worker_client.h"
#include "engine/worker/remote_pdf_document.h"
#include "engine/writing/pdf_field_spec.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using namespace pdfengine;
using pdfengine::PdfToolJson::ReadInspection;
using pdfengine::PdfToolJson::ReadStructureCheck;
using pdfengine::PdfToolJson::Write;
using pdfengine::testing::CheckedZipEntries;
using pdfengine::testing::MakePagesPdf;
using pdfengine::testing::MakeTextPdf;
using pdfengine::testing::RunPython;
using pdfengine::testing::XmlProblems;
using testing::ProductTexts;
using vantle::testing::PumpUntil;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Shared pieces for tests that fill a dialog's view model, pass its result to the worker through
// client_, and judge the file in dir_ with outside tools. Output streams have to be closed before
// a tool or a second Open reads the file, and a document from Open is disposed by whoever opened
// it.
class ToolDialogsWorkerTest : public ::testing::Test {
protected:
    std::shared_ptr<RemotePdfDocument> Open(const fs::path& path) { return client_->Open(path.string(), {}); }

    // The document's pages in order, with the edits, written to the path.
    void Compose(const fs::path& source, const PdfEditList& edits, const fs::path& out) {
        // Each plan entry pairs an index into sources with a page index. There is one source, so
        // the first number stays 0 and a three-page file gives {0, 0}, {0, 1}, {0, 2}. Leaving an
        // index out would drop that page from the result.
        const auto document = Open(source);
        std::vector<PdfPagePlan> plan;
        for (std::int32_t i = 0; i < document->PageCount(); ++i) plan.push_back({0, i});
        FileOutputStream output = FileOutputStream::Create(out);
        const std::vector<std::shared_ptr<RemotePdfDocument>> sources{document};
        client_->Compose(sources, plan, edits, &output);
        // Callers hand the path to qpdf or open it again as soon as this returns, so the stream
        // has to be finished here.
        output.Close();
        document->Dispose();
    }

    // The dictionaries of the file's objects that have a /T, by that name, as qpdf reads them.
    static std::map<std::string, Json> Fields(const fs::path& pdf) {
        // The "qpdf" key holds a two-element array: a header first, then the map of objects. That
        // is why the loop below walks at(1).
        const Json qpdf = ParseJson(RunToolChecked({"qpdf", "--json", "--json-key=qpdf", pdf.string()})).at("qpdf");
        std::map<std::string, Json> fields;
        for (const auto& [key, object] : qpdf.at(1).items()) {
            // Streams have no "value" entry, and a value may also be an array, a number or a
            // string. Only dictionaries can hold a /T, so the rest is passed over.
            if (!object.contains("value") || !object.at("value").is_object()) continue;
            const Json& value = object.at("value");
            // qpdf writes text strings with a "u:" prefix, so "u:combo" becomes the key "combo".
            // Only the key loses the prefix; strings inside the stored dictionary keep it, and
            // expected values must include it. If two objects share a /T, the later one replaces
            // the earlier.
            if (value.contains("/T")) fields[value.at("/T").get<std::string>().substr(2)] = value;
        }
        return fields;
    }

    // The pictures pdfimages lists (soft masks left out), by the page each is on.
    static std::vector<std::string> PicturePages(const fs::path& pdf) {
        const std::string list = RunToolChecked({"pdfimages", "-list", pdf.string()});
        std::vector<std::string> pages;
        std::istringstream lines(list);
        std::string line;
        for (int i = 0; std::getline(lines, line); ++i) {
            const auto words = pdfengine::testing::Words(line);
            // The first two lines are the column titles and a rule of dashes. After them the words
            // run page, number, type, and a soft mask has type "smask", so comparing with "image"
            // leaves it out. The result has one entry per picture, so a page with two pictures
            // appears twice.
            if (i >= 2 && words.size() > 2 && words[2] == "image") pages.push_back(words[0]);
        }
        return pages;
    }

    // The tests compare against English wording such as "No problems found." and "Not embedded",
    // so the language is fixed here.
    ProductTexts texts_{"en"};
    TempDir dir_;
    // Members are destroyed in reverse order, so being declared last makes this reference to the
    // worker client go before the temporary directory whose files it uses.
    std::shared_ptr<PdfWorkerClient> client_ = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
};

// Takes one field of each type through two checks: the dictionary qpdf sees in the written file,
// and a second view model loaded from what the worker reads back. The values typed in carry stray
// spaces and blank lines on purpose, so the clean-up is covered too.
TEST_F(ToolDialogsWorkerTest, EachCreatableFieldComesBackAsTheDialogSetIt) {
    WriteFile(dir_ / "form.pdf", MakeTextPdf({{{"Form page"}}}));
    struct Case {
        PdfFieldType type;
        const char* name;
        int flags;  // the /Ff bits the dialog's choices give
        bool options;
    };
    // Every row expects required (1 << 1) and read-only (1 << 0), since the loop below sets both.
    // Text adds the multiline bit, giving 4099; the radio button and combo box add the bit that
    // tells them from a check box and a list box, giving 32771 and 131075.
    const Case cases[] = {
        {PdfFieldType::Text, "text", (1 << 1) | (1 << 0) | (1 << 12), false},
        {PdfFieldType::CheckBox, "check", (1 << 1) | (1 << 0), false},
        {PdfFieldType::RadioButton, "radio", (1 << 1) | (1 << 0) | (1 << 15), false},
        {PdfFieldType::ComboBox, "combo", (1 << 1) | (1 << 0) | (1 << 17), true},
        {PdfFieldType::ListBox, "list", (1 << 1) | (1 << 0), true},
        {PdfFieldType::Signature, "signature", (1 << 1) | (1 << 0), false},
    };
    PdfEditList edits;
    std::map<std::string, std::unique_ptr<FieldPropertiesViewModel>> models;
    // Upper edge of the next field. Each is 24 high and the step is 40, which leaves a gap of 16:
    // the first spans 676 to 700, the second 636 to 660, and the sixth ends at 476, still on the
    // page.
    double top = 700;
    for (const Case& c : cases) {
        // The empty set holds the names already taken, and true marks a new field. The read-back
        // below passes the field's own name and false instead.
        auto vm = std::make_unique<FieldPropertiesViewModel>(c.type, QString::fromUtf8(c.name),
                                                             QSet<QString>{}, true);
        vm->SetTooltip(QStringLiteral(" Help for ") + c.name);
        vm->SetRequired(true);
        vm->SetReadOnly(true);
        vm->SetMultiline(c.type == PdfFieldType::Text);
        // Four lines with mixed padding and one blank line must come out as exactly three options:
        // Red, Blue, Green. The text is given to every type, and the /Opt check below proves that
        // only the choice fields write it.
        vm->SetOptionsText(QStringLiteral("Red\r\n\r\n Blue \r\nGreen"));
        vm->SetExportValue(QStringLiteral(" Agreed "));
        ASSERT_TRUE(vm->OkCommand()->CanExecute()) << c.name;
        // The rectangle runs left, bottom, right, top, so the field hangs down from top.
        edits.push_back(std::make_shared<PdfFieldCreateEdit>(vm->ToSpec(0, {72, top - 24, 272, top}, {})));
        // The model is kept because the read-back compares the loaded dialog with the one that was
        // filled in. The move comes after ToSpec, as vm is empty from here on.
        models[c.name] = std::move(vm);
        top -= 40;
    }
    const fs::path out = dir_ / "fields.pdf";
    Compose(dir_ / "form.pdf", edits, out);
    // The streamed part is evaluated only when the expectation fails, so qpdf normally runs once
    // here.
    EXPECT_EQ(RunTool({"qpdf", "--check", out.string()}).exitCode, 0) << RunTool({"qpdf", "--check", out.string()}).output;

    const auto fields = Fields(out);
    for (const Case& c : cases) {
        ASSERT_TRUE(fields.contains(c.name)) << c.name;
        const Json& field = fields.at(c.name);
        // The tooltip was typed with a leading space; the file must hold it trimmed, for example
        // "u:Help for text".
        EXPECT_EQ(field.at("/TU"), std::string("u:Help for ") + c.name);
        // A missing /Ff counts as 0. Masking with the expected flags tests that those bits are set
        // and leaves other bits out of the comparison.
        EXPECT_EQ(field.value("/Ff", 0) & c.flags, c.flags) << c.name << " " << field.dump();
        if (c.options) {
            EXPECT_EQ(field.at("/Opt"), (Json{"u:Red", "u:Blue", "u:Green"})) << c.name;
        } else {
            EXPECT_FALSE(field.contains("/Opt")) << c.name;
        }
    }

    // Read back, each field fills an existing field's dialog as it was set.
    const auto document = Open(out);
    const auto read = document->GetFormFields(std::nullopt);
    for (const Case& c : cases) {
        const auto found = std::find_if(read.begin(), read.end(), [&](const PdfFormField& f) { return f.Name == c.name; });
        ASSERT_NE(found, read.end()) << c.name;
        EXPECT_EQ(found->Type, c.type);
        // The field's own name is in the set of taken names. With false for an existing field that
        // must not count as a clash, which HasNameProblem confirms at the end of the loop.
        FieldPropertiesViewModel loaded(c.type, QString::fromUtf8(c.name), {QString::fromUtf8(c.name)}, false);
        loaded.LoadFrom(*found);
        const FieldPropertiesViewModel& set = *models.at(c.name);
        // The model that was filled in is compared after trimming, because the spaces are lost on
        // the way into the file.
        EXPECT_EQ(loaded.Tooltip(), set.Tooltip().trimmed()) << c.name;
        EXPECT_EQ(loaded.Required(), set.Required()) << c.name;
        EXPECT_EQ(loaded.ReadOnly(), set.ReadOnly()) << c.name;
        EXPECT_EQ(loaded.Multiline(), set.Multiline()) << c.name;
        if (set.IsChoice()) {
            EXPECT_EQ(loaded.Options(), set.Options()) << c.name;
        }
        // The export value was set on every model, but it is compared only for the toggles, again
        // without its surrounding spaces.
        if (set.IsToggle()) {
            EXPECT_EQ(loaded.ExportValue(), "Agreed") << c.name;
        }
        EXPECT_FALSE(loaded.HasNameProblem()) << c.name;
    }
    document->Dispose();
}

// Guards against an update rewriting the field with a default size: a field is created at 12
// points, read back, given only a new tooltip and written again, and both the tooltip and the size
// must be in the result.
TEST_F(ToolDialogsWorkerTest, ChangingAnExistingFieldKeepsItsTextSize) {
    WriteFile(dir_ / "form.pdf", MakeTextPdf({{{"Form page"}}}));
    FieldPropertiesViewModel fresh(PdfFieldType::Text, QStringLiteral("name"), {}, true);
    fresh.SetFontSize(12.0);
    Compose(dir_ / "form.pdf", {std::make_shared<PdfFieldCreateEdit>(fresh.ToSpec(0, {72, 600, 272, 624}, {}))},
            dir_ / "sized.pdf");
    // Without this the last check would prove nothing, as the size has to be in the first file
    // before it can be kept in the second.
    ASSERT_NE(Fields(dir_ / "sized.pdf").at("name").dump().find("12 Tf"), std::string::npos);

    const auto document = Open(dir_ / "sized.pdf");
    const auto read = document->GetFormFields(0);
    document->Dispose();
    ASSERT_EQ(read.size(), 1u);
    FieldPropertiesViewModel existing(PdfFieldType::Text, QStringLiteral("name"), {QStringLiteral("name")}, false);
    // The untouched properties of the update come from here. Skipping the load would send the
    // dialog's initial values in place of the field's own.
    existing.LoadFrom(read[0]);
    existing.SetTooltip(QStringLiteral("Your full name"));
    // The field's own bounds are passed back, so the update changes its properties and not its
    // place.
    const PdfRect rect{read[0].Left, read[0].Bottom, read[0].Right, read[0].Top};
    Compose(dir_ / "sized.pdf",
            {std::make_shared<PdfFieldUpdateEdit>(0, read[0].AnnotIndex, existing.ToSpec(0, rect, {}))},
            dir_ / "changed.pdf");
    const std::string changed = Fields(dir_ / "changed.pdf").at("name").dump();
    EXPECT_NE(changed.find("u:Your full name"), std::string::npos) << changed;
    EXPECT_NE(changed.find("12 Tf"), std::string::npos) << changed;
    EXPECT_EQ(RunTool({"qpdf", "--check", (dir_ / "changed.pdf").string()}).exitCode, 0);
}

TEST_F(ToolDialogsWorkerTest, EachCreateKindMakesTheDocumentItDescribes) {
    vantle::testing::FakeDialogService dialogs;
    // Runs the dialog's command, which leaves the request in Result, then has the worker write it
    // to the named file. Returns the worker's page count, so each caller can hold it against its
    // own input and against pdfinfo.
    const auto create = [&](CreatePdfViewModel& vm, const char* file) {
        vm.CreateCommand()->Execute();
        EXPECT_TRUE(vm.Result().has_value());
        FileOutputStream output = FileOutputStream::Create(dir_ / file);
        const std::int32_t pages = client_->Create(*vm.Result(), &output);
        output.Close();
        return pages;
    };

    CreatePdfViewModel blank(dialogs);
    // The paper chosen here is 612 by 1008 points, 8.5 by 14 inches; landscape swaps the sides,
    // hence 1008 x 612 below.
    blank.SetPaperIndex(2);
    blank.SetLandscape(true);
    blank.SetPageCount(3.0);
    EXPECT_EQ(create(blank, "blank.pdf"), 3);
    std::string info = RunToolChecked({"pdfinfo", (dir_ / "blank.pdf").string()});
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       1008 x 612 pts"), std::string::npos) << info;

    QStringList pictures;
    for (const char* name : {"one.png", "two.jpg"}) {
        // Wider than high, so that the page has to be turned to fit. One file is PNG and one JPEG
        // to cover both formats.
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        const QString path = QString::fromStdString((dir_ / name).string());
        ASSERT_TRUE(image.save(path));
        pictures << path;
    }
    CreatePdfViewModel images(dialogs);
    images.SetKindIndex(1);
    images.AddImageFiles(pictures);
    EXPECT_EQ(create(images, "images.pdf"), 2);
    info = RunToolChecked({"pdfinfo", (dir_ / "images.pdf").string()});
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // A4 turned to the pictures' landscape orientation.
    EXPECT_NE(info.find("Page size:       841.89 x 595.28 pts (A4)"), std::string::npos) << info;
    // One picture on page 1 and one on page 2 shows that neither page is empty and neither holds
    // both.
    EXPECT_EQ(PicturePages(dir_ / "images.pdf"), (std::vector<std::string>{"1", "2"}));
    // The suggested name is that of the first picture, without its extension.
    EXPECT_EQ(images.ResultName(), "one");

    CreatePdfViewModel text(dialogs);
    text.SetKindIndex(2);
    WriteFile(dir_ / "notes.md", "# Shopping\n\nApples and pears.\n");
    // Loading is asynchronous, so it has to finish before the command runs; otherwise the text
    // would not be there to convert.
    WaitFor(text.LoadTextFileAsync(QString::fromStdString((dir_ / "notes.md").string())));
    EXPECT_EQ(create(text, "text.pdf"), 1);
    info = RunToolChecked({"pdfinfo", (dir_ / "text.pdf").string()});
    EXPECT_NE(info.find("Title:           notes"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595.28 x 841.89 pts (A4)"), std::string::npos) << info;
    const std::string words = RunToolChecked({"pdftotext", (dir_ / "text.pdf").string(), "-"});
    // The "#" is gone, so the heading was read as Markdown and not printed as typed. Comparing
    // words keeps line breaks and spacing out of the test.
    EXPECT_EQ(vantle::pdfengine::testing::Words(words),
              (std::vector<std::string>{"Shopping", "Apples", "and", "pears."}));
}

TEST_F(ToolDialogsWorkerTest, EveryExportCardConvertsTheChosenPages) {
    // Two lines of prose, then three rows whose cells line up. Td moves are relative, so each
    // row's cells start at x 72, 222 and 372, with rows 14 points apart; this regular grid is what
    // the Word, Excel and HTML checks expect to find as a table.
    const std::string table =
        "BT /F1 24 Tf 72 720 Td (Quarterly Report) Tj ET\n"
        "BT /F1 10 Tf 72 690 Td (First paragraph text here.) Tj ET\n"
        "BT /F1 10 Tf 72 600 Td (Name) Tj 150 0 Td (Count) Tj 150 0 Td (Price) Tj ET\n"
        "BT /F1 10 Tf 72 586 Td (Apples) Tj 150 0 Td (12) Tj 150 0 Td (1,234.50) Tj ET\n"
        "BT /F1 10 Tf 72 572 Td (Pears) Tj 150 0 Td (007) Tj 150 0 Td (3.5) Tj ET\n";
    // The pages differ only in their marker, Page1 to Page4, which lets the output show which
    // pages were converted.
    std::vector<pdfengine::testing::RawPage> pages;
    for (int i = 1; i <= 4; ++i)
        pages.push_back({"/MediaBox [0 0 612 792]", "BT /F1 12 Tf 72 740 Td (Page" + std::to_string(i) +
                                                        " marker) Tj ET\n" + table});
    WriteFile(dir_ / "report.pdf", MakePagesPdf(pages));
    const auto document = Open(dir_ / "report.pdf");

    ExportViewModel vm(4, 1, PdfExportFormat::WordText);
    // Index 2 is the choice that uses the typed range, so Pages yields the second and third of the
    // four pages.
    vm.SetScopeIndex(2);
    vm.SetRangeText(QStringLiteral("2-3"));
    for (ExportChoice* choice : vm.ChoiceList()) {
        choice->SetIsSelected(true);
        // Selecting a card must move the selection to it, since the request below takes its format
        // from Selected and not from the loop variable.
        ASSERT_EQ(vm.Selected(), choice);
        ASSERT_TRUE(vm.ExportCommand()->CanExecute());
        PdfExportRequest request;
        request.Format = vm.Selected()->Format();
        request.Pages = vm.Pages();
        request.Output = (dir_ / ("out-" + choice->Key().toStdString() + choice->Extension().toStdString())).string();
        const std::string reply = document->RunTool(std::string(PdfTools::Export), request.ToJson());
        SCOPED_TRACE(choice->Key().toStdString() + ": " + reply);
        const fs::path out = request.Output;
        ASSERT_TRUE(fs::exists(out));
        // Collects the distinct page markers in the output. Office files are zip packages with
        // compressed parts, so their entries are unpacked and joined first; other files are
        // searched as they are. A stray page would show up, for example as "Page1 Page2 Page3".
        const std::string pagesShown =
            RunPython("import sys, re\n"
                      "data = open(sys.argv[1], 'rb').read()\n"
                      "import zipfile, io\n"
                      "text = data.decode('utf-8', 'replace')\n"
                      "if zipfile.is_zipfile(sys.argv[1]):\n"
                      "    z = zipfile.ZipFile(sys.argv[1])\n"
                      "    text = ' '.join(z.read(n).decode('utf-8', 'replace') for n in z.namelist())\n"
                      "print(' '.join(sorted(set(re.findall(r'Page[0-9]', text)))))\n",
                      out);
        switch (choice->Format()) {
            case PdfExportFormat::WordText:
                EXPECT_EQ(RunPython("import sys, docx\nd = docx.Document(sys.argv[1])\n"
                                    "print(len(d.tables) > 0, any('Page2' in p.text for p in d.paragraphs))\n",
                                    out),
                          "True True\n");
                EXPECT_EQ(pagesShown, "Page2 Page3\n");
                break;
            case PdfExportFormat::WordPictures:
                // Pages become pictures here, so there is no marker to search for; two inline
                // shapes stand for the two chosen pages.
                EXPECT_EQ(RunPython("import sys, docx\nd = docx.Document(sys.argv[1])\n"
                                    "print(len(d.inline_shapes))\n",
                                    out),
                          "2\n");
                break;
            case PdfExportFormat::PowerPointPictures: {
                const auto entries = CheckedZipEntries(out);
                EXPECT_EQ(XmlProblems(out), "");
                // regex_match has to match the whole entry name, so relationship files such as
                // ppt/slides/_rels/slide1.xml.rels are not counted as slides.
                EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                        [](const auto& e) {
                                            return std::regex_match(e.Name, std::regex("ppt/slides/slide[0-9]+\\.xml"));
                                        }),
                          2);
                break;
            }
            case PdfExportFormat::Excel:
                EXPECT_EQ(RunPython("import sys, warnings, openpyxl\nwarnings.simplefilter('ignore')\n"
                                    "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                    "print(any(c.value == 'Apples' for ws in wb for r in ws.iter_rows() for c in r))\n",
                                    out),
                          "True\n");
                break;
            case PdfExportFormat::Html:
                // The strict parser raises on the first markup error, so "True" also means the
                // page is well formed. html5lib puts elements in the XHTML namespace, which the
                // search path therefore has to name.
                EXPECT_EQ(RunPython("import sys, html5lib\n"
                                    "p = html5lib.HTMLParser(strict=True)\n"
                                    "d = p.parse(open(sys.argv[1], 'rb').read())\n"
                                    "print(len(d.findall('.//{http://www.w3.org/1999/xhtml}table')) > 0)\n",
                                    out),
                          "True\n");
                EXPECT_EQ(pagesShown, "Page2 Page3\n");
                break;
            case PdfExportFormat::Json:
                // json.load raises on malformed input, in which case "ok" is never printed.
                EXPECT_EQ(RunPython("import sys, json\nd = json.load(open(sys.argv[1]))\nprint('ok')\n", out), "ok\n");
                EXPECT_EQ(pagesShown, "Page2 Page3\n");
                break;
            case PdfExportFormat::Markdown:
            case PdfExportFormat::Text:
                EXPECT_EQ(pagesShown, "Page2 Page3\n");
                break;
        }
    }
    document->Dispose();
}

TEST_F(ToolDialogsWorkerTest, TheReportAgreesWithPopplerAndTheCheckFindsABrokenFile) {
    // A manual with embedded fonts, a page of Helvetica and a picture page, and an attachment.
    WriteFile(dir_ / "plain.pdf", MakeTextPdf({{{"Plain Helvetica page"}}}));
    vantle::testing::FakeDialogService dialogs;
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString((dir_ / "pic.png").string())));
    CreatePdfViewModel pictures(dialogs);
    pictures.SetKindIndex(1);
    pictures.AddImageFiles({QString::fromStdString((dir_ / "pic.png").string())});
    pictures.CreateCommand()->Execute();
    {
        FileOutputStream output = FileOutputStream::Create(dir_ / "pic.pdf");
        client_->Create(*pictures.Result(), &output);
        output.Close();
    }
    const fs::path manual = pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf");
    WriteFile(dir_ / "note.txt", "attached note");
    const fs::path mixed = dir_ / "mixed.pdf";
    // Gives four pages: two from the manual, then the Helvetica page and the picture page. The
    // attachment is added in a second run on the merged file.
    RunToolChecked({"qpdf", "--empty", "--pages", manual.string(), "1-2", (dir_ / "plain.pdf").string(),
                    (dir_ / "pic.pdf").string(), "--", mixed.string()});
    const fs::path fixture = dir_ / "fixture.pdf";
    RunToolChecked({"qpdf", mixed.string(), "--add-attachment", (dir_ / "note.txt").string(), "--", fixture.string()});

    const auto document = Open(fixture);
    const auto report = ReadInspection(document->RunTool(std::string(PdfTools::Inspect), Write(PdfFileArgs{fixture.string(), "", ""})));
    document->Dispose();
    ASSERT_TRUE(report.has_value());
    // Writing the report to JSON and reading it back must give an equal report, so no part that
    // takes part in the comparison is lost between worker and reader.
    ASSERT_EQ(ReadInspection(Write(*report)), report);
    InspectViewModel vm(QStringLiteral("fixture.pdf"), *report, {}, {}, {}, {});
    // Finds a fact by its English label. An absent label gives "missing", which then fails the
    // comparison with a readable message.
    const auto fact = [&](const char* label) {
        for (const ReportFact& f : vm.Facts())
            if (f.Label == QString::fromUtf8(label)) return f.Value.toStdString();
        return std::string("missing");
    };
    const std::string info = RunToolChecked({"pdfinfo", fixture.string()});
    // Returns the rest of the line after the key and its padding: "Pages:           4" gives "4".
    const auto infoValue = [&](const std::string& key) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(info, m, std::regex(key + ":\\s+([^\\n]+)"))) << key;
        return m[1].str();
    };
    EXPECT_EQ(fact("Pages"), infoValue("Pages"));
    EXPECT_EQ(fact("PDF version"), infoValue("PDF version"));
    // pdfinfo adds a unit after the number; stoll stops at the first character that is not a
    // digit. The count then goes through the dialog's own formatter, so the sizes are compared in
    // the same wording.
    const std::int64_t bytes = std::stoll(infoValue("File size"));
    EXPECT_EQ(fact("File size"), InspectViewModel::Size(bytes).toStdString());
    EXPECT_EQ(fact("Attachments"), "1");

    // Fonts: the names and embedding pdffonts lists.
    const std::string fonts = RunToolChecked({"pdffonts", fixture.string()});
    std::map<std::string, bool> listed;
    std::istringstream rows(fonts);
    std::string row;
    for (int i = 0; std::getline(rows, row); ++i) {
        if (i < 2) continue;
        const auto words = vantle::pdfengine::testing::Words(row);
        std::string name = words.at(0);
        // An embedded subset carries six letters and a plus sign before its name, so "ABCDEF+Name"
        // is stored as "Name". Subsets of one font therefore share an entry, and the report has to
        // list that font once.
        if (name.size() > 7 && name[6] == '+') name = name.substr(7);
        // The columns after the type: emb, sub, uni, object number.
        listed[name] = words.at(words.size() - 5) == "yes";
    }
    EXPECT_EQ(fact("Fonts"), std::to_string(report->Fonts.size()));
    // Equal sizes together with the lookup of each name below rule out a font that only one side
    // lists.
    ASSERT_EQ(report->Fonts.size(), listed.size()) << fonts;
    for (const PdfFontInfo& font : report->Fonts) {
        ASSERT_TRUE(listed.contains(font.Name)) << font.Name << "\n" << fonts;
        EXPECT_EQ(EmbeddedConverter::Convert(font.Embedded),
                  listed.at(font.Name) ? "Embedded" : "Not embedded") << font.Name;
    }
    // Pictures: as many as pdfimages lists, and the button to extract them.
    const auto pictureCount = PicturePages(fixture).size();
    EXPECT_EQ(fact("Pictures"), std::to_string(pictureCount));
    EXPECT_EQ(vm.HasImages(), pictureCount > 0);
    EXPECT_TRUE(vm.HasAttachments());

    // The check on a sound file and on one whose cross-reference offset is wrong.
    const auto checkOf = [this](fs::path path) {
        return InspectViewModel::CheckWork([this, path]() -> QCoro::Task<std::optional<PdfStructureCheck>> {
            auto running = RunOnPool([this, path] {
                return ReadStructureCheck(client_->RunTool(std::string(PdfTools::Check), Write(PdfFileArgs{path.string(), "", ""})));
            });
            co_return co_await running;
        });
    };
    std::string broken = ReadFile(dir_ / "plain.pdf");
    // The last startxref is the one readers start from. Everything from there on is replaced with
    // an offset of 12, which is not where the table lies; the objects before it stay intact.
    const auto at = broken.rfind("startxref\n");
    ASSERT_NE(at, std::string::npos);
    broken = broken.substr(0, at) + "startxref\n12\n%%EOF\n";
    WriteFile(dir_ / "broken.pdf", broken);
    // The report and the other callbacks stay empty, since only the structure check is exercised.
    InspectViewModel sound(QStringLiteral("plain.pdf"), {}, {}, {}, checkOf(dir_ / "plain.pdf"), {});
    WaitFor(sound.CheckStructureCommand()->ExecuteAsync());
    EXPECT_TRUE(sound.StructureSound());
    EXPECT_EQ(sound.StructureText(), "No problems found.");
    EXPECT_FALSE(sound.CanRepair());
    InspectViewModel damaged(QStringLiteral("broken.pdf"), {}, {}, {}, checkOf(dir_ / "broken.pdf"), {});
    WaitFor(damaged.CheckStructureCommand()->ExecuteAsync());
    EXPECT_FALSE(damaged.StructureSound());
    // The check must have delivered a result, which separates a damaged file from a check that
    // failed to run. Repair is then offered, and the busy state has ended.
    EXPECT_TRUE(damaged.HasStructure());
    EXPECT_TRUE(damaged.CanRepair());
    EXPECT_FALSE(damaged.IsWorking());
}

}  // namespace
}  // namespace vantle::pdfvantle
