// Page text, characters with their boxes, and search.
#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/utf.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/internal/text_boxes.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// The page's characters, one library character index after another, as UTF-8, with the box of each when
// boxes is given. The text is built from each index's own character rather than from the library's text
// call, which leaves some characters out and would put every later box beside the wrong character. A
// character the library reports as U+0000 (no text known for the glyph) is left out together with its box.
void ReadCharacters(TextPageHandle textPage, std::string& text, std::vector<PdfRect>* boxes) {
    const int count = Pdfium::FPDFText_CountChars(textPage);
    if (count <= 0) return;
    text.reserve(static_cast<std::size_t>(count) + static_cast<std::size_t>(count) / 4);
    if (boxes != nullptr) boxes->reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        const char32_t character = Pdfium::FPDFText_GetUnicode(textPage, index);
        if (character == 0) continue;
        if (character < 0x80) {
            text.push_back(static_cast<char>(character));
        } else {
            AppendUtf8(text, character);  // U+FFFD for a surrogate or a value beyond Unicode
        }
        if (boxes == nullptr) continue;
        RectF rect{};
        if (Pdfium::FPDFText_GetLooseCharBox(textPage, index, &rect) && rect.Right > rect.Left) {
            boxes->push_back(
                {rect.Left, std::min(rect.Bottom, rect.Top), rect.Right, std::max(rect.Bottom, rect.Top)});
        } else {
            boxes->push_back({});
        }
    }
}

}  // namespace

const PdfPageText& PdfPageText::Empty() {
    static const PdfPageText empty;
    return empty;
}

std::string PdfDocument::GetPageText(std::int32_t pageIndex) {
    state_->Handle();
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state_->LoadPage(pageIndex));
    ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page.Get()));
    std::string text;
    if (textPage) ReadCharacters(textPage.Get(), text, nullptr);
    return text;
}

PdfPageText PdfDocument::GetPageCharacters(std::int32_t pageIndex) {
    state_->Handle();
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state_->LoadPage(pageIndex));
    ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page.Get()));
    PdfPageText result;
    if (textPage) ReadCharacters(textPage.Get(), result.Text, &result.Boxes);
    return result;
}

std::vector<PdfRect> LineBoxes(TextPageHandle textPage, std::int32_t start, std::int32_t count) {
    std::vector<PdfRect> rects;
    for (std::int32_t index = start; index < start + count; ++index) {
        double left = 0, right = 0, bottom = 0, top = 0;
        if (!Pdfium::FPDFText_GetCharBox(textPage, index, &left, &right, &bottom, &top)) continue;
        if (!(right - left > 0) && !(top - bottom > 0)) continue;
        if (!rects.empty() && (top - bottom) * 0.6 > std::abs(rects.back().Bottom - bottom)) {
            PdfRect& last = rects.back();
            last = {std::min(last.Left, left), std::min(last.Bottom, bottom), std::max(last.Right, right),
                    std::max(last.Top, top)};
        } else {
            rects.push_back({left, bottom, right, top});
        }
    }
    return rects;
}

PdfSearchResult PdfDocument::Search(std::string_view query, bool matchCase, std::stop_token token) {
    state_->Handle();
    PdfSearchResult result;
    if (query.empty()) return result;
    std::u16string wide = Utf8ToUtf16(query);
    wide.push_back(u'\0');
    const std::int32_t pages = PageCount();
    for (std::int32_t pageIndex = 0; pageIndex < pages; ++pageIndex) {
        if (token.stop_requested()) throw OperationCanceledException();
        SyncLock lock(Pdfium::Sync());
        ScopedPage page(state_->LoadPage(pageIndex));
        ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page.Get()));
        if (!textPage) continue;
        ScopedSearch search(Pdfium::FPDFText_FindStart(textPage.Get(), wide.data(), matchCase ? 1 : 0, 0));
        if (!search) continue;
        while (Pdfium::FPDFText_FindNext(search.Get())) {
            const int start = Pdfium::FPDFText_GetSchResultIndex(search.Get());
            const int count = Pdfium::FPDFText_GetSchCount(search.Get());
            result.Hits.push_back({pageIndex, LineBoxes(textPage.Get(), start, count)});
            if (result.Hits.size() >= static_cast<std::size_t>(MaxSearchHits)) {
                result.Truncated = true;
                return result;
            }
        }
    }
    return result;
}

}  // namespace vantle::pdfengine
