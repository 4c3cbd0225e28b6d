// The destruction of a faction that lost its last city, and the end of the game it may bring.
#include <string>
#include <vector>

#include "core/battle_march_controller.hpp"
#include "core/march_battles.hpp"
#include "core/march_controller_state.hpp"
#include "events/game_event_bus.hpp"
#include "models/game_state.hpp"
#include "services/game_time_service.hpp"
#include "services/officer_evaluation_service.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

/// Loyalty of an officer taken by the conqueror: 30 plus a draw of 0..20.
constexpr int capturedLoyaltyBase = 30;
constexpr int capturedLoyaltySpread = 20;
/// Loyalty of an officer set free with nowhere to go.
constexpr int freedLoyalty = 50;

/// The capital of a faction for a recalled diplomat: the city bearing its capital's name, else the
/// faction's first city, else none.
std::optional<int> homeCityOf(const GameState& state, std::optional<int> factionId) {
    if (!factionId) return std::nullopt;
    if (auto f = state.factions.find(*factionId); f != state.factions.end() && !f->second.capital.empty()) {
        for (const auto& [idx, city] : state.cities)
            if (city.nameSimp == f->second.capital) return idx;
    }
    for (const auto& [idx, cityState] : state.cityStates)
        if (cityState.factionId == factionId) return idx;
    return std::nullopt;
}

}  // namespace

void MarchBattles::liberate(const OfficerState& captive, int factionId) {
    GameState& state = *m_shared.gameState;
    state.updateOfficerState(captive.copyWith({
        .factionId = factionId,
        .employmentStatus = OfficerEmploymentStatus::employed,
        .taskStatus = OfficerTaskStatus::standby,
        .army = clear,
        .cityIdx = homeCityOf(state, factionId),
        .targetCityIdx = clear,
        .marchPath = std::vector<int>{},
        .originalFactionId = clear,
        .capturedDay = clear,
        .lastRecruitAttemptDay = clear,
        .capturedFromFactionName = clear,
    }));
    if (auto f = state.factions.find(factionId); f != state.factions.end())
        state.updateFaction(f->second.copyWith({.officerCount = f->second.officerCount + 1}));
    logger().i("武将获救: " + std::to_string(captive.officerId) + " 回归势力 " + std::to_string(factionId));
}

void MarchBattles::handleFactionDestruction(const Faction& destroyedFaction, const Officer& conqueror,
                                            std::optional<int> conquerorFactionId) {
    // A copy: the caller's record may be the one this removes from the game state.
    const Faction faction = destroyedFaction;
    GameState& state = *m_shared.gameState;
    const int factionId = faction.id;
    const int today = m_shared.timeService->getCurrentDay();
    // One generator for the whole destruction, seeded from the controller's own (unseeded in the game).
    RandomSource random(static_cast<std::uint32_t>(m_shared.random.engine()()));
    logger().i("势力灭亡: " + faction.name + " (" + std::to_string(factionId) + ")");

    std::vector<int> relationKeys;
    for (const auto& [key, relation] : state.factionRelations)
        if (relation.factionAId == factionId || relation.factionBId == factionId) relationKeys.push_back(key);
    for (int key : relationKeys) state.factionRelations.erase(key);

    // The markers of marching officers go with them, so that no arrival brings a dispersed army back.
    std::shared_ptr<MarchMapWorld> world;
    if (auto game = m_shared.game.lock()) world = game->mapWorld();

    std::vector<int> officerIds;
    for (const auto& [id, officerState] : state.officerStates)
        if (officerState.factionId == factionId) officerIds.push_back(id);
    int escaped = 0;
    int captured = 0;
    for (int id : officerIds) {
        const Officer* record = m_shared.findOfficer(id);
        if (!record) continue;
        const Officer officer = *record;
        const OfficerState before = state.officerStates.at(id);
        const bool isLord = faction.name.find(officer.name) != std::string::npos;
        const double escapeChance = OfficerEvaluationService::calculateEscapeRate(officer, isLord);

        if (world) world->removeArmyComponent(id);
        m_shared.siegeRetreatOfficerIds.erase(id);
        m_shared.cleanupOfficerFromCity(id);

        // A prisoner of the destroyed faction whom his own faction has just freed goes home, employed:
        // neither escaped nor captured.
        if (before.employmentStatus == OfficerEmploymentStatus::captured && conquerorFactionId &&
            before.originalFactionId == conquerorFactionId) {
            liberate(before, *conquerorFactionId);
            continue;
        }
        if (random.nextDouble() >= escapeChance && conquerorFactionId) {
            const int captor = *conquerorFactionId;
            state.updateOfficerState(before.capturedBy({
                .captorFactionId = captor,
                .formerFactionId = factionId,
                .formerFactionName = faction.name,
                .day = today,
                // The officers of a fallen faction are taken with their loyalty shaken.
                .loyalty = capturedLoyaltyBase + random.nextInt(0, capturedLoyaltySpread),
                .route = OfficerState::NoRoute::emptyList,
            }));
            if (auto f = state.factions.find(captor); f != state.factions.end())
                state.updateFaction(f->second.copyWith({.officerCount = f->second.officerCount + 1}));
            if (m_shared.eventBus) m_shared.eventBus->fire(OfficerCapturedEvent(id, officer.name, factionId, captor));
            ++captured;
            continue;
        }
        if (!m_shared.officerArrivals ||
            !m_shared.officerArrivals->scheduleHistoricalAffiliation(officer, faction.name, today)) {
            // The name of a faction he was once taken from stays with him.
            state.updateOfficerState(before.setFree({.loyalty = freedLoyalty,
                                                     .keepCapturedFromFactionName = true,
                                                     .route = OfficerState::NoRoute::emptyList}));
        }
        ++escaped;
    }

    state.factions.erase(factionId);
    state.factionAIEnabled.erase(factionId);

    std::vector<std::string> postings;
    std::vector<int> recalled;
    for (const auto& [key, posting] : state.diplomatAssignments) {
        if (posting.fromFactionId != factionId && posting.toFactionId != factionId) continue;
        postings.push_back(key);
        if (posting.toFactionId == factionId && posting.fromFactionId != factionId)
            recalled.push_back(posting.officerId);
    }
    for (const std::string& key : postings) state.diplomatAssignments.erase(key);
    for (int id : recalled) {
        auto it = state.officerStates.find(id);
        if (it == state.officerStates.end() || it->second.taskStatus != OfficerTaskStatus::diplomacy) continue;
        const OfficerState diplomat = it->second;
        state.updateOfficerState(diplomat.copyWith({
            .taskStatus = OfficerTaskStatus::standby,
            .cityIdx = homeCityOf(state, diplomat.factionId),
            .targetCityIdx = clear,
            .marchPath = clear,
        }));
    }

    std::string conquerorName = conqueror.name;
    if (conquerorFactionId) {
        if (auto f = state.factions.find(*conquerorFactionId); f != state.factions.end())
            conquerorName = f->second.name;
    }
    if (m_shared.eventBus)
        m_shared.eventBus->fire(FactionDestroyedEvent(factionId, faction.name, conquerorFactionId.value_or(-1),
                                                      conquerorName, escaped, captured));

    if (factionId == state.selectedFactionId) {
        if (m_controller.onPlayerFactionDestroyed) m_controller.onPlayerFactionDestroyed(faction, conqueror);
        return;
    }
    if (state.factions.size() == 1 && state.factions.contains(state.selectedFactionId) && m_controller.onVictory)
        m_controller.onVictory();
}

}  // namespace th
