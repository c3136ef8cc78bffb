/*
 * Checks how a JSON text becomes a StringTable and how a translated table is compared with the
 * English reference. Parsing rejects a wrong structure with an exception naming the culture and,
 * where one is involved, the key. Validation takes tables that have already been parsed and
 * returns its findings as a list. The embedded platform tables go through both steps, so a faulty
 * shipped translation fails here.
 */
#include "localization/string_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "common/errors.h"
#include "common/json.h"
#include "localization/translation_validator.h"

namespace vantle {
namespace {

using enum PluralCategory;

TEST(StringTableTest, ParsesTextsPluralFormsAndTheReviewedMark) {
    // The input gathers what the parser tolerates: a byte order mark, a comment, trailing commas,
    // a form name in another letter case and a repeated key. Names starting with "$" here are
    // notes about the table and do not become entries.
    const StringTable table =
        StringTable::Parse("de",
                           "\xEF\xBB\xBF{\n"
                           "  // comments are skipped\n"
                           "  \"$comment\": \"free text\",\n"
                           "  \"$reviewed\": false,\n"
                           "  \"b.key\": \"first\",\n"
                           "  \"a.key\": { \"One\": \"{0} Datei\", \"other\": \"{0} Dateien\", },\n"
                           "  \"b.key\": \"second\",\n"
                           "}");
    EXPECT_EQ(table.Culture, "de");
    EXPECT_FALSE(table.IsReviewed);
    // The repeated "b.key" keeps its first position but takes its last value, "second".
    EXPECT_EQ(table.KeyOrder, (std::vector<std::string>{"b.key", "a.key"}));
    EXPECT_EQ(table.Entries.at("b.key"), (LocalizedEntry{"second", std::nullopt}));
    const LocalizedEntry& plural = table.Entries.at("a.key");
    // For an entry with plural forms, the primary text is the "other" form, which the parser
    // requires to exist.
    EXPECT_EQ(plural.Primary(), "{0} Dateien");
    EXPECT_EQ(plural.AllTexts(), (std::vector<std::string>{"{0} Datei", "{0} Dateien"}));
    EXPECT_EQ(table.Find("B.KEY"), nullptr);  // keys are compared with their letter case
    EXPECT_EQ(LocalizedEntry{}.Primary(), "");

    // Only the JSON value false removes the reviewed mark. The string "false", the number 0 and a
    // missing mark all leave the table reviewed.
    for (const char* reviewed :
         {R"({"$reviewed": true})", R"({"$reviewed": "false"})", R"({"$reviewed": 0})", "{}"})
        EXPECT_TRUE(StringTable::Parse("x", reviewed).IsReviewed) << reviewed;
}

// A form with an unknown name and a known form whose value is not a string give the same message.
// Null is refused like a number and is not treated as a missing key.
TEST(StringTableTest, StructuralProblemsNameTheCultureAndKey) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(["a"])", "String table 'fr' must be a JSON object."},
        {R"({"k": {"one": "x"}})", "String table 'fr': plural key 'k' must define 'other'."},
        {R"({"k": {"several": "x", "other": "y"}})",
         "String table 'fr': key 'k' has invalid plural form 'several'."},
        {R"({"k": {"one": 1, "other": "y"}})", "String table 'fr': key 'k' has invalid plural form 'one'."},
        {R"({"k": 42})", "String table 'fr': key 'k' must be a string or plural object."},
        {R"({"k": null})", "String table 'fr': key 'k' must be a string or plural object."},
    };
    for (auto [json, message] : cases) {
        try {
            StringTable::Parse("fr", json);
            // Reached only when parsing did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << json;
        } catch (const InvalidDataException& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // Text that is not valid JSON fails in the JSON parser, with a different exception type than
    // valid JSON of the wrong shape.
    EXPECT_THROW(StringTable::Parse("fr", "{\"k\": "), JsonException);
}

TEST(StringTableTest, ThePlatformShipsSevenEmbeddedTables) {
    auto tables = StringTable::LoadEmbedded(StringTable::PlatformResourceFolder);
    std::vector<std::string> cultures;
    for (const auto& table : tables) cultures.push_back(table.Culture);
    // Compared without regard to order, so the test does not depend on the order in which the
    // resources are listed.
    EXPECT_THAT(cultures, ::testing::UnorderedElementsAre("ar", "de", "en", "es", "fr", "ja", "zh-Hans"));
    for (const auto& table : tables) EXPECT_EQ(table.IsReviewed, table.Culture == "en") << table.Culture;
    // An empty folder name is a caller's error and throws, while a folder that does not exist
    // simply yields no tables.
    EXPECT_THROW(StringTable::LoadEmbedded(""), ArgumentNullException);
    EXPECT_TRUE(StringTable::LoadEmbedded(":/no/such/folder").empty());
}

TEST(TranslationValidatorTest, EveryShippedTablePassesAgainstTheReference) {
    const auto tables = StringTable::LoadEmbedded(StringTable::PlatformResourceFolder);
    const auto reference =
        std::find_if(tables.begin(), tables.end(), [](const auto& t) { return t.Culture == "en"; });
    // Stops the test here, because the loop below dereferences the iterator. English is also
    // checked against itself.
    ASSERT_NE(reference, tables.end());
    for (const auto& table : tables) {
        for (const auto& issue : TranslationValidator::Validate(*reference, table))
            ADD_FAILURE() << issue.Culture << " " << issue.Key << ": " << issue.Detail;
    }
}

StringTable Table(const char* culture, const char* json) {
    return StringTable::Parse(culture, json);
}

// Findings follow the key order of the reference, and keys that exist only in the translation come
// last. Within one key, missing forms are reported one by one in the order in which the language
// requires them.
TEST(TranslationValidatorTest, ListsEveryProblemInOrder) {
    const StringTable reference = Table("en", R"({
        "jobs.active": {"one": "{0} job", "other": "{0} jobs"},
        "two": "{0} of {1}",
        "fmt": "{0} pages",
        "gone": "x",
        "blank": "{0} items",
        "plain": "Close"
    })");
    struct Case {
        const char* culture;
        const char* json;
        std::vector<TranslationIssue> expected;
    };
    // In the German case a key that is absent gives only "Not translated.", but a blank text gives
    // two findings, since it also lacks {0}. A different format, {0:N0} for {0}, is accepted
    // because only the indexes count. Arabic needs six forms, so supplying two leaves four
    // findings.
    const Case cases[] = {
        {"de",
         R"({"jobs.active": {"other": "{0} Aufträge"}, "two": "{1}", "fmt": "{0:N0} Seiten", "blank": " ",
             "plain": "Schließen", "extra": "x"})",
         {{"de", "jobs.active", TranslationIssueKind::MissingPluralForm, "Missing plural form 'One'."},
          {"de", "two", TranslationIssueKind::PlaceholderMismatch, "Expected placeholders [0,1], found [1]."},
          {"de", "gone", TranslationIssueKind::MissingKey, "Not translated."},
          {"de", "blank", TranslationIssueKind::EmptyText, "Empty translation."},
          {"de", "blank", TranslationIssueKind::PlaceholderMismatch, "Expected placeholders [0], found []."},
          {"de", "extra", TranslationIssueKind::ExtraKey, "Key does not exist in the reference table."}}},
        // Japanese needs only "other"; a form may leave a placeholder out but not add one.
        {"ja",
         R"({"jobs.active": {"one": "one job", "other": "{0} {2}"}, "two": "{1}/{0}", "fmt": "{0,4}", "gone": "x",
             "blank": "{0}", "plain": "閉じる"})",
         {{"ja", "jobs.active", TranslationIssueKind::PlaceholderMismatch,
           "Expected placeholders [0], found [0,2]."}}},
        {"ar",
         R"({"jobs.active": {"one": "{0}", "other": "{0}"}, "two": "{0}{1}", "fmt": "{0}", "gone": "x", "blank": "{0}",
             "plain": "إغلاق"})",
         {{"ar", "jobs.active", TranslationIssueKind::MissingPluralForm, "Missing plural form 'Zero'."},
          {"ar", "jobs.active", TranslationIssueKind::MissingPluralForm, "Missing plural form 'Two'."},
          {"ar", "jobs.active", TranslationIssueKind::MissingPluralForm, "Missing plural form 'Few'."},
          {"ar", "jobs.active", TranslationIssueKind::MissingPluralForm, "Missing plural form 'Many'."}}},
        // A plain text where the reference has forms defines none of them.
        {"fr",
         R"({"jobs.active": "{0} tâches", "two": "{0}{1}", "fmt": "{0}", "gone": "x", "blank": "{0}", "plain": "Fermer"})",
         {{"fr", "jobs.active", TranslationIssueKind::MissingPluralForm, "Missing plural form 'One'."},
          {"fr", "jobs.active", TranslationIssueKind::MissingPluralForm, "Missing plural form 'Other'."}}},
    };
    // The lists are compared whole, so an additional, absent or reordered finding fails the case.
    for (const Case& c : cases)
        EXPECT_EQ(TranslationValidator::Validate(reference, Table(c.culture, c.json)), c.expected)
            << c.culture;
}

TEST(TranslationValidatorTest, PlaceholdersAreComparedByTheirDigits) {
    // Indexes are kept as text, so "01" and "1" are different, and the set sorts them as strings,
    // with "10" before "2". {{2}} contributes "2" because the pattern matches the inner {2}; {x}
    // has no digits and {3 is never closed, so neither counts.
    EXPECT_EQ(TranslationValidator::Placeholders("{0} {0:N1} {1,8} {10} {01} {x} {{2}} {3"),
              (std::set<std::string>{"0", "01", "1", "10", "2"}));
    EXPECT_EQ(TranslationValidator::PlaceholderPattern(), R"(\{(\d+)(?:[,:][^}]*)?\})");
}

}  // namespace
}  // namespace vantle
