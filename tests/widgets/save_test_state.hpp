/*
 * Supplies the smallest game the save tests need, built from raw records through
 * GameState::fromRawData. The caller picks the scenario start date, so each test decides where its
 * clock begins.
 */
#pragma once

#include <string>

#include "models/game_state.hpp"

namespace th::test {

/// Two factions with a city and an officer each: enough game for the save dialogs.
inline GameState twoFactionSaveState(const std::string& startDate) {
    GameState::RawData raw;
    raw.scenario = Scenario{.chapter = 2, .title = "群雄割据", .titleTrad = "群雄割據", .titleJa = "群雄割拠",
                            .description = "", .startDate = startDate};
    // Faction 1 is the player's. The flow test's save name joins the scenario title with this
    // faction's name.
    raw.selectedFactionId = 1;
    raw.cities = {City{.idx = 0, .nameSimp = "许昌", .nameTrad = "許昌"},
                  City{.idx = 1, .nameSimp = "小沛", .nameTrad = "小沛"}};
    raw.factions = {Faction{.id = 1, .name = "曹操", .capital = "许昌", .funds = 5000},
                    Faction{.id = 2, .name = "刘备", .capital = "小沛", .funds = 2000}};
    // Each city is held by one faction, linked by city index and faction id.
    raw.cityStates = {CityState{.cityIdx = 0, .factionId = 1, .troops = 3000},
                      CityState{.cityIdx = 1, .factionId = 2, .troops = 1500}};
    raw.officers = {Officer{.id = 10, .name = "夏侯惇"}, Officer{.id = 20, .name = "关羽"}};
    const auto employed = OfficerEmploymentStatus::employed;
    raw.officerStates = {OfficerState{.officerId = 10, .factionId = 1, .employmentStatus = employed},
                         OfficerState{.officerId = 20, .factionId = 2, .employmentStatus = employed}};
    return GameState::fromRawData(raw);
}

}  // namespace th::test
