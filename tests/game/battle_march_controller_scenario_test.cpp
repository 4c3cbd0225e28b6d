// The battle and march controller on the real map world (offscreen), on the small fixture map and on the real
// pack: marches garrison own cities or reach the siege, refused and re-routed transfers, retreats by losses,
// capture or escape, and a march whose start fails.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <set>

#include "core/battle_march_controller.hpp"
#include "events/game_event_bus.hpp"
#include "core/siege_recording_controller.hpp"
#include "game/support/map_world_harness.hpp"
#include "game/support/pack_game.hpp"
#include "game/support/small_map.hpp"
#include "services/battle_system.hpp"
#include "services/game_time_service.hpp"
#include "services/march_service.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "services/path_finding_service.hpp"
#include "support/test_log.hpp"

using namespace th;

namespace {

/// The controller with its services over a loaded map world.
class ControllerOnMap {
public:
    ControllerOnMap(test::MapWorldHarness& h, std::uint32_t seed) : m_h(h) {
        auto state = h.statePtr();
        bus = std::make_shared<GameEventBus>();
        clock = std::make_shared<GameTimeService>(GameDate{std::chrono::year{184} / 1 / 1});
        arrivals = std::make_shared<OfficerRecruitmentManager>(state, 1, clock->startDate(),
                                                               [seed] { return RandomSource(seed); });
        controller = std::make_unique<test::SiegeRecordingController>(
            nullptr, std::make_shared<BattleSystem>(seed), bus, state, std::make_shared<MarchService>(state), arrivals,
            clock, RandomSource(seed));
        // The harness owns the map game; the controller only watches it.
        game = std::shared_ptr<MarchMapGame>(&h.game(), [](MarchMapGame*) {});
        controller->bindGame(game);
        subscription = bus->on<PlayerMessageEvent>().listen(
            [this](const PlayerMessageEvent& e) { messages.emplace_back(e.message, e.type); });
    }

    /// Frames until `done` holds; false when `seconds` of map time pass first.
    bool runUntil(const std::function<bool()>& done, double seconds = 60, double dt = 0.05) {
        for (double t = 0; t < seconds; t += dt) {
            if (done()) return true;
            m_h.frame(dt);
        }
        return done();
    }
    bool hasMessage(const std::string& text, MessageType type) const {
        return std::find(messages.begin(), messages.end(), std::make_pair(text, type)) != messages.end();
    }

    std::shared_ptr<GameEventBus> bus;
    std::shared_ptr<GameTimeService> clock;
    std::shared_ptr<OfficerRecruitmentManager> arrivals;
    std::unique_ptr<test::SiegeRecordingController> controller;
    std::shared_ptr<MarchMapGame> game;
    std::vector<std::pair<std::string, MessageType>> messages;
    EventSubscription subscription;

private:
    test::MapWorldHarness& m_h;
};

class BattleMarchControllerScenarioTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSeed = 4242;

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path().toStdString();
        test::clearLog();
    }

    /// Loads the small map as `state` stands now and puts the controller on it.
    ControllerOnMap& open() {
        test::writeRoads(m_root, test::smallMapRoads());
        h = std::make_unique<test::MapWorldHarness>(state, m_root);
        EXPECT_TRUE(h->load());
        c = std::make_unique<ControllerOnMap>(*h, kSeed);
        return *c;
    }
    void setOwner(int cityIdx, std::optional<int> owner) {
        CityState cs = state->cityStates.at(cityIdx);
        cs.factionId = owner;
        state->cityStates.insert_or_assign(cityIdx, cs);
    }
    const Officer& officer(int id) const { return state->officers.at(id); }
    OfficerState officerState(int id) const { return state->officerStates.at(id); }
    bool isListed(int cityIdx, int officerId) const {
        const auto& l = state->cityStates.at(cityIdx).officers;
        return std::find(l.begin(), l.end(), officerId) != l.end();
    }
    /// Orders a march the way the screen does: ask for the targets, then send the officer to one of them.
    void order(int officerId, int target, MarchMission mission) {
        const auto selection = c->controller->prepareMarchSelection(officer(officerId), officerState(officerId));
        ASSERT_TRUE(selection.success) << selection.errorMessage;
        ASSERT_NE(std::find(selection.reachableCityIdxs.begin(), selection.reachableCityIdxs.end(), target),
                  selection.reachableCityIdxs.end());
        bool closed = false;
        c->controller->executeMarch(target, mission, officer(officerId), officerState(officerId),
                                    [&closed] { closed = true; });
        EXPECT_TRUE(closed);
    }
    bool garrisonedIn(int officerId, int cityIdx) const {
        const OfficerState s = officerState(officerId);
        return s.isGarrisoned() && s.cityIdx == cityIdx && isListed(cityIdx, officerId);
    }

    QTemporaryDir m_dir;
    std::filesystem::path m_root;
    std::shared_ptr<GameState> state = test::makeSmallMapState();
    std::unique_ptr<test::MapWorldHarness> h;
    std::unique_ptr<ControllerOnMap> c;
};

// A march to an own city two legs away passes the city between and garrisons at the end.
TEST_F(BattleMarchControllerScenarioTest, AMarchToAnOwnCityGarrisonsThere) {
    setOwner(2, 1);
    open();
    order(1, 2, MarchMission::transfer);
    EXPECT_FALSE(isListed(0, 1));
    h->frame(0.05);
    EXPECT_NE(h->world->armyComponent(1), nullptr);

    ASSERT_TRUE(c->runUntil([&] { return officerState(1).marchPath == std::vector<int>{2}; }));
    EXPECT_FALSE(isListed(1, 1)) << "passing city 1 does not list him there";
    ASSERT_TRUE(c->runUntil([&] { return garrisonedIn(1, 2); }));
    const OfficerState s = officerState(1);
    EXPECT_EQ(s.mission, MarchMission::none);
    EXPECT_EQ(s.army->x, 60);
    EXPECT_EQ(h->world->armyComponent(1), nullptr) << "the marker leaves the map at the final city";
    h->frame(0.05);
    EXPECT_TRUE(c->hasMessage("武将1 已到达 丙城", MessageType::success));
    EXPECT_TRUE(c->controller->sieges.empty());
}

// A march to an enemy city ends in the siege: at the enemy city itself, or at an empty city on the way.
TEST_F(BattleMarchControllerScenarioTest, AMarchToAnEnemyCityReachesTheSiege) {
    struct Case {
        std::optional<int> ownerOfCity2;
        int besieged;
        std::optional<int> previous;
        std::vector<int> remaining;
    };
    for (const Case& k : {Case{1, 3, 2, {3}}, Case{std::nullopt, 2, 1, {2, 3}}}) {
        SCOPED_TRACE(k.besieged);
        state = test::makeSmallMapState();
        setOwner(2, k.ownerOfCity2);
        open();
        order(1, 3, MarchMission::attack);
        ASSERT_TRUE(c->runUntil([&] { return !c->controller->sieges.empty(); }));
        const auto& siege = c->controller->sieges.front();
        EXPECT_EQ(siege.cityIdx, k.besieged);
        EXPECT_EQ(siege.previous, k.previous);
        EXPECT_EQ(siege.remaining, k.remaining);
        EXPECT_EQ(siege.state.targetCityIdx, 3);
        EXPECT_EQ(siege.state.cityIdx, std::nullopt);
        c.reset();
        h.reset();
    }
}

// A transfer whose only road crosses a city of a faction at peace is not offered, and ordering it anyway
// changes nothing and leaves the selection open.
TEST_F(BattleMarchControllerScenarioTest, ATransferAcrossACityAtPeaceIsRefused) {
    setOwner(2, 3);
    open();
    const auto selection = c->controller->prepareMarchSelection(officer(1), officerState(1));
    ASSERT_TRUE(selection.success);
    EXPECT_EQ(selection.reachableCityIdxs, std::vector<int>{1});
    const OfficerState before = officerState(1);
    bool closed = false;
    c->controller->executeMarch(3, MarchMission::transfer, officer(1), before, [&] { closed = true; });
    h->run(0.5);
    EXPECT_FALSE(closed);
    EXPECT_EQ(officerState(1), before);
    EXPECT_EQ(h->world->armyComponent(1), nullptr);
}

// Peace is made while the army marches on an enemy city: it is refused entry and withdraws to the city it came from.
TEST_F(BattleMarchControllerScenarioTest, AnArmyRefusedEntryAfterPeaceWithdrawsToThePreviousCity) {
    setOwner(2, 1);
    open();
    order(1, 3, MarchMission::attack);
    ASSERT_TRUE(c->runUntil([&] { return officerState(1).marchPath == std::vector<int>{3}; }));
    state->makePeace(1, 2, 0, "test");
    ASSERT_TRUE(c->runUntil([&] { return garrisonedIn(1, 2); }));
    EXPECT_TRUE(c->controller->sieges.empty());
    EXPECT_TRUE(c->controller->siegeRetreatOfficerIds().empty());
    h->frame(0.05);
    EXPECT_TRUE(c->hasMessage("武将1 因双方未交战无法进入 丁城，已撤回", MessageType::warning));
}

// An army on the road is re-routed back to the city it left and garrisons there.
TEST_F(BattleMarchControllerScenarioTest, AnArmyOnTheRoadIsReRoutedBack) {
    setOwner(2, 1);
    open();
    order(1, 2, MarchMission::transfer);
    h->run(1.0);
    const auto marker = h->world->armyComponent(1);
    ASSERT_NE(marker, nullptr);
    const auto selection = c->controller->prepareMarchSelection(officer(1), officerState(1));
    ASSERT_TRUE(selection.success);
    EXPECT_TRUE(selection.isMidMarch);
    EXPECT_EQ(selection.nearestSegmentCityIdx, 0);
    bool closed = false;
    c->controller->executeMarch(0, MarchMission::transfer, officer(1), officerState(1), [&] { closed = true; },
                                marker->position());
    EXPECT_TRUE(closed);
    EXPECT_EQ(officerState(1).targetCityIdx, 0);
    ASSERT_TRUE(c->runUntil([&] { return garrisonedIn(1, 0); }, 10));
    EXPECT_EQ(officerState(1).army->x, 20);
}

// A beaten attacker before city 3 retreats to the capital after losing 70 % of its troops, else to the first
// own neighbour, and garrisons there when the retreat arrives.
TEST_F(BattleMarchControllerScenarioTest, ABeatenArmyRetreatsByItsLosses) {
    struct Case {
        double lossRatio;
        int target;
    };
    for (const Case k : {Case{0.7, 0}, Case{0.69, 2}}) {
        SCOPED_TRACE(k.lossRatio);
        state = test::makeSmallMapState();
        setOwner(2, 1);
        open();
        const OfficerState beaten = officerState(1).copyWith(
            {.taskStatus = OfficerTaskStatus::onExpedition, .cityIdx = clear, .targetCityIdx = 3,
             .marchPath = std::vector<int>{3}, .mission = MarchMission::attack});
        state->removeOfficerFromCity(0, 1);
        state->updateOfficerState(beaten);
        c->controller->handleBattleDefeat(officer(1), beaten, 3, std::nullopt, k.lossRatio);
        EXPECT_TRUE(c->controller->siegeRetreatOfficerIds().contains(1));
        EXPECT_EQ(officerState(1).mission, MarchMission::retreat);
        h->run(0.1);
        ASSERT_NE(h->world->armyComponent(1), nullptr) << "the retreat marches on the map";
        ASSERT_TRUE(c->runUntil([&] { return garrisonedIn(1, k.target); }, 30));
        EXPECT_TRUE(c->controller->siegeRetreatOfficerIds().empty());
        c.reset();
        h.reset();
    }
}

// With no own neighbour the beaten officer is captured by the city's owner or escapes, by the escape chance.
TEST_F(BattleMarchControllerScenarioTest, ABeatenArmyWithNowhereToGoIsCapturedOrEscapes) {
    auto firstDraw = [](std::uint32_t seed) { return RandomSource(seed).nextDouble(); };
    std::optional<std::uint32_t> captureSeed, escapeSeed;
    for (std::uint32_t s = 1; !captureSeed || !escapeSeed; ++s) (firstDraw(s) >= 0.4 ? captureSeed : escapeSeed) = s;

    for (const auto& [seed, captured] : {std::pair{*captureSeed, true}, std::pair{*escapeSeed, false}}) {
        SCOPED_TRACE(captured ? "captured" : "escaped");
        state = test::makeSmallMapState();
        open();
        c->controller->random() = RandomSource(seed);
        const OfficerState beaten = officerState(1).copyWith(
            {.taskStatus = OfficerTaskStatus::onExpedition, .cityIdx = clear, .targetCityIdx = 3});
        state->removeOfficerFromCity(0, 1);
        state->updateOfficerState(beaten);
        c->controller->handleBattleDefeat(officer(1), beaten, 3, std::nullopt, 0.2);
        h->run(0.1);
        const OfficerState s = officerState(1);
        EXPECT_EQ(s.employmentStatus, captured ? OfficerEmploymentStatus::captured : OfficerEmploymentStatus::pending);
        EXPECT_EQ(s.factionId, captured ? std::optional<int>(2) : std::nullopt);
        EXPECT_EQ(s.cityIdx, std::nullopt);
        EXPECT_EQ(h->world->armyComponent(1), nullptr);
        EXPECT_TRUE(c->hasMessage(captured ? "武将1 被俘虏" : "武将1 战败后成功逃脱，将在1个月内回归",
                                  captured ? MessageType::error : MessageType::warning));
        c.reset();
        h.reset();
    }
}

// An order whose start the map refuses (here: an officer without an army) leaves him back in his city on standby.
TEST_F(BattleMarchControllerScenarioTest, AMarchWhoseStartFailsLeavesTheOfficerInHisCity) {
    open();
    bool closed = false;
    c->controller->executeMarch(0, MarchMission::transfer, officer(8), officerState(8), [&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_EQ(officerState(8).cityIdx, std::nullopt) << "recorded as marching until the map answers";
    h->run(0.1);
    const OfficerState s = officerState(8);
    EXPECT_EQ(s.cityIdx, 1);
    EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(s.targetCityIdx, std::nullopt);
    EXPECT_EQ(s.marchPath, std::vector<int>{});
    EXPECT_EQ(h->world->armyComponent(8), nullptr);
    EXPECT_TRUE(test::logContains("行军启动失败，武将返回"));
}

// ---- The real pack ----

class BattleMarchControllerPackScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::realPackPresent()) GTEST_SKIP() << "the real asset pack is not there yet";
        {
            async::ManualLoop buildLoop;
            state = test::buildRealPackGame(buildLoop);
        }
        if (!state) GTEST_SKIP() << "the real asset pack could not be read";
        h = std::make_unique<test::MapWorldHarness>(state, test::realBundleRoot());
        ASSERT_TRUE(h->load());
        c = std::make_unique<ControllerOnMap>(*h, 99);
        player = state->selectedFactionId;
    }

    /// An officer of the player's faction standing with an army in `cityIdx`, listed in its garrison.
    int armedOfficerIn(int cityIdx) {
        for (const auto& [id, s] : state->officerStates) {
            if (s.factionId != player || s.employmentStatus != OfficerEmploymentStatus::employed || used.count(id))
                continue;
            used.insert(id);
            std::vector<int> cities;
            for (const auto& [idx, cs] : state->cityStates) cities.push_back(idx);
            for (int idx : cities) state->removeOfficerFromCity(idx, id);
            Army army;
            army.mainForce = army.vanguard = 1000;
            const City& city = state->cities.at(cityIdx);
            army.x = city.x;
            army.y = city.y;
            state->updateOfficerState(s.copyWith({.taskStatus = OfficerTaskStatus::onExpedition, .army = army,
                                                  .cityIdx = cityIdx, .targetCityIdx = clear,
                                                  .marchPath = std::vector<int>{}}));
            state->addOfficerToCity(cityIdx, id);
            return id;
        }
        ADD_FAILURE() << "the player's faction has no officer";
        return -1;
    }

    std::shared_ptr<GameState> state;
    std::unique_ptr<test::MapWorldHarness> h;
    std::unique_ptr<ControllerOnMap> c;
    int player = 0;
    std::set<int> used;
};

// On the real map: an officer sent to a neighbouring own city garrisons there; one sent to a neighbouring city
// of a faction at war reaches the siege.
TEST_F(BattleMarchControllerPackScenarioTest, MarchesGarrisonOwnCitiesAndBesiegeEnemyCities) {
    const auto finder = h->world->pathFindingService();
    ASSERT_NE(finder, nullptr);
    std::optional<std::pair<int, int>> ownPair, enemyPair;
    for (int own : state->getCityIndicesForFaction(player)) {
        for (int link : state->cities.at(own).links) {
            const auto cs = state->getCityState(link);
            if (!cs || !cs->factionId || !finder->findPath(player, own, link)) continue;
            if (*cs->factionId == player && !ownPair) ownPair = {own, link};
            if (*cs->factionId != player && !enemyPair) enemyPair = {own, link};
        }
    }
    ASSERT_TRUE(ownPair) << "the player's faction has two neighbouring cities";
    ASSERT_TRUE(enemyPair) << "the player's faction borders another faction";
    state->declareWar(player, *state->getCityState(enemyPair->second)->factionId, 0, "test");

    const int a = armedOfficerIn(ownPair->first);
    c->controller->executeMarch(ownPair->second, MarchMission::transfer, state->officers.at(a),
                                state->officerStates.at(a), {});
    const int b = armedOfficerIn(enemyPair->first);
    c->controller->executeMarch(enemyPair->second, MarchMission::attack, state->officers.at(b),
                                state->officerStates.at(b), {});

    ASSERT_TRUE(c->runUntil(
        [&] {
            const OfficerState& s = state->officerStates.at(a);
            return s.isGarrisoned() && s.cityIdx == ownPair->second && !c->controller->sieges.empty();
        },
        120, 0.1))
        << state->officerStates.at(a).debugString() << "\n" << state->officerStates.at(b).debugString() << "\n"
        << ownPair->first << "->" << ownPair->second << " " << enemyPair->first << "->" << enemyPair->second;
    const auto& listed = state->cityStates.at(ownPair->second).officers;
    EXPECT_NE(std::find(listed.begin(), listed.end(), a), listed.end());
    ASSERT_EQ(c->controller->sieges.size(), 1u);
    EXPECT_EQ(c->controller->sieges[0].officerId, b);
    EXPECT_EQ(c->controller->sieges[0].cityIdx, enemyPair->second);
    EXPECT_EQ(c->controller->sieges[0].previous, enemyPair->first);
}

}  // namespace
