// Picture downsampling: pictures shown well above a target resolution are scaled down to it and encoded as
// JPEGs. JPEGs are always candidates; pictures stored losslessly only when they are opaque photos. Only the
// pictures' streams change (written by the file layer): the pages' content is never written anew, so nothing
// else on a page can change.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "common/errors.h"
#include "engine/internal/downsample.h"
#include "engine/internal/page_objects.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

using namespace native;

std::int32_t PdfDocument::DownsampleImages(std::int32_t targetDpi, std::int32_t quality,
                                           std::stop_token token) {
    // A target of no resolution would shrink every picture to a single pixel.
    if (targetDpi <= 0)
        throw ArgumentOutOfRangeException("The target resolution must be positive.", "targetDpi");
    // One stream may be drawn in several places: it gets the size its sharpest use needs, and a use that
    // needs it as it is keeps it.
    std::map<PictureKey, std::optional<PdfPictureReplacement>> decided;
    for (std::int32_t index = 0; index < PageCount(); ++index) {
        if (token.stop_requested()) throw OperationCanceledException();
        SyncLock lock(Pdfium::Sync());
        const DocumentHandle document = state_->Handle();
        // A page the library cannot read keeps its pictures; the others go on.
        ScopedPage page(Pdfium::FPDF_LoadPage(document, index));
        if (!page) continue;
        const int count = Pdfium::FPDFPage_CountObjects(page.Get());
        for (int i = 0; i < count; ++i) {
            PageObjectHandle object = Pdfium::FPDFPage_GetObject(page.Get(), i);
            if (object == nullptr || Pdfium::FPDFPageObj_GetType(object) != ObjImage) continue;
            // A use that shows nothing has no resolution to keep.
            float left = 0, bottom = 0, right = 0, top = 0;
            if (!Pdfium::FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top) || !(right > left) ||
                !(top > bottom))
                continue;
            const std::optional<PictureKey> key = StoredPictureKey(object);
            if (!key) continue;
            auto found = decided.find(*key);
            if (found != decided.end() && !found->second) continue;
            std::optional<PdfPictureReplacement> replacement =
                Downsample(document, page.Get(), object, *key, targetDpi, quality);
            if (!replacement) {
                decided[*key] = std::nullopt;
            } else if (found == decided.end()) {
                decided.emplace(*key, std::move(replacement));
            } else if (replacement->NewWidth > found->second->NewWidth) {
                found->second = std::move(replacement);
            }
        }
    }
    std::int32_t replaced = 0;
    for (auto& [key, replacement] : decided) {
        if (!replacement) continue;
        state_->Pictures.push_back(std::move(*replacement));
        ++replaced;
    }
    return replaced;
}

std::vector<PdfPictureReplacement> PdfDocument::TakePictureReplacements() {
    return std::exchange(state_->Pictures, {});
}

std::string ImageFilter(PageObjectHandle image, int index) {
    const unsigned long length = Pdfium::FPDFImageObj_GetImageFilter(image, index, nullptr, 0);
    if (length < 2 || length > 256) return {};
    std::string name(length, '\0');
    if (Pdfium::FPDFImageObj_GetImageFilter(image, index, name.data(), length) != length) return {};
    name.resize(length - 1);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    return name;
}

namespace {

// Whether the picture, rendered with its masks applied, has no pixel that is not fully opaque.
bool IsOpaque(DocumentHandle document, PageHandle page, PageObjectHandle image) {
    ScopedBitmap rendered(Pdfium::FPDFImageObj_GetRenderedBitmap(document, page, image));
    if (!rendered) return false;
    const int format = Pdfium::FPDFBitmap_GetFormat(rendered.Get());
    if (format != BitmapBgra) return format == BitmapGray || format == BitmapBgr;
    const int width = Pdfium::FPDFBitmap_GetWidth(rendered.Get());
    const int height = Pdfium::FPDFBitmap_GetHeight(rendered.Get());
    const int stride = Pdfium::FPDFBitmap_GetStride(rendered.Get());
    const auto* data = static_cast<const std::uint8_t*>(Pdfium::FPDFBitmap_GetBuffer(rendered.Get()));
    if (data == nullptr || width <= 0 || height <= 0 || stride < width * 4) return false;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < width; ++x) {
            if (row[x * 4 + 3] != 255) return false;
        }
    }
    return true;
}

}  // namespace

bool IsOpaquePhoto(DocumentHandle document, PageHandle page, PageObjectHandle image) {
    ImageMetadata metadata{};
    if (!Pdfium::FPDFImageObj_GetImageMetadata(image, page, &metadata)) return false;
    if (metadata.BitsPerPixel != 8 && metadata.BitsPerPixel != 24 && metadata.BitsPerPixel != 32)
        return false;
    switch (metadata.Colorspace) {
        case ColorspaceDeviceGray:
        case ColorspaceDeviceRgb:
        case ColorspaceCalGray:
        case ColorspaceCalRgb:
        case ColorspaceIccBased:
            break;
        default:
            return false;
    }
    return IsOpaque(document, page, image);
}

std::optional<PdfPictureReplacement> Downsample(DocumentHandle document, PageHandle page,
                                                PageObjectHandle image, const PictureKey& key,
                                                std::int32_t target, std::int32_t quality) {
    const int filters = Pdfium::FPDFImageObj_GetImageFilterCount(image);
    const std::string first = filters == 1 ? ImageFilter(image, 0) : std::string();
    const bool jpeg = first == "DCTDecode";
    if (!jpeg && !(filters == 0 || (filters == 1 && first == "FlateDecode"))) return std::nullopt;

    unsigned int pw = 0, ph = 0;
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!Pdfium::FPDFImageObj_GetImagePixelSize(image, &pw, &ph) ||
        !Pdfium::FPDFPageObj_GetBounds(image, &left, &bottom, &right, &top))
        return std::nullopt;
    if (pw == 0 || ph == 0) return std::nullopt;
    // Decoding a picture larger than a page render would take unbounded memory; such pictures are left.
    if (static_cast<std::int64_t>(pw) * ph > PdfDocument::MaxRenderPixels) return std::nullopt;
    const double bw = static_cast<double>(right) - left;
    const double bh = static_cast<double>(top) - bottom;
    const double longSide = std::max(bw, bh) / 72;
    const double shortSide = std::min(bw, bh) / 72;
    if (!(longSide > 0) || !(shortSide > 0)) return std::nullopt;
    const double resolution = std::min(std::max(pw, ph) / longSide, std::min(pw, ph) / shortSide);
    if (!(resolution > 1.15 * target)) return std::nullopt;
    // A JPEG is stored again without its image dictionary, so a mask it had would be lost: JPEGs too must be
    // opaque once their masks are applied (whatever their colour space).
    if (jpeg ? !IsOpaque(document, page, image) : !IsOpaquePhoto(document, page, image)) return std::nullopt;

    const double scale = target / resolution;
    const auto side = [&](unsigned int pixels) {
        return static_cast<std::int32_t>(std::max(1.0, std::nearbyint(pixels * scale)));
    };
    const std::int32_t width = side(pw), height = side(ph);

    std::optional<Picture> resized;
    {
        // Read straight from the decoded bitmap: a BGRA copy of a scanned page is tens of megabytes of fresh
        // memory for every picture. The picture is opaque, so whatever alpha the bitmap carries is no part of
        // it.
        ScopedBitmap bitmap(Pdfium::FPDFImageObj_GetBitmap(image));
        if (!bitmap) return std::nullopt;
        int bytes = 0;
        switch (Pdfium::FPDFBitmap_GetFormat(bitmap.Get())) {
            case BitmapGray:
                bytes = 1;
                break;
            case BitmapBgr:
                bytes = 3;
                break;
            case BitmapBgrx:
            case BitmapBgra:
                bytes = 4;
                break;
            default:
                return std::nullopt;
        }
        const auto* data = static_cast<const std::uint8_t*>(Pdfium::FPDFBitmap_GetBuffer(bitmap.Get()));
        const int stride = Pdfium::FPDFBitmap_GetStride(bitmap.Get());
        if (data == nullptr || stride <= 0 ||
            Pdfium::FPDFBitmap_GetWidth(bitmap.Get()) < static_cast<int>(pw) ||
            Pdfium::FPDFBitmap_GetHeight(bitmap.Get()) < static_cast<int>(ph))
            return std::nullopt;
        const std::size_t size = static_cast<std::size_t>(stride) * ph;
        resized = PictureCodec::ResizeOpaque({data, size}, static_cast<std::int32_t>(pw),
                                             static_cast<std::int32_t>(ph), static_cast<std::size_t>(stride),
                                             bytes, width, height);
    }
    if (!resized) return std::nullopt;
    const std::vector<std::uint8_t> encoded =
        PictureCodec::EncodeJpeg({resized->Bgra.get(), resized->Stride() * static_cast<std::size_t>(height)},
                                 width, height, std::clamp(quality, 20, 95));
    if (encoded.empty()) return std::nullopt;
    PdfPictureReplacement replacement;
    replacement.StoredSha256 = key.StoredSha256;
    replacement.Width = key.Width;
    replacement.Height = key.Height;
    replacement.Data = encoded;
    replacement.Filter = "/DCTDecode";
    replacement.NewWidth = width;
    replacement.NewHeight = height;
    replacement.ColorSpace = "/DeviceRGB";
    replacement.OnlyWhenSmaller = true;
    return replacement;
}

}  // namespace vantle::pdfengine
