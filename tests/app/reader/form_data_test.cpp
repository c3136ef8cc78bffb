// Form data files without a window: the values a form gives, the edits a set makes, the JSON and XFDF
// written (checked with xmllint), the three formats read back, and the hostile files refused.
#include "app/reader/form_data.h"

#include <gtest/gtest.h>

#include <QString>

#include "common/errors.h"
#include "common/json.h"
#include "common/utf.h"
#include "core/async.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfFieldType;
using pdfengine::PdfFieldValueEdit;
using pdfengine::PdfFormField;
using testing::RunTool;
using testing::TempDir;
using testing::WriteFile;

// Checks form data from both ends: FormValues turns fields into named values, and EditsFor turns a
// set of values back into edits of only the fields that differ. In between, sets are written as
// JSON and XFDF and read back by ParseFormData, which finds the format from the content alone.
// Field, SetOf and Entries build the inputs and make results comparable. The later tests feed the
// reader other encodings, input it must refuse, and files at and just over the size limit.
PdfFormField Field(std::string name, PdfFieldType type, std::string value = {}, bool checked = false,
                   std::string exportValue = {}) {
    PdfFormField field;
    field.Name = std::move(name);
    field.Type = type;
    field.Value = std::move(value);
    field.Checked = checked;
    field.ExportValue = std::move(exportValue);
    return field;
}

// Gives a plain vector, so a comparison checks the order of the entries as well as their names and
// values.
std::vector<std::pair<std::string, std::string>> Entries(const FormDataSet& set) {
    return set.Entries();
}

FormDataSet SetOf(std::vector<std::pair<std::string, std::string>> entries) {
    FormDataSet set;
    for (auto& [name, value] : entries) set.Set(name, value);
    return set;
}

// Thirteen fields give six entries. The push button, the signature and the nameless field give
// none, although each holds a value. An entry keeps the place of its first field, so "name" stays
// first while its value comes from the last one.
TEST(FormData, ValuesFollowTheFieldTypes) {
    std::vector<PdfFormField> fields = {
        Field("name", PdfFieldType::Text, "Ada"),
        Field("agree", PdfFieldType::CheckBox, "", true, ""),       // on without export value: Yes
        Field("news", PdfFieldType::CheckBox, "", false, "Sure"),   // off: Off
        Field("size", PdfFieldType::RadioButton, "", false, "S"),   // before the checked one: replaced
        Field("size", PdfFieldType::RadioButton, "", true, "M"),
        Field("size", PdfFieldType::RadioButton, "", false, "L"),   // after it: skipped
        Field("tone", PdfFieldType::RadioButton, "", false, "A"),   // none on: one Off
        Field("tone", PdfFieldType::RadioButton, "", false, "B"),
        Field("go", PdfFieldType::PushButton, "x"),
        Field("sig", PdfFieldType::Signature, "x"),
        Field("", PdfFieldType::Text, "nameless"),
        Field("city", PdfFieldType::ComboBox, "Oslo"),
        Field("name", PdfFieldType::Text, "Grace"),                 // a second widget replaces in place
    };
    EXPECT_EQ(Entries(FormValues(fields)), (std::vector<std::pair<std::string, std::string>>{
                                               {"name", "Grace"},
                                               {"agree", "Yes"},
                                               {"news", "Off"},
                                               {"size", "M"},
                                               {"tone", "Off"},
                                               {"city", "Oslo"},
                                           }));
}

// Sixteen fields meet sixteen values, one of which ("missing") has no field and must be passed
// over without an error.
TEST(FormData, EditsChangeOnlyWhatDiffers) {
    auto box = [](std::string name, bool checked) { return Field(std::move(name), PdfFieldType::CheckBox, "", checked); };
    std::vector<PdfFormField> fields = {
        box("b-false", true),  box("b-true", false), box("b-0", true),   box("b-no", false),
        box("b-OFF", true),    box("b-empty", true), box("b-same", true),
        Field("r", PdfFieldType::RadioButton, "", false, "One"), Field("r", PdfFieldType::RadioButton, "", false, "Two"),
        Field("t", PdfFieldType::Text, "same"), Field("t2", PdfFieldType::Text, "old"),
        Field("locked", PdfFieldType::Text, "old"),
        Field("combo", PdfFieldType::ComboBox, "b"), Field("free", PdfFieldType::ComboBox, "b"),
        Field("list", PdfFieldType::ListBox, "b"), Field("sig", PdfFieldType::Signature),
    };
    // Position 11 is "locked"; its new value must be ignored because the field is read-only.
    fields[11].ReadOnly = true;
    // Positions 12 to 14 are "combo", "free" and "list".
    for (int i : {12, 13, 14}) fields[i].Options = {"a", "b", "c"};
    // Only "free" accepts text outside its options, so "zzz" becomes its text, while the same
    // value for "combo" gives no edit.
    fields[13].Editable = true;
    // Each field's annotation index equals its position, so the expected table can name fields by
    // position.
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) fields[i].AnnotIndex = i;
    // For check boxes "false", "0", "OFF" and an empty value mean off. Other texts mean on, "no"
    // among them, so b-no ends up checked.
    FormDataSet set = SetOf({{"b-false", "false"}, {"b-true", "true"}, {"b-0", "0"}, {"b-no", "no"},
                             {"b-OFF", "OFF"}, {"b-empty", ""}, {"b-same", "Yes"}, {"r", "Two"},
                             {"t", "same"}, {"t2", "new"}, {"locked", "new"}, {"combo", "zzz"},
                             {"free", "zzz"}, {"list", "c"}, {"sig", "x"}, {"missing", "x"}});
    // An empty optional means that the edit must leave that part unset, so a check box edit
    // carries no text or option.
    struct Expected {
        int annot;
        std::optional<std::string> text;
        std::optional<bool> checked;
        std::optional<int> option;
    };
    // Positions without an edit: 6 is already on, 7 is the radio button not chosen and already
    // off, 9 has the same text, 11 is read-only, 12 lacks the option and 15 is a signature. The
    // list's "c" is option 2, counted from zero.
    const std::vector<Expected> expected = {
        {0, {}, false, {}}, {1, {}, true, {}}, {2, {}, false, {}}, {3, {}, true, {}}, {4, {}, false, {}},
        {5, {}, false, {}}, {8, {}, true, {}}, {10, "new", {}, {}}, {13, "zzz", {}, {}}, {14, {}, {}, 2},
    };
    auto edits = EditsFor(fields, set);
    // Stops the test on a difference, since the loop below indexes both lists together.
    ASSERT_EQ(edits.size(), expected.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // The cast to a reference throws if an edit is of another type, which fails the test.
        const auto& edit = dynamic_cast<const PdfFieldValueEdit&>(*edits[i]);
        EXPECT_EQ(edit.AnnotIndex, expected[i].annot) << i;
        EXPECT_EQ(edit.Text, expected[i].text) << i;
        EXPECT_EQ(edit.Checked, expected[i].checked) << i;
        EXPECT_EQ(edit.OptionIndex, expected[i].option) << i;
    }
}

TEST(FormData, JsonIsIndentedWithDefaultEscapingAndReadsBack) {
    FormDataSet set = SetOf({{"name", "Ad\xC3\xA9le <b> & \"q\""}, {"a.b", ""}, {"emoji", "\xF0\x9F\x98\x80"}});
    const std::string json = WriteFormDataJson(set);
    EXPECT_EQ(json,
              "{\n"
              "  \"name\": \"Ad\\u00E9le \\u003Cb\\u003E \\u0026 \\u0022q\\u0022\",\n"
              "  \"a.b\": \"\",\n"
              "  \"emoji\": \"\\uD83D\\uDE00\"\n"
              "}");
    EXPECT_EQ(ParseFormData(json), set);
    EXPECT_EQ(WriteFormDataJson(FormDataSet()), "{}");
}

TEST(FormData, XfdfIsValidXmlWithBomNamespaceAndEveryEntry) {
    TempDir dir;
    // The values cover what XML can easily lose: markup characters, an empty value, and spaces and
    // a line break at the edges.
    FormDataSet set = SetOf({{"person.city", "Z\xC3\xBCrich & <Bern>"}, {"empty", ""}, {"note", "  two\nlines "}});
    const std::string xfdf = WriteFormDataXfdf(set, "contract.pdf");
    ASSERT_TRUE(xfdf.starts_with("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
    // The dotted name is written as one flat field, not as "city" nested in "person". The reader
    // joins nested names with a dot, so both shapes give the same entry.
    EXPECT_NE(xfdf.find("<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">\n  <fields>\n"
                        "    <field name=\"person.city\">\n      <value>"),
              std::string::npos)
        << xfdf;
    const auto path = dir / "data.xfdf";
    WriteFile(path, xfdf);
    // With --noout the tool only parses, and its exit code tells whether the file is well-formed.
    auto lint = RunTool({"xmllint", "--noout", path.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    auto xpath = [&](const std::string& expression) {
        std::string found = RunTool({"xmllint", "--xpath", expression, path.string()}).output;
        if (found.ends_with('\n')) found.pop_back();  // xmllint ends its answer with a line break
        return found;
    };
    // The file has a default namespace, which a plain element name in XPath does not match, hence
    // local-name().
    EXPECT_EQ(xpath("string(//*[local-name()='field'][@name='person.city']/*[local-name()='value'])"),
              "Z\xC3\xBCrich & <Bern>");
    EXPECT_EQ(xpath("namespace-uri(/*)"), "http://ns.adobe.com/xfdf/");
    EXPECT_EQ(xpath("string(/*/*[local-name()='f']/@href)"), "contract.pdf");
    EXPECT_EQ(xpath("count(//*[local-name()='field'])"), "3");
    EXPECT_EQ(ParseFormData(xfdf), set);
}

TEST(FormData, ReadsJsonXfdfAndPlainXml) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // In JSON, null becomes an empty text, true becomes "True", a number keeps its spelling (1.50)
    // and a nested value becomes compact JSON with its escapes decoded. In XML, the first value
    // directly in a field counts with all the text below it: "1", "2" and "<3>" give "12<3>". A
    // field without a value, such as "c", gives no entry, and one without a name gives an empty
    // name. When a name comes again in a later fields element, the later value replaces the
    // earlier.
    const Case cases[] = {
        {"JSON values",
         " \n{\"t\": \"x\", \"n\": null, \"yes\": true, \"no\": false, \"i\": -12, \"f\": 1.50, "
         "\"arr\": [1, \"\\u00e9\", {\"k\": [true, null]}], \"obj\": {}}",
         {{"t", "x"},
          {"n", ""},
          {"yes", "True"},
          {"no", "False"},
          {"i", "-12"},
          {"f", "1.50"},
          {"arr", "[1,\"\xC3\xA9\",{\"k\":[true,null]}]"},
          {"obj", "{}"}}},
        {"nested XML without namespace",
         "<root><fields><field name=\"person\"><field name=\"city\"><value>Oslo</value></field></field>"
         "</fields></root>",
         {{"person.city", "Oslo"}}},
        {"prefixed namespace, value text from every descendant, deeper value ignored",
         "<x:xfdf xmlns:x=\"urn:other\"><x:fields><x:field name=\"a\"><x:value>1<b>2</b><![CDATA[<3>]]></x:value>"
         "<x:value>ignored</x:value><deep><value>no</value></deep></x:field><field><value>unnamed</value>"
         "</field><field name=\"c\"/></x:fields></x:xfdf>",
         {{"a", "12<3>"}, {"", "unnamed"}}},
        {"second fields element and whitespace value",
         "<a><fields><field name=\"s\"><value>  </value></field></fields><fields><field name=\"s\">"
         "<value>again</value></field></fields></a>",
         {{"s", "again"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Entries(ParseFormData(c.text)), c.entries) << c.what;
    }
}

TEST(FormData, ReadsUtf16AndUtf32WithTheirByteOrderMarks) {
    std::string xml = "<fields><field name=\"n\"><value>\xC3\xA9\xF0\x9F\x98\x80</value></field></fields>";
    // The emoji takes two units here, so the UTF-16 cases also test that surrogate pairs are
    // joined again.
    std::u16string units = Utf8ToUtf16(xml);
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char16_t unit : units) {
        // Little endian puts the low byte of each unit first; the next line swaps the two.
        le += static_cast<char>(unit & 0xFF), le += static_cast<char>(unit >> 8);
        be += static_cast<char>(unit >> 8), be += static_cast<char>(unit & 0xFF);
    }
    // The length is given because the mark holds zero bytes, at which a plain literal would end.
    // This mark starts with the UTF-16 one (FF FE), so a reader that tried the shorter mark first
    // would take the text for UTF-16.
    std::string le32("\xFF\xFE\x00\x00", 4);
    for (std::size_t at = 0; at < xml.size();) {
        // NextCodePoint moves the position on, so the loop needs no step of its own.
        char32_t cp = NextCodePoint(xml, at);
        // Writes four bytes per code point, lowest first: U+00E9 becomes E9 00 00 00.
        for (int shift = 0; shift < 32; shift += 8) le32 += static_cast<char>((cp >> shift) & 0xFF);
    }
    for (const std::string& bytes : {le, be, le32})
        EXPECT_EQ(Entries(ParseFormData(bytes)), (std::vector<std::pair<std::string, std::string>>{
                                                     {"n", "\xC3\xA9\xF0\x9F\x98\x80"}}));
}

// Reserves the full length first, so 100000 repeats do not keep reallocating the text.
std::string Repeat(std::string_view part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

TEST(FormData, HostileInputsFailAsFormatFailures) {
    // One MiB of name. The case that uses it nests 61 fields, within the 64 levels allowed, so
    // only the size limit can stop it: the full name of each inner field repeats this outer name.
    const std::string bigName(1 << 20, 'n');
    struct Case {
        const char* what;
        std::string text;
        bool json;  // a JsonException, else a FormatException
        // Empty where the exact words are not fixed; the checks below are then looser.
        std::string message;
    };
    // Text that starts with a square bracket, and an empty file, are expected to fail as XML: only
    // an object counts as JSON here. Entities and external files are refused at the document type
    // declaration itself, before any expansion could matter.
    const Case cases[] = {
        {"internal entities",
         "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
         "<x><fields><field name=\"f\"><value>&b;</value></field></fields></x>",
         false, "Form data files with a document type declaration are not read."},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
         "<x><fields><field name=\"f\"><value>&e;</value></field></fields></x>",
         false, "Form data files with a document type declaration are not read."},
        {"external DTD", "<!DOCTYPE xfdf SYSTEM \"http://127.0.0.1:9/x.dtd\"><xfdf/>", false,
         "Form data files with a document type declaration are not read."},
        {"field nesting 100000 deep",
         "<fields>" + Repeat("<field name=\"a\">", 100000) + Repeat("</field>", 100000) + "</fields>", false,
         "The form data nests \"field\" elements deeper than 64 levels."},
        {"nesting under a one-megabyte name",
         "<fields><field name=\"" + bigName + "\">" + Repeat("<field name=\"a\"><value>v</value>", 60) +
             Repeat("</field>", 61) + "</fields>",
         false, "The form data holds more than 64 MiB of field names and values."},
        {"JSON nested 100000 deep", "{\"a\":" + Repeat("[", 100000) + Repeat("]", 100000) + "}", true,
         "The JSON nests deeper than the allowed 64 levels."},
        {"repeated member", "{\"name\": \"a\", \"other\": 1, \"name\": \"b\"}", true,
         "The member \"name\" occurs more than once in one JSON object."},
        {"repeated member in a nested object", "{\"v\": [{\"k\": 1, \"k\": 2}]}", true,
         "The member \"k\" occurs more than once in one JSON object."},
        {"a square bracket is no JSON", "[{\"a\": \"b\"}]", false, ""},
        {"JSON syntax", "{\"a\": \"b\",}", true, ""},
        {"not well-formed", "<fields><field>", false, ""},
        {"empty file", "", false, ""},
    };
    for (const Case& c : cases) {
        try {
            ParseFormData(c.text);
            // Reached only when the text was accepted. An exception of a type not caught below
            // also fails the test.
            ADD_FAILURE() << c.what << " was read";
        } catch (const JsonException& e) {
            EXPECT_TRUE(c.json) << c.what << ": " << e.what();
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            }
        } catch (const FormatException& e) {
            EXPECT_FALSE(c.json) << c.what << ": " << e.what();
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            } else {
                // Only the fixed start is compared, as the detail after it differs from one input
                // to another.
                EXPECT_TRUE(std::string(e.what()).starts_with("The form data is not well-formed XML: ")) << e.what();
            }
        }
    }
}

TEST(FormData, ReadsExactly20MiBOnThePoolAndRefusesOneByteMore) {
    TempDir dir;
    std::string json = "{\"name\": \"value\"}";
    // Pads with spaces after the closing brace. JSON allows white space there, so the file has
    // exactly the largest size allowed and still holds one entry.
    json.resize(MaxFormDataBytes, ' ');
    WriteFile(dir / "exact.json", json);
    WriteFile(dir / "over.json", json + " ");
    const QString exact = QString::fromStdString((dir / "exact.json").string());
    EXPECT_EQ(Entries(WaitFor(ReadFormDataAsync(exact))),
              (std::vector<std::pair<std::string, std::string>>{{"name", "value"}}));
    try {
        // WaitFor passes on the exception of the finished task, so the refusal can be caught here.
        WaitFor(ReadFormDataAsync(QString::fromStdString((dir / "over.json").string())));
        ADD_FAILURE() << "a file one byte over the limit was read";
    } catch (const IOException& e) {
        EXPECT_STREQ(e.what(), "The file is too large.");
    }
    // A missing file has its own exception type, apart from the one for a file that is too large.
    EXPECT_THROW(WaitFor(ReadFormDataAsync(QString::fromStdString((dir / "missing.json").string()))),
                 FileNotFoundException);
}

TEST(FormData, XfdfPathsByTheirEndingInAnyCase) {
    EXPECT_TRUE(IsXfdfPath(QStringLiteral("/tmp/a.XFDF")));
    EXPECT_TRUE(IsXfdfPath(QStringLiteral("/tmp/a.xFdf")));
    EXPECT_FALSE(IsXfdfPath(QStringLiteral("/tmp/a.txt")));
    // Only the last ending counts, so ".xfdf" in the middle of a name does not make it XFDF.
    EXPECT_FALSE(IsXfdfPath(QStringLiteral("/tmp/a.xfdf.json")));
}

}  // namespace
}  // namespace vantle::pdfvantle
