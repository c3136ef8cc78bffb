// Masks credentials, personal addresses and the user's home folder in diagnostic text before it is written
// anywhere: every log entry, crash record and log or crash file copied into a diagnostic report passes
// Redact.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantle {

// One compiled PCRE2 expression (UTF, UCP, JIT), shared by every thread.
class RedactionPattern {
public:
    RedactionPattern(std::string_view pattern, bool caseInsensitive);
    ~RedactionPattern();
    RedactionPattern(const RedactionPattern&) = delete;
    RedactionPattern& operator=(const RedactionPattern&) = delete;

    const std::string& Pattern() const { return pattern_; }
    // Replaces every non-overlapping match, left to right. `replacement` uses PCRE2's substitution syntax
    // ("${name}" inserts a named group). Returns false when nothing matched (text is then untouched).
    bool ReplaceAll(std::string& text, std::string_view replacement) const;
    bool Matches(std::string_view text) const;

private:
    std::string pattern_;
    void* code_ = nullptr;  // pcre2_code_8
};

class SensitiveDataRedactor {
public:
    static constexpr std::string_view Mask = "[REDACTED]";

    // The redacted text; applies the five patterns in order, then replaces the home folder by "~". Never
    // fails.
    static std::string Redact(std::string_view text);
    // The same with a given home folder (nullopt: none) in place of the user's.
    static std::string Redact(std::string_view text, const std::optional<std::string>& userProfile);

    static const RedactionPattern& AuthHeaderRegex();
    static const RedactionPattern& BearerRegex();
    static const RedactionPattern& KeyValueSecretRegex();
    static const RedactionPattern& UrlCredentialsRegex();
    static const RedactionPattern& EmailRegex();

    // The home folder as the system reports it ($HOME, else the password database), read once.
    static const std::optional<std::string>& UserProfile();
    static std::optional<std::string> TryGetUserProfile();
};

}  // namespace vantle
