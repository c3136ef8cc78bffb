// The page loop of every edit kind and the handlers of crop, resize, text stamps and added text. Handlers run
// with a loaded page while the page loop holds the engine lock, and take no lock themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/native/pdfium_types.h"
#include "engine/pdf_document.h"
#include "engine/pdf_page_edit.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

using PageAction = std::function<void(native::PageHandle page, std::int32_t pageIndex)>;

// Takes the engine lock once and hands each distinct page of `pages`, in the order of first appearance, to
// the action; the page is closed even when the action fails. An index outside the document fails with
// PageNotFound when the walk reaches it.
void ForPages(PdfDocument::State& state, std::span<const std::int32_t> pages, const PageAction& action);

// The stamp text for one page: "{n}", "{total}", "{file}" and "{date}" replaced in that order, each on the
// result of the one before.
std::string Resolve(const PdfTextStampEdit& stamp, std::int32_t number, std::int32_t total);

// True when every character is a printable character of the Windows-1252 code page (what the standard fonts
// draw without embedding); line breaks and tabs are not.
bool IsStampable(std::string_view text);

void Crop(native::PageHandle page, std::int32_t pageIndex, const PdfCropEdit& edit);
// The box of the visible content in display space, found on a render of the page; none for a blank page.
std::optional<PdfRect> ContentBounds(native::PageHandle page, double width, double height);
void Resize(native::PageHandle page, const PdfResizeEdit& edit);
void Stamp(native::DocumentHandle document, native::PageHandle page, const PdfTextStampEdit& edit,
           const std::string& text);
// Text outside the simple set: laid out by the text-box renderer and placed as a form object.
void StampShaped(native::DocumentHandle document, native::PageHandle page, const PdfTextStampEdit& edit,
                 const std::string& text);
void AddText(native::DocumentHandle document, native::PageHandle page, const PdfAddTextEdit& edit);

}  // namespace vantle::pdfengine
