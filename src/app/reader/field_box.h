// The outline the page draws over one form field, in page view coordinates (DIP, origin at the top-left of
// the displayed page, zoom and view rotation applied), with where its label goes: inside a box wide enough
// to hold it, else to its right.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <algorithm>

namespace vantle::pdfvantle {

struct FieldBox {
    Q_GADGET
    QML_VALUE_TYPE(fieldBox)
    Q_PROPERTY(double left MEMBER Left)
    Q_PROPERTY(double top MEMBER Top)
    Q_PROPERTY(double width MEMBER Width)
    Q_PROPERTY(double height MEMBER Height)
    Q_PROPERTY(bool required MEMBER Required)
    Q_PROPERTY(bool readOnly MEMBER ReadOnly)
    Q_PROPERTY(QString label MEMBER Label)
    Q_PROPERTY(bool designing MEMBER Designing)
    Q_PROPERTY(bool hasLabel READ HasLabel)
    Q_PROPERTY(bool labelInside READ LabelInside)
    Q_PROPERTY(double labelSize READ LabelSize)
    Q_PROPERTY(double labelLeft READ LabelLeft)
    Q_PROPERTY(double labelTop READ LabelTop)
    Q_PROPERTY(double labelWidth READ LabelWidth)

public:
    // The narrowest box that holds its label inside.
    static constexpr double LabelInsideWidth = 48;
    // The label of a narrow box, beside it.
    static constexpr double OutsideLabelSize = 11;
    static constexpr double OutsideLabelWidth = 160;

    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool Required = false;
    bool ReadOnly = false;
    QString Label;
    bool Designing = false;

    bool operator==(const FieldBox&) const = default;

    bool HasLabel() const { return !Label.isEmpty(); }
    bool LabelInside() const { return Width >= LabelInsideWidth; }
    double LabelSize() const { return LabelInside() ? std::clamp(Height * 0.55, 8.0, 12.0) : OutsideLabelSize; }
    double LabelLeft() const { return LabelInside() ? 4 : Width + 4; }
    // Centred on the box's height by the label's line height.
    double LabelTop() const { return std::max((Height - LabelSize() * 1.35) / 2, 0.0); }
    double LabelWidth() const { return LabelInside() ? std::max(Width - 8, 0.0) : OutsideLabelWidth; }
};

}  // namespace vantle::pdfvantle
