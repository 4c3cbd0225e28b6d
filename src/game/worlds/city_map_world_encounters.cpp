// Field-battle encounters: hostile marching armies that meet on the road.
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "game/worlds/city_map_world.hpp"
#include "models/game_state.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

// An army takes part only while it is still walking, is not retreating, is not removed or
// retiring, and has a faction.
bool takesPartInEncounters(const ArmyComponent& m) {
    // A marker taken off the map may keep its index entry; it cannot meet anybody.
    return !m.arrived() && !m.isRetreat() && !m.isRemoved() && m.officerState().mission != MarchMission::retire &&
           m.officerState().factionId.has_value();
}

// The smaller value goes in the high half, so (5, 3) and (3, 5) pack the same;
// cleanupFieldBattleCooldowns unpacks the two halves again.
std::uint64_t packPair(int a, int b) {
    const auto lo = static_cast<std::uint32_t>(std::min(a, b));
    const auto hi = static_cast<std::uint32_t>(std::max(a, b));
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

// The raw marker pointer is only used within one check, while m_armies holds the owning pointers.
struct Entrant {
    ArmyComponent* marker;
    int officerId;
    int factionId;
    Vec2 position;
};

}  // namespace

// Among hostile pairs, only the single closest pair within encounter distance is reported each
// frame.
void CityMapWorld::checkFieldBattleEncounters() {
    if (m_armies.empty()) return;
    const async::WallTime now = async::wallNow();
    cleanupFieldBattleCooldowns(now);

    std::vector<Entrant> entrants;
    entrants.reserve(m_armies.size());
    for (const auto& [key, marker] : m_armies)
        if (takesPartInEncounters(*marker))
            entrants.push_back({marker.get(), marker->officer().id, *marker->officerState().factionId, marker->position()});
    if (entrants.size() < 2) return;

    // One war lookup per faction pair and frame.
    std::unordered_map<std::uint64_t, bool> atWar;
    // try_emplace reports the first lookup of a faction pair, so isAtWar runs once per pair per
    // frame.
    auto isAtWar = [&](int a, int b) {
        auto [it, fresh] = atWar.try_emplace(packPair(a, b), false);
        if (fresh) it->second = m_gameState->isAtWar(a, b);
        return it->second;
    };

    const auto cooldown = std::chrono::milliseconds(kEncounterCooldownMs);
    constexpr double release2 = kReleaseDistance * kReleaseDistance;
    constexpr double encounter2 = kEncounterDistance * kEncounterDistance;
    const Entrant* bestA = nullptr;
    const Entrant* bestB = nullptr;
    double best2 = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < entrants.size(); ++i) {
        const Entrant& a = entrants[i];
        for (std::size_t j = i + 1; j < entrants.size(); ++j) {
            const Entrant& b = entrants[j];
            if (a.factionId == b.factionId || !isAtWar(a.factionId, b.factionId)) continue;
            const double w2 = a.position.squaredDistanceTo(b.position);
            // A pair under cooldown that is still closer than the release distance has its
            // deadline pushed to now plus 2 s and is skipped. Once it is far enough apart and the
            // deadline has passed, the entry is erased. Example: a pair fights at t=0 and stays
            // close until t=5 s, so it can meet again from t=7 s.
            if (!m_fieldBattleCooldowns.empty()) {
                if (auto it = m_fieldBattleCooldowns.find(packPair(a.officerId, b.officerId));
                    it != m_fieldBattleCooldowns.end()) {
                    if (w2 >= release2) {
                        if (now < it->second) continue;
                        m_fieldBattleCooldowns.erase(it);
                    } else {
                        it->second = now + cooldown;
                        continue;
                    }
                }
            }
            // A strict comparison keeps the first pair found on a tie, in m_armies order.
            if (w2 <= encounter2 && w2 < best2) {
                best2 = w2;
                bestA = &a;
                bestB = &b;
            }
        }
    }
    if (!bestA) return;
    logger().i("野战遭遇: 武将 " + pairKey(bestA->officerId, bestB->officerId) + ", 距离 " +
               std::to_string(std::sqrt(best2)));
    // The cooldown is set before the callback, so a pair whose callback throws is not reported
    // again next frame.
    m_fieldBattleCooldowns[packPair(bestA->officerId, bestB->officerId)] = now + cooldown;
    auto first = std::static_pointer_cast<ArmyComponent>(bestA->marker->shared_from_this());
    auto second = std::static_pointer_cast<ArmyComponent>(bestB->marker->shared_from_this());
    // With no callback, the pair still gets its cooldown.
    if (!m_onFieldBattle) return;
    try {
        m_onFieldBattle(first, second);
    } catch (...) {
        logger().e("野战遭遇回调失败", std::current_exception());
    }
}

// An entry is dropped only after its deadline has passed and one of its officers has no indexed
// marker; while both remain on the map, the release-distance rule keeps applying.
void CityMapWorld::cleanupFieldBattleCooldowns(async::WallTime now) {
    if (m_fieldBattleCooldowns.empty()) return;
    std::unordered_set<int> officersOnMap;
    for (const auto& [key, marker] : m_armies) officersOnMap.insert(marker->officer().id);
    for (auto it = m_fieldBattleCooldowns.begin(); it != m_fieldBattleCooldowns.end();) {
        const int a = static_cast<int>(it->first >> 32);
        const int b = static_cast<int>(it->first & 0xFFFFFFFFu);
        const bool keep = it->second > now || (officersOnMap.count(a) != 0 && officersOnMap.count(b) != 0);
        it = keep ? std::next(it) : m_fieldBattleCooldowns.erase(it);
    }
}

}  // namespace th
