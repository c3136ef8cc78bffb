#include "core/diagnostics/sensitive_data_redactor.h"

#include <pwd.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/utf.h"

namespace vantle {

const TextPattern& SensitiveDataRedactor::AuthHeaderRegex() {
    static const TextPattern pattern(
        R"((?<name>(?:authorization|proxy-authorization|x-api-key|api-key|cookie|set-cookie)\s*[:=]\s*)[^\r\n]+)",
        true, TextPattern::NoMatchLimit);
    return pattern;
}

const TextPattern& SensitiveDataRedactor::BearerRegex() {
    static const TextPattern pattern(R"(Bearer\s+[A-Za-z0-9\-._~+/]+=*)", true, TextPattern::NoMatchLimit);
    return pattern;
}

const TextPattern& SensitiveDataRedactor::KeyValueSecretRegex() {
    static const TextPattern pattern(
        R"((?<key>\b(?:password|passwd|pwd|secret|token|access_token|refresh_token|api_key|apikey|client_secret)\b"?)(?<sep>\s*[:=]\s*"?)[^\s"&,;}]+)",
        true, TextPattern::NoMatchLimit);
    return pattern;
}

const TextPattern& SensitiveDataRedactor::UrlCredentialsRegex() {
    static const TextPattern pattern(R"(://[^/\s:@]+:[^/\s@]+@)", false, TextPattern::NoMatchLimit);
    return pattern;
}

const TextPattern& SensitiveDataRedactor::EmailRegex() {
    static const TextPattern pattern(R"(\b[A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,}\b)", false,
                                     TextPattern::NoMatchLimit);
    return pattern;
}

std::optional<std::string> SensitiveDataRedactor::TryGetUserProfile() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::string(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr)
        return std::string(result->pw_dir);
    return std::nullopt;
}

const std::optional<std::string>& SensitiveDataRedactor::UserProfile() {
    static const std::optional<std::string> profile = TryGetUserProfile();
    return profile;
}

namespace {

// Replaces every occurrence of `folder` by "~", comparing code points with simple case folding (the ordinal,
// case-ignoring comparison of the home folder). Scans code point by code point.
void ReplaceHomeFolder(std::string& text, std::string_view folder) {
    std::vector<char32_t> needle;
    for (std::size_t at = 0; at < folder.size();) needle.push_back(u_foldCase(NextCodePoint(folder, at), 0));
    // Short home folders such as "/" would mangle every path.
    if (needle.size() < 4) return;
    const bool asciiFirst = needle.front() < 0x80;
    std::string out;
    bool changed = false;
    std::size_t copied = 0;
    for (std::size_t start = 0; start < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[start]);
        // Fast rejection on the first byte when the needle starts with ASCII (the usual "/").
        if (asciiFirst && lead < 0x80 && static_cast<char32_t>(u_foldCase(lead, 0)) != needle.front()) {
            ++start;
            continue;
        }
        std::size_t at = start;
        std::size_t matched = 0;
        while (matched < needle.size() && at < text.size()) {
            if (static_cast<char32_t>(u_foldCase(NextCodePoint(text, at), 0)) != needle[matched]) break;
            ++matched;
        }
        if (matched == needle.size()) {
            out.append(text, copied, start - copied);
            out += '~';
            copied = at;
            start = at;
            changed = true;
        } else {
            std::size_t next = start;
            NextCodePoint(text, next);
            start = next;
        }
    }
    if (!changed) return;
    out.append(text, copied, std::string::npos);
    text = std::move(out);
}

// Bytes that are not UTF-8 never match a pattern, so a secret holding one (a Latin-1 password, a binary
// cookie) would be masked only up to that byte. While the patterns run, each such byte stands in the text as
// a character of its own, one of the last 128 private-use code points, which encodes the byte and gets it
// back afterwards. Returns whether the stand-ins have to be turned back.
constexpr char32_t ByteStandInBase = 0x10FF00;

bool IsByteStandIn(char32_t c) {
    return c >= ByteStandInBase + 0x80 && c <= ByteStandInBase + 0xFF;
}

bool StandInForInvalidBytes(std::string& text) {
    if (IsValidUtf8(text)) return false;
    bool clash = false;  // the text already uses those code points: the bytes then become U+FFFD for good
    for (std::size_t at = 0; at < text.size() && !clash;) clash = IsByteStandIn(NextCodePoint(text, at));
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = NextCodePoint(text, at);
        const bool invalid = c == 0xFFFD && text.compare(start, at - start, "\xEF\xBF\xBD") != 0;
        if (!invalid) {
            out.append(text, start, at - start);
        } else {
            const auto byte = static_cast<unsigned char>(text[start]);  // never ASCII: that is always valid
            AppendUtf8(out, clash ? char32_t{0xFFFD} : ByteStandInBase + byte);
        }
    }
    text = std::move(out);
    return !clash;
}

void RestoreInvalidBytes(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = NextCodePoint(text, at);
        if (IsByteStandIn(c))
            out.push_back(static_cast<char>(c - ByteStandInBase));
        else
            out.append(text, start, at - start);
    }
    text = std::move(out);
}

}  // namespace

std::string SensitiveDataRedactor::Redact(std::string_view text) {
    return Redact(text, UserProfile());
}

std::string SensitiveDataRedactor::Redact(std::string_view text,
                                          const std::optional<std::string>& userProfile) {
    std::string result(text);
    if (result.empty()) return result;
    try {
        // The order matters: a masked header line holds no bearer token any more, and a masked URL keeps an
        // "@" after "]", which the e-mail pattern does not take for an address.
        const bool standIns = StandInForInvalidBytes(result);
        AuthHeaderRegex().ReplaceAll(result, "${name}[REDACTED]");
        BearerRegex().ReplaceAll(result, "Bearer [REDACTED]");
        KeyValueSecretRegex().ReplaceAll(result, "${key}${sep}[REDACTED]");
        UrlCredentialsRegex().ReplaceAll(result, "://[REDACTED]@");
        EmailRegex().ReplaceAll(result, "[EMAIL]");
        if (standIns) RestoreInvalidBytes(result);
        if (userProfile && !userProfile->empty()) ReplaceHomeFolder(result, *userProfile);
    } catch (...) {
        // Only allocation can fail here; a diagnostic path must not throw, and what was masked so far stays.
    }
    return result;
}

}  // namespace vantle
