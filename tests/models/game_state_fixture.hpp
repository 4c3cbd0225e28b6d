#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/game_state.hpp"

namespace th::test {

/// A city record with only what the game-state rules read.
inline City cityNamed(int idx, std::string name, std::optional<std::string> nameJa = std::nullopt) {
    City c;
    c.idx = idx;
    c.nameSimp = name;
    c.nameTrad = name + "(繁)";
    c.nameJa = std::move(nameJa);
    c.cityTypeName = "中都市";
    return c;
}

/// An army of 1000 troops in each of its six formations.
inline Army fullArmy() {
    return Army{.mainForce = 1000,
                .vanguard = 1000,
                .leftWing = 1000,
                .rightWing = 1000,
                .leftReserve = 1000,
                .rightReserve = 1000};
}

/// An employed officer of a faction, on standby in a city (or nowhere).
inline OfficerState officerOf(int id, std::optional<int> factionId, std::optional<int> cityIdx,
                              OfficerTaskStatus task = OfficerTaskStatus::standby,
                              OfficerEmploymentStatus employment = OfficerEmploymentStatus::employed) {
    OfficerState s;
    s.officerId = id;
    s.factionId = factionId;
    s.cityIdx = cityIdx;
    s.taskStatus = task;
    s.employmentStatus = employment;
    return s;
}

/// Three factions (1 "曹操" with capital 许昌, 2 "刘备" with capital 小沛, 3 "袁绍" without capital) over five
/// cities (0 许昌 and 1 洛阳 of faction 1, 2 邺城 of faction 3, 3 小沛 of faction 2, 4 下邳 without owner),
/// and no officers. The player plays faction 1.
inline GameState smallGameState() {
    GameState::Fields f;
    f.scenario = Scenario{.chapter = 1, .title = "群雄割据", .startDate = "196-09-01"};
    f.selectedFactionId = 1;
    int idx = 0;
    for (const char* name : {"许昌", "洛阳", "邺城", "小沛", "下邳"}) {
        f.cities.insert_or_assign(idx, cityNamed(idx, name, idx == 4 ? std::nullopt : std::optional<std::string>(name)));
        ++idx;
    }
    f.factions.insert_or_assign(1, Faction{.id = 1, .name = "曹操", .cityCount = 2, .capital = "许昌", .funds = 1000});
    f.factions.insert_or_assign(2, Faction{.id = 2, .name = "刘备", .cityCount = 1, .capital = "小沛", .funds = 500});
    f.factions.insert_or_assign(3, Faction{.id = 3, .name = "袁绍", .cityCount = 1, .funds = 800});
    f.cityStates.insert_or_assign(0, CityState{.cityIdx = 0, .factionId = 1, .troops = 5000});
    f.cityStates.insert_or_assign(1, CityState{.cityIdx = 1, .factionId = 1, .troops = 3000});
    f.cityStates.insert_or_assign(2, CityState{.cityIdx = 2, .factionId = 3, .troops = 4000});
    f.cityStates.insert_or_assign(3, CityState{.cityIdx = 3, .factionId = 2, .troops = 2000});
    f.cityStates.insert_or_assign(4, CityState{.cityIdx = 4, .troops = 1000});
    return GameState(std::move(f));
}

/// Expects every part of the save form of `back` to equal that of `state`; cities and officers are not
/// in it.
inline void expectSameSavedState(const GameState& back, const GameState& state) {
    EXPECT_EQ(back.scenario, state.scenario);
    EXPECT_EQ(back.selectedFactionId, state.selectedFactionId);
    EXPECT_EQ(back.factions, state.factions);
    EXPECT_EQ(back.cityStates, state.cityStates);
    EXPECT_EQ(back.officerStates, state.officerStates);
    EXPECT_EQ(back.factionRelations, state.factionRelations);
    EXPECT_EQ(back.diplomatAssignments, state.diplomatAssignments);
    EXPECT_EQ(back.factionAIEnabled, state.factionAIEnabled);
}

/// The keys of an ordered map in iteration order.
template <class Map>
std::vector<typename Map::key_type> keysInOrder(const Map& map) {
    std::vector<typename Map::key_type> keys;
    for (const auto& [k, v] : map) keys.push_back(k);
    return keys;
}

}  // namespace th::test
