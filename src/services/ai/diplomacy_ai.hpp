#pragma once

#include "async/scope.hpp"
#include "async/task.hpp"
#include "models/ai_logger.hpp"
#include "models/ai_tuning.hpp"
#include "models/faction.hpp"
#include "services/ai/ai_planners.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/ai/faction_ranking.hpp"
#include "utils/random.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace th {

class GameState;
struct GameEvent;

/// The computer opponent's diplomacy: one planner for every faction of a running game. A turn ranks the
/// neighbours, posts a diplomat, and may declare war, ask a third faction to join a war and propose peace.
/// Where the player's faction is concerned it asks the player through bus events and waits on timers of
/// the game's scope; a late, repeated or orphaned answer is harmless. Its memories are not saved.
class DiplomacyAI : public DiplomacyPlanner {
public:
    /// The player's answer to a request, as the planner sees it once the wait is over.
    enum class Reply { yes, no, timedOut, gone };

    /// Waits for the player's answer when the computer plays the player's faction (or every faction).
    static constexpr std::int64_t hostedWarPeaceWaitMs = 10'000;
    static constexpr std::int64_t hostedJointWarWaitMs = 15'000;
    /// Otherwise the planner waits a year of wall-clock time, that is until the player answers.
    static constexpr std::int64_t playerWaitMs = 31'536'000'000;

    /// The context's scope owns the timers of the waits for the player and its bus carries the requests;
    /// `random` serves the skip draw only.
    DiplomacyAI(AIPlannerContext context, const AILogger& logger, RandomSource random = RandomSource());
    ~DiplomacyAI() override;
    DiplomacyAI(const DiplomacyAI&) = delete;
    DiplomacyAI& operator=(const DiplomacyAI&) = delete;

    /// One diplomacy turn of the faction; an emergency turn (right after a declaration of war) posts no diplomat.
    async::Task<void> makeDecisions(Faction faction, AIDifficulty difficulty, AIPersonality personality, int day,
                                    bool isEmergency = false) override;
    /// Forgets cooldowns, pending requests, dispatch memory and expansion tracking; peace treaties stay.
    void clearCache() override;

    // ---- War (turn step) ----
    async::Task<void> considerDeclareWar(Faction faction, AIDifficultyConfig difficulty, AIPersonalityConfig personality,
                                         int day);
    static std::string makeWarRequestKey(int a, int b);
    void setWarRequestCooldown(int a, int b, int day);
    bool isWarRequestOnCooldown(int a, int b, int day) const;
    bool isPostPeaceWarOnCooldown(int a, int b, int day) const;

    // ---- Measures and scores ----
    int getFactionCityCount(int factionId) const;
    /// Reserves plus the troops of every army of the faction's officers.
    std::int64_t getFactionTotalTroops(const Faction& faction) const;
    /// Some city of a has a road to a city of b; no when either owns no city.
    bool areFactionsAdjacent(int a, int b) const;
    double evaluateWarDesirability(const Faction& evaluator, const Faction& target, const AIDifficultyConfig& difficulty,
                                   const AIPersonalityConfig& personality) override;
    static double calculateRelationWarScore(int relationValue);
    double calculateWorstNeighborBonus(const Faction& evaluator, const Faction& target) const;
    double calculateIneffectiveWarBonus(const Faction& evaluator) const;
    double calculateEnvironmentThreatPenalty(const Faction& evaluator, int targetId) const;
    double calculateWeaknessPenalty(const Faction& evaluator) const;
    double evaluatePeaceDesirability(const Faction& evaluator, const Faction& other) override;

    // ---- Neighbours and expansion ----
    double calculateFactionPower(const Faction& faction) const;
    /// Adjacent factions with cities, strongest first, each in its tier.
    std::vector<FactionRanking> rankAdjacentFactions(const Faction& faction) const;
    void updateExpansionTracking(const Faction& faction, int day);
    /// 1.0, 0.9, 0.75 or 0.6 by the days since the faction last reached a new peak of cities.
    double getExpansionPressureDiscount(const Faction& faction, int day) const;

    // ---- Peace (turn step) ----
    async::Task<void> considerMakePeace(Faction faction, int day);
    static std::string makePeaceRequestKey(int a, int b);
    void setPeaceRequestCooldown(int a, int b, int day);
    bool isPeaceRequestOnCooldown(int a, int b, int day) const;
    static std::string makePeaceTreatyKey(int a, int b);
    void setRecentPeaceTreaty(int a, int b, int day);

    // ---- Joint war (turn step) ----
    async::Task<void> considerRequestJointWar(Faction faction, AIPersonalityConfig personality, int day);
    double evaluateJointWarDesirability(const Faction& requester, const Faction& enemy,
                                        const AIPersonalityConfig& personality) const;
    double evaluateJointWarWillingness(const Faction& partner, const Faction& requester, const Faction& enemy) const;
    static std::string makeJointWarRequestKey(int a, int b, int c);
    void setJointWarRequestCooldown(int a, int b, int c, int day);
    bool isJointWarRequestOnCooldown(int a, int b, int c, int day) const;

    // ---- Diplomats (turn step) ----
    void manageDiplomatAssignments(const Faction& faction, const std::vector<FactionRanking>& rankings,
                                   const AIPersonalityConfig& personality, int day);
    /// Employed officers / 3, at most 3.
    static int diplomatLimit(int employedOfficers);

    // ---- Memories (read by tests and the scheduler) ----
    std::map<std::string, int> warRequestCooldowns;
    std::map<std::string, int> peaceRequestCooldowns;
    std::map<std::string, int> recentPeaceTreaties;
    std::set<std::string> pendingPeaceRequests;
    std::map<std::string, int> jointWarRequestCooldowns;
    std::set<std::string> pendingJointWarRequests;
    std::map<std::string, int> dispatchMemory;
    std::map<int, int> lastExpansionDay;
    std::map<int, int> peakCityCount;
    int currentDay = 0;

private:
    /// Fires the request built around the reply callback and waits, on a timer of the game's scope, for
    /// the first answer; `gone` when the game or the planner ended meanwhile.
    async::Task<Reply> askPlayer(std::function<std::shared_ptr<const GameEvent>(std::function<void(bool)>)> makeEvent,
                                 std::int64_t waitMs);
    /// How long to wait for the player: `hostedMs` when the computer answers for the player, else a year.
    std::int64_t playerWaitTime(std::int64_t hostedMs) const;
    /// The faction's record as the game state holds it now, or none when it was destroyed.
    std::optional<Faction> liveFaction(int factionId) const;
    /// Factions other than `faction` whose relation with it is at war, in faction order.
    std::vector<Faction> enemiesOf(int factionId) const;
    int countFactionsWithCities() const;

    void concludePeace(int a, int b, int day, const std::string& reason);
    /// The unawaited exchange of a proposal to the player's faction: handles the answer whenever it comes.
    async::Task<void> awaitPlayerPeaceAnswer(Faction proposer, Faction player, int day, double desirability);
    /// `personality` recomputes the requester's desirability when the player's authorisation times out.
    async::Task<void> sendJointWarRequest(Faction requester, Faction partner, Faction enemy, int day,
                                          double desirability, AIPersonalityConfig personality);
    void handleJointWarResponse(int requesterId, int partnerId, int enemyId, bool accepted, int day,
                                const std::string& key);

    AIPlannerContext m_context;
    std::shared_ptr<GameState> m_gameState;
    const AILogger& m_logger;
    std::shared_ptr<async::Scope> m_scope;
    RandomSource m_random;
    // Lets a wait that outlives the planner find it gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
