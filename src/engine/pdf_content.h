// Content objects of a page (what its content stream draws) and the link annotations over it, as the reader
// lists them, and the one edit that changes either. Coordinates are page space in points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf_page_edit.h"

namespace vantle::pdfengine {

// One listed page object.
class PdfContentObject {
public:
    // Position in the page's object list.
    std::int32_t Index = 0;
    // "text", "path", "image", "shading", "form" or "other".
    std::string Kind;
    double Left = 0;
    double Bottom = 0;
    double Right = 0;
    double Top = 0;
    // Text objects only.
    std::string Text;
    double FontSize = 0;
    std::string FontName;
    bool FontEmbedded = false;

    bool operator==(const PdfContentObject&) const = default;
};

// One link annotation; the rectangle is normalised.
class PdfLinkInfo {
public:
    std::int32_t AnnotIndex = 0;
    double Left = 0;
    double Bottom = 0;
    double Right = 0;
    double Top = 0;
    // The address of a URI action; empty when there is none.
    std::string Uri;
    // Zero-based page of a go-to destination; -1 when there is none (always for a URI link).
    std::int32_t TargetPage = -1;

    bool operator==(const PdfLinkInfo&) const = default;
};

enum class PdfContentAction : std::int32_t {
    Delete = 0,
    SetText = 1,
    ReplaceImage = 2,
    Move = 3,
    AddLink = 4,
    DeleteLink = 5,
};

// The member name, or the number for a value outside the enumeration.
std::string PdfContentActionName(PdfContentAction action);

// How a text object can take a new text.
enum class PdfTextEditMode : std::int32_t {
    // The object's own font has every letter.
    InPlace = 0,
    // A new text object in a standard font replaces it.
    StandardFont = 1,
    Unsupported = 2,
};

std::string PdfTextEditModeName(PdfTextEditMode mode);

// Wire kind 17: one change to one page's objects or links.
class PdfContentEdit final : public PdfPageEdit {
public:
    explicit PdfContentEdit(std::int32_t page) : PdfPageEdit({page}), Page(page) {}
    std::string_view TypeName() const override { return "PdfContentEdit"; }

    std::int32_t Page = 0;
    PdfContentAction Action = PdfContentAction::Delete;
    // The object index (Delete, SetText, ReplaceImage, Move) or annotation index (DeleteLink).
    std::int32_t Index = -1;
    // Left, bottom, right, top: the target's bounds when it was listed, or a new link's rectangle.
    std::vector<double> Box;
    std::string Text;
    // The new picture's file bytes; null when absent.
    std::shared_ptr<const std::vector<std::uint8_t>> Image;
    double Dx = 0;
    double Dy = 0;
    std::string Uri;

    // Every property, in a fixed order; the picture as Base64 ("" when absent).
    std::string ToJson() const;
    // Reads every property; "pages" replaces the list the page gave. Null text and address read as empty.
    // Throws JsonException for text that is no such object.
    static std::shared_ptr<PdfContentEdit> FromJson(std::string_view json);

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfContentEdit&>(other);
        return Page == o.Page && Action == o.Action && Index == o.Index && Box == o.Box && Text == o.Text &&
               Image == o.Image && Dx == o.Dx && Dy == o.Dy && Uri == o.Uri;
    }
};

}  // namespace vantle::pdfengine
