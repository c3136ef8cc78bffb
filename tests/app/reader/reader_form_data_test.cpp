// The reader's form data commands against the real worker on a form made by reportlab: export to JSON and
// XFDF read by xmllint, import in one undo step checked with qpdf, and files that cannot be read leaving the
// document and its undo list alone.
#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/reader/form_data.h"
#include "app/reader/reader_test_fixture.h"
#include "common/json.h"
#include "core/async.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::WriteFile;

// The tests depend on the details of this form: the order of its fields is the order of the JSON
// export, and its values are what undo must bring back.
class ReaderFormDataTest : public ReaderFixture {
protected:
    // One page: a text field with a value, a field named with a dot, a check box that is on, a group of three
    // radio buttons with the second on, a drop-down, and a read-only text field.
    fs::path FormPdf(const std::string& name) {
        const fs::path path = dir_.Path() / "files" / name;
        fs::create_directories(path.parent_path());
        // A raw string keeps the quotes and line breaks of the Python script as they are. The
        // script takes its output path as the first argument.
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
f = c.acroForm
f.textfield(name='name', x=72, y=700, width=200, height=20, value='Ann')
f.textfield(name='person.city', x=72, y=660, width=200, height=20, value='')
f.checkbox(name='agree', x=72, y=620, size=20, checked=True)
for i, v in enumerate(['S', 'M', 'L']):
    f.radio(name='size', value=v, selected=(v == 'M'), x=72 + 30 * i, y=580, size=20)
f.choice(name='fruit', value='Apple', options=['Apple', 'Banana'], x=72, y=540, width=120, height=20)
f.textfield(name='fixed', x=72, y=500, width=200, height=20, value='Locked', fieldFlags='readOnly')
c.showPage()
c.save()
)";
        const fs::path file = dir_.Path() / "make_form.py";
        // The stream is a temporary that is destroyed at the end of this statement, so the script
        // is flushed and closed before Python reads it.
        std::ofstream(file) << script;
        const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        RunToolChecked({python, file.string(), path.string()});
        return path;
    }

    // Each field's full name and value as qpdf reads the file.
    static std::map<std::string, std::string> QpdfValues(const QString& path) {
        const Json json = Json::parse(RunToolChecked({"qpdf", "--json", path.toStdString()}));
        std::map<std::string, std::string> values;
        for (const Json& field : json.at("acroform").at("fields")) {
            // A field without a value is not a string in the JSON and is read as empty text.
            std::string value = field.at("value").is_string() ? field.at("value").get<std::string>() : "";
            // qpdf marks text with "u:" and PDF names with a slash. Both marks are cut off, so
            // "u:Ann" becomes "Ann" and "/Yes" becomes "Yes", and text fields compare like check
            // boxes.
            if (value.starts_with("u:") || value.starts_with("/")) value = value.substr(value[0] == '/' ? 1 : 2);
            // Radio buttons of one group share a full name, so the three buttons of "size" end in
            // a single entry.
            values[field.at("fullname").get<std::string>()] = value;
        }
        return values;
    }

    static QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }
};

TEST_F(ReaderFormDataTest, ExportWritesXfdfOrJsonByTheEndingAlone) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, FormPdf("contract.pdf")), nullptr);
    // The ending is in capitals on purpose: the choice of format must not depend on case.
    const fs::path xfdf = dir_.Path() / "out" / "contract-data.XFDF";
    fs::create_directories(xfdf.parent_path());
    dialogs_->fileToSave = Q(xfdf);
    WaitFor(reader->ExportFormData());
    // The suggestion ends in .json although XFDF is written, so the format follows the path chosen
    // in the dialog and not the name proposed.
    EXPECT_EQ(dialogs_->lastSuggestedName, QStringLiteral("contract-data.json"));
    const std::string bytes = vantle::testing::ReadFile(xfdf);
    // The file starts with the three bytes of the UTF-8 byte order mark, directly followed by the
    // XML declaration.
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF<?xml")) << bytes.substr(0, 40);
    const auto lint = RunTool({"xmllint", "--noout", xfdf.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    // A check box and a radio group are exported as the name of the state that is on, here "Yes"
    // and "M". The read-only field is exported like the others.
    const std::map<std::string, std::string> expected = {
        {"name", "Ann"}, {"person.city", ""}, {"agree", "Yes"}, {"size", "M"}, {"fruit", "Apple"}, {"fixed", "Locked"}};
    for (const auto& [name, value] : expected) {
        // Plain element names in XPath would not match elements in a namespace, so the query
        // compares local names.
        const auto found = RunTool({"xmllint", "--xpath",
                                    "string(//*[local-name()='field'][@name='" + name + "']/*[local-name()='value'])",
                                    xfdf.string()});
        EXPECT_EQ(found.output, value + "\n") << name;  // xmllint ends its answer with a line break
    }
    // The reference to the source document is its file name alone, without the folder.
    EXPECT_EQ(RunToolChecked({"xmllint", "--xpath", "string(/*/*[local-name()='f']/@href)", xfdf.string()}),
              "contract.pdf\n");
    auto notices = Notifications(NotificationSeverity::Success);
    ASSERT_FALSE(notices.empty());
    // The radio group counts once despite its three buttons, and the read-only field and the one
    // with no text count too, which makes six.
    EXPECT_EQ(notices.back()->Title(), QStringLiteral("Fields exported: 6"));

    // Any other ending gets JSON, in the form's order.
    const fs::path json = dir_.Path() / "out" / "values.txt";
    dialogs_->fileToSave = Q(json);
    WaitFor(reader->ExportFormData());
    // Comparing the whole text also fixes the two-space indent, the missing line break at the end
    // and the absence of a byte order mark.
    EXPECT_EQ(vantle::testing::ReadFile(json),
              "{\n  \"name\": \"Ann\",\n  \"person.city\": \"\",\n  \"agree\": \"Yes\",\n  \"size\": \"M\",\n"
              "  \"fruit\": \"Apple\",\n  \"fixed\": \"Locked\"\n}");
    EndReader(reader);
}

TEST_F(ReaderFormDataTest, ImportFillsTheFormInOneUndoStep) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, FormPdf("form.pdf")), nullptr);
    // Later counts are compared with this one, so the test does not depend on how many entries a
    // freshly opened document has.
    const int before = reader->SelectedDocument()->History()->Count();
    FormDataSet set;
    set.Set("name", "Grace");
    set.Set("agree", "Off");
    set.Set("size", "L");
    set.Set("fruit", "Banana");
    set.Set("fixed", "Changed");  // read-only: left alone
    // The form has no such field, and the import passes over it instead of failing. Of the six
    // entries, this one and the read-only one drop out, leaving the four in the notice below.
    set.Set("unknown", "x");
    const fs::path xfdf = dir_.Path() / "in.xfdf";
    WriteFile(xfdf, WriteFormDataXfdf(set, "form.pdf"));
    dialogs_->filesToOpen = {Q(xfdf)};
    WaitFor(reader->ImportFormData());
    // Four fields change but the history grows by one, so a single undo takes the whole import
    // back.
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), before + 1);
    // The values come from the working copy of the document, not from the file that was opened.
    auto values = QpdfValues(reader->SelectedDocument()->WorkingPath());
    EXPECT_EQ(values["name"], "Grace");
    EXPECT_EQ(values["agree"], "Off");
    EXPECT_EQ(values["size"], "L");
    EXPECT_EQ(values["fruit"], "Banana");
    EXPECT_EQ(values["fixed"], "Locked");
    auto notices = Notifications(NotificationSeverity::Success);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back()->Title(), QStringLiteral("Fields filled: 4"));

    // Nested XML without a namespace fills person.city.
    const fs::path xml = dir_.Path() / "nested.xml";
    // The names of nested fields are joined with a dot, so "person" around "city" fills
    // "person.city". The root element is "data", so the reader does not insist on an XFDF root.
    WriteFile(xml, "<data><fields><field name=\"person\"><field name=\"city\"><value>Oslo</value></field>"
                   "</field></fields></data>");
    ASSERT_TRUE(WaitFor(reader->ImportFormDataAsync(Q(xml))));
    EXPECT_EQ(QpdfValues(reader->SelectedDocument()->WorkingPath())["person.city"], "Oslo");
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), before + 2);

    // The same file again changes nothing.
    EXPECT_FALSE(WaitFor(reader->ImportFormDataAsync(Q(xml))));
    // An import that would change no value returns false and adds no undo step, so undo never
    // appears to do nothing. The user gets an information notice, not an error.
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), before + 2);
    auto infos = Notifications(NotificationSeverity::Info);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back()->Title(), QStringLiteral("Nothing to fill"));

    // Two steps back: the nested import, then the whole first import at once.
    WaitFor(reader->UndoEdit());
    WaitFor(reader->UndoEdit());
    // The first undo took back the city and the second the import before it, so name, size and
    // check box all return together.
    values = QpdfValues(reader->SelectedDocument()->WorkingPath());
    EXPECT_EQ(values["name"], "Ann");
    EXPECT_EQ(values["size"], "M");
    EXPECT_EQ(values["agree"], "Yes");
    EndReader(reader);
}

std::string Repeat(std::string_view part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

TEST_F(ReaderFormDataTest, UnreadableFilesLeaveTheDocumentAndUndoListAlone) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, FormPdf("form.pdf")), nullptr);
    const QString working = reader->SelectedDocument()->WorkingPath();
    const int before = reader->SelectedDocument()->History()->Count();
    std::string tooLarge = "{\"name\": \"x\"}";
    // The text is valid JSON followed by blanks, one byte over the limit, so nothing but its size
    // can be the reason for refusing it.
    tooLarge.resize(MaxFormDataBytes + 1, ' ');
    // An empty message means that only the title of the error is checked, as for array.json.
    struct Case {
        std::string name, bytes, message;
    };
    // Each file aims at one limit. Both files with a document type are refused for the declaration
    // itself, even though the entity in the first would grow to just 4 × 4 = 16 letters. wide.xml
    // nests 1 + 60 = 61 fields, which stays within the 64 levels. The file is little more than 1
    // MiB, but every full name inside repeats the outer name of 1 MiB, so it reaches the limit on
    // names and values instead.
    const Case cases[] = {
        {"entities.xml",
         "<!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><x><fields><field name=\"name\">"
         "<value>&b;</value></field></fields></x>",
         "Form data files with a document type declaration are not read."},
        {"external.xfdf",
         "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><x><fields><field name=\"name\">"
         "<value>&e;</value></field></fields></x>",
         "Form data files with a document type declaration are not read."},
        {"deep.xml", "<fields>" + Repeat("<field name=\"a\">", 100000) + Repeat("</field>", 100000) + "</fields>",
         "The form data nests \"field\" elements deeper than 64 levels."},
        {"wide.xml",
         "<fields><field name=\"" + std::string(1 << 20, 'n') + "\">" + Repeat("<field name=\"a\">", 60) +
             Repeat("</field>", 61) + "</fields>",
         "The form data holds more than 64 MiB of field names and values."},
        {"deep.json", "{\"a\":" + Repeat("[", 100000) + Repeat("]", 100000) + "}",
         "The JSON nests deeper than the allowed 64 levels."},
        {"repeated.json", "{\"name\": \"a\", \"name\": \"b\"}",
         "The member \"name\" occurs more than once in one JSON object."},
        {"large.json", tooLarge, "The file is too large."},
        {"array.json", "[{\"name\": \"x\"}]", ""},
    };
    for (const Case& c : cases) {
        const fs::path file = dir_.Path() / "bad" / c.name;
        WriteFile(file, c.bytes);
        // Notices pile up over the loop, so each case is measured against the number shown before
        // it and must add exactly one.
        const std::size_t shown = Notifications(NotificationSeverity::Error).size();
        // False alone would also fit an import with nothing to fill; the new error notice tells
        // the two apart.
        EXPECT_FALSE(WaitFor(reader->ImportFormDataAsync(Q(file)))) << c.name;
        auto errors = Notifications(NotificationSeverity::Error);
        // Stopping here keeps the checks below from reading the error of an earlier case when this
        // one added none.
        ASSERT_EQ(errors.size(), shown + 1) << c.name;
        EXPECT_EQ(errors.back()->Title(), QStringLiteral("The form data could not be read")) << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(errors.back()->Message().toStdString(), c.message) << c.name;
        }
    }
    const std::size_t shown = Notifications(NotificationSeverity::Error).size();
    // This file was never written, so a failure to open it must be reported like unreadable
    // content.
    EXPECT_FALSE(WaitFor(reader->ImportFormDataAsync(Q(dir_.Path() / "bad" / "missing.json"))));
    EXPECT_EQ(Notifications(NotificationSeverity::Error).size(), shown + 1);
    // Checked once after all nine refusals: an unchanged path and count mean that none of them
    // replaced the working copy or added an undo step.
    EXPECT_EQ(reader->SelectedDocument()->WorkingPath(), working);
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), before);
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
