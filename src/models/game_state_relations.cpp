// Relations, war and peace, diplomat postings and capital moves of GameState.
#include "models/game_state.hpp"

#include "async/event_loop.hpp"
#include "utils/date_time.hpp"
#include "utils/num.hpp"

namespace th {

// ---- Relations and war ----

std::optional<FactionRelation> GameState::getFactionRelation(int a, int b) const {
    // A faction has no relation with itself. Other pairs are looked up under the key relationKey
    // derives from the pair, the same key adjustFactionRelation stores under.
    if (a == b) return std::nullopt;
    auto it = factionRelations.find(relationKey(a, b));
    if (it == factionRelations.end()) return std::nullopt;
    return it->second;
}

int GameState::getFactionRelationValue(int a, int b) const {
    // A faction's value with itself is fixed at 100, and a pair with no stored record reads 0.
    if (a == b) return 100;
    auto it = factionRelations.find(relationKey(a, b));
    return it == factionRelations.end() ? 0 : it->second.relationValue;
}

bool GameState::isAtWar(int a, int b) const {
    if (a == b) return false;
    auto it = factionRelations.find(relationKey(a, b));
    // A pair with no record is never at war.
    return it != factionRelations.end() && it->second.isAtWar;
}

bool GameState::isAtWarWithAnyFaction(int factionId) const {
    // Every faction in `factions` other than this one is checked, stopping at the first war found.
    for (const auto& [other, faction] : factions)
        if (other != factionId && isAtWar(factionId, other)) return true;
    return false;
}

FactionRelationLevel GameState::getFactionRelationLevel(int a, int b) const {
    // The war flag outranks the value: a pair at war reports atWar whatever its value, and only
    // otherwise does the level come from relationLevelForValue.
    if (isAtWar(a, b)) return FactionRelationLevel::atWar;
    return relationLevelForValue(getFactionRelationValue(a, b));
}

void GameState::adjustFactionRelation(int a, int b, int delta, const std::string& reason) {
    if (a == b) return;
    const int key = relationKey(a, b);
    auto it = factionRelations.find(key);
    // The old level ignores the war flag: only a change of the value's level is reported.
    const FactionRelationLevel oldLevel =
        it == factionRelations.end() ? FactionRelationLevel::neutral : relationLevelForValue(it->second.relationValue);

    // A new record orders its ids low to high, clamps the value to -100..100 and logs the
    // unclamped delta. For example, a first delta of 150 stores 100 with a history entry of 150.
    // An existing record is replaced by what its adjustRelation returns.
    FactionRelation updated;
    if (it == factionRelations.end()) {
        updated = FactionRelation{
            .factionAId = std::min(a, b),
            .factionBId = std::max(a, b),
            .relationValue = clampInt(delta, -100, 100),
            .isAtWar = false,
            .history = std::vector<RelationChange>{{.delta = delta, .reason = reason, .timestamp = localNow()}},
        };
    } else {
        updated = it->second.adjustRelation(delta, reason);
    }
    const FactionRelationLevel newLevel = relationLevelForValue(updated.relationValue);
    factionRelations.insert_or_assign(key, std::move(updated));

    // A zero delta, which makePeace passes, never fires onRelationChanged, even though the record
    // is still rewritten.
    if (delta != 0 && newLevel != oldLevel) {
        if (auto callback = onRelationChanged()) callback(a, b, delta, reason);
    }
}

void GameState::declareWar(int a, int b, int day, const std::string& reason) {
    if (a == b) return;
    // The call creates the record when the pair had none; a new pair starts at -100. This is why
    // `at` on the next line always finds the key.
    adjustFactionRelation(a, b, -100, reason);
    const int key = relationKey(a, b);
    // Only the war flag and start day change; the value and history from the adjustment above are
    // kept.
    FactionRelation atWar = factionRelations.at(key).copyWith({.isAtWar = true, .warStartDay = day});
    factionRelations.insert_or_assign(key, std::move(atWar));

    // This synchronous notice runs before the queued onWarDeclared handler below.
    if (auto callback = onWarStateChanged()) callback(a, b, true, reason);

    if (onWarDeclared()) {
        std::weak_ptr<Callbacks> weak = m_callbacks;
        // The microtask holds only a weak pointer, so nothing runs if the callbacks object is gone
        // by then. The handler is looked up again when the microtask runs, because it may have
        // been removed after the check above.
        async::queueMicrotask([weak, a, b, day] {
            auto slots = weak.lock();
            if (!slots || !slots->onWarDeclared) return;
            // A copy: the handler may install another callback while it runs.
            WarDeclaredCallback handler = slots->onWarDeclared;
            try {
                // The handler's returned task is detached, and an exception thrown while calling
                // the handler is reported instead of escaping the microtask.
                async::detach(handler(a, b, day));
            } catch (...) {
                async::reportUnobservedError(std::current_exception());
            }
        });
    }
}

void GameState::makePeace(int a, int b, int day, const std::string& reason) {
    if (a == b) return;
    const int key = relationKey(a, b);
    auto it = factionRelations.find(key);
    // A pair with no record has nothing to end, so no callback fires.
    if (it == factionRelations.end()) return;
    // The value is raised to at least -40: -100 becomes -40, while 20 stays 20.
    FactionRelation peace = it->second.copyWith({
        .relationValue = std::clamp(it->second.relationValue, -40, 100),
        .isAtWar = false,
        .warStartDay = th::clear,
        .peaceDay = day,
    });
    factionRelations.insert_or_assign(key, std::move(peace));
    // The zero delta hands the reason to the record's adjustRelation without firing
    // onRelationChanged.
    adjustFactionRelation(a, b, 0, reason);
    if (auto callback = onWarStateChanged()) callback(a, b, false, reason);
}

int GameState::getPeaceCooldownDaysLeft(int a, int b, int today) const {
    const auto relation = getFactionRelation(a, b);
    if (!relation || !relation->peaceDay) return 0;
    // The subtraction is done in 64 bits so extreme day numbers cannot overflow. For example, with
    // a cooldown of 30 days and peace on day 100, day 110 leaves 20 days and day 130 or later
    // leaves 0; a today before the peace day yields more than the full cooldown.
    const std::int64_t elapsed = std::int64_t{today} - *relation->peaceDay;
    return elapsed < peaceCooldownDays ? clampToInt(peaceCooldownDays - elapsed) : 0;
}

// Only the cooldown is checked; whether the pair is already at war is not.
bool GameState::canDeclareWar(int a, int b, int today) const { return getPeaceCooldownDaysLeft(a, b, today) == 0; }

// ---- Diplomats ----

std::optional<DiplomatAssignment> GameState::assignDiplomat(int fromFactionId, int toFactionId, int officerId,
                                                            int startDay) {
    auto officer = officerStates.find(officerId);
    if (officer == officerStates.end()) return std::nullopt;
    const OfficerState& state = officer->second;
    // Only an employed officer of the sending faction who is on standby can be posted.
    if (state.factionId != fromFactionId || state.taskStatus != OfficerTaskStatus::standby ||
        state.employmentStatus != OfficerEmploymentStatus::employed)
        return std::nullopt;
    auto receiver = factions.find(toFactionId);
    // The receiver must have a capital name that resolves to a city.
    if (receiver == factions.end() || receiver->second.capital.empty()) return std::nullopt;
    if (!findCityIdxByName(receiver->second.capital)) return std::nullopt;

    DiplomatAssignment posting{
        .id = DiplomatAssignment::generateId(fromFactionId, toFactionId, officerId),
        .officerId = officerId,
        .fromFactionId = fromFactionId,
        .toFactionId = toFactionId,
        .startDay = startDay,
        .totalCost = 0,
    };
    // A posting whose generated id already exists is replaced, cost reset to 0.
    diplomatAssignments.insert_or_assign(posting.id, posting);

    const OfficerState current = state;  // the map may change below
    // The officer leaves the city's roster before his state drops cityIdx.
    if (current.cityIdx) removeOfficerFromCity(*current.cityIdx, officerId);
    updateOfficerState(current.copyWith({
        .taskStatus = OfficerTaskStatus::diplomacy,
        .cityIdx = th::clear,
        .targetCityIdx = th::clear,
        .marchPath = th::clear,
    }));
    return posting;
}

void GameState::cancelDiplomatAssignment(const std::string& assignmentId) {
    auto it = diplomatAssignments.find(assignmentId);
    if (it == diplomatAssignments.end()) return;
    const DiplomatAssignment posting = it->second;
    diplomatAssignments.erase(it);  // erase keeps the order of the other postings

    // The posting is removed even when the officer's state is missing.
    auto officer = officerStates.find(posting.officerId);
    if (officer == officerStates.end()) return;

    // The officer goes home to the sender's capital if it resolves. Otherwise he goes to the first
    // city in cityStates the sender owns, and if there is none he is left with no city.
    std::optional<int> home;
    auto sender = factions.find(posting.fromFactionId);
    if (sender != factions.end() && !sender->second.capital.empty()) home = findCityIdxByName(sender->second.capital);
    if (!home) {
        for (const auto& [idx, cityState] : cityStates) {
            if (cityState.factionId == posting.fromFactionId) {
                home = idx;
                break;
            }
        }
    }
    updateOfficerState(officer->second.copyWith({
        .taskStatus = OfficerTaskStatus::standby,
        .cityIdx = home,
        .targetCityIdx = th::clear,
        .marchPath = th::clear,
    }));
}

void GameState::updateDiplomatCost(const std::string& assignmentId, int amount) {
    auto it = diplomatAssignments.find(assignmentId);
    if (it == diplomatAssignments.end()) return;
    // The sum is taken in 64 bits and then clamped to the int range; a negative amount lowers the
    // total.
    const int total = clampToInt(std::int64_t{it->second.totalCost} + amount);
    it.value() = it->second.copyWith({.totalCost = total});
}

std::optional<DiplomatAssignment> GameState::getDiplomatBetween(int fromFactionId, int toFactionId) const {
    // Postings are directional: one from A to B does not count as one from B to A. The first match
    // in map order is returned.
    for (const auto& [id, posting] : diplomatAssignments)
        if (posting.fromFactionId == fromFactionId && posting.toFactionId == toFactionId) return posting;
    return std::nullopt;
}

bool GameState::hasDiplomatTo(int fromFactionId, int toFactionId) const {
    return getDiplomatBetween(fromFactionId, toFactionId).has_value();
}

std::optional<DiplomatAssignment> GameState::getDiplomatAssignmentByOfficer(int officerId) const {
    for (const auto& [id, posting] : diplomatAssignments)
        if (posting.officerId == officerId) return posting;
    return std::nullopt;
}

// ---- Capital ----

CapitalRelocation GameState::relocateCapital(int factionId, int cityIdx) {
    auto faction = factions.find(factionId);
    auto city = cities.find(cityIdx);
    // An unknown faction or city leaves everything unchanged and returns {false, 0}.
    if (faction == factions.end() || city == cities.end()) return {false, 0};

    // The old capital is resolved before the faction is renamed, while its name still points
    // there.
    const std::optional<int> oldCapital = findCityIdxByName(faction->second.capital);
    Faction moved = faction->second;
    moved.capital = city->second.nameSimp;
    moved.capitalTrad = city->second.nameTrad;
    moved.capitalJa = city->second.nameJa;
    updateFaction(moved);
    // With no resolvable old capital, or the same city, no officer moves and the result is {true,
    // 0}.
    if (!oldCapital || *oldCapital == cityIdx) return {true, 0};

    // Ids are collected first so officerStates is not modified while it is iterated.
    std::vector<int> waiting;
    for (const auto& [id, state] : officerStates) {
        // Only employed officers of this faction on standby in the old capital move; those
        // marching, posted or held captive stay put.
        if (state.factionId == factionId && state.employmentStatus == OfficerEmploymentStatus::employed &&
            state.taskStatus == OfficerTaskStatus::standby && state.cityIdx == oldCapital)
            waiting.push_back(id);
    }
    for (int id : waiting) {
        const OfficerState state = officerStates.at(id);
        updateOfficerState(state.copyWith({.cityIdx = cityIdx}));
        // Only officers with an army change city rosters; the result counts every officer moved,
        // for example {true, 3} for three waiting there.
        if (state.army) {
            removeOfficerFromCity(*oldCapital, id);
            addOfficerToCity(cityIdx, id);
        }
    }
    return {true, static_cast<int>(waiting.size())};
}

}  // namespace th
