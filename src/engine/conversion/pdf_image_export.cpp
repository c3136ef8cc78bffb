// Pages as picture files, one page rendered and encoded at a time.
#include "engine/conversion/pdf_image_export.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "common/errors.h"
#include "engine/pdf_document.h"
#include "engine/pdf_exception.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

namespace {

[[noreturn]] void NotEncoded() {
    throw PdfException(PdfError::WriteFailed, "The image could not be encoded.");
}

std::int64_t RoundToEven(double value) {
    return static_cast<std::int64_t>(std::nearbyint(value));
}

// 9 gives 1, 10 gives 2 and 0 still gives 1. The limit is 64-bit because it must pass the largest
// 32-bit count for the loop to end.
int Digits(std::int32_t count) {
    int digits = 1;
    for (std::int64_t limit = 10; count >= limit; limit *= 10) ++digits;
    return digits;
}

// 7 at three digits gives 007; a longer number is kept whole.
std::string Padded(std::int64_t number, int digits) {
    std::string text = std::to_string(number);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

}  // namespace

const char* PdfImageExport::Extension(PdfImageFormat format) {
    switch (format) {
        case PdfImageFormat::Jpeg:
            return "jpg";
        case PdfImageFormat::WebP:
            return "webp";
        case PdfImageFormat::Tiff:
            return "tif";
        case PdfImageFormat::Png:
        default:
            return "png";
    }
}

PdfImageExport::PixelSize PdfImageExport::PagePixels(const PdfPageSize& size, double dpi) {
    // Page sides are finite and at most 14400 points, so these fit easily.
    std::int64_t w = std::max<std::int64_t>(1, RoundToEven(size.Width * dpi / 72));
    std::int64_t h = std::max<std::int64_t>(1, RoundToEven(size.Height * dpi / 72));
    // At 600 dpi a page of 14400 points a side would be 120000 pixels square. The factor is the
    // root of the excess, about 1/12, which leaves some 10000 a side.
    if (w * h > MaxPixels) {
        const double factor =
            std::sqrt(static_cast<double>(MaxPixels) / (static_cast<double>(w) * static_cast<double>(h)));
        w = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(w) * factor));
        h = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(h) * factor));
    }
    return {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

std::vector<std::string> PdfImageExport::Export(PdfDocument& document, const PdfImageExportRequest& request,
                                                const std::filesystem::path& folder, const std::string& stem,
                                                std::stop_token stop) {
    // NaN is caught first, as clamp would hand it straight back.
    const double dpi = std::isnan(request.Dpi) ? 36.0 : std::clamp(request.Dpi, 36.0, 600.0);
    const int quality = std::clamp(request.Quality, 1, 100);
    const std::int32_t count = document.PageCount();
    std::vector<int> pages = request.Pages;
    if (pages.empty()) {
        pages.resize(static_cast<std::size_t>(std::max(count, 0)));
        for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = static_cast<int>(i);
    }
    std::filesystem::create_directories(folder);
    // Taken from the whole document, not from the selection: page 3 of 120 is 003 even when
    // exported alone, and the names sort in page order.
    const int digits = Digits(count);
    const bool tiff = request.Format == PdfImageFormat::Tiff;

    std::vector<std::string> written;
    std::vector<TiffPage> kept;
    std::uint64_t tiffLength = 0;
    std::unique_ptr<std::uint8_t[]> pixels;
    std::size_t capacity = 0;
    for (const int p : pages) {
        if (stop.stop_requested()) throw OperationCanceledException();
        const auto size = PagePixels(document.GetPageSize(p), dpi);
        const std::size_t length =
            static_cast<std::size_t>(size.Width) * static_cast<std::size_t>(size.Height) * 4;
        // One buffer serves all pages and grows only for a larger one. The old one is released
        // first, so the two never take up memory together.
        if (length > capacity) {
            pixels.reset();
            pixels = PictureCodec::AllocatePixels(size.Width, size.Height, 4);
            capacity = length;
        }
        // Covers just this page's bytes, as the buffer may be left over from a larger page.
        const std::span<std::uint8_t> bgra(pixels.get(), length);
        document.RenderBgra(p, size.Width, size.Height, 0, bgra);
        // TIFF pages wait here compressed, since they all go into one file after the loop. A
        // cancellation before then leaves no file behind, while the other formats keep the pages
        // already written.
        if (tiff) {
            kept.push_back(CompressTiffPage(bgra, size.Width, size.Height));
            // Refused as soon as the file would no longer fit 32-bit offsets, not once every page is
            // rendered.
            tiffLength = TiffLength(tiffLength, kept.back().Strip.size());
            if (tiffLength > std::numeric_limits<std::uint32_t>::max()) ThrowTiffTooLarge();
            continue;
        }
        const std::size_t stride = static_cast<std::size_t>(size.Width) * 4;
        std::vector<std::uint8_t> encoded;
        switch (request.Format) {
            case PdfImageFormat::Jpeg:
                encoded = PictureCodec::EncodeJpeg(bgra, size.Width, size.Height, quality);
                break;
            case PdfImageFormat::WebP:
                encoded = PictureCodec::EncodeWebP(bgra, size.Width, size.Height, stride, quality);
                break;
            default:
                encoded = PictureCodec::EncodePng(bgra, size.Width, size.Height, stride, true);
                break;
        }
        if (encoded.empty()) NotEncoded();
        const auto path = folder / (stem + "-page-" + Padded(std::int64_t{p} + 1, digits) + "." +
                                    Extension(request.Format));
        WriteAtomic(path, [&](OutputStream& out) { out.Write(encoded.data(), encoded.size()); });
        written.push_back(path.string());
    }
    // The pixels are no longer needed, so their memory is freed before the file is put together.
    // The resolution passed on is the clamped one the pages were rendered at.
    if (tiff && !kept.empty()) {
        pixels.reset();
        const auto path = folder / (stem + ".tif");
        WriteAtomic(path, [&](OutputStream& out) { WriteTiff(out, kept, dpi); });
        written.push_back(path.string());
    }
    return written;
}

}  // namespace vantle::pdfengine
