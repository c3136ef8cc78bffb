// Comparing and finding texts the way readers of the interface culture expect, through ICU. One rule serves
// every list of names the user reads or searches (the command palette, the OCR languages): sorted by the
// culture's collation, and searched at secondary strength, which ignores case but not accents ("é" still
// differs from "e", "É" not from "é").
#pragma once

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QString>
#include <memory>

namespace vantle {

icu::UnicodeString ToIcu(const QString& text);

// The ICU locale of a culture name ("de", "zh-Hans"); the current interface culture for an empty name.
icu::Locale CultureLocale(const QString& culture);

// A collator of the locale at secondary strength, the root collation when ICU has none for it; null only when
// ICU cannot make any.
std::unique_ptr<icu::Collator> CreateCollator(const icu::Locale& locale);

// Whether the word occurs in the text under the locale's collation at secondary strength; an empty word
// occurs in every text.
bool Contains(const icu::UnicodeString& text, const icu::UnicodeString& word, const icu::Locale& locale);

}  // namespace vantle
