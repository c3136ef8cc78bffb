// The "Icon." geometries of the design tokens: vector path data in a 24 by 24 box, the same under every
// theme.
#pragma once

#include <span>

namespace vantle {

struct IconGeometryEntry {
    const char* Key;       // "Icon.Save"
    const char* PathData;  // SVG path data
};

// In the order the token dictionary holds them, after the root table.
std::span<const IconGeometryEntry> IconGeometries();

}  // namespace vantle
