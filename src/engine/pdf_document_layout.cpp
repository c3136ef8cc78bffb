// Page layout: the characters are read under the engine lock, the grouping runs after it is released.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"
#include "engine/pdf_layout_builder.h"

namespace vantle::pdfengine {

using namespace native;

PdfPageLayout PdfDocument::GetPageLayout(std::int32_t pageIndex) {
    state_->Handle();
    std::vector<PdfLayoutCharacter> characters;
    double width = 0, height = 0;
    int rotation = 0;
    {
        SyncLock lock(Pdfium::Sync());
        ScopedPage page(state_->LoadPage(pageIndex));
        width = Pdfium::FPDF_GetPageWidthF(page.Get());
        height = Pdfium::FPDF_GetPageHeightF(page.Get());
        rotation = Pdfium::FPDFPage_GetRotation(page.Get());
        ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page.Get()));
        const int count = textPage ? Pdfium::FPDFText_CountChars(textPage.Get()) : 0;
        characters.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int index = 0; index < count; ++index) {
            PdfLayoutCharacter character;
            character.Code = Pdfium::FPDFText_GetUnicode(textPage.Get(), index);
            // The library's marks for a hyphen it generated, a soft hyphen and an unknown break all read as
            // a hyphen, so that the block join sees them.
            if (character.Code == 2 || character.Code == 0xAD || character.Code == 0xFFFE)
                character.Code = U'-';
            RectF rect{};
            if (Pdfium::FPDFText_GetLooseCharBox(textPage.Get(), index, &rect) && rect.Right > rect.Left)
                character.Box = {rect.Left, std::min(rect.Bottom, rect.Top), rect.Right,
                                 std::max(rect.Bottom, rect.Top)};
            character.FontSize = Pdfium::FPDFText_GetFontSize(textPage.Get(), index);
            // The library gives the size set by the font operator; producers that set size 1 and scale the
            // text matrix (Cairo among them) would make every line 1 point high. The matrix's vertical scale
            // gives the size as printed.
            Matrix matrix{};
            if (Pdfium::FPDFText_GetMatrix(textPage.Get(), index, &matrix)) {
                const double scale = std::hypot(matrix.C, matrix.D);
                if (scale > 0) character.FontSize *= scale;
            }
            characters.push_back(character);
        }
    }
    return PdfLayoutBuilder::Build(pageIndex, characters, width, height, rotation);
}

}  // namespace vantle::pdfengine
