/*
 * Feeds short texts to PdfParser and compares the objects with what they write back, then covers
 * its failures, nesting limit, speed on large dictionaries and token-level calls. A parser carries
 * a Position over its bytes that Read, Token and Expect move forward and PeekToken leaves alone,
 * so the order of calls decides what comes next. Damaged structure ends in InvalidDataException
 * with a fixed message.
 */
#include "engine/writing/pdf_parser.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/errors.h"
#include "engine/writing/writing_test_support.h"

namespace vantle::pdfengine {
namespace {

// Reads every object in the text and describes each as "<kind>:<bytes as written back>".
std::vector<std::string> ReadAll(const std::string& text) {
    PdfBytes data = StringToBytes(text);
    PdfParser parser(data, 0);
    std::vector<std::string> out;
    // Indexed by the value of Kind(), so the order must match that enumeration; a mismatch would
    // mislabel the objects.
    static const char* kinds[] = {"null",  "bool", "num", "name",   "str",
                                  "array", "dict", "ref", "stream", "raw"};
    for (;;) {
        // Read fails at the end of the data, so trailing white space and comments are skipped
        // before the end is tested.
        parser.SkipWhite();
        if (parser.Position >= static_cast<std::int64_t>(data.size())) break;
        auto object = parser.Read();
        out.push_back(std::string(kinds[static_cast<int>(object->Kind())]) + ":" + object->ToString());
    }
    return out;
}

using V = std::vector<std::string>;

// A reference needs two unsigned whole numbers in 32-bit range and R; 2147483648 is one past it,
// so its parts come back separately. Bare words such as obj come back as numbers that keep their
// text. An odd hex digit is completed with 0, so <123> becomes 12 30, and a # without two hex
// digits behind it is a plain character, written as #23.
TEST(PdfParser, InputsToTrees) {
    struct Case {
        std::string input;
        V objects;
    } cases[] = {
        {"<</A 1/B [2 3 R 4 0 R]>>", {"dict:<</A 1/B [2 3 R 4 0 R]>>"}},
        {"[1 2]", {"array:[1 2]"}},
        {"[1 2 0 R]", {"array:[1 2 0 R]"}},
        {"-1 0 R", {"num:-1", "num:0", "num:R"}},
        {"1 -2 R", {"num:1", "num:-2", "num:R"}},
        {"2147483648 0 R", {"num:2147483648", "num:0", "num:R"}},
        {"12 0 obj", {"num:12", "num:0", "num:obj"}},
        {"7 0 R", {"ref:7 0 R"}},
        {"7 0", {"num:7", "num:0"}},
        {"true false null True", {"bool:true", "bool:false", "null:null", "num:True"}},
        {"-3 .5 12.75 +4", {"num:-3", "num:.5", "num:12.75", "num:+4"}},
        {"(a(b)c)", {"str:(a\\(b\\)c)"}},  // balanced parentheses are escaped when written
        {"(a\\)b)", {"str:(a\\)b)"}},
        {"(\\101\\7x)", {"str:<410778>"}},
        {"(\\0)", {"str:<00>"}},
        {"(\\1234)", {"str:(S4)"}},  // three octal digits at most
        {"(\\q\\n\\r\\t\\b\\f)", {"str:<710A0D09080C>"}},
        {"(a\\\nb)", {"str:(ab)"}},
        {"(a\\\r\nb)", {"str:(ab)"}},
        {"(a\\\rb)", {"str:(ab)"}},
        {"(a\r\nb)", {"str:<610D0A62>"}},  // line ends inside a string are kept
        {"(unterminated", {"str:(unterminated)"}},
        {"(ends\\", {"str:(ends\\\\)"}},
        {"<48 65 6c6C 6f>", {"str:<48656C6C6F>"}},
        {"<123>", {"str:<1230>"}},
        {"<>", {"str:<>"}},
        {"/A#20B", {"name:/A#20B"}},
        {"/#", {"name:/#23"}},
        {"/a#4", {"name:/a#234"}},
        {"/C3#A9", {"name:/C3#EF#BF#BD"}},  // 0xA9 alone is no UTF-8: U+FFFD
        {"/#C3#A9", {"name:/#C3#A9"}},
        {"/", {"name:/"}},
        {"/A/B", {"name:/A", "name:/B"}},
        {"[1 % comment ]\n 2]", {"array:[1 2]"}},
        {"<</K 1/K 2/L null>>", {"dict:<</K 2/L null>>"}},
        {"<</A<</B[<00>]>>>>", {"dict:<</A <</B [<00>]>>>>"}},
        {"\x80\xFF", {"num:\x80\xFF"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadAll(c.input), c.objects) << c.input;
}

// Positions count from 0: in <</A>> the value is missing and the parser meets > at 4.
TEST(PdfParser, FailuresCarryExactMessages) {
    struct Case {
        std::string input;
        std::string message;
    } cases[] = {
        {"", "Unexpected end of file."},
        {"   % only a comment", "Unexpected end of file."},
        {"[1 2", "Unexpected end of file."},
        {"<</A 1", "Unexpected end of file."},
        {"<</A>>", "Unexpected character '>' at 4."},
        {"<<1 2>>", "A dictionary key must be a name."},
        {"  )", "Unexpected character ')' at 2."},
        {"]", "Unexpected character ']' at 0."},
        {"{", "Unexpected character '{' at 0."},
        {"}", "Unexpected character '}' at 0."},
        {">", "Unexpected character '>' at 0."},
    };
    for (const auto& c : cases) {
        PdfBytes data = StringToBytes(c.input);
        PdfParser parser(data, 0);
        try {
            parser.Read();
            ADD_FAILURE() << "no failure for " << c.input;
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.input;
        }
    }
    // A bad hex digit raises a different exception type, so it can't share the table.
    PdfBytes hex = StringToBytes("<4G>");
    PdfParser hexParser(hex, 0);
    EXPECT_THROW(hexParser.Read(), FormatException);
}

// Content counts as a level too: 65 nested arrays pass when the innermost is empty, but 65 arrays
// around a number make 66 levels and fail.
TEST(PdfParser, NestingLimit) {
    auto nested = [](int levels, const std::string& inner) {
        return std::string(levels, '[') + inner + std::string(levels, ']');
    };
    struct Case {
        std::string input;
        bool ok;
    } cases[] = {
        {nested(65, ""), true},  {nested(66, ""), false},     {nested(65, "1"), false},
        {nested(64, "1"), true}, {nested(100000, ""), false},  // fails long before the stack could
    };
    for (const auto& c : cases) {
        PdfBytes data = StringToBytes(c.input);
        PdfParser parser(data, 0);
        if (c.ok) {
            EXPECT_NO_THROW(parser.Read());
        } else {
            try {
                parser.Read();
                ADD_FAILURE();
            } catch (const InvalidDataException& e) {
                EXPECT_STREQ(e.what(), "Objects are nested too deeply.");
            }
        }
    }
}

// A dictionary of a few megabytes with as many keys: reading it must not compare every key with every other.
TEST(PdfParser, DictionaryWithManyKeysReadsQuickly) {
    // Comparing the keys pairwise would take about 100000 * 100000 / 2, or five billion,
    // comparisons.
    const int count = 100000;
    std::string text = "<<";
    for (int i = 0; i < count; ++i) text += "/k" + std::to_string(i) + " " + std::to_string(i);
    text += "/k0 (again)>>";
    PdfBytes data = StringToBytes(text);
    PdfParser parser(data, 0);
    // Measured in the thread's own CPU time, so that waiting on a busy machine doesn't count
    // against the parser.
    auto started = testing::ThreadCpuClock::now();
    auto dictionary = As<PdfDictionary>(parser.Read());
    EXPECT_LT(testing::ThreadCpuClock::now() - started, testing::WorkBound(5));
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(dictionary->Entries.size(), static_cast<std::size_t>(count));
    // A repeated key still replaces the earlier value in the earlier position.
    EXPECT_EQ(dictionary->Entries.front().first, "k0");
    EXPECT_EQ(dictionary->Entries.front().second->ToString(), "(again)");
    EXPECT_EQ(dictionary->Entries.back().second->ToString(), std::to_string(count - 1));
}

TEST(PdfParser, TokensAndExpect) {
    PdfBytes data = StringToBytes("  12 0 obj<</A 1>>endobj %c\nxref");
    PdfParser parser(data, 0);
    EXPECT_EQ(parser.PeekToken(), "12");
    // Peeking doesn't even move past the leading blanks.
    EXPECT_EQ(parser.Position, 0);
    EXPECT_EQ(parser.Token(), "12");
    EXPECT_EQ(parser.Token(), "0");
    parser.Expect("obj");
    EXPECT_EQ(parser.Token(), "");  // on the "<" delimiter
    // Two blanks, 12, a blank, 0, a blank and obj make 10 bytes; Token stops at the delimiter
    // without consuming it.
    EXPECT_EQ(parser.Position, 10);
    parser.Read();
    parser.Expect("endobj");
    // Expect passes over the comment in between.
    parser.Expect("xref");
    EXPECT_EQ(parser.Token(), "");
    PdfParser wrong(data, 0);
    try {
        wrong.Expect("xref");
        ADD_FAILURE();
    } catch (const InvalidDataException& e) {
        // The position is the one after the token that was read: 12 occupies 2 and 3, so 4 is
        // reported.
        EXPECT_STREQ(e.what(), "Expected 'xref' but found '12' at 4.");
    }
    // A start before the data acts like its end: no token, and Read throws.
    PdfParser outside(data, -5);
    EXPECT_EQ(outside.Token(), "");
    EXPECT_THROW(outside.Read(), InvalidDataException);
}

}  // namespace
}  // namespace vantle::pdfengine
