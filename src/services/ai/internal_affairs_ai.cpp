/*
 * Decides where a computer faction's civil officers work. makeDecisions rates the faction's
 * economic crisis; outside a crisis it may skip the turn at the difficulty's skip chance, and
 * otherwise first moves or recalls officers already on civil affairs. Unless skipped, it then
 * hands standby politicians to cities: unstaffed, not fully developed cities are ranked by a
 * development-gap score scaled by personality and crisis, and the best remaining politician goes
 * to each in turn. Every change goes through the game state's updateOfficerState.
 */
#include "services/ai/internal_affairs_ai.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <numeric>

namespace th {

CityDevelopment CityDevelopment::of(const City& city, const CityState& state) {
    CityDevelopment d;
    // Each field is a 0-to-1 style ratio; 300 of 600 productivity gives 0.5. A productionMax below
    // 1 counts as fully productive, and a troopsMax of 0 or less as fully manned.
    d.production = city.productionMax < 1 ? 1.0 : static_cast<double>(state.productivity) / city.productionMax;
    d.rise = state.riseRate / 100.0;
    d.disaster = state.disasterRate / 100.0;
    d.troops = city.troopsMax > 0 ? state.troops / city.troopsMax : 1.0;
    return d;
}

InternalAffairsAI::InternalAffairsAI(std::shared_ptr<GameState> gameState, const AILogger& logger, RandomSource random)
    : m_gameState(std::move(gameState)), m_logger(logger), m_random(std::move(random)) {}

async::Task<void> InternalAffairsAI::makeDecisions(Faction faction, AIDifficulty difficulty,
                                                   AIPersonality personality, int /*day*/) {
    // Level 0 means no crisis; 1 to 3 loosen officer thresholds and raise the development factor.
    const int level = assessEconomicCrisis(faction);
    const bool inCrisis = level > 0;
    const AIPersonalityConfig& personalityRow = AIPersonalityConfig::forPersonality(personality);
    if (!inCrisis) {
        // A faction in crisis never lets a turn pass.
        if (m_random.nextDouble() < AIDifficultyConfig::getConfig(difficulty).skipChance) return async::ready();
        // Reassignment runs only outside a crisis, so a crisis turn never recalls or moves civil
        // officers.
        reassignCivilOfficers(faction, personalityRow, level);
    }
    assignCivilOfficers(faction, personalityRow, level, inCrisis);
    // All work is done synchronously; the returned task is already complete.
    return async::ready();
}

int InternalAffairsAI::assessEconomicCrisis(const Faction& faction) const {
    const std::vector<CityState> cities = m_gameState->getCitiesForFaction(faction.id);
    // A faction with no cities is never in crisis, which also avoids dividing by zero below.
    if (cities.empty()) return 0;
    double sum = 0;
    int damaged = 0;
    for (const CityState& c : cities) {
        sum += c.riseRate;
        if (c.riseRate < 0) ++damaged;
    }
    const double mean = sum / static_cast<double>(cities.size());
    // The mean rise rate picks the base level, and low funds and a damaged majority each add one.
    // Example: mean -50 gives 2, funds 300 make 3, two of three cities negative make 4, clamped to
    // 3.
    int level = mean >= -20 ? 0 : mean >= -40 ? 1 : mean >= -60 ? 2 : 3;
    if (faction.funds < 500) ++level;
    if (static_cast<double>(damaged) / static_cast<double>(cities.size()) > 0.5) ++level;
    return std::clamp(level, 0, 3);
}

std::vector<int> InternalAffairsAI::getCivilOfficerCandidates(const Faction& faction, bool inCrisis) const {
    const GameState& state = *m_gameState;
    // A crisis relaxes the filter: politics of at least 45 instead of 60, and force and command
    // below 80 instead of 70. Only employed standby officers of the faction that have an officer
    // record qualify.
    const int minPolitics = inCrisis ? 45 : 60;
    const int maxMartial = inCrisis ? 80 : 70;
    std::vector<int> out;
    for (const auto& [id, officer] : state.officerStates) {
        if (officer.factionId != faction.id || officer.employmentStatus != OfficerEmploymentStatus::employed ||
            officer.taskStatus != OfficerTaskStatus::standby)
            continue;
        const auto record = state.officers.find(id);
        if (record == state.officers.end()) continue;
        const Officer& o = record->second;
        if (o.politics >= minPolitics && o.force < maxMartial && o.command < maxMartial) out.push_back(id);
    }
    return out;
}

// A city is frontline when any linked city belongs to another faction; unowned or unknown
// neighbours do not count, and the first hit ends that city's search.
std::set<int> InternalAffairsAI::identifyFrontlineCities(int factionId) const {
    const GameState& state = *m_gameState;
    std::set<int> out;
    for (const CityWithState& own : state.getCitiesWithStateForFaction(factionId)) {
        for (const int link : own.city.links) {
            const auto neighbour = state.cityStates.find(link);
            if (neighbour != state.cityStates.end() && neighbour->second.factionId &&
                *neighbour->second.factionId != factionId) {
                out.insert(own.city.idx);
                break;
            }
        }
    }
    return out;
}

std::vector<CityPriorityInfo> InternalAffairsAI::getCitiesNeedingCivilOfficers(const Faction& faction,
                                                                               const AIPersonalityConfig& personality,
                                                                               int crisisLevel) const {
    const GameState& state = *m_gameState;
    // Any employed civil-affairs officer with a city marks that city staffed, whichever faction
    // the officer serves.
    std::set<int> staffed;
    for (const auto& [id, officer] : state.officerStates)
        if (officer.employmentStatus == OfficerEmploymentStatus::employed &&
            officer.taskStatus == OfficerTaskStatus::civilAffairs && officer.cityIdx)
            staffed.insert(*officer.cityIdx);
    const std::set<int> frontline = identifyFrontlineCities(faction.id);

    const double w = personality.developmentFocus;
    // Crisis raises the personality's development focus to a floor: with focus 0.3, level 2 gives
    // 0.7, while level 0 keeps 0.3.
    const double factor = crisisLevel <= 0   ? w
                          : crisisLevel == 1 ? std::max(w, 0.5)
                          : crisisLevel == 2 ? std::max(w, 0.7)
                                             : std::max(w, 0.9);
    std::vector<CityPriorityInfo> out;
    for (const CityState& cityState : state.getCitiesForFaction(faction.id)) {
        const auto city = state.cities.find(cityState.cityIdx);
        if (city == state.cities.end() || staffed.contains(cityState.cityIdx)) continue;
        const CityDevelopment d = CityDevelopment::of(city->second, cityState);
        if (d.fullyDeveloped()) continue;
        // Gaps are weighted 40/30/15/15 and city types 0, 1 and 2 add 10, 20 and 30. Example:
        // production 0.5, rise 0.8, disaster 0.2, troops 1.0 give 20+6+12+0=38; type 1 makes 58, a
        // frontline city halves it to 29, and factor 0.7 gives 20.3.
        double base = (1 - d.production) * 40 + (1 - d.rise) * 30 + (1 - d.disaster) * 15 + (1 - d.troops) * 15;
        const int type = city->second.cityType;
        base += type == 0 ? 10 : type == 1 ? 20 : type == 2 ? 30 : 0;
        const bool onFront = frontline.contains(cityState.cityIdx);
        out.push_back({.cityIdx = cityState.cityIdx,
                       .city = city->second,
                       .state = cityState,
                       .priority = (onFront ? base * 0.5 : base) * factor,
                       .frontline = onFront});
    }
    // Highest priority first; the stable sort keeps the faction's city order among equal
    // priorities.
    std::stable_sort(out.begin(), out.end(),
                     [](const CityPriorityInfo& a, const CityPriorityInfo& b) { return a.priority > b.priority; });
    return out;
}

void InternalAffairsAI::assignCivilOfficers(const Faction& faction, const AIPersonalityConfig& personality,
                                            int crisisLevel, bool inCrisis) {
    GameState& state = *m_gameState;
    std::vector<int> candidates = getCivilOfficerCandidates(faction, inCrisis);
    if (candidates.empty()) return;
    const std::vector<CityPriorityInfo> cities = getCitiesNeedingCivilOfficers(faction, personality, crisisLevel);
    for (const CityPriorityInfo& target : cities) {
        // When cities outnumber officers, the lowest-priority cities get none this turn.
        if (candidates.empty()) return;
        // The best politician goes to the neediest city; the earlier officer wins a tie.
        auto best = candidates.begin();
        for (auto it = candidates.begin(); it != candidates.end(); ++it)
            if (state.officers.at(*it).politics > state.officers.at(*best).politics) best = it;
        const int officerId = *best;
        // Removing the chosen officer means each candidate is placed at most once per turn.
        candidates.erase(best);
        const auto officerState = state.officerStates.find(officerId);
        if (officerState == state.officerStates.end() || !state.officers.contains(officerId)) continue;
        state.updateOfficerState(
            officerState->second.copyWith({.taskStatus = OfficerTaskStatus::civilAffairs, .cityIdx = target.cityIdx}));
    }
}

// The capital is found by simplified name and used only while the faction still owns it; otherwise
// the first owned city is used, and none when the faction owns no city.
std::optional<int> InternalAffairsAI::homeCity(const Faction& faction) const {
    const GameState& state = *m_gameState;
    const auto owned = [&](int idx) {
        const auto s = state.cityStates.find(idx);
        return s != state.cityStates.end() && s->second.factionId == faction.id;
    };
    if (!faction.capital.empty()) {
        for (const auto& [idx, city] : state.cities)
            if (city.nameSimp == faction.capital && owned(idx)) return idx;
    }
    for (const CityWithState& own : state.getCitiesWithStateForFaction(faction.id)) return own.city.idx;
    return std::nullopt;
}

void InternalAffairsAI::reassignCivilOfficers(const Faction& faction, const AIPersonalityConfig& personality,
                                              int crisisLevel) {
    GameState& state = *m_gameState;
    std::vector<int> civil;
    for (const auto& [id, officer] : state.officerStates)
        if (officer.factionId == faction.id && officer.employmentStatus == OfficerEmploymentStatus::employed &&
            officer.taskStatus == OfficerTaskStatus::civilAffairs && officer.cityIdx)
            civil.push_back(id);
    if (civil.empty()) return;

    const std::optional<int> home = homeCity(faction);
    std::vector<CityPriorityInfo> targets = getCitiesNeedingCivilOfficers(faction, personality, crisisLevel);
    for (const int id : civil) {
        if (!state.officers.contains(id)) continue;
        const OfficerState officer = state.officerStates.at(id);
        // The filter above kept only officers with a city, so cityIdx is set.
        const int cityIdx = *officer.cityIdx;
        const auto cityState = state.cityStates.find(cityIdx);
        const auto city = state.cities.find(cityIdx);
        const auto recall = [&] {
            // A recalled officer becomes standby at the home city, or with no city when homeCity
            // finds none.
            state.updateOfficerState(officer.copyWith({.taskStatus = OfficerTaskStatus::standby, .cityIdx = home}));
        };
        if (cityState == state.cityStates.end() || city == state.cities.end() ||
            cityState->second.factionId != faction.id) {
            recall();
            continue;
        }
        const CityDevelopment d = CityDevelopment::of(city->second, cityState->second);
        if (d.fullyDeveloped()) {
            recall();
            continue;
        }
        // A well-developed posting (overall at least 0.75) gives its officer to the neediest
        // target when that target is at least 0.25 less developed: 0.85 against 0.55 moves, 0.85
        // against 0.65 stays.
        if (d.overall() >= 0.75 && !targets.empty()) {
            const CityPriorityInfo& first = targets.front();
            if (d.overall() - CityDevelopment::of(first.city, first.state).overall() >= 0.25) {
                state.updateOfficerState(officer.copyWith({.cityIdx = first.cityIdx}));
                // Targets are computed once before the loop and each one takes at most one moved
                // officer.
                targets.erase(targets.begin());
            }
        }
    }
}

}  // namespace th
