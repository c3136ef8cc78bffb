// New PDFs from blank pages, pictures, texts and office files.
//
// Blank and picture documents are built on a library document of their own: image objects need the document
// handle, which PdfDocument keeps to itself. The document is saved whole into memory and only then handed to
// the output, so a failure at any step writes nothing.
#include "engine/creation/pdf_creator.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "engine/creation/office_reader.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// A document being built; every call here expects the engine lock to be held.
class NewDocument {
public:
    NewDocument() : document_(Pdfium::FPDF_CreateNewDocument()) {
        if (!document_) throw PdfException(PdfError::Unknown, "Could not create a document.");
    }

    // The handle is borrowed: it stays good only while this object lives, and the scoped document
    // still closes it.
    DocumentHandle Get() const { return document_.Get(); }

    // The new page at the end; the caller closes it.
    PageHandle AddPage(double width, double height) {
        // The page count serves as the insertion index, which puts the page after the last one:
        // with three pages present, the new page gets index 3.
        PageHandle page =
            Pdfium::FPDFPage_New(document_.Get(), Pdfium::FPDF_GetPageCount(document_.Get()), width, height);
        if (page == nullptr) throw PdfException(PdfError::Unknown, "Could not add a page.");
        return page;
    }

    // Collects the document in a local string through the library's write callback. The bytes are
    // returned only after the whole save succeeded, so callers have nothing partial to pass on.
    std::string Save() {
        struct Sink {
            std::string Bytes;
            bool Failed = false;
        } sink;
        FileWrite write{};
        write.Version = 1;
        write.State = &sink;
        // The library takes a plain function pointer, so the lambda captures nothing and finds the
        // sink through State.
        write.WriteBlock = [](FileWrite* self, const void* data, unsigned long size) -> int {
            auto* into = static_cast<Sink*>(self->State);
            // Appending can run out of memory, and an exception must not unwind through the
            // library's C frames. It becomes a return of 0 and a flag, which Save turns into a
            // PdfException once the library has returned.
            try {
                into->Bytes.append(static_cast<const char*>(data), size);
                return 1;
            } catch (...) {
                into->Failed = true;
                return 0;
            }
        };
        if (!Pdfium::FPDF_SaveAsCopy(document_.Get(), &write, SaveNoIncremental) || sink.Failed) {
            throw PdfException(PdfError::WriteFailed, "The document could not be saved.");
        }
        // A member of a local is not moved implicitly on return; without the move the whole
        // document would be copied.
        return std::move(sink.Bytes);
    }

private:
    ScopedDocument document_;
};

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
    auto file = FileInputStream::Open(path);
    std::string bytes = file.ReadToEnd();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// One picture, checked and made ready outside the engine lock.
struct PreparedPicture {
    std::vector<std::uint8_t> Bytes;
    bool PassThrough = false;  // a JPEG embedded as it is
    int Orientation = 1;
    Picture Upright;  // the drawn pixels otherwise
    PdfCreator::Placement Place;
};

// Does the file reading, header check, placement and, where needed, decoding for one picture. It
// touches no library document, so the caller can run it before taking the engine lock.
PreparedPicture Prepare(const std::string& path, const ImagesPdfRequest& request) {
    const std::string name = FileName(path);
    PreparedPicture picture;
    picture.Bytes = ReadWhole(path);
    // The size comes first, so that an oversized picture is refused before memory for its pixels
    // is asked for.
    const auto size = PictureCodec::ReadSize(picture.Bytes);
    if (!size) {
        throw PdfException(PdfError::InvalidFormat,
                           name + ": not a supported image (JPEG, PNG, BMP, GIF, WebP).");
    }
    const std::int64_t w = size->Width;
    const std::int64_t h = size->Height;
    // The sides are widened to 64 bits before they are multiplied. 20000 x 10000 pixels is exactly
    // the limit and still passes.
    if (w <= 0 || h <= 0 || w * h > PdfCreator::MaxImagePixels) {
        throw PdfException(PdfError::TooLarge, name + ": the image is too large.");
    }
    picture.Orientation = PictureCodec::Orientation(picture.Bytes);
    // Orientations 5 to 8 exchange the sides, and the placement needs the displayed size: a stored
    // 4000 x 3000 picture with orientation 6 is placed as 3000 x 4000.
    const bool quarter = picture.Orientation >= 5 && picture.Orientation <= 8;
    picture.Place = PdfCreator::Place(quarter ? h : w, quarter ? w : h, request);
    const int o = picture.Orientation;
    // Orientations 3, 6 and 8 are pure turns, which AddImagePage puts into the image matrix. The
    // mirrored ones (2, 4, 5, 7) take the decoding path even for a JPEG.
    picture.PassThrough = size->Format == PictureFormat::Jpeg && (o == 1 || o == 3 || o == 6 || o == 8);
    if (!picture.PassThrough) {
        // Both steps fail with TooLarge only when the memory for the pixels cannot be had.
        try {
            const Picture stored = PictureCodec::Decode(picture.Bytes, PdfCreator::MaxImagePixels);
            picture.Upright = PdfCreator::Upright(stored, picture.Orientation);
        } catch (const PdfException& e) {
            // Decode and Upright know no file name, so their errors are rethrown with it; TooLarge
            // keeps its code, and other PdfExceptions become InvalidFormat.
            if (e.Error() == PdfError::TooLarge) {
                throw PdfException(PdfError::TooLarge, name + ": the image is too large.");
            }
            throw PdfException(PdfError::InvalidFormat, name + ": the image could not be decoded.");
        }
    }
    return picture;
}

void AddImagePage(NewDocument& document, const std::string& path, const ImagesPdfRequest& request) {
    PreparedPicture picture = Prepare(path, request);
    const std::string name = FileName(path);
    const auto& p = picture.Place;
    // Taken after the slow preparation and declared before the page and image handles. Locals are
    // destroyed in reverse order, so both handles are closed while the lock is still held, also
    // when something throws.
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(document.AddPage(p.PageWidth, p.PageHeight));
    ScopedPageObject image(Pdfium::FPDFPageObj_NewImageObj(document.Get()));
    if (!image.Get()) throw PdfException(PdfError::Unknown, name + ": the image could not be added.");
    // The matrix maps the unit square of the image to the page, with y upwards: (0, 0) is the
    // stored picture's lower left corner and goes to (e, f). Without a turn it is scaled to the
    // drawn box and moved to its corner.
    double a = p.Width, b = 0, c = 0, d = p.Height, e = p.X, f = p.Y;
    if (picture.PassThrough) {
        PdfCreator::LoadJpeg(page.Get(), image.Get(), picture.Bytes, name);
        switch (picture.Orientation) {
            case 3:
                // Half turn: the stored lower left corner lands at the upper right of the box, and
                // both axes run backwards.
                a = -p.Width, d = -p.Height, e = p.X + p.Width, f = p.Y + p.Height;
                break;
            case 6:
                // Quarter turn clockwise: the stored lower left corner lands at the upper left of
                // the box. The stored x axis runs down the box's height and the y axis across its
                // width, since Width and Height are already those of the turned picture.
                a = 0, b = -p.Height, c = p.Width, d = 0, e = p.X, f = p.Y + p.Height;
                break;
            case 8:
                // Quarter turn counterclockwise: the stored lower left corner lands at the lower
                // right, x runs up and y runs left.
                a = 0, b = p.Height, c = -p.Width, d = 0, e = p.X + p.Width, f = p.Y;
                break;
            default:
                break;
        }
    } else {
        PdfCreator::SetPixels(page.Get(), image.Get(), picture.Upright, name);
    }
    Pdfium::FPDFImageObj_SetMatrix(image.Get(), a, b, c, d, e, f);
    Pdfium::FPDFPage_InsertObject(page.Get(), image.Get());
    // The page owns the object once it is inserted; keeping it in the scoped handle would destroy
    // it twice.
    image.Release();
    // Inserted objects reach the saved file only after the page's content stream is generated, so
    // this comes last, before the page is closed.
    if (!Pdfium::FPDFPage_GenerateContent(page.Get())) {
        throw PdfException(PdfError::Unknown, name + ": the image could not be added.");
    }
}

}  // namespace

int PdfCreator::Create(const PdfCreateRequest& request, OutputStream& output, std::stop_token stop) {
    // A valueless variant matches no get_if, and the std::get at the end would then throw
    // bad_variant_access in place of the documented ArgumentException.
    if (request.valueless_by_exception()) throw ArgumentException("Unknown request.", "request");
    if (const auto* blank = std::get_if<BlankPdfRequest>(&request)) return Blank(*blank, output);
    if (const auto* images = std::get_if<ImagesPdfRequest>(&request))
        return FromImages(*images, output, stop);
    if (const auto* text = std::get_if<TextPdfRequest>(&request))
        return TextPdfWriter::Write(*text, output, stop);
    const auto& office = std::get<OfficePdfRequest>(request);
    // An office file takes the text path: its content becomes Markdown (the true), laid out with
    // the fixed office margin and font size, and the file name without its extension goes along as
    // the last field.
    TextPdfRequest converted{OfficeReader::ToMarkdown(office.Path),
                             true,
                             office.PageWidth,
                             office.PageHeight,
                             OfficeMargin,
                             OfficeFontSize,
                             std::filesystem::path(office.Path).stem().string()};
    return TextPdfWriter::Write(converted, output, stop);
}

int PdfCreator::Blank(const BlankPdfRequest& request, OutputStream& output) {
    // Written as a range that must hold, so NaN is refused as well. 36 points are 12.7 mm and
    // 14400 points are 5.08 m.
    const auto side = [](double value) { return value >= 36 && value <= 14400; };
    if (request.Pages < 1 || request.Pages > MaxBlankPages || !side(request.Width) || !side(request.Height)) {
        throw PdfException(PdfError::Unknown, "Choose 1 to 10,000 pages between 13 mm and 5 m.");
    }
    Pdfium::EnsureInitialized();
    std::string bytes;
    {
        SyncLock lock(Pdfium::Sync());
        NewDocument document;
        for (int i = 0; i < request.Pages; ++i)
            Pdfium::FPDF_ClosePage(document.AddPage(request.Width, request.Height));
        bytes = document.Save();
    }
    // The output is written after the document is closed and the lock released, so a slow output
    // holds up no other user of the library.
    output.Write(bytes);
    return request.Pages;
}

int PdfCreator::FromImages(const ImagesPdfRequest& request, OutputStream& output, std::stop_token stop) {
    if (request.Images.empty()) throw PdfException(PdfError::Unknown, "Choose at least one image.");
    Pdfium::EnsureInitialized();
    // Optional so that the document can be both made and closed inside lock scopes, while pictures
    // are decoded between them without the lock.
    std::optional<NewDocument> document;
    {
        SyncLock lock(Pdfium::Sync());
        document.emplace();
    }
    // The library document is closed under the lock on every path.
    struct CloseLocked {
        std::optional<NewDocument>& Document;
        ~CloseLocked() {
            SyncLock lock(Pdfium::Sync());
            // Declared after the document, this guard runs first and leaves the optional empty, so
            // the optional's own destructor has nothing to close outside the lock.
            Document.reset();
        }
    } close{document};
    for (const auto& path : request.Images) {
        if (stop.stop_requested()) throw OperationCanceledException();
        AddImagePage(*document, path, request);
    }
    std::string bytes;
    {
        SyncLock lock(Pdfium::Sync());
        bytes = document->Save();
    }
    output.Write(bytes);
    return static_cast<int>(request.Images.size());
}

// Without a paper size the page takes the picture's size; otherwise the paper is turned to suit
// the picture, which is scaled up or down to fit inside the margins and centred.
PdfCreator::Placement PdfCreator::Place(std::int64_t displayedWidth, std::int64_t displayedHeight,
                                        const ImagesPdfRequest& request) {
    const double dw = static_cast<double>(displayedWidth);
    const double dh = static_cast<double>(displayedHeight);
    Placement place;
    // The negated comparison sends NaN here too, as well as zero and negative sides.
    if (!(request.PaperWidth > 0) || !(request.PaperHeight > 0)) {
        // Pixels taken at 96 per inch.
        place.PageWidth = place.Width = 0.75 * dw;
        place.PageHeight = place.Height = 0.75 * dh;
        return place;
    }
    const double longer = std::max(request.PaperWidth, request.PaperHeight);
    const double shorter = std::min(request.PaperWidth, request.PaperHeight);
    const bool landscape = dw > dh;
    place.PageWidth = landscape ? longer : shorter;
    place.PageHeight = landscape ? shorter : longer;
    // The cap of a third leaves at least a third of the shorter side for the picture: on 600
    // points a margin of 500 becomes 200. NaN is replaced beforehand because clamp would pass it
    // through.
    const double margin = std::clamp(std::isnan(request.Margin) ? 0.0 : request.Margin, 0.0, shorter / 3);
    // The tighter side decides. For 3000 x 4000 pixels on 595 x 842 points without margin the
    // scale is 595 / 3000, which draws about 595 x 793 with some 24 points free above and below.
    const double scale = std::min((place.PageWidth - 2 * margin) / dw, (place.PageHeight - 2 * margin) / dh);
    place.Width = scale * dw;
    place.Height = scale * dh;
    place.X = (place.PageWidth - place.Width) / 2;
    place.Y = (place.PageHeight - place.Height) / 2;
    return place;
}

// Width and height are the stored sides. With orientation 6 the stored corner (0, 0) goes to
// (height, 0), the upper right of the turned picture. An unknown orientation gives the identity.
PdfCreator::Matrix PdfCreator::OriginMatrix(int orientation, std::int32_t width, std::int32_t height) {
    const double w = width;
    const double h = height;
    switch (orientation) {
        case 2:
            return {-1, 0, w, 0, 1, 0};
        case 3:
            return {-1, 0, w, 0, -1, h};
        case 4:
            return {1, 0, 0, 0, -1, h};
        case 5:
            return {0, 1, 0, 1, 0, 0};
        case 6:
            return {0, -1, h, 1, 0, 0};
        case 7:
            return {0, -1, h, -1, 0, w};
        case 8:
            return {0, 1, 0, -1, 0, w};
        default:
            return {};
    }
}

Picture PdfCreator::Upright(const Picture& stored, int orientation) {
    const Matrix m = OriginMatrix(orientation, stored.Width, stored.Height);
    // Sx is zero exactly for orientations 5 to 8, whose output has its sides exchanged.
    const bool quarter = m.Sx == 0;
    Picture upright;
    upright.Width = quarter ? stored.Height : stored.Width;
    upright.Height = quarter ? stored.Width : stored.Height;
    // The buffer is left uninitialized, since the loop below writes each output pixel once. The
    // nothrow form lets a failed allocation be reported as TooLarge.
    upright.Bgra.reset(new (std::nothrow)
                           std::uint8_t[upright.Stride() * static_cast<std::size_t>(upright.Height)]);
    if (!upright.Bgra) throw PdfException(PdfError::TooLarge, "The picture is too large.");
    // The matrix maps pixel corners; the pixel whose corner maps to a negative step lands one to the left
    // (or up). The coefficients are whole numbers, so every pixel lands on exactly one pixel.
    const auto sx = static_cast<std::int64_t>(m.Sx), kx = static_cast<std::int64_t>(m.Kx);
    const auto ky = static_cast<std::int64_t>(m.Ky), sy = static_cast<std::int64_t>(m.Sy);
    // For a stored 3 x 2 picture with orientation 6, Tx is 2 and becomes 1: pixel (0, 0) lands at
    // (1, 0) and pixel (0, 1) at (0, 0), both inside the 2 x 3 result.
    const auto tx = static_cast<std::int64_t>(m.Tx) - (sx + kx < 0 ? 1 : 0);
    const auto ty = static_cast<std::int64_t>(m.Ty) - (ky + sy < 0 ? 1 : 0);
    const std::size_t stride = upright.Stride();
    for (std::int64_t y = 0; y < stored.Height; ++y) {
        const std::uint8_t* in = stored.Bgra.get() + static_cast<std::size_t>(y) * stored.Stride();
        for (std::int64_t x = 0; x < stored.Width; ++x, in += 4) {
            const auto ox = static_cast<std::size_t>(sx * x + kx * y + tx);
            const auto oy = static_cast<std::size_t>(ky * x + sy * y + ty);
            std::uint8_t* out = upright.Bgra.get() + oy * stride + ox * 4;
            // Over white, from straight alpha.
            const unsigned alpha = in[3];
            for (int channel = 0; channel < 3; ++channel) {
                // Adding 127 before the division rounds to the nearest value. Alpha 0 gives 255
                // and alpha 255 keeps the channel; black at alpha 128 gives 32512 / 255, which is
                // 127.
                out[channel] =
                    static_cast<std::uint8_t>((in[channel] * alpha + 255 * (255 - alpha) + 127) / 255);
            }
            out[3] = 255;
        }
    }
    return upright;
}

void PdfCreator::SetPixels(PageHandle page, PageObjectHandle image, Picture& upright,
                           const std::string& name) {
    const auto refuse = [&] {
        throw PdfException(PdfError::Unknown, name + ": the image could not be added.");
    };
    // The bitmap wraps the picture's own memory, so upright has to outlive it; here the bitmap is
    // gone before the function returns.
    ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(upright.Width, upright.Height, BitmapBgra,
                                                    upright.Bgra.get(), static_cast<int>(upright.Stride())));
    if (!bitmap) refuse();
    PageHandle pages[] = {page};
    if (!Pdfium::FPDFImageObj_SetBitmap(pages, 1, image, bitmap.Get())) refuse();
}

}  // namespace vantle::pdfengine
