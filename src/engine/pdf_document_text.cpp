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
// boxes is given. The library's text call leaves some characters out, which would put every later box beside
// the wrong character; its result is used only when it has exactly one unit per character index and no
// surrogate (so nothing was left out), and otherwise each index's own character is read. A character the
// library gives as U+0000 (no text known for the glyph) is left out together with its box.
void ReadCharacters(TextPageHandle textPage, std::string& text, std::vector<PdfRect>* boxes) {
    const int count = Pdfium::FPDFText_CountChars(textPage);
    if (count <= 0) return;
    const auto size = static_cast<std::size_t>(count);
    // Reused from page to page: a page of a few thousand characters would otherwise allocate it every time.
    thread_local std::u16string units;
    units.resize(size + 1);
    const int written = Pdfium::FPDFText_GetText(textPage, 0, count, units.data());
    const bool inStep =
        written == count + 1 && std::none_of(units.begin(), units.begin() + count, [](char16_t unit) {
            return unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF);
        });
    text.reserve(size + size / 4);
    if (boxes != nullptr) boxes->reserve(size);
    for (int index = 0; index < count; ++index) {
        const char32_t character =
            inStep ? units[static_cast<std::size_t>(index)] : Pdfium::FPDFText_GetUnicode(textPage, index);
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
    PdfPageText result;
    GetPageCharacters(pageIndex, result);
    return result;
}

void PdfDocument::GetPageCharacters(std::int32_t pageIndex, PdfPageText& into) {
    state_->Handle();
    into.Text.clear();
    into.Boxes.clear();
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state_->LoadPage(pageIndex));
    ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page.Get()));
    if (textPage) ReadCharacters(textPage.Get(), into.Text, &into.Boxes);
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
