/*
 * Compares a translation with its reference in two passes: the first walks the reference keys for
 * missing or faulty entries, the second walks the translation's keys for extras. Findings are
 * collected, not thrown, and one key can produce several. Placeholders are compared as sets, so a
 * translator may reorder or repeat them. The translation's culture labels each issue and selects
 * the plural forms it must have.
 */
#include "localization/translation_validator.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "common/text_pattern.h"

namespace vantle {

namespace {

// Built once, on first use, and shared by later calls. The pattern text is a function-local static
// as well, so it exists before this one is built.
const TextPattern& Pattern() {
    static const TextPattern pattern(TranslationValidator::PlaceholderPattern(), false,
                                     TextPattern::NoMatchLimit);
    return pattern;
}

// The set sorts numbers as text, so "10" is listed before "2".
std::string Join(const std::set<std::string>& numbers) {
    std::string out;
    for (const auto& number : numbers) {
        if (!out.empty()) out += ',';
        out += number;
    }
    return out;
}

}  // namespace

const std::string& TranslationValidator::PlaceholderPattern() {
    // Group 1 captures the digits alone, and alignment or format text is skipped up to the closing
    // brace. "{name}" does not match.
    static const std::string pattern = R"(\{(\d+)(?:[,:][^}]*)?\})";
    return pattern;
}

std::set<std::string> TranslationValidator::Placeholders(std::string_view text) {
    std::set<std::string> numbers;
    std::vector<TextPattern::Group> groups;
    std::size_t start = 0;
    while (start <= text.size() && Pattern().Matches(text, start, &groups) && groups.size() > 1 &&
           groups[1].Found()) {
        numbers.emplace(groups[1].In(text));
        // Continues after the whole match. The step of one covers an empty match, which would
        // otherwise repeat at the same position forever.
        start = groups[0].End > groups[0].Start ? groups[0].End : groups[0].Start + 1;
    }
    return numbers;
}

std::vector<TranslationIssue> TranslationValidator::Validate(const StringTable& reference,
                                                             const StringTable& translation) {
    std::vector<TranslationIssue> issues;
    const std::string& culture = translation.Culture;
    auto issue = [&](const std::string& key, TranslationIssueKind kind, std::string detail) {
        issues.push_back({culture, key, kind, std::move(detail)});
    };
    for (const auto& key : reference.KeyOrder) {
        const LocalizedEntry& r = reference.Entries.at(key);
        const LocalizedEntry* t = translation.Find(key);
        if (t == nullptr) {
            issue(key, TranslationIssueKind::MissingKey, "Not translated.");
            // The checks below dereference the entry, so a missing key must stop here.
            continue;
        }
        const std::vector<std::string> texts = t->AllTexts();
        // Reports once per key however many forms are blank. The checks go on, so a blank text can
        // also be reported for its placeholders.
        if (std::any_of(texts.begin(), texts.end(), [](const std::string& text) { return IsBlank(text); }))
            issue(key, TranslationIssueKind::EmptyText, "Empty translation.");

        // For a plural reference this is its "other" form, and every translated form is measured
        // against it.
        const std::set<std::string> expected = Placeholders(r.Primary());
        for (const auto& text : texts) {
            const std::set<std::string> found = Placeholders(text);
            // A plural form may leave a placeholder out (a "one" form that spells the count out).
            const bool passes =
                r.PluralForms ? std::includes(expected.begin(), expected.end(), found.begin(), found.end())
                              : found == expected;
            // With "{0} files" as the reference's "other" form, "One file" passes because its
            // empty set is included, while "{1} files" fails. If the reference is a plain text,
            // the sets must be equal. std::includes needs sorted ranges, which std::set provides.
            if (!passes)
                issue(key, TranslationIssueKind::PlaceholderMismatch,
                      "Expected placeholders [" + Join(expected) + "], found [" + Join(found) + "].");
        }

        if (r.PluralForms) {
            // The translation's language decides, not the reference's: Czech needs Other, One and
            // Few. A plain text where the reference has plurals gets one issue for each of them.
            // Forms beyond the required ones are not reported.
            for (const PluralCategory category : PluralRules::RequiredCategories(culture)) {
                if (!t->PluralForms || !t->PluralForms->contains(category))
                    issue(key, TranslationIssueKind::MissingPluralForm,
                          "Missing plural form '" + std::string(PluralCategoryName(category)) + "'.");
            }
        }
    }
    for (const auto& key : translation.KeyOrder) {
        if (reference.Find(key) == nullptr)
            issue(key, TranslationIssueKind::ExtraKey, "Key does not exist in the reference table.");
    }
    return issues;
}

}  // namespace vantle
