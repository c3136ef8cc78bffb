/*
 * Pins down the exact text the JSON writer produces and what the reader accepts. The writer tests
 * compare whole strings, because number format, member order, indentation and escaping are all
 * part of the result. Several cases also read the output back, so that a change of form cannot
 * lose the value. The reader tests cover the options that loosen or limit parsing.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantle {
namespace {

TEST(JsonWriter, NumbersAreShortestRoundTripWithoutTrailingZero) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{520, "520"},
                 {12.5, "12.5"},
                 {0.5, "0.5"},
                 {0.1, "0.1"},
                 {-3, "-3"},
                 {0, "0"},
                 {1.0 / 3, "0.3333333333333333"},
                 {1e300, "1e+300"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatJsonNumber(c.value), c.text);
        // The text must be short and still exact: reading it back has to give the very same
        // double, also for 1.0 / 3.
        EXPECT_EQ(std::stod(FormatJsonNumber(c.value)), c.value);
    }
    // JSON has no form for NaN, so it is refused instead of written.
    EXPECT_THROW(FormatJsonNumber(std::numeric_limits<double>::quiet_NaN()), ArgumentException);
}

// Members come out in the order they were added, zeta before alpha, and empty containers stay on
// one line when indented.
TEST(JsonWriter, KeepsMemberOrderAndIndentsByTwo) {
    Json doc = Json::object();
    doc["zeta"] = 1;
    doc["alpha"] = Json::array({true, nullptr});
    doc["empty"] = Json::object();
    doc["list"] = Json::array();
    EXPECT_EQ(WriteJson(doc), R"({"zeta":1,"alpha":[true,null],"empty":{},"list":[]})");
    EXPECT_EQ(
        WriteJson(doc, {.indented = true}),
        "{\n  \"zeta\": 1,\n  \"alpha\": [\n    true,\n    null\n  ],\n  \"empty\": {},\n  \"list\": []\n}");
}

// The default form escapes everything outside ASCII and also characters such as < and &, with a
// surrogate pair for the emoji. The relaxed form escapes only quotes, backslashes and control
// characters here.
TEST(JsonWriter, EscapingTable) {
    struct Case {
        std::string text;
        const char* defaultForm;
        const char* relaxedForm;
    } cases[] = {
        {"plain", R"("plain")", R"("plain")"},
        {"a\"b\\c", R"("a\u0022b\\c")", R"("a\"b\\c")"},
        {"<&'+>`", R"("\u003C\u0026\u0027\u002B\u003E\u0060")", R"("<&'+>`")"},
        {"\n\t\x01", R"("\n\t\u0001")", R"("\n\t\u0001")"},
        {"caf\xC3\xA9", R"("caf\u00E9")", "\"caf\xC3\xA9\""},
        {"\xF0\x9F\x98\x80", R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonString(out, c.text, JsonEscaping::Default);
        EXPECT_EQ(out, c.defaultForm) << c.text;
        EXPECT_EQ(ParseJson(out).get<std::string>(), c.text);
        out.clear();
        AppendJsonString(out, c.text, JsonEscaping::Relaxed);
        EXPECT_EQ(out, c.relaxedForm) << c.text;
    }
}

// The slashes, comma and bracket inside the string of b must survive, so comments and commas may
// only be dropped outside strings.
TEST(JsonReader, CommentsAndTrailingCommasOnlyWhenAllowed) {
    const char* text = "{ // note\n \"a\": [1, 2,], /* block */ \"b\": \"x//y,]\", }";
    EXPECT_THROW(ParseJson(text), JsonException);
    Json doc = ParseJson(text, {.allowComments = true, .allowTrailingCommas = true});
    EXPECT_EQ(doc["a"], Json::array({1, 2}));
    EXPECT_EQ(doc["b"], "x//y,]");
    // The option forgives one comma after a value, not an empty place between two.
    EXPECT_THROW(ParseJson("[1,,]", {.allowTrailingCommas = true}), JsonException);
    // A leading UTF-8 byte order mark is skipped even without options.
    EXPECT_EQ(ParseJson("\xEF\xBB\xBF{}"), Json::object());
}

// The object counts as a level too, so 15 arrays reach the limit of 16 and 16 arrays exceed it.
// Brackets inside a string do not count.
TEST(JsonReader, DepthLimitCountsEveryLevel) {
    auto nested = [](int arrays) {
        return "{\"x\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
    };
    JsonReadOptions options{.maxDepth = 16};
    EXPECT_NO_THROW(ParseJson(nested(15), options));  // 16 levels with the object
    EXPECT_THROW(ParseJson(nested(16), options), JsonException);
    EXPECT_NO_THROW(ParseJson("{\"s\":\"[[[[[[[[[[[[[[[[[[[[\"}", options));
}

}  // namespace
}  // namespace vantle
