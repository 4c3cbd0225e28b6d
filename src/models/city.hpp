#pragma once

#include "utils/json_read.hpp"

#include <optional>
#include <string>
#include <vector>

namespace th {

/// The static description of a city on the map, read from the asset pack; never saved.
struct City {
    int idx = 0;
    std::string nameSimp;
    std::string nameTrad;  ///< the simplified name when the data gives none
    std::optional<std::string> nameJa;
    int x = 0;  ///< map grid position
    int y = 0;
    int productionMax = 0;
    double troopsMax = 0;
    int cityType = 0;  ///< 0 small, 1 medium, 2 large, 3 battlefield, 4 pass
    std::string cityTypeName;
    std::vector<int> links;  ///< neighbouring city indices

    /// The name for the current locale.
    std::string displayName() const;

    /// Reads an element of "cities.json"; `links` is the "|"-separated text of indices.
    static City fromJson(const Json& j);
    /// The form fromJson reads; `name_ja` only when present, `troops_max` as a real.
    Json toJson() const;
    /// Log form.
    std::string debugString() const;

    bool operator==(const City&) const = default;
};

}  // namespace th
