// Small text helpers shared by the reader and the layout of created PDFs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantle::pdfengine::text {

// Unicode white space as the reader counts it (the separators and the ASCII and Latin-1 controls that space).
bool IsWhiteSpace(char32_t c);
bool IsLetterOrDigit(char32_t c);
std::string_view Trim(std::string_view text);
std::string_view TrimEnd(std::string_view text);
// "\r\n" becomes "\n", then the text is split at "\n".
std::vector<std::string_view> SplitLines(std::string_view text, std::string& storage);
// Lower case without regard to language.
std::string ToLowerInvariant(std::string_view text);
// Length in bytes of the UTF-8 sequence that starts at text[at] (1 for a byte that starts none).
std::size_t CodePointLength(std::string_view text, std::size_t at);
// The code point that ends right before text[at] (0 at the start).
char32_t CodePointBefore(std::string_view text, std::size_t at);

}  // namespace vantle::pdfengine::text
