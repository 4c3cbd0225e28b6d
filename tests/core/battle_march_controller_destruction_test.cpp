// The destruction of a faction: what is removed, how its officers (captives included) are taken or set free,
// the recalled diplomats, the end-of-game callbacks, the markers of its armies on the road, and (on the fixture
// pack) an officer whose history offers him another lord.
#include "core/battle_march_controller_live_fixture.hpp"
#include "core/battle_march_controller_pack_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

class BattleMarchControllerDestructionTest : public LiveControllerFixture {
protected:
    /// Liu Bei has lost both his cities; his officers 4 and 5 stand in 戊城 outside its list.
    void liuBeiHasNoCityLeft() {
        // Both cities go to faction 1 with empty garrison lists, so faction 2 owns no city when a
        // test calls destroy; officers 4 and 5 keep their place in 戊城 but no list names them.
        for (int city : {3, 4}) {
            setOwner(city, 1);
            setGarrison(city, {});
        }
    }
    // The conquering officer defaults to officer 1, and a conquerorFaction of nullopt means no
    // faction takes the captives. settle() lets the queued answers run, so the checks that follow
    // see the state after them.
    void destroy(int factionId, std::optional<int> conquerorFaction, int conqueror = 1) {
        ctl->handleFactionDestruction(state->factions.at(factionId), officer(conqueror), conquerorFaction);
        settle();
    }
};

// Whether an officer is taken or set free is random, so the test runs 20 seeds and sums both
// outcomes to show each one occurs.
TEST_F(BattleMarchControllerDestructionTest, AFactionLeavesNoTraceAndItsOfficersAreTakenOrSetFree) {
    int capturedSeen = 0;
    int escapedSeen = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // SetUp() is called again so each seed starts from a fresh fixture; the new RandomSource
        // makes each pass repeatable.
        SetUp();
        ctl->random() = RandomSource(seed);
        liuBeiHasNoCityLeft();
        // Officer 9 joins faction 2 on standby in city 4; because his name matches the faction's
        // name, he counts as its lord.
        addOfficer(9, 2, 4, OfficerTaskStatus::standby);
        state->officers.at(9).name = "刘备";  // the lord: his name is the faction's
        // Officer 3, once Sun Quan's, is Liu Bei's captive.
        state->removeOfficerFromCity(0, 3);
        setState(officerState(3).copyWith({.factionId = 2,
                                           .employmentStatus = OfficerEmploymentStatus::captured,
                                           .army = clear,
                                           .cityIdx = clear,
                                           .originalFactionId = 3,
                                           .capturedDay = 0}));
        // Both assignments involve faction 2, so the destruction must clear the list and send
        // officer 6 back to standby in city 5.
        ASSERT_TRUE(state->assignDiplomat(3, 2, 6, 0));
        ASSERT_TRUE(state->assignDiplomat(2, 1, 5, 0));
        // Captives join faction 1, so its officer count must rise by exactly the number taken.
        const int officerCountBefore = state->factions.at(1).officerCount;
        expectSound("before");

        destroy(2, 1);
        expectSound("after the destruction");

        EXPECT_FALSE(state->factions.contains(2));
        EXPECT_FALSE(state->factionAIEnabled.contains(2));
        // No relation row may keep faction 2 on either side.
        for (const auto& [key, r] : state->factionRelations) {
            EXPECT_NE(r.factionAId, 2);
            EXPECT_NE(r.factionBId, 2);
        }
        EXPECT_TRUE(state->diplomatAssignments.empty());
        EXPECT_EQ(officerState(6).taskStatus, OfficerTaskStatus::standby) << "Sun Quan's diplomat came home";
        EXPECT_EQ(officerState(6).cityIdx, 5);

        int taken = 0;
        // These are the four people of faction 2: officers 4 and 5, the lord 9, and the captive 3.
        // Whatever happens to them, each ends with no city, no army, and standby status.
        for (int id : {4, 5, 9, 3}) {
            const OfficerState s = officerState(id);
            EXPECT_EQ(s.cityIdx, std::nullopt);
            EXPECT_EQ(s.army, std::nullopt);
            EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
            // A captured officer belongs to faction 1 with loyalty between 30 and 50 and faction 2
            // as his original faction, which replaces officer 3's earlier 3. A freed officer has
            // no faction and loyalty 50.
            if (s.employmentStatus == OfficerEmploymentStatus::captured) {
                ++taken;
                EXPECT_NE(id, 9) << "the lord always escapes";
                EXPECT_EQ(s.factionId, 1);
                EXPECT_EQ(s.originalFactionId, 2) << "also the recaptured captive";
                EXPECT_GE(s.loyalty, 30);
                EXPECT_LE(s.loyalty, 50);
                EXPECT_EQ(s.capturedDay, clock->getCurrentDay());
                EXPECT_EQ(s.capturedFromFactionName, "刘备");
            } else {
                EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::free);
                EXPECT_EQ(s.factionId, std::nullopt);
                EXPECT_EQ(s.loyalty, 50);
                EXPECT_EQ(s.originalFactionId, std::nullopt);
            }
        }
        ASSERT_EQ(destroyed.size(), 1u);
        EXPECT_EQ(destroyed[0].factionName, "刘备");
        EXPECT_EQ(destroyed[0].conquerorName, "曹操");
        // The counts must agree with each other: captured plus escaped is 4, and each capture
        // appears once in the captures list.
        EXPECT_EQ(destroyed[0].capturedCount, taken);
        EXPECT_EQ(destroyed[0].escapedCount, 4 - taken);
        EXPECT_EQ(static_cast<int>(captures.size()), taken);
        EXPECT_EQ(state->factions.at(1).officerCount, officerCountBefore + taken);
        capturedSeen += taken;
        escapedSeen += 4 - taken;
    }
    EXPECT_GT(capturedSeen, 0);
    // The lord escapes in each of the 20 seeds, so more than 20 escapes means at least one other
    // officer also escaped.
    EXPECT_GT(escapedSeen, 20) << "the lord escapes every time, the others now and then";
}

// This captive's original faction is 1, the conqueror. Instead of being taken again, he is
// released back to faction 1 as an employed officer.
TEST_F(BattleMarchControllerDestructionTest, ACaptiveFreedByHisOwnFactionRejoinsItEmployed) {
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        SetUp();
        ctl->random() = RandomSource(seed);
        liuBeiHasNoCityLeft();
        // Officer 3 of Cao Cao is Liu Bei's captive; Cao Cao takes Liu Bei's last city.
        state->removeOfficerFromCity(0, 3);
        // The capture fields are filled in here (loyalty 77, day 0, recruit day 0, captor name),
        // so the checks below show that each one is cleared or kept.
        setState(officerState(3).copyWith({.factionId = 2,
                                           .employmentStatus = OfficerEmploymentStatus::captured,
                                           .taskStatus = OfficerTaskStatus::standby,
                                           .army = clear,
                                           .cityIdx = clear,
                                           .loyalty = 77,
                                           .originalFactionId = 1,
                                           .capturedDay = 0,
                                           .lastRecruitAttemptDay = 0,
                                           .capturedFromFactionName = std::string("曹操")}));
        const int officerCountBefore = state->factions.at(1).officerCount;

        destroy(2, 1);

        const OfficerState s = officerState(3);
        EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::employed);
        EXPECT_EQ(s.factionId, 1);
        EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
        // He is placed in his faction's capital, city 0, on standby, and listingCount shows that
        // no garrison list gains him.
        EXPECT_EQ(s.cityIdx, 0) << "at his faction's capital";
        EXPECT_EQ(s.loyalty, 77);
        EXPECT_EQ(s.originalFactionId, std::nullopt);
        EXPECT_EQ(s.capturedDay, std::nullopt);
        EXPECT_EQ(s.lastRecruitAttemptDay, std::nullopt);
        EXPECT_EQ(s.capturedFromFactionName, std::nullopt);
        EXPECT_EQ(listingCount(3), 0) << "on standby, not in a garrison";
        EXPECT_EQ(std::count(captures.begin(), captures.end(), 3), 0);
        ASSERT_EQ(destroyed.size(), 1u);
        EXPECT_EQ(destroyed[0].capturedCount + destroyed[0].escapedCount, 2) << "only officers 4 and 5 are counted";
        // Officer 3 rejoining adds one, and each officer taken from 4 and 5 adds one more.
        EXPECT_EQ(state->factions.at(1).officerCount, officerCountBefore + 1 + destroyed[0].capturedCount);
    }
}

// Every answer of the map arrives after the step that asked: the faction may have fallen meanwhile, and a
// refused start must not bring its officer back with his army into a city.
TEST_F(BattleMarchControllerDestructionTest, AStartRefusedAfterTheFactionFellBringsNobodyBack) {
    // nearCity2 is a copy of officer 4's army moved to grid point (62, 50); only the first order
    // uses it.
    Army nearCity2 = *officerState(4).army;
    nearCity2.x = 62;
    nearCity2.y = 50;
    // Each of the three orders asks the map for one march start for officer 4, and the map refuses
    // every one.
    const std::vector<std::pair<const char*, std::function<void()>>> orders = {
        {"march to the nearest own city",
         [&] { ctl->sendOfficerToNearestCity(officer(4), officerState(4), nearCity2); }},
        {"retreat from a lost city", [&] { ctl->retreatDefeatedOfficerWithAnimation(officer(4), officerState(4), 3, 1, 0.0); }},
        {"march order", [&] { ctl->executeMarch(2, MarchMission::attack, officer(4), officerState(4), [] {}); }},
    };
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        SetUp();
        // Only the march to the nearest city needs officer 4 to be on the road first, between
        // cities 3 and 2.
        if (std::string(name) == "march to the nearest own city") putOnRoad(4, 3, 2, {2});
        world->nextResults = {MarchStartResult::failed};
        order();
        ASSERT_EQ(world->starts.size(), 1u);
        liuBeiHasNoCityLeft();
        // The destruction runs before settle(), so the refused start is answered only after
        // officer 4 is already free.
        ctl->handleFactionDestruction(state->factions.at(2), officer(1), std::nullopt);
        const OfficerState freed = officerState(4);
        ASSERT_EQ(freed.employmentStatus, OfficerEmploymentStatus::free);
        settle();
        // The late refusal must leave the freed officer exactly as he was, and put him in no list.
        EXPECT_EQ(officerState(4), freed);
        EXPECT_EQ(listingCount(4), 0);
    }
}

// Without a conquering faction, nobody can be captured, so both officers go free and conquerorId
// is -1. The conqueror's name is taken from officer 7 ("武将7").
TEST_F(BattleMarchControllerDestructionTest, WithoutConquerorEveryoneEscapesAndTheOfficerNamesTheConqueror) {
    liuBeiHasNoCityLeft();
    destroy(2, std::nullopt, 7);
    EXPECT_EQ(officerState(4).employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_EQ(officerState(5).employmentStatus, OfficerEmploymentStatus::free);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].conquerorId, -1);
    EXPECT_EQ(destroyed[0].conquerorName, "武将7");
    EXPECT_EQ(destroyed[0].escapedCount, 2);
    EXPECT_EQ(destroyed[0].capturedCount, 0);
    expectSound("after");
}

// In each case the recalled diplomat is officer 6 of faction 3. City 2 is given to faction 3 so it
// holds cities 2 and 5.
TEST_F(BattleMarchControllerDestructionTest, ARecalledDiplomatGoesToHisCapitalElseHisFirstCityElseNowhere) {
    struct Case {
        const char* capital;
        bool keepsCities;
        std::optional<int> home;
    };
    // With capital "关隘" he goes to city 5. With "无名" he is expected in city 2, the first of the
    // faction's cities. In the last case faction 3 loses both cities, so his city stays empty.
    for (const Case& c : {Case{"关隘", true, 5}, Case{"无名", true, 2}, Case{"无名", false, std::nullopt}}) {
        SCOPED_TRACE(c.capital);
        SetUp();
        liuBeiHasNoCityLeft();
        setOwner(2, 3);
        ASSERT_TRUE(state->assignDiplomat(3, 2, 6, 0));
        setCapital(3, c.capital);
        if (!c.keepsCities) {
            setOwner(2, 1);
            setOwner(5, 1);
        }
        destroy(2, 1);
        EXPECT_EQ(officerState(6).taskStatus, OfficerTaskStatus::standby);
        EXPECT_EQ(officerState(6).cityIdx, c.home);
        // A recalled diplomat is placed on standby, not added to the city's garrison list.
        EXPECT_FALSE(isListed(5, 6)) << "not put into a garrison list";
    }
}

TEST_F(BattleMarchControllerDestructionTest, OnlyTheEndOfTheGameCallsTheScreen) {
    struct Case {
        const char* name;
        int destroyedFaction;
        std::vector<int> alsoGone;
        int victories;
        bool defeat;
    };
    const std::vector<Case> cases = {
        {"two others remain", 2, {}, 0, false},
        {"only the player remains", 2, {3}, 1, false},
        {"the player falls with one other left", 1, {3}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Factions are erased straight from the map, which changes how many remain when the
        // destruction checks for the end of the game.
        for (int gone : c.alsoGone) state->factions.erase(gone);
        // When the player's faction 1 falls, faction 2 and officer 4 are the conquerors; otherwise
        // it is faction 1 and officer 1. Only the last two cases end the game.
        destroy(c.destroyedFaction, c.destroyedFaction == 1 ? 2 : 1, c.destroyedFaction == 1 ? 4 : 1);
        EXPECT_EQ(victories, c.victories);
        EXPECT_EQ(defeats.size(), c.defeat ? 1u : 0u);
        if (c.defeat) {
            // The defeat pair is the fallen faction 1 and officer 4, the conqueror passed in.
            EXPECT_EQ(defeats[0], std::make_pair(1, 4));
        }
    }
}

// Two armies of the fallen faction are on the road: one marching with a leg, and one whose retreat
// start the map will refuse later.
TEST_F(BattleMarchControllerDestructionTest, ArmiesOfTheFallenFactionLeaveTheMapAndNoArrivalBringsThemBack) {
    // Officer 4 marches on 乙城; officer 5 falls back after a lost battle, and the map will refuse his start.
    ctl->executeMarch(1, MarchMission::attack, officer(4), officerState(4), [] {});
    settle();
    ASSERT_TRUE(world->hasLeg(4));
    const OfficerState beaten = putOnRoad(5, 3, 2, {2});
    world->nextResults = {MarchStartResult::failed};
    ctl->handleBattleDefeat(officer(5), beaten, 2, 3, 0.5);
    // handleBattleDefeat puts officer 5 into the siege-retreat set while his start is still
    // waiting for an answer.
    ASSERT_TRUE(ctl->siegeRetreatOfficerIds().contains(5));

    // In the same step Liu Bei loses his cities and is destroyed.
    liuBeiHasNoCityLeft();
    destroy(2, 1);
    // The snapshot is taken before settle(), so the check further down can show that the refused
    // retreat changed nothing.
    const OfficerState fate5 = officerState(5);
    settle();
    expectSound("after the answers came");

    // The destruction removes officer 4's leg and marker, and also drops officer 5 from the
    // retreat set.
    EXPECT_FALSE(world->hasLeg(4));
    EXPECT_EQ(world->markers.count(4), 0u);
    EXPECT_FALSE(ctl->siegeRetreatOfficerIds().contains(5));
    EXPECT_EQ(officerState(5), fate5) << "the refused retreat did not rebuild him";
    EXPECT_TRUE(isOutOfFaction(4, 2));
    EXPECT_TRUE(isOutOfFaction(5, 2));
}

/// On the fixture pack, where officers carry their history of lords.
using BattleMarchControllerDestructionPackTest = PackControllerFixture;

TEST_F(BattleMarchControllerDestructionPackTest, AnOfficerWhoseHistoryOffersAnotherLordBecomesPendingForHim) {
    // Xun Yu serves Yuan Shao, who has just lost 邺城.
    state->updateOfficerState(state->officerStates.at(kXunYu).copyWith({
        .factionId = kYuanShao,
        .employmentStatus = OfficerEmploymentStatus::employed,
        .cityIdx = clear,
        .pendingFactionId = clear,
        .pendingDateIso = clear,
    }));
    // City 2 is copied, given to Cao Cao with an empty officer list, and written back, so Yuan
    // Shao loses 邺城.
    CityState ye = state->cityStates.at(2);
    ye.factionId = kCaoCao;
    ye.officers.clear();
    state->cityStates.insert_or_assign(2, ye);

    // No settle() follows, so the checks below see the state right after the handler returns.
    controller->handleFactionDestruction(state->factions.at(kYuanShao), state->officers.at(1), std::nullopt);

    const OfficerState xunYu = state->officerStates.at(kXunYu);
    EXPECT_EQ(xunYu.employmentStatus, OfficerEmploymentStatus::pending);
    EXPECT_EQ(xunYu.pendingFactionId, kCaoCao);
    EXPECT_EQ(state->officerStates.at(7).employmentStatus, OfficerEmploymentStatus::free) << "颜良 has no other lord";
    EXPECT_EQ(state->officerStates.at(6).employmentStatus, OfficerEmploymentStatus::free) << "袁绍 himself";
    // An empty list means checkGameStateInvariants found nothing broken.
    EXPECT_EQ(checkGameStateInvariants(*state), std::vector<std::string>{});
}

}  // namespace
