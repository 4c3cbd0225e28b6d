#pragma once

#include "models/diplomat_assignment.hpp"
#include "models/faction.hpp"
#include "utils/random.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace th {

class GameState;

/// What one diplomat's work came to in a run of the upkeep.
struct DiplomatWorkResult {
    int points = 0;                  ///< relation points bought
    bool insufficientFunds = false;  ///< the sender could not pay even one point (or the upkeep)
    int cost = 0;                    ///< what was paid, or what was asked when it could not be paid
    bool paid = false;

    bool operator==(const DiplomatWorkResult&) const = default;
};

/// Keeps relations between factions moving every 30 days (diplomats' work, drift between neighbours,
/// rivalry when few factions are left) and turns relation and war changes into player messages.
/// Owns the game state's relation-changed and war-state callbacks from construction to dispose.
class DiplomacyManager {
public:
    /// Makes the generator of one draw or one diplomat's work; unseeded in the program, seeded in tests.
    using RandomFactory = std::function<RandomSource()>;

    /// Days between two runs of the relation changes.
    static constexpr int upkeepInterval = 30;

    explicit DiplomacyManager(std::shared_ptr<GameState> gameState, RandomFactory randomFactory = {});
    ~DiplomacyManager();
    DiplomacyManager(const DiplomacyManager&) = delete;
    DiplomacyManager& operator=(const DiplomacyManager&) = delete;

    /// Counts one game day; every 30th runs the relation changes. `day` is the game day, the day a war that
    /// drift begins starts on (the running clock's day when not given). Never throws.
    void onDailyUpdate(std::optional<int> day = std::nullopt);
    /// Clears the game state's two relation callbacks.
    void dispose();

    /// Daily updates counted since construction.
    int dayCount() const { return m_dayCount; }

    /// Gold per relation point bought by a diplomat of this politics between these two factions, each
    /// with the number of cities it holds now.
    static int calculateCostPerPoint(int politics, const Faction& sender, int senderCities, const Faction& target,
                                     int targetCities);
    /// Gold per run for a diplomat who only keeps a relation at the cap.
    static int calculateMaintenanceCost(int politics);
    /// The most a run of diplomats may lift a relation to, by the number of factions with cities.
    static int relationCap(int factionsWithCities);

private:
    void runRelationChanges();
    void processPair(const Faction& a, const Faction& b, int factionsWithCities);
    DiplomatWorkResult processDiplomatImprovement(const DiplomatAssignment& assignment, int senderId, int value,
                                                  int factionsWithCities);
    bool areFactionsAdjacent(int a, int b) const;
    int calculateRelationDeterioration(const Faction& a, const Faction& b, int value);
    void notifyInsufficientFunds(int senderId, int targetId, int cost) const;
    void notifyDiplomacyCost(int senderId, int cost, const std::string& diplomatName,
                             const std::string& targetName) const;
    void handleRelationChanged(int a, int b, int delta, const std::string& reason);
    void handleWarStateChanged(int a, int b, bool isAtWar, const std::string& reason);
    RandomSource newRandom() const;
    /// Moves a relation; on a known day a war that this begins starts as a declared one.
    void adjustRelation(int a, int b, int delta, const std::string& reason);
    /// The game day of the running upkeep; none when neither the caller nor a clock gave one.
    std::optional<int> m_today;

    std::shared_ptr<GameState> m_gameState;
    RandomFactory m_randomFactory;
    int m_dayCount = 0;
    int m_updateCount = 0;
    bool m_startLogged = false;
    int m_levelChangesReported = 0;
    // Lets the callbacks left in the game state find this manager gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
