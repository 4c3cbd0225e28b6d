#pragma once

#include "async/task.hpp"
#include "models/ai_logger.hpp"
#include "models/ai_tuning.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/faction.hpp"
#include "services/ai/ai_planners.hpp"
#include "utils/random.hpp"

#include <memory>
#include <set>
#include <vector>

namespace th {

class GameState;

/// One city that wants a civil officer, with its priority for this turn.
struct CityPriorityInfo {
    int cityIdx = 0;
    City city;
    CityState state;
    double priority = 0;
    bool frontline = false;
};

/// The development ratios of a city, each a real (production, rise, disaster defence, troops).
struct CityDevelopment {
    double production = 1;
    double rise = 0;
    double disaster = 0;
    double troops = 1;

    static CityDevelopment of(const City& city, const CityState& state);
    double overall() const { return (production + rise + disaster + troops) / 4; }
    bool fullyDeveloped() const { return production >= 0.9 && rise >= 0.9 && disaster >= 0.9 && troops >= 0.9; }
};

/// The computer's internal affairs: posts standby officers of good politics as civil officers to the
/// cities that most need development, moves them on from well-developed cities and calls them home
/// from cities that are finished or lost. It changes officer states only and keeps no memory.
class InternalAffairsAI : public InternalAffairsPlanner {
public:
    /// `random` serves the skip draw only.
    InternalAffairsAI(std::shared_ptr<GameState> gameState, const AILogger& logger, RandomSource random = RandomSource());

    /// One turn of the faction.
    async::Task<void> makeDecisions(Faction faction, AIDifficulty difficulty, AIPersonality personality,
                                    int day) override;

    /// 0 (sound) to 3 (deep crisis) from the mean growth, the funds and the share of shrinking cities.
    int assessEconomicCrisis(const Faction& faction) const;
    /// Employed standby officers fit for civil work, in officer order.
    std::vector<int> getCivilOfficerCandidates(const Faction& faction, bool inCrisis) const;
    /// The faction's cities with a road to a city of another faction.
    std::set<int> identifyFrontlineCities(int factionId) const;
    /// Cities without a civil officer that are not fully developed, highest priority first.
    std::vector<CityPriorityInfo> getCitiesNeedingCivilOfficers(const Faction& faction,
                                                                const AIPersonalityConfig& personality,
                                                                int crisisLevel) const;
    void assignCivilOfficers(const Faction& faction, const AIPersonalityConfig& personality, int crisisLevel,
                             bool inCrisis);
    void reassignCivilOfficers(const Faction& faction, const AIPersonalityConfig& personality, int crisisLevel);

private:
    /// Where a recalled civil officer goes: his faction's capital if it still holds it, else its first city.
    std::optional<int> homeCity(const Faction& faction) const;

    std::shared_ptr<GameState> m_gameState;
    const AILogger& m_logger;
    RandomSource m_random;
};

}  // namespace th
