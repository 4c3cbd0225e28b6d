/*
 * Implements GameState's callback access, its store operations on cities, officers and factions,
 * and its queries. Records are replaced through insert_or_assign so each keeps its place in the
 * ordered maps. Queries walk the maps anew and return results in that order. A city's officer list
 * and each officer's own cityIdx are kept apart: the store operations edit the lists, and the
 * garrison queries compare the two.
 */
#include "models/game_state.hpp"
#include "utils/contains.hpp"

#include <algorithm>

namespace th {

namespace {

// Copies every element other than id, so each repeat of it goes too. The input list is left
// unchanged.
std::vector<int> without(const std::vector<int>& list, int id) {
    std::vector<int> out;
    out.reserve(list.size());
    for (int x : list)
        if (x != id) out.push_back(x);
    return out;
}

}  // namespace

// Callbacks start allocated but empty, so getters and setters work on a freshly built state.
GameState::GameState(Fields f)
    : scenario(std::move(f.scenario)),
      selectedFactionId(f.selectedFactionId),
      cities(std::move(f.cities)),
      factions(std::move(f.factions)),
      cityStates(std::move(f.cityStates)),
      officers(std::move(f.officers)),
      officerStates(std::move(f.officerStates)),
      factionRelations(std::move(f.factionRelations)),
      diplomatAssignments(std::move(f.diplomatAssignments)),
      factionAIEnabled(std::move(f.factionAIEnabled)),
      m_callbacks(std::make_shared<Callbacks>()) {}

// ---- Callbacks ----

const RelationChangedCallback& GameState::onRelationChanged() const {
    static const RelationChangedCallback none;
    // In a moved-from state the pointer is null, and the static empty function lets the getter
    // still return a reference.
    return m_callbacks ? m_callbacks->onRelationChanged : none;
}

const WarStateChangedCallback& GameState::onWarStateChanged() const {
    static const WarStateChangedCallback none;
    return m_callbacks ? m_callbacks->onWarStateChanged : none;
}

const WarDeclaredCallback& GameState::onWarDeclared() const {
    static const WarDeclaredCallback none;
    return m_callbacks ? m_callbacks->onWarDeclared : none;
}

GameState::Callbacks& GameState::callbacks() {
    // Recreates the holder in a moved-from state, so a setter after a move still installs its
    // callback.
    if (!m_callbacks) m_callbacks = std::make_shared<Callbacks>();
    return *m_callbacks;
}

void GameState::setOnRelationChanged(RelationChangedCallback callback) {
    callbacks().onRelationChanged = std::move(callback);
}

void GameState::setOnWarStateChanged(WarStateChangedCallback callback) {
    callbacks().onWarStateChanged = std::move(callback);
}

void GameState::setOnWarDeclared(WarDeclaredCallback callback) { callbacks().onWarDeclared = std::move(callback); }

// ---- Store ----

void GameState::updateCityState(const CityState& state) {
    // An empty list needs no filtering and is stored as given.
    if (state.officers.empty()) {
        cityStates.insert_or_assign(state.cityIdx, state);
        return;
    }
    std::vector<int> kept;
    kept.reserve(state.officers.size());
    for (int id : state.officers) {
        // A repeated id stays only at its first position.
        if (contains(kept, id)) continue;
        auto it = officerStates.find(id);
        if (it == officerStates.end()) continue;
        const OfficerState& o = it->second;
        // An officer whose own cityIdx names another city is dropped. For example, list [4, 9, 4],
        // where officer 9 is located elsewhere, is stored as [4].
        if (o.cityIdx != state.cityIdx) continue;
        // When the state's factionId tests true, only officers of that faction stay; otherwise
        // ownership is not checked.
        if (state.factionId && o.factionId != state.factionId) continue;
        kept.push_back(id);
    }
    // Copies only when something was dropped; otherwise the given state is stored as it is.
    if (kept.size() < state.officers.size()) {
        CityState copy = state;
        copy.officers = std::move(kept);
        cityStates.insert_or_assign(state.cityIdx, std::move(copy));
    } else {
        cityStates.insert_or_assign(state.cityIdx, state);
    }
}

void GameState::updateFaction(const Faction& faction) { factions.insert_or_assign(faction.id, faction); }

void GameState::updateOfficerState(const OfficerState& state) {
    officerStates.insert_or_assign(state.officerId, state);
}

void GameState::addOfficerToCity(int cityIdx, int officerId) {
    auto target = cityStates.find(cityIdx);
    auto officer = officerStates.find(officerId);
    // An unknown city or officer leaves every list unchanged.
    if (target == cityStates.end() || officer == officerStates.end()) return;
    // An officer of a faction other than the city's set owner is also refused.
    if (target->second.factionId && officer->second.factionId != target->second.factionId) return;

    // Collected first and changed afterwards, so the map is never changed while it is walked.
    std::vector<int> others;
    for (const auto& [idx, state] : cityStates)
        if (idx != cityIdx && contains(state.officers, officerId)) others.push_back(idx);
    for (int idx : others) {
        CityState copy = cityStates.at(idx);
        copy.officers = without(copy.officers, officerId);
        cityStates.insert_or_assign(idx, std::move(copy));
    }

    // Looked up again after the other lists are rewritten. An officer already in this list keeps
    // his place rather than moving to the end.
    const CityState& current = cityStates.at(cityIdx);
    if (contains(current.officers, officerId)) return;
    CityState copy = current;
    copy.officers.push_back(officerId);
    cityStates.insert_or_assign(cityIdx, std::move(copy));
}

void GameState::removeOfficerFromCity(int cityIdx, int officerId) {
    auto it = cityStates.find(cityIdx);
    if (it == cityStates.end()) return;
    // Stored back even when the officer was not listed; the key already exists, so its position in
    // the map is kept.
    CityState copy = it->second;
    copy.officers = without(copy.officers, officerId);
    cityStates.insert_or_assign(cityIdx, std::move(copy));
}

void GameState::removeOfficerFromAllCities(int officerId) {
    // Gathered first and then removed, so the map is not changed during the walk and lists without
    // him are not rewritten.
    std::vector<int> listing;
    for (const auto& [idx, state] : cityStates)
        if (contains(state.officers, officerId)) listing.push_back(idx);
    for (int idx : listing) removeOfficerFromCity(idx, officerId);
}

void GameState::postCivilOfficer(const OfficerState& state, int cityIdx) {
    // The officer state is stored first with civil affairs and the new city. Then his id leaves
    // every garrison list, that city's own included.
    updateOfficerState(state.copyWith({.taskStatus = OfficerTaskStatus::civilAffairs, .cityIdx = cityIdx}));
    removeOfficerFromAllCities(state.officerId);
}

void GameState::setFactionAIEnabled(int factionId, bool enabled) {
    factionAIEnabled.insert_or_assign(factionId, enabled);
}

// ---- Queries ----

std::optional<CityState> GameState::getCityState(int cityIdx) const {
    auto it = cityStates.find(cityIdx);
    if (it == cityStates.end()) return std::nullopt;
    return it->second;
}

std::optional<Faction> GameState::selectedFaction() const {
    auto it = factions.find(selectedFactionId);
    if (it == factions.end()) return std::nullopt;
    return it->second;
}

bool GameState::isAllAIMode() const {
    for (const auto& [id, faction] : factions) {
        // Factions with a starting city count of 0 are skipped. This reads the chapter-start
        // count, not the live one from cityStates.
        if (faction.cityCount == 0) continue;
        auto it = factionAIEnabled.find(id);
        // A missing AI entry counts as off, so one such faction makes the result false. With no
        // factions at all the result is true.
        if (it == factionAIEnabled.end() || !it->second) return false;
    }
    return true;
}

tsl::ordered_set<int> GameState::getCityIndicesForFaction(int factionId) const {
    tsl::ordered_set<int> out;
    for (const auto& [idx, state] : cityStates)
        if (state.factionId == factionId) out.insert(idx);
    return out;
}

std::vector<CityState> GameState::getCitiesForFaction(int factionId) const {
    std::vector<CityState> out;
    for (const auto& [idx, state] : cityStates)
        if (state.factionId == factionId) out.push_back(state);
    return out;
}

int GameState::getCityCountForFaction(int factionId) const {
    int n = 0;
    for (const auto& [idx, state] : cityStates)
        if (state.factionId == factionId) ++n;
    return n;
}

std::vector<CityWithState> GameState::getCitiesWithStateForFaction(int factionId) const {
    std::vector<CityWithState> out;
    for (const auto& [idx, state] : cityStates) {
        if (state.factionId != factionId) continue;
        auto city = cities.find(idx);
        if (city == cities.end()) continue;
        // Each pair holds copies of both records, in city-state map order.
        out.push_back({city->second, state});
    }
    return out;
}

std::vector<int> GameState::getOfficerIdsForFaction(int factionId) const {
    std::vector<int> out;
    for (const auto& [id, state] : officerStates)
        if (state.factionId == factionId) out.push_back(id);
    return out;
}

std::vector<OfficerState> GameState::getOfficerStatesForFaction(int factionId) const {
    std::vector<OfficerState> out;
    for (const auto& [id, state] : officerStates)
        if (state.factionId == factionId) out.push_back(state);
    return out;
}

std::vector<OfficerState> GameState::getMarchingOfficersForFaction(int factionId) const {
    std::vector<OfficerState> out;
    for (const auto& [id, state] : officerStates)
        if (state.factionId == factionId && state.taskStatus == OfficerTaskStatus::onExpedition) out.push_back(state);
    return out;
}

std::vector<int> GameState::getCivilOfficersInCity(int cityIdx) const {
    std::vector<int> out;
    // Any faction counts here; only the location, employment and civil-affairs task are tested.
    for (const auto& [id, state] : officerStates) {
        if (state.cityIdx == cityIdx && state.employmentStatus == OfficerEmploymentStatus::employed &&
            state.taskStatus == OfficerTaskStatus::civilAffairs)
            out.push_back(id);
    }
    return out;
}

std::vector<int> GameState::getNonGarrisonOfficersInCity(int cityIdx, int factionId) const {
    static const std::vector<int> noOfficers;
    auto city = cityStates.find(cityIdx);
    // A city with no state has no list, so every employed officer of the faction located there
    // counts as outside it.
    const std::vector<int>& listed = city == cityStates.end() ? noOfficers : city->second.officers;
    std::vector<int> out;
    for (const auto& [id, state] : officerStates) {
        // The task status is not tested: anyone located here and not listed counts, on civil
        // affairs or not.
        if (state.cityIdx == cityIdx && state.employmentStatus == OfficerEmploymentStatus::employed &&
            state.factionId == factionId && !contains(listed, id))
            out.push_back(id);
    }
    return out;
}

std::optional<int> GameState::findCityIdxByName(const std::string& nameSimp) const {
    // Returns the first match in city map order, so a repeated name resolves to the earliest
    // inserted city.
    for (const auto& [idx, city] : cities)
        if (city.nameSimp == nameSimp) return idx;
    return std::nullopt;
}

}  // namespace th
