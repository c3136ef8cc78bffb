// Text layers (recognised text laid over a page), new pages and page items.
#include <string>

#include "common/errors.h"
#include "common/utf.h"
#include "engine/internal/page_items.h"
#include "engine/internal/page_space.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

// Adds things to PDF pages through PDFium: the first page of a text-layer document as one form
// object, text and rectangle items, and blank pages at the end. The PdfDocument methods check the
// document handle first, then take the library lock and only then touch a page. AddText and
// AddRectangle wrap their arguments in a single item for AddContent, which has CreateObject build
// each one. AddTextLayer and CreateObject take no lock themselves. Inserted objects reach the
// page's content stream only through the closing FPDFPage_GenerateContent call.
void AddTextLayer(DocumentHandle document, PageHandle page, std::span<const std::uint8_t> layer) {
    // Refused by its size alone, before the library parses anything.
    if (layer.empty() || layer.size() > PdfTextLayerEdit::MaxLayerBytes)
        throw PdfException(PdfError::InvalidFormat, "The recognized text could not be added.");
    ScopedMemoryDocument source(std::string(layer.begin(), layer.end()));
    SizeF size{};
    // Both sides are divisors further down, so zero must stop here; the negated comparison also
    // refuses NaN.
    if (!source || !Pdfium::FPDF_GetPageSizeByIndexF(source.Get(), 0, &size) || !(size.Width > 0) ||
        !(size.Height > 0))
        throw PdfException(PdfError::InvalidFormat, "The recognized text could not be read.");

    PageObjectHandle form = nullptr;
    {
        // The form object outlives the XObject handle it was made from, so the handle can close at
        // the end of this block.
        ScopedXObject xobject(Pdfium::FPDF_NewXObjectFromPage(document, source.Get(), 0));
        if (xobject) form = Pdfium::FPDF_NewFormObjectFromXObject(xobject.Get());
    }
    ScopedPageObject object(form);
    if (!object) throw PdfException(PdfError::Unknown, "The recognized text could not be added.");

    // The layer was made from the page as displayed: stretch it to the displayed size, each axis on its own,
    // then turn it with the page.
    const std::int32_t turns = ((Pdfium::FPDFPage_GetRotation(page) % 4) + 4) % 4;
    const PdfRect box = VisibleBox(page);
    // On a quarter turn the displayed width is the page box's height. A 600 by 800 box with one
    // turn shows as 800 by 600, so a 1600 by 1200 layer is scaled by 0.5 on both axes.
    const bool sideways = turns % 2 == 1;
    const double shownWidth = sideways ? box.Height() : box.Width();
    const double shownHeight = sideways ? box.Width() : box.Height();
    Pdfium::FPDFPageObj_Transform(object.Get(), shownWidth / size.Width, 0, 0, shownHeight / size.Height, 0,
                                  0);
    // Each transform is applied after those before it. The stretch works along the display axes,
    // so it has to come before the turn into page space.
    const Matrix toPage = DisplayToPage(turns, box);
    Pdfium::FPDFPageObj_Transform(object.Get(), toPage.A, toPage.B, toPage.C, toPage.D, toPage.E, toPage.F);
    Pdfium::FPDFPage_InsertObject(page, object.Release());
    Pdfium::FPDFPage_GenerateContent(page);
}

// The caller owns the returned object until a page takes it; a failure throws instead of returning
// null.
PageObjectHandle CreateObject(DocumentHandle document, const PdfPageItem& item) {
    if (const auto* text = dynamic_cast<const PdfText*>(&item)) {
        ScopedPageObject object(Pdfium::FPDFPageObj_NewTextObj(document, text->Font.c_str(), text->FontSize));
        if (!object) throw PdfException(PdfError::Unknown, "Font \"" + text->Font + "\" is not available.");
        // PDFium reads the text up to the first zero unit, so a U+0000 inside it would end it
        // early.
        const std::u16string units = Utf8ToUtf16(text->Text);
        Pdfium::FPDFText_SetText(object.Get(), units.c_str());
        Pdfium::FPDFPageObj_Transform(object.Get(), 1, 0, 0, 1, text->X, text->Y);
        return object.Release();
    }
    if (const auto* rectangle = dynamic_cast<const PdfRectangle*>(&item)) {
        ScopedPageObject object(Pdfium::FPDFPageObj_CreateNewRect(
            static_cast<float>(rectangle->X), static_cast<float>(rectangle->Y),
            static_cast<float>(rectangle->Width), static_cast<float>(rectangle->Height)));
        if (!object) throw PdfException(PdfError::Unknown, "The rectangle could not be added.");
        Pdfium::FPDFPageObj_SetFillColor(object.Get(), rectangle->R, rectangle->G, rectangle->B, 255);
        // Even-odd fill, no stroke.
        Pdfium::FPDFPath_SetDrawMode(object.Get(), 1, 0);
        return object.Release();
    }
    throw ArgumentException("Unsupported page item " + std::string(item.TypeName()) + ".", "item");
}

std::int32_t PdfDocument::AddPage(double width, double height) {
    const DocumentHandle document = state_->Handle();
    SyncLock lock(Pdfium::Sync());
    // The count is the zero-based index just past the last page: with 3 pages the new one gets
    // index 3.
    const int index = CountPages(document);
    ScopedPage page(Pdfium::FPDFPage_New(document, index, width, height));
    if (!page) throw PdfException(PdfError::Unknown, "Could not add a page.");
    return index;
}

void PdfDocument::AddContent(std::int32_t pageIndex, std::span<const PdfPageItemPtr> items) {
    const DocumentHandle document = state_->Handle();
    // Checked for the whole list before the page is loaded, so a null item anywhere leaves the
    // page untouched.
    for (const auto& item : items)
        if (!item) throw ArgumentNullException("items");
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state_->LoadPage(pageIndex));
    for (const auto& item : items) {
        ScopedPageObject object(CreateObject(document, *item));
        Pdfium::FPDFPage_InsertObject(page.Get(), object.Release());
    }
    // Run once for the whole batch; when CreateObject throws midway, this line is not reached.
    Pdfium::FPDFPage_GenerateContent(page.Get());
}

void PdfDocument::AddText(std::int32_t pageIndex, const std::string& text, double x, double y, float fontSize,
                          const std::string& font) {
    const PdfPageItemPtr item = std::make_shared<PdfText>(text, x, y, fontSize, font);
    AddContent(pageIndex, std::span(&item, 1));
}

void PdfDocument::AddRectangle(std::int32_t pageIndex, double x, double y, double width, double height,
                               std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const PdfPageItemPtr item = std::make_shared<PdfRectangle>(x, y, width, height, r, g, b);
    AddContent(pageIndex, std::span(&item, 1));
}

}  // namespace vantle::pdfengine
