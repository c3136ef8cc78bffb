// The handlers behind text layers and page items. The caller holds the engine lock.
#pragma once

#include <cstdint>
#include <span>

#include "engine/native/pdfium_types.h"
#include "engine/pdf_page_items.h"

namespace vantle::pdfengine {

// Stretches the first page of the layer PDF over the page as displayed and appends it as a form object.
void AddTextLayer(native::DocumentHandle document, native::PageHandle page,
                  std::span<const std::uint8_t> layer);

// A new page object for the item, owned by the caller until a page takes it.
native::PageObjectHandle CreateObject(native::DocumentHandle document, const PdfPageItem& item);

}  // namespace vantle::pdfengine
