// White space as every layer means it: the Unicode White_Space characters, so that a no-break or ideographic
// space typed or pasted by a user counts like an ordinary one.
#pragma once

#include <string>
#include <string_view>

namespace vantle {

bool IsWhiteSpace(char32_t c);

// The UTF-8 text without white space at either end (invalid bytes count as U+FFFD and stay).
std::string TrimWhiteSpace(std::string_view text);

// Empty or only white space.
bool IsBlank(std::string_view text);

}  // namespace vantle
