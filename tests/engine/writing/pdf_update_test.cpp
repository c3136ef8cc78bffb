/*
 * Exercises incremental updates to PDF files. The tests build a small document in memory, open it
 * as a PdfFile, queue changes on a PdfUpdate over that file, and compare the bytes from Write with
 * what an appended section should look like. The output is then usually parsed again as a new
 * PdfFile, and in many tests also handed to the qpdf tool as an independent reader. Object numbers
 * are written out literally in the expectations, so they depend on the order of objects in the
 * sample documents and on the order of the Add calls.
 */
#include "engine/writing/pdf_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "common/errors.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/writing_test_support.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;

std::shared_ptr<PdfString> Text(const std::string& text) {
    return PdfString::Text(text);
}

// The length test has to come first: this form of std::equal reads as many bytes from the second
// range as the first one holds, so a shorter output would be read past its end.
bool StartsWith(const PdfBytes& bytes, const PdfBytes& prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// A document of 22 objects (Size 23) written with a table.
std::string TwentyTwoObjects() {
    // Position in the list gives the object number, counted from 1, which is why the page tree can
    // be referred to as 2 0 R and the page as 3 0 R before anything is built.
    HandMadePdf pdf;
    pdf.objects = {"<</Type /Catalog/Pages 2 0 R>>", "<</Type /Pages/Kids [3 0 R]/Count 1>>",
                   "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]>>"};
    pdf.objects.push_back("<</Title (twenty-two objects)>>");
    // Starts at 5 because four objects are already in the list; each string thus names its own
    // number, and later tests can expect object 6 to read "(object 6)".
    for (int i = 5; i <= 22; ++i) pdf.objects.push_back("(object " + std::to_string(i) + ")");
    pdf.trailerExtra = "/Info 4 0 R/ID [<0A0B><0C0D>]";
    return pdf.Build();
}

class PdfUpdateTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const PdfBytes& bytes) {
        auto path = dir_ / name;
        vantle::testing::WriteFile(path, BytesToString(bytes));
        return path;
    }
    // qpdf exits with 0 only when it has neither errors nor warnings, so a file it merely manages
    // to repair fails here too. An empty password leaves the option out altogether.
    void ExpectQpdfCheck(const std::filesystem::path& path, const std::string& password = "") {
        std::vector<std::string> args{"qpdf", "--check"};
        if (!password.empty()) args.push_back("--password=" + password);
        args.push_back(path.string());
        auto result = RunTool(args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    // GoogleTest creates a new fixture object for each test, so file names need to be distinct
    // only within one test.
    vantle::testing::TempDir dir_;
};

// An object header must start on its own line. The update adds a newline when the original ends
// without one, and adds nothing when it already ends in CR, LF or both.
TEST_F(PdfUpdateTest, LineEndBeforeTheUpdate) {
    std::string base = TwentyTwoObjects();
    struct Case {
        std::string ending;
        std::string firstUpdateBytes;
    } cases[] = {{"", "\n23 0 obj"}, {"\r", "23 0 obj"}, {"\n", "23 0 obj"}, {"\r\n", "23 0 obj"}};
    for (const auto& c : cases) {
        // Cuts the last byte, the line end after the end-of-file marker, and puts the ending under
        // test in its place. The xref offsets stay valid because everything before that byte is
        // unchanged.
        PdfBytes original = ToBytes(base.substr(0, base.size() - 1) + c.ending);
        PdfFile file(original, std::nullopt);
        PdfUpdate update(file);
        update.Add(std::make_shared<PdfNumber>(1.0));
        PdfBytes out = update.Write();
        // Must be fatal: the substr call below throws if the output is shorter than the original.
        ASSERT_TRUE(StartsWith(out, original));
        EXPECT_EQ(BytesToString(out).substr(original.size(), c.firstUpdateBytes.size()), c.firstUpdateBytes);
        ExpectQpdfCheck(Write("ending.pdf", out));
    }
}

TEST_F(PdfUpdateTest, TableFormBytes) {
    PdfBytes original = ToBytes(TwentyTwoObjects());
    PdfFile file(original, std::nullopt);
    PdfUpdate update(file);
    auto a = update.Add(Text("twenty-three"));
    // Add returns a reference, so the array holds 23 0 R and not a second copy of the string.
    auto b = update.Add(std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{a}));
    update.Replace(5, Text("five, replaced"));
    EXPECT_EQ(a->Number, 23);
    EXPECT_EQ(b->Number, 24);
    PdfBytes out = update.Write();
    ASSERT_TRUE(StartsWith(out, original));
    std::string text = BytesToString(out);
    std::string appended = text.substr(original.size());
    // Object 5 was stored last but is written first, since objects go out in ascending number; it
    // therefore begins exactly where the original ended. The last table is searched from the back
    // because the original has one of its own, and the +1 steps over the newline so that the
    // offset points at the x of xref.
    auto o5 = original.size(), o23 = text.find("23 0 obj"), o24 = text.find("24 0 obj"),
         x = text.rfind("\nxref\n") + 1;
    char expected[512];
    // Each entry takes 20 bytes: ten digits, five digits, two spaces, the n and CR LF. Size is 25,
    // one above the highest number 24, and Prev leads back to the original's table so that
    // untouched objects are still found.
    std::snprintf(
        expected, sizeof expected,
        "5 0 obj\n(five, replaced)\nendobj\n23 0 obj\n(twenty-three)\nendobj\n24 0 obj\n[23 0 R]\nendobj\n"
        "xref\n5 1\n%010zu 00000 n\r\n23 2\n%010zu 00000 n\r\n%010zu 00000 n\r\n"
        "trailer\n<</Root 1 0 R/Info 4 0 R/ID [<0A0B> <0C0D>]/Prev %lld/Size 25>>\n"
        "startxref\n%zu\n%%%%EOF\n",
        o5, o23, o24, static_cast<long long>(file.StartXref()), x);
    EXPECT_EQ(appended, expected);

    auto path = Write("table.pdf", out);
    ExpectQpdfCheck(path);
    PdfFile reread(out, std::nullopt);
    EXPECT_EQ(reread.Get(5)->ToString(), "(five, replaced)");
    EXPECT_EQ(reread.Get(24)->ToString(), "[23 0 R]");
    EXPECT_EQ(reread.Get(6)->ToString(), "(object 6)");
    EXPECT_EQ(reread.Size(), 25);
    // Object 5 sits exactly at the offset passed in and is expected in the result, so the boundary
    // itself counts as after. The result is sorted because the test does not rely on its order.
    auto after = reread.ObjectsWrittenAfter(static_cast<std::int64_t>(original.size()));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::int32_t>{5, 23, 24}));
}

// A file whose cross-reference data is a stream gets an update of the same kind. The expected
// numbers are computed from Size because qpdf assigns its own numbering when it rewrites the file.
TEST_F(PdfUpdateTest, StreamFormBytes) {
    auto plain = Write("plain.pdf", ToBytes(TwentyTwoObjects()));
    auto streamed = dir_ / "streamed.pdf";
    auto made = RunTool({"qpdf", plain.string(), "--object-streams=generate", streamed.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    PdfBytes original = ToBytes(ReadFile(streamed));
    PdfFile file(original, std::nullopt);
    ASSERT_TRUE(file.UsesXrefStream());
    std::int32_t size = file.Size();
    PdfUpdate update(file);
    update.Add(Text("new"));
    update.Add(Text("newer"));
    // Stores the object unchanged, which still makes it part of the update and gives the index a
    // second run apart from the new numbers.
    update.Replace(2, file.Get(2));
    PdfBytes out = update.Write();
    ASSERT_TRUE(StartsWith(out, original));
    std::string text = BytesToString(out);
    // The two added strings take size and size + 1, so the cross-reference stream, itself an
    // object, gets the next number.
    std::int32_t xrefNumber = size + 2;
    auto header = text.rfind(std::to_string(xrefNumber) + " 0 obj\n");
    ASSERT_NE(header, std::string::npos);
    EXPECT_TRUE(text.ends_with("\nendstream\nendobj\nstartxref\n" + std::to_string(header) + "\n%%EOF\n"));
    std::string dictionary = text.substr(header, text.find("stream\n", header) - header);
    // Index lists object 2 alone and then three objects from size on, the third being the stream
    // itself. Four entries of 1 + 4 + 2 bytes make the Length of 28, and Size is one above the
    // stream's own number.
    EXPECT_NE(dictionary.find("/Type /XRef/Size " + std::to_string(size + 3) + "/Index [2 1 " +
                              std::to_string(size) + " 3]/W [1 4 2]/Length 28>>"),
              std::string::npos)
        << dictionary;
    EXPECT_NE(dictionary.find("/Prev " + std::to_string(file.StartXref())), std::string::npos);

    ExpectQpdfCheck(Write("stream.pdf", out));
    PdfFile reread(out, std::nullopt);
    EXPECT_TRUE(reread.UsesXrefStream());
    EXPECT_EQ(reread.Get(size + 1)->ToString(), "(newer)");
    // The stream has an entry for itself, and that entry must agree with the offset given after
    // startxref.
    EXPECT_EQ(reread.LocationOf(xrefNumber)->Offset, static_cast<std::int64_t>(header));
    EXPECT_EQ(reread.PageReferences().size(), 1u);
}

// Both rounds write an update with no objects over the same PdfFile, so the difference in the
// trailer comes from the flag alone. The ID gains a space between its two strings because the
// trailer is serialized anew, not copied as text.
TEST_F(PdfUpdateTest, DropInfoKeepsRootIdAndEncrypt) {
    PdfFile file(ToBytes(TwentyTwoObjects()), std::nullopt);
    for (bool drop : {false, true}) {
        PdfUpdate update(file);
        update.SetDropInfo(drop);
        PdfFile reread(update.Write(), std::nullopt);
        EXPECT_EQ(reread.Trailer()->Has("Info"), !drop);
        EXPECT_TRUE(reread.Trailer()->Has("Root"));
        EXPECT_EQ(reread.Trailer()->Get("ID")->ToString(), "[<0A0B> <0C0D>]");
    }
}

// An update to an encrypted file is encrypted with the file's own handler and opens with the password in
// qpdf.
TEST_F(PdfUpdateTest, EncryptedFilesStayEncrypted) {
    auto sample = Write("sample.pdf", ToBytes(SampleDocument()));
    // The options are the user password, the owner password and the key length, closed by a double
    // dash. At 128 bits the use-aes option picks between RC4 and AES, and qpdf refuses to write
    // RC4 unless weak cryptography is allowed. The last case also packs objects into object
    // streams.
    struct Case {
        std::string name;
        std::vector<std::string> options;
    } cases[] = {
        {"rc4-40", {"--allow-weak-crypto", "--encrypt", "user", "owner", "40", "--"}},
        {"rc4-128", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}},
        {"aes-128", {"--encrypt", "user", "owner", "128", "--use-aes=y", "--"}},
        {"aes-256", {"--encrypt", "user", "owner", "256", "--"}},
        {"aes-256-objstm", {"--object-streams=generate", "--encrypt", "user", "owner", "256", "--"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto encrypted = dir_ / (c.name + ".pdf");
        std::vector<std::string> args{"qpdf", sample.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(encrypted.string());
        auto made = RunTool(args);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        PdfBytes original = ToBytes(ReadFile(encrypted));
        // Either password must give access to the same file key, so an update made after opening
        // with one of them has to be readable in the same way.
        for (const std::string password : {"user", "owner"}) {
            PdfFile file(original, password);
            PdfUpdate update(file);
            auto note = std::make_shared<PdfDictionary>();
            // The two entries contrast on purpose: a PdfString is encrypted on writing, while a
            // PdfRaw goes out exactly as given, as the search for the marker below confirms.
            note->Set("Secret", Text("plain words here"))
                .Set("Marker", std::make_shared<PdfRaw>("(raw marker)"));
            auto noteRef = update.Add(note);
            auto streamRef = update.Add(
                std::make_shared<PdfStream>(nullptr, ToBytes("stream words here, plainly written")));
            // The new entries go into a copy, which then replaces the catalog under its existing
            // number, so the Root reference in the trailer needs no change.
            auto catalog = file.Dict(file.Root())->Copy();
            catalog->Set("Note", noteRef).Set("NoteStream", streamRef);
            update.Replace(file.Root()->Number, catalog);
            PdfBytes out = update.Write();
            ASSERT_TRUE(StartsWith(out, original));
            std::string text = BytesToString(out);
            EXPECT_EQ(text.find("plain words"), std::string::npos);
            EXPECT_EQ(text.find("stream words"), std::string::npos);
            EXPECT_NE(text.find("/Marker (raw marker)"), std::string::npos);
            EXPECT_NE(text.find("/Secret <"), std::string::npos);  // ciphertext is written in hexadecimal

            auto path = Write(c.name + "-updated.pdf", out);
            ExpectQpdfCheck(path, password);
            // qpdf decrypts what the update appended to the words it was given.
            auto shown = RunTool({"qpdf", "--password=" + password,
                                  "--show-object=" + std::to_string(streamRef->Number),
                                  "--filtered-stream-data", path.string()});
            EXPECT_EQ(shown.output, "stream words here, plainly written");
            auto json = RunTool({"qpdf", "--password=" + password, "--json-output", "--json-key=qpdf",
                                 path.string(), (dir_ / "out.json").string()});
            EXPECT_NE(ReadFile(dir_ / "out.json").find("plain words here"), std::string::npos);

            PdfFile reread(out, password);
            auto readNote = reread.Dict(reread.Dict(reread.Root())->Get("Note"));
            // Fatal because the next line dereferences the dictionary.
            ASSERT_NE(readNote, nullptr);
            EXPECT_EQ(As<PdfString>(readNote->Get("Secret"))->Decode(), "plain words here");
            auto readStream = As<PdfStream>(reread.Resolve(reread.Dict(reread.Root())->Get("NoteStream")));
            EXPECT_EQ(BytesToString(reread.Decode(*readStream)), "stream words here, plainly written");
            EXPECT_EQ(reread.PageReferences().size(), 2u);
        }
    }
}

// Four pages cover the shapes Annots can have: a reference to an array, no entry, a direct array,
// and a reference to something else. Page 7 points at the catalog, which must not be overwritten
// with an array.
TEST_F(PdfUpdateTest, AddAnnotation) {
    HandMadePdf pdf;
    pdf.objects = {"<</Type /Catalog/Pages 2 0 R>>",
                   "<</Type /Pages/Kids [3 0 R 4 0 R 5 0 R 7 0 R]/Count 4>>",
                   "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/Annots 6 0 R>>",
                   "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]>>",
                   "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/Annots [8 0 R]>>",
                   "[8 0 R]",
                   "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/Annots 1 0 R>>",
                   "<</Type /Annot/Subtype /Text/Rect [0 0 10 10]>>"};
    PdfBytes original = ToBytes(pdf.Build());
    PdfFile file(original, std::nullopt);
    PdfUpdate update(file);
    // The document has eight objects, so this one becomes 9 0 R in the arrays checked below.
    auto annotation = update.Add(std::make_shared<PdfDictionary>());
    update.AddAnnotation(PdfReference(3, 0), annotation);  // indirect array: the array is replaced
    update.AddAnnotation(PdfReference(4, 0), annotation);  // none: the page gets a one-element array
    update.AddAnnotation(PdfReference(5, 0), annotation);  // direct array: extended
    update.AddAnnotation(PdfReference(7, 0), annotation);  // a reference to no array: replaced by a new one
    // The failed call comes before Write, so the checks that follow also show that it leaves the
    // queued changes usable.
    EXPECT_THROW(update.AddAnnotation(PdfReference(40, 0), annotation), InvalidDataException);
    PdfBytes out = update.Write();
    auto path = Write("annotations.pdf", out);
    ExpectQpdfCheck(path);
    PdfFile reread(out, std::nullopt);
    EXPECT_EQ(reread.Get(6)->ToString(), "[8 0 R 9 0 R]");
    // An equal offset means the page was not written again; the new annotation reached it through
    // array 6.
    EXPECT_EQ(reread.LocationOf(3)->Offset, file.LocationOf(3)->Offset);  // page 3 untouched
    EXPECT_EQ(reread.Dict(reread.Get(4))->Get("Annots")->ToString(), "[9 0 R]");
    EXPECT_EQ(reread.Dict(reread.Get(5))->Get("Annots")->ToString(), "[8 0 R 9 0 R]");
    EXPECT_EQ(reread.Dict(reread.Get(7))->Get("Annots")->ToString(), "[9 0 R]");
    // The exception type is already checked above; this second call is for the message.
    try {
        update.AddAnnotation(PdfReference(40, 0), annotation);
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "The page was not found.");
    }
}

TEST_F(PdfUpdateTest, FieldsAndTheirNames) {
    PdfBytes original = ToBytes(SampleDocument());
    PdfFile file(original, std::nullopt);
    PdfUpdate update(file);
    // Full names join the partial names with a period, and a parent is listed as well as its
    // child.
    EXPECT_EQ(update.FieldNames(), (std::set<std::string>{"a", "a.b"}));
    auto field = std::make_shared<PdfDictionary>();
    field->Set("T", Text("c\xC3\xA9")).Set("FT", std::make_shared<PdfName>("Tx"));
    auto fieldRef = update.Add(field);
    // The callback receives the form dictionary, so other entries can be changed in the same
    // update that extends Fields.
    update.AddFields({fieldRef}, [](PdfDictionary& form) {
        form.Set("NeedAppearances", std::make_shared<PdfBool>(true));
    });
    PdfBytes out = update.Write();
    ExpectQpdfCheck(Write("fields.pdf", out));
    PdfFile reread(out, std::nullopt);
    PdfUpdate next(reread);
    EXPECT_EQ(next.FieldNames(), (std::set<std::string>{"a", "a.b", "c\xC3\xA9"}));
    auto form = reread.Dict(reread.Dict(reread.Root())->Get("AcroForm"));
    EXPECT_EQ(form->ToString(),
              "<</Fields [10 0 R " + std::to_string(fieldRef->Number) + " 0 R]/NeedAppearances true>>");
    // The catalog keeps its other entries.
    EXPECT_EQ(As<PdfString>(reread.Dict(reread.Root())->Get("Lang"))->Decode(), "en-US");

    // An indirect form stays indirect; an indirect Fields array is replaced in place.
    HandMadePdf indirect;
    // Object 5 appears twice in the array, yet its names come out once because FieldNames returns
    // a set. AddFields keeps the duplicate and simply appends, giving [5 0 R 5 0 R 6 0 R].
    indirect.objects = {"<</Type /Catalog/Pages 2 0 R/AcroForm 3 0 R>>",
                        "<</Type /Pages/Kids []/Count 0>>",
                        "<</Fields 4 0 R/DA (/Helv 0 Tf)>>",
                        "[5 0 R 5 0 R]",
                        "<</T (x)/Kids [6 0 R]>>",
                        "<</T (y)/Parent 5 0 R>>"};
    PdfFile second(ToBytes(indirect.Build()), std::nullopt);
    PdfUpdate secondUpdate(second);
    EXPECT_EQ(secondUpdate.FieldNames(), (std::set<std::string>{"x", "x.y"}));
    secondUpdate.AddFields({std::make_shared<PdfReference>(6, 0)});
    PdfFile secondRead(secondUpdate.Write(), std::nullopt);
    EXPECT_EQ(secondRead.Get(4)->ToString(), "[5 0 R 5 0 R 6 0 R]");
    // The catalog only refers to the form, so with an indirect form there is no reason to write it
    // again.
    EXPECT_EQ(secondRead.LocationOf(1)->Offset, second.LocationOf(1)->Offset);
}

// The table lists the written objects in runs of consecutive numbers, whatever order they were stored in.
TEST_F(PdfUpdateTest, TableGroupsObjectsIntoRunsOfConsecutiveNumbers) {
    PdfBytes original = ToBytes(TwentyTwoObjects());
    PdfFile file(original, std::nullopt);
    PdfUpdate update(file);
    // Sorted, these are 3 4 5, then 9 10, then 12, giving the headers "3 3", "9 2" and "12 1":
    // first number and count. The page tree loses its page to a number here, so the result is not
    // passed to qpdf.
    for (std::int32_t number : {10, 9, 3, 5, 4, 12}) update.Replace(number, std::make_shared<PdfNumber>(1.0));
    const std::string written = BytesToString(update.Write());
    const std::string table = written.substr(written.rfind("\nxref\n"));
    std::vector<std::string> headers;
    std::istringstream lines(table);
    // Picks out the run headers: entry lines are 19 characters long once the newline is removed,
    // and the other short lines, such as xref and startxref, contain no space.
    for (std::string line; std::getline(lines, line);)
        if (line.size() < 10 && line.find(' ') != std::string::npos) headers.push_back(line);
    EXPECT_EQ(headers, (std::vector<std::string>{"3 3", "9 2", "12 1"})) << table;
}

TEST_F(PdfUpdateTest, NothingToWriteStillFormsAValidSection) {
    PdfBytes original = ToBytes(TwentyTwoObjects());
    PdfFile file(original, std::nullopt);
    PdfUpdate update(file);
    PdfBytes out = update.Write();
    // With nothing stored the table has no runs at all, so the trailer keyword follows directly;
    // these two lines are 13 bytes.
    EXPECT_EQ(BytesToString(out).substr(original.size(), 13), "xref\ntrailer\n");
    PdfFile reread(out, std::nullopt);
    EXPECT_EQ(reread.Get(6)->ToString(), "(object 6)");
}

// A trailer whose Size is too small must not make an added object take an existing object's number.
TEST_F(PdfUpdateTest, NewNumbersNeverReuseExistingOnes) {
    std::string text = TwentyTwoObjects();
    // The padded value has the same length as the one it replaces, so no byte in the file moves.
    text.replace(text.find("/Size 23"), 8, "/Size  3");
    PdfFile file(ToBytes(text), std::nullopt);
    EXPECT_EQ(file.Size(), 3);
    PdfUpdate update(file);
    // Numbering continues after 22, the highest number in the table, and not from the trailer's 3,
    // which would have replaced the page checked below.
    EXPECT_EQ(update.Add(Text("added"))->Number, 23);
    PdfFile reread(update.Write(), std::nullopt);
    EXPECT_EQ(reread.Get(3)->ToString(), "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]>>");
    EXPECT_EQ(reread.Get(23)->ToString(), "(added)");

    std::string full = TwentyTwoObjects();
    full.replace(full.find("/Size 23"), 8,
                 "/Size 2147483647");  // the trailer follows the table: offsets hold
    PdfFile huge(ToBytes(full), std::nullopt);
    PdfUpdate hugeUpdate(huge);
    // Size is already the largest 32-bit signed value; using it as an object number would require
    // a Size one higher, which does not fit.
    EXPECT_THROW(hugeUpdate.Add(Text("one too many")), InvalidDataException);

    // No Size, and the table lists the highest possible number: no number is left above it, and none may
    // wrap round onto the catalog.
    std::string highest = TwentyTwoObjects();
    // Adds a run with a single entry at the end of the table. Everything the existing offsets
    // point to lies before this spot, so they remain correct.
    highest.insert(highest.find("trailer"), "2147483647 1\n0000000009 00000 n\r\n");
    highest.replace(highest.find("/Size 23"), 8, "        ");
    PdfFile top(ToBytes(highest), std::nullopt);
    // Highest number plus one would overflow, so the computed size stops at the 32-bit maximum.
    EXPECT_EQ(top.Size(), 2147483647);
    PdfUpdate topUpdate(top);
    EXPECT_THROW(topUpdate.Add(Text("nowhere to go")), InvalidDataException);
}

}  // namespace
}  // namespace vantle::pdfengine
