/*
 * Simulates marching armies on a map with no screen, keyed by officer id, each army being a marker
 * that walks a road polyline. startMarch and continueArmyMarch ask the path-finding service for a
 * line and give a marker a leg with its arrival callback. start() schedules frame() on an interval
 * of the caller's scope. Each frame advances every marker by the clock's speed × 200 pixels per
 * second, drops markers whose leg was final, runs arrival callbacks, and then reports at most one
 * hostile pair that came within 50 pixels. A reported pair is held back until the two have been at
 * least 120 pixels apart for 2 seconds in a row.
 */
#include "sim/headless_march_map_world.hpp"

#include <cmath>
#include <limits>

#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "services/game_time_service.hpp"
#include "services/path_finding_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

/// One army on the headless map: a road line, how far along it the army is, and what happens on arrival.
class HeadlessArmyMarker : public ArmyMarkerView {
public:
    // The retreat flag is fixed for the marker's whole life: later legs given through
    // continueArmyMarch keep routing by retreat paths.
    HeadlessArmyMarker(Officer officer, OfficerState state, bool isRetreat)
        : m_officer(std::move(officer)), m_state(std::move(state)), m_isRetreat(isRetreat) {}

    const Officer& officer() const override { return m_officer; }
    Vec2 position() const override { return m_position; }
    std::optional<int> fromCityIdx() const override { return m_from; }
    std::optional<int> targetCityIdx() const override { return m_to; }
    void removeFromScene() override { m_removed = true; }

    // Clears `arrived` but not `removed`, so a removed marker stays inert. With an empty path the
    // position stays where it was, and the next walk reports arrival at once, since index 0 + 1 ≥
    // size 0.
    void setLeg(std::vector<Vec2> path, std::optional<int> from, int to, std::function<void()> onArrived,
                bool isFinal) {
        m_path = std::move(path);
        m_index = 0;
        if (!m_path.empty()) m_position = m_path.front();
        m_from = from;
        m_to = to;
        m_onArrived = std::move(onArrived);
        m_isFinal = isFinal;
        m_arrived = false;
    }

    /// Walks `distance` pixels along the line; true when the line's end was reached by this step.
    bool walk(double distance, double& walked) {
        // Arrived or removed markers neither move nor arrive again, so a leg reports its end at
        // most once.
        if (m_arrived || m_removed) return false;
        while (distance > 0 && m_index + 1 < m_path.size()) {
            const Vec2 next = m_path[m_index + 1];
            const double d = m_position.distanceTo(next);
            if (d <= distance) {
                m_position = next;
                ++m_index;
                distance -= d;
                walked += d;
            } else {
                m_position = m_position + (next - m_position) * (distance / d);
                walked += distance;
                distance = 0;
            }
        }
        // A one-point line counts as arrived on the first walk.
        if (m_index + 1 >= m_path.size()) {
            m_arrived = true;
            return true;
        }
        return false;
    }

    bool arrived() const { return m_arrived; }
    bool removed() const { return m_removed; }
    bool isFinal() const { return m_isFinal; }
    bool isRetreat() const { return m_isRetreat; }
    const OfficerState& state() const { return m_state; }
    // Empties the stored callback so it cannot run a second time.
    std::function<void()> takeArrival() { return std::exchange(m_onArrived, {}); }

private:
    Officer m_officer;
    OfficerState m_state;
    bool m_isRetreat;
    std::vector<Vec2> m_path;
    std::size_t m_index = 0;
    Vec2 m_position;
    std::optional<int> m_from;
    std::optional<int> m_to;
    std::function<void()> m_onArrived;
    bool m_isFinal = true;
    bool m_arrived = false;
    bool m_removed = false;
};

namespace {

constexpr double kEncounterDistance = 50;
constexpr double kSeparationDistance = 120;
constexpr double kSeparationSeconds = 2;

}  // namespace

// A non-positive frameMs falls back to 50. The path finder receives copies of the cities as they
// are at construction.
HeadlessMarchMapWorld::HeadlessMarchMapWorld(std::shared_ptr<GameState> gameState,
                                             std::shared_ptr<GameTimeService> clock, std::vector<Road> roads,
                                             int frameMs)
    : m_gameState(std::move(gameState)), m_clock(std::move(clock)), m_frameMs(frameMs > 0 ? frameMs : 50) {
    std::vector<City> cities;
    cities.reserve(m_gameState->cities.size());
    for (const auto& [idx, city] : m_gameState->cities) cities.push_back(city);
    m_pathFinding = std::make_shared<PathFindingService>(std::move(cities), m_gameState, std::move(roads));
}

HeadlessMarchMapWorld::~HeadlessMarchMapWorld() = default;

void HeadlessMarchMapWorld::start(async::Scope& scope) {
    // The timer holds only a weak pointer, so it does not keep the world alive and does nothing
    // once the world is gone. With 50 ms frames each frame is 0.05 seconds.
    std::weak_ptr<HeadlessMarchMapWorld> weak = weak_from_this();
    const double seconds = m_frameMs / 1000.0;
    scope.setInterval(m_frameMs, [weak, seconds] {
        if (auto world = weak.lock()) world->frame(seconds);
    });
}

std::shared_ptr<MarchMapWorld> HeadlessMarchMapWorld::mapWorld() const {
    // shared_from_this() on a const object yields a pointer to const, which the interface's return
    // type drops.
    return std::const_pointer_cast<HeadlessMarchMapWorld>(shared_from_this());
}

MapRect HeadlessMarchMapWorld::cameraWorldViewRect() const { return MapRect{0, 0, 9150, 5975}; }

int HeadlessMarchMapWorld::marchingFaction(const OfficerState& state) const {
    // An officer state with no faction marches as the selected faction.
    return state.factionId.value_or(m_gameState->selectedFactionId);
}

std::vector<Vec2> HeadlessMarchMapWorld::roadLine(const OfficerState& state, int from, int to, bool retreat) const {
    const int faction = marchingFaction(state);
    // The city route must have at least two cities before the detailed pixel line is asked for; an
    // empty result tells callers there is no road.
    const auto route = retreat ? m_pathFinding->findRetreatPath(faction, from, to) : m_pathFinding->findPath(faction, from, to);
    if (!route || route->size() < 2) return {};
    const DetailedPath line = m_pathFinding->getDetailedPath(faction, from, to);
    if (!line || line->empty()) return {};
    return *line;
}

void HeadlessMarchMapWorld::place(const Officer& officer, const OfficerState& state, std::vector<Vec2> path,
                                  std::optional<int> from, int to, std::function<void()> onArrived, bool isFinal,
                                  bool isRetreat) {
    // The replaced marker is flagged removed, so a frame still holding it skips it and never fires
    // its arrival.
    if (auto old = m_armies.find(officer.id); old != m_armies.end()) old->second->removeFromScene();
    auto marker = std::make_shared<HeadlessArmyMarker>(officer, state, isRetreat);
    marker->setLeg(std::move(path), from, to, std::move(onArrived), isFinal);
    m_armies[officer.id] = marker;
}

async::Task<MarchStartResult> HeadlessMarchMapWorld::startMarch(Officer officer, OfficerState officerState,
                                                                int targetCityIdx, std::function<void()> onArrived,
                                                                MarchOptions options) {
    // The task is completed before it is returned, so awaiting it never waits on the loop.
    async::Completer<MarchStartResult> answer;
    auto fail = [&](const std::string& why) {
        logger().w("行军失败: " + why + " (武将 " + std::to_string(officer.id) + ")");
        answer.complete(MarchStartResult::failed);
        return answer.task();
    };
    // An explicit start city in the options wins over the officer's current city.
    const std::optional<int> start = options.startCityIdx ? options.startCityIdx : officerState.cityIdx;
    if (!start) return fail("没有出发城池");
    if (!officerState.army) return fail("没有军队");
    const auto target = m_gameState->cities.find(targetCityIdx);
    if (target == m_gameState->cities.end()) return fail("目标城池不在地图上");

    std::vector<Vec2> path;
    // Marching to the city it is leaving only makes sense from a point off the city: a two-point
    // line from that point to the city's grid position converted to map pixels.
    if (*start == targetCityIdx) {
        if (!options.startDisplayPosition) return fail("出发城池与目标相同");
        path = {*options.startDisplayPosition, gridToWorld(target->second.x, target->second.y)};
    } else {
        path = roadLine(officerState, *start, targetCityIdx, options.isRetreat);
        if (path.empty()) return fail("找不到路线");
        if (options.startDisplayPosition) {
            // Starts where the army stands: the line from the point of it nearest to the army on.
            std::size_t nearest = 0;
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < path.size(); ++i) {
                const double d = path[i].squaredDistanceTo(*options.startDisplayPosition);
                if (d < best) {
                    best = d;
                    nearest = i;
                }
            }
            std::vector<Vec2> trimmed{*options.startDisplayPosition};
            trimmed.insert(trimmed.end(), path.begin() + static_cast<std::ptrdiff_t>(nearest) + 1, path.end());
            if (trimmed.size() < 2) trimmed.push_back(path.back());
            path = std::move(trimmed);
        }
    }
    place(officer, officerState, std::move(path), start, targetCityIdx, std::move(onArrived),
          options.isFinalDestination, options.isRetreat);
    answer.complete(MarchStartResult::started);
    return answer.task();
}

async::Task<void> HeadlessMarchMapWorld::continueArmyMarch(Officer officer, OfficerState officerState, int fromCityIdx,
                                                           int toCityIdx, std::function<void()> onArrived,
                                                           bool isFinalDestination,
                                                           std::function<void(int)> onPathFailed) {
    // Keeps the world alive across the co_await below.
    auto self = shared_from_this();
    const auto marker = m_armies.find(officer.id);
    // With no live marker the leg starts as a new march. An officer state outside any city starts
    // from `fromCityIdx`.
    if (marker == m_armies.end() || marker->second->removed()) {
        std::optional<int> startCity;
        if (!officerState.cityIdx) startCity = fromCityIdx;
        async::Task<MarchStartResult> started =
            startMarch(std::move(officer), std::move(officerState), toCityIdx, std::move(onArrived),
                       MarchOptions{.isFinalDestination = isFinalDestination, .isFirstSegment = false,
                                    .startCityIdx = startCity});
        const MarchStartResult result = co_await started;
        if (result == MarchStartResult::failed && onPathFailed) onPathFailed(fromCityIdx);
        co_return;
    }
    // An existing marker is rerouted in place. setLeg moves it to the start of the new line.
    std::vector<Vec2> path = roadLine(officerState, fromCityIdx, toCityIdx, marker->second->isRetreat());
    if (path.empty()) {
        // With no road, the army leaves the map and the failure is reported with the city it was
        // leaving.
        removeArmyComponent(officer.id);
        if (onPathFailed) onPathFailed(fromCityIdx);
        co_return;
    }
    marker->second->setLeg(std::move(path), fromCityIdx, toCityIdx, std::move(onArrived), isFinalDestination);
}

std::shared_ptr<ArmyMarkerView> HeadlessMarchMapWorld::getArmyComponent(int officerId) const {
    const auto it = m_armies.find(officerId);
    return it == m_armies.end() ? nullptr : it->second;
}

void HeadlessMarchMapWorld::removeArmyComponent(int officerId) {
    const auto it = m_armies.find(officerId);
    if (it == m_armies.end()) return;
    it->second->removeFromScene();
    m_armies.erase(it);
}

std::size_t HeadlessMarchMapWorld::marchingArmies() const {
    std::size_t n = 0;
    for (const auto& [id, marker] : m_armies)
        if (!marker->arrived() && !marker->removed()) ++n;
    return n;
}

void HeadlessMarchMapWorld::frame(double seconds) {
    if (!m_clock || m_clock->isPaused() || m_clock->isDisposed()) return;
    // Example: speed 4 with 0.05-second frames gives 4 × 200 × 0.05 = 40 pixels per frame. A
    // paused or disposed clock freezes every army.
    const double step = m_clock->speed() * 200 * seconds;
    // Copied first: an arrival may start, continue or remove marches.
    std::vector<std::shared_ptr<HeadlessArmyMarker>> markers;
    markers.reserve(m_armies.size());
    for (const auto& [id, marker] : m_armies) markers.push_back(marker);
    for (const auto& marker : markers) {
        if (!marker->walk(step, m_distanceWalked)) continue;
        ++m_arrivals;
        if (marker->isFinal()) {
            const auto it = m_armies.find(marker->officer().id);
            // The entry is erased only if it still holds this very marker, so an army re-placed
            // under the same officer id is not lost.
            if (it != m_armies.end() && it->second == marker) m_armies.erase(it);
            marker->removeFromScene();
        }
        std::function<void()> arrival = marker->takeArrival();
        if (!arrival) continue;
        // A throwing callback is logged so the remaining armies still walk this frame.
        try {
            arrival();
        } catch (...) {
            logger().e("行军到达回调失败", std::current_exception());
        }
        // The arrival may have paused the game (a battle): the others wait for the next frame.
        if (m_clock->isPaused()) return;
    }
    // Reached only when no arrival paused the clock.
    checkEncounters(seconds);
}

void HeadlessMarchMapWorld::checkEncounters(double seconds) {
    std::vector<std::shared_ptr<HeadlessArmyMarker>> moving;
    for (const auto& [id, marker] : m_armies) {
        // Retreating, retiring, arrived, removed and factionless armies never start an encounter.
        if (marker->arrived() || marker->removed() || marker->isRetreat()) continue;
        if (marker->state().mission == MarchMission::retire || !marker->state().factionId) continue;
        moving.push_back(marker);
    }
    // Pairs seen before leave their cooldown once they have been far apart long enough.
    for (auto it = m_encounterCooldowns.begin(); it != m_encounterCooldowns.end();) {
        const auto a = m_armies.find(it->first.first);
        const auto b = m_armies.find(it->first.second);
        if (a == m_armies.end() || b == m_armies.end()) {
            it = m_encounterCooldowns.erase(it);
            continue;
        }
        if (a->second->position().distanceTo(b->second->position()) >= kSeparationDistance)
            it->second += seconds;
        else
            it->second = 0;
        it = it->second >= kSeparationSeconds ? m_encounterCooldowns.erase(it) : std::next(it);
    }
    std::shared_ptr<HeadlessArmyMarker> first, second;
    double best = kEncounterDistance;
    // `moving` follows the map's ascending officer ids, so a pair's key always puts the lower id
    // first, matching the cooldown keys.
    for (std::size_t i = 0; i < moving.size(); ++i) {
        for (std::size_t j = i + 1; j < moving.size(); ++j) {
            const int fa = *moving[i]->state().factionId;
            const int fb = *moving[j]->state().factionId;
            if (fa == fb || !m_gameState->isAtWar(fa, fb)) continue;
            const std::pair<int, int> key{moving[i]->officer().id, moving[j]->officer().id};
            if (m_encounterCooldowns.count(key)) continue;
            const double d = moving[i]->position().distanceTo(moving[j]->position());
            // `<=` lets a later pair at an equal distance win the tie.
            if (d <= best) {
                best = d;
                first = moving[i];
                second = moving[j];
            }
        }
    }
    if (!first) return;
    // Only the nearest pair is reported per frame. It enters cooldown before the callback runs, so
    // a throwing callback does not make it report again on the next frame.
    m_encounterCooldowns[{first->officer().id, second->officer().id}] = 0;
    ++m_encounters;
    if (!onEncounter) return;
    try {
        onEncounter(first, second);
    } catch (...) {
        logger().e("野战遭遇回调失败", std::current_exception());
    }
}

}  // namespace th
