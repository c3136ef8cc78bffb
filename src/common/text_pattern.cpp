/*
 * Compiles a PCRE2 pattern once and then searches or replaces in UTF-8 text with it. The
 * constructor sets up the compiled code and, if a limit is given, a match context; Find and
 * ReplaceAll only read these and put their working results in a block owned by the calling thread.
 * Positions are byte offsets, not character counts.
 */
#include "common/text_pattern.h"

// Must stand before the include: it makes the unsuffixed pcre2 names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>
#include <string>

namespace vantle {

namespace {

// One block per thread, shared by all patterns and freed when the thread ends. The next match on
// the thread overwrites it, so Find copies offsets out before returning. Its 16 pairs hold the
// whole match and groups 1 to 15.
pcre2_match_data* ThreadMatchData() {
    struct Holder {
        pcre2_match_data* data = pcre2_match_data_create(16, nullptr);
        ~Holder() { pcre2_match_data_free(data); }
    };
    thread_local Holder holder;
    return holder.data;
}

}  // namespace

TextPattern::TextPattern(std::string_view pattern, bool caseless, unsigned matchLimit) : pattern_(pattern) {
    // Text that is not UTF-8 must not make matching fail: such bytes simply never match.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseless) options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                     &error, &offset, nullptr);
    if (code == nullptr) throw std::logic_error("Invalid text pattern: " + std::string(pattern));
    // The match limit applies to JIT code too; the depth limit bounds the interpreter's backtracking memory.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    code_ = code;
    if (matchLimit == NoMatchLimit) return;
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, matchLimit);
    pcre2_set_depth_limit(context, matchLimit);
    context_ = context;
}

TextPattern::~TextPattern() {
    pcre2_match_context_free(static_cast<pcre2_match_context*>(context_));
    pcre2_code_free(static_cast<pcre2_code*>(code_));
}

TextPattern::Result TextPattern::Find(std::string_view text, std::size_t start,
                                      std::vector<Group>* groups) const {
    // A start equal to the size is allowed, since a pattern may match the empty string at the end.
    if (start > text.size()) return Result::NoMatch;
    pcre2_match_data* data = ThreadMatchData();
    const int rc =
        pcre2_match(static_cast<const pcre2_code*>(code_), reinterpret_cast<PCRE2_SPTR>(text.data()),
                    text.size(), start, 0, data, static_cast<pcre2_match_context*>(context_));
    // Running out of a limit leaves the question open, so it is reported apart from NoMatch.
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT)
        return Result::Limit;
    if (rc < 0) return Result::NoMatch;
    if (groups != nullptr) {
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        const uint32_t count = pcre2_get_ovector_count(data);
        groups->assign(count, Group{});
        // rc is one more than the highest group that took part. For (a)|(b) on "b" it is 3: group
        // 1 is unset and skipped, group 2 becomes 0 to 1. Entries from rc on keep the default
        // Group.
        for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(rc); ++i) {
            if (vector[2 * i] == PCRE2_UNSET) continue;
            (*groups)[i] = Group{vector[2 * i], vector[2 * i + 1]};
        }
    }
    return Result::Match;
}

// True only when something was replaced; on an error or a limit the result is false and text is
// unchanged. In the replacement "$1" inserts a group, and a literal dollar sign is written "$$".
bool TextPattern::ReplaceAll(std::string& text, std::string_view replacement) const {
    pcre2_match_data* data = ThreadMatchData();
    auto* code = static_cast<const pcre2_code*>(code_);
    auto* context = static_cast<pcre2_match_context*>(context_);
    // A quick first match spares the substitution for the common case of nothing to replace.
    if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, context) < 0)
        return false;
    std::string output(text.size() + 64, '\0');
    // If the buffer is too small, the first attempt reports the size needed, including a closing
    // zero. A 100-byte text starts with 164 bytes; a 300-byte result reports 301, and the second
    // attempt gets 302.
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = output.size();
        int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                  PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, data, context,
                                  reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                                  reinterpret_cast<PCRE2_UCHAR*>(output.data()), &length);
        if (rc >= 0) {
            // On success length leaves out the closing zero, so this cuts the buffer to the result
            // itself.
            output.resize(length);
            text = std::move(output);
            return rc > 0;
        }
        if (rc != PCRE2_ERROR_NOMEMORY) return false;
        output.assign(length + 1, '\0');
    }
    return false;
}

}  // namespace vantle
