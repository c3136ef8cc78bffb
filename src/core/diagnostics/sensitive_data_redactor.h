// Masks credentials, personal addresses and the user's home folder in diagnostic text before it is written
// anywhere: every log entry, crash record and log or crash file copied into a diagnostic report passes
// Redact.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/text_pattern.h"

namespace vantle {

class SensitiveDataRedactor {
public:
    static constexpr std::string_view Mask = "[REDACTED]";

    // The redacted text; applies the five patterns in order, then replaces the home folder by "~". Never
    // fails.
    static std::string Redact(std::string_view text);
    // The same with a given home folder (nullopt: none) in place of the user's.
    static std::string Redact(std::string_view text, const std::optional<std::string>& userProfile);

    static const TextPattern& AuthHeaderRegex();
    static const TextPattern& BearerRegex();
    static const TextPattern& KeyValueSecretRegex();
    static const TextPattern& UrlCredentialsRegex();
    static const TextPattern& EmailRegex();

    // The home folder as the system reports it ($HOME, else the password database), read once.
    static const std::optional<std::string>& UserProfile();
    static std::optional<std::string> TryGetUserProfile();
};

}  // namespace vantle
