// The reader's tools: what a press on a page does. Select is the neutral tool; Signature is the tool while a
// stamp, a picture or a saved hand signature waits to be placed. The member names are the tags of the ribbon's
// tool toggles.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <optional>

namespace vantle::pdfvantle {

namespace MarkToolNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(MarkTool)
enum class MarkTool {
    Select = 0,
    Text = 1,
    Note = 2,
    Highlight = 3,
    Underline = 4,
    StrikeOut = 5,
    Pen = 6,
    Rectangle = 7,
    Ellipse = 8,
    Line = 9,
    Arrow = 10,
    Signature = 11,
    Redact = 12,
    FieldText = 13,
    FieldCheck = 14,
    FieldRadio = 15,
    FieldCombo = 16,
    FieldList = 17,
    FieldSignature = 18,
    Link = 19,
};
Q_ENUM_NS(MarkTool)
}  // namespace MarkToolNs
using MarkToolNs::MarkTool;

// The tool a text names: a member name (letter case counts) or a member's number; none for anything else.
std::optional<MarkTool> ParseMarkTool(const QString& text);

}  // namespace vantle::pdfvantle
