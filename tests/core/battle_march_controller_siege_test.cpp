// Sieges and retreat sieges on the small map: who defends, the placeholder's name and strength, what a won or
// lost siege writes (owner, capital, the city's officers, the conqueror's occupation or onward march), and the
// pause reasons, which are released even when a siege fails.
#include "core/battle_march_controller_live_fixture.hpp"
#include "services/battle_result.hpp"

using namespace th;
using namespace th::test;

namespace {

// Helpers for sieges on the live fixture: scripted battle results, full sieges by officer 1 and
// lookups of march starts.
class BattleMarchControllerSiegeTest : public LiveControllerFixture {
protected:
    /// A seed whose first draw is at least (or below) the given chance.
    static std::uint32_t seedWithFirstDraw(bool atLeast, double chance) {
        // Tries seeds 1, 2, 3 and so on, and returns the first one whose first nextDouble falls on
        // the wanted side. With chance 0.4 and atLeast true, that is the first seed drawing 0.4 or
        // more.
        for (std::uint32_t seed = 1;; ++seed) {
            RandomSource r(seed);
            if ((r.nextDouble() >= chance) == atLeast) return seed;
        }
    }
    // The morale changes are fixed at -10 for the attacker and -30 for the defender. In every call
    // here, the fourth number of a casualty is the sum of the first three.
    static BattleResult outcome(bool attackerWon, ArmyCasualty attackerLoss, ArmyCasualty defenderLoss) {
        BattleResult r;
        r.attackerWon = attackerWon;
        r.attackerCasualty = attackerLoss;
        r.defenderCasualty = defenderLoss;
        r.attackerMoraleChange = -10;
        r.defenderMoraleChange = -30;
        return r;
    }
    /// Officer 1 fights for `cityIdx` with the scripted outcome; `defender` none: the placeholder defended.
    void applyAt(int cityIdx, const BattleResult& result, std::optional<int> defender, std::optional<int> previous,
                 std::optional<std::vector<int>> remaining) {
        // The city and its state are copied before the call and passed along with the result.
        const City city = state->cities.at(cityIdx);
        const CityState cityState = state->cityStates.at(cityIdx);
        // With no defender, a default Officer and no state are passed. That marks the placeholder
        // as the side that defended.
        const Officer defenderOfficer = defender ? officer(*defender) : Officer{};
        const std::optional<OfficerState> defenderState =
            defender ? std::optional<OfficerState>(officerState(*defender)) : std::nullopt;
        // Calls applyBattleResult directly, skipping the battle itself, so only how the result is
        // written is tested.
        ctl->applyBattleResult(officer(1), officerState(1), result, defenderOfficer, defenderState, previous,
                               std::move(remaining), city, cityIdx, cityState);
    }
    // Runs the whole siege of a city by officer 1, including the choice of defender and the
    // battle.
    void siegeBy1(int cityIdx, std::optional<std::vector<int>> remaining = std::nullopt) {
        ctl->executeSiegeBattle(officer(1), officerState(1), cityIdx, state->cities.at(cityIdx),
                                state->cityStates.at(cityIdx), std::nullopt, std::move(remaining));
    }
    // Returns a copy of the first march start recorded for the officer, or none.
    std::optional<StartCall> startOf(int officerId) const {
        for (const StartCall& s : world->starts)
            if (s.officer.id == officerId) return s;
        return std::nullopt;
    }
};

// The garrison officer with the higher power defends. On a tie the one listed first wins. When no
// garrison army has troops, the placeholder named after the city defends.
TEST_F(BattleMarchControllerSiegeTest, TheStrongestArmedGarrisonOfficerDefendsElseThePlaceholder) {
    struct Case {
        const char* name;
        int ability4, ability5, troops4, troops5;
        std::string defender;
    };
    const std::vector<Case> cases = {
        {"the stronger officer", 20, 60, 300, 300, "守方: 武将5 ("},
        {"on equal power the earlier one", 30, 30, 300, 300, "守方: 武将4 ("},
        {"armies without troops do not defend", 30, 60, 0, 0, "守方: 戊城守军 ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Officer 1 is made strong enough that the siege always runs to its end.
        setAbility(1, 95);
        arm(1, 1000);
        setAbility(4, c.ability4);
        setAbility(5, c.ability5);
        arm(4, c.troops4);
        arm(5, c.troops5);
        putOnRoad(1, 3, 4, {4});
        siegeBy1(4);
        // The battle log names the defender on its defending line.
        EXPECT_TRUE(logContains(c.defender));
        expectSound(c.name);
    }
}

// The placeholder takes its strength from the city's type and its fill of troops against
// troopsMax. Its fill is clamped at full: an empty type-0 city gives 1, and a full or overfull
// type-4 city gives 10.
TEST_F(BattleMarchControllerSiegeTest, ThePlaceholderIsNamedAfterTheCityAndAsStrongAsItsType) {
    struct Case {
        int cityIdx;
        int troops;
        double troopsMax;
        std::string defender;
    };
    const std::vector<Case> cases = {
        {2, 3000, 0, "守方: 丙城守卫 (统率:3 智力:3)"},   // no owner; a maximum of 0 gives type + 1
        {3, 0, 9000, "守方: 丁城守军 (统率:1 智力:1)"},    // type 0, empty
        {5, 9000, 9000, "守方: 关隘守军 (统率:10 智力:10)"},  // type 4, full
        {5, 18000, 9000, "守方: 关隘守军 (统率:10 智力:10)"}, // twice full, clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defender);
        SetUp();
        setAbility(1, 95);
        arm(1, 1000);
        City city = state->cities.at(c.cityIdx);
        city.troopsMax = c.troopsMax;
        // The changed copies are written back over the fixture's city data.
        state->cities.insert_or_assign(c.cityIdx, city);
        CityState cs = state->cityStates.at(c.cityIdx);
        cs.troops = c.troops;
        // With no garrison officers, only the placeholder can defend.
        cs.officers.clear();
        state->cityStates.insert_or_assign(c.cityIdx, cs);
        putOnRoad(1, 1, c.cityIdx, {c.cityIdx});
        siegeBy1(c.cityIdx);
        EXPECT_TRUE(logContains(c.defender));
    }
}

TEST_F(BattleMarchControllerSiegeTest, ASiegeShowsItsEffectPostsItsEventAndHoldsTimeOnlyWhileItLasts) {
    setAbility(1, 95);
    arm(1, 1000);
    putOnRoad(1, 1, 2, {2});
    // A view large enough to hold the city, so the siege sound is played.
    view->view = {0, 0, 9150, 5975};
    int heldDuringBattle = 0;
    effectWorld->onStart = [&](int) { heldDuringBattle = clock->pauseCount("battle"); };
    siegeBy1(2);
    settle();
    ASSERT_EQ(effectWorld->effects.size(), 1u);
    EXPECT_EQ(effectWorld->effects[0].type, BattleEffectType::siege);
    // The effect is placed at the city's world position, grid (60, 50).
    EXPECT_EQ(effectWorld->effects[0].position, gridToWorld(60, 50));
    EXPECT_DOUBLE_EQ(effectWorld->effects[0].seconds, 1.5);
    EXPECT_EQ(sound->plays, 1);
    EXPECT_EQ(siegeTriggers, 1);
    // The battle pause has been released once the siege is over.
    EXPECT_EQ(clock->pauseCount("battle"), 0);
    EXPECT_EQ(state->cityStates.at(2).factionId, 1);
    ASSERT_EQ(captured.size(), 1u);
    // The city had no owner, which the capture event reports as -1.
    EXPECT_EQ(captured[0].oldOwnerId, -1);

    // Out of sight: the effect without the sound.
    SetUp();
    setAbility(1, 95);
    arm(1, 1000);
    putOnRoad(1, 1, 2, {2});
    // A small view leaves the city out of sight. The effect still runs, but no sound plays.
    view->view = {0, 0, 100, 100};
    siegeBy1(2);
    EXPECT_EQ(effectWorld->effects.size(), 1u);
    EXPECT_EQ(sound->plays, 0);
}

// Even when a siege throws, its pause reason must be released and the clock must run again.
TEST_F(BattleMarchControllerSiegeTest, TheBattlePausesAreReleasedWhenASiegeFails) {
    setAbility(1, 95);
    arm(1, 1000);
    putOnRoad(1, 1, 2, {2});
    // The fake effect world is made to fail, which surfaces as a runtime_error thrown from the
    // siege.
    effectWorld->failEffects = true;
    EXPECT_THROW(siegeBy1(2), std::runtime_error);
    EXPECT_EQ(clock->pauseCount("battle"), 0);
    EXPECT_FALSE(clock->isPaused());

    // A retreat siege has its own pause reason, which is also released when it throws.
    const OfficerState atCity = officerState(1).copyWith({.cityIdx = 3});
    EXPECT_THROW(ctl->executeRetreatSiegeBattle(officer(1), atCity, 3, state->cities.at(3), state->cityStates.at(3),
                                                std::nullopt),
                 std::runtime_error);
    EXPECT_EQ(clock->pauseCount("retreat_siege_battle"), 0);
    EXPECT_FALSE(clock->isPaused());
}

TEST_F(BattleMarchControllerSiegeTest, TakingACapitalNamesTheNewCapitalBeforeItsOfficersMove) {
    // Liu Bei holds 丙城, 丁城 (his capital) and 戊城; 戊城 is the better capital once 丁城 falls.
    setOwner(2, 2);
    // Faction 2's capital is 丁城, the city under attack.
    setCapital(2, "丁城");
    CityState rich = state->cityStates.at(4);
    // This productivity makes 戊城 the better choice of new capital.
    rich.productivity = 500;
    state->cityStates.insert_or_assign(4, rich);
    // Officers 4 and 5 form the armed garrison of city 3.
    for (int id : {4, 5}) setState(officerState(id).copyWith({.taskStatus = OfficerTaskStatus::onExpedition, .cityIdx = 3}));
    addOfficer(9, 2, 3, OfficerTaskStatus::civilAffairs);
    addOfficer(10, 2, 3, OfficerTaskStatus::standby);
    // City 3 lists officers 4, 5 and 10. City 4 starts with an empty list, so it can be checked
    // afterwards.
    setGarrison(3, {4, 5, 10});
    setGarrison(4, {});
    putOnRoad(1, 1, 3, {3});
    expectSound("setting up");

    // The defender, officer 4, loses 2000 of his 2500 troops.
    applyAt(3, outcome(true, {100, 0, 0, 100}, {1500, 500, 0, 2000}), 4, std::nullopt, std::vector<int>{3});
    // Lets the loop finish the relocations and march starts that the capture set off.
    settle();
    expectSound("the capture");

    EXPECT_EQ(state->factions.at(2).capital, "戊城");
    // Exactly one relocation of the capital is recorded.
    ASSERT_EQ(relocations.size(), 1u);
    const CityState taken = state->cityStates.at(3);
    EXPECT_EQ(taken.factionId, 1);
    EXPECT_EQ(taken.troops, 1000);
    // The conqueror alone is listed in the taken city.
    EXPECT_EQ(taken.officers, std::vector<int>{1});
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).army->x, 80);
    EXPECT_EQ(officerState(1).army->totalTroops(), 2400);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].oldOwnerId, 2);
    EXPECT_EQ(captured[0].newOwnerName, "曹操");

    // The beaten defender falls back to the (new) capital, the untouched one to the first own neighbour.
    ASSERT_TRUE(startOf(4));
    EXPECT_EQ(startOf(4)->target, 4);
    EXPECT_EQ(officerState(4).army->totalTroops(), 500);
    // The defender's morale after the -30 change is 170.
    EXPECT_EQ(officerState(4).army->morale, 170);
    ASSERT_TRUE(startOf(5));
    EXPECT_EQ(startOf(5)->target, 2);
    // Standby and civil officers go to the new capital, on standby, outside its garrison list.
    EXPECT_EQ(officerState(10).cityIdx, 4);
    EXPECT_EQ(officerState(9).cityIdx, 4);
    EXPECT_EQ(officerState(9).taskStatus, OfficerTaskStatus::standby);
    // Civil officer 9 is moved to the new capital but not entered in its garrison list.
    EXPECT_FALSE(isListed(4, 9));
}

// Once faction 1 holds city 3, city 4 is faction 2's last city. Taking it destroys the faction,
// which disposes of its officers before the conqueror is placed.
TEST_F(BattleMarchControllerSiegeTest, TakingALastCityDestroysTheFactionBeforeTheConquerorMovesIn) {
    setOwner(3, 1);
    putOnRoad(1, 3, 4, {4});
    applyAt(4, outcome(true, {0, 0, 0, 0}, {300, 0, 0, 300}), 4, 3, std::vector<int>{4});
    settle();
    expectSound("the last city fell");

    EXPECT_FALSE(state->factions.contains(2));
    ASSERT_EQ(destroyed.size(), 1u);
    // Both officers of faction 2 are counted, each as escaped or captured.
    EXPECT_EQ(destroyed[0].escapedCount + destroyed[0].capturedCount, 2);
    EXPECT_TRUE(isOutOfFaction(4, 2));
    EXPECT_TRUE(isOutOfFaction(5, 2));
    EXPECT_FALSE(startOf(4)) << "the destruction took care of the garrison";
    EXPECT_FALSE(startOf(5));
    // After the destruction, only the conqueror is listed in city 4.
    EXPECT_EQ(listed(4), std::vector<int>{1});
    EXPECT_EQ(victories, 0);
    EXPECT_TRUE(defeats.empty());
}

// The remaining route begins with the city just taken. So {2} means this city was his last stop,
// while {2, 3} sends him on to 3 after a wait.
TEST_F(BattleMarchControllerSiegeTest, TheConquerorOccupiesTheCityOrMarchesOnAlongHisRoute) {
    struct Case {
        const char* name;
        std::optional<std::vector<int>> remaining;
        bool marchesOn;
    };
    const std::vector<Case> cases = {
        {"no route", std::nullopt, false},
        {"the city was his last stop", std::vector<int>{2}, false},
        {"two cities left", std::vector<int>{2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Without a route, he is put on the road toward city 2 alone.
        putOnRoad(1, 1, 2, c.remaining.value_or(std::vector<int>{2}));
        applyAt(2, outcome(true, {0, 0, 0, 0}, {0, 0, 0, 0}), std::nullopt, 1, c.remaining);
        expectSound(c.name);
        EXPECT_EQ(state->cityStates.at(2).factionId, 1);
        if (!c.marchesOn) {
            EXPECT_TRUE(officerState(1).isGarrisoned());
            EXPECT_EQ(listed(2), std::vector<int>{1});
            continue;
        }
        EXPECT_TRUE(listed(2).empty()) << "the captured city stays without garrison";
        // The onward march has not started after 99 units of loop time. It starts once 100 have
        // passed.
        loop.advance(99);
        EXPECT_TRUE(world->continues.empty()) << "game time runs again before he moves on";
        loop.advance(1);
        ASSERT_EQ(world->continues.size(), 1u);
        EXPECT_EQ(world->continues[0].from, 2);
        EXPECT_EQ(world->continues[0].to, 3);
        // The taken city is dropped from his path, and he is on the road again.
        EXPECT_EQ(officerState(1).marchPath, std::vector<int>{3});
        EXPECT_EQ(officerState(1).cityIdx, std::nullopt);
        expectSound("marching on");
    }
}

// The onward march re-reads the officer's state when the wait ends. A conqueror who has since been
// captured does not move.
TEST_F(BattleMarchControllerSiegeTest, AConquerorWhoseStateChangedBeforeMarchingOnStaysWhereHeIs) {
    putOnRoad(1, 1, 2, {2, 3});
    applyAt(2, outcome(true, {0, 0, 0, 0}, {0, 0, 0, 0}), std::nullopt, 1, std::vector<int>{2, 3});
    // Taken in the meantime (a field battle lost at the gate, say).
    setState(officerState(1).copyWith({.factionId = 2,
                                       .employmentStatus = OfficerEmploymentStatus::captured,
                                       .taskStatus = OfficerTaskStatus::standby,
                                       .army = clear,
                                       .targetCityIdx = clear,
                                       .marchPath = clear,
                                       .originalFactionId = 1}));
    // Goes well past the 100-unit wait.
    loop.advance(200);
    EXPECT_TRUE(world->continues.empty());
    EXPECT_TRUE(world->starts.empty());
    EXPECT_EQ(officerState(1).employmentStatus, OfficerEmploymentStatus::captured);
    expectSound("the captive stayed a captive");
}

// A failed siege still writes the city damage and the defender's losses, and it sends the attacker
// back.
TEST_F(BattleMarchControllerSiegeTest, AFailedSiegeStillCostsTheCityAndStoresTheDefendersLosses) {
    setOwner(2, 1);
    CityState cs = state->cityStates.at(3);
    cs.productivity = 50;
    // The damages below push each value past its bound. Productivity goes 50 - 100, clamped at 0;
    // the rise rate goes -90 - 20, clamped at -99; the disaster rate goes 30 - 50, clamped at 0.
    cs.riseRate = -90;
    cs.disasterRate = 30;
    state->cityStates.insert_or_assign(3, cs);
    setState(officerState(4).copyWith({.cityIdx = 3}));
    setGarrison(3, {4});
    setGarrison(4, {5});
    putOnRoad(1, 2, 3, {3});
    BattleResult result = outcome(false, {500, 0, 0, 500}, {300, 0, 0, 300});
    result.productivityDamage = 100;
    result.riseRateDamage = 20;
    result.disasterRateDamage = 50;
    // The previous city 2 becomes the retreat target.
    applyAt(3, result, 4, 2, std::vector<int>{3});
    settle();
    expectSound("the failed siege");

    const CityState after = state->cityStates.at(3);
    EXPECT_EQ(after.factionId, 2);
    EXPECT_EQ(after.officers, std::vector<int>{4});
    EXPECT_EQ(after.troops, 2700);
    EXPECT_EQ(after.productivity, 0);
    EXPECT_EQ(after.riseRate, -99);
    EXPECT_EQ(after.disasterRate, 0);
    // The defender's army after his loss of 300.
    EXPECT_EQ(officerState(4).army->totalTroops(), 2200);
    EXPECT_EQ(officerState(4).army->morale, 170);
    ASSERT_TRUE(startOf(1));
    EXPECT_EQ(startOf(1)->target, 2) << "back to the previous city of his route";
    EXPECT_TRUE(startOf(1)->options.isRetreat);
    // The attacker's army after his loss of 500.
    EXPECT_EQ(officerState(1).army->totalTroops(), 2000);
    EXPECT_TRUE(hasMessage("武将1 攻占 丁城 失败", MessageType::error));
    EXPECT_TRUE(captured.empty());
}

// An attacker who loses all his troops is captured by the city's owner, faction 2 for city 3. In a
// city without owner, city 2, he escapes.
TEST_F(BattleMarchControllerSiegeTest, AnAttackerWithoutTroopsLeftIsCapturedByTheOwnerOrEscapesFromAnEmptyCity) {
    struct Case {
        int cityIdx;
        bool capturedBy2;
    };
    for (const Case c : {Case{3, true}, Case{2, false}}) {
        SCOPED_TRACE(c.cityIdx);
        SetUp();
        ctl->random() = RandomSource(seedWithFirstDraw(true, 0.4));
        // City 3 has no garrison, so the placeholder defends.
        setGarrison(3, {});
        putOnRoad(1, 1, c.cityIdx, {c.cityIdx, 4});
        applyAt(c.cityIdx, outcome(false, {2000, 500, 0, 2500}, {0, 0, 0, 0}), std::nullopt, 1,
                std::vector<int>{c.cityIdx, 4});
        settle();
        expectSound("the lost army");
        const OfficerState s = officerState(1);
        if (c.capturedBy2) {
            EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::captured);
            EXPECT_EQ(s.factionId, 2);
        } else {
            EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::pending) << "nobody holds the city to take him";
        }
        // The marker either never existed or was taken off the map.
        EXPECT_TRUE(world->markers.count(1) == 0 || world->markers.at(1)->removed);
        EXPECT_TRUE(hasMessage("武将1 全军覆没!", MessageType::error));
    }
}

TEST_F(BattleMarchControllerSiegeTest, AWonRetreatSiegeTakesTheCityAndItsBeatenGarrisonIsTakenOrScatters) {
    // 丁城 fell to Liu Bei while officer 1 fell back to it; its garrison's army has no troops but defends.
    setOwner(3, 2);
    // Officer 1 is made strong so that he wins the retreat siege.
    setAbility(1, 95);
    arm(1, 1000);
    setState(officerState(4).copyWith({.taskStatus = OfficerTaskStatus::onExpedition, .cityIdx = 3}));
    // Officer 4's army has no troops, yet in a retreat siege he still defends, as the log check
    // below shows.
    arm(4, 0);
    setGarrison(3, {4});
    setGarrison(4, {5});
    const OfficerState retreating = putOnRoad(1, 2, 3, {3}, MarchMission::retreat);
    // No captor is given; the argument keeps its default.
    ctl->handleRetreatArrival(officer(1), retreating, 3, state->cities.at(3));
    settle();
    expectSound("the won retreat siege");

    EXPECT_TRUE(logContains("守方: 武将4 ("));
    EXPECT_EQ(clock->pauseCount("retreat_siege_battle"), 0);
    const CityState taken = state->cityStates.at(3);
    EXPECT_EQ(taken.factionId, 1);
    EXPECT_EQ(taken.officers, std::vector<int>{1});
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).mission, MarchMission::none);
    EXPECT_TRUE(isOutOfFaction(4, 2));
    // The beaten garrison is captured or scatters; no retreat is started for it.
    EXPECT_FALSE(startOf(4)) << "no retreat for the beaten garrison";
    EXPECT_TRUE(hasMessage("武将1 撤退途中攻占 丁城！", MessageType::success));
    EXPECT_TRUE(captured.empty()) << "a retreat siege posts no capture event";
    // A retreat siege triggers no siege event.
    EXPECT_EQ(siegeTriggers, 0);
}

TEST_F(BattleMarchControllerSiegeTest, AWonRetreatSiegeOfALastCityDestroysTheFactionAfterPlacingTheOfficer) {
    // With city 4 in faction 1's hands, city 3 is faction 2's last city.
    setOwner(4, 1);
    setAbility(1, 95);
    arm(1, 1000);
    const OfficerState retreating = putOnRoad(1, 2, 3, {3}, MarchMission::retreat);
    ctl->handleRetreatArrival(officer(1), retreating, 3, state->cities.at(3));
    settle();
    expectSound("the retreat siege took a last city");
    EXPECT_FALSE(state->factions.contains(2));
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].conquerorId, 1);
    // The officer has been placed before the destruction runs, so he is the only one listed.
    EXPECT_EQ(listed(3), std::vector<int>{1});
}

// Losing a retreat siege leaves the city state and the defender's army untouched. The officer is
// taken by the given captor, otherwise by the city's owner; in a city without owner he escapes.
TEST_F(BattleMarchControllerSiegeTest, ALostRetreatSiegeLeavesTheCityAsItWasAndTheOfficerIsTakenOrEscapes) {
    struct Case {
        const char* name;
        std::optional<int> owner;
        std::optional<int> captor;
        std::optional<int> expectedCaptor;  ///< none: he escapes
    };
    const std::vector<Case> cases = {
        {"the owner of the failed siege's city, as given", 2, 3, 3},
        {"no captor given: the owner of this city", 2, std::nullopt, 2},
        {"a city without owner never takes him", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ctl->random() = RandomSource(seedWithFirstDraw(true, 0.4));
        setOwner(3, c.owner);
        // A powerless officer with a single soldier loses every time.
        setAbility(1, 0);
        arm(1, 1);
        // A strong defender is set up only when the city has an owner.
        if (c.owner) {
            setAbility(4, 95);
            arm(4, 1000);
            setState(officerState(4).copyWith({.cityIdx = 3}));
            setGarrison(3, {4});
            setGarrison(4, {5});
        }
        const CityState before = state->cityStates.at(3);
        const std::optional<Army> defenderBefore = officerState(4).army;
        const OfficerState retreating = putOnRoad(1, 2, 3, {3}, MarchMission::retreat);
        ctl->handleRetreatArrival(officer(1), retreating, 3, state->cities.at(3), c.captor);
        settle();
        expectSound(c.name);

        // The whole city state compares equal to the snapshot taken before the arrival.
        EXPECT_EQ(state->cityStates.at(3), before);
        EXPECT_EQ(officerState(4).army, defenderBefore);
        EXPECT_EQ(world->markers.count(1), 0u) << "the marker left the map and its index";
        const OfficerState s = officerState(1);
        if (c.expectedCaptor) {
            EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::captured);
            EXPECT_EQ(s.factionId, c.expectedCaptor);
        } else {
            EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::pending);
        }
    }
}

// Officer 8 has no army, so no battle is fought. City 3's owner does not take him without a captor
// being passed, and he escapes.
TEST_F(BattleMarchControllerSiegeTest, ARetreatingOfficerWithoutArmyIsTakenOnlyByTheGivenCaptor) {
    const OfficerState unarmed = officerState(8).copyWith({.taskStatus = OfficerTaskStatus::onExpedition,
                                                           .cityIdx = 3});
    setGarrison(1, {});
    setState(unarmed);
    ctl->executeRetreatSiegeBattle(officer(8), unarmed, 3, state->cities.at(3), state->cityStates.at(3),
                                   std::nullopt);
    EXPECT_EQ(officerState(8).employmentStatus, OfficerEmploymentStatus::pending);
    EXPECT_EQ(clock->pauseCount("retreat_siege_battle"), 0);
    expectSound("the unarmed officer escaped");
}

}  // namespace
