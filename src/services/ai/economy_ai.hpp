#pragma once

#include <memory>
#include <utility>

#include "services/ai/ai_planners.hpp"

namespace th {

struct City;

/// Conscription region of a city, from its grid position.
enum class MapRegion { north = 0, southwest = 1, southeast = 2 };

/// The monthly production, conscription and upkeep of a faction: income and conscripts from every
/// city, then the upkeep of employed officers and of the troops held before this month's conscripts.
class EconomyAI : public EconomyPlanner {
public:
    explicit EconomyAI(std::shared_ptr<GameState> gameState);

    /// Writes the faction's new funds and reserves; the record written is the one the game state holds at
    /// that moment, so nothing an earlier step stored since the caller read `faction` is lost.
    async::Task<void> processMonthlyProduction(Faction faction, AIDifficulty difficulty) override;

    static MapRegion regionOf(const City& city);
    /// (cavalry share, archer share); spearmen take the rest.
    static std::pair<double, double> regionRatios(MapRegion region);

private:
    std::shared_ptr<GameState> m_gameState;
};

}  // namespace th
