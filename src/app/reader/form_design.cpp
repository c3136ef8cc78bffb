/*
 * Turns a field tool into the kind, size and name prefix of a new field, and works out names,
 * rectangles and descriptions for copied or moved fields. FieldTypeOf supplies the kind that
 * DefaultFieldSize and FieldPrefixKey switch on; the prefix text is meant for NewFieldName. The
 * functions change none of their inputs and keep no state between calls, so the caller passes in
 * the names or fields already in use. The searches for a free name or choice are bounded and throw
 * when they run out.
 */
#include "app/reader/form_design.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <set>
#include <string>

#include "common/errors.h"
#include "engine/writing/pdf_form_editor.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

using pdfengine::PdfFieldType;
using pdfengine::PdfFormEditor;
using pdfengine::PdfFormField;
using pdfengine::PdfRect;

// A range test on the enum numbers, so the field tools must stay contiguous from FieldText (13) to
// FieldSignature (18); Link (19) falls outside.
bool IsFieldTool(MarkTool tool) {
    const int value = static_cast<int>(tool);
    return value >= static_cast<int>(MarkTool::FieldText) && value <= static_cast<int>(MarkTool::FieldSignature);
}

PdfFieldType FieldTypeOf(MarkTool tool) {
    switch (tool) {
        case MarkTool::FieldCheck:
            return PdfFieldType::CheckBox;
        case MarkTool::FieldRadio:
            return PdfFieldType::RadioButton;
        case MarkTool::FieldCombo:
            return PdfFieldType::ComboBox;
        case MarkTool::FieldList:
            return PdfFieldType::ListBox;
        case MarkTool::FieldSignature:
            return PdfFieldType::Signature;
        default:
            return PdfFieldType::Text;
    }
}

QSizeF DefaultFieldSize(PdfFieldType type) {
    switch (type) {
        case PdfFieldType::CheckBox:
        case PdfFieldType::RadioButton:
            return {14, 14};
        case PdfFieldType::ListBox:
            return {160, 70};
        case PdfFieldType::Signature:
            return {180, 50};
        default:
            return {180, 20};
    }
}

const char* FieldPrefixKey(PdfFieldType type) {
    switch (type) {
        case PdfFieldType::CheckBox:
            return "pdf.field.prefix.checkbox";
        case PdfFieldType::RadioButton:
            return "pdf.field.prefix.radiobutton";
        case PdfFieldType::ComboBox:
            return "pdf.field.prefix.combobox";
        case PdfFieldType::ListBox:
            return "pdf.field.prefix.listbox";
        case PdfFieldType::Signature:
            return "pdf.field.prefix.signature";
        default:
            return "pdf.field.prefix.text";
    }
}

// Gaps are filled first: with "Text1" and "Text3" taken, the prefix "Text" gives "Text2".
QString NewFieldName(const QString& prefix, const QSet<QString>& names) {
    for (int n = 1; n <= 10000; ++n) {
        QString name = prefix + QString::number(n);
        if (!names.contains(name)) return name;
    }
    throw InvalidOperationException("Every name proposed for a new field is taken.");
}

// "Total 12" loses " 12" and becomes "Total2", or "Total3" when that is taken. "2024" would lose
// everything, so it stays whole and becomes "20242".
QString CopyFieldName(const QString& name, const QSet<QString>& names) {
    static const QRegularExpression trailingNumber(QStringLiteral("\\s*\\d+$"));
    QString base = name;
    base.remove(trailingNumber);
    if (base.isEmpty()) base = name;
    for (int n = 2; n <= 10000; ++n) {
        QString candidate = base + QString::number(n);
        if (!names.contains(candidate)) return candidate;
    }
    throw InvalidOperationException("Every name proposed for the copy is taken.");
}

QString FreeRadioChoice(const std::vector<PdfFormField>& fields, const QString& group) {
    const std::string name = group.toStdString();
    std::set<std::string> used;
    // Buttons of one radio group share a field name, so matching on it collects the group's
    // values. Both sides of the later comparison go through ExportName, so differences it removes
    // cannot hide a clash.
    for (const auto& field : fields) {
        if (field.Name == name) used.insert(PdfFormEditor::ExportName(field.ExportValue));
    }
    for (int n = 1; n <= 1000; ++n) {
        QString candidate = Format("pdf.field.choice", n);
        if (!used.contains(PdfFormEditor::ExportName(candidate.toStdString()))) return candidate;
    }
    throw InvalidOperationException("Every value for a button of the radio group is taken.");
}

// PDF coordinates grow upwards, so "below" means a smaller Bottom. A field from 100 to 120 is
// copied to 72 to 92; one from 20 to 40 would end at -8, so it keeps its height and moves right
// instead.
PdfRect CopyFieldRect(const PdfRect& rect) {
    const double height = rect.Top - rect.Bottom;
    if (rect.Bottom - 8 - height >= 0) return {rect.Left, rect.Bottom - 8 - height, rect.Right, rect.Bottom - 8};
    return {rect.Right + 8, rect.Bottom, rect.Right + 8 + rect.Width(), rect.Top};
}

std::optional<QSizeF> TryParseSize(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\u00D7xX* ;]"));
    QStringList parts;
    // "180 x 20" splits into empty pieces around the blanks, which are dropped, so exactly two
    // numbers must remain.
    for (const QString& part : text.split(separators)) {
        if (!part.trimmed().isEmpty()) parts.append(part.trimmed());
    }
    if (parts.size() != 2) return std::nullopt;
    QLocale locale;
    // Group separators are refused so that "1,000" in an English locale fails instead of being
    // read as 1000.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    double values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        values[i] = locale.toDouble(parts[i], &ok);
        // The range is tested in the positive and then negated, so a NaN, which fails every
        // comparison, is rejected too.
        if (!ok || !(values[i] >= 4 && values[i] <= 2000)) return std::nullopt;
    }
    return QSizeF(values[0], values[1]);
}

// The field's current value is not copied into the spec. Options are copied only for choice
// fields, and the -1 font size is a marker, not a real size.
pdfengine::PdfFieldSpec KeepFieldSpec(const PdfFormField& field, const PdfRect& rect) {
    pdfengine::PdfFieldSpec spec;
    spec.Name = field.Name;
    spec.Type = field.Type;
    spec.Page = field.Page;
    spec.Rect = rect;
    spec.Tooltip = field.Tooltip;
    spec.Required = field.Required;
    spec.ReadOnly = field.ReadOnly;
    spec.Multiline = field.Multiline;
    if (field.IsChoice()) spec.Options = field.Options;
    spec.FontSize = -1;
    spec.ExportValue = field.ExportValue;
    return spec;
}

}  // namespace vantle::pdfvantle
