#pragma once

// The planners that the faction AI manager calls, as the manager sees them. Each planner of the computer
// opponent derives from its interface here; the manager owns one instance of each for all factions.
// Until a planner exists the manager runs an empty one (a turn that changes nothing).

#include <memory>
#include <set>
#include <vector>

#include "async/task.hpp"
#include "models/ai_tuning.hpp"
#include "models/enums.hpp"
#include "models/faction.hpp"
#include "services/ai/pending_march.hpp"

namespace th {

class GameState;
class AILogger;
struct Army;
struct Officer;
struct OfficerState;

/// The monthly production, conscription and upkeep of one faction.
class EconomyPlanner {
public:
    virtual ~EconomyPlanner() = default;
    /// Settles the faction's month; completes without waiting on anything.
    virtual async::Task<void> processMonthlyProduction(Faction faction, AIDifficulty difficulty) = 0;
};

/// Civil-officer assignment of a computer-run faction, every third day.
class InternalAffairsPlanner {
public:
    virtual ~InternalAffairsPlanner() = default;
    virtual async::Task<void> makeDecisions(Faction faction, AIDifficulty difficulty, AIPersonality personality,
                                            int day) = 0;
};

/// Hiring of free and captured officers of a computer-run faction, every seventh day.
class PersonnelPlanner {
public:
    virtual ~PersonnelPlanner() = default;
    /// The ids of the captives whose recruitment failed on a draw this turn.
    virtual async::Task<std::vector<int>> makeDecisions(Faction faction, AIDifficulty difficulty, int day) = 0;
};

/// Wars, peace, joint wars and diplomats of a computer-run faction.
class DiplomacyPlanner {
public:
    virtual ~DiplomacyPlanner() = default;
    /// One turn; `isEmergency` for the turn right after a declaration of war.
    virtual async::Task<void> makeDecisions(Faction faction, AIDifficulty difficulty, AIPersonality personality,
                                            int day, bool isEmergency) = 0;
    /// Forgets the planner's memories of the game (cooldowns, pending requests, dispatches).
    virtual void clearCache() = 0;
    /// How much `faction` wants war on `target` under the given tuning rows.
    virtual double evaluateWarDesirability(const Faction& faction, const Faction& target,
                                           const AIDifficultyConfig& difficulty,
                                           const AIPersonalityConfig& personality) = 0;
    /// How much `faction` wants peace with `other`.
    virtual double evaluatePeaceDesirability(const Faction& faction, const Faction& other) = 0;
};

/// The military turn of a computer-run faction; it queues march orders into the manager's list.
class MilitaryPlanner {
public:
    virtual ~MilitaryPlanner() = default;
    virtual async::Task<void> makeDecisions(Faction faction, AIDifficulty difficulty, int day) = 0;
    /// Cities whose markers the turns changed; the manager clears it before each daily military step.
    virtual std::set<int>& touchedCityIdxs() = 0;
    /// A standby officer takes an army at the capital, paid from the faction's reserves.
    virtual bool onExpeditionFromStandby(const Army& army, int capitalCityIdx, const Faction& faction,
                                         const Officer& officer, const OfficerState& officerState) = 0;
};

/// The planners of one manager. A slot left empty gets the manager's default for it.
struct AIPlanners {
    std::unique_ptr<EconomyPlanner> economy;
    std::unique_ptr<InternalAffairsPlanner> internalAffairs;
    std::unique_ptr<DiplomacyPlanner> diplomacy;
    std::unique_ptr<MilitaryPlanner> military;
    std::unique_ptr<PersonnelPlanner> personnel;
};

/// The planners that are not part of the game yet: every turn completes at once and changes nothing.
class EmptyInternalAffairsPlanner : public InternalAffairsPlanner {
public:
    async::Task<void> makeDecisions(Faction, AIDifficulty, AIPersonality, int) override { return async::ready(); }
};

class EmptyPersonnelPlanner : public PersonnelPlanner {
public:
    async::Task<std::vector<int>> makeDecisions(Faction, AIDifficulty, int) override {
        return async::ready(std::vector<int>{});
    }
};

class EmptyDiplomacyPlanner : public DiplomacyPlanner {
public:
    async::Task<void> makeDecisions(Faction, AIDifficulty, AIPersonality, int, bool) override {
        return async::ready();
    }
    void clearCache() override {}
    double evaluateWarDesirability(const Faction&, const Faction&, const AIDifficultyConfig&,
                                   const AIPersonalityConfig&) override {
        return 0;
    }
    double evaluatePeaceDesirability(const Faction&, const Faction&) override { return 0; }
};

class EmptyMilitaryPlanner : public MilitaryPlanner {
public:
    async::Task<void> makeDecisions(Faction, AIDifficulty, int) override { return async::ready(); }
    std::set<int>& touchedCityIdxs() override { return m_touched; }
    bool onExpeditionFromStandby(const Army&, int, const Faction&, const Officer&, const OfficerState&) override {
        return false;
    }

private:
    std::set<int> m_touched;
};

}  // namespace th
