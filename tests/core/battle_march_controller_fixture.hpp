#pragma once

// A scripted map world for the controller's rules tests, and a fixture on the small map. The fake keeps the
// world's contract: a start is answered after the caller's step, a failed start never arrives, a marker the
// controller takes off the scene keeps its index entry, and a leg without a marker starts afresh.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "core/battle_march_controller.hpp"
#include "core/siege_recording_controller.hpp"
#include "events/game_event_bus.hpp"
#include "game/support/small_map.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "services/battle_system.hpp"
#include "services/game_time_service.hpp"
#include "services/march_service.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "services/path_finding_service.hpp"
#include "support/test_log.hpp"

namespace th::test {

/// An army marker whose position and leg the test sets.
class FakeArmyMarker : public ArmyMarkerView {
public:
    // The fields are public so that a test can move the marker or change its leg directly.
    FakeArmyMarker(Officer officer, Vec2 position, std::optional<int> from, std::optional<int> to)
        : m_officer(std::move(officer)), pos(position), from(from), to(to) {}
    const Officer& officer() const override { return m_officer; }
    Vec2 position() const override { return pos; }
    std::optional<int> fromCityIdx() const override { return from; }
    std::optional<int> targetCityIdx() const override { return to; }
    // Only sets the flag; the world's index still holds the marker, so tests read `removed` to see
    // who dropped it.
    void removeFromScene() override { removed = true; }

    Officer m_officer;
    Vec2 pos;
    std::optional<int> from;
    std::optional<int> to;
    // Set by removeFromScene, by a newer start for the same officer, by removeArmyComponent and by
    // a final arrival.
    bool removed = false;
};

/// One startMarch call as the controller made it.
struct StartCall {
    Officer officer;
    OfficerState state;
    int target = 0;
    // Kept whole so that a test can later call callbacks passed in the options, such as
    // onQueuedStartFailed.
    MarchOptions options;
};

/// One continueArmyMarch call.
struct ContinueCall {
    int officerId = 0;
    OfficerState state;
    int from = 0;
    int to = 0;
    bool isFinal = false;
};

class FakeMarchMapWorld : public MarchMapWorld {
public:
    explicit FakeMarchMapWorld(std::shared_ptr<PathFindingService> finder) : finder(std::move(finder)) {}

    async::Task<MarchStartResult> startMarch(Officer officer, OfficerState officerState, int targetCityIdx,
                                             std::function<void()> onArrived, MarchOptions options) override {
        // The call is recorded before the scripted answer is taken, so refused and queued starts
        // show up in `starts` too.
        starts.push_back({officer, officerState, targetCityIdx, options});
        MarchStartResult result = MarchStartResult::started;
        if (!nextResults.empty()) {
            result = nextResults.front();
            nextResults.pop_front();
        }
        // Only a started march gets a marker and a leg; a queued or failed answer leaves the world
        // as it was.
        if (result == MarchStartResult::started) {
            // An explicit start city wins over the officer's city; a re-route passes startCityIdx
            // 2 while the officer's state has no city, and the marker then runs from 2.
            const std::optional<int> start = options.startCityIdx ? options.startCityIdx : officerState.cityIdx;
            Vec2 p = options.startDisplayPosition.value_or(Vec2{});
            // Without an explicit display position the marker sits on the start city's grid point;
            // with neither a position nor a start city it stays at Vec2{}.
            if (!options.startDisplayPosition && start) {
                const City& c = gameState->cities.at(*start);
                p = gridToWorld(c.x, c.y);
            }
            // A restart for the same officer flags the old marker, so a test can tell it was
            // replaced.
            if (auto old = markers.find(officer.id); old != markers.end()) old->second->removed = true;
            markers[officer.id] = std::make_shared<FakeArmyMarker>(officer, p, start, targetCityIdx);
            legs[officer.id] = Leg{std::move(onArrived), targetCityIdx, options.isFinalDestination};
        }
        // The completer is completed before its task is handed back; the caller sees the answer
        // when it resumes on the loop.
        async::Completer<MarchStartResult> answer;
        answer.complete(result);
        return answer.task();
    }

    async::Task<void> continueArmyMarch(Officer officer, OfficerState officerState, int fromCityIdx, int toCityIdx,
                                        std::function<void()> onArrived, bool isFinalDestination,
                                        std::function<void(int)> onPathFailed) override {
        continues.push_back({officer.id, officerState, fromCityIdx, toCityIdx, isFinalDestination});
        auto marker = markers.find(officer.id);
        // With no marker the leg is started afresh (not the first segment). That start takes the
        // next scripted answer and is recorded in `starts`, and its task is detached, not awaited.
        if (marker == markers.end()) {
            async::detach(startMarch(officer, officerState, toCityIdx, std::move(onArrived),
                                     MarchOptions{.isFinalDestination = isFinalDestination, .isFirstSegment = false}));
            return async::ready();
        }
        // A scripted path failure drops the marker and the leg first, then reports the city the
        // leg would have left from.
        if (failContinue) {
            removeArmyComponent(officer.id);
            if (onPathFailed) onPathFailed(fromCityIdx);
            return async::ready();
        }
        // Otherwise the existing marker is retargeted and its leg replaced, keeping the marker
        // object the controller may hold.
        marker->second->from = fromCityIdx;
        marker->second->to = toCityIdx;
        legs[officer.id] = Leg{std::move(onArrived), toCityIdx, isFinalDestination};
        return async::ready();
    }

    std::shared_ptr<ArmyMarkerView> getArmyComponent(int officerId) const override {
        auto it = markers.find(officerId);
        // A null result is what the controller sees as "no army position".
        return it == markers.end() ? nullptr : it->second;
    }
    void removeArmyComponent(int officerId) override {
        if (auto it = markers.find(officerId); it != markers.end()) {
            it->second->removed = true;
            markers.erase(it);
        }
        // The leg is dropped even when there was no marker.
        legs.erase(officerId);
    }
    // Tests check this list to see that a city's display was refreshed, e.g. city 0 after an
    // officer leaves it.
    void updateCityState(const CityState& state) override { refreshed.push_back(state.cityIdx); }
    std::shared_ptr<PathFindingService> pathFindingService() const override { return finder; }
    // Battle effects are ignored here.
    void addBattleEffect(BattleEffectType, Vec2, double) override {}

    /// The officer's army reaches the end of its current leg (a final one takes the marker off first).
    void arrive(int officerId) {
        auto leg = legs.find(officerId);
        // ASSERT_NE returns from this void function on failure, so no callback runs for an officer
        // with no leg.
        ASSERT_NE(leg, legs.end()) << "officer " << officerId << " has no leg under way";
        // The leg is copied and erased before onArrived runs, because the callback may start the
        // officer's next leg and write legs[officerId]; erasing afterwards would drop that new
        // leg.
        Leg l = leg->second;
        legs.erase(leg);
        if (auto m = markers.find(officerId); m != markers.end()) {
            const City& c = gameState->cities.at(l.target);
            // The marker is moved onto the target city's grid point before the callback reads its
            // position.
            m->second->pos = gridToWorld(c.x, c.y);
            if (l.isFinal) {
                m->second->removed = true;
                markers.erase(m);
            }
        }
        // The callback runs even when the marker was already gone.
        if (l.onArrived) l.onArrived();
    }
    // driveMarch-style loops stop once this is false.
    bool hasLeg(int officerId) const { return legs.count(officerId) > 0; }
    /// Places a marker on a leg as if the officer were marching it.
    std::shared_ptr<FakeArmyMarker> placeMarker(const Officer& officer, Vec2 p, std::optional<int> from,
                                                std::optional<int> to) {
        // Overwrites any marker without flagging it and creates no leg, so arrive() fails until a
        // start or continue gives one.
        auto m = std::make_shared<FakeArmyMarker>(officer, p, from, to);
        markers[officer.id] = m;
        return m;
    }

    struct Leg {
        std::function<void()> onArrived;
        int target = 0;
        // A leg counts as final unless the start or continue said otherwise.
        bool isFinal = true;
    };

    std::shared_ptr<PathFindingService> finder;
    std::shared_ptr<GameState> gameState;
    std::deque<MarchStartResult> nextResults;  ///< answers of the next starts; `started` once empty
    bool failContinue = false;
    std::vector<StartCall> starts;
    std::vector<ContinueCall> continues;
    std::vector<int> refreshed;
    // Keyed by officer id, at most one marker per officer.
    std::map<int, std::shared_ptr<FakeArmyMarker>> markers;
    std::map<int, Leg> legs;
};

class FakeMarchMapGame : public MarchMapGame {
public:
    std::shared_ptr<MarchMapWorld> mapWorld() const override { return world; }
    // A fixed camera rectangle.
    MapRect cameraWorldViewRect() const override { return {0, 0, 1280, 800}; }
    std::shared_ptr<FakeMarchMapWorld> world;
};

/// A seed whose first draw is at least (or below) the given chance.
inline std::uint32_t seedWithFirstDraw(bool atLeast, double chance) {
    // Searches upward from seed 1 and returns the first seed whose first nextDouble() meets the
    // test.
    for (std::uint32_t seed = 1;; ++seed) {
        RandomSource r(seed);
        // With atLeast false the comparison flips, giving the first seed whose draw lies below the
        // chance.
        if ((r.nextDouble() >= chance) == atLeast) return seed;
    }
}

/// The small map (see small_map.hpp) with the controller on a fake map world and a manual loop.
class ControllerFixture : public ::testing::Test {
protected:
    // Shared by the battle system and the controller's random source, so each run draws the same
    // numbers.
    static constexpr std::uint32_t kSeed = 20240611;

    void SetUp() override {
        // Clears the log so that logContains only sees this test's lines.
        clearLog();
        state = makeSmallMapState();
        build();
    }

    /// (Re)builds the route finder, the fake map and the controller over the current state.
    void build() {
        // The finder takes a plain list of cities, gathered in the state map's order of indices.
        std::vector<City> cities;
        for (const auto& [idx, c] : state->cities) cities.push_back(c);
        finder = std::make_shared<PathFindingService>(cities, state, smallMapRoads());
        world = std::make_shared<FakeMarchMapWorld>(finder);
        world->gameState = state;
        game = std::make_shared<FakeMarchMapGame>();
        game->world = world;
        bus = std::make_shared<GameEventBus>();
        clock = std::make_shared<GameTimeService>(GameDate{std::chrono::year{184} / 1 / 1});
        // The recruitment manager gets a random source factory that always yields the same seed.
        arrivals = std::make_shared<OfficerRecruitmentManager>(state, 1, clock->startDate(),
                                                               [] { return RandomSource(7); });
        controller = std::make_unique<SiegeRecordingController>(
            nullptr, std::make_shared<BattleSystem>(kSeed), bus, state, std::make_shared<MarchService>(state),
            arrivals, clock, RandomSource(kSeed));
        // The controller refuses map work until a game is bound.
        controller->bindGame(game);
        // build() can run again after the state changes, so the collected messages and captures
        // are reset along with the new bus.
        messages.clear();
        subscription = bus->on<PlayerMessageEvent>().listen(
            [this](const PlayerMessageEvent& e) { messages.emplace_back(e.message, e.type); });
        captures.clear();
        captureSubscription = bus->on<OfficerCapturedEvent>().listen(
            [this](const OfficerCapturedEvent& e) { captures.push_back(e.officerId); });
    }

    const Officer& officer(int id) const { return state->officers.at(id); }
    // Returns a copy, so a snapshot taken before an order stays comparable after the controller
    // writes the state.
    OfficerState officerState(int id) const { return state->officerStates.at(id); }
    // at() throws for a city index the state does not hold.
    const std::vector<int>& listed(int cityIdx) const { return state->cityStates.at(cityIdx).officers; }
    bool isListed(int cityIdx, int officerId) const {
        const auto& l = listed(cityIdx);
        return std::find(l.begin(), l.end(), officerId) != l.end();
    }
    /// Officer lists that name the officer.
    int listingCount(int officerId) const {
        int n = 0;
        // Counts every occurrence, so a count of 1 shows the officer is listed exactly once.
        for (const auto& [idx, cs] : state->cityStates) n += static_cast<int>(std::count(cs.officers.begin(), cs.officers.end(), officerId));
        return n;
    }
    void setOwner(int cityIdx, std::optional<int> owner) {
        // The city state is copied, changed and written back as a whole.
        CityState cs = state->cityStates.at(cityIdx);
        cs.factionId = owner;
        // A city with no owner also loses its officer list.
        if (!owner) cs.officers.clear();
        state->cityStates.insert_or_assign(cityIdx, cs);
    }
    void setState(const OfficerState& s) { state->updateOfficerState(s); }
    /// An officer of the state marching on the road toward `target` (no city), marker between two cities.
    OfficerState putOnRoad(int officerId, int from, int to, std::vector<int> path, MarchMission mission = MarchMission::attack) {
        // The indices are gathered first; the removals run after the walk over cityStates is done.
        std::vector<int> cities;
        for (const auto& [idx, cs] : state->cityStates) cities.push_back(idx);
        for (int idx : cities) state->removeOfficerFromCity(idx, officerId);
        // E.g. putOnRoad(1, 1, 2, {2, 3}): officer 1 has no city, targets 3 along {2, 3}, and its
        // marker sits halfway between cities 1 and 2 on the leg 1 -> 2.
        OfficerState s = officerState(officerId).copyWith({.taskStatus = OfficerTaskStatus::onExpedition,
                                                           .cityIdx = clear,
                                                           .targetCityIdx = path.back(),
                                                           .marchPath = path,
                                                           .mission = mission});
        setState(s);
        const City& a = state->cities.at(from);
        const City& b = state->cities.at(to);
        // Only a marker is placed, no leg: a test must let the controller start one before calling
        // arrive().
        world->placeMarker(officer(officerId), (gridToWorld(a.x, a.y) + gridToWorld(b.x, b.y)) / 2, from, to);
        return s;
    }
    /// Runs the loop: start answers and bus deliveries.
    void settle() { loop.runUntilIdle(); }
    bool hasMessage(const std::string& text, MessageType type) const {
        // Matches text and type together.
        return std::find(messages.begin(), messages.end(), std::make_pair(text, type)) != messages.end();
    }

    // Declared first, so the loop is built before the other members and destroyed after them.
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    std::shared_ptr<PathFindingService> finder;
    std::shared_ptr<FakeMarchMapWorld> world;
    std::shared_ptr<FakeMarchMapGame> game;
    std::shared_ptr<GameEventBus> bus;
    std::shared_ptr<GameTimeService> clock;
    std::shared_ptr<OfficerRecruitmentManager> arrivals;
    std::unique_ptr<SiegeRecordingController> controller;
    std::vector<std::pair<std::string, MessageType>> messages;
    std::vector<int> captures;
    EventSubscription subscription;
    EventSubscription captureSubscription;
};

}  // namespace th::test
