// The fixed look of the widgets the form editor creates: drawn check-box and radio-button states, the text
// appearance string, and the fonts the form's default resources carry.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_form_editor.h"

namespace vantle::pdfengine {

namespace {

// White fill, grey-blue line, 1 unit wide. The q opened here is closed by the Q that ends both
// shapes in Outline. The line colour is the same as the BC entry PdfFormEditor::Widget writes, so
// the two must change together.
constexpr std::string_view kOutlineStart = "q 1 1 1 rg 0.55 0.6 0.68 RG 1 w ";

std::shared_ptr<PdfName> Name(std::string value) {
    return std::make_shared<PdfName>(std::move(value));
}

std::shared_ptr<PdfArray> Numbers(std::initializer_list<double> values) {
    auto array = std::make_shared<PdfArray>();
    for (double value : values) array->Items.push_back(std::make_shared<PdfNumber>(value));
    return array;
}

// The dictionary under `key`, followed through a reference, as a copy; a new one when there is none.
std::shared_ptr<PdfDictionary> CopyOrNew(PdfFile& file, const PdfDictionary& owner, std::string_view key) {
    if (auto existing = As<PdfDictionary>(file.Resolve(owner.Get(key)))) return existing->Copy();
    return std::make_shared<PdfDictionary>();
}

}  // namespace

// Writes the shortest digits that read back as the same double, with a point whatever the locale
// and never an exponent, which PDF numbers do not allow. The buffer holds even the longest
// results: over 300 digits for the largest values, and over 300 decimals for the smallest.
std::string PdfFormEditor::Invariant(double value) {
    if (value == 0 || !std::isfinite(value)) return "0";  // also -0
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Draws in the widget's own coordinates, with the origin at its lower left corner. The shape is
// inset by half the line width so that the stroke stays inside the box: 20 by 16 gives "0.5 0.5 19
// 15 re".
std::string PdfFormEditor::Outline(bool radio, const PdfRect& rectangle) {
    const double w = rectangle.Right - rectangle.Left;
    const double h = rectangle.Top - rectangle.Bottom;
    std::string content(kOutlineStart);
    if (!radio) {
        content += "0.5 0.5 " + Invariant(w - 1) + " " + Invariant(h - 1) + " re b Q\n";
        return content;
    }
    // A circle whatever the box's proportions: four Bézier arcs, counter-clockwise from the rightmost point.
    const double r = std::min(w, h) / 2 - 0.5;
    const double cx = w / 2;
    const double cy = h / 2;
    // 0.5523 of the radius is the usual control point distance for drawing a quarter circle as one
    // Bézier curve. A box of 20 by 16 gives r = 7.5 and k of about 4.14.
    const double k = r * 0.5523;
    auto add = [&content](std::initializer_list<double> values, std::string_view op) {
        for (double value : values) content += Invariant(value) + " ";
        content += op;
    };
    add({cx + r, cy}, "m ");
    add({cx + r, cy + k, cx + k, cy + r, cx, cy + r}, "c ");
    add({cx - k, cy + r, cx - r, cy + k, cx - r, cy}, "c ");
    add({cx - r, cy - k, cx - k, cy - r, cx, cy - r}, "c ");
    add({cx + k, cy - r, cx + r, cy - k, cx + r, cy}, "c b Q\n");
    return content;
}

std::shared_ptr<PdfStream> PdfFormEditor::Mark(bool radio, const PdfRect& rectangle) {
    const double w = rectangle.Right - rectangle.Left;
    const double h = rectangle.Top - rectangle.Bottom;
    const double size = std::min(w, h) * (radio ? 0.55 : 0.8);
    const double x = (w - (radio ? 0.79 : 0.85) * size) / 2;
    const double y = (h - 0.72 * size) / 2;
    std::string content = Outline(radio, rectangle) + "q 0 g BT /ZaDb " + Invariant(size) + " Tf " +
                          Invariant(x) + " " + Invariant(y) + " Td (" + (radio ? "l" : "4") + ") Tj ET Q\n";
    return Appearance(content, true, rectangle);
}

std::shared_ptr<PdfStream> PdfFormEditor::Box(bool radio, const PdfRect& rectangle) {
    return Appearance(Outline(radio, rectangle), false, rectangle);
}

std::shared_ptr<PdfStream> PdfFormEditor::Appearance(const std::string& content, bool withFont,
                                                     const PdfRect& rectangle) {
    auto dictionary = std::make_shared<PdfDictionary>();
    dictionary->Set("Type", Name("XObject"));
    dictionary->Set("Subtype", Name("Form"));
    // The box starts at 0 0 and not at the widget's place on the page, matching the coordinates
    // Outline and Mark draw in.
    dictionary->Set("BBox",
                    Numbers({0, 0, rectangle.Right - rectangle.Left, rectangle.Top - rectangle.Bottom}));
    if (withFont) {
        auto fonts = std::make_shared<PdfDictionary>();
        // Must be the name Mark selects with Tf, or the mark has no font.
        fonts->Set("ZaDb", ZapfDingbats());
        auto resources = std::make_shared<PdfDictionary>();
        resources->Set("Font", fonts);
        dictionary->Set("Resources", resources);
    }
    return std::make_shared<PdfStream>(dictionary, StringToBytes(content));
}

// One of the standard fonts a PDF may name without embedding it, so neither widths nor a font file
// are given.
std::shared_ptr<PdfDictionary> PdfFormEditor::Helvetica() {
    auto font = std::make_shared<PdfDictionary>();
    font->Set("Type", Name("Font"));
    font->Set("Subtype", Name("Type1"));
    font->Set("BaseFont", Name("Helvetica"));
    font->Set("Encoding", Name("WinAnsiEncoding"));
    return font;
}

// No Encoding entry: the font's built-in encoding is what maps "4" and "l" to the marks.
std::shared_ptr<PdfDictionary> PdfFormEditor::ZapfDingbats() {
    auto font = std::make_shared<PdfDictionary>();
    font->Set("Type", Name("Font"));
    font->Set("Subtype", Name("Type1"));
    font->Set("BaseFont", Name("ZapfDingbats"));
    return font;
}

// Size 0 lets the viewer choose the size. Negative sizes and NaN fail the comparison and become 0;
// infinity passes it but is written as 0 by Invariant.
std::shared_ptr<PdfString> PdfFormEditor::TextAppearance(double fontSize) {
    return PdfString::Text("/Helv " + Invariant(fontSize > 0 ? fontSize : 0) + " Tf 0 g");
}

void PdfFormEditor::Defaults(PdfFile& file, PdfDictionary& acroForm) {
    acroForm.Set("NeedAppearances", std::make_shared<PdfBool>(true));
    if (!acroForm.Has("DA")) acroForm.Set("DA", PdfString::Text("/Helv 0 Tf 0 g"));
    // Stored directly: an indirect resource or font dictionary of the file is left as it is.
    auto resources = CopyOrNew(file, acroForm, "DR");
    auto fonts = CopyOrNew(file, *resources, "Font");
    // The names must match those used in the DA strings. A font the file already has under either
    // name is kept, as existing fields may rely on it.
    if (!fonts->Has("Helv")) fonts->Set("Helv", Helvetica());
    if (!fonts->Has("ZaDb")) fonts->Set("ZaDb", ZapfDingbats());
    resources->Set("Font", fonts);
    acroForm.Set("DR", resources);
}

}  // namespace vantle::pdfengine
