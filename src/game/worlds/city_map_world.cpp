/*
 * Builds and runs the map scene's contents. Loading adds the background, then the roads, then the
 * city markers, and after each awaited step it stops if the world has left its game. Roads come
 * from the data service and feed a path-finding service; when that load throws or returns nothing,
 * roads are rebuilt from the cities' own link lists and no path-finding service is built from road
 * data. City and army markers are kept in indexes that the march, selection and encounter code
 * read. Each frame first advances the queue of waiting march legs, then checks for field battles.
 */
#include "game/worlds/city_map_world.hpp"

#include <algorithm>
#include <unordered_set>

#include "game/components/battle_effect_component.hpp"
#include "game/components/map_background_component.hpp"
#include "game/engine/map_game.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "pack/data_service.hpp"
#include "services/path_finding_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

CityMapWorld::CityMapWorld(std::shared_ptr<GameState> gameState, ArmyTapCallback onArmyTap, CityTapCallback onCityTap,
                           FieldBattleCallback onFieldBattle)
    : m_gameState(std::move(gameState)),
      m_onArmyTap(std::move(onArmyTap)),
      m_onCityTap(std::move(onCityTap)),
      m_onFieldBattle(std::move(onFieldBattle)) {}

CityMapWorld::~CityMapWorld() = default;

// The smaller value goes first, so (7, 3) and (3, 7) both give "3-7", and a road is found
// whichever end it is looked up from.
std::string CityMapWorld::pairKey(int a, int b) {
    return std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b));
}

// Each city is copied in the table's iteration order, so later changes to the game state do not
// reach the returned list.
std::vector<City> CityMapWorld::cities() const {
    std::vector<City> out;
    out.reserve(m_gameState->cities.size());
    for (const auto& [idx, city] : m_gameState->cities) out.push_back(city);
    return out;
}

// Returns the address of the game state's own entry, not a copy; null for an unknown index.
const City* CityMapWorld::findCity(int cityIdx) const {
    auto it = m_gameState->cities.find(cityIdx);
    return it == m_gameState->cities.end() ? nullptr : &it->second;
}

// True once the world is removed from its parent or no longer has a game.
bool CityMapWorld::loadAbandoned() const { return isRemoved() || !game(); }

// `self` holds a strong reference, so the world stays alive while the coroutine is suspended at
// each await.
async::Task<void> CityMapWorld::onLoad() {
    auto self = shared_from_this();
    co_await add(std::make_shared<MapBackgroundComponent>());
    // A world taken off its game (the game is closing) stops loading: its markers would load against it.
    if (loadAbandoned()) co_return;
    co_await addRoads();
    if (loadAbandoned()) co_return;
    co_await addCities();
    if (loadAbandoned()) co_return;
    logger().i("地图世界加载完成: 城池 " + std::to_string(m_cityComponents.size()) + " 座, 道路 " +
               std::to_string(m_roads.size()) + " 条");
}

// Anything thrown while loading roads or building markers and the path-finding service is caught
// here; the fallback runs after the try block.
async::Task<void> CityMapWorld::addRoads() {
    auto self = shared_from_this();
    std::exception_ptr failure;
    bool empty = false;
    try {
        std::vector<Road> roads = co_await DataService::loadRoads();
        if (roads.empty()) {
            empty = true;
        } else {
            // A road naming an unknown city is skipped with a warning; a later road with the same
            // pair key replaces the earlier marker in the index.
            for (const Road& road : roads) {
                const City* from = findCity(road.fromCityIdx);
                const City* to = findCity(road.toCityIdx);
                if (!from || !to) {
                    logger().w("道路引用了不存在的城池，已跳过: " + road.debugString());
                    continue;
                }
                auto marker = RoadComponent::fromRoad(road, *from, *to);
                // showRoads() is always false, so the marker is indexed but never added to the
                // scene.
                if (showRoads()) async::detach(add(marker));
                m_roads[pairKey(road.fromCityIdx, road.toCityIdx)] = marker;
            }
            // The service receives the whole loaded list, including roads skipped above.
            m_pathFinding = std::make_shared<PathFindingService>(cities(), m_gameState, std::move(roads));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Any service from this load is dropped, so pathFindingService() returns null after a failure.
    if (failure) {
        logger().e("道路数据加载失败，改用城池连接", failure);
        m_pathFinding.reset();
        addRoadsFromCityLinks();
    } else if (empty) {
        logger().w("道路数据为空，改用城池连接");
        addRoadsFromCityLinks();
    }
}

// The index is cleared first, so markers from a partial road load do not mix with these. A link
// listed from both ends, such as city 2 linking 5 and city 5 linking 2, yields one road under
// "2-5"; links to unknown cities are ignored.
void CityMapWorld::addRoadsFromCityLinks() {
    m_roads.clear();
    std::unordered_set<std::string> seen;
    for (const auto& [idx, city] : m_gameState->cities) {
        for (int link : city.links) {
            const City* other = findCity(link);
            if (!other) continue;
            const std::string key = pairKey(city.idx, other->idx);
            if (!seen.insert(key).second) continue;
            auto marker = std::make_shared<RoadComponent>(gridToWorld(city.x, city.y), gridToWorld(other->x, other->y));
            if (showRoads()) async::detach(add(marker));
            m_roads[key] = marker;
        }
    }
}

// Markers are added one at a time, and each is indexed only after its add completes.
async::Task<void> CityMapWorld::addCities() {
    auto self = shared_from_this();
    // A copy: the game may change its table while the markers load one after another.
    const std::vector<City> list = cities();
    for (const City& city : list) {
        if (loadAbandoned()) co_return;
        std::optional<CityState> state = m_gameState->getCityState(city.idx);
        std::optional<Faction> faction;
        // The faction stays empty when the city has no state, no owner, or an owner missing from
        // the faction table.
        if (state && state->factionId) {
            auto it = m_gameState->factions.find(*state->factionId);
            if (it != m_gameState->factions.end()) faction = it->second;
        }
        CityMapWorld* world = this;
        std::weak_ptr<Component> weak = weak_from_this();
        // The tap reaches the callback only while the weak pointer still locks, that is, while the
        // world is alive.
        auto marker = std::make_shared<CityComponent>(city, state, faction, m_gameState, [world, weak, city] {
            if (weak.lock() && world->m_onCityTap) world->m_onCityTap(city);
        });
        co_await add(marker);
        m_cityComponents.push_back(marker);
        m_cityComponentsByIdx[city.idx] = marker;
    }
}

std::shared_ptr<CityComponent> CityMapWorld::cityComponent(int cityIdx) const {
    auto it = m_cityComponentsByIdx.find(cityIdx);
    return it == m_cityComponentsByIdx.end() ? nullptr : it->second;
}

void CityMapWorld::relabelCities() {
    for (const auto& city : m_cityComponents) city->relabel();
}

// The scene is marked changed even when no marker exists for that city.
void CityMapWorld::updateCityState(const CityState& state) {
    if (auto marker = cityComponent(state.cityIdx)) marker->updateCityState(state, m_gameState);
    if (game()) game()->sceneChanged();
}

std::vector<std::shared_ptr<ArmyComponent>> CityMapWorld::armyComponents() const {
    std::vector<std::shared_ptr<ArmyComponent>> out;
    out.reserve(m_armies.size());
    for (const auto& [key, marker] : m_armies) out.push_back(marker);
    return out;
}

// Army markers are keyed by the officer id in decimal, such as "42".
std::shared_ptr<ArmyComponent> CityMapWorld::armyComponent(int officerId) const {
    auto it = m_armies.find(std::to_string(officerId));
    return it == m_armies.end() ? nullptr : it->second;
}

std::shared_ptr<ArmyMarkerView> CityMapWorld::getArmyComponent(int officerId) const { return armyComponent(officerId); }

void CityMapWorld::removeArmyComponent(int officerId) {
    discardOfficerMarkers(officerId);
    // A leg of his still waiting in the queue would start later for an officer whose march is over.
    dropQueuedLegs(officerId);
}

void CityMapWorld::dropQueuedLegs(int officerId) {
    std::erase_if(m_pendingMarches, [officerId](const PendingMarch& p) { return p.officer.id == officerId; });
}

// The local copy keeps the marker alive for removeFromParent after the index entry that held it is
// erased.
void CityMapWorld::discardOfficerMarkers(int officerId) {
    const std::string key = std::to_string(officerId);
    if (auto it = m_armies.find(key); it != m_armies.end()) {
        auto marker = it->second;
        m_armies.erase(it);
        marker->removeFromParent();
    }
    // A leg still loading belongs to the officer too: left alone it would appear later as a second army.
    if (auto it = m_loadingArmies.find(key); it != m_loadingArmies.end()) {
        auto marker = it->second;
        m_loadingArmies.erase(it);
        marker->removeFromParent();
    }
}

// The effect is added without being awaited and is not indexed.
void CityMapWorld::addBattleEffect(BattleEffectType type, Vec2 position, double durationSeconds) {
    async::detach(add(std::make_shared<BattleEffectComponent>(type, position, durationSeconds)));
}

// Each city marker enters march mode and is reachable only if its index is in the list: with {4,
// 9}, marker 4 is offered and marker 7 is greyed.
void CityMapWorld::enterMarchSelectionMode(int originCityIdx, std::vector<int> reachableCityIdxs) {
    logger().d("进入行军目标选择: 出发城池 " + std::to_string(originCityIdx));
    m_reachableCityIdxs = std::move(reachableCityIdxs);
    for (const auto& marker : m_cityComponents) {
        marker->setMarchMode(true);
        marker->setReachable(std::find(m_reachableCityIdxs.begin(), m_reachableCityIdxs.end(), marker->city().idx) !=
                             m_reachableCityIdxs.end());
    }
    if (game()) game()->sceneChanged();
}

void CityMapWorld::exitMarchSelectionMode() {
    m_reachableCityIdxs = {};
    for (const auto& marker : m_cityComponents) {
        marker->setMarchMode(false);
        marker->setReachable(false);
    }
    if (game()) game()->sceneChanged();
}

// Waiting legs are dropped without starting, and their callbacks are not called.
void CityMapWorld::onRemove() { clearPendingMarches(); }

// Queued legs advance before the encounter check in each frame.
void CityMapWorld::update(double dt) {
    processPendingMarchQueue(dt);
    checkFieldBattleEncounters();
}

}  // namespace th
