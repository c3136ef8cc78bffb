// The rules of form design that need no window: which tools make fields and of what kind and size, the names
// proposed for new fields and copies, the on-state value of a new radio button, where a copy goes, the size
// text the user types, and the description that keeps a field as it is at a new place.
#pragma once

#include <QSet>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

#include "app/reader/mark_tool.h"
#include "engine/pdf_form_field.h"
#include "engine/pdf_rect.h"
#include "engine/writing/pdf_field_spec.h"

namespace vantle::pdfvantle {

// The six field tools, FieldText to FieldSignature.
bool IsFieldTool(MarkTool tool);
// The kind of field a tool makes; Text for any tool that makes none.
pdfengine::PdfFieldType FieldTypeOf(MarkTool tool);
// The size of a field made by a click, in points.
QSizeF DefaultFieldSize(pdfengine::PdfFieldType type);
// The text key of the name prefix of new fields of the kind ("pdf.field.prefix.text").
const char* FieldPrefixKey(pdfengine::PdfFieldType type);

// prefix + n for the first n in 1 to 10000 that no field uses. Throws InvalidOperationException when all are.
QString NewFieldName(const QString& prefix, const QSet<QString>& names);
// The name of a copy: the name without trailing digits (and the blanks before them), or the whole name when
// that leaves nothing, + n for the first n in 2 to 10000 that is free. Throws InvalidOperationException.
QString CopyFieldName(const QString& name, const QSet<QString>& names);
// The first "Choice n" (n from 1 to 1000) whose on-state name no button of the group has. The file keeps
// only the on-state name ("Choice 1" becomes "Choice1"), and that is what the fields report, so the names are
// compared, not the texts. Throws InvalidOperationException when all are used.
QString FreeRadioChoice(const std::vector<pdfengine::PdfFormField>& fields, const QString& group);
// A copy's rectangle: 8 points below when it fits above the page's bottom, else 8 points to the right.
pdfengine::PdfRect CopyFieldRect(const pdfengine::PdfRect& rect);
// Width and height typed as two numbers of the current language between 4 and 2000, separated by any of
// "×", "x", "X", "*", blanks and ";"; none when the text is not such a size.
std::optional<QSizeF> TryParseSize(const QString& text);
// The field as it is at a new rectangle: no value is written and the text size is kept.
pdfengine::PdfFieldSpec KeepFieldSpec(const pdfengine::PdfFormField& field, const pdfengine::PdfRect& rect);

}  // namespace vantle::pdfvantle
