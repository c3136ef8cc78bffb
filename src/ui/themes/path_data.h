// The path-data text of the icon set: absolute M, L, H, V, C, S, A and Z commands over decimal numbers
// separated by commas or spaces (SVG path syntax), in a 24 by 24 design box.
#pragma once

#include <QPainterPath>
#include <optional>
#include <string>
#include <string_view>

namespace vantle {

// Builds the path, filled with the nonzero rule; every sub-path is filled as a closed shape. Gives nothing,
// with the reason in `error`, for text that does not parse or uses another command.
std::optional<QPainterPath> ParsePathData(std::string_view data, std::string* error = nullptr);

}  // namespace vantle
