// The content edit's steps, run by the edit dispatcher with a loaded page while it holds the engine lock.
// None of these takes the lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/native/pdfium_types.h"
#include "engine/pdf_content.h"

namespace vantle::pdfengine {

// The most pixels a replacement picture may have.
inline constexpr std::int64_t MaxReplacedPicturePixels = 200000000;

// Carries out one content edit; once the page's content is written anew, everything but the edited object
// renders as before (WriteContentAsRendered).
void ApplyContent(native::DocumentHandle document, native::PageHandle page, std::int32_t pageIndex,
                  const PdfContentEdit& edit);
// The page object the edit names, still where it was listed; PdfException Unknown otherwise.
native::PageObjectHandle Target(native::PageHandle page, const PdfContentEdit& edit);
void SetObjectText(native::DocumentHandle document, native::PageHandle page, native::PageObjectHandle object,
                   const PdfContentEdit& edit);
PdfTextEditMode ModeOnPage(native::DocumentHandle document, native::PageHandle page, native::PageObjectHandle object,
                           std::string_view text);
bool SetText(native::PageObjectHandle object, std::string_view text);
void ReplaceImage(native::PageObjectHandle object, std::span<const std::uint8_t> bytes);
void AddLink(native::PageHandle page, const PdfContentEdit& edit);

// The decision of both text-edit-mode tests, from the letters the font shows elsewhere on the page (UTF-8)
// and whether it is embedded.
PdfTextEditMode DecideMode(std::string_view letters, bool embedded, std::string_view text);
// That decision (mode) for the text object, unless the text's white space cannot be written in place in its
// embedded font: then the standard font, or Unsupported beyond Latin-1.
PdfTextEditMode CheckedMode(PdfTextEditMode mode, bool embedded, native::DocumentHandle document,
                            native::PageHandle page, native::PageObjectHandle object, std::string_view text);
// An absolute http, https or mailto address in normal form (scheme and host in lower case, characters a URI
// cannot hold percent-encoded); none for anything else.
std::optional<std::string> NormalizeLinkAddress(std::string_view address);

}  // namespace vantle::pdfengine
