#include <gtest/gtest.h>

#include <functional>

#include "military_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

std::optional<PendingMarch> orderOf(const PendingMarchQueue& queue, int officerId) {
    for (const PendingMarch& o : queue.orders())
        if (o.officerId == officerId) return o;
    return std::nullopt;
}

void setReserves(GameState& state, int factionId, int cavalry, int archer = 0, int spearman = 0) {
    Faction f = state.factions.at(factionId);
    f.reserveCavalry = cavalry;
    f.reserveArcher = archer;
    f.reserveSpearman = spearman;
    state.updateFaction(f);
}

/// Faction 1 with no reserves and no empty city within reach (E belongs to faction 3, at peace), so that
/// only the moving of idle garrisons acts: C's army is idle inland, B is the one border city, facing D
/// where a weak enemy army stands.
struct ResidualForcesTest : MilitaryFixture {
    ResidualForcesTest() {
        setOwner(4, 3);
        setReserves(*state, 1, 0);
        garrison(301, 1, 2);
        garrison(501, 2, 3, 2000, 200, 40);
    }

    void deploy(std::set<int> committed = {}, const DefenseMap& defenseMap = {}) {
        const SituationSnapshot s = snapshotOf(1);
        ai->deployResidualForces(faction(1), s, defenseMap, committed, {});
    }
};

TEST_F(ResidualForcesTest, AnIdleInlandGarrisonMovesToTheBorder) {
    std::set<int> committed;
    const SituationSnapshot s = snapshotOf(1);
    ai->deployResidualForces(faction(1), s, {}, committed, {});
    EXPECT_EQ(orderOf(queue, 301), (PendingMarch{.officerId = 301, .fromCityIdx = 2, .targetCityIdx = 1,
                                                 .mission = MarchMission::transfer}));
    EXPECT_TRUE(committed.contains(301));
}

TEST_F(ResidualForcesTest, ArmiesThatStay) {
    struct Case {
        const char* name;
        std::function<void(ResidualForcesTest&)> setUp;
        std::set<int> committed;
        int officerId;
    };
    const std::vector<Case> cases{
        {"committed by the attack steps", {}, {301}, 301},
        {"already queued", [](ResidualForcesTest& t) { t.queueOrder(301, 2, 0, MarchMission::transfer); }, {}, 301},
        {"a garrison of a border city", [](ResidualForcesTest& t) { t.garrison(302, 1, 1); }, {}, 302},
        {"a capital garrison below 3000 troops", [](ResidualForcesTest& t) { t.garrison(303, 1, 0, 2999); }, {}, 303},
        {"a captive never marches for his captor",
         [](ResidualForcesTest& t) {
             OfficerState st = t.stateOf(301);
             st.employmentStatus = OfficerEmploymentStatus::captured;
             t.state->updateOfficerState(st);
         },
         {}, 301},
    };
    struct Fresh : ResidualForcesTest {
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t;
        if (c.setUp) c.setUp(t);
        const std::size_t before = t.queue.size();
        t.deploy(c.committed);
        const std::optional<PendingMarch> order = orderOf(t.queue, c.officerId);
        if (before == 0)
            EXPECT_FALSE(order) << c.name;
        else
            EXPECT_EQ(t.queue.countFor(c.officerId), 1) << c.name;
    }
}

TEST_F(ResidualForcesTest, ACapitalGarrisonOf3000TroopsMoves) {
    garrison(303, 1, 0, 3000);
    deploy({301});
    EXPECT_TRUE(orderOf(queue, 303));
}

TEST_F(ResidualForcesTest, AWellHeldBorderCityReceivesNobody) {
    garrison(401, 1, 1, 6000, 200, 90);
    garrison(402, 1, 1, 6000, 200, 90);
    deploy({}, DefenseMap{{1, {401, 402}}});
    EXPECT_FALSE(orderOf(queue, 301)) << "two strong defenders";

    queue.clear();
    deploy({}, DefenseMap{{1, {401}}});
    EXPECT_TRUE(orderOf(queue, 301)) << "one strong defender facing the enemy still gets company";
}

TEST_F(ResidualForcesTest, AnUndefendedCityIsNeverWellHeld) {
    // No enemy army anywhere: no threat source, but nobody defends B.
    state->officerStates.erase(501);
    CityState d = state->cityStates.at(3);
    d.officers.clear();
    state->cityStates.insert_or_assign(3, d);
    deploy();
    EXPECT_TRUE(orderOf(queue, 301));
}

TEST_F(ResidualForcesTest, TheThreatenedUnderDefendedCityComesFirst) {
    // A second border city 7 facing D, unthreatened by any army; B is threatened.
    addCity(7, 1, {6, 2});
    garrison(401, 1, 1, 1000, 200, 20);  // far weaker than the enemy next door
    deploy();
    ASSERT_TRUE(orderOf(queue, 301));
    EXPECT_EQ(orderOf(queue, 301)->targetCityIdx, 1);
}

/// Two border cities (B and 7 both face D), an empty city E behind B, and armies enough that the gates
/// below are the only thing that changes.
struct ResidualGatesTest : MilitaryFixture {
    ResidualGatesTest() {
        addCity(7, 1, {3, 0});
        standby(360, 1, 0);
    }
};

TEST_F(ResidualGatesTest, MobilisationNeedsReservesAndThinFieldForces) {
    struct Case {
        const char* name;
        int reserves;
        int onExpedition;
        bool armed;
    };
    const std::vector<Case> cases{
        {"reserves below 3000", 2999, 3, false},
        {"3000 in reserve and 3 armies for 2 border cities", 3000, 3, true},
        {"3000 in reserve and 4 armies", 3000, 4, false},
    };
    struct Fresh : ResidualGatesTest {
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t;
        t.setOwner(4, 3);  // no empty city: the safe expansion would arm him too
        setReserves(*t.state, 1, c.reserves);
        for (int i = 0; i < c.onExpedition; ++i) t.garrison(370 + i, 1, i % 2 ? 1 : 7);
        std::set<int> committed;
        t.ai->deployResidualForces(t.faction(1), t.snapshotOf(1), {}, committed, {});
        EXPECT_EQ(t.stateOf(360).army.has_value(), c.armed) << c.name;
    }
}

TEST_F(ResidualGatesTest, SafeExpansionRunsWhenReservesAreThinForTheCities) {
    // Four cities: the threshold is 24000. Four armies on the front keep the mobilisation out.
    struct Case {
        int reserves;
        bool expanded;
    };
    for (const Case& c : {Case{23999, true}, Case{24000, false}}) {
        struct Fresh : ResidualGatesTest {
            void TestBody() override {}
        };
        Fresh t;
        for (int i = 0; i < 4; ++i) t.garrison(370 + i, 1, i % 2 ? 1 : 7);
        setReserves(*t.state, 1, c.reserves);
        std::set<int> committed;
        t.ai->deployResidualForces(t.faction(1), t.snapshotOf(1), {}, committed, {});
        const std::optional<PendingMarch> order = orderOf(t.queue, 360);
        EXPECT_EQ(order.has_value(), c.expanded) << c.reserves;
        if (order) { EXPECT_EQ(order->targetCityIdx, 4); }
    }
}

}  // namespace
