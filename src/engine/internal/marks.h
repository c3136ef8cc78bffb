// Marks in annotations and form fields: the handlers the edit dispatcher calls with a loaded page while it
// holds the engine lock, and the helpers other areas share (removing an annotation with its popup, building
// default appearances). None of these takes the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/native/pdfium_types.h"
#include "engine/pdf_document.h"
#include "engine/pdf_form_field.h"
#include "engine/pdf_mark.h"

namespace vantle::pdfengine {

inline constexpr std::int64_t MaxMarkPicturePixels = PdfMark::MaxPicturePixels;

// The mark an annotation holds: the program's own (from its stored JSON, corrected by what the annotation
// shows) or a foreign one; none for annotations that are no marks (links, popups, widgets) or cannot be
// measured.
std::optional<PdfMark> ReadMark(native::AnnotationHandle annotation, std::int32_t index,
                                std::int32_t pageIndex);
// The annotation index of the mark with the id, or a negative number when there is none.
std::int32_t FindMark(native::PageHandle page, const std::string& id);
// The program's mark JSON an annotation stores; empty when it has none.
std::string StoredMark(native::AnnotationHandle annotation);
// Removes the annotation and its popup.
void RemoveAnnot(native::PageHandle page, std::int32_t index);
void UpsertMark(native::DocumentHandle document, native::PageHandle page, const PdfMark& mark);
void DeleteMark(native::PageHandle page, const PdfMarkDeleteEdit& edit);
void PlaceMark(native::PageHandle page, const PdfMarkPlaceEdit& edit);
// Has the library generate an appearance for every annotation of the page that has none.
void BuildAppearances(native::PageHandle page);
void SetRect(native::AnnotationHandle annotation, const PdfMark& mark);
// Places the first page of a PDF (its bytes) into the annotation's appearance, translated by (x, y) and then
// mapped by the matrix; the annotation first takes the mark's rectangle.
void AppendPdfPage(native::DocumentHandle document, native::AnnotationHandle annotation, std::string pdf,
                   const PdfMark& mark, double x, double y, const native::Matrix& matrix);

// A string the library hands out as UTF-16LE through a getter of (buffer, length in bytes) -> length needed.
using StringGetter = std::function<unsigned long(char16_t* buffer, unsigned long length)>;
std::string FormString(const StringGetter& getter);
std::optional<PdfFormField> ReadField(native::FormHandle form, native::AnnotationHandle widget,
                                      std::int32_t pageIndex, std::int32_t annotIndex);
// Types the text into a text field through the form environment (focus, select all, replace), so that the
// field's value and every widget's appearance follow. Line breaks become the form's carriage returns.
void TypeText(native::FormHandle form, native::PageHandle page, native::AnnotationHandle widget,
              const std::string& text);
void FillField(PdfDocument::State& state, native::PageHandle page, const PdfFieldValueEdit& edit);
// The library's result: 1 flattened, 2 nothing to flatten.
std::int32_t FlattenPage(PdfDocument::State& state, native::PageHandle page);

}  // namespace vantle::pdfengine
