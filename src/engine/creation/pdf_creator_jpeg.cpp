// JPEG bytes into image objects, read by the library through a block-read callback over memory.
#include <cstring>

#include "engine/creation/pdf_creator.h"
#include "engine/native/pdfium.h"
#include "engine/pdf_exception.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

using namespace native;

int PdfCreator::ReadMemory(void* parameter, unsigned long position, unsigned char* buffer,
                           unsigned long size) {
    const auto* bytes = static_cast<const std::span<const std::uint8_t>*>(parameter);
    if (bytes == nullptr || buffer == nullptr) return 0;
    // The library asks for blocks within the length it was told; anything else is refused, not read past.
    if (position > bytes->size() || size > bytes->size() - position) return 0;
    if (size > 0) std::memcpy(buffer, bytes->data() + position, size);
    return 1;
}

void PdfCreator::LoadJpeg(PageHandle page, PageObjectHandle image, std::span<const std::uint8_t> jpeg,
                          const std::string& name) {
    auto refuse = [&] {
        throw PdfException(PdfError::InvalidFormat, name + ": the JPEG could not be read.");
    };
    // The library accepts any bytes here and leaves the object without a picture when they are not a JPEG, so
    // the header is checked first, and the pixel size after.
    const auto size = PictureCodec::ReadSize(jpeg);
    if (!size || size->Format != PictureFormat::Jpeg) refuse();
    FileAccess access{};
    access.FileLength = jpeg.size();
    access.GetBlock = &PdfCreator::ReadMemory;
    access.Param = &jpeg;
    PageHandle pages[] = {page};
    if (!Pdfium::FPDFImageObj_LoadJpegFileInline(pages, page != nullptr ? 1 : 0, image, &access)) refuse();
    unsigned int width = 0;
    unsigned int height = 0;
    if (!Pdfium::FPDFImageObj_GetImagePixelSize(image, &width, &height) || width != size->Width ||
        height != size->Height)
        refuse();
}

}  // namespace vantle::pdfengine
