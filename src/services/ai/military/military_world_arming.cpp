// Arming standby officers: an army is composed from the faction's reserves at its capital and committed
// to an officer who is waiting there.
#include "services/ai/military/military_world.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace th {

namespace {

// Every formation holds at most this many troops, both when deployOfficer composes it and when the
// commit checks it.
constexpr int kUnitSize = 1000;

/// The six formations of an army as (count, type) references, in formation order.
std::array<std::pair<int*, std::string*>, 6> formations(Army& a) {
    // The pointers refer into the army given. Formations of a copy, such as `checked` in the
    // commit, point into that copy.
    return {{{&a.mainForce, &a.mainForceType},
             {&a.vanguard, &a.vanguardType},
             {&a.leftWing, &a.leftWingType},
             {&a.rightWing, &a.rightWingType},
             {&a.leftReserve, &a.leftReserveType},
             {&a.rightReserve, &a.rightReserveType}}};
}

// Even a formation of zero troops must name one of these three types, or the commit refuses the
// army.
bool isKnownTroopType(std::string_view type) {
    return type == troop_type::cavalry || type == troop_type::archer || type == troop_type::spearman;
}

}  // namespace

TroopTally MilitaryWorld::calculateTroopUsage(const Army& army) {
    return OfficerEvaluationService::getTroopsByType(army);
}

// Each gate returns none with nothing changed. The gates are: missing records, not on standby, not
// employed, no capital, or given reserves at zero or below.
std::optional<Faction> MilitaryWorld::deployOfficer(const Faction& faction, int officerId) {
    const Officer* officer = officerRecord(officerId);
    const OfficerState* st = officerState(officerId);
    if (!officer || !st) return std::nullopt;
    if (st->taskStatus != OfficerTaskStatus::standby) return std::nullopt;
    // A captive waits under his captor's flag on standby too; he is never given that faction's army.
    if (st->employmentStatus != OfficerEmploymentStatus::employed) return std::nullopt;
    const std::optional<int> capital = findCapitalCityIdx(faction);
    const City* capitalCity = capital ? cityRecord(*capital) : nullptr;
    if (!capitalCity) return std::nullopt;
    // This quick test reads the given record, summed in long long. The composition below reads the
    // live record, which may differ.
    if (static_cast<long long>(faction.reserveCavalry) + faction.reserveArcher + faction.reserveSpearman <= 0)
        return std::nullopt;

    const Faction current = currentFaction(faction);
    // Running reserves in the tie order cavalry, archer, spearman.
    std::array<std::pair<std::string_view, int>, 3> reserves{{{troop_type::cavalry, current.reserveCavalry},
                                                              {troop_type::archer, current.reserveArcher},
                                                              {troop_type::spearman, current.reserveSpearman}}};
    // The preferred type per slot in formation order: cavalry for main force and vanguard, archers
    // for the wings, spearmen for the reserves.
    static constexpr std::array<std::string_view, 6> preferred{troop_type::cavalry,  troop_type::cavalry,
                                                               troop_type::archer,   troop_type::archer,
                                                               troop_type::spearman, troop_type::spearman};
    // Takes up to one unit from the named running reserve, never going below zero. A cavalry
    // reserve of 2500 yields 1000, 1000, 500, then 0. A negative reserve yields 0 and stays as it
    // is.
    const auto allocateUnit = [&reserves](std::string_view type) {
        for (auto& [name, left] : reserves)
            if (name == type) {
                const int taken = std::clamp(left, 0, kUnitSize);
                left -= taken;
                return taken;
            }
        return 0;
    };

    Army army;
    int total = 0;
    auto slots = formations(army);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        std::string_view type = preferred[i];
        const auto pref =
            std::find_if(reserves.begin(), reserves.end(), [&](const auto& r) { return r.first == type; });
        // When the preferred reserve cannot fill a full unit, the slot takes the type with the
        // largest running reserve. Only a strictly larger value replaces, so ties keep cavalry,
        // then archer, then spearman. Take cavalry 1500, archer 3000, spearman 800: the slots get
        // cavalry 1000, archer 1000, archer 1000, archer 1000, spearman 800, and cavalry 500, for
        // a total of 5300. A slot may end short or at 0, but it still names a type.
        if (pref->second < kUnitSize) {
            auto largest = reserves.begin();
            for (auto it = reserves.begin(); it != reserves.end(); ++it)
                if (it->second > largest->second) largest = it;
            type = largest->first;
        }
        *slots[i].second = std::string(type);
        *slots[i].first = allocateUnit(type);
        total += *slots[i].first;
    }
    // The army stands at the capital with 200 morale, above the attack writer's limit of 180.
    army.morale = 200;
    army.x = capitalCity->x;
    army.y = capitalCity->y;
    // The live reserves may be empty even though the given ones were not. The composed army is
    // then dropped and nothing is stored.
    if (total == 0) return std::nullopt;

    // Copies: the commit replaces the records these pointers read.
    const Officer officerCopy = *officer;
    const OfficerState stateCopy = *st;
    // The commit checks everything before its first write, so on failure the game state is
    // unchanged.
    if (!onExpeditionFromStandby(army, *capital, faction, officerCopy, stateCopy)) return std::nullopt;
    m_touchedCityIdxs.insert(*capital);
    // Returns the live faction after the commit lowered its reserves.
    return currentFaction(faction);
}

// Every check returns false before any write. The writes then update the officer, the faction's
// reserves and the capital's officer list, in that order.
bool MilitaryWorld::onExpeditionFromStandby(const Army& army, int capitalCityIdx, const Faction& faction,
                                            const Officer& officer, const OfficerState& officerState) {
    // The caller's records may be stale (a dialog kept open over several days): the live ones decide.
    const OfficerState* live = this->officerState(officerState.officerId);
    if (officer.id != officerState.officerId || !live || !officerRecord(officer.id)) return false;
    if (live->factionId != faction.id || live->employmentStatus != OfficerEmploymentStatus::employed) return false;
    // An officer already holding an army is refused, so a second commit for the same officer
    // fails.
    if (live->taskStatus != OfficerTaskStatus::standby || live->army) return false;

    const Faction current = currentFaction(faction);
    const CityState* capital = cityState(capitalCityIdx);
    // The capital must still be owned by the faction and still be its capital by the live record.
    // If no capital is found, the comparison fails.
    if (!capital || capital->factionId != faction.id || findCapitalCityIdx(current) != capitalCityIdx) return false;

    // The check walks a copy because formations needs a mutable army. The caller's army stays
    // untouched.
    Army checked = army;
    int total = 0;
    for (const auto& [count, type] : formations(checked)) {
        // Six formations of 1000 each, 6000 in all, pass. A single formation of 1001, or one
        // naming an unknown type, fails.
        if (*count < 0 || *count > kUnitSize || !isKnownTroopType(*type)) return false;
        total += *count;
    }
    if (total < 1) return false;

    // Usage comes from the army as given, and the subtraction is done in long long. A cavalry
    // reserve of 1500 against a usage of 2000 gives -500, and the army is refused.
    const TroopTally usage = calculateTroopUsage(army);
    const long long cavalry = current.reserveCavalry - usage.cavalry;
    const long long archer = current.reserveArcher - usage.archer;
    const long long spearman = current.reserveSpearman - usage.spearman;
    if (cavalry < 0 || archer < 0 || spearman < 0) return false;

    // With no target and an army in a city, the officer now counts as garrisoned at the capital.
    const OfficerState armed = live->copyWith({.taskStatus = OfficerTaskStatus::onExpedition,
                                               .army = army,
                                               .cityIdx = capitalCityIdx,
                                               .targetCityIdx = clear});
    m_gameState->updateOfficerState(armed);
    // Each new reserve lies between 0 and the former int reserve, so the cast keeps its value.
    m_gameState->updateFaction(current.copyWith({.reserveCavalry = static_cast<int>(cavalry),
                                                 .reserveArcher = static_cast<int>(archer),
                                                 .reserveSpearman = static_cast<int>(spearman)}));
    // The state is read again after the updates, and the officer is appended only if the capital's
    // list lacks him.
    const CityState* capitalNow = cityState(capitalCityIdx);
    if (capitalNow &&
        std::find(capitalNow->officers.begin(), capitalNow->officers.end(), officer.id) == capitalNow->officers.end()) {
        std::vector<int> officers = capitalNow->officers;
        officers.push_back(officer.id);
        m_gameState->updateCityState(capitalNow->copyWith({.officers = std::move(officers)}));
    }
    return true;
}

// No faction or employment checks are made. A missing state or an officer without an army leaves
// everything unchanged.
void MilitaryWorld::disbandArmy(const Faction& faction, int officerId, int cityIdx) {
    const OfficerState* st = officerState(officerId);
    if (!st || !st->army) return;
    // The tally is taken before the state update, since that update may replace the record `st`
    // reads.
    const TroopTally usage = calculateTroopUsage(*st->army);
    const Faction current = currentFaction(faction);
    const OfficerState waiting =
        st->copyWith({.taskStatus = OfficerTaskStatus::standby, .army = clear, .cityIdx = cityIdx});
    m_gameState->updateOfficerState(waiting);
    m_gameState->updateFaction(
        current.copyWith({.reserveCavalry = static_cast<int>(current.reserveCavalry + usage.cavalry),
                          .reserveArcher = static_cast<int>(current.reserveArcher + usage.archer),
                          .reserveSpearman = static_cast<int>(current.reserveSpearman + usage.spearman)}));
    m_gameState->removeOfficerFromCity(cityIdx, officerId);
    m_touchedCityIdxs.insert(cityIdx);
}

// Officers lacking a record or state add nothing, and an empty list gives 0.
double MilitaryWorld::defensePowerOfList(const std::vector<int>& officerIds, int cityIdx) const {
    double sum = 0;
    for (int id : officerIds) {
        const Officer* officer = officerRecord(id);
        const OfficerState* st = officerState(id);
        if (officer && st) sum += defensePowerIn(*officer, st->army, cityIdx);
    }
    return sum;
}

// Summed in long long from the live record: 1500 + 3000 + 800 gives 5300.
long long MilitaryWorld::liveReserves(const Faction& faction) const {
    const Faction current = currentFaction(faction);
    return static_cast<long long>(current.reserveCavalry) + current.reserveArcher + current.reserveSpearman;
}

}  // namespace th
