// Text helpers shared by the document operations: UTF-16 from the library to UTF-8, and trimming.
#pragma once

#include <string>
#include <string_view>

namespace vantle::pdfengine {

// A lone surrogate becomes U+FFFD.
std::string LibraryTextToUtf8(std::u16string_view units);

// Removes Unicode white space from both ends.
std::string TrimWhiteSpace(std::string_view text);

// U+0000 to U+001F and U+007F to U+009F.
bool IsControlCharacter(char32_t c);

}  // namespace vantle::pdfengine
