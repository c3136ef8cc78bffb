// Checks a translated string table against its reference ("en") table before it ships.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "localization/string_table.h"

namespace vantle {

enum class TranslationIssueKind {
    MissingKey = 0,
    ExtraKey = 1,
    PlaceholderMismatch = 2,
    MissingPluralForm = 3,
    EmptyText = 4
};

struct TranslationIssue {
    std::string Culture;
    std::string Key;
    TranslationIssueKind Kind;
    std::string Detail;

    bool operator==(const TranslationIssue&) const = default;
};

class TranslationValidator {
public:
    // Every problem of the translation, reference keys first (in the reference's order), then extra keys.
    static std::vector<TranslationIssue> Validate(const StringTable& reference,
                                                  const StringTable& translation);
    // The placeholder numbers of a text ("{0}", "{1:N0}" and "{2,8}" give 0, 1 and 2), compared as text.
    static std::set<std::string> Placeholders(std::string_view text);
    // The placeholder pattern: \{(\d+)(?:[,:][^}]*)?\}
    static const std::string& PlaceholderPattern();
};

}  // namespace vantle
