// PCRE2 patterns for the text reader, compiled once, run under match limits so that no text can make a match
// run away. UTF and UCP: \s, \d and letters are Unicode-aware.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vantle::pdfengine {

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

private:
    void* code_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace vantle::pdfengine
