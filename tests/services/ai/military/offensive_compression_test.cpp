#include <gtest/gtest.h>

#include <functional>

#include "military_fixture.hpp"
#include "services/ai/military/offensive_compression.hpp"

using namespace th;
using namespace th::test;

namespace {

/// The fixture's map plus an enemy city 10 (faction 2, no officer stationed) touching own cities 11, 12
/// and 13, whose only enemy neighbour it is; city 1 (B) stays on the front against D.
struct OffensiveCompressionTest : MilitaryFixture {
    OffensiveCompressionTest() {
        addCity(10, 2, {6});
        addCity(11, 1, {10, 0});
        addCity(12, 1, {10, 0});
        addCity(13, 1, {10, 2});
        garrison(101, 1, 11, 6000, 200, 60);
        garrison(102, 1, 12, 6000, 90, 90);  // strongest, with morale far below any attack floor
        garrison(103, 1, 13, 6000, 200, 50);
    }

    /// Four border cities held by `available` armies.
    SituationSnapshot snapshot(int available) const {
        SituationSnapshot s;
        s.factionId = 1;
        s.borderCities = {1, 11, 12, 13};
        for (int i = 0; i < available; ++i) s.officerClassification.frontlineGarrison.push_back(OfficerInfo{});
        return s;
    }

    int run(int available, const DefenseMap& defenseMap = {}) {
        return runOffensiveCompression(ai->world(), faction(1), snapshot(available), defenseMap);
    }
};

TEST_F(OffensiveCompressionTest, SendsTheStrongestFreeGarrisonAgainstTheUndefendedBottleneck) {
    EXPECT_EQ(run(1), 2);  // three own cities off the front, less the one taken
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0], (PendingMarch{.officerId = 102, .fromCityIdx = 12, .targetCityIdx = 10,
                                      .mission = MarchMission::attack}));
    EXPECT_TRUE(ai->touchedCityIdxs().contains(12));
}

TEST_F(OffensiveCompressionTest, CasesThatQueueNothing) {
    struct Case {
        const char* name;
        std::function<void(OffensiveCompressionTest&)> setUp;
        int available;
    };
    const std::vector<Case> cases{
        {"enough armies for the front", [](OffensiveCompressionTest&) {}, 4},
        {"a stationed officer defends the enemy city",
         [](OffensiveCompressionTest& t) { t.garrison(201, 2, 10); }, 1},
        {"the enemy city is the only enemy neighbour of a single own city",
         [](OffensiveCompressionTest& t) {
             t.state->cities.at(12).links.push_back(3);
             t.state->cities.at(13).links.push_back(3);
         },
         1},
        {"at peace with the owner", [](OffensiveCompressionTest& t) { t.setWar(1, 2, false); }, 1},
    };
    struct Fresh : OffensiveCompressionTest {
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t;
        c.setUp(t);
        EXPECT_EQ(t.run(c.available), 0) << c.name;
        EXPECT_TRUE(t.queue.empty()) << c.name;
    }
}

// City troops alone do not defend: the city counts as undefended whatever its garrison of troops.
TEST_F(OffensiveCompressionTest, CityTroopsAloneDoNotDefend) {
    CityState cs = state->cityStates.at(10);
    cs.troops = 50000;
    state->cityStates.insert_or_assign(10, cs);
    EXPECT_EQ(run(1), 2);
}

// Officers kept by the defence budget, already ordered, or held captive are never sent; another relieved
// city can still supply the attacker.
TEST_F(OffensiveCompressionTest, SkipsKeptQueuedAndCaptiveOfficers) {
    OfficerState captive = state->officerStates.at(101);
    captive.employmentStatus = OfficerEmploymentStatus::captured;
    state->officerStates.insert_or_assign(101, captive);
    queue.append(PendingMarch{.officerId = 103, .fromCityIdx = 13, .targetCityIdx = 2,
                              .mission = MarchMission::transfer});
    EXPECT_EQ(run(1, DefenseMap{{12, {102}}}), 0);
    EXPECT_EQ(queue.size(), 1u);

    queue.clear();
    EXPECT_EQ(run(1, DefenseMap{{12, {102}}}), 2);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].officerId, 103);
}

// With three armies for four border cities one sortie relieving three cities suffices: 3 >= 4 - 2.
TEST_F(OffensiveCompressionTest, StopsOnceTheFrontMatchesTheArmies) {
    addCity(20, 2, {6});
    addCity(21, 1, {20, 0});
    addCity(22, 1, {20, 0});
    garrison(104, 1, 21);
    garrison(105, 1, 22);
    SituationSnapshot s = snapshot(3);
    s.borderCities.insert(21);
    s.borderCities.insert(22);
    s.officerClassification.frontlineGarrison.push_back(OfficerInfo{});
    s.officerClassification.frontlineGarrison.push_back(OfficerInfo{});
    // Five armies for six border cities: the first sortie (S = 2) ends the step.
    EXPECT_EQ(runOffensiveCompression(ai->world(), faction(1), s, {}), 2);
    EXPECT_EQ(queue.size(), 1u);
}

}  // namespace
