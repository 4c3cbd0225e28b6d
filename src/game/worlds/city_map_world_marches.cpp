// The march operations of the map world: legs, the queue of waiting legs, arrivals and restoring a save.
#include <cmath>
#include <limits>

#include "game/engine/map_game.hpp"
#include "game/worlds/city_map_world.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "services/path_finding_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

// A leg that resumes at `display` starts at the path point nearest to it, never nearer the start city
// than where the army stands; that first point becomes the army's own position.
std::vector<Vec2> trimPath(const std::vector<Vec2>& points, Vec2 display, const City* startCity) {
    // Finds the path point nearest to `display` by squared distance, which orders points the same
    // way as true distance; with an empty path h stays 0 and the result is empty.
    std::size_t h = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = points[i].squaredDistanceTo(display);
        if (d < best) {
            best = d;
            h = i;
        }
    }
    // Also skips points closer to the start city than the army is. With start-city distances 0,
    // 10, 20, 30 and the army at 15, the nearest point may be index 1, but the first point at 15
    // or more is index 2, so the leg keeps indices 2 and 3.
    if (startCity) {
        const Vec2 s = gridToWorld(startCity->x, startCity->y);
        const double r = display.squaredDistanceTo(s);
        std::size_t first = h;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (points[i].squaredDistanceTo(s) >= r) {
                first = i;
                break;
            }
        }
        // Takes the later of the two indices, so the leg never walks back toward the start city.
        // When no point reaches the army's distance, `first` stays at h.
        h = std::max(h, first);
    }
    std::vector<Vec2> out(points.begin() + static_cast<std::ptrdiff_t>(h), points.end());
    // The kept first point is moved onto the army itself, so the marker does not jump to the path.
    if (!out.empty()) out.front() = display;
    return out;
}

// Callers' callbacks are game rules: their failures are logged so the frame goes on.
template <class F>
void runGuarded(const char* what, F&& f) {
    // Catches everything, including exceptions not derived from std::exception; `what` is the log
    // message.
    try {
        f();
    } catch (...) {
        logger().e(what, std::current_exception());
    }
}

}  // namespace

// Uses the officer's own faction when set, else the game state's selectedFactionId. The
// pathfinding and overlap checks both go by this value.
int CityMapWorld::marchingFaction(const OfficerState& state) const {
    return state.factionId.value_or(m_gameState->selectedFactionId);
}

async::Task<MarchStartResult> CityMapWorld::startMarch(Officer officer, OfficerState officerState, int targetCityIdx,
                                                       std::function<void()> onArrived, MarchOptions options) {
    // Holding the world in the coroutine frame keeps it alive across the co_await below.
    auto self = shared_from_this();
    if (!m_pathFinding) {
        logger().w("行军失败: 路径查找服务不可用 (武将 " + std::to_string(officer.id) + ")");
        co_return MarchStartResult::failed;
    }
    // An explicit start city wins over the one in the officer's state; an army on the road has
    // none in its state.
    const std::optional<int> start = options.startCityIdx ? options.startCityIdx : officerState.cityIdx;
    if (!start) {
        logger().w("行军失败: 没有出发城池 (武将 " + std::to_string(officer.id) + ")");
        co_return MarchStartResult::failed;
    }
    // A leg may end where it begins only when it resumes from a point on the road;
    // startMarchInternal then draws a straight line back to the city.
    if (*start == targetCityIdx && !options.startDisplayPosition) {
        logger().w("行军失败: 出发城池与目标相同 (城池 " + std::to_string(targetCityIdx) + ")");
        co_return MarchStartResult::failed;
    }
    // Discarded before a leg is queued as well, so a queued officer shows no marker until his leg
    // starts.
    discardOfficerMarkers(officer.id);
    // This leg replaces whatever the officer was doing: an older leg of his still waiting would start
    // later and take this one's marker away.
    dropQueuedLegs(officer.id);

    Vec2 p;
    if (options.startDisplayPosition) {
        p = *options.startDisplayPosition;
    } else if (const City* city = findCity(*start)) {
        p = gridToWorld(city->x, city->y);
    } else {
        logger().w("行军失败: 出发城池不在地图上 (城池 " + std::to_string(*start) + ")");
        co_return MarchStartResult::failed;
    }

    // A friendly army still standing on the start point would overlap the new marker. The leg
    // waits at the back of the queue for the time the blocker needs to move clear.
    if (auto blocker = findOverlappingFriendlyArmy(p, marchingFaction(officerState))) {
        PendingMarch entry{officer,
                           officerState,
                           targetCityIdx,
                           std::move(onArrived),
                           p,
                           *start,
                           options.isFirstSegment,
                           options.isFinalDestination,
                           options.isRetreat,
                           options.startCityIdx,
                           0,
                           calculateDelaySeconds(*blocker),
                           std::move(options.onQueuedStartFailed)};
        m_pendingMarches.push_back(std::move(entry));
        logger().d("行军排队: 武将 " + std::to_string(officer.id) + " 等待出发点空出");
        co_return MarchStartResult::queued;
    }
    // The start point is found again in startMarchInternal; `p` only served the overlap check.
    const bool ok = co_await startMarchInternal(std::move(officer), std::move(officerState), targetCityIdx,
                                                std::move(onArrived), options.isFinalDestination,
                                                options.isFirstSegment, options.isRetreat, options.startCityIdx,
                                                options.startDisplayPosition);
    co_return ok ? MarchStartResult::started : MarchStartResult::failed;
}

async::Task<bool> CityMapWorld::startMarchInternal(Officer officer, OfficerState officerState, int targetCityIdx,
                                                   std::function<void()> onArrived, bool isFinalDestination,
                                                   bool isFirstSegment, bool isRetreat, std::optional<int> startCityIdx,
                                                   std::optional<Vec2> displayPosition) {
    auto self = shared_from_this();
    // Checked again because queued legs enter here later, straight from processPendingMarchQueue.
    if (!m_pathFinding) co_return false;
    const std::optional<int> start = startCityIdx ? startCityIdx : officerState.cityIdx;
    if (!start) co_return false;

    ArmyComponent::Path path;
    // Start equal to target only passes startMarch with a display position. The path is then two
    // points: the army's spot and the city.
    if (*start == targetCityIdx) {
        const City* target = findCity(targetCityIdx);
        if (!displayPosition || !target || !officerState.army) co_return false;
        discardOfficerMarkers(officer.id);
        path = std::make_shared<const std::vector<Vec2>>(
            std::vector<Vec2>{*displayPosition, gridToWorld(target->x, target->y)});
    } else {
        const int faction = marchingFaction(officerState);
        // Only the choice of route finder differs for a retreat; the drawn line always comes from
        // getDetailedPath.
        const auto route = isRetreat ? m_pathFinding->findRetreatPath(faction, *start, targetCityIdx)
                                     : m_pathFinding->findPath(faction, *start, targetCityIdx);
        if (!route || route->empty()) {
            logger().w("行军失败: 找不到路线 " + std::to_string(*start) + " -> " + std::to_string(targetCityIdx));
            co_return false;
        }
        DetailedPath detailed = m_pathFinding->getDetailedPath(faction, *start, targetCityIdx);
        if (!detailed || detailed->empty() || !officerState.army) {
            logger().w("行军失败: 没有道路线或军队 (武将 " + std::to_string(officer.id) + ")");
            co_return false;
        }
        // Markers are discarded only once a path and an army exist, so a failing route leaves the
        // officer's markers as they were.
        discardOfficerMarkers(officer.id);
        if (displayPosition)
            path = std::make_shared<const std::vector<Vec2>>(trimPath(*detailed, *displayPosition, findCity(*start)));
        else
            path = detailed;  // shared with the route cache; the marker only reads it
    }
    // A leg that is not the final destination makes an intermediate marker, which handleArmyArrive
    // keeps on the map.
    auto marker = createMarker(officer, officerState, isRetreat, targetCityIdx, std::move(onArrived),
                               !isFinalDestination, m_onArmyTap);
    co_return co_await placeMarker(std::move(marker), std::move(path), *start, isFirstSegment, targetCityIdx);
}

std::shared_ptr<ArmyComponent> CityMapWorld::createMarker(const Officer& officer, const OfficerState& officerState,
                                                          bool isRetreat, int arrivalCityIdx,
                                                          std::function<void()> callback, bool intermediate,
                                                          ArmyTapCallback onTap) {
    // Hands the tapped marker to the callback as a shared pointer; a null callback makes taps do
    // nothing.
    auto tap = [onTap = std::move(onTap)](ArmyComponent& m) {
        if (onTap) onTap(std::static_pointer_cast<ArmyComponent>(m.shared_from_this()));
    };
    return std::make_shared<ArmyComponent>(isRetreat, officer, officerState, m_gameState,
                                           arrivalHandler(officer, arrivalCityIdx, std::move(callback), intermediate),
                                           std::move(tap));
}

ArmyComponent::ArrivedCallback CityMapWorld::arrivalHandler(const Officer& officer, int cityIdx,
                                                            std::function<void()> callback, bool intermediate) {
    // The marker is a child of the world: hold the world weakly, or the two would keep each other alive.
    std::weak_ptr<Component> weak = weak_from_this();
    CityMapWorld* world = this;
    // The raw `world` pointer is used only after the weak lock shows the world still exists.
    return [weak, world, officer, cityIdx, callback = std::move(callback), intermediate](ArmyComponent& marker) {
        if (!weak.lock()) return;
        world->handleArmyArrive(officer, cityIdx, marker, callback, intermediate);
    };
}

async::Task<bool> CityMapWorld::placeMarker(std::shared_ptr<ArmyComponent> marker, ArmyComponent::Path path,
                                            std::optional<int> fromCityIdx, bool isFirstSegment, int targetCityIdx) {
    auto self = shared_from_this();
    // Off its game the marker would never load, and its leg would wait for good.
    if (loadAbandoned()) co_return false;
    // The officer id as text is the key in both m_loadingArmies and m_armies.
    const std::string key = std::to_string(marker->officer().id);
    marker->setMarchPath(std::move(path), fromCityIdx, isFirstSegment, targetCityIdx);
    // Marks this marker as the officer's latest loading marker; a later placeMarker for him
    // overwrites the entry, and this call then sees it was superseded.
    m_loadingArmies[key] = marker;
    std::exception_ptr failure;
    // A failing add is caught so the loading entry below is still cleared before the failure is
    // logged.
    try {
        co_await add(marker);
    } catch (...) {
        failure = std::current_exception();
    }
    auto it = m_loadingArmies.find(key);
    const bool latest = it != m_loadingArmies.end() && it->second == marker;
    // Only this marker's own loading entry is erased, never a later leg's.
    if (latest) m_loadingArmies.erase(it);
    if (failure) {
        logger().e("军队标记加载失败 (武将 " + key + ")", failure);
        co_return false;
    }
    if (isRemoved()) co_return false;
    // A later leg of the officer (or a removal) took this marker off while it loaded: that leg stands now.
    if (!latest || marker->isRemoved()) co_return true;
    if (auto old = m_armies.find(key); old != m_armies.end()) {
        auto previous = old->second;
        m_armies.erase(old);
        // The previous marker of the officer leaves the map when the new one takes its key.
        if (previous != marker) previous->removeFromParent();
    }
    m_armies[key] = marker;
    co_return true;
}

void CityMapWorld::handleArmyArrive(const Officer& officer, int cityIdx, ArmyComponent& marker,
                                    const std::function<void()>& callback, bool intermediate) {
    // An intermediate arrival keeps the marker and its m_armies entry, so continueArmyMarch can
    // give it the next leg.
    if (intermediate) {
        logger().d("军队到达中途城池: 武将 " + std::to_string(officer.id) + " 城池 " + std::to_string(cityIdx));
    } else {
        // Logged rounded to whole pixels and as days at base speed. If kBaseSpeed were 100, 299.5
        // pixels would log as 300 pixels, about 2.995 days.
        const double distance = marker.distanceMarched();
        logger().i("军队到达目的地: 武将 " + std::to_string(officer.id) + " 城池 " + std::to_string(cityIdx) +
                   ", 行军距离 " + std::to_string(static_cast<long long>(std::lround(distance))) + " 像素, 约 " +
                   std::to_string(distance / ArmyComponent::kBaseSpeed) + " 天");
        // Only this marker's own entry: a later leg's marker may stand under the key by now.
        const std::string key = std::to_string(officer.id);
        if (auto it = m_armies.find(key); it != m_armies.end() && it->second.get() == &marker) m_armies.erase(it);
        marker.removeFromParent();
    }
    // The callback runs after a final marker has left the map; its exceptions are logged, not
    // passed on.
    if (callback) runGuarded("行军到达回调失败", callback);
}

std::shared_ptr<ArmyComponent> CityMapWorld::findOverlappingFriendlyArmy(Vec2 p, int factionId) const {
    std::shared_ptr<ArmyComponent> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& [key, marker] : m_armies) {
        // The comparison of the optional faction id with an int skips markers whose state has no
        // faction.
        if (marker->arrived() || marker->isRemoved() || marker->officerState().factionId != factionId) continue;
        const double d = marker->position().distanceTo(p);
        // Overlap is half of the marker's half-width plus padding. A width of 40 with a padding of
        // 8 gives (20 + 8) × 0.5 = 14, so only markers closer than 14 count; the nearest of them
        // is returned.
        const double limit = (marker->size().x / 2 + kOverlapPadding) * 0.5;
        if (d < limit && d < bestDistance) {
            best = marker;
            bestDistance = d;
        }
    }
    return best;
}

double CityMapWorld::calculateDelaySeconds(const ArmyComponent& blocker) {
    const double speed = blocker.getCurrentMoveSpeed();
    if (speed > 0) {
        // The time the blocker needs to move half of its radius plus padding. A radius of 20,
        // padding of 8 and speed of 40 give 14 / 40 = 0.35.
        const double t = (kOverlapPadding + blocker.radius()) * 0.5 / speed;
        if (std::isfinite(t) && t > 0) return t;
    }
    // A stopped blocker, or a zero, infinite or NaN result, falls back to a short fixed retry
    // interval.
    return 0.05;
}

void CityMapWorld::processPendingMarchQueue(double dt) {
    // Only the head of the queue counts time, so legs start in the order they were queued.
    if (m_pendingMarches.empty()) return;
    // Paused game time adds nothing to the wait.
    if (const MapGame* g = game(); g && g->isGameTimePaused()) return;
    PendingMarch& head = m_pendingMarches.front();
    head.elapsedSeconds += dt;
    if (head.elapsedSeconds < head.delaySeconds) return;
    // A blocker still in place restarts the wait with a delay measured from it, possibly a
    // different army than before.
    if (auto blocker = findOverlappingFriendlyArmy(head.startDisplayPosition, marchingFaction(head.officerState))) {
        head.delaySeconds = calculateDelaySeconds(*blocker);
        head.elapsedSeconds = 0;
        return;
    }
    // Moved out before pop_front destroys the entry.
    PendingMarch entry = std::move(head);
    m_pendingMarches.pop_front();
    // The start city's state is refreshed on the map before the leg leaves it.
    if (auto state = m_gameState->getCityState(entry.fromCityIdx)) updateCityState(*state);
    const int officerId = entry.officer.id;
    // The task is not awaited here; its outcome is read in onDone.
    auto start = startMarchInternal(std::move(entry.officer), std::move(entry.officerState), entry.targetCityIdx,
                                    std::move(entry.onArrived), entry.isFinalDestination, entry.isFirstSegment,
                                    entry.isRetreat, entry.startCityIdx, entry.startDisplayPosition);
    // The caller was told `queued`: a leg that cannot start now is reported, or the officer would stay
    // on the road for good with no marker and no leg.
    start.onDone([start, officerId, onStartFailed = std::move(entry.onStartFailed)] {
        bool ok = false;
        if (auto error = start.error())
            logger().e("排队行军启动出错 (武将 " + std::to_string(officerId) + ")", error);
        else
            ok = start.result();
        if (ok) return;
        logger().w("排队行军启动失败 (武将 " + std::to_string(officerId) + ")");
        if (onStartFailed) runGuarded("排队行军失败回调失败", onStartFailed);
    });
}

async::Task<void> CityMapWorld::continueArmyMarch(Officer officer, OfficerState officerState, int fromCityIdx,
                                                  int toCityIdx, std::function<void()> onArrived,
                                                  bool isFinalDestination, std::function<void(int)> onPathFailed) {
    auto self = shared_from_this();
    // Captures by reference; it is only called before this coroutine returns.
    auto pathFailed = [&] {
        if (onPathFailed) runGuarded("行军路径失败回调失败", [&] { onPathFailed(fromCityIdx); });
    };
    if (!m_pathFinding) {
        discardOfficerMarkers(officer.id);
        pathFailed();
        co_return;
    }
    // The officer's current marker gets the next leg, so the army walks on without a new marker
    // being created.
    auto marker = armyComponent(officer.id);
    // A marker that was taken off the map can no longer walk; the leg starts afresh instead.
    if (!marker || marker->isRemoved()) {
        logger().e("继续行军: 武将 " + std::to_string(officer.id) + " 没有军队标记，重新出发");
        // An army on the road has no city in its state: the leg starts from the city it has just reached.
        std::optional<int> startCity;
        // The city just reached is given as the start only when the state names no city; otherwise
        // startMarch uses the state's city.
        if (!officerState.cityIdx) startCity = fromCityIdx;
        MarchOptions options{.isFinalDestination = isFinalDestination, .isFirstSegment = false, .startCityIdx = startCity};
        // A queued leg that later fails to start reaches the caller as a path failure too;
        // processPendingMarchQueue runs it guarded.
        options.onQueuedStartFailed = [onPathFailed, fromCityIdx] {
            if (onPathFailed) onPathFailed(fromCityIdx);
        };
        const MarchStartResult result = co_await startMarch(std::move(officer), std::move(officerState), toCityIdx,
                                                            std::move(onArrived), std::move(options));
        // A leg that cannot start is a failed path to the caller, who then places the army.
        if (result == MarchStartResult::failed) pathFailed();
        co_return;
    }
    // The detailed road line is used as it is, untrimmed, because the marker stands at the city it
    // just reached.
    DetailedPath path = m_pathFinding->getDetailedPath(marchingFaction(officerState), fromCityIdx, toCityIdx);
    if (!path || path->empty()) {
        logger().e("继续行军: 找不到道路线 " + std::to_string(fromCityIdx) + " -> " + std::to_string(toCityIdx));
        discardOfficerMarkers(officer.id);
        pathFailed();
        co_return;
    }
    // The new arrival handler replaces the old one before the path, so the next arrival reports
    // `toCityIdx`.
    marker->setOnArrived(arrivalHandler(officer, toCityIdx, std::move(onArrived), !isFinalDestination));
    marker->setMarchPath(std::move(path), fromCityIdx, false, toCityIdx);
}

async::Task<void> CityMapWorld::restoreMarchingArmies(ArmyTapCallback onArmyTap, RestoredArrivalCallback onArrival) {
    auto self = shared_from_this();
    // The states are copied before the loop, which suspends at each co_await, so the loop does not
    // walk officerStates itself.
    std::vector<OfficerState> states;
    states.reserve(m_gameState->officerStates.size());
    for (const auto& [id, state] : m_gameState->officerStates) states.push_back(state);

    for (const OfficerState& state : states) {
        // Only officers on an expedition with a target and an army are restored.
        if (state.taskStatus != OfficerTaskStatus::onExpedition || !state.targetCityIdx || !state.army) continue;
        auto officerIt = m_gameState->officers.find(state.officerId);
        if (officerIt == m_gameState->officers.end()) continue;
        const Officer officer = officerIt->second;
        // The saved route lists city indices, and its first entry is the city the army last left.
        const std::vector<int> route = state.marchPath.value_or(std::vector<int>{});
        const Vec2 armyPoint = gridToWorld(state.army->x, state.army->y);
        // The army's own grid point is used only when the route is empty or its first city is
        // missing from the map.
        Vec2 startPoint = armyPoint;
        if (!route.empty())
            if (const City* first = findCity(route.front())) startPoint = gridToWorld(first->x, first->y);

        discardOfficerMarkers(officer.id);

        // Route [3, 7, 9] gives remaining [7, 9]: not final, arriving at 7, drawn from city 3 to
        // city 7. Route [3, 9] gives [9], which is final. An empty or one-city route goes straight
        // from the start point to the target.
        const std::vector<int> remaining =
            route.size() >= 2 ? std::vector<int>(route.begin() + 1, route.end()) : std::vector<int>{};
        const bool isFinal = remaining.size() <= 1;
        const int arrivalCity = remaining.empty() ? *state.targetCityIdx : remaining.front();
        const City* target = findCity(*state.targetCityIdx);
        if (!target) {
            logger().w("恢复行军: 目标城池不存在，跳过武将 " + std::to_string(officer.id));
            continue;
        }
        std::vector<Vec2> points;
        // Fewer than two route cities draw a straight line to the target, whatever the route's one
        // city is.
        if (route.size() < 2) {
            points = {startPoint, gridToWorld(target->x, target->y)};
        } else {
            if (const City* a = findCity(route[0])) points.push_back(gridToWorld(a->x, a->y));
            if (const City* b = findCity(route[1])) points.push_back(gridToWorld(b->x, b->y));
        }
        // Fails when either of the first two route cities is missing from the map.
        if (points.size() < 2) {
            logger().w("恢复行军: 路线不完整，跳过武将 " + std::to_string(officer.id));
            continue;
        }
        const std::optional<int> previous = route.empty() ? std::nullopt : std::optional<int>(route.front());
        const std::optional<std::vector<int>> remainingArg =
            remaining.empty() ? std::nullopt : std::optional<std::vector<int>>(remaining);
        // The callback gets the remaining cities and the city left, so the caller can march on
        // from the arrival.
        std::function<void()> callback = [onArrival, officer, state, arrivalCity, remainingArg, previous] {
            if (onArrival) onArrival(officer, state, arrivalCity, remainingArg, previous);
        };
        auto marker = createMarker(officer, state, false, arrivalCity, std::move(callback), !isFinal, onArmyTap);
        // Markers are placed one at a time; without a route the start city passed is 0.
        co_await placeMarker(std::move(marker), std::make_shared<const std::vector<Vec2>>(std::move(points)),
                             route.empty() ? 0 : route.front(), false, arrivalCity);
        // A world taken off the map while a marker loaded stops the restore.
        if (isRemoved()) co_return;
    }
}

}  // namespace th
