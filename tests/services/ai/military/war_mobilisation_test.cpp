/*
 * Tests the AI's war mobilisation and its recall helpers on the MilitaryFixture map. Each test
 * places standby, busy or garrisoned officers, sets faction 1's reserves, calls mobilizeForWar
 * through mobilise(), and then reads who holds an army and which march orders are queued. The
 * cases cover several gates: the reserve threshold, the cap on armies per border city, standby
 * officers ahead of busy ones and stronger ahead of weaker, captives passed over, and an arming
 * rolled back when no border city can be reached. Table-driven tests build a Fresh fixture per
 * case so that no case sees another's officers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "military_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

/// Faction 1 at war with faction 2 on one border city, B; the capital A lies behind it.
struct WarMobilisationTest : MilitaryFixture {
    // Archer and spearman default to 0, so a single argument puts the whole reserve into cavalry.
    void setReserves(int cavalry, int archer = 0, int spearman = 0) {
        Faction f = faction(1);
        f.reserveCavalry = cavalry;
        f.reserveArcher = archer;
        f.reserveSpearman = spearman;
        state->updateFaction(f);
    }

    // The three int pools are summed as long long so the total cannot overflow; the sum is
    // compared before and after an undone arming.
    long long reserves() const {
        const Faction& f = state->factions.at(1);
        return static_cast<long long>(f.reserveCavalry) + f.reserveArcher + f.reserveSpearman;
    }

    /// An employed officer of faction 1 busy with civil affairs or diplomacy in the city.
    void busy(int id, OfficerTaskStatus task, int ability, int cityIdx = 2) {
        // Starts from a standby officer and overrides only taskStatus, so city, ability and
        // employment stay as standby() sets them.
        standby(id, 1, cityIdx, ability);
        OfficerState st = stateOf(id);
        st.taskStatus = task;
        state->updateOfficerState(st);
    }

    void mobilise() { ai->mobilizeForWar(faction(1), {}); }

    // An officer counts as mobilised when his state holds an army, whatever orders are queued.
    bool armed(int id) const { return stateOf(id).army.has_value(); }
};

TEST_F(WarMobilisationTest, ArmsWhileTheReservesHold3000) {
    struct Case {
        int reserves;
        std::vector<bool> armed;  // officers 601 (stronger) and 602
    };
    // 2999 arms nobody, 3000 arms only the stronger 601, and 9000 arms both: officers are armed
    // strongest first, and arming stops once the reserves no longer hold 3000.
    for (const Case& c : {Case{2999, {false, false}}, Case{3000, {true, false}}, Case{9000, {true, true}}}) {
        // Overriding TestBody makes the fixture concrete so it can be built directly.
        struct Fresh : WarMobilisationTest {
            void TestBody() override {}
        };
        Fresh t;
        t.standby(601, 1, 0, 80);
        t.standby(602, 1, 0, 60);
        t.setReserves(c.reserves);
        t.mobilise();
        EXPECT_EQ((std::vector<bool>{t.armed(601), t.armed(602)}), c.armed) << c.reserves;
        if (t.armed(601)) {
            ASSERT_EQ(t.queue.countFor(601), 1) << c.reserves;
            // The one order carries the new army from the capital, 0, to the border city B, 1.
            EXPECT_EQ(t.queue[0], (PendingMarch{.officerId = 601, .fromCityIdx = 0, .targetCityIdx = 1,
                                                .mission = MarchMission::transfer}));
        }
    }
}

TEST_F(WarMobilisationTest, StopsAtTwoArmiesPerBorderCity) {
    // Two border cities allow four armies; the three garrisons plus 601 reach that cap, which
    // leaves 602 unarmed.
    addCity(7, 1, {3, 0});  // a second border city
    for (int id : {611, 612, 613}) garrison(id, 1, 2);
    standby(601, 1, 0);
    standby(602, 1, 0);
    mobilise();
    EXPECT_TRUE(armed(601));
    EXPECT_FALSE(armed(602));
}

TEST_F(WarMobilisationTest, WhoIsArmed) {
    struct Case {
        const char* name;
        std::function<void(WarMobilisationTest&)> setUp;
        int expected;
    };
    const std::vector<Case> cases{
        {"a standby officer before a stronger civil officer",
         [](WarMobilisationTest& t) {
             t.standby(601, 1, 0, 40);
             t.busy(620, OfficerTaskStatus::civilAffairs, 90);
         },
         601},
        {"the stronger of a civil officer and a diplomat",
         [](WarMobilisationTest& t) {
             t.busy(620, OfficerTaskStatus::civilAffairs, 60);
             t.busy(630, OfficerTaskStatus::diplomacy, 80);
         },
         630},
        {"a captive on standby is passed over",
         [](WarMobilisationTest& t) {
             t.standby(640, 1, 0, 95, OfficerEmploymentStatus::captured);
             t.standby(601, 1, 0, 40);
         },
         601},
    };
    struct Fresh : WarMobilisationTest {
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t;
        // This is enough for exactly one army, so only the officer the case expects can be armed.
        t.setReserves(3000);  // one army's worth
        c.setUp(t);
        t.mobilise();
        // Every officer is checked, so the case also fails if someone other than the expected
        // officer was armed.
        for (const auto& [id, st] : t.state->officerStates)
            EXPECT_EQ(st.army.has_value(), id == c.expected) << c.name << ": officer " << id;
    }
}

TEST_F(WarMobilisationTest, RecalledOfficersWaitAtTheCapital) {
    busy(620, OfficerTaskStatus::civilAffairs, 60, 1);
    busy(630, OfficerTaskStatus::diplomacy, 60, 2);
    // Both recalls leave the officer on standby in city 0, whether he started in city 1 or city 2.
    EXPECT_TRUE(ai->recallFromCivilAffairsForWar(620, 0));
    EXPECT_TRUE(ai->recallFromDiplomacyForWar(630, 0));  // no posting on record
    for (int id : {620, 630}) {
        EXPECT_EQ(stateOf(id).taskStatus, OfficerTaskStatus::standby) << id;
        EXPECT_EQ(stateOf(id).cityIdx, 0) << id;
    }
    // An id with no officer state is refused with false.
    EXPECT_FALSE(ai->recallFromCivilAffairsForWar(999, 0));

    // A posting is cancelled; he comes to the capital passed in even where the posting would send him elsewhere.
    busy(631, OfficerTaskStatus::diplomacy, 60, 2);
    DiplomatAssignment posting{.officerId = 631, .fromFactionId = 1, .toFactionId = 3, .startDay = 1};
    posting.id = "diplomat_1_3_631";
    state->diplomatAssignments.insert_or_assign(posting.id, posting);
    // The second argument is where he waits; he lands in city 2, not wherever the posting points.
    EXPECT_TRUE(ai->recallFromDiplomacyForWar(631, 2));
    EXPECT_FALSE(state->getDiplomatAssignmentByOfficer(631));
    EXPECT_EQ(stateOf(631).taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(stateOf(631).cityIdx, 2);
}

TEST_F(WarMobilisationTest, AnArmyForTheCapitalOnTheFrontStaysThere) {
    // The capital faces D too; B already holds a strong army, so the capital is the least garrisoned.
    state->cities.at(0).links.push_back(3);
    state->cities.at(3).links.push_back(0);
    // The strong garrison at B leaves the capital as the least garrisoned border city, so the
    // first army is raised there and needs no march.
    garrison(610, 1, 1, 6000, 200, 95);
    standby(601, 1, 0, 60);
    standby(602, 1, 0, 50);
    mobilise();
    EXPECT_TRUE(armed(601));
    EXPECT_FALSE(queue.hasOrderFor(601)) << "he holds the capital";
    // With 601 counted at the capital, the next army goes to B.
    ASSERT_TRUE(armed(602));
    ASSERT_EQ(queue.countFor(602), 1);
    EXPECT_EQ(queue[0].targetCityIdx, 1);
}

TEST_F(WarMobilisationTest, NoReachableBorderCityUndoesTheArming) {
    // Cut the capital off from B.
    std::erase(state->cities.at(0).links, 1);
    std::erase(state->cities.at(1).links, 0);
    standby(601, 1, 0);
    standby(602, 1, 0);
    const long long before = reserves();
    mobilise();
    // Unchanged reserves show the arming was fully undone, not merely left without an order.
    EXPECT_EQ(reserves(), before);
    EXPECT_EQ(stateOf(601).taskStatus, OfficerTaskStatus::standby);
    EXPECT_FALSE(armed(601));
    EXPECT_EQ(stateOf(601).cityIdx, 0);
    // The rollback must also take him off the capital's garrison list.
    const std::vector<int>& capitalOfficers = state->cityStates.at(0).officers;
    EXPECT_EQ(std::find(capitalOfficers.begin(), capitalOfficers.end(), 601), capitalOfficers.end());
    EXPECT_FALSE(armed(602));
    EXPECT_TRUE(queue.empty());
}

TEST_F(WarMobilisationTest, NobodyAtPeace) {
    setWar(1, 2, false);
    standby(601, 1, 0);
    // Even with a city state passed in, peace with faction 2 arms nobody.
    ai->mobilizeForWar(faction(1), {state->cityStates.at(1)});
    EXPECT_FALSE(armed(601));
}

}  // namespace
