// Retiring an army to its capital from the main map screen: in place, refusals, the confirmation, the
// march home and what happens on arrival when the capital moved, was lost or was taken meanwhile.
#include "screens/main_map_fixture.hpp"

#include <algorithm>
#include <functional>

#include "game/components/army_component.hpp"
#include "models/faction_treasury.hpp"

namespace th {
namespace {

// Fixture for the retirement tests. Its helpers place one of the player's officers with an army,
// order and confirm the march home, and run the game clock until an expected state is reached.
// Tests restore any faction or city states they change, so the next case starts from a usable
// capital.
class MainMapRetireTest : public test::MainMapFixture {
protected:
    /// A player's officer with an army stationed in an own city next to the capital.
    struct Retiree {
        // The officer as stored in the game; his live state is read back through liveState by his
        // id.
        Officer officer;
        // The state exactly as station wrote it, so a test can compare the live state with it to
        // show that nothing changed.
        OfficerState state;
        // The capital's index. station returns a Retiree only after finding both a capital and a
        // starting city, so these -1 defaults never reach a test.
        int capital = -1;
        int from = -1;
    };

    // Finds the capital by matching each city's nameSimp against the selected faction's capital
    // name. It gives nullopt when no faction is selected or no city has that name, for example
    // when the capital name was cleared.
    std::optional<int> capitalIdx() const {
        const auto faction = state->selectedFaction();
        for (const auto& [idx, city] : state->cities)
            if (faction && city.nameSimp == faction->capital) return idx;
        return std::nullopt;
    }

    // Keeps whatever state the city already has, officers included, and only sets its index and
    // makes the player its owner. A city with no state yet starts from a default CityState.
    void giveToPlayer(int cityIdx) {
        CityState cs = state->getCityState(cityIdx).value_or(CityState{});
        cs.cityIdx = cityIdx;
        cs.factionId = playerId();
        state->cityStates.insert_or_assign(cityIdx, cs);
    }

    // Six formations of 1000, two of each type, so retiring it whole returns 2000 cavalry, 2000
    // archers and 2000 spearmen before any losses on the march.
    static Army fullArmy() {
        return test::armyWithFormations({1000, 1000, 1000, 1000, 1000, 1000},
                                        {"cavalry", "archer", "spearman", "cavalry", "archer", "spearman"});
    }

    /// Stations an officer of the player's at `cityIdx` (a neighbour of the capital when none is given).
    std::optional<Retiree> station(std::optional<Army> army, std::optional<int> cityIdx = std::nullopt) {
        const auto capital = capitalIdx();
        if (!capital) return std::nullopt;
        const auto& paths = serviceRegistry().get<PathFindingService>();
        int from = -1;
        // A given city is used as it is, without a path check; the in-place test passes the
        // capital itself.
        if (cityIdx) {
            from = *cityIdx;
        } else {
            // Each neighbour is made the player's before its path is tested, so every neighbour
            // tried is left owned by the player even if it gives no path. The first neighbour with
            // a path to the capital is chosen.
            for (int link : state->cities.at(*capital).links) {
                giveToPlayer(link);
                if (paths.findPath(playerId(), link, *capital)) {
                    from = link;
                    break;
                }
            }
        }
        if (from < 0) return std::nullopt;
        // Takes the first employed officer of the player's in the map's iteration order and
        // rewrites his state: on expedition, carrying `army`, placed in `from`, with no target,
        // path or mission.
        for (const auto& [id, s] : state->officerStates) {
            if (s.factionId != playerId() || s.employmentStatus != OfficerEmploymentStatus::employed) continue;
            OfficerState placed = s;
            placed.taskStatus = OfficerTaskStatus::onExpedition;
            placed.army = army;
            if (placed.army) {
                // The army's position is set to the city's coordinates, so a march that starts
                // from here begins at the city.
                placed.army->x = state->cities.at(from).x;
                placed.army->y = state->cities.at(from).y;
            }
            placed.cityIdx = from;
            placed.targetCityIdx.reset();
            placed.marchPath.reset();
            placed.mission = MarchMission::none;
            state->officerStates.insert_or_assign(id, placed);
            // Also lists him in the city's garrison; later checks count him there, or expect him
            // to have left it.
            state->addOfficerToCity(from, id);
            // Returns the state as written, so that liveState equals r.state until the game
            // changes it.
            return Retiree{state->officers.at(id), placed, *capital, from};
        }
        return std::nullopt;
    }

    // Uses .at, which throws if the officer has no state, rather than silently creating one.
    OfficerState liveState(int officerId) const { return state->officerStates.at(officerId); }

    /// Runs the game until `done` holds (pauses that requests of the computer take are let go).
    bool runUntil(const std::function<bool()>& done, int maxSteps = 400) {
        // Pause reasons are cleared before every step, so an open request or dialog cannot freeze
        // the clock. The check is made at most 400 times plus once more on return.
        for (int i = 0; i < maxSteps && !done(); ++i) {
            clock().clearAllPauseReasons();
            wait(100);
        }
        return done();
    }

    /// Orders the retirement and confirms it; true once the army is on the road.
    bool sendHome(const Retiree& r) {
        // The yes answer is queued before the order, so the confirmation resolves at once when it
        // opens.
        dialogs->answer("retireConfirm", true);
        auto flow = page->onOfficerReturnToCapital(r.officer, r.state);
        settle();
        auto world = page->mapGame()->cityMapWorld();
        // The march marker may appear only a few frames after the order settles; this polls for it
        // up to 120 times.
        for (int i = 0; i < 120 && !world->armyComponent(r.officer.id); ++i) wait(16);
        // Counts as under way only if the mission is retire and the map shows a marker; either one
        // alone fails.
        return liveState(r.officer.id).mission == MarchMission::retire && world->armyComponent(r.officer.id);
    }

    /// Brings the army to the end of its leg in the next frame, right after a day began, so that no daily
    /// repair of the computer undoes what `change` does before the army arrives.
    void arriveNow(int officerId, const std::function<void()>& change) {
        // Waits for the day counter to move, for up to 300 frames, so that `change` runs in the
        // first frame of a new day.
        const int day = clock().getCurrentDay();
        for (int i = 0; i < 300 && clock().getCurrentDay() == day; ++i) {
            clock().clearAllPauseReasons();
            wait(16);
        }
        change();
        auto marker = page->mapGame()->cityMapWorld()->armyComponent(officerId);
        ASSERT_TRUE(marker && marker->path() && !marker->path()->empty());
        // Cuts the marker's path down to its last point while keeping its start and target cities,
        // so the next frames finish the leg right after `change`.
        marker->setMarchPath(std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{marker->path()->back()}),
                             marker->fromCityIdx(), false, marker->targetCityIdx());
        // Gives the marker up to 10 frames to report its arrival.
        for (int i = 0; i < 10 && marker->arrived() == false; ++i) wait(16);
        EXPECT_TRUE(marker->arrived());
    }

    /// A city given to the player far from the capital, ringed by cities of a faction at peace with
    /// him, so that no march can reach it.
    int isolatedPlayerCity(const Retiree& r) {
        // The ring only blocks a march if this faction is at peace with the player; a war would
        // let the army pass.
        const int other = otherFactionId();
        EXPECT_FALSE(state->isAtWar(playerId(), other));
        const auto& near = state->cities.at(r.capital).links;
        // Picks the first city in map order that has links, is not the capital, the start or a
        // capital neighbour, and is linked to neither of them.
        for (const auto& [idx, city] : state->cities) {
            if (idx == r.capital || idx == r.from || city.links.empty()) continue;
            if (std::find(near.begin(), near.end(), idx) != near.end()) continue;
            bool apart = true;
            for (int link : city.links) apart = apart && link != r.capital && link != r.from;
            if (!apart) continue;
            giveToPlayer(idx);
            // Every neighbour of the chosen city is handed to the peaceful faction, whatever its
            // owner was, so no path from the player's cities reaches it.
            for (int link : city.links) {
                CityState cs = state->getCityState(link).value_or(CityState{});
                cs.cityIdx = link;
                cs.factionId = other;
                state->cityStates.insert_or_assign(link, cs);
            }
            return idx;
        }
        // If no city qualifies, the test is failed, and the capital is returned so the caller can
        // still go on.
        ADD_FAILURE() << "no city to isolate";
        return r.capital;
    }

    /// A garrison of one of the player's cities: listed there, army kept, no march left, no marker.
    void expectGarrisonOfPlayer(const Retiree& r, const OfficerState& s) {
        EXPECT_EQ(s.mission, MarchMission::none);
        EXPECT_EQ(s.taskStatus, OfficerTaskStatus::onExpedition);
        EXPECT_TRUE(s.army);
        EXPECT_FALSE(s.targetCityIdx);
        ASSERT_TRUE(s.cityIdx);
        // Dereferenced directly: the garrison city is expected to have a state.
        const CityState cs = *state->getCityState(*s.cityIdx);
        EXPECT_EQ(cs.factionId, playerId());
        // Exactly once, so a garrison that was listed twice also fails.
        EXPECT_EQ(std::count(cs.officers.begin(), cs.officers.end(), r.officer.id), 1);
        EXPECT_FALSE(page->mapGame()->cityMapWorld()->armyComponent(r.officer.id));
    }

    // The first faction in map order that is not the player's. It falls back to the player's own
    // id only when he is the sole faction.
    int otherFactionId() const {
        for (const auto& [id, f] : state->factions)
            if (id != playerId()) return id;
        return playerId();
    }
};

TEST_F(MainMapRetireTest, RetiringInPlaceReturnsTheTroopsByTypeAndLeavesTheOfficerStandbyInTheCapital) {
    struct Case {
        const char* name;
        std::optional<Army> army;
        int cavalry, archer, spearman;
    };
    // Troops are counted by formation type. With the first case's six sizes and types, cavalry
    // 1000 + 500 = 1500, archers 1000, and the spearman formations hold 0. In the second case the
    // 700 "elephant" adds to no reserve and only the last formation's 300 spearmen count.
    const std::vector<Case> cases = {
        {"mixed formations", test::armyWithFormations({1000, 1000, 500, 0, 0, 0},
                                                      {"cavalry", "archer", "cavalry", "spearman", "archer", "spearman"}),
         1500, 1000, 0},
        {"an unknown troop type adds nothing", test::armyWithFormations({700, 0, 0, 0, 0, 300},
                                                                        {"elephant", "cavalry", "archer", "archer",
                                                                         "spearman", "spearman"}),
         0, 0, 300},
        {"no army", std::nullopt, 0, 0, 0},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stationed in the capital itself, which makes this an in-place retirement.
        const auto r = station(c.army, capitalIdx());
        ASSERT_TRUE(r);
        // A copy taken before the order, so the reserves are compared as differences and not as
        // totals.
        const Faction before = *state->selectedFaction();
        QuickMessageOverlay::clear();
        // Read before each case because every case opens one more city detail.
        const int details = dialogs->count("cityDetail");
        auto flow = page->onOfficerReturnToCapital(r->officer, r->state);
        settle();
        const Faction after = *state->selectedFaction();
        EXPECT_EQ(after.reserveCavalry - before.reserveCavalry, c.cavalry);
        EXPECT_EQ(after.reserveArcher - before.reserveArcher, c.archer);
        EXPECT_EQ(after.reserveSpearman - before.reserveSpearman, c.spearman);
        const OfficerState s = liveState(r->officer.id);
        EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
        EXPECT_FALSE(s.army);
        EXPECT_EQ(s.cityIdx, r->capital);
        EXPECT_EQ(s.mission, MarchMission::none);
        EXPECT_EQ(dialogs->count("retireConfirm"), 0) << "no confirmation in place";
        EXPECT_EQ(dialogs->count("cityDetail"), details + 1) << "the capital's detail opens";
        EXPECT_EQ(toastText().toStdString(), r->officer.name + " 已卸甲归田，回归待命状态");
    }
}

TEST_F(MainMapRetireTest, RefusedOrdersShowTheirToastAndChangeNothing) {
    open();
    struct Case {
        const char* name;
        std::function<void(Faction&, OfficerState&)> spoil;
        std::function<std::string(const Officer&)> expected;
    };
    const std::vector<Case> cases = {
        {"faction without capital", [](Faction& f, OfficerState&) { f.capital.clear(); },
         [](const Officer&) { return std::string("无法找到势力或首都信息"); }},
        {"capital name of no city", [](Faction& f, OfficerState&) { f.capital = "无此城"; },
         [](const Officer&) { return std::string("无法找到势力或首都信息"); }},
        {"army on a road", [](Faction&, OfficerState& s) { s.cityIdx.reset(); },
         [](const Officer& o) { return o.name + " 不在任何城池，无法返回首都"; }},
        {"city not in the game", [](Faction&, OfficerState& s) { s.cityIdx = 987654; },
         [](const Officer&) { return std::string("无法找到当前城池信息"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = station(fullArmy());
        ASSERT_TRUE(r);
        // Both spoiled copies are written into the game. The officer state given to the order is
        // the spoiled one, so the refusal is decided from it.
        const Faction original = *state->selectedFaction();
        Faction f = original;
        OfficerState s = r->state;
        c.spoil(f, s);
        state->updateFaction(f);
        state->updateOfficerState(s);
        QuickMessageOverlay::clear();
        auto flow = page->onOfficerReturnToCapital(r->officer, s);
        settle();
        EXPECT_EQ(toastText().toStdString(), c.expected(r->officer));
        // The live state must still equal the spoiled state: a refused order writes nothing back.
        EXPECT_EQ(liveState(r->officer.id), s);
        EXPECT_EQ(dialogs->count("retireConfirm"), 0);
        // Only the faction is restored; the next station call rewrites an officer's state anyway.
        state->updateFaction(original);
    }
}

TEST_F(MainMapRetireTest, AnUnconfirmedRetirementChangesNothingAndAConfirmedOneMarchesHomeAndDisbands) {
    open();
    const auto r = station(fullArmy());
    ASSERT_TRUE(r);
    // The first round queues no answer; the second answers no. Neither may change the officer.
    for (std::optional<bool> answer : {std::optional<bool>(), std::optional<bool>(false)}) {
        if (answer) dialogs->answer("retireConfirm", *answer);
        auto flow = page->onOfficerReturnToCapital(r->officer, r->state);
        settle();
        EXPECT_EQ(liveState(r->officer.id), r->state);
    }
    // The dialog double keeps the arguments of the last confirmation shown, which here is the
    // second round's.
    ASSERT_TRUE(dialogs->lastRetireConfirm);
    const std::string capitalName = state->cities.at(r->capital).nameSimp;
    EXPECT_EQ(dialogs->lastRetireConfirm->capitalName, capitalName);
    EXPECT_EQ(dialogs->lastRetireConfirm->cityName, state->cities.at(r->from).nameSimp);
    EXPECT_EQ(dialogs->lastRetireConfirm->officerName, r->officer.name);
    EXPECT_EQ(dialogs->lastRetireConfirm->routeText, state->cities.at(r->from).nameSimp + " → " + capitalName);

    const Faction before = *state->selectedFaction();
    QuickMessageOverlay::clear();
    // Third round: the same order, this time confirmed.
    dialogs->answer("retireConfirm", true);
    auto flow = page->onOfficerReturnToCapital(r->officer, r->state);
    settle();
    EXPECT_EQ(toastText().toStdString(), r->officer.name + " 开始返回首都 " + capitalName);
    const OfficerState marching = liveState(r->officer.id);
    EXPECT_EQ(marching.taskStatus, OfficerTaskStatus::onExpedition);
    // On the road he belongs to no city; the path has two cities because the start is a neighbour
    // of the capital.
    EXPECT_FALSE(marching.cityIdx);
    EXPECT_EQ(marching.targetCityIdx, r->capital);
    EXPECT_EQ(marching.marchPath, (std::vector<int>{r->from, r->capital}));
    EXPECT_TRUE(marching.army);
    const auto& garrison = state->cityStates.at(r->from).officers;
    EXPECT_EQ(std::count(garrison.begin(), garrison.end(), r->officer.id), 0);

    // The mission leaves retire once the arrival has been handled, so this waits for the end of
    // the march.
    ASSERT_TRUE(runUntil([&] { return liveState(r->officer.id).mission != MarchMission::retire; }))
        << "the army arrives";
    const OfficerState home = liveState(r->officer.id);
    EXPECT_EQ(home.taskStatus, OfficerTaskStatus::standby);
    EXPECT_FALSE(home.army);
    EXPECT_EQ(home.cityIdx, r->capital);
    EXPECT_FALSE(page->mapGame()->cityMapWorld()->armyComponent(r->officer.id));
    const Faction after = *state->selectedFaction();
    // Supply may have cost troops on the way; what is left goes back by type.
    EXPECT_GT(after.reserveCavalry, before.reserveCavalry);
    EXPECT_GT(after.reserveArcher, before.reserveArcher);
    EXPECT_GT(after.reserveSpearman, before.reserveSpearman);
}

TEST_F(MainMapRetireTest, AChangeWhileTheConfirmationIsOpenStopsTheRetirement) {
    open();
    struct Case {
        const char* name;
        std::function<void(const Retiree&)> change;
    };
    const std::vector<Case> cases = {
        {"the officer moved to another city",
         [this](const Retiree& r) {
             OfficerState s = liveState(r.officer.id);
             s.cityIdx = r.capital;
             state->updateOfficerState(s);
         }},
        {"the officer was captured",
         [this](const Retiree& r) {
             OfficerState s = liveState(r.officer.id);
             s.employmentStatus = OfficerEmploymentStatus::captured;
             state->updateOfficerState(s);
         }},
        {"the capital moved",
         [this](const Retiree& r) { state->relocateCapital(playerId(), r.from); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Faction faction = *state->selectedFaction();
        const auto r = station(fullArmy());
        ASSERT_TRUE(r);
        // Holding the dialog keeps it open until resolve is called, which leaves room to change
        // the game in between.
        dialogs->held = {"retireConfirm"};
        auto flow = page->onOfficerReturnToCapital(r->officer, r->state);
        settle();
        ASSERT_EQ(dialogs->openNames(), std::vector<std::string>{"retireConfirm"});
        c.change(*r);
        // A snapshot taken after the change; the confirmed order must leave exactly this state.
        const OfficerState changed = liveState(r->officer.id);
        QuickMessageOverlay::clear();
        dialogs->resolve("retireConfirm", true);
        settle();
        EXPECT_EQ(liveState(r->officer.id), changed) << "nothing stale is written back";
        EXPECT_FALSE(page->mapGame()->cityMapWorld()->armyComponent(r->officer.id));
        EXPECT_EQ(toastText().toStdString(), r->officer.name + " 的状态已改变，卸甲归田取消");
        dialogs->held.clear();
        // The "capital moved" case relocates the capital; restoring the faction lets the next case
        // find the original one.
        state->updateFaction(faction);
    }
}

TEST_F(MainMapRetireTest, ArrivalFollowsAMovedCapitalStopsAtALostOneAndGarrisonsWithoutOne) {
    open();
    struct Case {
        const char* name;
        // Changes the game just before the army arrives; returns the city where the officer ends up
        // standby after a further leg, or none.
        std::function<std::optional<int>(const Retiree&)> meanwhile;
        std::function<void(const Retiree&, const OfficerState&)> check;
    };
    const std::vector<Case> cases = {
        {"the capital moved on",
         [this](const Retiree& r) -> std::optional<int> {
             // The old capital stays the player's; the new one lies back where the army came from.
             state->relocateCapital(playerId(), r.from);
             // A further leg follows to the start city, so the test waits there for him to stand
             // by.
             return r.from;
         },
         [this](const Retiree& r, const OfficerState& s) {
             EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
             EXPECT_EQ(s.cityIdx, r.from);
             EXPECT_FALSE(s.army);
             EXPECT_FALSE(page->mapGame()->cityMapWorld()->armyComponent(r.officer.id));
         }},
        {"the capital was taken",
         [this](const Retiree& r) -> std::optional<int> {
             // The capital changes owner and loses its garrison, so the arriving army meets a city
             // that is not his faction's.
             CityState cs = *state->getCityState(r.capital);
             cs.factionId = otherFactionId();
             cs.officers.clear();
             state->cityStates.insert_or_assign(r.capital, cs);
             return std::nullopt;
         },
         [this](const Retiree& r, const OfficerState& s) {
             EXPECT_EQ(toastText().toStdString(), r.officer.name + " 到达非己方城池 " +
                                                      state->cities.at(r.capital).nameSimp + "，卸甲归田中断");
             // Not left marching without a marker: he garrisons the nearest own city, where orders reach him.
             expectGarrisonOfPlayer(r, s);
             EXPECT_NE(s.cityIdx, r.capital);
         }},
        {"no route on to a moved capital",
         [this](const Retiree& r) -> std::optional<int> {
             const int island = isolatedPlayerCity(r);
             // The capital is moved to a city that no march can reach, so the onward leg finds no
             // route.
             state->relocateCapital(playerId(), island);
             return std::nullopt;
         },
         [this](const Retiree& r, const OfficerState& s) {
             EXPECT_EQ(toastText().toStdString(),
                       "从 " + state->cities.at(r.capital).nameSimp + " 无法到达首都");
             expectGarrisonOfPlayer(r, s);
             EXPECT_EQ(s.cityIdx, r.capital) << "he stays in the own city where the march ended";
         }},
        {"the faction lost its capital",
         [this](const Retiree&) -> std::optional<int> {
             Faction f = *state->selectedFaction();
             f.capital.clear();
             state->updateFaction(f);
             return std::nullopt;
         },
         [](const Retiree& r, const OfficerState& s) {
             EXPECT_EQ(s.mission, MarchMission::none);
             EXPECT_EQ(s.taskStatus, OfficerTaskStatus::onExpedition) << "a garrison keeps his army";
             EXPECT_EQ(s.cityIdx, r.capital);
             EXPECT_TRUE(s.army);
         }},
    };
    auto world = page->mapGame()->cityMapWorld();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The faction and all city states are copied before each case, because the changes made
        // just before arrival alter owners and the capital.
        const Faction faction = *state->selectedFaction();
        const auto cityStates = state->cityStates;
        const auto r = station(fullArmy());
        ASSERT_TRUE(r);
        ASSERT_TRUE(sendHome(*r));
        std::optional<int> standbyAt;
        // The change runs inside arriveNow, just after a day began, and the leg ends in the next
        // frames.
        arriveNow(r->officer.id, [&] {
            QuickMessageOverlay::clear();
            standbyAt = c.meanwhile(*r);
        });
        // Only a case that expects a further leg waits for standby; the other cases check the
        // state right after arrival.
        if (standbyAt) {
            EXPECT_TRUE(runUntil([&] { return liveState(r->officer.id).taskStatus == OfficerTaskStatus::standby; }));
        }
        c.check(*r, liveState(r->officer.id));
        state->updateFaction(faction);
        state->cityStates = cityStates;
    }
}

TEST_F(MainMapRetireTest, TheOfficerMenuTheCityDetailAndTheMarchConfirmationAllLeadToTheRetirement) {
    open();
    const auto r = station(fullArmy());
    ASSERT_TRUE(r);
    // First way in: the officer menu's callback must open the confirmation.
    auto callbacks = page->officerMenuCallbacks();
    ASSERT_TRUE(callbacks.onReturnToCapital);
    callbacks.onReturnToCapital(r->officer, r->state);
    settle();
    EXPECT_EQ(dialogs->count("retireConfirm"), 1);

    // Second way in: the start city's detail offers the same order.
    page->showCityDetail(state->cities.at(r->from));
    settle();
    ASSERT_TRUE(dialogs->lastCityDetail && dialogs->lastCityDetail->onReturnToCapital);
    dialogs->lastCityDetail->onReturnToCapital(r->officer, r->state);
    settle();
    EXPECT_EQ(dialogs->count("retireConfirm"), 2);

    // The capital as march target offers the retire answer, which leaves the selection first.
    page->onOfficerMarchOrder(r->officer, r->state);
    ASSERT_TRUE(page->isMarchSelectionMode());
    // Both answers are queued before the capital is picked. The march confirmation answers retire,
    // which leads to the retire confirmation, answered yes.
    dialogs->answer("marchConfirmation", MarchConfirmAction::retire);
    dialogs->answer("retireConfirm", true);
    page->showCityDetail(state->cities.at(r->capital));
    settle();
    ASSERT_TRUE(dialogs->lastMarchConfirmation);
    EXPECT_TRUE(dialogs->lastMarchConfirmation->canRetire);
    EXPECT_FALSE(page->isMarchSelectionMode());
    // Leaving the selection must also release its pause reason.
    EXPECT_EQ(pauses("march_selection"), 0);
    EXPECT_EQ(dialogs->count("retireConfirm"), 3);
    // The whole chain ends with the army marching home on a retirement.
    EXPECT_EQ(liveState(r->officer.id).mission, MarchMission::retire);
}

}  // namespace
}  // namespace th
