// Hand-made byte strings for the cross-reference structures, stream framing, filters and the hostile inputs
// the reader must refuse.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <map>

#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/writing_test_support.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;

// zlib's compressBound gives the largest size the output can need, and compress2 then sets size to
// the length really written, so the resize cuts the unused tail. The result has the zlib wrapper
// that FlateDecode data carries.
std::string Deflate(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              data.size(), 9);
    out.resize(size);
    return out;
}

// Most significant byte first: BigEndian(258, 2) gives 01 02. Bits above the width are dropped,
// and a width of at most 8 keeps the shift within the 64 bits of the value.
std::string BigEndian(std::uint64_t value, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Writes objects and sections one after another, remembering where each object starts.
struct Assembler {
    std::string out = "%PDF-1.7\n";
    // Writing a number again replaces its offset here, so a table for the older copy must be made
    // before the newer copy is added.
    std::map<int, std::int64_t> at;

    std::int64_t Obj(int number, const std::string& body, int generation = 0) {
        // Taken before the append, so it is the offset of the object's number, which is where a
        // cross-reference entry has to point.
        at[number] = static_cast<std::int64_t>(out.size());
        out += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
        return at[number];
    }
    struct Entry {
        int number;
        std::int64_t offset;
        int generation;
        char kind;
    };
    // A classic section, one subsection per entry; returns its offset.
    std::int64_t Table(const std::vector<Entry>& entries, const std::string& trailer) {
        auto offset = static_cast<std::int64_t>(out.size());
        out += "xref\n";
        char line[32];
        for (const auto& e : entries) {
            // A subsection per entry lets a test list numbers with gaps, such as 0 to 3 and then
            // 6.
            out += std::to_string(e.number) + " 1\n";
            // Ten digits, a space, five digits, a space, the kind and CR LF make the fixed 20
            // bytes of a classic entry, which fits the 32-byte buffer with its terminator.
            std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", static_cast<long long>(e.offset),
                          e.generation, e.kind);
            out += line;
        }
        out += "trailer\n" + trailer + "\n";
        return offset;
    }
    std::int64_t Entry1(int number) const { return at.at(number); }
    // A cross-reference stream object holding the rows given (already packed to the widths in `dictionary`).
    std::int64_t XrefStream(int number, const std::string& dictionary, const std::string& rows) {
        // Obj records the offset only now, so the rows passed in cannot hold the stream's own
        // offset; a test that needs it patches the finished text.
        return Obj(number, "<<" + dictionary + "/Type /XRef/Length " + std::to_string(rows.size()) +
                               ">>\nstream\n" + rows + "\nendstream");
    }
    // Returns a copy and leaves `out` as it was. The section named here is the one a reader starts
    // from; older ones are reached through Prev.
    std::string Finish(std::int64_t startxref) const {
        return out + "startxref\n" + std::to_string(startxref) + "\n%%EOF\n";
    }
};

// Seven bytes, to match W [1 4 2]. Type 1 takes an offset and a generation, type 2 the number of
// an object stream and an index in it: Row(2, 3, 1) is 02, 00 00 00 03, 00 01.
std::string Row(int type, std::uint64_t field1, std::uint64_t field2) {
    return BigEndian(type, 1) + BigEndian(field1, 4) + BigEndian(field2, 2);
}

std::string TextOf(PdfFile& file, int number) {
    auto object = file.Get(number);
    return object->ToString();
}

TEST(PdfFileStructure, NewerTableWinsAndFreesHideOlderEntries) {
    Assembler a;
    a.Obj(1, "<</Type /Catalog/Pages 2 0 R>>");
    a.Obj(2, "<</Type /Pages/Kids []/Count 0>>");
    a.Obj(3, "(old three)");
    a.Obj(4, "(old four)");
    auto first = a.Table({{0, 0, 65535, 'f'},
                          {1, a.Entry1(1), 0, 'n'},
                          {2, a.Entry1(2), 0, 'n'},
                          {3, a.Entry1(3), 0, 'n'},
                          {4, a.Entry1(4), 0, 'n'}},
                         "<</Size 5/Root 1 0 R>>");
    a.Obj(3, "(new three)", 0);
    // The second section lists just what changed: 3 at its new place and 4 as free with generation
    // 1. Objects 1 and 2 are still found through Prev.
    auto second = a.Table({{3, a.Entry1(3), 0, 'n'}, {4, 0, 1, 'f'}},
                          "<</Size 5/Root 1 0 R/Prev " + std::to_string(first) + ">>");
    PdfFile file(ToBytes(a.Finish(second)), std::nullopt);
    EXPECT_EQ(TextOf(file, 3), "(new three)");
    // The free entry in the newer section settles object 4, so the older in-use entry must not
    // bring (old four) back; the generation of the free entry is still reported.
    EXPECT_EQ(file.Get(4), PdfNull::Instance);
    EXPECT_EQ(file.GenerationOf(4), 1);
    EXPECT_EQ(file.Get(99), PdfNull::Instance);
    EXPECT_EQ(file.Size(), 5);
    EXPECT_FALSE(file.UsesXrefStream());
    EXPECT_EQ(file.StartXref(), second);
    EXPECT_EQ(file.Trailer()->ToString(), "<</Size 5/Root 1 0 R/Prev " + std::to_string(first) + ">>");
    // Only the new copy of 3 starts behind the first table. Object 4 changed as well, but a free
    // entry has no bytes in the file and is not reported.
    auto after = file.ObjectsWrittenAfter(first);
    EXPECT_EQ(after, std::vector<std::int32_t>{3});
}

TEST(PdfFileStructure, HybridFileTableFirstThenStream) {
    Assembler a;
    a.Obj(1, "<</Type /Catalog/Pages 2 0 R>>");
    a.Obj(2, "<</Type /Pages/Kids []/Count 0>>");
    // Pairs of number and offset: 5 at 0 and 6 at 6, since (five) is six bytes long. The offsets
    // count from First, which is the length of this header, 8.
    std::string header = "5 0 6 6 ";
    std::string objects = "(five)(six)";
    a.Obj(3, "<</Type /ObjStm/N 2/First " + std::to_string(header.size()) + "/Length " +
                 std::to_string(header.size() + objects.size()) + ">>\nstream\n" + header + objects +
                 "\nendstream");
    // The stream lists 5 and 6 as compressed; the table lists 6 as free, as hybrid writers do for objects
    // that older readers must not see, and the stream's entry stands for it.
    std::string rows = Row(2, 3, 0) + Row(2, 3, 1);
    auto stream = a.XrefStream(4, "/Size 7/Index [5 2]/W [1 4 2]", rows);
    auto table = a.Table({{0, 0, 65535, 'f'},
                          {1, a.Entry1(1), 0, 'n'},
                          {2, a.Entry1(2), 0, 'n'},
                          {3, a.Entry1(3), 0, 'n'},
                          {6, 0, 0, 'f'}},
                         "<</Size 7/Root 1 0 R/XRefStm " + std::to_string(stream) + ">>");
    PdfFile file(ToBytes(a.Finish(table)), std::nullopt);
    // startxref points to a classic table, and that decides the answer even though a stream was
    // read as well.
    EXPECT_FALSE(file.UsesXrefStream());
    EXPECT_EQ(TextOf(file, 5), "(five)");
    EXPECT_EQ(TextOf(file, 6), "(six)");
    // A compressed object has no offset of its own, hence the -1; the 3 is the object stream that
    // holds it and the next number its index there.
    EXPECT_EQ(file.LocationOf(5), (PdfFile::Location{-1, 3, 0, 0}));
    EXPECT_EQ(file.LocationOf(6), (PdfFile::Location{-1, 3, 1, 0}));
    // The bound includes an object that starts exactly there, so 3 is in the list, and 5 and 6
    // come with it because they are stored inside 3. The sort keeps the test from depending on the
    // order returned.
    auto after = file.ObjectsWrittenAfter(a.Entry1(3));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::int32_t>{3, 5, 6}));
}

TEST(PdfFileStructure, CrossReferenceStreamWidthsAndDefaults) {
    struct Case {
        std::string name;
        std::string dictionary;
        // A function, because the rows need the offsets of objects 1 and 2, which are known only
        // once the case's Assembler has written them.
        std::function<std::string(const Assembler&)> rows;
    } cases[] = {
        {"no Index covers 0 to Size-1, W [1 2 1]", "/Size 3/W [1 2 1]",
         [](const Assembler& a) {
             // Without Index the rows are for objects 0, 1 and 2. Each is four bytes: type, two
             // bytes of offset and one of generation, so 255 is the largest generation that fits.
             return BigEndian(0, 1) + BigEndian(0, 2) + BigEndian(255, 1) + BigEndian(1, 1) +
                    BigEndian(a.at.at(1), 2) + BigEndian(0, 1) + BigEndian(1, 1) + BigEndian(a.at.at(2), 2) +
                    BigEndian(0, 1);
         }},
        {"type width 0 makes every row type 1", "/Size 3/Index [1 2]/W [0 4 0]",
         [](const Assembler& a) { return BigEndian(a.at.at(1), 4) + BigEndian(a.at.at(2), 4); }},
        {"a short last row is not read", "/Size 3/Index [1 2]/W [1 4 2]",
         [](const Assembler& a) { return Row(1, a.at.at(1), 0) + Row(1, a.at.at(2), 0).substr(0, 6); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Assembler a;
        a.Obj(1, "<</Type /Catalog/Pages 2 0 R>>");
        a.Obj(2, "<</Type /Pages/Kids []/Count 0>>");
        auto xref = a.XrefStream(3, c.dictionary + "/Root 1 0 R", c.rows(a));
        PdfFile file(ToBytes(a.Finish(xref)), std::nullopt);
        EXPECT_TRUE(file.UsesXrefStream());
        EXPECT_EQ(TextOf(file, 1), "<</Type /Catalog/Pages 2 0 R>>");
        // The expectation hangs on the word in the case's name. Its data is 13 bytes, one row of 7
        // and 6 bytes of the next, so object 2 gets no entry and reads as null.
        bool shortRow = c.name.find("short") != std::string::npos;
        EXPECT_EQ(file.Get(2) == PdfNull::Instance, shortRow);
        // A cross-reference stream has no trailer keyword; its own dictionary serves as the
        // trailer.
        EXPECT_EQ(file.Trailer()->NameOf("Type"), "XRef");
    }
}

TEST(PdfFileStructure, PrevLoopsEndAtTheRepeat) {
    for (bool selfLoop : {true, false}) {
        Assembler a;
        a.Obj(1, "<</Type /Catalog/Pages 2 0 R>>");
        a.Obj(2, "<</Type /Pages/Kids []/Count 0>>");
        auto firstOffset = static_cast<std::int64_t>(a.out.size());
        // The first section names the second as Prev, and the second the first (or itself).
        std::string prevPlaceholder = "/Prev 0000000000";
        // Ten digits are reserved so that the real offset can be filled in later without moving a
        // byte, which would make the offsets already written wrong.
        a.Table({{1, a.Entry1(1), 0, 'n'}}, "<</Size 3/Root 1 0 R" + prevPlaceholder + ">>");
        auto second =
            a.Table({{2, a.Entry1(2), 0, 'n'}},
                    "<</Size 3/Root 1 0 R/Prev " + std::to_string(selfLoop ? 0 : firstOffset) + ">>");
        std::string text = a.Finish(second);
        char prev[32];
        std::snprintf(prev, sizeof prev, "/Prev %010lld", static_cast<long long>(second));
        text.replace(text.find(prevPlaceholder), prevPlaceholder.size(), prev);
        // This replacement makes the text longer, which does no harm: it lies behind both xref
        // keywords and all objects, and no recorded offset points past it.
        if (selfLoop) {
            auto at = text.rfind("/Prev 0>>");
            text.replace(at, 9, "/Prev " + std::to_string(second) + ">>");
        }
        auto started = ThreadCpuClock::now();
        PdfFile file(ToBytes(text), std::nullopt);
        EXPECT_LT(ThreadCpuClock::now() - started, WorkBound(2));
        EXPECT_EQ(TextOf(file, 2), "<</Type /Pages/Kids []/Count 0>>");
        // When the second section names itself, the first is never reached, so object 1 is
        // missing; in the two-section loop both are read before the repeat ends the walk.
        EXPECT_EQ(TextOf(file, 1) == "<</Type /Catalog/Pages 2 0 R>>", !selfLoop);
    }
}

TEST(PdfFileStructure, StreamLengthsThatAreWrong) {
    struct Case {
        std::string length;
        std::string data;
    } cases[] = {
        {"5", "12345"},      {"3", "12345"},  // too short: "endstream" does not follow
        {"99 0 R", "12345"},                  // a reference to a missing object
        {"99999", "12345"},                   // beyond the file
        {"8 0 R", "12345"},                   // an indirect length that is right
        {"(x)", "12 45"},                     // no number
        {"5", "12345\r"},                     // a stored CR before the end-of-line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        HandMadePdf pdf;
        // The empty strings pad the list so that the last entry, 5, is object 8, the target of the
        // indirect Length. Object 99 does not exist.
        pdf.objects = {"<</Type /Catalog/Pages 2 0 R>>",
                       "<</Type /Pages/Kids []/Count 0>>",
                       "<</Length " + c.length + ">>\nstream\r\n" + c.data + "\nendstream",
                       "",
                       "",
                       "",
                       "",
                       "5"};
        PdfFile file(ToBytes(pdf.Build()), std::nullopt);
        auto stream = As<PdfStream>(file.Get(3));
        ASSERT_NE(stream, nullptr);
        std::string expected = c.data;
        // Length 5 is right here, so the CR after the fifth byte belongs to the line end and not
        // to the data. Where Length is unusable the data must still come back whole, without the
        // line end before endstream.
        if (c.length == "5" && c.data.back() == '\r') expected = "12345";
        EXPECT_EQ(BytesToString(stream->Data), expected);
    }
}

TEST(PdfFileStructure, FiltersAndPredictors) {
    std::string rows;  // Predictor 12 (PNG Up), Columns 5: rows of 6 bytes
    // The first byte of each row picks its own filter, so one Predictor value covers Up, Sub,
    // Average and Paeth rows. The lengths are passed because the literals may hold NUL bytes, at
    // which a plain conversion would stop.
    rows += std::string("\x02\x01\x02\x03\x04\x05", 6);
    rows += std::string("\x02\x01\x01\x01\x01\x01", 6);
    rows += std::string("\x01\x05\x01\x01\x01\x01", 6);  // Sub
    // Average adds half the sum of left and above, rounded down. Over 05 06 07 08 09 that is
    // (0+5)/2 = 2, then (2+6)/2 = 4, (4+7)/2 = 5, (5+8)/2 = 6 and (6+9)/2 = 7.
    rows += std::string("\x03\x00\x00\x00\x00\x00", 6);  // Average
    // Paeth adds whichever of left, above and above-left is nearest to left + above - above-left.
    // Here that is the byte above each time, so the row repeats the one before.
    rows += std::string("\x04\x00\x00\x00\x00\x00", 6);  // Paeth
    rows += std::string("\x00\x01", 2);                  // a partial row is dropped
    std::string expected(
        "\x01\x02\x03\x04\x05\x02\x03\x04\x05\x06\x05\x06\x07\x08\x09"
        "\x02\x04\x05\x06\x07\x02\x04\x05\x06\x07",
        25);
    // With 3 columns of 4 bits a row is 12 bits, padded to 2 bytes: 11 1F holds 1, 1, 1 and a
    // filler F, and sums to 1, 2, 3 with the filler kept, 12 3F. With 16 bits, FFFF + 0002 wraps
    // to 0001. A short last row is dropped for the PNG predictors but decoded for predictor 2.
    struct Case {
        std::string name;
        std::string dictionary;
        std::string data;
        std::string decoded;  // or the failure message
        bool fails;
    } cases[] = {
        {"no filter", "", "raw bytes", "raw bytes", false},
        {"Flate", "/Filter /FlateDecode", Deflate("hello"), "hello", false},
        {"short name", "/Filter /Fl", Deflate("hello"), "hello", false},
        {"chain", "/Filter [/FlateDecode /Fl]", Deflate(Deflate("twice")), "twice", false},
        {"predictor 12", "/Filter /FlateDecode/DecodeParms <</Predictor 12/Columns 5>>", Deflate(rows),
         expected, false},
        // The TIFF predictor: each sample is the difference from the one of its colour to the left.
        {"predictor 2, 8 bits", "/Filter /FlateDecode/DecodeParms <</Predictor 2/Columns 3>>",
         Deflate(std::string("a\x01\x01x\x01\x01", 6)), "abcxyz", false},
        {"predictor 2, three colours", "/Filter /FlateDecode/DecodeParms <</Predictor 2/Colors 3/Columns 2>>",
         Deflate(std::string("abc\x01\x01\x01", 6)), "abcbcd", false},
        {"predictor 2, 16 bits wrap round",
         "/Filter /FlateDecode/DecodeParms <</Predictor 2/BitsPerComponent 16/Columns 2>>",
         Deflate(std::string("\xFF\xFF\x00\x02", 4)), std::string("\xFF\xFF\x00\x01", 4), false},
        {"predictor 2, 4 bits, padded rows",
         "/Filter /FlateDecode/DecodeParms <</Predictor 2/BitsPerComponent 4/Columns 3>>",
         Deflate(std::string("\x11\x1F\x21\x2F", 4)), std::string("\x12\x3F\x23\x5F", 4), false},
        {"predictor 2, a last short row", "/Filter /FlateDecode/DecodeParms <</Predictor 2/Columns 4>>",
         Deflate(std::string("a\x01\x01\x01x\x01", 6)), "abcdxy", false},
        {"predictor 2 without colours", "/Filter /FlateDecode/DecodeParms <</Predictor 2/Colors 0>>",
         Deflate("abc"), "The predictor of a stream has no valid Colors entry.", true},
        {"predictor 2 with 3 bits", "/Filter /FlateDecode/DecodeParms <</Predictor 2/BitsPerComponent 3>>",
         Deflate("abc"), "The predictor of a stream has no valid BitsPerComponent entry.", true},
        {"LZW after Flate", "/Filter [/FlateDecode /LZWDecode]", Deflate("x"),
         "The LZWDecode filter is not supported for this step.", true},
        {"DCT", "/Filter /DCTDecode", "x", "The DCTDecode filter is not supported for this step.", true},
        {"not a name", "/Filter [1]", "x", "The  filter is not supported for this step.", true},
        {"damaged zlib", "/Filter /FlateDecode", "not zlib at all", "A compressed stream is damaged", true},
        {"predictor without columns", "/Filter /FlateDecode/DecodeParms <</Predictor 12/Columns 0>>",
         Deflate("abc"), "The predictor of a stream has no valid Columns entry.", true},
        {"columns wider than the data", "/Filter /FlateDecode/DecodeParms <</Predictor 12/Columns 99>>",
         Deflate("abc"), "", false},
        {"truncated zlib keeps what inflated", "/Filter /FlateDecode",
         Deflate(std::string(1000, 'a')).substr(0, 8), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadePdf pdf;
        pdf.objects = {"<</Type /Catalog/Pages 2 0 R>>", "<</Type /Pages/Kids []/Count 0>>",
                       "<<" + c.dictionary + "/Length " + std::to_string(c.data.size()) + ">>\nstream\n" +
                           c.data + "\nendstream"};
        PdfFile file(ToBytes(pdf.Build()), std::nullopt);
        auto stream = As<PdfStream>(file.Get(3));
        ASSERT_NE(stream, nullptr);
        if (!c.fails) {
            std::string decoded = BytesToString(file.Decode(*stream));
            // How much comes out of 8 compressed bytes is up to zlib, so this checks just that
            // nothing but the letter a appears; an empty result passes too.
            if (c.name.find("truncated") != std::string::npos)
                EXPECT_EQ(decoded.find_first_not_of('a'), std::string::npos);
            else
                EXPECT_EQ(decoded, c.decoded);
            continue;
        }
        try {
            file.Decode(*stream);
            ADD_FAILURE();
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.decoded.size()), c.decoded);
        }
    }
}

TEST(PdfFileStructure, PageTrees) {
    struct Case {
        std::string name;
        // The objects are numbered from 1 in the order given. In the last case, 2 yields 3 and 3,
        // then goes into 4, where 2 is skipped as already walked and 3 and 5 follow: 3, 3, 3, 5.
        std::vector<std::string> objects;
        std::vector<int> pages;
    } cases[] = {
        {"leaves without Type but with MediaBox",
         {"<</Type /Catalog/Pages 2 0 R>>", "<</Kids [3 0 R 4 0 R]>>", "<</MediaBox [0 0 1 1]>>",
          "<</Type /Page>>"},
         {3, 4}},
        {"a Pages node given directly contributes nothing",
         {"<</Type /Catalog/Pages 2 0 R>>", "<</Type /Pages/Kids [<</Type /Page>> 3 0 R]>>",
          "<</Type /Page>>"},
         {3}},
        // As PDFium counts them: a page listed again is another page; a node listed again (here the root,
        // inside its own kid) is walked once.
        {"a leaf listed again counts again, a node listed again is walked once",
         {"<</Type /Catalog/Pages 2 0 R>>", "<</Type /Pages/Kids [3 0 R 3 0 R 4 0 R]>>", "<</Type /Page>>",
          "<</Type /Pages/Kids [2 0 R 3 0 R 5 0 R]>>", "<</Type /Page>>"},
         {3, 3, 3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadePdf pdf;
        pdf.objects = c.objects;
        PdfFile file(ToBytes(pdf.Build()), std::nullopt);
        std::vector<int> numbers;
        for (const auto& reference : file.PageReferences()) numbers.push_back(reference->Number);
        EXPECT_EQ(numbers, c.pages);
    }

    // Forty levels whose nodes each list the next level twice: walked once per node, it ends at once; the
    // last level lists the page twice.
    HandMadePdf bomb;
    bomb.objects.push_back("<</Type /Catalog/Pages 2 0 R>>");
    // Level n is object n + 2 and lists object n + 3 twice, so level 39 is object 41 and lists the
    // page, 42. Following each listing anew would visit the page 2^40 times.
    for (int level = 0; level < 40; ++level) {
        int next = level + 3;
        bomb.objects.push_back("<</Type /Pages/Kids [" + std::to_string(next) + " 0 R " +
                               std::to_string(next) + " 0 R]>>");
    }
    bomb.objects.push_back("<</Type /Page>>");
    PdfFile file(ToBytes(bomb.Build()), std::nullopt);
    auto started = ThreadCpuClock::now();
    EXPECT_EQ(file.PageReferences().size(), 2u);
    EXPECT_LT(ThreadCpuClock::now() - started, WorkBound(2));
}

TEST(PdfFileStructure, ReferenceChainsStopAfter32Steps) {
    HandMadePdf pdf;
    pdf.objects = {"<</Type /Catalog/Pages 2 0 R>>", "3 0 R", "2 0 R", "5 0 R", "(end)"};
    PdfFile file(ToBytes(pdf.Build()), std::nullopt);
    EXPECT_EQ(file.Resolve(std::make_shared<PdfReference>(4, 0))->ToString(), "(end)");
    // A loop does not throw: objects 2 and 3 refer to each other, and after the last step the
    // caller gets a reference back, so code that resolves must still check the kind.
    auto looped = file.Resolve(std::make_shared<PdfReference>(2, 0));
    EXPECT_EQ(looped->Kind(), PdfKind::Reference);
    EXPECT_EQ(file.Resolve(nullptr), nullptr);
    EXPECT_EQ(file.Dict(std::make_shared<PdfReference>(4, 0)), nullptr);
}

// Every refusal of a malformed or hostile file, with its kind and message.
TEST(PdfFileStructure, RefusalsCarryClearMessages) {
    // Extra objects are numbered from 3, which is why the encryption cases point to 3 0 R and the
    // cases with onGet3 read object 3.
    auto simple = [](const std::string& trailerExtra, std::vector<std::string> objects = {}) {
        HandMadePdf pdf;
        pdf.objects = {"<</Type /Catalog/Pages 2 0 R>>", "<</Type /Pages/Kids []/Count 0>>"};
        pdf.objects.insert(pdf.objects.end(), objects.begin(), objects.end());
        pdf.trailerExtra = trailerExtra;
        return pdf.Build();
    };
    std::string good = simple("");
    auto withStartxref = [&](const std::string& value) {
        return good.substr(0, good.rfind("startxref")) + "startxref\n" + value + "\n%%EOF\n";
    };
    // 3 MiB of zeros, three times the limit of 1 << 20 bytes set below, which compress to a short
    // stream.
    std::string bigBomb = Deflate(std::string(3 << 20, '\0'));
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
        enum { Invalid, Format, Password, Unsupported } kind = Invalid;
        // Set where the file opens without complaint and the damage shows only when object 3 is
        // read; the other cases must fail on opening or on reading the catalog.
        bool onGet3 = false;
        // A password is supplied by default so that an encrypted case reaches the check it is
        // about; just one case passes none.
        std::optional<std::string> password = std::string("x");
    } cases[] = {
        {"no startxref", "%PDF-1.7\n1 0 obj\nnull\nendobj\n",
         "The file has no cross-reference table (it may be damaged)."},
        {"startxref not a number", withStartxref("abc"), "The text 'abc' is not a valid integer.",
         Case::Format},
        {"startxref beyond the file", withStartxref("999999"), "The file has no trailer."},
        {"startxref at an object that is no stream", withStartxref("9"), "Invalid cross-reference stream."},
        {"startxref at a stream that is no cross-reference stream",
         simple("", {"<</Length 3>>\nstream\nabc\nendstream"})
                 .substr(0, simple("", {"<</Length 3>>\nstream\nabc\nendstream"}).rfind("startxref")) +
             "startxref\n" +
             std::to_string(simple("", {"<</Length 3>>\nstream\nabc\nendstream"}).find("3 0 obj")) +
             "\n%%EOF\n",
         "Invalid cross-reference stream."},
        {"an offset that holds no object header",
         [&] {
             // The misspelling keeps the length, so the table still points at the object. The
             // error position is 7 bytes past its start, just behind the bad word.
             std::string text = simple("", {"(three)"});
             text.replace(text.find("3 0 obj"), 7, "3 0 ojb");
             return text;
         }(),
         "Expected 'obj' but found 'ojb' at " + std::to_string(simple("", {"(three)"}).find("3 0 obj") + 7) +
             ".",
         Case::Invalid, true},
        {"startxref at white space before xref", withStartxref(std::to_string(good.find("xref") - 1)),
         "The text 'xref' is not a valid integer.", Case::Format},
        {"trailer not a dictionary",
         good.substr(0, good.find("trailer")) + "trailer\n[1]\nstartxref\n" +
             std::to_string(good.find("xref")) + "\n%%EOF\n",
         "Invalid trailer."},
        {"bad table entry",
         good.substr(0, good.find("0000000000 65535 f")) + "00000000x0 65535 f" +
             good.substr(good.find("0000000000 65535 f") + 18),
         "The text '00000000x0' is not a valid integer.", Case::Format},
        {"no document catalog",
         [&] {
             // Both strings are 11 bytes, so nothing moves; Root becomes the plain number 11
             // instead of a reference.
             std::string text = good;
             text.replace(text.find("/Root 1 0 R"), 11, "/Root    11");
             return text;
         }(),
         "The file has no document catalog."},
        {"encryption dictionary missing", simple("/Encrypt 9 0 R"), "The encryption dictionary is missing."},
        {"public-key security", simple("/Encrypt 3 0 R", {"<</Filter /Adobe.PubSec/V 4/R 4>>"}),
         "This document is protected by a certificate or another program's method, so it cannot be changed "
         "this way.",
         Case::Unsupported},
        {"version", simple("/Encrypt 3 0 R", {"<</Filter /Standard/V 3/R 3>>"}),
         "Encryption version 3 is not supported.", Case::Unsupported},
        {"revision", simple("/Encrypt 3 0 R", {"<</Filter /Standard/V 2/R 7>>"}),
         "Encryption revision 7 is not supported.", Case::Unsupported},
        {"method",
         simple("/Encrypt 3 0 R", {"<</Filter /Standard/V 4/R 4/StmF /X/CF <</X <</CFM /Foo>>>>>>"}),
         "The Foo encryption method is not supported.", Case::Unsupported},
        {"method missing", simple("/Encrypt 3 0 R", {"<</Filter /Standard/V 4/R 4/StmF /X>>"}),
         "The  encryption method is not supported.", Case::Unsupported},
        {"damaged AES-256 dictionary",
         simple("/Encrypt 3 0 R", {"<</Filter /Standard/V 5/R 6/O <00>/U <00>>>"}),
         "The encryption dictionary is damaged.", Case::Unsupported},
        {"no password", simple("/Encrypt 3 0 R", {"<</Filter /Standard/V 2/R 3>>"}),
         "This document is protected: its password is needed to change it.", Case::Password, false,
         std::nullopt},
        {"stream without end", simple("", {"<</Length 99>>\nstream\nabc"}), "A stream has no end.",
         Case::Invalid, true},
        {"length refers to its own stream", simple("", {"<</Length 3 0 R>>\nstream\nabc\nendstream"}),
         "Object 3 refers to itself while it is read.", Case::Invalid, true},
        {"object stream inside itself",
         [&] {
             Assembler a;
             a.Obj(1, "<</Type /Catalog/Pages 2 0 R>>");
             a.Obj(2, "<</Type /Pages/Kids []/Count 0>>");
             // Without Index the five rows are for objects 0 to 4. The fourth says that object 3
             // is stored in object stream 3, so reading it needs itself.
             auto xref = a.XrefStream(4, "/Size 5/Root 1 0 R/W [1 4 2]",
                                      Row(0, 0, 65535) + Row(1, a.at.at(1), 0) + Row(1, a.at.at(2), 0) +
                                          Row(2, 3, 0) + Row(1, 0, 0));
             std::string text = a.Finish(xref);
             // Row 4 points at the xref stream's own offset, which the stream only learns after being
             // written.
             auto rowAt = text.find(Row(1, 0, 0), a.at.at(4));
             // A row is 7 bytes before and after, so the patch leaves startxref valid. The search
             // starts at object 4 to stay clear of equal bytes earlier in the file.
             text.replace(rowAt, 7, Row(1, xref, 0));
             return text;
         }(),
         "Object 3 refers to itself while it is read.", Case::Invalid, true},
        {"object stream without N",
         [] {
             Assembler a;
             a.Obj(1, "<</Type /Catalog/Pages 2 0 R>>");
             // Object 3 is listed as the first in this stream, so reading it is what makes the
             // reader look for N.
             a.Obj(2, "<</Type /ObjStm/First 4/Length 8>>\nstream\n3 0 (x)\nendstream");
             auto xref = a.XrefStream(
                 4, "/Size 5/Root 1 0 R/W [1 4 2]",
                 Row(0, 0, 65535) + Row(1, a.at.at(1), 0) + Row(1, a.at.at(2), 0) + Row(2, 2, 0));
             return a.Finish(xref);
         }(),
         "An object stream has no valid N or First entry.", Case::Invalid, true},
        {"cross-reference stream without W",
         [] {
             Assembler a;
             auto xref = a.XrefStream(1, "/Size 2", "");
             return a.Finish(xref);
         }(),
         "Invalid cross-reference stream."},
        {"cross-reference stream with rows of no bytes",
         [] {
             // Rows of no bytes would never use up the data, so Size alone would set their count,
             // here over two billion.
             Assembler a;
             auto xref = a.XrefStream(1, "/Size 2147483647/W [0 0 0]", "");
             return a.Finish(xref);
         }(),
         "Invalid cross-reference stream."},
        {"cross-reference stream with a field wider than 8 bytes",
         [] {
             // The 11 zero bytes are one full row for these widths, so the refusal comes from the
             // 9-byte field, not from missing data.
             Assembler a;
             auto xref = a.XrefStream(1, "/Size 2/W [1 9 1]", std::string(11, '\0'));
             return a.Finish(xref);
         }(),
         "Invalid cross-reference stream."},
        {"a stream that inflates past the limit",
         simple("", {"<</Filter /FlateDecode/Length " + std::to_string(bigBomb.size()) + ">>\nstream\n" +
                     bigBomb + "\nendstream"}),
         "A compressed stream inflates to more than 1048576 bytes, which is refused.", Case::Invalid, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PdfFile file(ToBytes(c.bytes), c.password);
            file.SetMaxInflatedBytes(1 << 20);
            if (c.onGet3) {
                auto stream = As<PdfStream>(file.Get(3));
                if (stream) file.Decode(*stream);
            } else {
                file.Dict(file.Root());
            }
            ADD_FAILURE() << "no failure";
        } catch (const PdfException& e) {
            // This check maps each kind but Password to UnsupportedSecurity, so the next one is
            // needed to reject an Invalid or Format case that ends up here.
            EXPECT_EQ(e.Error(),
                      c.kind == Case::Password ? PdfError::PasswordRequired : PdfError::UnsupportedSecurity);
            EXPECT_TRUE(c.kind == Case::Password || c.kind == Case::Unsupported);
            EXPECT_EQ(std::string(e.what()), c.message);
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(c.kind, Case::Invalid);
            EXPECT_EQ(std::string(e.what()), c.message);
        } catch (const FormatException& e) {
            EXPECT_EQ(c.kind, Case::Format);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Files whose few bytes would make a naive reader repeat work without end: the reader finishes at once.
TEST(PdfFileStructure, RepetitionDoesNotMultiplyWork) {
    const int count = 20000;
    // Every number from 3 on is stored at one place: a Pages node whose kids are all those numbers.
    {
        // Each of the 20000 kids is again the node with 20000 kids, so following all of them even
        // one level down means 400 million steps.
        std::string kids;
        for (int i = 3; i < 3 + count; ++i) kids += std::to_string(i) + " 0 R ";
        Assembler a;
        a.Obj(1, "<</Type /Catalog/Pages 3 0 R>>");
        a.Obj(3, "<</Type /Pages/Kids [" + kids + "]>>");
        std::string entries;
        char line[32];
        std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(a.at[1]));
        std::string text = a.out;
        auto xref = text.size();
        text += "xref\n1 1\n" + std::string(line) + "3 " + std::to_string(count) + "\n";
        std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(a.at[3]));
        for (int i = 0; i < count; ++i) text += line;
        text += "trailer\n<</Size " + std::to_string(3 + count) + "/Root 1 0 R>>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
        auto started = ThreadCpuClock::now();
        PdfFile file(ToBytes(text), std::nullopt);
        EXPECT_TRUE(file.PageReferences().empty());
        // The values are not checked. Parsing the kids array anew for each number would mean 400
        // million references, which the time bound has to rule out.
        for (int i = 3; i < 3 + count; ++i) file.Get(i);
        EXPECT_LT(ThreadCpuClock::now() - started, WorkBound(5));
    }
    // Thousands of streams without a usable Length, all running to one "endstream" at the end of a large
    // file.
    {
        std::string text = "%PDF-1.7\n";
        std::vector<std::int64_t> offsets;
        // No stream has an endstream of its own, so stream 1 runs over about 1 MB and the average
        // over half of that; copying all 2000 would take about 1 GB.
        for (int i = 1; i <= 2000; ++i) {
            offsets.push_back(static_cast<std::int64_t>(text.size()));
            text += std::to_string(i) + " 0 obj <<>> stream\n" + std::string(500, 'x') + "\n";
        }
        text += "endstream\nendobj\n";
        auto xref = text.size();
        text += "xref\n1 " + std::to_string(offsets.size()) + "\n";
        char line[32];
        for (auto offset : offsets) {
            std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(offset));
            text += line;
        }
        text += "trailer\n<</Size 2001/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        PdfFile file(ToBytes(text), std::nullopt);
        auto started = ThreadCpuClock::now();
        try {
            for (int i = 1; i <= 2000; ++i) file.Get(i);
            ADD_FAILURE() << "the overlapping streams were all copied";
        } catch (const InvalidDataException& e) {
            EXPECT_STREQ(e.what(), "The file's streams overlap one another, so it cannot be read.");
        }
        EXPECT_LT(ThreadCpuClock::now() - started, WorkBound(5));
    }
    // Thousands of object headers inside one long string, or thousands of offsets into one long word: each
    // object would parse (and copy) the rest of it. The reader's fixed allowance of parsed bytes costs seconds
    // in a debug build, so the count is high enough that parsing every rest would cost far more than the bound.
    for (bool word : {false, true}) {
        SCOPED_TRACE(word ? "offsets into one word" : "headers inside one string");
        const int headers = 12000;
        std::string text = "%PDF-1.7\n";
        std::vector<std::int64_t> offsets;
        for (int i = 1; i <= headers; ++i) {
            offsets.push_back(static_cast<std::int64_t>(text.size()));
            // In the string form each header opens a parenthesis inside the string before it, so
            // object 1 holds the text of all the others. In the word form each offset falls 19
            // bytes further into one run of x.
            text += word ? std::string(19, 'x') : std::to_string(i) + " 0 obj(" + std::string(10, 'x');
        }
        if (word) text += " 1 0 obj (x)";
        // One closing parenthesis per header balances the nesting, so the innermost string, object
        // 12000, ends after its own ten bytes.
        text += std::string(word ? 0 : headers, ')') + "\nendobj\n";
        auto xref = text.size();
        text += "xref\n1 " + std::to_string(offsets.size()) + "\n";
        char line[32];
        for (auto offset : offsets) {
            std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(offset));
            text += line;
        }
        text += "trailer\n<</Size " + std::to_string(headers + 1) + "/Root 1 0 R>>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
        PdfFile file(ToBytes(text), std::nullopt);
        if (!word) {
            // Read first, before the loop spends the allowance: the overlap alone does not stop a
            // small object from being read.
            EXPECT_EQ(As<PdfString>(file.Get(headers))->Bytes.size(), 10u);
        }
        auto started = ThreadCpuClock::now();
        try {
            for (int i = 1; i <= headers; ++i) {
                // Offsets into the word yield no object number, which is an error for that object
                // alone. The bytes scanned still count, so the loop must end in the refusal caught
                // outside.
                try {
                    file.Get(i);
                } catch (const FormatException&) {  // no header there: the caller goes on with the next
                }
            }
            ADD_FAILURE() << "the overlapping objects were all parsed";
        } catch (const InvalidDataException& e) {
            EXPECT_STREQ(e.what(), "The file's objects overlap one another, so it cannot be read.");
        }
        EXPECT_LT(ThreadCpuClock::now() - started, WorkBound(20));
    }
    // A cross-reference stream whose W array lists a hundred thousand further fields of width 0 over a
    // hundred thousand rows: the fields beyond the third are not walked row by row.
    {
        Assembler a;
        a.Obj(1, "<</Type /Catalog/Pages 2 0 R>>");
        a.Obj(2, "<</Type /Pages/Kids []/Count 0>>");
        // The widths still add up to 7 bytes, so the row size is unchanged, but visiting each
        // listed field for each row would be 100000 times 100000 steps.
        std::string w = "/W [1 4 2";
        for (int i = 0; i < 100000; ++i) w += " 0";
        std::string rows = Row(0, 0, 65535) + Row(1, a.at.at(1), 0) + Row(1, a.at.at(2), 0);
        // Zero bytes read as type 0, a free entry, so rows 3 to 99999 name no object and the last
        // number reads as null.
        rows.resize(7 * 100000, '\0');
        auto xref = a.Obj(3, "<</Type /XRef/Size 100000/Root 1 0 R" + w + "]/Filter /FlateDecode/Length " +
                                 std::to_string(Deflate(rows).size()) + ">>\nstream\n" + Deflate(rows) +
                                 "\nendstream");
        auto started = ThreadCpuClock::now();
        PdfFile file(ToBytes(a.Finish(xref)), std::nullopt);
        EXPECT_LT(ThreadCpuClock::now() - started, WorkBound(5));
        EXPECT_EQ(TextOf(file, 2), "<</Type /Pages/Kids []/Count 0>>");
        EXPECT_EQ(file.Get(99999), PdfNull::Instance);
    }
}

}  // namespace
}  // namespace vantle::pdfengine
