// The program's model of one annotation (a mark) and its JSON, which is both stored inside the annotations
// the program writes (under the private key "PDFVantleMark") and sent between the processes. Coordinates are
// page space in points; colours are ARGB with the alpha in the top byte, alpha 0 meaning none.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf_page_edit.h"

namespace vantle::pdfengine {

enum class PdfMarkKind : std::int32_t {
    TextBox = 0,
    Note = 1,
    Highlight = 2,
    Underline = 3,
    StrikeOut = 4,
    Ink = 5,
    Rectangle = 6,
    Ellipse = 7,
    Line = 8,
    Arrow = 9,
    Image = 10,
    Other = 11,
    Redact = 12,
};

// The member name, or the number for a value outside the enumeration.
std::string PdfMarkKindName(PdfMarkKind kind);

// One reply in a mark's comment thread.
class PdfReply {
public:
    std::string Author;
    // A display text ("yyyy-MM-dd HH:mm" in local time as the reader writes it).
    std::string Date;
    std::string Text;
};

class PdfMark {
public:
    static constexpr std::uint32_t DefaultColor = 0xFFE53935u;
    // The most pixels a picture of an image mark may have.
    static constexpr std::int64_t MaxPicturePixels = 200000000;

    std::string Id;
    std::int32_t Page = 0;
    PdfMarkKind Kind = PdfMarkKind::TextBox;
    double Left = 0;
    double Bottom = 0;
    double Right = 0;
    double Top = 0;
    std::uint32_t Color = DefaultColor;
    std::uint32_t Fill = 0;
    double Width = 2;
    std::string Text;
    std::string Font = "Sans";
    double FontSize = 14;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    double WrapWidth = 0;
    double MinHeight = 0;
    std::uint32_t Border = 0;
    // Polylines x0, y0, x1, y1, ...; a line or arrow keeps one with its two end points.
    std::vector<std::vector<double>> Strokes;
    // Eight numbers per quadrilateral, in the order of a QuadPoints entry.
    std::vector<double> Quads;
    // The picture file of an image mark; null when absent. Shared between clones.
    std::shared_ptr<std::vector<std::uint8_t>> ImageData;
    std::string Author;
    std::vector<PdfReply> Replies;
    // Made by another program: can be moved or deleted, not rewritten.
    bool Foreign = false;

    // What the annotation's /Contents holds: the text, then one "— author, date: text" line per reply,
    // separated by blank lines.
    std::string ContentsText() const;
    double BoxWidth() const { return Right - Left; }
    double BoxHeight() const { return Top - Bottom; }

    // A deep copy, except that the picture bytes are shared.
    PdfMark Clone() const;
    void Offset(double dx, double dy);
    // A new box; strokes are fitted into it (quadrilaterals stay).
    void Resize(double left, double bottom, double right, double top);

    // One compact object, keys in declaration order, values equal to their type's default left out.
    std::string ToJson() const;
    // None for any text that is not a mark JSON (never throws).
    static std::optional<PdfMark> FromJson(std::string_view json);
};

// Wire kind 5: writes (inserts or replaces by id) a mark on its page. Compares its mark by reference.
class PdfMarkEdit final : public PdfPageEdit {
public:
    explicit PdfMarkEdit(std::shared_ptr<const PdfMark> mark);
    std::string_view TypeName() const override { return "PdfMarkEdit"; }

    std::shared_ptr<const PdfMark> Mark;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        return Mark == static_cast<const PdfMarkEdit&>(other).Mark;
    }
};

// Wire kind 6: removes the mark with the id (and its popup).
class PdfMarkDeleteEdit final : public PdfPageEdit {
public:
    PdfMarkDeleteEdit(std::int32_t page, std::string id)
        : PdfPageEdit({page}), Page(page), Id(std::move(id)) {}
    std::string_view TypeName() const override { return "PdfMarkDeleteEdit"; }

    std::int32_t Page = 0;
    std::string Id;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfMarkDeleteEdit&>(other);
        return Page == o.Page && Id == o.Id;
    }
};

// Wire kind 7: gives the annotation with the id a new rectangle and changes nothing else of it.
class PdfMarkPlaceEdit final : public PdfPageEdit {
public:
    PdfMarkPlaceEdit(std::int32_t page, std::string id, double left, double bottom, double right, double top)
        : PdfPageEdit({page}),
          Page(page),
          Id(std::move(id)),
          Left(left),
          Bottom(bottom),
          Right(right),
          Top(top) {}
    std::string_view TypeName() const override { return "PdfMarkPlaceEdit"; }

    std::int32_t Page = 0;
    std::string Id;
    double Left = 0;
    double Bottom = 0;
    double Right = 0;
    double Top = 0;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfMarkPlaceEdit&>(other);
        return Page == o.Page && Id == o.Id && Left == o.Left && Bottom == o.Bottom && Right == o.Right &&
               Top == o.Top;
    }
};

}  // namespace vantle::pdfengine
