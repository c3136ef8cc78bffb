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

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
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
    if (!textPage) return {};
    const int count = Pdfium::FPDFText_CountChars(textPage.Get());
    if (count <= 0) return {};
    std::u16string buffer(static_cast<std::size_t>(count) + 1, u'\0');
    const int written = Pdfium::FPDFText_GetText(textPage.Get(), 0, count, buffer.data());
    return Utf16ToUtf8(
        std::u16string_view(buffer.data(), static_cast<std::size_t>(std::clamp(written - 1, 0, count))));
}

PdfPageText PdfDocument::GetPageCharacters(std::int32_t pageIndex) {
    state_->Handle();
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state_->LoadPage(pageIndex));
    ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page.Get()));
    if (!textPage) return PdfPageText::Empty();
    const int count = Pdfium::FPDFText_CountChars(textPage.Get());
    if (count <= 0) return PdfPageText::Empty();
    std::u16string units(static_cast<std::size_t>(count) + 1, u'\0');
    Pdfium::FPDFText_GetText(textPage.Get(), 0, count, units.data());
    units.resize(static_cast<std::size_t>(count));

    // One box per library character; a surrogate pair is one character of the text and keeps its first box.
    PdfPageText result;
    result.Text = Utf16ToUtf8(units);
    result.Boxes.reserve(units.size());
    for (int index = 0; index < count; ++index) {
        PdfRect box{};
        RectF rect{};
        if (Pdfium::FPDFText_GetLooseCharBox(textPage.Get(), index, &rect) && rect.Right > rect.Left) {
            box = {rect.Left, std::min(rect.Bottom, rect.Top), rect.Right, std::max(rect.Bottom, rect.Top)};
        }
        result.Boxes.push_back(box);
        if (IsHighSurrogate(units[index]) && index + 1 < count && IsLowSurrogate(units[index + 1])) ++index;
    }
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
