#include "services/ai/faction_ai_manager.hpp"

#include "core/game_event_bus.hpp"
#include "core/post_event.hpp"
#include "core/game_events.hpp"
#include "core/service_registry.hpp"
#include "models/game_state.hpp"
#include "utils/app_logger.hpp"

#include <algorithm>

namespace th {

namespace {

/// A capital candidate: its city index and score.
struct CapitalCandidate {
    int cityIdx;
    long long score;
};

/// The city type's base of the capital score: small, medium, large, battlefield, pass; 0 otherwise.
int capitalTypeScore(int cityType) {
    static constexpr int scores[] = {600, 800, 1000, 400, 200};
    return cityType >= 0 && cityType < 5 ? scores[cityType] : 0;
}

/// Whether the faction owns a city whose simplified-Chinese name is `capital`.
bool holdsCapital(const GameState& state, int factionId, const std::string& capital) {
    for (const auto& [idx, cityState] : state.cityStates) {
        if (cityState.factionId != factionId) continue;
        const auto city = state.cities.find(idx);
        if (city != state.cities.end() && city->second.nameSimp == capital) return true;
    }
    return false;
}

void postCapitalRelocated(CapitalRelocatedEvent event) {
    try {
        if (!postIfBusRegistered(std::move(event))) logger().w("迁都事件未发布: 没有事件总线");
    } catch (...) {
        // The move stands; only the notice is lost.
        logger().w("迁都事件发布失败: " + describeError(std::current_exception()));
    }
}

}  // namespace

FactionAIManager::FactionAIManager(std::shared_ptr<GameState> gameState, std::shared_ptr<GameTimeService> timeService,
                                   std::shared_ptr<GameNotificationService> notificationService)
    : m_gameState(std::move(gameState)),
      m_timeService(std::move(timeService)),
      m_notificationService(std::move(notificationService)) {
    std::weak_ptr<bool> alive = m_alive;
    m_gameState->setOnWarDeclared([this, alive](int attackerId, int defenderId, int day) -> async::Task<void> {
        if (!alive.lock()) return async::ready();
        return handleWarDeclared(attackerId, defenderId, day);
    });
}

FactionAIManager::~FactionAIManager() = default;

async::Task<std::set<int>> FactionAIManager::onDailyUpdate(int /*day*/) { return async::ready(std::set<int>{}); }

void FactionAIManager::dispose() {
    pendingMarches.clear();
    m_gameState->setOnWarDeclared({});
}

async::Task<void> FactionAIManager::handleWarDeclared(int attackerId, int defenderId, int /*day*/) {
    // Looked up again: either side may have been destroyed since the declaration.
    if (!m_gameState->factions.contains(attackerId) || !m_gameState->factions.contains(defenderId))
        return async::ready();
    // Both sides are still in the game; their emergency turns come with the planners.
    return async::ready();
}

bool FactionAIManager::checkAndUpdateCapital(const Faction& faction, GameState& gameState) {
    // The record held by the game state is the truth: a caller's copy may predate an earlier move.
    const auto held = gameState.factions.find(faction.id);
    const Faction current = held != gameState.factions.end() ? held->second : faction;

    const bool hadCapital = !current.capital.empty();
    if (hadCapital && holdsCapital(gameState, current.id, current.capital)) return true;

    std::vector<CapitalCandidate> candidates;
    for (const CityState& cityState : gameState.getCitiesForFaction(current.id)) {
        const auto city = gameState.cities.find(cityState.cityIdx);
        if (city == gameState.cities.end()) continue;
        candidates.push_back({cityState.cityIdx, static_cast<long long>(capitalTypeScore(city->second.cityType)) +
                                                     cityState.productivity});
    }
    if (candidates.empty()) return false;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CapitalCandidate& a, const CapitalCandidate& b) { return a.score > b.score; });

    const int newCapitalIdx = candidates.front().cityIdx;
    if (!gameState.relocateCapital(current.id, newCapitalIdx).succeeded) return false;
    if (!hadCapital) return true;

    const std::string& newCapital = gameState.cities.at(newCapitalIdx).nameSimp;
    logger().i("🏛️ " + current.name + " 失去都城 " + current.capital + "，迁都至 " + newCapital);
    postCapitalRelocated(CapitalRelocatedEvent(current.name, current.capital, newCapital, "capital_lost"));
    return true;
}

}  // namespace th
