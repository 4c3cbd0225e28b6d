#pragma once

#include <string_view>

#include "utils/json_read.hpp"

namespace th {

/// Throws std::runtime_error when the JSON text nests arrays and objects deeper than `maxDepth` (the
/// document's own object or array is level 1). Only brackets outside strings count; the text is not
/// otherwise checked. Copying, comparing and writing a parsed document recurse once per level, so a
/// reader refuses what its format never needs before parsing it.
void checkJsonDepth(std::string_view text, int maxDepth);

/// Parses JSON text nested at most `maxDepth` levels; throws std::runtime_error for a deeper text and
/// nlohmann's parse error for invalid JSON.
Json parseJsonWithin(std::string_view text, int maxDepth);

}  // namespace th
