// Plural categories and the rules that map a count to one, per language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle {

enum class PluralCategory { Zero = 0, One = 1, Two = 2, Few = 3, Many = 4, Other = 5 };

// "Zero" ... "Other": the member name, as issue details print it.
std::string_view PluralCategoryName(PluralCategory category);
// Reads a member name in any letter case ("one", "One", "OTHER").
std::optional<PluralCategory> ParsePluralCategory(std::string_view name);

class PluralRules {
public:
    // The category of a count for the language of the culture name (the part before the first "-" or "_").
    static PluralCategory GetCategory(std::string_view cultureName, std::int64_t count);
    // The categories GetCategory yields for the counts 0 to 199, in the order they first appear.
    static std::vector<PluralCategory> RequiredCategories(std::string_view cultureName);
};

}  // namespace vantle
