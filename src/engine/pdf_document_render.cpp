// Rendering pages, with the form environment that draws form fields.
#include <cstring>

#include "common/errors.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

void CheckRenderSize(std::int32_t width, std::int32_t height) {
    // Testing the signs first keeps two negative sides from passing with a positive product. The
    // product is taken in 64 bits because 65536 x 65536 is 2^32, which a 32-bit int cannot hold.
    if (width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) > PdfDocument::MaxRenderPixels) {
        throw ArgumentOutOfRangeException("Render size is out of range.", "width");
    }
}

// Four bytes a pixel with no row padding, so 100 x 50 needs 20000 bytes. Call CheckRenderSize
// first: a negative side would convert to a huge unsigned value.
std::size_t BufferSize(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

}  // namespace

FormHandle PdfDocument::State::Form() {
    const DocumentHandle document = Handle();
    if (!FormChecked) {
        // Set before the outcome is known, so a document without a form, or a failed start, is
        // remembered as null and not tried again on each render.
        FormChecked = true;
        if (Pdfium::FPDF_GetFormType(document) == 0) return nullptr;
        // The library keeps this pointer for as long as the environment lives, so the buffer
        // belongs to the state and not to this call.
        FormInfo = std::make_unique<std::uint8_t[]>(FormFillInfoSize);  // zero-filled
        const std::int32_t version = 1;
        std::memcpy(FormInfo.get(), &version, sizeof version);
        FormEnvironment = Pdfium::FPDFDOC_InitFormFillEnvironment(document, FormInfo.get());
    }
    return FormEnvironment;
}

void PdfDocument::State::ReleaseForm() {
    if (FormEnvironment != nullptr) {
        // The environment has to end before its buffer is freed below, since the library may still
        // read the structure while closing.
        Pdfium::FPDFDOC_ExitFormFillEnvironment(FormEnvironment);
        FormEnvironment = nullptr;
    }
    FormInfo.reset();
}

void PdfDocument::State::DrawForm(PageHandle page, BitmapHandle bitmap, std::int32_t width,
                                  std::int32_t height, std::int32_t rotate) {
    const FormHandle form = Form();
    if (form == nullptr) return;
    Pdfium::FORM_OnAfterLoadPage(page, form);
    // Takes the same size and rotation as the page render beneath it; otherwise the fields would
    // not line up with the page.
    Pdfium::FPDF_FFLDraw(form, bitmap, page, 0, 0, width, height, rotate, RenderAnnotations);
    Pdfium::FORM_OnBeforeClosePage(page, form);
}

namespace {

// Renders into pixels, which hold opaque white already when `white` is set.
void Render(PdfDocument::State& state, std::int32_t pageIndex, std::int32_t width, std::int32_t height,
            std::int32_t turns, std::uint8_t* pixels, bool white) {
    // Declared first and so destroyed last: the bitmap and page are still released under the lock.
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state.LoadPage(pageIndex));
    // The bitmap draws straight into the caller's memory, which must outlive it.
    ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(width, height, BitmapBgra, pixels, width * 4));
    if (!bitmap) throw PdfException(PdfError::Unknown, "Could not create the page bitmap.");
    if (!white) std::memset(pixels, 0xFF, BufferSize(width, height));
    // C++ remainders keep the sign, hence the second step: -1 gives -1, then 3; 5 gives 1.
    const int rotate = ((turns % 4) + 4) % 4;
    Pdfium::FPDF_RenderPageBitmap(bitmap.Get(), page.Get(), 0, 0, width, height, rotate, RenderAnnotations);
    state.DrawForm(page.Get(), bitmap.Get(), width, height, rotate);
}

}  // namespace

std::vector<std::uint8_t> PdfDocument::RenderBgra(std::int32_t pageIndex, std::int32_t width,
                                                  std::int32_t height, std::int32_t turns) {
    state_->Handle();
    CheckRenderSize(width, height);
    // Allocated white (every byte 255 is opaque white in BGRA), the page's background: one pass over the
    // memory instead of zero-filling it and filling it again.
    std::vector<std::uint8_t> pixels(BufferSize(width, height), 0xFF);
    Render(*state_, pageIndex, width, height, turns, pixels.data(), true);
    return pixels;
}

void PdfDocument::RenderBgra(std::int32_t pageIndex, std::int32_t width, std::int32_t height,
                             std::int32_t turns, std::span<std::uint8_t> pixels) {
    state_->Handle();
    CheckRenderSize(width, height);
    // A larger buffer is refused as well as a smaller one.
    if (pixels.size() != BufferSize(width, height))
        throw ArgumentException("The pixel buffer does not have width * height * 4 bytes.", "pixels");
    Render(*state_, pageIndex, width, height, turns, pixels.data(), false);
}

}  // namespace vantle::pdfengine
