// Small text helpers of the update code: keys, hosts and checksums are ASCII, compared without regard to
// case.
#pragma once

#include <string_view>

namespace vantle {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

}  // namespace vantle
