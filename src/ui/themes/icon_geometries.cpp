#include "ui/themes/icon_geometries.h"

namespace vantle {

namespace {

// Generated at build time from icon_glyphs.txt and the pinned glyph package (cmake/FolvaryIcons.cmake).
constexpr IconGeometryEntry kIconGeometries[] = {
#include "icon_paths.inc"
};

}  // namespace

std::span<const IconGeometryEntry> IconGeometries() {
    return kIconGeometries;
}

}  // namespace vantle
