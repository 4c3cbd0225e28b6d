// The map screen's march-target selection without a screen: entering and leaving it, the re-route rule
// (the end of the army's road leg nearer to the target), every refusal of a tapped city, and the incoming-enemy
// test of the march confirmation.
#include <gtest/gtest.h>

#include "models/game_state.hpp"
#include "services/march_target_selection.hpp"
#include "services/path_finding_service.hpp"

using namespace th;

namespace {

// Checks MarchTargetSelection without any screen, on a LineMap of five cities that all belong to
// kPlayer. begin and end switch the selection on and off, and plan turns a tapped city into either
// a MarchTargetPlan or a MarchTargetRefusal. plan needs the state, the target, the list of
// highlighted cities, an optional PathFindingService and the army's current road leg. rerouteStart
// and detectIncomingEnemy are static, so they are called on bare City and GameState values.
// kPlayer is both the selected faction and every city's owner, so every city counts as one of the
// player's own.
constexpr int kPlayer = 1;

/// Four own cities on a line, 0 - 1 - 2 - 3, ten grid points apart, and a cut-off city 4.
struct LineMap {
    std::vector<City> cities;
    std::vector<Road> roads;
    std::shared_ptr<GameState> state = std::make_shared<GameState>(GameState::Fields{});

    LineMap() {
        state->selectedFactionId = kPlayer;
        for (int i = 0; i < 5; ++i) {
            City c;
            c.idx = i;
            c.nameSimp = "城" + std::to_string(i);
            c.x = i * 10;
            // City 4 lies far off the line, and none of the roads below reaches it, so any route
            // to it fails.
            c.y = i == 4 ? 100 : 0;
            cities.push_back(c);
            state->cities.insert_or_assign(i, c);
            CityState s;
            s.cityIdx = i;
            s.factionId = kPlayer;
            state->cityStates.insert_or_assign(i, s);
        }
        // Roads link only neighbours, 0-1, 1-2 and 2-3, each at cost 1.
        for (int i = 0; i < 3; ++i) {
            Road r;
            r.fromCityIdx = i;
            r.toCityIdx = i + 1;
            r.travelCost = 1;
            roads.push_back(r);
        }
    }
    const City& city(int idx) const { return state->cities.at(idx); }
    // Each call builds its own PathFindingService from the map's cities, state and roads.
    PathFindingService paths() const { return PathFindingService(cities, state, roads); }
};

Officer officer(int id) {
    Officer o;
    o.id = id;
    o.name = "将" + std::to_string(id);
    return o;
}

OfficerState inCity(int id, std::optional<int> cityIdx) {
    OfficerState s;
    s.officerId = id;
    s.factionId = kPlayer;
    s.cityIdx = cityIdx;
    // Every helper officer is on expedition, the status a re-route starts from.
    s.taskStatus = OfficerTaskStatus::onExpedition;
    return s;
}

// Lists every city, so no target is refused for not being highlighted.
const std::vector<int> kAll{0, 1, 2, 3, 4};

}  // namespace

TEST(MarchTargetSelectionTest, OnlyEnteringTheSelectionCountsAndLeavingForgetsTheOfficer) {
    MarchTargetSelection selection;
    EXPECT_FALSE(selection.end()) << "nothing to leave";
    // begin returns true only when it switches the selection on; a re-route with a position keeps
    // that position.
    EXPECT_TRUE(selection.begin(officer(7), inCity(7, 0), true, Vec2{5, 0}));
    EXPECT_TRUE(selection.isRerouting());
    ASSERT_TRUE(selection.rerouteStartPosition());
    // A second order while the selection is on replaces the officer but does not enter again.
    EXPECT_FALSE(selection.begin(officer(8), inCity(8, 1), false, Vec2{5, 0}));
    EXPECT_EQ(selection.officer()->id, 8);
    EXPECT_FALSE(selection.isRerouting());
    EXPECT_FALSE(selection.rerouteStartPosition()) << "a new march has no start position";
    EXPECT_TRUE(selection.end());
    EXPECT_FALSE(selection.active());
    EXPECT_FALSE(selection.officer());
    EXPECT_FALSE(selection.officerState());
}

// The cities sit 10 apart on a line. For leg 1-2 and target 3, city 2 is 10 away and city 1 is 20
// away, so the march leaves from 2. Toward target 0 it leaves from 1, whichever way the leg runs.
TEST(MarchTargetSelectionTest, ARerouteLeavesFromTheEndOfTheLegNearerToTheTarget) {
    LineMap m;
    struct Case {
        int legFrom, legTo, target, expectedStart;
    };
    for (const Case c : {Case{1, 2, 3, 2}, Case{1, 2, 0, 1}, Case{2, 1, 0, 1}, Case{2, 1, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << c.legFrom << "->" << c.legTo << " to " << c.target);
        EXPECT_EQ(MarchTargetSelection::rerouteStart(m.city(c.legFrom), m.city(c.legTo), m.city(c.target)).idx,
                  c.expectedStart);
        MarchTargetSelection selection;
        // An army on a road has no city, so the officer state has none; position 15, 0 lies
        // between cities 1 and 2.
        selection.begin(officer(7), inCity(7, std::nullopt), true, Vec2{15, 0});
        const auto paths = m.paths();
        // Given a leg, plan starts from rerouteStart's city and finds a road path from there to
        // the target.
        auto result = selection.plan(*m.state, m.city(c.target), kAll, &paths, MarchLeg{c.legFrom, c.legTo});
        ASSERT_TRUE(std::holds_alternative<MarchTargetPlan>(result));
        const auto& plan = std::get<MarchTargetPlan>(result);
        EXPECT_EQ(plan.origin.idx, c.expectedStart);
        EXPECT_TRUE(plan.reroute);
        EXPECT_EQ(plan.path.front(), c.expectedStart);
        EXPECT_EQ(plan.path.back(), c.target);
    }
    // Both ends equally far: the leg's start.
    City middle = m.city(1);
    middle.x = 15;
    // City 1 moved to x 15 is 5 from city 1 at 10 and 5 from city 2 at 20.
    EXPECT_EQ(MarchTargetSelection::rerouteStart(m.city(1), m.city(2), middle).idx, 1);
}

TEST(MarchTargetSelectionTest, ANewMarchLeavesFromTheOfficersCityInHisFaction) {
    LineMap m;
    MarchTargetSelection selection;
    selection.begin(officer(7), inCity(7, 0), false, std::nullopt);
    const auto paths = m.paths();
    auto result = selection.plan(*m.state, m.city(3), kAll, &paths, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<MarchTargetPlan>(result));
    const auto& plan = std::get<MarchTargetPlan>(result);
    EXPECT_EQ(plan.origin.idx, 0);
    // Without a re-route, the path runs over every road from the officer's city to the target.
    EXPECT_EQ(plan.path, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(plan.marchingFactionId, kPlayer);
    EXPECT_FALSE(plan.reroute);
}

TEST(MarchTargetSelectionTest, ATappedCityThatCannotBeReachedIsRefusedWithItsReason) {
    LineMap m;
    const auto paths = m.paths();
    struct Case {
        const char* what;
        OfficerState state;
        bool reroute;
        std::optional<Vec2> position;
        std::vector<int> reachable;
        bool withPaths;
        std::optional<MarchLeg> leg;
        int target;
        MarchTargetRefusal expected;
    };
    // Refusals are checked in a fixed order. A re-route never needs the officer's city, so those
    // cases reach the later checks with an officer in no city.
    const Case cases[] = {
        {"not highlighted", inCity(7, 0), false, std::nullopt, {1, 2}, true, std::nullopt, 3,
         MarchTargetRefusal::notHighlighted},
        {"no route service", inCity(7, 0), false, std::nullopt, kAll, false, std::nullopt, 3,
         MarchTargetRefusal::noPathFinding},
        {"officer in no city", inCity(7, std::nullopt), false, std::nullopt, kAll, true, std::nullopt, 3,
         MarchTargetRefusal::officerHasNoCity},
        {"city not in the game", inCity(7, 42), false, std::nullopt, kAll, true, std::nullopt, 3,
         MarchTargetRefusal::originMissing},
        {"no road", inCity(7, 0), false, std::nullopt, kAll, true, std::nullopt, 4, MarchTargetRefusal::noRoute},
        {"re-route without a position", inCity(7, std::nullopt), true, std::nullopt, kAll, true, MarchLeg{1, 2}, 3,
         MarchTargetRefusal::noRerouteStart},
        {"re-route without a marker", inCity(7, std::nullopt), true, Vec2{1, 1}, kAll, true, std::nullopt, 3,
         MarchTargetRefusal::noArmyMarker},
        {"leg end unknown", inCity(7, std::nullopt), true, Vec2{1, 1}, kAll, true, MarchLeg{1, std::nullopt}, 3,
         MarchTargetRefusal::segmentEndsMissing},
        {"leg city not in the game", inCity(7, std::nullopt), true, Vec2{1, 1}, kAll, true, MarchLeg{1, 42}, 3,
         MarchTargetRefusal::segmentCityMissing},
        {"re-route with no road", inCity(7, std::nullopt), true, Vec2{1, 1}, kAll, true, MarchLeg{1, 2}, 4,
         MarchTargetRefusal::noRoute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarchTargetSelection selection;
        selection.begin(officer(7), c.state, c.reroute, c.position);
        // A null service pointer stands for the missing route service.
        auto result = selection.plan(*m.state, m.city(c.target), c.reachable, c.withPaths ? &paths : nullptr, c.leg);
        ASSERT_TRUE(std::holds_alternative<MarchTargetRefusal>(result));
        EXPECT_EQ(std::get<MarchTargetRefusal>(result), c.expected);
    }
}

namespace {

// One enemy army per case: the city it marches toward, its remaining path, and whether it counts
// as coming for the leg.
struct IncomingCase {
    const char* name;
    std::optional<int> enemyTarget;
    std::optional<std::vector<int>> enemyPath;
    bool expected;
};

}  // namespace

TEST(MarchTargetSelectionTest, TheIncomingEnemyTestLooksAtAnyOtherFactionsArmyOnTheLeg) {
    // Origin 1 and target 2 are linked; officer 900 of another faction is on expedition.
    GameState s(GameState::Fields{});
    s.selectedFactionId = 1;
    // Only cities 1 and 2 are linked; city 3 has no links at all.
    s.cities.insert_or_assign(1, City{.idx = 1, .links = {2}});
    s.cities.insert_or_assign(2, City{.idx = 2, .links = {1}});
    s.cities.insert_or_assign(3, City{.idx = 3});
    const std::vector<IncomingCase> cases = {
        {"heads for the origin over the linked target", 1, std::vector<int>{3}, true},
        {"heads for the origin through the target", 1, std::vector<int>{2, 1}, true},
        {"passes both cities", 3, std::vector<int>{2, 1, 3}, true},
        {"passes only the target", 3, std::vector<int>{2, 3}, false},
        {"no target", std::nullopt, std::vector<int>{2, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OfficerState o;
        o.officerId = 900;
        o.factionId = 2;
        o.taskStatus = OfficerTaskStatus::onExpedition;
        o.targetCityIdx = c.enemyTarget;
        o.marchPath = c.enemyPath;
        s.officerStates.insert_or_assign(900, o);
        // With origin 1 and target 2, any case that passes both cities, or heads for the origin,
        // counts. Only the target on its path, or no target at all, does not.
        EXPECT_EQ(MarchTargetSelection::detectIncomingEnemy(s, 1, 1, 2), c.expected);
        o.factionId = 1;  // the player's own army never counts
        s.officerStates.insert_or_assign(900, o);
        EXPECT_FALSE(MarchTargetSelection::detectIncomingEnemy(s, 1, 1, 2));
    }
    EXPECT_FALSE(MarchTargetSelection::detectIncomingEnemy(s, 1, 1, 77)) << "a target not in the game";
}
