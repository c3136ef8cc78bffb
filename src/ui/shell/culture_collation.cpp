#include "ui/shell/culture_collation.h"

#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

#include <string>

#include "localization/localizer.h"

namespace vantle {

icu::UnicodeString ToIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

icu::Locale CultureLocale(const QString& culture) {
    const std::string name = culture.isEmpty() ? Localizer::Current()->CultureName() : culture.toStdString();
    return icu::Locale::createCanonical(name.c_str());
}

std::unique_ptr<icu::Collator> CreateCollator(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (collator) collator->setStrength(icu::Collator::SECONDARY);
    return collator;
}

bool Contains(const icu::UnicodeString& text, const icu::UnicodeString& word, const icu::Locale& locale) {
    if (word.isEmpty()) return true;
    if (text.isEmpty()) return false;
    auto collator = CreateCollator(locale);
    auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (!ruleBased) return text.indexOf(word) >= 0;
    UErrorCode status = U_ZERO_ERROR;
    icu::StringSearch search(word, text, ruleBased, nullptr, status);
    if (U_FAILURE(status)) return false;
    const int32_t found = search.first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

}  // namespace vantle
