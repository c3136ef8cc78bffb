/*
 * Checks how a Localizer settles on a culture, finds texts and fills them in. The tests use either
 * the embedded platform tables or small tables parsed in place, then choose a culture and compare
 * the exact output. A requested name is reduced to a culture that has a table, and that choice
 * then drives text lookup, plural form, number format and reading direction. The environment and
 * the current Localizer are process-wide, so tests that change them put the former value back.
 */
#include "localization/localizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "common/errors.h"

namespace vantle {
namespace {

// Runs a block with the given locale variables, restoring them afterwards.
class ScopedLanguage {
public:
    // Clears all three variables before setting LANG, because a leftover LC_ALL or LC_MESSAGES
    // takes precedence over LANG in POSIX locale lookup and would hide the value under test. A
    // null lang leaves all three unset.
    explicit ScopedLanguage(const char* lang) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            // The value is copied into a string before unsetenv, since the pointer from getenv
            // need not stay valid once the environment changes. An empty optional records "was not
            // set", which differs from "was set to an empty string".
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        if (lang) setenv("LANG", lang, 1);
    }
    // Runs even when an expectation fails, so one case's language does not leak into the next. A
    // variable that was absent before is removed again rather than set to an empty value.
    ~ScopedLanguage() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }

private:
    // The names are string literals, so keeping bare pointers to them is enough; the values are
    // owned copies.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

std::unique_ptr<Localizer> WithPlatformTables() {
    auto localizer = std::make_unique<Localizer>();
    localizer->AddAssembly(StringTable::PlatformResourceFolder);
    return localizer;
}

struct CultureCase {
    const char* requested;
    const char* resolved;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter as the requested name instead of as raw bytes.
void PrintTo(const CultureCase& c, std::ostream* os) {
    *os << "\"" << c.requested << "\"";
}

class CultureResolution : public ::testing::TestWithParam<CultureCase> {};

TEST_P(CultureResolution, WalksParentsAndFallsBackToEnglish) {
    // The blank cases take the system language. Fixing it to Brazilian Portuguese, which has no
    // platform table, makes them end at "en" whatever the machine's own locale is.
    ScopedLanguage language("pt_BR.UTF-8");
    auto localizer = WithPlatformTables();
    localizer->SetCulture("fr");  // start elsewhere so that every case is a change
    localizer->SetCulture(GetParam().requested);
    EXPECT_EQ(localizer->CultureName(), GetParam().resolved) << GetParam().requested;
}

// Names match in any letter case, with "_" or "-", and with blanks around them. The region is
// dropped when only the parent has a table: "de-AT" gives "de". Chinese goes by script: "zh-CN"
// leads to "zh-Hans", while "zh-TW" and bare "zh" do not and end at "en", as do unknown and
// malformed names.
INSTANTIATE_TEST_SUITE_P(Cases, CultureResolution,
                         ::testing::Values(CultureCase{"de-AT", "de"}, CultureCase{"DE-at", "de"},
                                           CultureCase{"  es-MX ", "es"}, CultureCase{"zh-CN", "zh-Hans"},
                                           CultureCase{"zh-Hans-SG", "zh-Hans"}, CultureCase{"zh-TW", "en"},
                                           CultureCase{"zh", "en"}, CultureCase{"ar-EG", "ar"},
                                           CultureCase{"ja_JP", "ja"}, CultureCase{"fr-CA", "fr"},
                                           CultureCase{"pt-BR", "en"}, CultureCase{"xx", "en"},
                                           CultureCase{"not a culture!", "en"}, CultureCase{"", "en"},
                                           CultureCase{"   ", "en"}, CultureCase{"QPS-PLOC", "qps-ploc"}));

TEST(LocalizerTest, ABlankNameTakesTheSystemLanguage) {
    // The encoding and modifier do not matter: "ja_JP.UTF-8@x" gives "ja". A language without a
    // table, the "C" locale and no setting at all give "en".
    const std::pair<const char*, const char*> cases[] = {
        {"de_AT.UTF-8", "de"}, {"pt_BR.UTF-8", "en"}, {"C", "en"}, {"ja_JP.UTF-8@x", "ja"}, {nullptr, "en"}};
    for (auto [lang, expected] : cases) {
        ScopedLanguage language(lang);
        auto localizer = WithPlatformTables();
        // Starting from French shows that the blank name really selects a culture; if it were
        // ignored, "fr" would remain.
        localizer->SetCulture("fr");
        localizer->SetCulture("");
        EXPECT_EQ(localizer->CultureName(), expected) << (lang ? lang : "(unset)");
    }
}

TEST(LocalizerTest, LooksUpWithFallbackAndShowsMissingKeys) {
    Localizer localizer;
    // Two German tables share the key "a" to show how tables of one culture merge, and "b" exists
    // only in English to show the fallback.
    const StringTable tables[] = {
        StringTable::Parse("en",
                           R"({"a": "A en", "b": "B en", "n": {"one": "{0} file", "other": "{0} files"}})"),
        StringTable::Parse("de", R"({"$reviewed": false, "a": "A de"})"),
        StringTable::Parse("de", R"({"a": "A de product"})"),
    };
    localizer.AddTables(tables);
    localizer.SetCulture("de-AT");
    EXPECT_EQ(localizer.CultureName(), "de");
    EXPECT_EQ(localizer["a"], "A de product");  // later tables win
    EXPECT_EQ(localizer.Get("b"), "B en");
    // A key found in no table comes back between the brackets U+27E6 and U+27E7. Format and Plural
    // return the same marker and ignore their arguments, so a missing text is visible and does not
    // throw.
    EXPECT_EQ(localizer.Get("missing.key"), "\u27E6missing.key\u27E7");
    EXPECT_EQ(localizer.Format("missing.key", 1), "\u27E6missing.key\u27E7");
    EXPECT_EQ(localizer.Plural("missing.key", 2), "\u27E6missing.key\u27E7");
    // A plain text has no forms to choose from, so Plural uses it for whatever count is given.
    EXPECT_EQ(localizer.Plural("a", 2), "A de product");
    EXPECT_FALSE(localizer.IsReviewed("DE"));  // one unreviewed table marks the culture for good
    EXPECT_TRUE(localizer.IsReviewed("en"));
    EXPECT_TRUE(localizer.HasKey("b"));
    EXPECT_FALSE(localizer.HasKey("missing.key"));

    // The pseudo culture needs no table of its own. It transforms the English text, so "a" starts
    // from "A en" and not from the German used just before, and numbers follow en-US. Even the
    // marker of a missing key is accented and padded.
    localizer.SetCulture("qps-ploc");
    EXPECT_EQ(localizer.FormatCulture(), "en-US");
    EXPECT_EQ(localizer.Get("a"), "［À éñ·~］");
    EXPECT_EQ(localizer.Get("zz"), "［⟦žž⟧·］");
    EXPECT_EQ(localizer.Plural("n", 1234), "［1234 ƒîĺéš·~］");
}

// The count picks the form and also fills {0}. French uses the singular for 0 where English uses
// the plural, and Arabic has a separate form for 2. A bare {0} adds no digit grouping, so 1234
// stays "1234".
TEST(LocalizerTest, PluralFormsFollowTheCulture) {
    auto localizer = WithPlatformTables();
    struct Case {
        const char* culture;
        std::int64_t count;
        const char* expected;
    };
    const Case cases[] = {
        {"fr", 0, "0 tâche n’est pas terminée. Quitter quand même et l’annuler ?"},
        {"fr", 2, "2 tâches ne sont pas terminées. Quitter quand même et les annuler ?"},
        {"en", 0, "0 jobs have not finished yet. Exit anyway and cancel them?"},
        {"en", 1, "1 job has not finished yet. Exit anyway and cancel it?"},
        {"de", 1234, "1234 Aufträge sind noch nicht fertig. Trotzdem beenden und sie abbrechen?"},
        {"ar", 2, "لم تنتهِ مهمتان (2) بعد. هل تريد الخروج وإلغاءهما؟"},
        {"ja", 1, "1 件のジョブが完了していません。キャンセルして終了しますか?"},
    };
    for (const Case& c : cases) {
        localizer->SetCulture(c.culture);
        EXPECT_EQ(localizer->Plural("exit.jobs.message", c.count), c.expected) << c.culture << " " << c.count;
    }
    // A missing category falls back to "other"; further arguments follow the count.
    Localizer own;
    const StringTable tables[] = {StringTable::Parse("en", R"({"k": {"other": "{0} of {1}"}})")};
    own.AddTables(tables);
    // English maps 1 to One, which "k" lacks, so "other" is used; "many" becomes {1}.
    EXPECT_EQ(own.Plural("k", 1, "many"), "1 of many");
}

TEST(LocalizerTest, PlaceholdersFormatInTheChosenCulture) {
    Localizer localizer;
    // Only English has the text. The other tables are empty, but they let their culture be chosen,
    // so each case formats the same English pattern by that culture's rules.
    const StringTable tables[] = {
        StringTable::Parse(
            "en", R"({"n": "{0:N1}|{0}|{1}|{2:D5}|{3:P1}|{4,5}|{4,-3}|{{x}}|{5:F0}|{6:X}|{7:#,##0.00}"})"),
        StringTable::Parse("de", "{}"), StringTable::Parse("fr", "{}"), StringTable::Parse("ar", "{}"),
        StringTable::Parse("es", "{}")};
    localizer.AddTables(tables);
    // The arguments cover the format kinds: 42 with D5 is padded to "00042", 0.125 with P1 is
    // "12.5%", 2.5 with F0 rounds up to "3", and 255 with X is "FF". In {4,5} the text is
    // right-aligned to five characters, in {4,-3} left-aligned to three, and doubled braces print
    // single ones.
    const auto format = [&] {
        return localizer.Format("n", 1234.5, -7, 42, 0.125, "ab", 2.5, 255, 1234567.891);
    };
    // The separators are exact characters: German and Spanish put a no-break space before the
    // percent sign, and French groups digits with a narrow no-break space.
    const std::pair<const char*, std::string> cases[] = {
        {"en", "1,234.5|1234.5|-7|00042|12.5%|   ab|ab |{x}|3|FF|1,234,567.89"},
        {"de", "1.234,5|1234,5|-7|00042|12,5\u00A0%|   ab|ab |{x}|3|FF|1.234.567,89"},
        {"es", "1.234,5|1234,5|-7|00042|12,5\u00A0%|   ab|ab |{x}|3|FF|1.234.567,89"},
        {"fr", "1\u202F234,5|1234,5|-7|00042|12,5\u00A0%|   ab|ab |{x}|3|FF|1\u202F234\u202F567,89"},
        {"qps-ploc", "［1,234.5|1234.5|-7|00042|12.5%|   ab|ab |{x}|3|FF|1,234,567.89］"},
    };
    for (const auto& [culture, expected] : cases) {
        localizer.SetCulture(culture);
        EXPECT_EQ(format(), expected) << culture;
    }
    localizer.SetCulture("ar");
    EXPECT_THAT(format(), ::testing::StartsWith("1,234.5|1234.5|"));  // ASCII digits in every culture

    // With a single argument, index 1 is out of range. An unclosed brace, a lone closing brace and
    // a non-numeric index are refused with the same exception type.
    const FormatArgument one[] = {std::int64_t{1}};
    EXPECT_THROW(FormatComposite("en", "{1}", one), FormatException);
    EXPECT_THROW(FormatComposite("en", "{0", one), FormatException);
    EXPECT_THROW(FormatComposite("en", "a } b", one), FormatException);
    EXPECT_THROW(FormatComposite("en", "{x}", one), FormatException);
}

TEST(LocalizerTest, AnnouncesChangesAndReportsDirection) {
    auto localizer = WithPlatformTables();
    std::vector<std::string> seen;
    const int subscription = localizer->Subscribe([&](std::string_view name) { seen.emplace_back(name); });
    localizer->SetCulture("ar");
    // One change announces these four names in this order, so the counts below grow in steps of
    // four.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Item[]", "CultureName", "IsRightToLeft", "AvailableCultures"}));
    EXPECT_TRUE(localizer->IsRightToLeft());
    seen.clear();
    localizer->SetCulture("ar-SA");  // resolves to the current culture: nothing to announce
    EXPECT_TRUE(seen.empty());
    localizer->SetCulture("QPS-ploc");
    EXPECT_EQ(localizer->CultureName(), "qps-ploc");
    EXPECT_FALSE(localizer->IsRightToLeft());
    const StringTable more[] = {StringTable::Parse("ja", R"({"extra": "x"})")};
    localizer->AddTables(more);
    // Four names for the pseudo culture and four for the added table. Adding a table announces
    // even though its culture is not the current one.
    EXPECT_EQ(seen.size(), 8u);
    localizer->Unsubscribe(subscription);
    localizer->SetCulture("en");
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_FALSE(localizer->IsRightToLeft());
    // Sorted, with "ja" listed once despite its second table, and without the pseudo culture.
    EXPECT_EQ(localizer->AvailableCultures(),
              (std::vector<std::string>{"ar", "de", "en", "es", "fr", "ja", "zh-Hans"}));
    EXPECT_FALSE(localizer->IsReviewed("zh-hans"));
    EXPECT_TRUE(localizer->IsReviewed("en"));
}

// Text and number format must come from the same culture within one Format call. A result such as
// "1.234,50 files" would mean that the switch happened between the two steps.
TEST(LocalizerTest, ACultureChangeWhileAnotherThreadFormatsGivesOneCulturesResult) {
    Localizer localizer;
    const StringTable tables[] = {StringTable::Parse("en", R"({"n": "{0:N2} files"})"),
                                  StringTable::Parse("de", R"({"n": "{0:N2} Dateien"})")};
    localizer.AddTables(tables);
    std::atomic<bool> stop{false};
    std::thread switcher([&] {
        for (int i = 0; i < 400; ++i) localizer.SetCulture(i % 2 == 0 ? "de" : "en");
        stop = true;
    });
    int mixed = 0, formatted = 0;
    // Asks for at least 100 results even if the switcher finishes first. Only this thread touches
    // the two counters, so they need not be atomic.
    while (!stop || formatted < 100) {
        const std::string text = localizer.Format("n", 1234.5);
        if (text != "1,234.50 files" && text != "1.234,50 Dateien") ++mixed;
        ++formatted;
    }
    // The thread refers to locals of this test, so it has to be joined before they go out of
    // scope.
    switcher.join();
    EXPECT_EQ(mixed, 0);
}

TEST(LocalizerTest, CurrentIsCreatedOnceAndCanBeReplaced) {
    const auto first = Localizer::Current();
    EXPECT_EQ(first, Localizer::Current());
    auto replacement = std::make_shared<Localizer>();
    Localizer::SetCurrent(replacement);
    EXPECT_EQ(Localizer::Current(), replacement);
    // Puts the shared instance back, so that later tests in the process do not get the
    // replacement.
    Localizer::SetCurrent(first);
}

}  // namespace
}  // namespace vantle
