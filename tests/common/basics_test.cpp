/*
 * Checks the small helpers for identifiers, time text, UTF conversion, text handling and file
 * descriptors. The tests share no state, and many run a table or a row of literal inputs next to
 * the exact result. Much of the weight lies on the edges: refused input, broken UTF-8, empty text
 * and moved-from owners. Non-ASCII input is often written as escaped bytes, so that the exact
 * sequence under test can be seen.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/guid.h"
#include "common/hex.h"
#include "common/text.h"
#include "common/time_text.h"
#include "common/unique_fd.h"
#include "common/utf.h"

namespace vantle {
namespace {

// Parsing takes either letter case, with or without hyphens, and braces around the hyphenated
// form; writing gives lower case.
TEST(Guid, FormsAndParsing) {
    Guid g = Guid::Parse("0123456789ABCDEF0123456789abcdef");
    EXPECT_EQ(g.ToStringN(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(g.ToStringD(), "01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(Guid::Parse(g.ToStringD()), g);
    EXPECT_EQ(Guid::Parse("{" + g.ToStringD() + "}"), g);
    // Refused are empty text, text that is too short, a letter that is not a hex digit, and 31
    // digits whose last place is filled by a hyphen so that the length alone would pass.
    for (const char* bad :
         {"", "0123", "01234567-89ab-cdef-0123-456789abcdeg", "0123456789abcdef0123456789abcde-"})
        EXPECT_FALSE(Guid::TryParse(bad)) << bad;
    Guid a = Guid::NewGuid(), b = Guid::NewGuid();
    EXPECT_NE(a, b);
    // Index 14 follows 8 digits, a hyphen, 4 digits and a hyphen, which makes it the version
    // digit; 4 marks a random identifier.
    EXPECT_EQ(a.ToStringD()[14], '4');
}

// Text without an offset is read as UTC, and an offset is taken off: 01:00 at +02:00 is 23:00 the
// day before. The fraction is filled up to seven digits and an eighth is refused, as are 29
// February outside a leap year, a space in place of the T, and an offset without its colon.
TEST(TimeText, RoundTripTable) {
    struct Case {
        const char* input;
        const char* utc;  // as written back with offset zero; nullptr when the input is refused
    } cases[] = {
        {"2026-12-16T19:49:54.1234567+00:00", "2026-12-16T19:49:54.1234567+00:00"},
        {"2026-12-16T19:49:54Z", "2026-12-16T19:49:54.0000000+00:00"},
        {"2026-12-16T19:49:54.5", "2026-12-16T19:49:54.5000000+00:00"},
        {"2026-12-16T01:00:00+02:00", "2026-12-15T23:00:00.0000000+00:00"},
        {"2024-02-29T23:59:59.9999999-00:30", "2024-03-01T00:29:59.9999999+00:00"},
        {"2023-02-29T00:00:00Z", nullptr},
        {"2026-12-16 19:49:54Z", nullptr},
        {"2026-12-16T19:49:54.12345678Z", nullptr},
        {"2026-12-16T19:49:54+0200", nullptr},
    };
    for (const auto& c : cases) {
        auto parsed = TryParseRoundTrip(c.input);
        if (!c.utc) {
            EXPECT_FALSE(parsed) << c.input;
            continue;
        }
        ASSERT_TRUE(parsed) << c.input;
        EXPECT_EQ(FormatRoundTrip(*parsed), c.utc);
    }
    auto now = UtcNow();
    // Equality holds only if the clock value is no finer than the seven digits that are written.
    EXPECT_EQ(ParseRoundTrip(FormatRoundTrip(now, UtcSuffix::Z)), now);
}

TEST(Utf, ConversionsReplaceInvalidSequences) {
    // One character each of one, two, three and four bytes; the last becomes a surrogate pair in
    // UTF-16.
    std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf8ToUtf16(text), u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_TRUE(IsValidUtf8(text));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_EQ(Utf8ToUtf16("x\xFFy"), u"x\uFFFDy");
    // Half a surrogate pair has no UTF-8 form, so the replacement character U+FFFD is written.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // The length is given because the text starts with a zero byte, which would otherwise end it.
    EXPECT_EQ(ToHexLower(std::string_view("\x00\xff", 2)), "00ff");
}

// In the last row the final three bytes form a complete U+2000 and are trimmed, while the lone
// \xE2 before them stays.
TEST(Text, TrimsAndTestsUnicodeWhiteSpace) {
    struct Case {
        std::string_view input;
        std::string_view trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  a b  ", "a b"},
        // no-break, ideographic, thin, narrow no-break and line-separator spaces count like a space
        {"\u00A0\u3000x\u2009y\u202F\u2028", "x\u2009y"},
        // a zero-width space is not white space; invalid bytes stay
        {"\u200Bx", "\u200Bx"},
        {" \xFF ", "\xFF"},
        // white space after broken or cut sequences goes, the broken bytes stay
        {"x\xE2\x80\x80", "x"},
        {"x\xC2\x85\xE3\x80\x80", "x"},
        {"a\x80 ", "a\x80"},
        {"a\xE2\x80", "a\xE2\x80"},
        {"\xE2\xE2\x80\x80", "\xE2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimWhiteSpace(c.input), c.trimmed) << c.input;
        // Ties the two functions together: text is blank exactly when trimming leaves nothing.
        EXPECT_EQ(IsBlank(c.input), c.trimmed.empty()) << c.input;
    }
}

TEST(Text, TrimsAViewAtBothEndsOrTheEndAndTheAsciiSetApart) {
    EXPECT_EQ(Trim("\u3000 a b\u00A0\n"), "a b");
    EXPECT_EQ(TrimEnd(" a b \u2028"), " a b");
    EXPECT_EQ(TrimEnd("\xFF "), "\xFF");
    // Number text trims only the ASCII set: a no-break space stays.
    EXPECT_EQ(TrimAsciiWhiteSpace("\t\v\f 12\r\n"), "12");
    EXPECT_EQ(TrimAsciiWhiteSpace("\u00A012 "), "\u00A012");
    EXPECT_EQ(TrimAsciiWhiteSpace(" \t"), "");
}

TEST(Text, SplitsKeepingEmptyPiecesAndLinesWithoutTheirCarriageReturn) {
    using Pieces = std::vector<std::string_view>;
    // Splitting gives one piece more than there are separators, so empty text still gives one
    // empty piece and the three colons below give four.
    EXPECT_EQ(Split("", ':'), Pieces{""});
    EXPECT_EQ(Split("a::b:", ':'), (Pieces{"a", "", "b", ""}));
    EXPECT_EQ(SplitLines("a\r\nb\n\r\n"), (Pieces{"a", "b", "", ""}));
    // Only a carriage return right before a line feed goes.
    EXPECT_EQ(SplitLines("a\rb\r\r\nc\r"), (Pieces{"a\rb\r", "c\r"}));
}

// The ASCII functions leave the bytes of accented letters alone, so the two cases of é stay
// different; only ToLowerInvariant folds them.
TEST(Text, FoldsAsciiCaseOnlyAndUnicodeCaseByName) {
    EXPECT_EQ(ToLowerAscii("MiXed-\xC3\x89"), "mixed-\xC3\x89");
    EXPECT_EQ(ToUpperAscii("heading1 \xC3\xA9"), "HEADING1 \xC3\xA9");
    EXPECT_TRUE(EqualsIgnoringAsciiCase("Localhost", "LOCALHOST"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x89", "\xC3\xA9"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("ab", "abc"));
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("HTTP://x", "http://"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("htt", "http"));
    EXPECT_TRUE(EndsWithIgnoringAsciiCase("eng.TrainedData", ".traineddata"));
    EXPECT_TRUE(ContainsIgnoringAsciiCase("qpdf: Invalid Password", "invalid password"));
    EXPECT_EQ(ToLowerInvariant("\xC3\x89T\xC3\x89 \xCE\xA3"), "\xC3\xA9t\xC3\xA9 \xCF\x83");
    EXPECT_TRUE(IsLetterOrDigit(U'\u00E9'));
    EXPECT_TRUE(IsLetterOrDigit(U'\u0663'));   // Arabic-Indic three
    EXPECT_FALSE(IsLetterOrDigit(U'\u00BD'));  // a fraction is a number, not a decimal digit
    EXPECT_FALSE(IsLetterOrDigit(U'-'));
}

// The letter a takes byte 0, é bytes 1 and 2, and the emoji bytes 3 to 6, so position 7 is the end
// of the text.
TEST(Utf, CodePointsAroundAPosition) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";
    EXPECT_EQ(CodePointLength(text, 1), 2u);
    EXPECT_EQ(CodePointLength(text, 3), 4u);
    // An invalid byte counts as one, so a loop that steps by this length still moves on.
    EXPECT_EQ(CodePointLength("\xFF", 0), 1u);
    EXPECT_EQ(CodePointBefore(text, 0), U'\0');
    EXPECT_EQ(CodePointBefore(text, 3), U'\u00E9');
    EXPECT_EQ(CodePointBefore(text, 7), U'\U0001F600');
    EXPECT_EQ(CodePointBefore(text, 2), U'\uFFFD');  // inside a sequence
}

// Asks only for the descriptor's flags, which fails on a closed number and changes nothing on an
// open one.
bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesWhatItOwnsOnEveryPath) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        UniqueFd reader(fds[0]);
        // The move empties the source, so the descriptor is closed once, by the new owner at the
        // end of the block.
        UniqueFd moved(std::move(reader));
        EXPECT_FALSE(reader.Valid());
        EXPECT_EQ(moved.Get(), fds[0]);
    }
    EXPECT_FALSE(IsOpen(fds[0]));

    UniqueFd writer(fds[1]);
    // Release gives the number up without closing it; Reset below takes it back, and Close then
    // really closes it.
    const int kept = writer.Release();
    EXPECT_FALSE(writer);
    EXPECT_TRUE(IsOpen(kept));
    writer.Reset(kept);
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(IsOpen(kept));
    EXPECT_TRUE(writer.Close());  // nothing left to close

    ASSERT_EQ(::pipe(fds), 0);
    UniqueFd first(fds[0]);
    first = UniqueFd(fds[1]);  // assignment closes the descriptor it replaces
    EXPECT_FALSE(IsOpen(fds[0]));
    EXPECT_TRUE(IsOpen(fds[1]));
}

}  // namespace
}  // namespace vantle
