// New objects on pages: the text-layer edit, which lays recognised text invisibly over a page, and the page
// items (a line of text, a filled rectangle) that PdfDocument::AddContent draws. Page items are placed in
// page space as given; the text layer is stretched over the page as displayed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/pdf_page_edit.h"

namespace vantle::pdfengine {

// Wire kind 13: a complete PDF file whose first page holds the recognised text of page `Page`.
class PdfTextLayerEdit final : public PdfPageEdit {
public:
    // The largest layer accepted: 16 MiB.
    static constexpr std::size_t MaxLayerBytes = 16777216;

    PdfTextLayerEdit(std::int32_t page, std::shared_ptr<const std::vector<std::uint8_t>> layer)
        : PdfPageEdit({page}), Page(page), Layer(std::move(layer)) {}
    std::string_view TypeName() const override { return "PdfTextLayerEdit"; }

    std::int32_t Page = 0;
    // Compared by identity, like the page list.
    std::shared_ptr<const std::vector<std::uint8_t>> Layer;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfTextLayerEdit&>(other);
        return Page == o.Page && Layer == o.Layer;
    }
};

// The base of the page items. Equality: the same item type with equal members.
class PdfPageItem {
public:
    virtual ~PdfPageItem() = default;
    // The record type's name, as failures name it.
    virtual std::string_view TypeName() const = 0;

    friend bool operator==(const PdfPageItem& a, const PdfPageItem& b) {
        return typeid(a) == typeid(b) && a.SameMembers(b);
    }

protected:
    PdfPageItem() = default;
    PdfPageItem(const PdfPageItem&) = default;
    PdfPageItem& operator=(const PdfPageItem&) = default;
    // Called only with an item of the same type.
    virtual bool SameMembers(const PdfPageItem& other) const = 0;
};

// A line of text in a standard PDF font ("Helvetica", "Times-Roman", ...); (X, Y) is the origin on its
// baseline. Text is UTF-8.
class PdfText final : public PdfPageItem {
public:
    PdfText(std::string text, double x, double y, float fontSize, std::string font)
        : Text(std::move(text)), X(x), Y(y), FontSize(fontSize), Font(std::move(font)) {}
    std::string_view TypeName() const override { return "PdfText"; }

    std::string Text;
    double X = 0;
    double Y = 0;
    float FontSize = 0;
    std::string Font;

protected:
    bool SameMembers(const PdfPageItem& other) const override {
        const auto& o = static_cast<const PdfText&>(other);
        return Text == o.Text && X == o.X && Y == o.Y && FontSize == o.FontSize && Font == o.Font;
    }
};

// A rectangle filled opaque with (R, G, B), without a border; (X, Y) is its lower-left corner.
class PdfRectangle final : public PdfPageItem {
public:
    PdfRectangle(double x, double y, double width, double height, std::uint8_t r, std::uint8_t g,
                 std::uint8_t b)
        : X(x), Y(y), Width(width), Height(height), R(r), G(g), B(b) {}
    std::string_view TypeName() const override { return "PdfRectangle"; }

    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;

protected:
    bool SameMembers(const PdfPageItem& other) const override {
        const auto& o = static_cast<const PdfRectangle&>(other);
        return X == o.X && Y == o.Y && Width == o.Width && Height == o.Height && R == o.R && G == o.G &&
               B == o.B;
    }
};

using PdfPageItemPtr = std::shared_ptr<const PdfPageItem>;

}  // namespace vantle::pdfengine
