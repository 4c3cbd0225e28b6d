#pragma once

#include <optional>
#include <string>

namespace th {

/// Picks the name to show in the current locale: Japanese shows `nameJa`, else `nameTrad`, else `name`;
/// traditional Chinese and English show `nameTrad`, else `name`; simplified Chinese always `name`.
/// An absent or empty alternative counts as missing (a text of blanks counts as present).
std::string localizedName(const std::string& name, const std::optional<std::string>& nameTrad = std::nullopt,
                          const std::optional<std::string>& nameJa = std::nullopt);

}  // namespace th
