// The frame the page view draws around the selected mark, field or content object, in page view coordinates
// (DIP, origin at the top-left of the displayed page, y down). A resizable frame has a handle at each corner.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <cmath>
#include <string>

#include "common/json.h"

namespace vantle::pdfvantle {

struct MarkFrame {
    Q_GADGET
    QML_VALUE_TYPE(markFrame)
    Q_PROPERTY(double left MEMBER Left)
    Q_PROPERTY(double top MEMBER Top)
    Q_PROPERTY(double width MEMBER Width)
    Q_PROPERTY(double height MEMBER Height)
    Q_PROPERTY(bool resizable MEMBER Resizable)
    Q_PROPERTY(double right READ Right)
    Q_PROPERTY(double bottom READ Bottom)

public:
    // How far from a corner's centre a point still takes its handle, on each axis.
    static constexpr double HandleReach = 10.0;

    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool Resizable = false;

    double Right() const { return Left + Width; }
    double Bottom() const { return Top + Height; }

    bool operator==(const MarkFrame&) const = default;

    // The corner handle under the point: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, the first
    // that reaches; -1 for none or a frame without handles.
    int HandleAt(double x, double y) const {
        if (!Resizable) return -1;
        const double corners[4][2] = {{Left, Top}, {Right(), Top}, {Right(), Bottom()}, {Left, Bottom()}};
        for (int i = 0; i < 4; ++i) {
            if (std::abs(x - corners[i][0]) <= HandleReach && std::abs(y - corners[i][1]) <= HandleReach) return i;
        }
        return -1;
    }

    // The point lies in the frame grown by slack on every side, edges included.
    bool Contains(double x, double y, double slack) const {
        return x >= Left - slack && x <= Right() + slack && y >= Top - slack && y <= Bottom() + slack;
    }

    std::string ToString() const {
        return "MarkFrame { Left = " + FormatJsonNumber(Left) + ", Top = " + FormatJsonNumber(Top) +
               ", Width = " + FormatJsonNumber(Width) + ", Height = " + FormatJsonNumber(Height) +
               ", Resizable = " + (Resizable ? "True" : "False") + ", Right = " + FormatJsonNumber(Right()) +
               ", Bottom = " + FormatJsonNumber(Bottom()) + " }";
    }
};

}  // namespace vantle::pdfvantle
