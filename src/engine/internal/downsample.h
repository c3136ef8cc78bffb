// The steps of picture downsampling, run with the engine lock held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/internal/page_objects.h"
#include "engine/native/pdfium_types.h"
#include "engine/writing/pdf_picture_replacement.h"

namespace vantle::pdfengine {

// One picture scaled down to the target resolution and encoded as a JPEG, for its stream; none when it
// stays as it is.
std::optional<PdfPictureReplacement> Downsample(native::DocumentHandle document, native::PageHandle page,
                                                native::PageObjectHandle image, const PictureKey& key,
                                                std::int32_t target, std::int32_t quality);
// True for an 8, 24 or 32-bit grey or colour picture that is fully opaque once its masks are applied.
bool IsOpaquePhoto(native::DocumentHandle document, native::PageHandle page, native::PageObjectHandle image);
// The name of one of the image's filters ("DCTDecode"), or empty.
std::string ImageFilter(native::PageObjectHandle image, int index);

}  // namespace vantle::pdfengine
