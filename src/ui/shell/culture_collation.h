// Comparing and finding texts the way readers of the interface culture expect, through ICU. One home serves
// every list of names the user reads, sorts or searches (the command palette, the OCR languages, the bookmark
// filter): sorted by the culture's collation, and searched with ICU string search under it. At primary strength
// neither case nor accents count ("resume" finds "Résumé"); at secondary strength accents count and case does
// not. Patterns are plain text: no character has a special meaning.
#pragma once

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/unistr.h>

#include <QString>
#include <memory>

namespace vantle {

enum class MatchStrength { Primary, Secondary };

icu::UnicodeString ToIcu(const QString& text);

// The ICU locale of a culture name ("de", "zh-Hans"); the current interface culture for an empty name.
icu::Locale CultureLocale(const QString& culture);

// A collator of the locale at the strength, the root collation when ICU has none for it; null only when ICU
// cannot make any.
std::unique_ptr<icu::Collator> CreateCollator(const icu::Locale& locale,
                                              MatchStrength strength = MatchStrength::Secondary);

// One pattern, looked for in many texts: the collator and the search tables are made once. Not thread-safe.
class TextMatcher {
public:
    // The culture's collation (the interface culture for an empty name).
    TextMatcher(const QString& pattern, MatchStrength strength, const QString& culture = {});
    ~TextMatcher();
    TextMatcher(const TextMatcher&) = delete;
    TextMatcher& operator=(const TextMatcher&) = delete;

    // An empty pattern is found in every text; a pattern is never found in an empty text.
    bool FoundIn(const QString& text) const;

private:
    icu::UnicodeString pattern_;
    std::unique_ptr<icu::Collator> collator_;
    // Made for the first text; later texts replace its text.
    mutable std::unique_ptr<icu::StringSearch> search_;
};

}  // namespace vantle
