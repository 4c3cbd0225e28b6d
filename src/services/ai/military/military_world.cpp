// The world of a military turn: the record look-ups and the four order writers through which most phases
// queue their marches.
#include "services/ai/military/military_world.hpp"

#include "models/game_state.hpp"

#include <stdexcept>
#include <string>

namespace th {

// The game state pointer is moved in and shared. Every look-up below dereferences it without a
// null check, so the world must be given a state.
MilitaryWorld::MilitaryWorld(std::shared_ptr<GameState> gameState, PendingMarchQueue& pendingMarches)
    : m_gameState(std::move(gameState)), m_pendingMarches(pendingMarches) {}

// ---- Order writers ----

bool MilitaryWorld::mayOrder(int officerId, const OfficerState& officerState) const {
    // One queued order per officer, whichever faction's turn queued it.
    if (m_pendingMarches.hasOrderFor(officerId)) return false;
    // A captive is standing under his captor's flag; he never leads that faction's army out.
    return officerState.employmentStatus == OfficerEmploymentStatus::employed;
}

namespace {

// Throws instead of returning. A writer reaches it only after mayOrder has passed, so a queued or
// non-employed officer returns quietly even when he has no army. `writer` names the calling method
// in the message.
void requireArmy(const OfficerState& officerState, const char* writer) {
    if (!officerState.army)
        throw std::logic_error(std::string(writer) + ": officer " + std::to_string(officerState.officerId) +
                               " has no army");
}

}  // namespace

// Checks run in this order: officers mayOrder rejects are skipped silently, then a missing army or
// unknown city throws, then a target with no march route is skipped silently. Only after all of
// them does anything change.
void MilitaryWorld::orderRelocateToCity(const Faction& faction, int officerId, const Officer& /*officer*/,
                                        const OfficerState& officerState, int fromCityIdx, int targetCityIdx) {
    if (!mayOrder(officerId, officerState)) return;
    requireArmy(officerState, "orderRelocateToCity");
    if (!cityRecord(fromCityIdx) || !cityRecord(targetCityIdx))
        throw std::logic_error("orderRelocateToCity: unknown city " + std::to_string(fromCityIdx) + " or " +
                               std::to_string(targetCityIdx));
    // Only this writer checks for a route. The check is non-const because the route search may
    // fill the world's caches.
    if (!canFindMarchRoute(fromCityIdx, targetCityIdx, faction.id)) return;
    // The origin is marked touched only once the order is certain to be queued.
    m_touchedCityIdxs.insert(fromCityIdx);
    m_pendingMarches.append({officerId, fromCityIdx, targetCityIdx, MarchMission::transfer});
}

// The origin is the officer's current city, not a parameter. Unlike the relocation writer, this
// one does no route check.
void MilitaryWorld::orderDeployFromCapital(const Faction& faction, int officerId, const Officer& /*officer*/,
                                           const OfficerState& officerState, int targetCityIdx) {
    if (!mayOrder(officerId, officerState)) return;
    requireArmy(officerState, "orderDeployFromCapital");
    // The presence of cityIdx is tested before it is dereferenced, so a `!` check must stay first.
    if (!officerState.cityIdx || !cityRecord(*officerState.cityIdx) || !cityRecord(targetCityIdx))
        throw std::logic_error("orderDeployFromCapital: officer " + std::to_string(officerId) +
                               " stands in no known city or the target " + std::to_string(targetCityIdx) +
                               " is unknown");
    const int origin = *officerState.cityIdx;
    // Faction 3 aiming at its own city gets a transfer. Aiming at a city of faction 5, or at an
    // empty city, gets an attack, because an empty owner never equals faction.id.
    const MarchMission mission = ownerOf(targetCityIdx) == faction.id ? MarchMission::transfer : MarchMission::attack;
    m_touchedCityIdxs.insert(origin);
    m_pendingMarches.append({officerId, origin, targetCityIdx, mission});
}

// The faction is unused. A return is queued with no route or morale check.
void MilitaryWorld::orderReturnToCapital(const Faction& /*faction*/, int officerId, const Officer& /*officer*/,
                                         const OfficerState& officerState, int fromCityIdx, int capitalCityIdx) {
    if (!mayOrder(officerId, officerState)) return;
    requireArmy(officerState, "orderReturnToCapital");
    if (!cityRecord(fromCityIdx) || !cityRecord(capitalCityIdx))
        throw std::logic_error("orderReturnToCapital: unknown city " + std::to_string(fromCityIdx) + " or " +
                               std::to_string(capitalCityIdx));
    m_touchedCityIdxs.insert(fromCityIdx);
    m_pendingMarches.append({officerId, fromCityIdx, capitalCityIdx, MarchMission::resupply});
}

// The target's owner is not checked, so the caller decides that the target is hostile.
void MilitaryWorld::orderAttackFromCity(const Faction& /*faction*/, int officerId, const Officer& /*officer*/,
                                        const OfficerState& officerState, int fromCityIdx, int targetCityIdx) {
    if (!mayOrder(officerId, officerState)) return;
    requireArmy(officerState, "orderAttackFromCity");
    if (!cityRecord(fromCityIdx) || !cityRecord(targetCityIdx))
        throw std::logic_error("orderAttackFromCity: unknown city " + std::to_string(fromCityIdx) + " or " +
                               std::to_string(targetCityIdx));
    // Morale 181 marches and 180 does not. A freshly armed army starts at 200, so it passes until
    // it has lost 20.
    if (officerState.army->morale <= 180) return;
    m_touchedCityIdxs.insert(fromCityIdx);
    m_pendingMarches.append({officerId, fromCityIdx, targetCityIdx, MarchMission::attack});
}

// ---- Record look-ups ----

const Officer* MilitaryWorld::officerRecord(int officerId) const {
    // The pointer refers into the live map, and a later update through the game state may replace
    // the record it reads.
    const auto it = m_gameState->officers.find(officerId);
    return it == m_gameState->officers.end() ? nullptr : &it->second;
}

const OfficerState* MilitaryWorld::officerState(int officerId) const {
    const auto it = m_gameState->officerStates.find(officerId);
    return it == m_gameState->officerStates.end() ? nullptr : &it->second;
}

const City* MilitaryWorld::cityRecord(int cityIdx) const {
    const auto it = m_gameState->cities.find(cityIdx);
    return it == m_gameState->cities.end() ? nullptr : &it->second;
}

const CityState* MilitaryWorld::cityState(int cityIdx) const {
    const auto it = m_gameState->cityStates.find(cityIdx);
    return it == m_gameState->cityStates.end() ? nullptr : &it->second;
}

// An unknown city and a city with no owner both give none, so callers cannot tell them apart.
std::optional<int> MilitaryWorld::ownerOf(int cityIdx) const {
    const CityState* cs = cityState(cityIdx);
    return cs ? cs->factionId : std::nullopt;
}

bool MilitaryWorld::isAtWar(int a, int b) const {
    return m_gameState->isAtWar(a, b);
}

// Returns a copy: the live record when the faction is known, else the caller's unchanged.
Faction MilitaryWorld::currentFaction(const Faction& given) const {
    const auto it = m_gameState->factions.find(given.id);
    return it == m_gameState->factions.end() ? given : it->second;
}

// Without a city state the defence counts zero troops and zero disaster rate. The city record is
// passed even when null.
double MilitaryWorld::defensePowerIn(const Officer& officer, const std::optional<Army>& army, int cityIdx) const {
    const City* city = cityRecord(cityIdx);
    const CityState* cs = cityState(cityIdx);
    return OfficerEvaluationService::calculateActualSiegePower(
        officer, army, false, SiegeDefence{city, cs ? cs->troops : 0, cs ? cs->disasterRate : 0});
}

}  // namespace th
