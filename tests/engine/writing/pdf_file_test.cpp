/*
 * Checks a PDF reader against qpdf and other tools. One sample document is built once, and qpdf
 * rewrites it with different cross-reference kinds, layouts and ciphers into a directory the suite
 * shares; the results are opened from memory and sent through one common content check. Further
 * tests patch single keys in an encrypted file, run over files of other producers, or assemble a
 * small PDF by hand. Where a tool can judge the same input, its verdict is tested too, so that a
 * bad test file is not mistaken for a reader failure.
 */
#include "engine/writing/pdf_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <memory>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "engine/pdf_exception.h"
#include "engine/writing/writing_test_support.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;

const std::string kContent1 = "BT /F1 24 Tf 72 720 Td (Hello, page one) Tj ET";

// Every form qpdf writes, made once for the suite from the hand-made sample.
class QpdfForms : public ::testing::Test {
protected:
    // One way to call qpdf on the sample. The name is also the output file's base name, so it must
    // be unique within Forms(). The two passwords repeat what options passes to --encrypt, so both
    // places must change together.
    struct Form {
        std::string name;
        std::vector<std::string> options;
        std::string user;  // empty for an unencrypted file
        std::string owner;
    };

    // This list drives both the set-up, which writes one file per entry, and the read-back test,
    // which opens each of them. A new entry is therefore written and tested without further code.
    static std::vector<Form> Forms() {
        return {
            {"plain", {"--object-streams=disable"}, "", ""},
            {"objstm", {"--object-streams=generate"}, "", ""},
            {"qdf", {"--qdf"}, "", ""},
            {"linearized", {"--linearize"}, "", ""},
            {"linearized-objstm", {"--linearize", "--object-streams=generate"}, "", ""},
            {"rc4-40", {"--allow-weak-crypto", "--encrypt", "user", "owner", "40", "--"}, "user", "owner"},
            {"rc4-128",
             {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"},
             "user",
             "owner"},
            {"aes-128", {"--encrypt", "user", "owner", "128", "--use-aes=y", "--"}, "user", "owner"},
            {"aes-128-objstm",
             {"--object-streams=generate", "--encrypt", "user", "owner", "128", "--use-aes=y", "--"},
             "user",
             "owner"},
            {"aes-256", {"--encrypt", "user", "owner", "256", "--"}, "user", "owner"},
            {"aes-256-r5",
             {"--allow-weak-crypto", "--encrypt", "user", "owner", "256", "--force-R5", "--"},
             "user",
             "owner"},
            {"aes-256-objstm",
             {"--object-streams=generate", "--encrypt", "user", "owner", "256", "--"},
             "user",
             "owner"},
        };
    }

    // Runs once, before the first test of the suite. The sample must pass qpdf --check first,
    // otherwise a later failure could come from the input and not from the form. A failed
    // ASSERT_EQ leaves the function, so the forms after it are not written.
    static void SetUpTestSuite() {
        dir_ = new vantle::testing::TempDir();
        vantle::testing::WriteFile(Path("sample"), SampleDocument());
        auto check = RunTool({"qpdf", "--check", Path("sample").string()});
        ASSERT_EQ(check.exitCode, 0) << check.output;
        for (const auto& form : Forms()) {
            // The argument order is qpdf, input, options, output. The encryption options end with
            // a lone --, which closes the --encrypt group, so that the output path is not taken
            // for one more encryption argument.
            std::vector<std::string> args{"qpdf", Path("sample").string()};
            args.insert(args.end(), form.options.begin(), form.options.end());
            args.push_back(Path(form.name).string());
            auto result = RunTool(args);
            ASSERT_EQ(result.exitCode, 0) << form.name << ": " << result.output;
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Dereferences dir_, so it may be called only between set-up and tear-down of the suite. It
    // just builds a path: "plain" gives plain.pdf in the shared directory, whether or not that
    // file exists.
    static std::filesystem::path Path(const std::string& name) { return *dir_ / (name + ".pdf"); }
    static PdfBytes Bytes(const std::string& name) { return ToBytes(ReadFile(Path(name))); }

    // Shared by the tests of the suite, so files they add need names of their own, hence prefixes
    // such as empty- and password-.
    static vantle::testing::TempDir* dir_;
};

vantle::testing::TempDir* QpdfForms::dir_ = nullptr;

// What the sample holds, read back through the reader as its users read it.
void ExpectSampleContent(PdfFile& file, const std::string& label) {
    // The label is printed with each failure below and tells forms and passwords apart. An ASSERT
    // in this helper ends only the helper, so the calling test goes on with its next file.
    SCOPED_TRACE(label);
    auto catalog = file.Dict(file.Root());
    ASSERT_NE(catalog, nullptr);
    auto lang = As<PdfString>(file.Resolve(catalog->Get("Lang")));
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(lang->Decode(), "en-US");
    auto metadata = As<PdfStream>(file.Resolve(catalog->Get("Metadata")));
    ASSERT_NE(metadata, nullptr);
    // The literal is cut before the final e because a hex escape takes in as many hex digits as
    // follow, and e is one. The bytes are UTF-8: C3 BC for ü and C3 9F for ß.
    EXPECT_NE(BytesToString(file.Decode(*metadata))
                  .find("Gr\xC3\xBC\xC3\x9F"
                        "e</x:xmpmeta>"),
              std::string::npos);
    // Info hangs off the trailer, not the catalog. In a file with a cross-reference stream, that
    // stream's dictionary plays the trailer's part, so the lookup has to work for both kinds.
    auto info = file.Dict(file.Trailer()->Get("Info"));
    ASSERT_NE(info, nullptr);
    auto title = As<PdfString>(file.Resolve(info->Get("Title")));
    ASSERT_NE(title, nullptr);
    // In an encrypted form this proves that strings are decrypted, while the page contents below
    // prove the same for streams.
    EXPECT_EQ(title->Decode(),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    auto pages = file.PageReferences();
    ASSERT_EQ(pages.size(), 2u);
    auto page = file.Dict(pages[0]);
    auto contents = As<PdfStream>(file.Resolve(page->Get("Contents")));
    ASSERT_NE(contents, nullptr);
    std::string text = BytesToString(file.Decode(*contents));
    EXPECT_NE(text.find("(Hello, page one) Tj"), std::string::npos) << text;
    // Every object resolves, and every stream decodes.
    for (std::int32_t number = 1; number < file.Size(); ++number) {
        auto object = file.Get(number);
        ASSERT_NE(object, nullptr);
        if (auto stream = As<PdfStream>(object)) {
            EXPECT_NO_THROW(file.Decode(*stream)) << number;
        }
    }
}

// Opens each form in the ways that should work and in those that should not. An encrypted file
// must show the same content whether it is opened with the user or the owner password.
TEST_F(QpdfForms, EveryFormOpensAndReadsBack) {
    for (const auto& form : Forms()) {
        PdfBytes data = Bytes(form.name);
        if (form.user.empty()) {
            PdfFile file(data, std::nullopt);
            EXPECT_EQ(file.Security(), nullptr);
            ExpectSampleContent(file, form.name);
            continue;
        }
        for (const auto& password : {form.user, form.owner}) {
            PdfFile file(data, password);
            ASSERT_NE(file.Security(), nullptr);
            ExpectSampleContent(file, form.name + " / " + password);
        }
        // A missing password and a wrong one give the same code, PasswordRequired; only the
        // message tells them apart, so both texts are pinned.
        try {
            PdfFile file(data, std::nullopt);
            ADD_FAILURE() << form.name;
        } catch (const PdfException& e) {
            EXPECT_EQ(e.Error(), PdfError::PasswordRequired);
            EXPECT_STREQ(e.what(), "This document is protected: its password is needed to change it.");
        }
        // "User" differs from the real password only in case and "owner2" only by one added
        // character, so neither case folding nor a comparison of beginnings may let them in.
        for (const std::string wrong : {"", "User", "owner2"}) {
            try {
                PdfFile file(data, wrong);
                ADD_FAILURE() << form.name << " opened with " << wrong;
            } catch (const PdfException& e) {
                EXPECT_EQ(e.Error(), PdfError::PasswordRequired);
                EXPECT_STREQ(e.what(), "The password is not correct.");
            }
        }
    }
}

TEST_F(QpdfForms, SectionKindsAndCiphers) {
    using Cipher = PdfEncryption::Cipher;
    // Object streams need a cross-reference stream, since a classic table has no entry kind for an
    // object packed inside another; hence true for the two objstm rows and false for the rest.
    struct Case {
        std::string form;
        bool xrefStream;
        Cipher strings, streams;
    } cases[] = {
        {"plain", false, Cipher::None, Cipher::None},
        {"objstm", true, Cipher::None, Cipher::None},
        {"qdf", false, Cipher::None, Cipher::None},
        {"rc4-40", false, Cipher::Rc4, Cipher::Rc4},
        {"rc4-128", false, Cipher::Rc4, Cipher::Rc4},
        {"aes-128", false, Cipher::Aes128, Cipher::Aes128},
        {"aes-256", false, Cipher::Aes256, Cipher::Aes256},
        {"aes-256-objstm", true, Cipher::Aes256, Cipher::Aes256},
    };
    for (const auto& c : cases) {
        // The password is passed for the unencrypted forms as well; they must open all the same
        // and report no Security.
        PdfFile file(Bytes(c.form), std::string("owner"));
        EXPECT_EQ(file.UsesXrefStream(), c.xrefStream) << c.form;
        if (file.Security()) {
            EXPECT_EQ(file.Security()->StringCipher(), c.strings) << c.form;
            EXPECT_EQ(file.Security()->StreamCipher(), c.streams) << c.form;
        } else {
            // Without Security there is no cipher to ask for, so the row itself must expect None.
            // This catches an encrypted form that was opened as if it were plain.
            EXPECT_EQ(c.strings, Cipher::None) << c.form;
        }
    }
}

// An empty user password lets a file restrict permissions and still open for everyone. Each key
// length is tried twice: with an empty password given and with none given at all.
TEST_F(QpdfForms, EmptyUserPasswordOpensWithEmptyText) {
    for (const std::string bits : {"40", "128", "256"}) {
        auto out = Path("empty-" + bits);
        auto result = RunTool({"qpdf", Path("sample").string(), "--allow-weak-crypto", "--encrypt", "",
                               "secret", bits, "--", out.string()});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        PdfFile file(ToBytes(ReadFile(out)), std::string());
        ExpectSampleContent(file, "empty user password, " + bits);
        // Without a password it opens as every reader opens it.
        PdfFile asReaders(ToBytes(ReadFile(out)), std::nullopt);
        ExpectSampleContent(asReaders, "no password, " + bits);
    }
}

// Passwords that open a file in qpdf open it here too.
TEST_F(QpdfForms, PasswordsPreparedAsOtherReadersDo) {
    // The user text goes to qpdf when it writes the file; the open text goes to qpdf and the
    // reader afterwards. They differ in the last row, where 127 x's are followed by "anything":
    // the cut at 127 bytes drops the addition and leaves the same password.
    struct Case {
        std::string bits;
        std::vector<std::string> extra;
        std::string user;  // as typed (UTF-8)
        std::string open;  // what opens it here
    } cases[] = {
        // Older revisions hash a non-ASCII password in PDFDocEncoding, as qpdf writes it.
        {"128", {"--use-aes=n"}, "p\xC3\xA4sswort", "p\xC3\xA4sswort"},
        {"40",
         {},
         "\xE2\x82\xAC"
         "uro\xE2\x80\xA2",
         "\xE2\x82\xAC"
         "uro\xE2\x80\xA2"},
        {"128",
         {"--use-aes=y"},
         "gr\xC3\xBC\xC3\x9F"
         "e",
         "gr\xC3\xBC\xC3\x9F"
         "e"},
        // Revision 6 uses UTF-8 and the first 127 bytes only.
        {"256", {}, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"256", {}, std::string(127, 'x'), std::string(127, 'x') + "anything"},
    };
    // Gives each case a file of its own, password-0 to password-4, since bits repeats between rows
    // and could not name the files.
    int i = 0;
    for (const auto& c : cases) {
        auto out = Path("password-" + std::to_string(i++));
        std::vector<std::string> args{
            "qpdf", Path("sample").string(), "--allow-weak-crypto", "--encrypt", c.user, "owner", c.bits};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.insert(args.end(), {"--", out.string()});
        auto result = RunTool(args);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        // qpdf has to accept the same password first. If it does not, the row's expectation is
        // wrong and the reader's result says nothing.
        auto qpdfCheck = RunTool({"qpdf", "--check", "--password=" + c.open, out.string()});
        EXPECT_EQ(qpdfCheck.exitCode, 0) << "qpdf itself does not open it: " << qpdfCheck.output;
        PdfFile file(ToBytes(ReadFile(out)), c.open);
        ExpectSampleContent(file, c.bits + " " + c.user);
        EXPECT_THROW(PdfFile(ToBytes(ReadFile(out)), std::string("wrong")), PdfException);
    }
}

// An AES-128 file whose encryption dictionary has no Length: the AESV2 crypt filter always has a 128-bit key.
TEST_F(QpdfForms, Aes128WithoutLengthOpens) {
    std::string text = ReadFile(Path("aes-128"));
    auto at = text.find("/Length 128");
    ASSERT_NE(at, std::string::npos);
    // A second match could be the length of some stream, and the edit might then hit the wrong
    // dictionary.
    ASSERT_EQ(text.find("/Length 128", at + 1), std::string::npos);
    text.replace(at, 11, "/Lengtx 128");  // same size: every offset stays right
    auto path = Path("aes-128-no-length");
    vantle::testing::WriteFile(path, text);
    // qpdf must open the edited bytes too, which confirms that the entry may be left out.
    auto qpdfCheck = RunTool({"qpdf", "--check", "--password=user", path.string()});
    EXPECT_EQ(qpdfCheck.exitCode, 0) << qpdfCheck.output;
    for (const std::string password : {"user", "owner"}) {
        PdfFile file(ToBytes(text), password);
        ExpectSampleContent(file, "without Length, " + password);
    }
}

// StrF left out: strings are not encrypted while streams use the filter StmF names.
TEST_F(QpdfForms, MissingStringFilterMeansIdentity) {
    std::string text = ReadFile(Path("aes-128"));
    auto at = text.find("/StrF /StdCF");
    ASSERT_NE(at, std::string::npos);
    // Both texts have 12 characters, so the offsets in the cross-reference table still hold. StrX
    // means nothing to a reader, which makes StrF absent.
    text.replace(at, 12, "/StrX /StdCF");
    PdfFile file(ToBytes(text), std::string("user"));
    EXPECT_EQ(file.Security()->StringCipher(), PdfEncryption::Cipher::None);
    EXPECT_EQ(file.Security()->StreamCipher(), PdfEncryption::Cipher::Aes128);
    // Only a stream is read back. The strings in these bytes were encrypted when qpdf wrote them
    // and are now taken as they stand, so ExpectSampleContent would fail on Lang and Title.
    auto contents = As<PdfStream>(file.Resolve(file.Dict(file.PageReferences()[0])->Get("Contents")));
    EXPECT_NE(BytesToString(file.Decode(*contents)).find("(Hello, page one) Tj"), std::string::npos);
}

// A signature value is never encrypted: qpdf leaves it in the clear, and the reader does not decrypt it.
TEST_F(QpdfForms, SignatureContentsReadBackUnchanged) {
    HandMadePdf pdf;
    pdf.objects = {"<</Type /Catalog/Pages 2 0 R/Signatures [3 0 R]>>", "<</Type /Pages/Kids []/Count 0>>",
                   "<</Type /Sig/Filter /Adobe.PPKLite/Contents <0102030405060708>/Name (Signer)"
                   "/ByteRange [0 10 20 30]>>"};
    vantle::testing::WriteFile(Path("signed"), pdf.Build());
    // One round with AES and one with RC4, both with 128-bit keys; the second overwrites the file
    // of the first.
    for (const std::string kind : {"--use-aes=y", "--use-aes=n"}) {
        auto out = Path("signed-encrypted");
        auto result = RunTool({"qpdf", Path("signed").string(), "--allow-weak-crypto", "--encrypt", "u", "o",
                               "128", kind, "--", out.string()});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        PdfFile file(ToBytes(ReadFile(out)), std::string("u"));
        std::map<std::string, std::string> seen;
        // qpdf may number the objects anew, so the signature is looked for by its ByteRange key
        // and not by number.
        for (std::int32_t number = 1; number < file.Size(); ++number) {
            auto dictionary = As<PdfDictionary>(file.Get(number));
            if (!dictionary || !dictionary->Has("ByteRange")) continue;
            auto contents = As<PdfString>(dictionary->Get("Contents"));
            ASSERT_NE(contents, nullptr);
            // The map is keyed by the decoded Name, so an entry under Signer exists only if that
            // ordinary string was decrypted. This shows both halves at once: Name decrypted,
            // Contents left alone.
            for (const char* key : {"Name", "Reason"})
                if (auto string = As<PdfString>(dictionary->Get(key)))
                    seen[string->Decode()] = BytesToString(contents->Bytes);
        }
        // Indexing the map adds an empty string for a missing key, so a signature that was not
        // found fails here as well.
        EXPECT_EQ(seen["Signer"], std::string("\x01\x02\x03\x04\x05\x06\x07\x08")) << kind;
    }
}

// Real files of other producers, kept in the repository.
TEST(PdfFileFixtures, ThirdPartyFilesResolveEveryObject) {
    const std::filesystem::path folder = ThirdPartyFixture("pdf20");
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".pdf") continue;
        ++seen;
        std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // Opens the file afresh, resolves its objects and returns the page count. Only streams
        // with no filter name or with FlateDecode are decoded. It uses EXPECT because an ASSERT
        // returns without a value, which a lambda that returns a count cannot do.
        auto readAll = [&] {
            PdfFile file(ToBytes(ReadFile(entry.path())), std::nullopt);
            for (std::int32_t number = 1; number < file.Size(); ++number) {
                auto stream = As<PdfStream>(file.Get(number));
                auto filter = stream ? stream->Dictionary->NameOf("Filter") : std::nullopt;
                if (stream && (!filter || *filter == "FlateDecode")) file.Decode(*stream);
            }
            EXPECT_NE(file.Dict(file.Root()), nullptr);
            return file.PageReferences().size();
        };
        auto xref = RunTool({"qpdf", "--show-xref", entry.path().string()});
        // qpdf mentions in its output when it has to reconstruct a table, and that word sends the
        // file to the refusal branch. Files with bytes before the header are picked by their name.
        bool damaged = xref.output.find("reconstruct") != std::string::npos;
        if (damaged || name.find("offset start") != std::string::npos) {
            // A damaged table (qpdf has to rebuild it) or offsets counted from bytes placed before the
            // header: the reader does not repair, it refuses with a short syntax failure.
            try {
                readAll();
                ADD_FAILURE();
            } catch (const PdfException&) {
                // PdfException is the wrong kind here: damage must surface as another
                // VantleException. This handler stands first so that the general one does not take
                // it in.
                ADD_FAILURE();
            } catch (const VantleException& e) {
                EXPECT_LT(std::string(e.what()).size(), 120u) << e.what();
            }
            continue;
        }
        auto pages = RunTool({"qpdf", "--show-npages", entry.path().string()});
        // qpdf prints the number and a line break, so the break is added to the reader's count
        // before comparing.
        EXPECT_EQ(std::to_string(readAll()) + "\n", pages.output);
    }
    // Guards against an empty or half-filled folder, with which the loop would pass after testing
    // little or nothing.
    EXPECT_GE(seen, 5);
}

}  // namespace
}  // namespace vantle::pdfengine

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// A cross-reference stream whose rows are stored with the TIFF predictor (Predictor 2), written by hand: qpdf
// reads it cleanly, and so must the reader.
TEST(PdfFileRealStructures, CrossReferenceStreamWithTheTiffPredictorReads) {
    // The header is 9 bytes long, so object 1 starts at offset 9, object 2 at 55 and object 3 at
    // 108.
    std::string file = "%PDF-1.5\n";
    const std::vector<std::string> bodies = {"<</Type /Catalog/Pages 2 0 R>>",
                                             "<</Type /Pages/Kids [3 0 R]/Count 1>>",
                                             "<</Type /Page/Parent 2 0 R/MediaBox [0 0 200 200]>>"};
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    // The cross-reference stream is object 4 and lists itself. With the free entry 0 this makes
    // the five rows that Size 5 promises.
    offsets.push_back(xref);
    // Rows of type (1 byte), offset (2 bytes), generation (1 byte); each byte stored as its difference from
    // the byte to its left.
    std::string rows;
    // For object 1, at offset 9, the row 01 00 09 00 is stored as 01 FF 09 F7, since 0 - 1 and 0 -
    // 9 wrap around modulo 256. The first byte has no left neighbour and stays as it is. An offset
    // has two bytes here, so it must stay below 65536.
    const auto addRow = [&rows](int type, std::size_t offset, int generation) {
        const unsigned char row[4] = {
            static_cast<unsigned char>(type), static_cast<unsigned char>(offset >> 8),
            static_cast<unsigned char>(offset), static_cast<unsigned char>(generation)};
        rows.push_back(static_cast<char>(row[0]));
        for (int i = 1; i < 4; ++i) rows.push_back(static_cast<char>(row[i] - row[i - 1]));
    };
    addRow(0, 0, 255);
    for (std::size_t offset : offsets) addRow(1, offset, 0);
    // compressBound gives the most room zlib may need; compress then sets size to what it used.
    // The cut below matters because packed.size() becomes the stream's Length.
    uLongf size = compressBound(rows.size());
    std::string packed(size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                       reinterpret_cast<const Bytef*>(rows.data()), rows.size()),
              Z_OK);
    packed.resize(size);
    // W [1 2 1] adds up to the 4 bytes per row that Columns names; the two must agree or the
    // differences are undone across row borders. Root stands in this dictionary in place of a
    // trailer, and startxref gives the offset of object 4.
    file +=
        "4 0 obj\n<</Type /XRef/Size 5/W [1 2 1]/Root 1 0 R/Filter /FlateDecode"
        "/DecodeParms <</Predictor 2/Columns 4>>/Length " +
        std::to_string(packed.size()) + ">>\nstream\n" + packed + "\nendstream\nendobj\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n";
    TempDir dir;
    WriteFile(dir / "tiff-xref.pdf", file);
    const ToolResult check = RunTool({"qpdf", "--check", (dir / "tiff-xref.pdf").string()});
    ASSERT_EQ(check.exitCode, 0) << check.output;

    PdfFile reader(ToBytes(file), std::nullopt);
    // The offset is right only if the differences were added up again: for object 3 the stored
    // bytes 01 FF 6C 94 give back 01 00 6C 00, which is offset 108.
    EXPECT_EQ(reader.LocationOf(3)->Offset, static_cast<std::int64_t>(offsets[2]));
    EXPECT_EQ(reader.Dict(reader.Root())->NameOf("Type"), "Catalog");
    EXPECT_EQ(reader.PageReferences().size(), 1u);
}

// A /Kids array naming one page twice: PDFium, qpdf and poppler count it each time it is listed, and so does
// the reader, so that page indexes agree between the layers.
TEST(PdfFileRealStructures, PageListedTwiceCountsAsOtherReadersCountIt) {
    PdfBuilder pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    // Object 3 stands first and last in Kids and Count includes both, so a reader that skips pages
    // it has already met would find 2 where 3 are stated.
    pdf.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R] /Count 3 >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>");
    const std::string bytes = pdf.Build(1);
    TempDir dir;
    WriteFile(dir / "twice.pdf", bytes);

    PdfFile file(ToBytes(bytes), std::nullopt);
    std::vector<std::int32_t> numbers;
    for (const auto& reference : file.PageReferences()) numbers.push_back(reference->Number);
    // Order and repetition both count: index 2 must lead to object 3 again, the page that index 0
    // gives.
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{3, 4, 3}));
    EXPECT_EQ(PdfDocument::Open(dir / "twice.pdf")->PageCount(), 3);
    EXPECT_EQ(RunTool({"qpdf", "--show-npages", (dir / "twice.pdf").string()}).output, "3\n");
    const std::string info = RunTool({"pdfinfo", (dir / "twice.pdf").string()}).output;
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // "Pages:" has 6 characters; stoi skips the blanks after it and stops at the first character
    // that is not a digit.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 3) << info;
}

}  // namespace
}  // namespace vantle::pdfengine
