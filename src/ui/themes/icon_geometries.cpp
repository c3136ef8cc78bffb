#include "ui/themes/icon_geometries.h"

namespace vantle {

// The glyph table is added with the icon set; until then the token dictionary holds no icons.
std::span<const IconGeometryEntry> IconGeometries() {
    return {};
}

}  // namespace vantle
