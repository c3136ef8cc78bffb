/*
 * Checks the exact text that PDF value objects write and the values they give back, mostly from
 * tables of input and expected result. Small helpers make numbers, names and strings; arrays,
 * dictionaries and streams are built from those and write their children as part of themselves.
 * Dictionaries get tests of their own because they keep entry order, share children between copies
 * and, inside a stream, have /Length replaced on writing.
 */
#include "engine/writing/pdf_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace vantle::pdfengine {
namespace {

PdfObjectPtr N(double value) {
    return std::make_shared<PdfNumber>(value);
}
PdfObjectPtr Name(const std::string& value) {
    return std::make_shared<PdfName>(value);
}
// Setting hex asks for the <...> form; without it the writer still falls back to hex when a byte
// is no printable ASCII.
PdfObjectPtr Str(const std::string& bytes, bool hex = false) {
    return std::make_shared<PdfString>(StringToBytes(bytes), hex);
}

TEST(PdfObject, NumbersFromDoubles) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {2.0, "2"},
        {2.00000000001, "2"},
        {0.1, "0.1"},
        {1234.56789, "1234.5679"},
        {1e15, "1000000000000000"},
        {-7.0, "-7"},
        {1e-9, "0"},
        {612.0000000001, "612"},
        {0.5, "0.5"},
        {12.345678, "12.3457"},
        {595.27559, "595.2756"},
        {0.00001, "0"},
        {-0.00001, "0"},
        {-2.5, "-2.5"},
        {3e20, "300000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(PdfNumber(c.value).ToString(), c.text) << c.value;
}

// Text that is not wholly a number counts as 0, and so do inf and nan. Integer rounds halves to
// the even neighbour, so 12.5 gives 12 and 13.5 gives 14, and stops at the 64-bit limits when the
// value is out of range.
TEST(PdfObject, NumberValuesFromText) {
    struct Case {
        const char* text;
        double value;
        std::int64_t integer;
    } cases[] = {
        {"12.5", 12.5, 12},
        {"13.5", 13.5, 14},
        {"abc", 0, 0},
        {"-3", -3, -3},
        {".5", 0.5, 0},
        {" 7 ", 7, 7},
        {"+4.", 4, 4},
        {"1e3", 1000, 1000},
        {"inf", 0, 0},
        {"nan", 0, 0},
        {"1e400", INFINITY, INT64_MAX},
        {"-1e400", -INFINITY, INT64_MIN},
        {"1e400x", 0, 0},  // out of range, but no number at all
        {"R", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        PdfNumber number{std::string(c.text)};
        EXPECT_EQ(number.Value(), c.value) << c.text;
        EXPECT_EQ(number.Integer(), c.integer) << c.text;
        EXPECT_EQ(number.ToString(), c.text);  // a parsed token writes back unchanged
    }
}

// In names, # itself, delimiters and bytes outside ! to ~ become # and two hex digits. A string
// stays literal with parentheses and backslashes escaped, but a single control byte or one from 7F
// up turns the whole string to hex.
TEST(PdfObject, ObjectsToBytes) {
    auto rect = std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{N(0), N(0), N(612), N(792)});
    auto annot = std::make_shared<PdfDictionary>();
    annot->Set("Type", Name("Annot")).Set("Subtype", Name("Widget")).Set("Rect", rect);
    struct Case {
        PdfObjectPtr object;
        std::string bytes;
    } cases[] = {
        {PdfNull::Instance, "null"},
        {std::make_shared<PdfBool>(true), "true"},
        {std::make_shared<PdfBool>(false), "false"},
        {Name("Type"), "/Type"},
        {Name("A B"), "/A#20B"},
        {Name("a#b/c"), "/a#23b#2Fc"},
        {Name("\xC3\xA9"), "/#C3#A9"},
        {Name(""), "/"},
        {Name("!\"$&'*+,-.:;=?@\\^_`|~"), "/!\"$&'*+,-.:;=?@\\^_`|~"},
        {Name("()<>[]{}%"), "/#28#29#3C#3E#5B#5D#7B#7D#25"},
        {Name(std::string("\x7F\x01", 2)), "/#7F#01"},
        {Str("a(b)c\\d"), "(a\\(b\\)c\\\\d)"},
        {Str("a(b)c\\d", true), "<61286229635C64>"},
        {Str(""), "()"},
        {Str("", true), "<>"},
        {Str("line\nfeed"), "<6C696E650A66656564>"},
        {Str("tab\t"), "<74616209>"},
        {Str("\x7F"), "<7F>"},
        {Str("\xFF"), "<FF>"},
        {std::make_shared<PdfReference>(12, 0), "12 0 R"},
        {std::make_shared<PdfArray>(), "[]"},
        {std::make_shared<PdfDictionary>(), "<<>>"},
        {rect, "[0 0 612 792]"},
        {annot, "<</Type /Annot/Subtype /Widget/Rect [0 0 612 792]>>"},
        {std::make_shared<PdfArray>(
             std::vector<PdfObjectPtr>{std::make_shared<PdfArray>(), PdfNull::Instance, Str("x")}),
         "[[] null (x)]"},
        {std::make_shared<PdfRaw>("/Contents <0000>"), "/Contents <0000>"},
        {std::make_shared<PdfStream>(nullptr, StringToBytes("BT ET")),
         "<</Length 5>>\nstream\nBT ET\nendstream"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.object->ToString(), c.bytes);
}

TEST(PdfObject, StreamLengthIsReplacedInPlace) {
    auto dictionary = std::make_shared<PdfDictionary>();
    // The length starts out as a reference. Writing puts the real count, 3, in the same position
    // instead of adding a second /Length, and writing again gives the same text.
    dictionary->Set("Length", std::make_shared<PdfReference>(9, 0)).Set("Filter", Name("FlateDecode"));
    PdfStream stream(dictionary, StringToBytes("abc"));
    std::string once = stream.ToString();
    EXPECT_EQ(once, "<</Length 3/Filter /FlateDecode>>\nstream\nabc\nendstream");
    EXPECT_EQ(stream.ToString(), once);
    EXPECT_EQ(dictionary->Entries.size(), 2u);
}

TEST(PdfObject, DictionaryIndexerKeepsPositionsAndRemovesOnNull) {
    PdfDictionary d;
    d.Set("A", N(1)).Set("B", N(2)).Set("C", N(3));
    // A key already present keeps its place, so A stays ahead of C. A null pointer removes the
    // entry, and for an absent key it does nothing; that differs from a PdfNull value, which is an
    // entry of its own.
    d.Set("A", N(9));
    d.Set("B", nullptr);
    d.Set("Missing", nullptr);
    EXPECT_EQ(d.ToString(), "<</A 9/C 3>>");
    EXPECT_TRUE(d.Has("C"));
    EXPECT_FALSE(d.Has("c"));  // keys are case-sensitive
    EXPECT_EQ(d["B"], nullptr);
    d.Set("N", Name("Sig"));
    EXPECT_EQ(d.NameOf("N"), "Sig");
    EXPECT_EQ(d.NameOf("A"), std::nullopt);

    auto copy = d.Copy();
    copy->Set("A", N(1));
    EXPECT_EQ(d.ToString(), "<</A 9/C 3/N /Sig>>");
    EXPECT_EQ(copy->Get("C"), d.Get("C"));  // children are shared, not cloned
}

// Printable ASCII is stored byte for byte. Other text, even with just one line feed, becomes
// UTF-16BE behind the mark FE FF: three characters take 2 + 3 * 2 = 8 bytes. Those lengths are
// spelled out because the bytes contain zeros, which would end a plain literal early.
TEST(PdfObject, StringTextAndDecode) {
    struct Case {
        std::string text;  // UTF-8
        std::string bytes;
        bool hex;
    } cases[] = {
        {"Hello (1)", "Hello (1)", false},
        {"", "", false},
        {"\xC3\xA9t\xC3\xA9", std::string("\xFE\xFF\x00\xE9\x00t\x00\xE9", 8), true},
        {"a\nb",
         std::string("\xFE\xFF\x00"
                     "a\x00\n\x00"
                     "b",
                     8),
         true},
        {"\xF0\x9F\x98\x80", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6),
         true},  // outside the BMP: a surrogate pair
    };
    for (const auto& c : cases) {
        auto string = PdfString::Text(c.text);
        EXPECT_EQ(BytesToString(string->Bytes), c.bytes) << c.text;
        EXPECT_EQ(string->Hex, c.hex) << c.text;
        EXPECT_EQ(string->Decode(), c.text);
    }
    // The leading bytes choose the encoding: EF BB BF means UTF-8, FE FF means UTF-16BE, and
    // otherwise a byte is one Latin-1 character, so a lone FE is U+00FE. Broken input yields
    // U+FFFD instead of an exception.
    struct DecodeCase {
        std::string bytes;
        std::string text;
    } decodes[] = {
        {"\xEF\xBB\xBF"
         "A",
         "A"},
        {"\xE9", "\xC3\xA9"},
        {"\x80\x9F", "\xC2\x80\xC2\x9F"},  // Latin-1, not PDFDocEncoding
        {std::string("\xFE\xFF\x00"
                     "A\x00",
                     5),
         "A\xEF\xBF\xBD"},  // an odd trailing byte
        {std::string("\xFE\xFF\xD8\x00\x00"
                     "A",
                     6),
         "\xEF\xBF\xBD"
         "A"},                                 // an unpaired surrogate
        {"\xEF\xBB\xBF\xC3", "\xEF\xBF\xBD"},  // malformed UTF-8
        {"\xFE", "\xC3\xBE"},
    };
    for (const auto& d : decodes) EXPECT_EQ(PdfString(StringToBytes(d.bytes)).Decode(), d.text);
}

// Equal names must hash alike to work as keys in hashed containers. Numbers compare by identity,
// so two objects holding 1.0 differ.
TEST(PdfObject, NamesCompareByValue) {
    PdfName a("Sig"), b("Sig"), c("sig");
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    PdfNumber x(1.0), y(1.0);
    EXPECT_FALSE(x.Equals(y));
    EXPECT_TRUE(x.Equals(x));
}

}  // namespace
}  // namespace vantle::pdfengine
