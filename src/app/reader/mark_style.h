// How marks look on the page view: colours of the engine's 32-bit ARGB values as the view paints them.
#pragma once

#include <QColor>
#include <cstdint>

namespace vantle::pdfvantle {

class MarkStyle {
public:
    // The solid colour of an ARGB value (its alpha byte kept); painted at full opacity.
    static QColor Brush(std::uint32_t argb) { return QColor::fromRgba(argb); }
};

}  // namespace vantle::pdfvantle
