/*
 * Stands in for BattleMarchController by overriding its two siege entry points so that each call
 * only appends a Siege record to a public vector, with no battle run. Ordinary sieges go to sieges
 * with their previous city and remaining route, and retreat sieges go to retreatSieges with the
 * captor. Fields a call does not receive stay nullopt.
 */
#pragma once

#include <optional>
#include <vector>

#include "core/battle_march_controller.hpp"

namespace th::test {

/// A siege records what reached it instead of fighting.
class SiegeRecordingController : public BattleMarchController {
public:
    using BattleMarchController::BattleMarchController;

    // One recorded call. The officer state is copied into the record, so later edits to the
    // caller's state do not show here.
    struct Siege {
        int officerId = 0;
        OfficerState state;
        int cityIdx = 0;
        std::optional<int> previous;
        std::optional<std::vector<int>> remaining;
        std::optional<int> captor;  ///< retreat sieges only
    };
    void executeSiegeBattle(const Officer& officer, const OfficerState& officerState, int cityIdx, const City&,
                            const CityState&, std::optional<int> previousCityIdx,
                            std::optional<std::vector<int>> remaining) override {
        sieges.push_back({officer.id, officerState, cityIdx, previousCityIdx, std::move(remaining), std::nullopt});
    }
    void executeRetreatSiegeBattle(const Officer& officer, const OfficerState& officerState, int cityIdx, const City&,
                                   const CityState&, std::optional<int> captor) override {
        retreatSieges.push_back({officer.id, officerState, cityIdx, std::nullopt, std::nullopt, captor});
    }
    std::vector<Siege> sieges;
    std::vector<Siege> retreatSieges;
};

}  // namespace th::test
