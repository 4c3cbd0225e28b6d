/*
 * Maps stored names to the names shown in the current locale, and city type numbers to labels.
 */
#include "models/shown_names.hpp"

#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"

namespace th {

std::string shownName(const GameState& state, const std::string& storedName) {
    // An empty name returns at once. Otherwise the first match wins, so a name borne by both a
    // faction and an officer shows as the faction's.
    if (storedName.empty()) return storedName;
    for (const auto& [id, f] : state.factions)
        if (f.name == storedName) return f.displayName();
    for (const auto& [id, o] : state.officers)
        if (o.name == storedName) return o.displayName();
    for (const auto& [idx, c] : state.cities)
        if (c.nameSimp == storedName) return c.displayName();
    return storedName;
}

std::string cityTypeLabel(const City& city) {
    const auto& types = t().city.type;
    // Types 0 to 4 have translated labels; any other value falls back to the city's stored type
    // name.
    switch (city.cityType) {
        case 0: return std::string(types.cityType0);
        case 1: return std::string(types.cityType1);
        case 2: return std::string(types.cityType2);
        case 3: return std::string(types.cityType3);
        case 4: return std::string(types.cityType4);
        default: return city.cityTypeName;
    }
}

}  // namespace th
