/*
 * Builds a small GameState for the military planner, with helpers that the test files use to
 * reshape it. The constructor fills cities, factions and city states from fixed tables and turns
 * the computer on for all three factions. It then declares war between 1 and 2 and creates a
 * MilitaryAI over the state and queue, so the planner's orders land in queue. Helpers change
 * records by copying them, editing and inserting them back. snapshotOf and runTurn run the
 * planner's tasks on the manual loop until it is idle before reading their results.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "services/ai/military/military_ai.hpp"
#include "services/officer_evaluation_service.hpp"

namespace th::test {

/// A seven-city map for the military planner, with links both ways:
///
///          5 F (faction 3, at peace with 1)
///          |
///   0 A ── 2 C            A: faction 1's capital (large city); B, C: faction 1
///   |
///   1 B ── 3 D ── 6 G     D, G: faction 2, at war with faction 1 (G its capital)
///   |             |
///   4 E ──────────┘       E: empty
///
/// No officers; every faction has 20000 troops of each type in reserve.
struct MilitaryFixture : ::testing::Test {
    // The planner's tasks are driven only when a helper calls runUntilIdle on this loop.
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    // Passed to the MilitaryAI constructor; tests read the planner's orders from it, and clear it
    // between the halves of a test.
    PendingMarchQueue queue;
    std::unique_ptr<MilitaryAI> ai;

    MilitaryFixture() {
        GameState::Fields f;
        f.scenario = Scenario{.chapter = 1, .title = "测试", .startDate = "196-09-01"};
        f.selectedFactionId = 1;
        // Each entry holds a city's name and links, indexed by position, with every link written
        // on both ends by hand.
        const std::vector<std::pair<const char*, std::vector<int>>> map{
            {"A", {1, 2}}, {"B", {0, 3, 4}}, {"C", {0, 5}}, {"D", {1, 6}}, {"E", {1, 6}}, {"F", {2}}, {"G", {3, 4}}};
        for (int idx = 0; idx < static_cast<int>(map.size()); ++idx) {
            City c;
            c.idx = idx;
            c.nameSimp = map[idx].first;
            c.nameTrad = c.nameSimp;
            // Only A is type 2; every other city is type 1.
            c.cityType = idx == 0 ? 2 : 1;
            c.productionMax = 1000;
            c.troopsMax = 10000;
            // Coordinates differ per city: B is at (10, 5), G at (60, 30).
            c.x = idx * 10;
            c.y = idx * 5;
            c.links = map[idx].second;
            f.cities.insert_or_assign(idx, c);
        }
        for (auto [id, capital] : std::initializer_list<std::pair<int, const char*>>{{1, "A"}, {2, "G"}, {3, "F"}})
            f.factions.insert_or_assign(id, Faction{.id = id,
                                                    .name = "势力" + std::to_string(id),
                                                    .capital = capital,
                                                    .reserveCavalry = 20000,
                                                    .reserveArcher = 20000,
                                                    .reserveSpearman = 20000});
        // Owner per city index, where 0 leaves the factionId of E's CityState unset.
        const int owners[] = {1, 1, 1, 2, 0, 3, 2};
        for (int idx = 0; idx < 7; ++idx) {
            CityState cs{.cityIdx = idx, .troops = 1000, .productivity = 1000, .disasterRate = 100};
            if (owners[idx]) cs.factionId = owners[idx];
            f.cityStates.insert_or_assign(idx, cs);
        }
        for (int id : {1, 2, 3}) f.factionAIEnabled.insert_or_assign(id, true);
        state = std::make_shared<GameState>(std::move(f));
        // setWar writes into state, so it must follow make_shared.
        setWar(1, 2, true);
        ai = std::make_unique<MilitaryAI>(state, AILogger::instance(), queue);
    }

    void setWar(int a, int b, bool atWar) {
        // The smaller id is stored as faction A; the relation value is -100 at war and 0
        // otherwise.
        FactionRelation r{.factionAId = std::min(a, b), .factionBId = std::max(a, b), .relationValue = atWar ? -100 : 0,
                          .isAtWar = atWar};
        state->factionRelations.insert_or_assign(relationKey(a, b), r);
    }

    void setOwner(int cityIdx, std::optional<int> owner) {
        // nullopt makes the city empty; the CityState is copied, edited and reinserted.
        CityState cs = state->cityStates.at(cityIdx);
        cs.factionId = owner;
        state->cityStates.insert_or_assign(cityIdx, cs);
    }

    /// A further city of the owner (none: empty), linked both ways to the given cities.
    void addCity(int idx, std::optional<int> owner, const std::vector<int>& links, int cityType = 1) {
        City c;
        c.idx = idx;
        c.nameSimp = "城" + std::to_string(idx);
        c.nameTrad = c.nameSimp;
        c.cityType = cityType;
        c.productionMax = 1000;
        c.troopsMax = 10000;
        c.links = links;
        state->cities.insert_or_assign(idx, c);
        // Adds the back link to each neighbour, which must already be in cities, or at() throws.
        for (int link : links) state->cities.at(link).links.push_back(idx);
        CityState cs{.cityIdx = idx, .troops = 1000, .productivity = 1000, .disasterRate = 100};
        cs.factionId = owner;
        state->cityStates.insert_or_assign(idx, cs);
    }

    Faction faction(int id) const { return state->factions.at(id); }

    /// An officer record with every ability at `ability`.
    void addOfficer(int id, int ability = 70) {
        state->officers.insert_or_assign(
            id, Officer{.id = id, .name = "将" + std::to_string(id), .force = ability, .command = ability,
                        .intelligence = ability, .politics = ability});
    }

    static Army army(int troops, int morale = 200) {
        Army a;
        int left = troops;
        // Fills the six slots in order, at most 1000 each: 2500 troops give 1000, 1000, 500 and
        // three zeros, and anything above 6000 is lost.
        for (int* slot : {&a.mainForce, &a.vanguard, &a.leftWing, &a.rightWing, &a.leftReserve, &a.rightReserve}) {
            *slot = std::min(left, 1000);
            left -= *slot;
        }
        a.morale = morale;
        return a;
    }

    /// An employed officer of the faction garrisoned in the city with an army of `troops`.
    void garrison(int id, int factionId, int cityIdx, int troops = 6000, int morale = 200, int ability = 70) {
        // The officer is on expedition in the city with an army, and its id is appended to the
        // city's list. A repeated garrison of the same id appends it again.
        addOfficer(id, ability);
        OfficerState s;
        s.officerId = id;
        s.factionId = factionId;
        s.employmentStatus = OfficerEmploymentStatus::employed;
        s.taskStatus = OfficerTaskStatus::onExpedition;
        s.cityIdx = cityIdx;
        s.army = army(troops, morale);
        state->officerStates.insert_or_assign(id, s);
        CityState cs = state->cityStates.at(cityIdx);
        cs.officers.push_back(id);
        state->cityStates.insert_or_assign(cityIdx, cs);
    }

    /// An officer of the faction on standby in the city (employed unless said otherwise).
    void standby(int id, int factionId, int cityIdx, int ability = 70,
                 OfficerEmploymentStatus employment = OfficerEmploymentStatus::employed) {
        addOfficer(id, ability);
        OfficerState s;
        s.officerId = id;
        s.factionId = factionId;
        s.employmentStatus = employment;
        s.taskStatus = OfficerTaskStatus::standby;
        s.cityIdx = cityIdx;
        // Unlike garrison, this gives the officer no army and does not add it to the city's
        // officer list.
        state->officerStates.insert_or_assign(id, s);
    }

    /// An army of the faction on the road to the city.
    void marching(int id, int factionId, int targetCityIdx, int troops = 6000, int ability = 70) {
        addOfficer(id, ability);
        OfficerState s;
        s.officerId = id;
        s.factionId = factionId;
        s.employmentStatus = OfficerEmploymentStatus::employed;
        s.taskStatus = OfficerTaskStatus::onExpedition;
        // No cityIdx is set; the march path holds only the target, and the army has full morale of
        // 200.
        s.targetCityIdx = targetCityIdx;
        s.marchPath = std::vector<int>{targetCityIdx};
        s.army = army(troops);
        state->officerStates.insert_or_assign(id, s);
    }

    const OfficerState& stateOf(int id) const { return state->officerStates.at(id); }

    double attackPower(int id) const {
        // The true flag asks for attack power from officer and army alone, while defensePowerIn
        // passes false with the city record, its troops and its disaster rate.
        return OfficerEvaluationService::calculateActualSiegePower(state->officers.at(id), stateOf(id).army, true);
    }
    double defensePowerIn(int id, int cityIdx) const {
        const CityState& cs = state->cityStates.at(cityIdx);
        return OfficerEvaluationService::calculateActualSiegePower(
            state->officers.at(id), stateOf(id).army, false,
            SiegeDefence{&state->cities.at(cityIdx), cs.troops, cs.disasterRate});
    }

    /// Runs a snapshot build to its end on the manual loop.
    SituationSnapshot snapshotOf(int factionId) {
        // The result is read only after the loop is idle. EXPECT is used because ASSERT cannot
        // return from a function that yields a value.
        auto task = ai->buildSituationSnapshot(faction(factionId));
        loop.runUntilIdle();
        EXPECT_TRUE(task.isDone());
        return task.result();
    }

    /// Runs a whole military turn of the faction.
    void runTurn(int factionId, int day = 2) {
        auto task = ai->makeDecisions(faction(factionId), AIDifficulty::normal, day);
        loop.runUntilIdle();
        ASSERT_TRUE(task.isDone());
        task.result();
    }

    void queueOrder(int officerId, int from, int target, MarchMission mission = MarchMission::attack) {
        // Appends without looking the officer up, so an order can name an officer that has no
        // state.
        queue.append({officerId, from, target, mission});
    }
};

}  // namespace th::test
