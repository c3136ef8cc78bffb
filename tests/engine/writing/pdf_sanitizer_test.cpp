/*
 * Runs PdfSanitizer::RemoveHidden on documents full of scripts, attached files and metadata and
 * checks that these are gone while pages, text and destinations stay. RemoveHidden alone appends
 * an update to the input, so the old objects remain in the bytes and merely lose their links; the
 * compose test uses PdfRemoveHiddenEdit, whose output must not hold the attached texts at all.
 * Results are judged from outside with qpdf, pdfinfo, pdfdetach and pdftotext, and from inside
 * with PdfFile. Other tests cover opening actions, a second run, cross-reference streams,
 * encryption and damaged input.
 */
#include "engine/writing/pdf_sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_exception.h"
#include "engine/pdf_page_edit.h"
#include "engine/writing/file_layer_checks.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/writing_test_support.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;

// A document that hides everything the sanitizer is about: an opening script, document scripts and an
// attached file in the name dictionary next to named destinations, XMP metadata, private application data,
// an information dictionary, and a first page with its own actions. `openAction` is the catalog's entry.
std::string HiddenContent(const std::string& openAction = "/OpenAction 10 0 R") {
    const std::string content1 = "BT /F1 24 Tf 72 720 Td (Visible page one) Tj ET";
    const std::string content2 = "BT /F1 24 Tf 72 720 Td (Visible page two) Tj ET";
    // The author stands both here and in the information dictionary, and the two are checked
    // separately: plain pdfinfo shows the dictionary, pdfinfo -meta shows this stream.
    const std::string xmp =
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Hidden Author</dc:creator>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const std::string attachment = "hidden notes";
    HandMadePdf pdf;
    // Objects are numbered from 1 by their place in this list: the catalog is 1, the pages are 3
    // and 4, the name dictionary is 11. The references are written by hand, so an entry inserted
    // in the middle would shift the ones behind it and break them.
    pdf.objects = {
        "<</Type /Catalog/Pages 2 0 R" + openAction +
            "/Names 11 0 R/Metadata 9 0 R/AA <</WC 12 0 R>>/PieceInfo <</App <</Private (x)>>>>"
            "/PageMode /UseNone>>",
        "<</Type /Pages/Kids [3 0 R 4 0 R]/Count 2>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents 5 0 R/Resources <</Font <</F1 7 0 R>>>>"
        "/AA <</O 12 0 R>>/PieceInfo <</App <</Private (y)>>>>/Metadata 9 0 R>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents 6 0 R/Resources <</Font <</F1 7 0 "
        "R>>>>>>",
        "<</Length " + std::to_string(content1.size()) + ">>\nstream\n" + content1 + "\nendstream",
        "<</Length " + std::to_string(content2.size()) + ">>\nstream\n" + content2 + "\nendstream",
        "<</Type /Font/Subtype /Type1/BaseFont /Helvetica>>",
        "<</Title (Secret title)/Author (Hidden Author)>>",
        "<</Type /Metadata/Subtype /XML/Length " + std::to_string(xmp.size()) + ">>\nstream\n" + xmp +
            "\nendstream",
        "<</S /JavaScript/JS (app.alert\\(1\\);)>>",
        "<</JavaScript 13 0 R/EmbeddedFiles 14 0 R/Dests 15 0 R>>",
        "<</S /JavaScript/JS (this.print\\(\\);)>>",
        "<</Names [(start) 12 0 R]>>",
        "<</Names [(notes.txt) 16 0 R]>>",
        "<</Names [(here) [4 0 R /XYZ 0 792 0]]>>",
        "<</Type /Filespec/F (notes.txt)/UF (notes.txt)/EF <</F 17 0 R>>>>",
        "<</Type /EmbeddedFile/Length " + std::to_string(attachment.size()) + ">>\nstream\n" + attachment +
            "\nendstream",
        "<</S /GoTo/D [4 0 R /Fit]/Next 10 0 R>>",  // 18: a jump with a script chained behind it
        "<</S /GoTo/D (here)>>",                    // 19
    };
    // The tests expect /Info to be missing from the new trailer and /ID to be carried over.
    pdf.trailerExtra =
        "/Info 8 0 R/ID [<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]";
    return pdf.Build();
}

// Tells which objects an update contains: since it is appended, its objects lie beyond the old
// file length. Sorted, because the tests compare with a list in ascending order.
std::vector<std::int32_t> UpdatedObjects(const PdfBytes& before, const PdfBytes& after) {
    PdfFile file(after, std::nullopt);
    auto numbers = file.ObjectsWrittenAfter(static_cast<std::int64_t>(before.size()));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

class PdfSanitizerTest : public ::testing::Test {
protected:
    // Returns the path because the command-line tools need a file, whereas RemoveHidden works on
    // bytes in memory.
    std::filesystem::path Save(const std::string& name, const PdfBytes& bytes) {
        auto path = dir_ / name;
        vantle::testing::WriteFile(path, BytesToString(bytes));
        return path;
    }
    vantle::testing::TempDir dir_;
};

TEST_F(PdfSanitizerTest, UnlinksScriptsFilesMetadataAndInformation) {
    PdfBytes input = ToBytes(HiddenContent());
    auto inputPath = Save("input.pdf", input);
    // The fixture really carries what must go.
    ASSERT_NE(RunTool({"pdfinfo", inputPath.string()}).output.find("Secret title"), std::string::npos);
    ASSERT_NE(RunTool({"pdfinfo", "-meta", inputPath.string()}).output.find("Hidden Author"),
              std::string::npos);
    ASSERT_NE(RunTool({"pdfdetach", "-list", inputPath.string()}).output.find("notes.txt"),
              std::string::npos);

    PdfBytes output = PdfSanitizer::RemoveHidden(input);
    // The input must reappear byte for byte at the front; the offsets used by UpdatedObjects below
    // mean nothing otherwise.
    ASSERT_TRUE(std::equal(input.begin(), input.end(), output.begin()));
    // One end marker comes from the input and one from the appended update.
    EXPECT_EQ(EofMarkers(output), 2);
    // The catalog and the page with actions; the second page is not rewritten.
    EXPECT_EQ(UpdatedObjects(input, output), (std::vector<std::int32_t>{1, 3}));

    auto path = Save("sanitized.pdf", output);
    EXPECT_EQ(QpdfCheckProblems(path), "");
    auto info = RunTool({"pdfinfo", path.string()});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_EQ(info.output.find("Title:"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("Author:"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Pages:           2\n"), std::string::npos) << info.output;
    auto meta = RunTool({"pdfinfo", "-meta", path.string()});
    EXPECT_EQ(meta.exitCode, 0);
    // Nothing but blanks and line ends may come out once the metadata is gone.
    EXPECT_EQ(meta.output.find_first_not_of(" \r\n"), std::string::npos) << meta.output;
    auto detach = RunTool({"pdfdetach", "-list", path.string()});
    EXPECT_EQ(detach.exitCode, 0);
    EXPECT_EQ(detach.output.find("notes.txt"), std::string::npos) << detach.output;
    EXPECT_NE(detach.output.find("0 embedded files"), std::string::npos) << detach.output;
    // The text a reader sees stays.
    EXPECT_NE(RunTool({"pdftotext", path.string(), "-"}).output.find("Visible page two"), std::string::npos);

    auto json = QpdfJson(path);
    auto catalog = QpdfObject(json, 1);
    // The name dictionary was object 11; the catalog now holds a reduced one directly, which is
    // why 11 is not among the rewritten objects. The destinations stay, as jumps by name, such as
    // object 19, look them up there.
    EXPECT_EQ(catalog.at("/Names"), Json::parse(R"({"/Dests": "15 0 R"})"));
    for (const char* key : {"/OpenAction", "/Metadata", "/AA", "/PieceInfo"})
        EXPECT_FALSE(catalog.contains(key)) << key;
    EXPECT_EQ(catalog.at("/PageMode"), "/UseNone");
    EXPECT_EQ(catalog.at("/Pages"), "2 0 R");
    auto page = QpdfObject(json, 3);
    for (const char* key : {"/AA", "/Metadata", "/PieceInfo"}) EXPECT_FALSE(page.contains(key)) << key;
    EXPECT_EQ(page.at("/Contents"), "5 0 R");
    auto trailer = QpdfTrailer(json);
    // Readers take the newest trailer, so leaving /Info out of it is enough to unlink object 8.
    EXPECT_FALSE(trailer.contains("/Info"));
    EXPECT_EQ(trailer.at("/Root"), "1 0 R");
    EXPECT_TRUE(trailer.contains("/ID"));
    // The named destination still leads to the second page.
    EXPECT_EQ(QpdfObject(json, 15).at("/Names").at(1).at(0), "4 0 R");
}

// Files attached every way a document can carry them: a file-attachment annotation with a pop-up that points
// back at it, the document's and a page's associated files (an invoice's XML), associated files of a kept
// comment, of a drawn form and of a structure element, a jump into an embedded document, the attached-files
// name tree, and a file stream a private key refers to.
std::string AttachmentsPdf() {
    PdfBuilder pdf;
    const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    // Adds the data stream and a file specification around it and returns the reference as text,
    // ready to be pasted into a dictionary. Names and texts differ from call to call, so a
    // leftover tells by which route it stayed.
    const auto file = [&](const std::string& name, const std::string& text) {
        const int data = pdf.AddStream("/Type /EmbeddedFile /Subtype /text#2Fplain", text);
        return ref(pdf.Add("<< /Type /Filespec /F (" + name + ") /UF (" + name +
                           ") /AFRelationship /Data /EF << /F " + ref(data) + " >> >>"));
    };
    // These objects refer to one another in circles, such as attachment and pop-up or page and
    // page tree, so their numbers are reserved first and the contents set once the other numbers
    // are known.
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page = pdf.Reserve();
    const int attachment = pdf.Reserve();
    const int popup = pdf.Reserve();
    const int structure = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Set(attachment, "<< /Type /Annot /Subtype /FileAttachment /Rect [300 300 320 320] /FS " +
                            file("attached.txt", "Attachedsecret") + " /Popup " + ref(popup) + " >>");
    pdf.Set(popup,
            "<< /Type /Annot /Subtype /Popup /Rect [320 300 420 360] /Parent " + ref(attachment) + " >>");
    // The annotation itself is to stay and lose just its /AF.
    const int note =
        pdf.Add("<< /Type /Annot /Subtype /Text /Rect [72 600 92 620] /Contents (Kept note) /AF [" +
                file("note.txt", "Notesecret") + "] >>");
    // A /GoToE action jumps into an embedded document, so it is one more owner of a file
    // specification.
    const int link = pdf.Add("<< /Type /Annot /Subtype /Link /Rect [72 500 200 520] /A << /S /GoToE /F " +
                             file("inner.pdf", "Innersecret") + " /T << /R /C /N (inner.pdf) >> >> >>");
    // The page draws this form through /Fm0, so it can't simply be dropped along with its file.
    const int form = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /AF [" +
                                       file("drawing.txt", "Drawingsecret") + "]",
                                   "0 0 m 100 100 l S");
    // MCID 0 ties this text to the structure element, whose /K is 0.
    const int content = pdf.AddStream("",
                                      "/P << /MCID 0 >> BDC BT /F1 12 Tf 72 700 Td (Visible text) Tj ET EMC\n"
                                      "q /Fm0 Do Q\n");
    // No file specification leads here, so looking for /EF would miss it; the stream shows what it
    // is only by its /Type.
    const int loose = pdf.AddStream("/Type /EmbeddedFile", "Loosesecret");
    pdf.Set(page, "<< /Type /Page /Parent " + ref(pages) +
                      " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(font) +
                      " >> /XObject << /Fm0 " + ref(form) + " >> >> /Contents " + ref(content) +
                      " /Annots [" + ref(attachment) + " " + ref(popup) + " " + ref(note) + " " + ref(link) +
                      "] /AF [" + file("page.txt", "Pagesecret") +
                      "] /StructParents 0 /PrivateData << /Data " + ref(loose) + " >> >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    const int element = pdf.Add("<< /Type /StructElem /S /P /P " + ref(structure) + " /Pg " + ref(page) +
                                " /K 0 /AF [" + file("element.txt", "Elementsecret") + "] >>");
    pdf.Set(structure, "<< /Type /StructTreeRoot /K [" + ref(element) + "] >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(pages) +
                         " /Names << /EmbeddedFiles << /Names [(tree.txt) " + file("tree.txt", "Treesecret") +
                         "] >> >> /AF [" + file("invoice.xml", "<Invoice>Invoicesecret</Invoice>") +
                         "] /StructTreeRoot " + ref(structure) + " /MarkInfo << /Marked true >> >>");
    return pdf.Build(catalog);
}

// Every object reachable from the trailer of qpdf's JSON, by its key ("obj:12 0 R").
std::set<std::string> Reachable(const Json& json) {
    static const std::regex reference(R"(\d+ \d+ R)");
    const Json& objects = json.at("qpdf").at(1);
    std::set<std::string> seen;
    // An explicit stack of pointers into the JSON avoids recursion and copies; the pointers hold
    // because the JSON isn't changed during the walk.
    std::vector<const Json*> stack{&objects.at("trailer").at("value")};
    while (!stack.empty()) {
        const Json& value = *stack.back();
        stack.pop_back();
        // qpdf writes references as plain strings such as 12 0 R, while text strings carry a
        // prefix like u:, so the pattern doesn't mistake text for a reference.
        if (value.is_string()) {
            const std::string key = "obj:" + value.get<std::string>();
            // Recording the key in seen is what ends the walk: a page and its parent refer to each
            // other, and an object already seen isn't pushed again. The contains test skips
            // references to objects that don't exist.
            if (std::regex_match(value.get<std::string>(), reference) && objects.contains(key) &&
                seen.insert(key).second) {
                const Json& entry = objects.at(key);
                // A stream's entry keeps its dictionary under stream and dict, other objects have
                // their content under value.
                stack.push_back(entry.contains("stream") ? &entry.at("stream").at("dict")
                                                         : &entry.at("value"));
            }
        } else if (value.is_object() || value.is_array()) {
            for (const auto& item : value) stack.push_back(&item);
        }
    }
    return seen;
}

TEST_F(PdfSanitizerTest, NoAttachedFileStaysReachableAfterTheWholeCompose) {
    vantle::testing::WriteFile(dir_ / "in.pdf", AttachmentsPdf());
    ASSERT_NE(RunTool({"pdfdetach", "-list", (dir_ / "in.pdf").string()}).output.find("tree.txt"),
              std::string::npos);
    const auto out = dir_ / "out.pdf";
    vantle::testing::WriteFile(
        out, ComposeEdits(dir_ / "in.pdf", std::nullopt, {std::make_shared<PdfRemoveHiddenEdit>()}));
    EXPECT_EQ(QpdfCheckProblems(out), "");

    const Json json = QpdfJson(out);
    const Json& objects = json.at("qpdf").at(1);
    for (const std::string& key : Reachable(json)) {
        const Json& entry = objects.at(key);
        const Json& dictionary = entry.contains("stream") ? entry.at("stream").at("dict") : entry.at("value");
        // Arrays, numbers and strings can be objects of their own and have no keys to look up.
        if (!dictionary.is_object()) continue;
        EXPECT_FALSE(dictionary.contains("/EF")) << key << " " << dictionary.dump();
        EXPECT_FALSE(dictionary.contains("/AF")) << key << " " << dictionary.dump();
        // A missing /Type reads as null, which differs from the forbidden name, so untyped
        // dictionaries pass.
        EXPECT_NE(dictionary.value("/Type", Json()), Json("/EmbeddedFile")) << key;
    }
    // The walk covers only what is reachable, so the words are also sought in the file as a whole:
    // an unlinked object left behind would still carry them.
    const RawPdfText raw(vantle::testing::ReadFile(out));
    for (const char* word : {"Attachedsecret", "attached.txt", "Notesecret", "Innersecret", "Drawingsecret",
                             "Loosesecret", "Pagesecret", "Elementsecret", "Treesecret", "Invoicesecret"})
        EXPECT_FALSE(raw.Holds(word)) << word << " in " << ::testing::PrintToString(raw.Where(word));
    // These two also prove that Holds can find something; without them a search that never matches
    // would pass.
    EXPECT_TRUE(raw.Holds("Visible text"));
    EXPECT_TRUE(raw.Holds("Kept note"));
    EXPECT_NE(RunTool({"pdfdetach", "-list", out.string()}).output.find("0 embedded files"),
              std::string::npos);

    // The comment and the link stay on the page (the link without its jump into a file), and so do the
    // drawing and the structure.
    std::vector<std::string> kept;
    // stoi reads the number in front and stops at the blank, so 12 0 R gives 12.
    const Json page = QpdfObject(json, std::stoi(json.at("pages").at(0).at("object").get<std::string>()));
    for (const auto& annotation : page.at("/Annots"))
        kept.push_back(QpdfObject(json, std::stoi(annotation.get<std::string>())).at("/Subtype"));
    EXPECT_EQ(kept, (std::vector<std::string>{"/Text", "/Link"}));
    EXPECT_NE(RunTool({"pdftotext", out.string(), "-"}).output.find("Visible text"), std::string::npos);
    const Json catalog = QpdfObject(json, std::stoi(QpdfTrailer(json).at("/Root").get<std::string>()));
    EXPECT_TRUE(catalog.contains("/StructTreeRoot"));
}

// What stays of the opening action: jumps and destinations do, anything that runs does not, and a jump
// loses the actions chained behind it.
TEST_F(PdfSanitizerTest, OpeningActions) {
    // The type of the action decides, and it must be a name: a string (GoTo) or a missing /S is
    // removed like a script. Object 19 is a jump with nothing behind it, so its reference stays as
    // it was; 18 has a /Next, so the catalog gets a direct copy without that entry.
    struct Case {
        std::string entry;
        std::string expected;  // the new catalog's OpenAction, "" when removed
    } cases[] = {
        {"/OpenAction 10 0 R", ""},
        {"/OpenAction <</S /JavaScript/JS (app.alert\\(2\\);)>>", ""},
        {"/OpenAction <</S /Launch/F (run.sh)>>", ""},
        {"/OpenAction <</JS (no type)>>", ""},
        {"/OpenAction <</S (GoTo)/D [3 0 R /Fit]>>", ""},
        {"/OpenAction 19 0 R", "19 0 R"},
        {"/OpenAction <</S /GoTo/D [3 0 R /Fit]>>", "<</S /GoTo/D [3 0 R /Fit]>>"},
        {"/OpenAction [4 0 R /Fit]", "[4 0 R /Fit]"},
        {"/OpenAction 18 0 R", "<</S /GoTo/D [4 0 R /Fit]>>"},
        {"/OpenAction <</S /GoTo/D [3 0 R /Fit]/Next [10 0 R]>>", "<</S /GoTo/D [3 0 R /Fit]>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        PdfBytes output = PdfSanitizer::RemoveHidden(ToBytes(HiddenContent(c.entry)));
        PdfFile file(output, std::nullopt);
        auto catalog = file.Dict(file.Root());
        ASSERT_TRUE(catalog);
        auto action = catalog->Get("OpenAction");
        EXPECT_EQ(action ? action->ToString() : "", c.expected);
        EXPECT_EQ(QpdfCheckProblems(Save("action.pdf", output)), "");
    }
}

// The catalog is written again although its content stays the same; page 3 has already lost its
// actions and metadata and is left out. With object 18 as the opening action, the first run has to
// reduce it to a plain jump and the second must accept that result as it is.
TEST_F(PdfSanitizerTest, SecondRunAppendsOnlyTheCatalogAgain) {
    PdfBytes input = ToBytes(HiddenContent("/OpenAction 18 0 R"));
    PdfBytes once = PdfSanitizer::RemoveHidden(input);
    PdfBytes twice = PdfSanitizer::RemoveHidden(once);
    ASSERT_TRUE(std::equal(once.begin(), once.end(), twice.begin()));
    EXPECT_EQ(EofMarkers(twice), 3);
    EXPECT_EQ(UpdatedObjects(once, twice), (std::vector<std::int32_t>{1}));
    PdfFile first(once, std::nullopt);
    PdfFile second(twice, std::nullopt);
    EXPECT_EQ(second.Dict(second.Root())->ToString(), first.Dict(first.Root())->ToString());
    EXPECT_FALSE(second.Trailer()->Has("Info"));
    EXPECT_TRUE(second.Trailer()->Has("ID"));
    // /Prev must name the section written by the first run, or a reader following the chain would
    // lose the objects defined before.
    EXPECT_EQ(second.Trailer()->Get("Prev")->ToString(), std::to_string(first.StartXref()));
    EXPECT_EQ(QpdfCheckProblems(Save("twice.pdf", twice)), "");
}

// A file whose last section is a cross-reference stream gets a stream section, which qpdf accepts.
TEST_F(PdfSanitizerTest, StreamCrossReference) {
    auto plain = Save("plain.pdf", ToBytes(HiddenContent()));
    auto packed = dir_ / "packed.pdf";
    // Objects packed into object streams can only be located by a cross-reference stream, so
    // qpdf's output is the wanted kind of input.
    ASSERT_EQ(RunTool({"qpdf", "--object-streams=generate", plain.string(), packed.string()}).exitCode, 0);
    PdfBytes input = ToBytes(vantle::testing::ReadFile(packed));
    PdfBytes output = PdfSanitizer::RemoveHidden(input);
    auto path = Save("packed-sanitized.pdf", output);
    EXPECT_EQ(QpdfCheckProblems(path), "");
    EXPECT_TRUE(PdfFile(output, std::nullopt).UsesXrefStream());
    auto json = QpdfJson(path);
    // qpdf may renumber the objects while packing, so the catalog is found through the trailer and
    // not assumed to be object 1.
    auto catalog = QpdfObject(json, PdfFile(output, std::nullopt).Root()->Number);
    ASSERT_TRUE(catalog.contains("/Names"));
    EXPECT_EQ(catalog.at("/Names").size(), 1u);
    EXPECT_TRUE(catalog.at("/Names").contains("/Dests"));
    EXPECT_FALSE(QpdfTrailer(json).contains("/Info"));
    EXPECT_EQ(RunTool({"pdfinfo", path.string()}).output.find("Title:"), std::string::npos);
}

// A file that needs a password is refused; one with only a permissions password opens as in every reader,
// and its update is encrypted as the file is.
TEST_F(PdfSanitizerTest, EncryptedFilesNeedingAPasswordAreRefusedWithoutWriting) {
    auto plain = Save("plain.pdf", ToBytes(HiddenContent()));
    struct Case {
        const char* name;
        // qpdf refuses to write RC4 unless weak algorithms are allowed, hence the extra option in
        // the second case.
        std::vector<std::string> options;
    } cases[] = {
        {"aes-256", {"--encrypt", "user", "owner", "256", "--"}},
        {"rc4-128", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto encrypted = dir_ / (std::string(c.name) + ".pdf");
        std::vector<std::string> args{"qpdf"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(plain.string());
        // The output path goes last, which the reuse of this list for the second file relies on.
        args.push_back(encrypted.string());
        ASSERT_EQ(RunTool(args).exitCode, 0);
        auto open = dir_ / (std::string(c.name) + "-open.pdf");
        // Swapping this one argument turns the list into the command for a file that opens without
        // a password but keeps its permissions password.
        args[std::find(args.begin(), args.end(), "user") - args.begin()] = "";
        args.back() = open.string();
        ASSERT_EQ(RunTool(args).exitCode, 0);
        const auto changed = PdfSanitizer::RemoveHidden(ToBytes(vantle::testing::ReadFile(open)));
        const auto out = Save(std::string(c.name) + "-changed.pdf", changed);
        EXPECT_EQ(RunTool({"qpdf", "--check", out.string()}).exitCode, 0);
        EXPECT_NE(RunTool({"qpdf", "--show-encryption", out.string()}).output.find("User password = \n"),
                  std::string::npos);
        const std::string before = vantle::testing::ReadFile(encrypted);
        try {
            PdfSanitizer::RemoveHidden(ToBytes(before));
            ADD_FAILURE() << "an encrypted file was changed";
        } catch (const PdfException& e) {
            // A missing password is reported as a PdfException with its own code, so a caller can
            // tell it from a damaged file, which raises InvalidDataException.
            EXPECT_EQ(e.Error(), PdfError::PasswordRequired);
            EXPECT_STREQ(e.what(), "This document is protected: its password is needed to change it.");
        }
        EXPECT_EQ(vantle::testing::ReadFile(encrypted), before);
    }
}

TEST_F(PdfSanitizerTest, DamagedFilesFailWithTheReadersMessage) {
    // The cut takes away the cross-reference table and the trailer, which stand at the end of a
    // PDF, so the reader has nothing to find the objects by.
    std::string whole = HiddenContent();
    EXPECT_THROW(PdfSanitizer::RemoveHidden(ToBytes(whole.substr(0, whole.size() / 2))),
                 InvalidDataException);

    // Object 1 takes the catalog's place but is a string, not a dictionary, so the failure comes
    // from looking for the catalog and carries that message.
    HandMadePdf noCatalog;
    noCatalog.objects = {"(not a catalog)"};
    try {
        PdfSanitizer::RemoveHidden(ToBytes(noCatalog.Build()));
        ADD_FAILURE() << "no catalog was accepted";
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "The file has no document catalog.");
    }
}

}  // namespace
}  // namespace vantle::pdfengine
