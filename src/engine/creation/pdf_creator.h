// Making PDF pages from pictures. The engine core uses the JPEG loader to store recompressed pictures.
//
// Threads: no engine lock is taken here; the caller holds Pdfium::Sync() around every call that reaches the
// library.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/native/pdfium_types.h"

namespace vantle::pdfengine {

class PdfCreator {
public:
    // Stores the JPEG bytes unchanged as the image object's data (inline, on the page given). Bytes that are
    // no JPEG the library can take fail with PdfException InvalidFormat, name + ": the JPEG could not be
    // read.".
    static void LoadJpeg(native::PageHandle page, native::PageObjectHandle image,
                         std::span<const std::uint8_t> jpeg, const std::string& name);

    // The library's block-read callback over bytes in memory; parameter points at a std::span<const
    // std::uint8_t>. 1 when the block lies within the bytes and was copied, else 0.
    static int ReadMemory(void* parameter, unsigned long position, unsigned char* buffer, unsigned long size);
};

}  // namespace vantle::pdfengine
