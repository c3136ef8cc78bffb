// "Contains" for the plain-text searches of the UI (the command palette, the bookmark filter): ICU string
// search with the collator of a culture, so that what counts as the same letter follows the user's language.
// At primary strength neither case nor accents count ("resume" finds "Résumé"); at secondary strength accents
// count and case does not. Patterns are plain text: no character has a special meaning.
#pragma once

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/unistr.h>

#include <QString>
#include <memory>

namespace vantle {

enum class MatchStrength { Primary, Secondary };

icu::UnicodeString ToIcu(const QString& text);

// The culture's collator at the strength (the UI culture when the name is empty, the root collator when ICU
// has none for the culture); null only when ICU can make no collator at all.
std::unique_ptr<icu::Collator> CreateCollator(const QString& culture, MatchStrength strength);

// One pattern, looked for in many texts: the collator and the search tables are made once. Not thread-safe.
class TextMatcher {
public:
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
