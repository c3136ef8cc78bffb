#include "localization/translation_validator.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "common/text.h"

namespace vantle {

namespace {

struct CompiledPattern {
    pcre2_code* code = nullptr;
    CompiledPattern() {
        const std::string& pattern = TranslationValidator::PlaceholderPattern();
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        if (code == nullptr) throw std::logic_error("Invalid placeholder pattern");
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    }
    ~CompiledPattern() { pcre2_code_free(code); }
};

const CompiledPattern& Pattern() {
    static const CompiledPattern pattern;
    return pattern;
}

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
    static const std::string pattern = R"(\{(\d+)(?:[,:][^}]*)?\})";
    return pattern;
}

std::set<std::string> TranslationValidator::Placeholders(std::string_view text) {
    std::set<std::string> numbers;
    const pcre2_code* code = Pattern().code;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(code, nullptr), &pcre2_match_data_free);
    PCRE2_SIZE start = 0;
    while (start <= text.size()) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0,
                                   match.get(), nullptr);
        if (rc < 2) break;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
        numbers.emplace(text.substr(ovector[2], ovector[3] - ovector[2]));
        start = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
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
            continue;
        }
        const std::vector<std::string> texts = t->AllTexts();
        if (std::any_of(texts.begin(), texts.end(), [](const std::string& text) { return IsBlank(text); }))
            issue(key, TranslationIssueKind::EmptyText, "Empty translation.");

        const std::set<std::string> expected = Placeholders(r.Primary());
        for (const auto& text : texts) {
            const std::set<std::string> found = Placeholders(text);
            // A plural form may leave a placeholder out (a "one" form that spells the count out).
            const bool passes =
                r.PluralForms ? std::includes(expected.begin(), expected.end(), found.begin(), found.end())
                              : found == expected;
            if (!passes)
                issue(key, TranslationIssueKind::PlaceholderMismatch,
                      "Expected placeholders [" + Join(expected) + "], found [" + Join(found) + "].");
        }

        if (r.PluralForms) {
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
