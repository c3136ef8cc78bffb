// Page edits: immutable records of one change to one or more pages, built by the main process and carried out
// by PdfDocument::Apply in the worker. Hold them as std::shared_ptr<const PdfPageEdit>.
//
// Equality: the same record type, the same Pages list object (lists compare by identity, not element by
// element: an edit built twice from equal page lists is a different edit) and equal members of the record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace vantle::pdfengine {

using PdfPageList = std::shared_ptr<const std::vector<std::int32_t>>;

class PdfPageEdit {
public:
    virtual ~PdfPageEdit() = default;

    // Zero-based indexes into the document the edit is applied to; never null.
    const PdfPageList& Pages() const { return pages_; }
    // The record type's name, as failures name it.
    virtual std::string_view TypeName() const = 0;

    friend bool operator==(const PdfPageEdit& a, const PdfPageEdit& b) {
        return typeid(a) == typeid(b) && a.pages_ == b.pages_ && a.SameMembers(b);
    }

protected:
    explicit PdfPageEdit(std::vector<std::int32_t> pages)
        : pages_(std::make_shared<const std::vector<std::int32_t>>(std::move(pages))) {}
    PdfPageEdit(const PdfPageEdit&) = default;
    PdfPageEdit& operator=(const PdfPageEdit&) = default;

    // For records whose wire form carries the pages apart from the members they are made from.
    void ReplacePages(std::vector<std::int32_t> pages) {
        pages_ = std::make_shared<const std::vector<std::int32_t>>(std::move(pages));
    }

    // Called only with an edit of the same type.
    virtual bool SameMembers(const PdfPageEdit& other) const = 0;

private:
    PdfPageList pages_;
};

// Wire kind 1. Margins are cut from the displayed page's edges; Auto crops to the visible content instead.
class PdfCropEdit final : public PdfPageEdit {
public:
    explicit PdfCropEdit(std::vector<std::int32_t> pages) : PdfPageEdit(std::move(pages)) {}
    std::string_view TypeName() const override { return "PdfCropEdit"; }

    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    bool Auto = false;
    // Room left around the content in automatic mode; may be negative.
    double Padding = 0;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfCropEdit&>(other);
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom && Auto == o.Auto &&
               Padding == o.Padding;
    }
};

// Wire kind 2: the new displayed page size; the content is scaled to fit and centred.
class PdfResizeEdit final : public PdfPageEdit {
public:
    PdfResizeEdit(std::vector<std::int32_t> pages, double width, double height)
        : PdfPageEdit(std::move(pages)), Width(width), Height(height) {}
    std::string_view TypeName() const override { return "PdfResizeEdit"; }

    double Width = 0;
    double Height = 0;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfResizeEdit&>(other);
        return Width == o.Width && Height == o.Height;
    }
};

enum class StampPosition : std::int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Center = 3,
    BottomLeft = 4,
    BottomCenter = 5,
    BottomRight = 6,
};

// Wire kind 3: a line of text (page numbers, headers, footers, watermarks) drawn into the page content. The
// template's placeholders "{n}", "{total}", "{file}" and "{date}" are expanded per page.
class PdfTextStampEdit final : public PdfPageEdit {
public:
    explicit PdfTextStampEdit(std::vector<std::int32_t> pages) : PdfPageEdit(std::move(pages)) {}
    std::string_view TypeName() const override { return "PdfTextStampEdit"; }

    std::string Template;
    StampPosition Position = StampPosition::BottomCenter;
    double FontSize = 12;
    // ARGB; the alpha byte is not used (Opacity gives the text's alpha).
    std::uint32_t Color = 0xFF000000u;
    double Opacity = 1;
    // Distance of the stamp's box from the page edges it is placed against.
    double Margin = 0;
    // Degrees, counter-clockwise as displayed, about the stamp's centre.
    double Rotation = 0;
    // The value of "{n}" on the first page handled.
    std::int32_t StartNumber = 1;
    std::string FileName;
    // Already formatted by the main process.
    std::string Date;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfTextStampEdit&>(other);
        return Template == o.Template && Position == o.Position && FontSize == o.FontSize &&
               Color == o.Color && Opacity == o.Opacity && Margin == o.Margin && Rotation == o.Rotation &&
               StartNumber == o.StartNumber && FileName == o.FileName && Date == o.Date;
    }
};

enum class PdfFontFamily : std::int32_t { Sans = 0, Serif = 1, Mono = 2 };

// Wire kind 4: lines of text in a standard PDF font, placed by their top-left corner measured from the
// top-left corner of the displayed page (y downwards).
class PdfAddTextEdit final : public PdfPageEdit {
public:
    // In units of the font size.
    static constexpr double LineHeight = 1.2;
    static constexpr double Ascent = 0.93;

    explicit PdfAddTextEdit(std::int32_t page) : PdfPageEdit({page}), Page(page) {}
    std::string_view TypeName() const override { return "PdfAddTextEdit"; }

    std::int32_t Page = 0;
    std::string Text;
    double X = 0;
    double Y = 0;
    // Greater than 0 and at most 500.
    double FontSize = 12;
    // ARGB; drawn opaque.
    std::uint32_t Color = 0xFF000000u;
    PdfFontFamily Font = PdfFontFamily::Sans;
    bool Bold = false;
    bool Italic = false;

    // The standard PDF font for Font, Bold and Italic.
    std::string_view FontName() const {
        const int style = (Bold ? 1 : 0) + (Italic ? 2 : 0);
        switch (Font) {
            case PdfFontFamily::Serif: {
                static constexpr std::string_view names[] = {"Times-Roman", "Times-Bold", "Times-Italic",
                                                             "Times-BoldItalic"};
                return names[style];
            }
            case PdfFontFamily::Mono: {
                static constexpr std::string_view names[] = {"Courier", "Courier-Bold", "Courier-Oblique",
                                                             "Courier-BoldOblique"};
                return names[style];
            }
            default: {
                static constexpr std::string_view names[] = {"Helvetica", "Helvetica-Bold",
                                                             "Helvetica-Oblique", "Helvetica-BoldOblique"};
                return names[style];
            }
        }
    }

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfAddTextEdit&>(other);
        return Page == o.Page && Text == o.Text && X == o.X && Y == o.Y && FontSize == o.FontSize &&
               Color == o.Color && Font == o.Font && Bold == o.Bold && Italic == o.Italic;
    }
};

// Wire kind 16: removing hidden information acts on the saved file, so Apply passes over it.
class PdfRemoveHiddenEdit final : public PdfPageEdit {
public:
    PdfRemoveHiddenEdit() : PdfPageEdit({}) {}
    std::string_view TypeName() const override { return "PdfRemoveHiddenEdit"; }

protected:
    bool SameMembers(const PdfPageEdit&) const override { return true; }
};

}  // namespace vantle::pdfengine
