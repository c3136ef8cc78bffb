// The steps of picture downsampling, run with the engine lock held.
#pragma once

#include <cstdint>
#include <string>

#include "engine/native/pdfium_types.h"

namespace vantle::pdfengine {

// Scales one picture down to the target resolution and stores it as a JPEG; false when it was left.
bool Downsample(native::DocumentHandle document, native::PageHandle page, native::PageObjectHandle image,
                std::int32_t target, std::int32_t quality);
// True for an 8, 24 or 32-bit grey or colour picture that is fully opaque once its masks are applied.
bool IsOpaquePhoto(native::DocumentHandle document, native::PageHandle page, native::PageObjectHandle image);
// The name of one of the image's filters ("DCTDecode"), or empty.
std::string ImageFilter(native::PageObjectHandle image, int index);

}  // namespace vantle::pdfengine
