// Creates, changes and deletes interactive form fields with the engine's own object layer. Every form edit
// becomes one incremental update appended to the file, so whatever was in the file before (signatures
// included) stays byte for byte in place. The bytes are read without a password: an encrypted document takes
// no form edits, unless every reader opens it without one (its user password is empty).
//
// New widgets have a fixed look: a grey-blue border on white, black Helvetica text, and for check boxes and
// radio buttons drawn appearances of both states. Text, choice and signature widgets get no drawn appearance;
// the form asks viewers to build them ("NeedAppearances") and carries the fonts the appearance strings name.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf_page_edit.h"
#include "engine/writing/pdf_field_spec.h"
#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

class PdfFile;
class PdfUpdate;

class PdfFormEditor {
public:
    // Bits of a field's "Ff".
    static constexpr std::int64_t FlagReadOnly = 1;
    static constexpr std::int64_t FlagRequired = 2;
    static constexpr std::int64_t FlagMultiline = 4096;
    static constexpr std::int64_t FlagNoToggleToOff = 16384;
    static constexpr std::int64_t FlagRadio = 32768;
    static constexpr std::int64_t FlagCombo = 131072;
    static constexpr std::int64_t FlagEdit = 262144;

    // True exactly for the create, update and delete field edits (false for a null edit).
    static bool IsFormEdit(const PdfPageEdit* edit);

    // The new file: each edit in order reads the bytes the one before wrote and appends its own section
    // (the input itself when there are no edits). Any failure aborts the whole call: PdfException (code 3 for
    // an encrypted file, code 5 for a missing page, code 0 for a refused field), or the reader's
    // InvalidDataException for structures it cannot read. ArgumentException for an edit that is no form edit.
    static PdfBytes Apply(const PdfBytes& pdf, std::span<const std::shared_ptr<const PdfPageEdit>> edits);

    // The on-state name of a check box or radio button: the trimmed value with only its letters, decimal
    // digits, "-" and "_"; "Yes" when nothing remains or the result is "Off".
    static std::string ExportName(std::string_view value);

private:
    using PageList = std::vector<std::shared_ptr<PdfReference>>;

    static void Create(PdfUpdate& update, const PageList& pages, const PdfFieldSpec& spec);
    static void Change(PdfUpdate& update, const PageList& pages, const PdfFieldUpdateEdit& edit);
    static void Delete(PdfUpdate& update, const PageList& pages, std::int32_t page, std::int32_t widgetIndex);
    static void RemoveFromFields(PdfUpdate& update, const PdfReference& field);
    static std::shared_ptr<PdfReference> FindField(PdfFile& file, const std::string& name);
    static std::shared_ptr<PdfReference> WidgetAt(PdfFile& file, const PdfReference& page,
                                                  std::int32_t index);
    static const std::shared_ptr<PdfReference>& PageOf(const PageList& pages, std::int32_t index);
    static void Describe(PdfDictionary& widget, const PdfFieldSpec& spec);
    static std::shared_ptr<PdfReference> Widget(PdfUpdate& update, const std::shared_ptr<PdfReference>& page,
                                                const PdfFieldSpec& spec,
                                                const std::shared_ptr<PdfReference>& parent);
    static std::shared_ptr<PdfArray> Rect(const PdfRect& rectangle);

    // Appearances (pdf_form_appearances.cpp).
    static std::string Outline(bool radio, const PdfRect& rectangle);
    static std::shared_ptr<PdfStream> Mark(bool radio, const PdfRect& rectangle);
    static std::shared_ptr<PdfStream> Box(bool radio, const PdfRect& rectangle);
    static std::shared_ptr<PdfStream> Appearance(const std::string& content, bool withFont,
                                                 const PdfRect& rectangle);
    // A number in the shortest form that reads back as the same double, "." as separator, no exponent.
    static std::string Invariant(double value);
    static std::shared_ptr<PdfDictionary> Helvetica();
    static std::shared_ptr<PdfDictionary> ZapfDingbats();
    // The appearance string of text, choice and signature widgets.
    static std::shared_ptr<PdfString> TextAppearance(double fontSize);
    // Completes the form dictionary: NeedAppearances, a default appearance string and the default fonts.
    static void Defaults(PdfFile& file, PdfDictionary& acroForm);
};

}  // namespace vantle::pdfengine
