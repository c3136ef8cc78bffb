/*
 * Checks which plural category a language gives to a count, which categories a language needs at
 * all, how category names are read and written, and how the pseudo language rewrites a text. The
 * category table drives one parameterized test, with counts chosen at the edges of each language's
 * rules. The remaining tests compare whole results, including their order.
 */
#include "localization/plural_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

#include "localization/pseudo_localizer.h"

namespace vantle {
namespace {

using enum PluralCategory;

struct PluralCase {
    const char* culture;
    std::int64_t count;
    PluralCategory expected;
};

// Lets GoogleTest show a case as culture and count, for example "ar 11".
void PrintTo(const PluralCase& c, std::ostream* os) {
    *os << c.culture << " " << c.count;
}

class PluralTable : public ::testing::TestWithParam<PluralCase> {};

TEST_P(PluralTable, PicksTheLanguagesCategory) {
    const auto& c = GetParam();
    EXPECT_EQ(PluralRules::GetCategory(c.culture, c.count), c.expected) << c.culture << " " << c.count;
}

// Many rules look at the last digits. Arabic 103 ends in 03 and is Few, 199 ends in 99 and is
// Many, yet 101 is Other and not One. Russian 21 is One, but 11 and 112 are Many because the teens
// are an exception. The sign is ignored, so -1 is One in German. The smallest 64-bit value has no
// positive counterpart, so its magnitude cannot be taken by plain signed negation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluralTable,
    ::testing::Values(PluralCase{"ar", 0, Zero}, PluralCase{"ar", 1, One}, PluralCase{"ar", 2, Two},
                      PluralCase{"ar", 5, Few}, PluralCase{"ar", 11, Many}, PluralCase{"ar", 100, Other},
                      PluralCase{"ar", 101, Other}, PluralCase{"ar-EG", 103, Few},
                      PluralCase{"ar", 199, Many}, PluralCase{"pl", 1, One}, PluralCase{"pl", 3, Few},
                      PluralCase{"pl", 5, Many}, PluralCase{"pl", 12, Many}, PluralCase{"pl", 22, Few},
                      PluralCase{"pl", 0, Many}, PluralCase{"ru", 21, One}, PluralCase{"ru", 11, Many},
                      PluralCase{"uk_UA", 34, Few}, PluralCase{"ru", 112, Many}, PluralCase{"cs", 1, One},
                      PluralCase{"cs", 4, Few}, PluralCase{"cs", 5, Other}, PluralCase{"fr", 0, One},
                      PluralCase{"fr-CA", 1, One}, PluralCase{"PT_br", 0, One}, PluralCase{"fr", 2, Other},
                      PluralCase{"he", 2, Two}, PluralCase{"he", 3, Other}, PluralCase{"ro", 0, Few},
                      PluralCase{"ro", 19, Few}, PluralCase{"ro", 20, Other}, PluralCase{"ro", 102, Few},
                      PluralCase{"ja", 1, Other}, PluralCase{"zh-Hans", 1, Other}, PluralCase{"en", 0, Other},
                      PluralCase{"en", 1, One}, PluralCase{"de-AT", -1, One}, PluralCase{"qps-ploc", 1, One},
                      PluralCase{"eng", 1, One},
                      PluralCase{"en", std::numeric_limits<std::int64_t>::min(), Other}));

// The order is the one met when counting up from 0. German gives Other for 0 and then One for 1;
// Polish gives Many, One, Few for 0, 1, 2 and needs no Other for whole numbers. Arabic's Other
// first appears at 100.
TEST(PluralRulesTest, RequiredCategoriesInOrderOfFirstAppearance) {
    EXPECT_EQ(PluralRules::RequiredCategories("ar"), (std::vector{Zero, One, Two, Few, Many, Other}));
    EXPECT_EQ(PluralRules::RequiredCategories("ja"), (std::vector{Other}));
    EXPECT_EQ(PluralRules::RequiredCategories("de"), (std::vector{Other, One}));
    EXPECT_EQ(PluralRules::RequiredCategories("pl"), (std::vector{Many, One, Few}));
}

TEST(PluralRulesTest, CategoryNamesInAnyCase) {
    EXPECT_EQ(ParsePluralCategory("One"), One);
    EXPECT_EQ(ParsePluralCategory("OTHER"), Other);
    // An unknown name gives an empty result rather than an exception, so the caller decides how to
    // report it.
    EXPECT_EQ(ParsePluralCategory("several"), std::nullopt);
    EXPECT_EQ(PluralCategoryName(Many), "Many");
}

TEST(PseudoLocalizerTest, AccentsLettersKeepsPlaceholdersAndPads) {
    // Placeholders and doubled braces pass through untouched, as do letters that are already
    // accented. Padding grows with the letters: two letters get one mark, five get two, and the
    // nine of "Open files" get four. A text without letters gets only the brackets.
    const std::pair<const char*, const char*> cases[] = {
        {"Open {0} files", "［Öþéñ {0} ƒîĺéš·~·~］"},
        {"", "［］"},
        {"{0:N1} {{x}}", "［{0:N1} {{x}}］"},
        {"Größe", "［Ĝŕößé·~］"},
        {"日本 9", "［日本 9·］"},
    };
    for (auto [input, expected] : cases) EXPECT_EQ(PseudoLocalizer::Transform(input), expected) << input;
}

}  // namespace
}  // namespace vantle
