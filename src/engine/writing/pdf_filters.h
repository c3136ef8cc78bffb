// The stream filters the file layer undoes itself: Flate, and the PNG and TIFF predictors that may follow it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

// Inflates zlib data. budget is what may still be produced (lowered by what is); more is refused with an
// InvalidDataException naming limit. Truncated data gives what inflated.
PdfBytes Inflate(const PdfBytes& input, std::size_t& budget, std::size_t limit);

// Undoes PNG row predictors (a type byte, then one byte per column, each row).
PdfBytes UnpredictPng(const PdfBytes& data, std::int64_t columns);

// Undoes the TIFF predictor (Predictor 2): each sample is stored as its difference from the sample of the
// same colour component to its left. Rows hold colors * columns samples of bitsPerComponent bits (1, 2, 4, 8
// or 16), padded to whole bytes; a last, shorter row is undone as far as it goes.
PdfBytes UnpredictTiff(PdfBytes data, std::int64_t colors, std::int64_t bitsPerComponent,
                       std::int64_t columns);

}  // namespace vantle::pdfengine
