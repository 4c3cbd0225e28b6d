// Retreats and captures on a scripted map: the choice of the retreat target, the tracked retreat of a failed
// siege, the retreat of a lost city's armies, the end of every retreat, the officers moved to the capital,
// and capture or escape.
#include "core/battle_march_controller_fixture.hpp"
#include "services/officer_evaluation_service.hpp"

using namespace th;
using namespace th::test;

namespace {

// Adds two helpers to ControllerFixture: a standard beaten attacker and a check that covers both
// outcomes of capture-or-escape.
class BattleMarchControllerRetreatTest : public ControllerFixture {
protected:
    /// Officer 1 beaten before city 3 after marching from 2.
    OfficerState beatenAtCity3() { return putOnRoad(1, 2, 3, {3}); }
    // True when the officer no longer carries his former faction and is either captured or
    // pending. An escape leaves him pending (see the no-captor case further down), so one check
    // accepts capture and escape alike.
    bool isOutOfHisFaction(int officerId, int formerFaction) const {
        const OfficerState s = officerState(officerId);
        return s.factionId != formerFaction &&
               (s.employmentStatus == OfficerEmploymentStatus::captured ||
                s.employmentStatus == OfficerEmploymentStatus::pending);
    }
};

// Checks the order of choices for a retreat target. A previous city that is still own and is not
// the battle city comes first. Otherwise losses of at least 0.7 send him to the capital 0 if it
// can be reached; below that he goes to the first own neighbour, city 2. With no target he is
// captured or escapes where he stands.
TEST_F(BattleMarchControllerRetreatTest, ABeatenAttackerFallsBackToThePreviousCityTheCapitalOrAnOwnNeighbour) {
    struct Case {
        const char* name;
        // The city the attacker marched from; none when he set out from nowhere on record.
        std::optional<int> previous;
        // The share of troops lost. The 0.7 and 0.69 rows fix the threshold: 0.7 picks the capital
        // 0, while 0.69 falls through to the neighbour 2.
        double lossRatio;
        std::vector<std::pair<int, std::optional<int>>> owners;  ///< (city, owner) changes
        std::optional<int> target;  ///< none: captured or escaped on the spot
    };
    // In the "capital no longer own" row, city 0 passes to faction 2, so even 0.8 losses end at
    // the neighbour 2. In the last row no city is given to faction 1, so heavy losses find no road
    // to the capital and no neighbour either.
    const std::vector<Case> cases = {
        {"previous city still own, heavy losses", 2, 0.9, {{2, 1}}, 2},
        {"no previous city, 70 per cent lost", std::nullopt, 0.7, {{2, 1}}, 0},
        {"no previous city, 69 per cent lost", std::nullopt, 0.69, {{2, 1}}, 2},
        {"previous equal to the battle city does not count", 3, 0.1, {{2, 1}}, 2},
        {"capital no longer own", std::nullopt, 0.8, {{2, 1}, {0, 2}}, 2},
        {"way back cut", 2, 0.1, {{2, 2}}, std::nullopt},
        {"no own neighbour", std::nullopt, 0.3, {}, std::nullopt},
        {"no road through own cities to the capital", std::nullopt, 0.8, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TEST_F calls SetUp once before the body, so each case calls it again to start from a
        // fresh state, controller and fake map.
        SetUp();
        // Owner changes must come before the defeat, because the target is chosen from the
        // ownership at the moment of the call.
        for (const auto& [city, owner] : c.owners) setOwner(city, owner);
        const OfficerState beaten = beatenAtCity3();
        // Arguments: the officer, his state when beaten, the battle city 3, the previous city and
        // the loss ratio.
        controller->handleBattleDefeat(officer(1), beaten, 3, c.previous, c.lossRatio);
        if (c.target) {
            ASSERT_EQ(world->starts.size(), 1u);
            EXPECT_EQ(world->starts[0].target, *c.target);
            EXPECT_TRUE(world->starts[0].options.isRetreat);
            // The retreat sets out from the battle city, not from where his march began.
            EXPECT_EQ(world->starts[0].state.cityIdx, 3);
            const OfficerState s = officerState(1);
            // While on the road he belongs to no city. Only the target is stored, and his path is
            // cleared.
            EXPECT_EQ(s.cityIdx, std::nullopt);
            EXPECT_EQ(s.targetCityIdx, *c.target);
            EXPECT_EQ(s.marchPath, std::vector<int>{});
            EXPECT_EQ(s.mission, MarchMission::retreat);
            // A retreat after a failed siege is tracked by the controller until it arrives.
            EXPECT_TRUE(controller->siegeRetreatOfficerIds().contains(1));
        } else {
            EXPECT_TRUE(world->starts.empty());
            // Without a target no march starts, and the marker of the beaten army is taken off the
            // map.
            EXPECT_TRUE(world->markers.at(1)->removed);
            EXPECT_TRUE(isOutOfHisFaction(1, 1));
        }
    }
}

TEST_F(BattleMarchControllerRetreatTest, RefusedEntryWithoutOwnNeighbourIsCapturedByTheCityOwner) {
    // random() hands back the controller's own generator, so this replaces the source of its next
    // draws. A first draw of at least 0.4 keeps him from escaping here.
    controller->random() = RandomSource(seedWithFirstDraw(true, 0.4));
    // No previous city, no losses and no own neighbour (ownership is untouched), so city 3's
    // owner, faction 2, takes him.
    controller->handleBattleDefeat(officer(1), beatenAtCity3(), 3, std::nullopt, 0.0);
    const OfficerState s = officerState(1);
    EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::captured);
    EXPECT_EQ(s.factionId, 2);
}

TEST_F(BattleMarchControllerRetreatTest, ATrackedRetreatEndsInTheGarrisonAndASecondDefeatReplacesIt) {
    // City 2 becomes own, so the previous city 2 is a valid target.
    setOwner(2, 1);
    const OfficerState beaten = beatenAtCity3();
    controller->handleBattleDefeat(officer(1), beaten, 3, 2, 0.5);
    // The fake map reports the end of officer 1's march, which leads to the controller's arrival
    // handling.
    world->arrive(1);
    EXPECT_FALSE(controller->siegeRetreatOfficerIds().contains(1));
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).cityIdx, 2);
    EXPECT_EQ(officerState(1).mission, MarchMission::none);

    // A second defeat while the first retreat still marches takes its marker off (here the new retreat
    // waits in the map's queue, so nothing else removes it).
    controller->handleBattleDefeat(officer(1), beaten, 3, 2, 0.5);
    // This marker belongs to the retreat that was just started. It is held here so it can still be
    // checked after the next start.
    auto marching = world->markers.at(1);
    // The next start is answered as queued, so only the controller's replacement logic can take
    // the old marker off.
    world->nextResults = {MarchStartResult::queued};
    controller->handleBattleDefeat(officer(1), beaten, 3, 2, 0.5);
    EXPECT_TRUE(marching->removed);
    // One start for each of the three defeats.
    EXPECT_EQ(world->starts.size(), 3u);
    EXPECT_TRUE(controller->siegeRetreatOfficerIds().contains(1));
    // Lets the loop deliver the queued answer before the mission is checked.
    settle();
    EXPECT_EQ(officerState(1).mission, MarchMission::retreat) << "a queued retreat counts as started";
}

// A start refused by the map must not leave the officer on the road: he is placed in the target at
// once.
TEST_F(BattleMarchControllerRetreatTest, ARetreatWhoseStartFailsArrivesAtOnce) {
    setOwner(2, 1);
    world->nextResults = {MarchStartResult::failed};
    controller->handleBattleDefeat(officer(1), beatenAtCity3(), 3, 2, 0.5);
    EXPECT_EQ(officerState(1).mission, MarchMission::retreat) << "stored before the answer arrives";
    // Running the loop delivers the failure. Only then is the officer placed in city 2 and dropped
    // from the tracked set.
    settle();
    EXPECT_FALSE(controller->siegeRetreatOfficerIds().contains(1));
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).cityIdx, 2);
    // He is also entered in city 2's officer list.
    EXPECT_TRUE(isListed(2, 1));
}

// Armies of a city that was just taken retreat by their losses. At 0.7 they go to the capital 0,
// at 0.69 to city 1, the first own neighbour of city 2.
TEST_F(BattleMarchControllerRetreatTest, TheArmiesOfALostCityRetreatByTheirLosses) {
    struct Case {
        double lossRatio;
        int target;
    };
    // Each case is copied by value from the braced list.
    for (const Case c : {Case{0.7, 0}, Case{0.69, 1}}) {
        SCOPED_TRACE(c.lossRatio);
        SetUp();
        setOwner(2, 2);  // just taken
        // The captured-from name is set so that the later check can show that fields other than
        // place, task and mission survive the retreat.
        OfficerState garrison = officerState(3).copyWith({.taskStatus = OfficerTaskStatus::onExpedition, .cityIdx = 2,
                                                          .capturedFromFactionName = std::string("旧主")});
        setState(garrison);
        // City 2, taken by faction 2. The officer is started on a retreat from the city he stood
        // in.
        controller->retreatDefeatedOfficerWithAnimation(officer(3), garrison, 2, 2, c.lossRatio);
        ASSERT_EQ(world->starts.size(), 1u);
        EXPECT_EQ(world->starts[0].target, c.target);
        EXPECT_EQ(world->starts[0].state.cityIdx, 2);
        const OfficerState s = officerState(3);
        EXPECT_EQ(s.cityIdx, std::nullopt);
        EXPECT_EQ(s.targetCityIdx, c.target);
        EXPECT_EQ(s.mission, MarchMission::retreat);
        EXPECT_EQ(s.capturedFromFactionName, "旧主") << "the other fields are kept";
        // Unlike the retreat after a failed siege, this one is not tracked.
        EXPECT_FALSE(controller->siegeRetreatOfficerIds().contains(3)) << "not tracked";
        world->arrive(3);
        EXPECT_TRUE(officerState(3).isGarrisoned());
        EXPECT_EQ(officerState(3).cityIdx, c.target);
        const City& t = state->cities.at(c.target);
        // On arrival the army is moved to the target city's coordinates.
        EXPECT_EQ(officerState(3).army->x, t.x);
    }

    // A refused start arrives at once.
    SetUp();
    setOwner(2, 2);
    world->nextResults = {MarchStartResult::failed};
    // Zero losses select the neighbour 1. Because the start is refused, he is put there without
    // marching.
    controller->retreatDefeatedOfficerWithAnimation(officer(3), officerState(3), 2, 2, 0.0);
    settle();
    EXPECT_EQ(officerState(3).cityIdx, 1);
    EXPECT_TRUE(isListed(1, 3));
}

// Officer 8 has no army, so no march is started. He is placed in city 0 on standby and entered in
// no city's list.
TEST_F(BattleMarchControllerRetreatTest, AnUnarmedOfficerOfALostCityIsPlacedWithoutMarchingOrJoiningTheGarrison) {
    setOwner(1, 2);
    // Officer 8 had no army in city 1, which was just taken; its first own neighbour is city 0.
    controller->retreatDefeatedOfficerWithAnimation(officer(8), officerState(8), 1, 2, 0.0);
    EXPECT_TRUE(world->starts.empty());
    const OfficerState s = officerState(8);
    EXPECT_EQ(s.cityIdx, 0);
    EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
    // The count of city officer lists that hold officer 8.
    EXPECT_EQ(listingCount(8), 0);
}

// With cities 0 and 1 both taken, officer 1 of city 0 has no own city left. The seeded draw then
// leaves him to faction 2.
TEST_F(BattleMarchControllerRetreatTest, AnArmyOfALostCityWithNowhereToGoIsCapturedByTheConqueror) {
    setOwner(0, 2);
    setOwner(1, 2);
    controller->random() = RandomSource(seedWithFirstDraw(true, 0.4));
    controller->retreatDefeatedOfficerWithAnimation(officer(1), officerState(1), 0, 2, 0.2);
    EXPECT_EQ(officerState(1).employmentStatus, OfficerEmploymentStatus::captured);
    EXPECT_EQ(officerState(1).factionId, 2);
}

// Arriving in an own city ends the retreat in the garrison. Arriving in a city held by another
// faction, or by nobody, queues a retreat siege carrying the given captor.
TEST_F(BattleMarchControllerRetreatTest, ARetreatEndsInTheGarrisonOrAttacksATargetThatFell) {
    setOwner(2, 1);
    const OfficerState retreating = putOnRoad(1, 3, 2, {2}, MarchMission::retreat);
    // The last argument is the captor, faction 2 here. It only matters when the arrival turns into
    // a battle or a capture.
    controller->handleRetreatArrival(officer(1), retreating, 2, state->cities.at(2), 2);
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_TRUE(controller->retreatSieges.empty());

    // Both a foreign owner and no owner at all count as a lost target.
    for (std::optional<int> owner : {std::optional<int>(2), std::optional<int>()}) {
        SetUp();
        setOwner(2, owner);
        const OfficerState r = putOnRoad(1, 3, 2, {2}, MarchMission::retreat);
        controller->handleRetreatArrival(officer(1), r, 2, state->cities.at(2), 4);
        ASSERT_EQ(controller->retreatSieges.size(), 1u);
        const auto& siege = controller->retreatSieges[0];
        EXPECT_EQ(siege.cityIdx, 2);
        EXPECT_EQ(siege.captor, 4);
        EXPECT_EQ(siege.state.cityIdx, 2);
        // The army has already been moved to the arrival city's x, 60.
        EXPECT_EQ(siege.state.army->x, 60);
        EXPECT_EQ(officerState(1), siege.state) << "stored before the battle";
    }

    // Without an army there is no battle: capture or escape.
    SetUp();
    setOwner(2, 2);
    // `clear` empties the army field, so no battle can be fought.
    const OfficerState unarmed = putOnRoad(1, 3, 2, {2}, MarchMission::retreat).copyWith({.army = clear});
    setState(unarmed);
    // No captor and no army: no retreat siege is queued.
    controller->handleRetreatArrival(officer(1), unarmed, 2, state->cities.at(2), std::nullopt);
    EXPECT_TRUE(controller->retreatSieges.empty());
    EXPECT_EQ(officerState(1).employmentStatus, OfficerEmploymentStatus::pending) << "no captor: he escapes";
}

// Civil and diplomacy officers of a lost city lose their task and go to the capital on standby. A
// standby officer only moves. Every move is reported with a warning.
TEST_F(BattleMarchControllerRetreatTest, CivilAndStandbyOfficersOfALostCityMoveToTheCapital) {
    setOwner(2, 2);
    // Officers 2 and 3 are taken out of a city list, so the listing check at the end reflects only
    // what the relocation did.
    state->removeOfficerFromCity(0, 2);
    state->removeOfficerFromCity(0, 3);
    // These copies are passed straight to the handlers and are never stored first.
    const OfficerState civil = officerState(2).copyWith({.taskStatus = OfficerTaskStatus::civilAffairs, .cityIdx = 2});
    const OfficerState diplomat = officerState(3).copyWith({.taskStatus = OfficerTaskStatus::diplomacy, .cityIdx = 2});
    const OfficerState standby = officerState(8).copyWith({.cityIdx = 2});
    controller->handleCivilOfficerRetreatToCapital(officer(2), civil, 2);
    controller->handleCivilOfficerRetreatToCapital(officer(3), diplomat, 2);
    controller->handleStandbyOfficerRelocateToCapital(officer(8), standby, 2);
    settle();
    for (int id : {2, 3}) {
        EXPECT_EQ(officerState(id).cityIdx, 0);
        EXPECT_EQ(officerState(id).taskStatus, OfficerTaskStatus::standby);
        // Ending the task also takes the army away.
        EXPECT_EQ(officerState(id).army, std::nullopt);
    }
    EXPECT_EQ(officerState(8).cityIdx, 0);
    EXPECT_EQ(listingCount(2), 0) << "not added to the capital's garrison";
    EXPECT_TRUE(hasMessage("丙城被攻破，武将2内政任务结束，已撤回甲城", MessageType::warning));
    EXPECT_TRUE(hasMessage("丙城被攻破，武将3外交任务结束，已撤回甲城", MessageType::warning));
    EXPECT_TRUE(hasMessage("武将8 所在城池丙城被攻破，已迁移至甲城", MessageType::warning));

    // No capital left.
    setOwner(0, 2);
    // Clears the notices so that the checks below see only these calls.
    messages.clear();
    // An armed officer on standby, to show that a lack of capital keeps both his task and his
    // army.
    const OfficerState armedStandby = officerState(1).copyWith({.taskStatus = OfficerTaskStatus::standby});
    controller->handleCivilOfficerRetreatToCapital(officer(2), civil, 2);
    controller->handleStandbyOfficerRelocateToCapital(officer(1), armedStandby, 2);
    settle();
    // With no capital left, the civil officer ends up in no city.
    EXPECT_EQ(officerState(2).cityIdx, std::nullopt);
    EXPECT_EQ(officerState(1).cityIdx, std::nullopt);
    EXPECT_EQ(officerState(1).taskStatus, OfficerTaskStatus::standby);
    EXPECT_TRUE(officerState(1).army.has_value()) << "a standby officer keeps task and army";
    EXPECT_TRUE(hasMessage("丙城被攻破，武将2内政任务结束", MessageType::warning));
    EXPECT_TRUE(hasMessage("武将1 所在城池丙城被攻破，暂无城池可归", MessageType::warning));

    // Officers of other factions send no notice; an officer without faction is left alone.
    messages.clear();
    // Officer 7 has no faction. His whole state must come out unchanged.
    const OfficerState before7 = officerState(7);
    controller->handleStandbyOfficerRelocateToCapital(officer(7), before7, 2);
    // Officer 4 belongs to the other faction. He ends in city 4, and no notice is posted for him.
    controller->handleCivilOfficerRetreatToCapital(officer(4), officerState(4), 3);
    settle();
    EXPECT_EQ(officerState(7), before7);
    EXPECT_EQ(officerState(4).cityIdx, 4);
    EXPECT_TRUE(messages.empty());
}

// Both counts start at 5, so the move of one officer shows as 4 and 6.
TEST_F(BattleMarchControllerRetreatTest, ACapturedOfficerChangesSidesAndIsCounted) {
    for (auto f : {1, 2}) {
        Faction faction = state->factions.at(f);
        faction.officerCount = 5;
        state->updateFaction(faction);
    }
    // A first draw of at least 0.4 means he does not escape, so he is captured.
    controller->random() = RandomSource(seedWithFirstDraw(true, 0.4));
    // Left over from an earlier captivity: neither may shape this one, and a capture in battle records no
    // faction name (only the fall of his faction does).
    state->updateOfficerState(officerState(1).copyWith({.lastRecruitAttemptDay = 3, .capturedFromFactionName = "张角"}));
    // Held to show that his loyalty is carried over unchanged.
    const OfficerState before = officerState(1);
    // The captor is faction 2.
    controller->handleCapturedOrEscapedAfterFieldBattle(officer(1), before, 2);
    settle();

    const OfficerState s = officerState(1);
    EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::captured);
    EXPECT_EQ(s.factionId, 2);
    EXPECT_EQ(s.originalFactionId, 1);
    // The capture day is the clock's current day.
    EXPECT_EQ(s.capturedDay, clock->getCurrentDay());
    EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(s.army, std::nullopt);
    EXPECT_EQ(s.cityIdx, std::nullopt);
    EXPECT_EQ(s.marchPath, std::nullopt);
    EXPECT_EQ(s.loyalty, before.loyalty);
    // The stale recruit day and faction name planted above are both cleared.
    EXPECT_EQ(s.lastRecruitAttemptDay, std::nullopt);
    EXPECT_EQ(s.capturedFromFactionName, std::nullopt);
    EXPECT_EQ(state->factions.at(1).officerCount, 4);
    EXPECT_EQ(state->factions.at(2).officerCount, 6);
    EXPECT_TRUE(hasMessage("武将1 被俘虏", MessageType::error));
    // The fixture's list of capture events holds him exactly once.
    EXPECT_EQ(captures, std::vector<int>{1});
}

// Three ways to escape: a draw below his chance, being a lord whatever the draw, and no one there
// to capture him. Each escape schedules his return to faction 1.
TEST_F(BattleMarchControllerRetreatTest, AnOfficerEscapesByChanceAlwaysAsLordAndWithoutCaptor) {
    struct Case {
        const char* name;
        bool lord;
        std::optional<int> captor;
        bool drawsAtLeastTheChance;
    };
    const std::vector<Case> cases = {
        {"draw below the chance", false, 2, false},
        {"a lord escapes whatever the draw", true, 2, true},
        {"nobody to capture him", false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The lord case gives officer 1 the name that faction 1 carries in the return event below.
        if (c.lord) state->officers.at(1).name = "曹操";
        Faction own = state->factions.at(1);
        // A count of 0 shows that an escape never drives it below 0.
        own.officerCount = 0;
        state->updateFaction(own);
        const double chance = OfficerEvaluationService::calculateEscapeRate(officer(1), c.lord);
        // For the lord, any first draw of at least 0.4 will do, because he escapes anyway. For the
        // others, the draw is placed on the wanted side of his own escape rate.
        const std::uint32_t seed = seedWithFirstDraw(c.drawsAtLeastTheChance, c.lord ? 0.4 : chance);
        controller->random() = RandomSource(seed);
        controller->handleCapturedOrEscapedAfterFieldBattle(officer(1), officerState(1), c.captor);
        settle();

        const OfficerState s = officerState(1);
        EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::pending);
        EXPECT_EQ(s.army, std::nullopt);
        EXPECT_EQ(s.cityIdx, std::nullopt);
        EXPECT_EQ(state->factions.at(1).officerCount, 0) << "never below 0";
        EXPECT_TRUE(captures.empty());
        EXPECT_TRUE(hasMessage(officer(1).name + " 战败后成功逃脱，将在1个月内回归", MessageType::warning));
        // The return is booked with the arrivals manager given to the controller.
        ASSERT_FALSE(arrivals->scheduledEvents().empty());
        const auto& ret = arrivals->scheduledEvents().back();
        EXPECT_EQ(ret.officerId, 1);
        EXPECT_EQ(ret.factionId, 1);
        EXPECT_EQ(ret.factionName, "曹操");
        EXPECT_TRUE(ret.isReturn);
        if (!c.captor) {
            // Without a captor the controller makes no draw. Its generator's next value therefore
            // equals that of a fresh generator on the same seed.
            RandomSource fresh(seed);
            EXPECT_EQ(controller->random().nextDouble(), fresh.nextDouble()) << "no draw without a captor";
        }
    }
}

// An officer without a faction goes through untouched.
TEST_F(BattleMarchControllerRetreatTest, AnOfficerWithoutFactionIsNeitherCapturedNorEscapes) {
    const OfficerState before = officerState(7);
    controller->handleCapturedOrEscapedAfterFieldBattle(officer(7), before, 1);
    EXPECT_EQ(officerState(7), before);

    // A former faction without record returns him to "未知势力".
    state->factions.erase(2);
    // Faction 2 no longer exists. Officer 4 escapes, since no captor is given, and his return
    // event carries the fallback faction name.
    controller->handleCapturedOrEscapedAfterFieldBattle(officer(4), officerState(4), std::nullopt);
    EXPECT_EQ(arrivals->scheduledEvents().back().factionName, "未知势力");
}

}  // namespace
