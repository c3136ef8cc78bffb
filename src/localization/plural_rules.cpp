/*
 * Turns a count into a plural category through hand-written branches per language, and converts
 * categories to and from their names. The culture name is first cut down to its lower-case
 * language, so "pt-BR" and "PT_br" take the same branch. The list of required categories comes
 * from running those branches over sample counts, so a changed rule changes that list with it.
 */
#include "localization/plural_rules.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace vantle {

namespace {

// The order must match the enum values 0 to 5, because the functions below cast between index and
// category.
constexpr std::array<std::string_view, 6> names = {"Zero", "One", "Two", "Few", "Many", "Other"};

std::string LanguageOf(std::string_view cultureName) {
    const auto end = cultureName.find_first_of("-_");
    return ToLowerAscii(cultureName.substr(0, end));
}

bool In(std::uint64_t value, std::uint64_t low, std::uint64_t high) {
    return value >= low && value <= high;
}

}  // namespace

std::string_view PluralCategoryName(PluralCategory category) {
    const auto index = static_cast<std::size_t>(category);
    return index < names.size() ? names[index] : std::string_view("Other");
}

std::optional<PluralCategory> ParsePluralCategory(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualsIgnoringAsciiCase(names[i], name)) return static_cast<PluralCategory>(i);
    }
    return std::nullopt;
}

PluralCategory PluralRules::GetCategory(std::string_view cultureName, std::int64_t count) {
    // The magnitude, computed without overflow for the most negative count.
    const std::uint64_t n =
        count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const std::uint64_t mod10 = n % 10, mod100 = n % 100;
    const std::string language = LanguageOf(cultureName);
    using enum PluralCategory;
    if (language == "ar") {
        if (n == 0) return Zero;
        if (n == 1) return One;
        if (n == 2) return Two;
        // The remainder decides from here on: 103 is Few and 111 is Many, while 100, 101 and 102
        // fall through to Other.
        if (In(mod100, 3, 10)) return Few;
        if (In(mod100, 11, 99)) return Many;
        return Other;
    }
    if (language == "cs") return n == 1 ? One : In(n, 2, 4) ? Few : Other;
    if (language == "fr" || language == "hi" || language == "pt") return n <= 1 ? One : Other;
    if (language == "he") return n == 1 ? One : n == 2 ? Two : Other;
    if (language == "pl") {
        if (n == 1) return One;
        // The second test takes out the teens: 22 and 104 are Few, but 12 and 112 are Many.
        if (In(mod10, 2, 4) && !In(mod100, 12, 14)) return Few;
        return Many;
    }
    if (language == "ru" || language == "uk") {
        // Unlike Polish, 21 and 101 count as One here; 11 and 111 do not and end as Many.
        if (mod10 == 1 && mod100 != 11) return One;
        if (In(mod10, 2, 4) && !In(mod100, 12, 14)) return Few;
        return Many;
    }
    if (language == "ro") {
        if (n == 1) return One;
        if (n == 0 || In(mod100, 2, 19)) return Few;
        return Other;
    }
    if (language == "id" || language == "ja" || language == "ko" || language == "th" || language == "vi" ||
        language == "zh")
        return Other;
    // Languages without a branch, and an empty culture name, also end here.
    return n == 1 ? One : Other;
}

std::vector<PluralCategory> PluralRules::RequiredCategories(std::string_view cultureName) {
    std::vector<PluralCategory> categories;
    // Stopping at 99 would lose Other for Arabic, which first appears at 100.
    for (std::int64_t count = 0; count < 200; ++count) {
        const PluralCategory category = GetCategory(cultureName, count);
        if (std::find(categories.begin(), categories.end(), category) == categories.end())
            categories.push_back(category);
    }
    return categories;
}

}  // namespace vantle
