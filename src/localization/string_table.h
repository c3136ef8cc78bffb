// One language's string table: dotted keys mapped to texts or to plural forms.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "localization/plural_rules.h"

namespace vantle {

struct LocalizedEntry {
    std::optional<std::string> Text;
    std::optional<std::map<PluralCategory, std::string>> PluralForms;

    // Text when present, else the "other" form, else empty.
    std::string Primary() const;
    // Text alone, or every plural form in category order, or nothing.
    std::vector<std::string> AllTexts() const;

    bool operator==(const LocalizedEntry&) const = default;
};

class StringTable {
public:
    std::string Culture;
    // Keys compared ordinally (letter case included); KeyOrder keeps the table's order for the validator.
    std::unordered_map<std::string, LocalizedEntry> Entries;
    std::vector<std::string> KeyOrder;
    bool IsReviewed = true;

    const LocalizedEntry* Find(std::string_view key) const;

    // Parses a table (UTF-8, byte-order mark, comments and trailing commas accepted). Throws
    // InvalidDataException (a JsonException for text that is not JSON) naming the culture and key at fault.
    static StringTable Parse(std::string_view culture, std::string_view json);

    // The tables embedded as Qt resources directly in a resource folder (such as ":/vantle/strings"): every
    // "Strings.<culture>.json" in listing order. Throws ArgumentNullException ("assembly") for an empty
    // folder.
    static std::vector<std::string> EmbeddedTableNames(std::string_view resourceFolder);
    static StringTable LoadEmbeddedTable(std::string_view resourceFolder, std::string_view resourceName);
    static std::vector<StringTable> LoadEmbedded(std::string_view resourceFolder);

    // The platform's own tables.
    static constexpr std::string_view PlatformResourceFolder = ":/vantle/platform/strings";
};

}  // namespace vantle
