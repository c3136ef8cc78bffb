/*
 * Connects QString to ICU for sorting and searching by culture. CultureLocale picks the locale,
 * CreateCollator builds the collator for it, and TextMatcher keeps one such collator with a search
 * object that FoundIn reuses from text to text.
 */
#include "ui/shell/culture_collation.h"

#include <unicode/tblcoll.h>

#include <string>

#include "localization/localizer.h"

namespace vantle {

icu::UnicodeString ToIcu(const QString& text) {
    // Both sides hold UTF-16, so the units are copied without conversion. The length is counted in
    // those units, not in characters.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

icu::Locale CultureLocale(const QString& culture) {
    const std::string name = culture.isEmpty() ? Localizer::Current()->CultureName() : culture.toStdString();
    return icu::Locale::createCanonical(name.c_str());
}

std::unique_ptr<icu::Collator> CreateCollator(const icu::Locale& locale, MatchStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        // ICU functions return at once when handed a failed status, so it has to be reset before
        // the second attempt.
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Case is a tertiary difference and accents a secondary one.
    if (collator) {
        collator->setStrength(strength == MatchStrength::Primary ? icu::Collator::PRIMARY
                                                                 : icu::Collator::SECONDARY);
    }
    return collator;
}

TextMatcher::TextMatcher(const QString& pattern, MatchStrength strength, const QString& culture)
    : pattern_(ToIcu(pattern)),
      collator_(pattern.isEmpty() ? nullptr : CreateCollator(CultureLocale(culture), strength)) {}

TextMatcher::~TextMatcher() = default;

bool TextMatcher::FoundIn(const QString& value) const {
    if (pattern_.isEmpty()) return true;
    if (value.isEmpty()) return false;
    const icu::UnicodeString text = ToIcu(value);
    auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(collator_.get());
    // Without a rule-based collator the search falls back to an exact one, in which case and
    // accents both count.
    if (!ruleBased) return text.indexOf(pattern_) >= 0;
    UErrorCode status = U_ZERO_ERROR;
    if (!search_) {
        // The search uses the collator without owning it. collator_ is declared before search_ and
        // is therefore destroyed after it.
        auto search = std::make_unique<icu::StringSearch>(pattern_, text, ruleBased, nullptr, status);
        if (U_FAILURE(status)) return false;
        search_ = std::move(search);
    } else {
        search_->setText(text, status);
        if (U_FAILURE(status)) return false;
    }
    const int32_t found = search_->first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

}  // namespace vantle
