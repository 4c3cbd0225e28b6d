// MarchService: clearing an officer from every officer list, the nearest own city, and the checks of a
// computer march request in their order.
#include <gtest/gtest.h>

#include "models/game_state.hpp"
#include "services/march_service.hpp"
#include "support/test_log.hpp"

using namespace th;

namespace {

// Checks MarchService against a GameState built by hand. The state has three factions, with
// factions 1 and 2 at war and faction 1 as the player's faction. addCity writes a City record and
// a matching CityState with troops of 100 plus the index, so a test can see whether troops were
// touched. officer and marcher build the marching officer with id 10, employed, with an army
// unless withArmy is false. Every test calls the service directly on that shared state, with no
// event loop or registry.
struct MarchServiceTest : ::testing::Test {
    std::shared_ptr<GameState> state = std::make_shared<GameState>(GameState::Fields{});
    MarchService service{state};

    void SetUp() override {
        addFaction(1, "曹操");
        addFaction(2, "刘备");
        addFaction(3, "孙权");
        FactionRelation war;
        war.factionAId = 1;
        war.factionBId = 2;
        war.relationValue = -100;
        war.isAtWar = true;
        // Only the pair 1 and 2 gets a relation entry, so faction 3 is at war with no one.
        state->factionRelations.insert_or_assign(relationKey(1, 2), war);
        state->selectedFactionId = 1;
    }

    void addFaction(int id, std::string name) {
        Faction f;
        f.id = id;
        f.name = std::move(name);
        state->factions.insert_or_assign(id, f);
    }
    void addCity(int idx, std::string name, int x, int y, std::optional<int> owner, std::vector<int> officers = {}) {
        City c;
        c.idx = idx;
        c.nameSimp = std::move(name);
        c.x = x;
        c.y = y;
        state->cities.insert_or_assign(idx, c);
        CityState s;
        s.cityIdx = idx;
        s.factionId = owner;
        s.troops = 100 + idx;
        s.officers = std::move(officers);
        state->cityStates.insert_or_assign(idx, s);
    }
    static Officer officer(std::string name = "张辽") {
        Officer o;
        o.id = 10;
        o.name = std::move(name);
        return o;
    }
    static OfficerState marcher(std::optional<int> faction = 1, bool withArmy = true) {
        OfficerState s;
        s.officerId = 10;
        s.factionId = faction;
        s.employmentStatus = OfficerEmploymentStatus::employed;
        if (withArmy) s.army = Army{};
        return s;
    }
};

}  // namespace

TEST_F(MarchServiceTest, CleanupRemovesTheOfficerFromEveryList) {
    // Officer 10 is listed twice in city 0, so cleanup must remove every copy and not just the
    // first.
    addCity(0, "许昌", 0, 0, 1, {10, 11, 10});
    addCity(1, "陈留", 5, 0, 1, {12});
    addCity(2, "洛阳", 9, 0, 2, {13, 10});
    // 11 and 13 have no officer state: the straight write keeps them, where updateCityState would drop them.
    service.cleanupOfficerFromCity(10);
    EXPECT_EQ(state->cityStates.at(0).officers, (std::vector<int>{11}));
    EXPECT_EQ(state->cityStates.at(1).officers, (std::vector<int>{12}));
    EXPECT_EQ(state->cityStates.at(2).officers, (std::vector<int>{13}));
    // Cleanup touches only the officer lists: city 2 keeps its troops of 100 + 2.
    EXPECT_EQ(state->cityStates.at(2).troops, 102);
    // Map order is kept.
    std::vector<int> order;
    for (const auto& [idx, s] : state->cityStates) order.push_back(idx);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    // Cleaning up an officer who is in no list changes nothing.
    service.cleanupOfficerFromCity(99);
    EXPECT_EQ(state->cityStates.at(0).officers, (std::vector<int>{11}));
}

TEST_F(MarchServiceTest, NearestFriendlyCity) {
    addCity(0, "许昌", 10, 0, 1);
    addCity(1, "陈留", 0, 10, 1);   // as near as 0, later in the map
    addCity(2, "洛阳", 1, 1, 2);    // nearer, but not ours
    addCity(3, "宛", 20, 20, 1);
    state->cityStates.insert_or_assign(7, CityState{.cityIdx = 7, .factionId = 1});  // no City record

    // From (0, 0), cities 0 and 1 are both 10 away, and the tie goes to city 0, the earlier in map
    // order.
    EXPECT_EQ(service.findNearestFriendlyCity(1, 0.0, 0.0), 0);
    // From (19.5, 19), city 3 at (20, 20) is about 1.1 away, far nearer than any other own city.
    EXPECT_EQ(service.findNearestFriendlyCity(1, 19.5, 19.0), 3);
    EXPECT_EQ(service.findNearestFriendlyCity(2, 50.0, 50.0), 2);
    // Faction 3 owns no city, so there is no answer; a city state with no City record is skipped,
    // not counted.
    EXPECT_EQ(service.findNearestFriendlyCity(3, 0.0, 0.0), std::nullopt);
    // With no faction given, nothing is searched.
    EXPECT_EQ(service.findNearestFriendlyCity(std::nullopt, 0.0, 0.0), std::nullopt);
}

TEST_F(MarchServiceTest, RequestChecksInOrder) {
    addCity(0, "许昌", 0, 0, 1);
    addCity(1, "洛阳", 5, 0, 2);     // at war with 1
    addCity(2, "建业", 9, 0, 3);     // at peace with 1
    addCity(3, "长沙", 9, 9, std::nullopt);
    addCity(4, "襄阳", 9, 5, 8);     // owner without a faction record
    // Builds a RouteFunction that ignores its arguments and always returns the given route.
    const auto routeOf = [](std::optional<std::vector<int>> route) {
        return [route](int, int, int) { return route; };
    };
    const auto twoCities = routeOf(std::vector<int>{0, 1});

    // Listed in the order the checks run: each case passes every earlier check and fails just its
    // own.
    const struct {
        const char* name;
        OfficerState state;
        int from;
        int to;
        RouteFunction route;
        std::string reason;
    } cases[] = {
        {"no army, even to the same city", marcher(1, false), 0, 0, twoCities, "张辽 没有军队"},
        {"unknown origin", marcher(), 42, 1, twoCities, "城池不存在"},
        {"unknown target", marcher(), 0, 42, twoCities, "城池不存在"},
        {"same city", marcher(), 0, 0, twoCities, "目的城市与出发城市相同"},
        {"city at peace", marcher(), 0, 2, twoCities, "目标城池建业(孙权)与张辽所属势力未交战"},
        {"owner without a record", marcher(), 0, 4, twoCities, "目标城池襄阳(无)与张辽所属势力未交战"},
        {"no route", marcher(), 0, 1, routeOf(std::nullopt), "无法找到有效路径"},
        {"one-city route", marcher(), 0, 1, routeOf(std::vector<int>{0}), "无法找到有效路径"},
        {"empty target goes on to the route", marcher(), 0, 3, routeOf(std::nullopt), "无法找到有效路径"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every refusal has canStart false, the reason text, and an empty route.
        const MarchRequestResult r = service.validateAIMarchRequest(c.route, c.from, officer(), c.state, c.to);
        EXPECT_FALSE(r.canStart);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_TRUE(r.route.empty());
    }
}

TEST_F(MarchServiceTest, AcceptedRequestCarriesTheRouteForTheMarchingFaction) {
    addCity(0, "许昌", 0, 0, 1);
    addCity(1, "洛阳", 5, 0, 2);
    addCity(2, "陈留", 3, 3, 1);
    std::vector<std::tuple<int, int, int>> asked;
    const RouteFunction route = [&](int from, int to, int faction) -> std::optional<std::vector<int>> {
        asked.emplace_back(from, to, faction);
        return std::vector<int>{from, to};
    };

    // An accepted request has an empty reason and carries the route exactly as the route function
    // returned it.
    MarchRequestResult r = service.validateAIMarchRequest(route, 0, officer(), marcher(), 1);
    EXPECT_EQ(r, (MarchRequestResult{true, "", {0, 1}}));
    // An officer without a faction marches for the player's faction.
    r = service.validateAIMarchRequest(route, 0, officer(), marcher(std::nullopt), 2);
    EXPECT_TRUE(r.canStart);
    // The route function gets origin, target and the marching faction; city 2 belongs to faction 1
    // itself and is accepted, so an own city passes the war check.
    EXPECT_EQ(asked, (std::vector<std::tuple<int, int, int>>{{0, 1, 1}, {0, 2, 1}}));

    // With the player on faction 3, the same officer marches for 3: its cities pass, faction 1's do not.
    state->selectedFactionId = 3;
    addCity(3, "建业", 9, 0, 3);
    // City 3 belongs to faction 3, now the marching faction, so the march is accepted.
    EXPECT_TRUE(service.validateAIMarchRequest(route, 0, officer(), marcher(std::nullopt), 3).canStart);
    // Factions 3 and 1 have no war entry, so a march from city 3 to city 2 of faction 1 is
    // refused.
    EXPECT_EQ(service.validateAIMarchRequest(route, 3, officer(), marcher(std::nullopt), 2).reason,
              "目标城池陈留(曹操)与张辽所属势力未交战");
}

TEST_F(MarchServiceTest, FailedRouteIsLogged) {
    addCity(0, "许昌", 0, 0, 1);
    addCity(1, "洛阳", 5, 0, 2);
    test::clearLog();
    service.validateAIMarchRequest([](int, int, int) { return std::optional<std::vector<int>>{}; }, 0, officer(),
                                   marcher(), 1);
    // A route that cannot be found leaves a warning entry in the test log.
    EXPECT_TRUE(test::logContains("warning|"));
}
