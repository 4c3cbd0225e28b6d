/*
 * Applies march rules to a shared game state: taking an officer out of every city's list, finding
 * a faction's city nearest to a map point, and checking a computer march request. The checks only
 * read the state; the route comes from a function the caller passes in.
 */
#include "services/march_service.hpp"

#include "models/game_state.hpp"
#include "utils/app_logger.hpp"

namespace th {

MarchService::MarchService(std::shared_ptr<GameState> gameState) : m_gameState(std::move(gameState)) {}

void MarchService::cleanupOfficerFromCity(int officerId) { m_gameState->removeOfficerFromAllCities(officerId); }

std::optional<int> MarchService::findNearestFriendlyCity(std::optional<int> factionId, double x, double y) const {
    // No faction means no own city.
    if (!factionId) return std::nullopt;
    const GameState& state = *m_gameState;
    std::optional<int> best;
    double bestDistance = 0;
    for (const auto& [cityIdx, cityState] : state.cityStates) {
        if (cityState.factionId != factionId) continue;
        auto city = state.cities.find(cityIdx);
        // City states without a static city record are skipped.
        if (city == state.cities.end()) continue;
        const double dx = static_cast<double>(city->second.x) - x;
        const double dy = static_cast<double>(city->second.y) - y;
        // The squared distance orders cities the same way as the distance; strict less keeps the
        // first of equally near ones in the map's order.
        const double distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = cityIdx;
            bestDistance = distance;
        }
    }
    return best;
}

MarchRequestResult MarchService::validateAIMarchRequest(const RouteFunction& findRoute, int fromCityIdx,
                                                        const Officer& officer, const OfficerState& officerState,
                                                        int targetCityIdx) const {
    const GameState& state = *m_gameState;
    auto refuse = [](std::string reason) { return MarchRequestResult{false, std::move(reason), {}}; };

    if (!officerState.army) return refuse(officer.name + " 没有军队");
    if (!state.cities.count(fromCityIdx) || !state.cities.count(targetCityIdx)) return refuse("城池不存在");
    if (fromCityIdx == targetCityIdx) return refuse("目的城市与出发城市相同");

    // An officer with no faction marches for the selected faction.
    const int factionId = officerState.factionId.value_or(state.selectedFactionId);
    auto target = state.cityStates.find(targetCityIdx);
    // An empty target, one of the marching faction, or one of a faction at war with it passes this
    // check.
    if (target != state.cityStates.end() && target->second.factionId) {
        const int owner = *target->second.factionId;
        if (owner != factionId && !state.isAtWar(factionId, owner)) {
            auto ownerFaction = state.factions.find(owner);
            const std::string ownerName = ownerFaction != state.factions.end() ? ownerFaction->second.name : "无";
            return refuse("目标城池" + state.cities.at(targetCityIdx).nameSimp + "(" + ownerName + ")与" +
                          officer.name + "所属势力未交战");
        }
    }

    // A missing route function counts as no route; a route of fewer than two cities has no leg to
    // march.
    std::optional<std::vector<int>> route = findRoute ? findRoute(fromCityIdx, targetCityIdx, factionId) : std::nullopt;
    if (!route || route->size() < 2) {
        logger().w("AI行军路径查找失败: " + officer.name + " " + std::to_string(fromCityIdx) + " -> " +
                   std::to_string(targetCityIdx));
        return refuse("无法找到有效路径");
    }
    // A permitted request carries an empty reason and the route.
    return MarchRequestResult{true, "", std::move(*route)};
}

}  // namespace th
