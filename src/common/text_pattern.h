// One compiled PCRE2 expression (UTF and UCP, so \s, \d and letters are Unicode-aware; JIT where available),
// shared by every thread. Patterns are compiled once and run under a match limit, so that no text can make a
// match run away; bytes that are not UTF-8 never match and never fail a search.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantle {

class TextPattern {
public:
    enum class Result { Match, NoMatch, Limit };
    // A group that did not take part has Start == npos.
    struct Group {
        std::size_t Start = std::string_view::npos;
        std::size_t End = std::string_view::npos;
        bool Found() const { return Start != std::string_view::npos; }
        std::string_view In(std::string_view text) const {
            return Found() ? text.substr(Start, End - Start) : std::string_view{};
        }
    };

    static constexpr unsigned DefaultMatchLimit = 1000000;
    // For patterns whose every match is linear in the text (the log redaction): PCRE2's own limits only.
    static constexpr unsigned NoMatchLimit = 0;

    explicit TextPattern(std::string_view pattern, bool caseless = false,
                         unsigned matchLimit = DefaultMatchLimit);
    ~TextPattern();
    TextPattern(const TextPattern&) = delete;
    TextPattern& operator=(const TextPattern&) = delete;

    // Searches from start (a pattern that begins with \G is anchored there). groups receives group 0 and
    // every capture group on a match.
    Result Find(std::string_view text, std::size_t start, std::vector<Group>* groups = nullptr) const;
    // Reaching the match limit counts as no match.
    bool Matches(std::string_view text, std::size_t start = 0, std::vector<Group>* groups = nullptr) const {
        return Find(text, start, groups) == Result::Match;
    }

    // Replaces every non-overlapping match, left to right. `replacement` uses PCRE2's substitution syntax
    // ("${name}" inserts a named group). Returns false when nothing matched (text is then untouched).
    bool ReplaceAll(std::string& text, std::string_view replacement) const;

    const std::string& Pattern() const { return pattern_; }

private:
    std::string pattern_;
    void* code_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace vantle
