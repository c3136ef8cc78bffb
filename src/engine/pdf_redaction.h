// The redaction edits: areas whose content is taken out of a page for good and painted over with an opaque
// fill. Only the fill's red, green and blue bytes count. Removing hidden information (PdfRemoveHiddenEdit)
// acts on the saved file instead.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/pdf_page_edit.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

// Wire kind 14: areas of one page, page space.
class PdfRedactEdit final : public PdfPageEdit {
public:
    PdfRedactEdit(std::int32_t page, std::vector<PdfRect> areas, std::uint32_t fill)
        : PdfPageEdit({page}), Page(page), Areas(std::move(areas)), Fill(fill) {}
    std::string_view TypeName() const override { return "PdfRedactEdit"; }

    std::int32_t Page = 0;
    std::vector<PdfRect> Areas;
    // 0xAARRGGBB; the alpha byte is ignored.
    std::uint32_t Fill = 0xFF000000u;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfRedactEdit&>(other);
        return Page == o.Page && Areas == o.Areas && Fill == o.Fill;
    }
};

// Wire kind 15: carries out the pending redaction marks of the pages.
class PdfApplyRedactionsEdit final : public PdfPageEdit {
public:
    PdfApplyRedactionsEdit(std::vector<std::int32_t> pages, std::uint32_t fill)
        : PdfPageEdit(std::move(pages)), Fill(fill) {}
    std::string_view TypeName() const override { return "PdfApplyRedactionsEdit"; }

    std::uint32_t Fill = 0xFF000000u;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        return Fill == static_cast<const PdfApplyRedactionsEdit&>(other).Fill;
    }
};

}  // namespace vantle::pdfengine
