#pragma once

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "async/manual_loop.hpp"
#include "events/game_event_bus.hpp"
#include "events/game_events.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "sim/headless_game.hpp"

namespace th::test {

/// What a war run saw.
struct WarRunResult {
    int citiesChangedHands = 0;
    int daysPlayed = 0;
    /// Armies left standing at the end by factions at war with nobody and with no empty city to take: an
    /// army on the road (home, or into an empty city) is on its way out and not counted, nor is one that has
    /// not yet stood at peace in its city through two of its faction's military turns (every second day).
    int armiesAtPeace = 0;
    /// Armies of such factions that stand in a city from which no march route leads to the capital: at peace
    /// every other faction's city is closed to them, so they lawfully stay where they are.
    int armiesCutOffFromHome = 0;
    int factionsAtPeace = 0;
    /// Armies in the game when peace was made.
    int armiesWhenPeaceWasMade = 0;
};

/// Plays `days` days of a chapter with every faction run by the computer (with `declareWars`, every pair
/// of neighbouring factions at war from the first day), and checks after every day: the invariants, that no captive
/// leads an army, and that no officer has more than one queued march order.
inline WarRunResult playChapterAtWar(int chapter, int days, bool declareWars = true,
                                     std::optional<int> peaceOnDay = std::nullopt,
                                     std::optional<std::uint32_t> campaignSeed = std::nullopt) {
    async::ManualLoop loop;
    // Seeded, so that a failure repeats (TH_WAR_RUN_SEED picks another campaign for the runs that name none).
    const char* seedText = std::getenv("TH_WAR_RUN_SEED");
    const std::uint32_t seed =
        campaignSeed ? *campaignSeed : seedText ? std::uint32_t(std::strtoul(seedText, nullptr, 10)) : 1u;
    HeadlessGame game(loop, HeadlessGameOptions{.chapter = chapter, .seed = seed});
    game.start();
    GameState& state = *game.state();

    for (const auto& [idx, cs] : state.cityStates) {
        if (!declareWars || !cs.factionId || !state.cities.contains(idx)) continue;
        for (int link : state.cities.at(idx).links) {
            const auto other = state.getCityState(link);
            if (other && other->factionId && *other->factionId != *cs.factionId &&
                !state.isAtWar(*cs.factionId, *other->factionId))
                state.declareWar(*cs.factionId, *other->factionId, 0, "测试开战");
        }
    }

    WarRunResult result;
    const auto initialOwners = [&] {
        std::map<int, std::optional<int>> owners;
        for (const auto& [idx, cs] : state.cityStates) owners[idx] = cs.factionId;
        return owners;
    }();
    const std::shared_ptr<FactionAIManager> manager = game.aiManager();
    // Since which day each army has stood, without a target, in the same city of a faction at war with nobody.
    std::map<int, std::pair<int, int>> standingAtPeace;  // officer -> (city, first day)
    int lastDay = 0;
    int badDays = 0;
    game.runDays(days, [&](const HeadlessDayReport& report) {
        lastDay = report.day;
        for (const auto& [id, st] : game.state()->officerStates) {
            const bool standing = st.army && st.cityIdx && !st.targetCityIdx && st.factionId &&
                                  !game.state()->isAtWarWithAnyFaction(*st.factionId);
            const auto seen = standingAtPeace.find(id);
            if (!standing)
                standingAtPeace.erase(id);
            else if (seen == standingAtPeace.end() || seen->second.first != *st.cityIdx)
                standingAtPeace.insert_or_assign(id, std::pair{*st.cityIdx, report.day});
        }
        ++result.daysPlayed;
        if (report.day == peaceOnDay) {
            GameState& s = *game.state();
            for (const auto& [id, st] : s.officerStates) result.armiesWhenPeaceWasMade += st.army ? 1 : 0;
            for (const auto& [key, relation] : s.factionRelations)
                if (relation.isAtWar && s.factions.contains(relation.factionAId) && s.factions.contains(relation.factionBId))
                    s.makePeace(relation.factionAId, relation.factionBId, report.day, "测试停战");
        }
        for (const std::string& v : report.violations) ADD_FAILURE() << "day " << report.day << ": " << v;
        for (const auto& [id, st] : game.state()->officerStates)
            if (st.employmentStatus != OfficerEmploymentStatus::employed && st.army)
                ADD_FAILURE() << "day " << report.day << ": officer " << id << " leads an army while "
                              << static_cast<int>(st.employmentStatus);
        for (const PendingMarch& order : manager->pendingMarches.orders())
            if (manager->pendingMarches.countFor(order.officerId) > 1)
                ADD_FAILURE() << "day " << report.day << ": officer " << order.officerId << " queued twice";
        badDays += report.violations.empty() ? 0 : 1;
        return badDays < 5;
    });
    for (const auto& [idx, cs] : game.state()->cityStates)
        if (initialOwners.contains(idx) && initialOwners.at(idx) != cs.factionId) ++result.citiesChangedHands;
    const GameState& end = *game.state();
    // Whether some city of the faction links to a city owned as asked (none: an empty city).
    const auto borders = [&end](int factionId, const std::function<bool(const std::optional<int>&)>& owner) {
        for (int idx : end.getCityIndicesForFaction(factionId)) {
            const auto city = end.cities.find(idx);
            if (city == end.cities.end()) continue;
            for (int link : city->second.links) {
                const auto linked = end.cityStates.find(link);
                if (linked != end.cityStates.end() && linked->second.factionId != factionId &&
                    owner(linked->second.factionId))
                    return true;
            }
        }
        return false;
    };
    const auto ownerOf = [&end](int idx) {
        const auto cs = end.cityStates.find(idx);
        return cs == end.cityStates.end() ? std::optional<int>{} : cs->second.factionId;
    };
    // Whether a march route leads from the city to the capital at peace: through the faction's own cities and
    // the empty cities whose neighbours are all factions it meets already; the capital itself always admits.
    const auto routeHome = [&](int factionId, int from, int capital) {
        std::set<int> met;
        for (int idx : end.getCityIndicesForFaction(factionId))
            if (end.cities.contains(idx))
                for (int link : end.cities.at(idx).links)
                    if (const auto o = ownerOf(link); o && *o != factionId) met.insert(*o);
        const auto passable = [&](int idx) {
            const std::optional<int> owner = ownerOf(idx);
            if (owner) return *owner == factionId;
            if (!end.cities.contains(idx)) return false;
            for (int link : end.cities.at(idx).links)
                if (const auto o = ownerOf(link); o && *o != factionId && !met.contains(*o)) return false;
            return true;
        };
        std::set<int> seen{from};
        std::vector<int> open{from};
        while (!open.empty()) {
            const int idx = open.back();
            open.pop_back();
            if (idx == capital) return true;
            if (!end.cities.contains(idx)) continue;
            for (int link : end.cities.at(idx).links)
                if (!seen.contains(link) && (link == capital || passable(link))) {
                    seen.insert(link);
                    open.push_back(link);
                }
        }
        return false;
    };
    for (const auto& [id, faction] : end.factions) {
        if (end.getCityCountForFaction(id) == 0 || end.isAtWarWithAnyFaction(id)) continue;
        ++result.factionsAtPeace;
        // A faction that meets nobody takes the empty cities beside it in peace, one army at a time.
        const bool expanding = borders(id, [](const auto& o) { return !o; }) && !borders(id, [](const auto& o) { return o.has_value(); });
        if (expanding) continue;
        std::optional<int> capital;
        for (const auto& [idx, city] : end.cities)
            if (!capital && city.nameSimp == faction.capital) capital = idx;
        for (const auto& [officerId, st] : end.officerStates) {
            if (st.factionId != id || !st.army || st.targetCityIdx) continue;
            if (capital && st.cityIdx && !routeHome(id, *st.cityIdx, *capital)) {
                ++result.armiesCutOffFromHome;
                continue;
            }
            const auto standing = standingAtPeace.find(officerId);
            if (standing != standingAtPeace.end() && standing->second.second > lastDay - 4) continue;
            ++result.armiesAtPeace;
        }
    }
    game.stop();
    serviceRegistry().clear();
    DataService::clearCachesForTests();  // the next test may read another pack
    return result;
}

}  // namespace th::test
