// The shared "contains" of the UI's searches: what each strength lets pass, in a culture.
#include "ui/shell/culture_collation.h"

#include <gtest/gtest.h>

namespace vantle {
namespace {

TEST(TextMatcher, StrengthDecidesWhetherCaseAndAccentsCount) {
    const struct {
        const char* pattern;
        const char* text;
        MatchStrength strength;
        bool found;
    } cases[] = {
        {"chapter", "Chapter 2", MatchStrength::Primary, true},
        {"chapter", "CHAPTER 3", MatchStrength::Primary, true},
        {"resume", "My Résumé", MatchStrength::Primary, true},
        {"RÉSUMÉ", "resume", MatchStrength::Primary, true},
        {"resume", "My Résumé", MatchStrength::Secondary, false},
        {"RÉSUMÉ", "my résumé", MatchStrength::Secondary, true},
        {"chapter", "Chapter 2", MatchStrength::Secondary, true},
        // Plain text: nothing in a pattern has a meaning of its own.
        {"a.*b", "axxb", MatchStrength::Primary, false},
        {"a.*b", "see a.*b here", MatchStrength::Primary, true},
        {"[x]", "x", MatchStrength::Primary, false},
        {"", "", MatchStrength::Primary, true},
        {"", "anything", MatchStrength::Primary, true},
        {"x", "", MatchStrength::Primary, false},
        {"missing", "Chapter 2", MatchStrength::Primary, false},
    };
    for (const auto& c : cases) {
        const TextMatcher matcher(QString::fromUtf8(c.pattern), c.strength, "en");
        EXPECT_EQ(matcher.FoundIn(QString::fromUtf8(c.text)), c.found) << c.pattern << " in " << c.text;
    }
}

TEST(TextMatcher, OneMatcherServesManyTexts) {
    const TextMatcher matcher(QStringLiteral("é"), MatchStrength::Primary, "fr");
    EXPECT_TRUE(matcher.FoundIn(QStringLiteral("Été")));
    EXPECT_FALSE(matcher.FoundIn(QStringLiteral("")));
    EXPECT_FALSE(matcher.FoundIn(QStringLiteral("xyz")));
    EXPECT_TRUE(matcher.FoundIn(QStringLiteral("E")));
    EXPECT_TRUE(matcher.FoundIn(QStringLiteral("cafe")));
}

}  // namespace
}  // namespace vantle
