#pragma once

#include <memory>
#include <vector>

#include "models/game_state.hpp"
#include "models/road.hpp"

namespace th::test {

/// A small map: five cities on one east-west line, 20 grid units (about 496 map pixels) apart, and
/// a pass south of city 1. Factions 1 (the player) and 2 are at war; 3 is at peace with both.
/// Cities 0, 1: faction 1; 2: nobody; 3, 4: faction 2; 5 (the pass): faction 3.
/// Officers with armies: 1, 2, 3 of faction 1 in city 0; 4, 5 of faction 2 in city 4; 6 of faction 3 in
/// city 5; 7 without a faction in city 2; 8 of faction 1 in city 1 without an army.
inline std::shared_ptr<GameState> makeSmallMapState() {
    auto city = [](int idx, const char* name, int x, int y, int type, std::vector<int> links) {
        City c;
        c.idx = idx;
        c.nameSimp = name;
        c.nameTrad = name;
        c.x = x;
        c.y = y;
        c.cityType = type;
        c.links = std::move(links);
        return c;
    };
    auto faction = [](int id, const char* name, std::uint32_t color, const char* capital) {
        Faction f;
        f.id = id;
        f.name = name;
        f.color = color;
        f.capital = capital;
        return f;
    };
    auto army = [] {
        Army a;
        a.mainForce = 1000;
        a.vanguard = 1000;
        a.leftWing = 500;
        return a;
    };
    auto officerState = [&](int id, std::optional<int> faction, int cityIdx, bool withArmy) {
        OfficerState s;
        s.officerId = id;
        s.factionId = faction;
        s.employmentStatus = faction ? OfficerEmploymentStatus::employed : OfficerEmploymentStatus::free;
        s.cityIdx = cityIdx;
        if (withArmy) s.army = army();
        return s;
    };
    auto cityState = [](int idx, std::optional<int> owner, std::vector<int> officers) {
        CityState s;
        s.cityIdx = idx;
        s.factionId = owner;
        s.troops = 3000;
        s.officers = std::move(officers);
        return s;
    };

    GameState::RawData raw;
    raw.cities = {city(0, "甲城", 20, 50, 1, {1}),      city(1, "乙城", 40, 50, 0, {0, 2, 5}),
                  city(2, "丙城", 60, 50, 2, {1, 3}),   city(3, "丁城", 80, 50, 0, {2, 4}),
                  city(4, "戊城", 100, 50, 0, {3}),     city(5, "关隘", 40, 80, 4, {1})};
    raw.factions = {faction(1, "曹操", 0xFFE53935, "甲城"), faction(2, "刘备", 0xFF1E88E5, "戊城"),
                    faction(3, "孙权", 0xFF43A047, "关隘")};
    raw.cityStates = {cityState(0, 1, {1, 2, 3}), cityState(1, 1, {8}), cityState(2, std::nullopt, {}),
                      cityState(3, 2, {}),        cityState(4, 2, {4, 5}), cityState(5, 3, {6})};
    for (int id = 1; id <= 8; ++id) {
        Officer o;
        o.id = id;
        o.name = "武将" + std::to_string(id);
        o.avatarPath = "assets/officers/missing_" + std::to_string(id) + ".png";
        raw.officers.push_back(o);
    }
    raw.officerStates = {officerState(1, 1, 0, true), officerState(2, 1, 0, true), officerState(3, 1, 0, true),
                         officerState(4, 2, 4, true), officerState(5, 2, 4, true), officerState(6, 3, 5, true),
                         officerState(7, std::nullopt, 2, true), officerState(8, 1, 1, false)};
    raw.scenario.chapter = 1;
    raw.scenario.startDate = "184-1-1";
    raw.selectedFactionId = 1;
    auto state = std::make_shared<GameState>(GameState::fromRawData(raw));
    state->declareWar(1, 2, 0, "test");
    return state;
}

/// The roads of the small map; 3-4 twice (the later one bends), 1-5 to the pass.
inline std::vector<Road> smallMapRoads() {
    auto road = [](int from, int to, std::vector<Waypoint> w = {}) {
        Road r;
        r.fromCityIdx = from;
        r.toCityIdx = to;
        r.waypoints = std::move(w);
        return r;
    };
    return {road(0, 1), road(1, 2), road(2, 3), road(3, 4), road(4, 3, {{90, 56, 1}}), road(1, 5)};
}

}  // namespace th::test
