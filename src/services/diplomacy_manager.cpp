/*
 * Moves faction relations on a 30-day cycle and turns relation and war changes into log lines and
 * player messages. onDailyUpdate counts calls, and on every 30th it runs runRelationChanges, which
 * visits each pair of factions once. processPair applies a steep fall when only two factions hold
 * cities. Otherwise it sums diplomats' paid improvements in either direction, drift between
 * neighbours without diplomats, and rivalry between neighbours when three or four factions remain.
 * The constructor hooks handleRelationChanged and handleWarStateChanged into the game state's
 * callbacks, and dispose clears them.
 */
#include "services/diplomacy_manager.hpp"

#include "events/game_event_bus.hpp"
#include "events/game_events.hpp"
#include "events/service_registry.hpp"
#include "events/post_event.hpp"
#include "i18n/locale_text.hpp"
#include "models/faction_relation_level.hpp"
#include "models/faction_treasury.hpp"
#include "models/game_state.hpp"
#include "models/relation_war.hpp"
#include "services/game_time_service.hpp"
#include "utils/app_logger.hpp"
#include "utils/num.hpp"

#include <algorithm>
#include <vector>

namespace th {

namespace {

// Reason texts passed with each relation change and written to the log; rivalrySuffix is appended
// when rivalry adds to a change that already has a reason.
constexpr const char* reasonFinalTwo = "天下仅余二势，决战在即";
constexpr const char* reasonDiplomat = "外交官维护";
constexpr const char* reasonDrift = "外交疏远";
constexpr const char* reasonRivalry = "争霸竞争";
constexpr const char* rivalrySuffix = "+争霸";

// Each reserve is widened to double before adding, so the sum cannot overflow int.
double reserveTotal(const Faction& f) {
    return static_cast<double>(f.reserveCavalry) + static_cast<double>(f.reserveArcher) +
           static_cast<double>(f.reserveSpearman);
}

void postEvent(auto event) { postIfBusRegistered(std::move(event)); }

}  // namespace

DiplomacyManager::DiplomacyManager(std::shared_ptr<GameState> gameState, RandomFactory randomFactory)
    : m_gameState(std::move(gameState)), m_randomFactory(std::move(randomFactory)) {
    // The callbacks hold only a weak reference to m_alive, which this manager alone owns. Once the
    // manager is destroyed, lock() yields null, and a callback still kept by the shared game state
    // does nothing instead of using a dangling this.
    std::weak_ptr<bool> alive = m_alive;
    m_gameState->setOnRelationChanged([this, alive](int a, int b, int delta, const std::string& reason) {
        if (alive.lock()) handleRelationChanged(a, b, delta, reason);
    });
    m_gameState->setOnWarStateChanged([this, alive](int a, int b, bool isAtWar, const std::string& reason) {
        if (alive.lock()) handleWarStateChanged(a, b, isAtWar, reason);
    });
}

DiplomacyManager::~DiplomacyManager() = default;

// Each call gives a fresh generator, from the factory when one was given and otherwise a default
// RandomSource.
RandomSource DiplomacyManager::newRandom() const { return m_randomFactory ? m_randomFactory() : RandomSource{}; }

void DiplomacyManager::dispose() {
    m_gameState->setOnRelationChanged({});
    m_gameState->setOnWarStateChanged({});
    // Resetting this makes the start line log again on the next update; the day counters are kept,
    // so the 30-day cycle goes on where it was.
    m_startLogged = false;
}

void DiplomacyManager::onDailyUpdate(std::optional<int> day) {
    try {
        // With no day passed, the registered GameTimeService is asked; if there is none, m_today
        // becomes empty and relation changes fall back to the plain adjustment.
        if (!day)
            if (const auto clock = serviceRegistry().find<GameTimeService>()) day = clock->getCurrentDay();
        m_today = day;
        if (!m_startLogged) {
            m_startLogged = true;
            logger().i("🤝 外交系统开始运行");
        }
        ++m_dayCount;
        ++m_updateCount;
        if (m_updateCount % 100 == 0) logger().d("外交系统已运行 " + std::to_string(m_updateCount) + " 次更新");
        // m_dayCount starts at 0, so the first run comes on the 30th call, then the 60th and so
        // on.
        if (m_dayCount % upkeepInterval == 0) runRelationChanges();
    } catch (...) {
        logger().e("❌ 外交系统每日更新失败: " + describeError(std::current_exception()));
    }
}

// ---- The run ----

void DiplomacyManager::runRelationChanges() {
    try {
        std::vector<Faction> factions;
        // Factions are copied first because diplomats' charges update faction records during the
        // run. The copies supply ids, names and reserves, while funds are read again from the
        // state.
        for (const auto& [id, faction] : m_gameState->factions) factions.push_back(faction);
        // The number of factions holding cities is counted once and used for every pair in this
        // run.
        const int withCities = static_cast<int>(std::count_if(factions.begin(), factions.end(), [&](const Faction& f) {
            return m_gameState->getCityCountForFaction(f.id) > 0;
        }));

        int pairs = 0;
        for (std::size_t i = 0; i < factions.size(); ++i) {
            // j starts past i, so each unordered pair is processed once. A throw in one pair is
            // logged and the rest go on, and pairs counts only those that finished.
            for (std::size_t j = i + 1; j < factions.size(); ++j) {
                try {
                    processPair(factions[i], factions[j], withCities);
                    ++pairs;
                } catch (...) {
                    logger().e("❌ 处理势力对关系演变失败 (" + factions[i].name + " - " + factions[j].name +
                               "): " + describeError(std::current_exception()));
                }
            }
        }
        // The level-change figure is cumulative since construction, not per run.
        logger().i("🤝 外交关系演变完成: " + std::to_string(withCities) + " 个势力, " + std::to_string(pairs) +
                   " 对势力, 等级变化累计 " + std::to_string(m_levelChangesReported) + " 次");
    } catch (...) {
        logger().e("❌ 外交关系更新失败: " + describeError(std::current_exception()));
    }
}

void DiplomacyManager::processPair(const Faction& a, const Faction& b, int factionsWithCities) {
    GameState& state = *m_gameState;
    // A record's cityCount is the chapter's opening figure: who holds cities now is read from the map.
    if (state.getCityCountForFaction(a.id) < 1 || state.getCityCountForFaction(b.id) < 1) return;
    const auto relation = state.getFactionRelation(a.id, b.id);
    // A pair at war is left alone; a pair with no relation record starts from 0.
    if (relation && relation->isAtWar) return;
    const int value = relation ? relation->relationValue : 0;

    // With only two factions holding cities, diplomats, drift and rivalry are all skipped and the
    // relation falls by 15 plus a draw; a draw of 5 gives -20.
    if (factionsWithCities == 2) {
        const int k = newRandom().nextInt(0, 10);
        adjustRelation(a.id, b.id, -(15 + k), reasonFinalTwo);
        return;
    }

    int delta = 0;
    std::string reason;
    const auto aToB = state.getDiplomatBetween(a.id, b.id);
    const auto bToA = state.getDiplomatBetween(b.id, a.id);
    // Each direction's diplomat buys points from his own sender's funds, and both add to one
    // delta.
    if (aToB) {
        const DiplomatWorkResult work = processDiplomatImprovement(*aToB, a.id, value, factionsWithCities);
        if (work.paid) {
            delta = work.points;
            reason = reasonDiplomat;
        }
        if (work.insufficientFunds) notifyInsufficientFunds(a.id, b.id, work.cost);
    }
    if (bToA) {
        // Measured against the value before the run, like the other direction.
        const DiplomatWorkResult work = processDiplomatImprovement(*bToA, b.id, value, factionsWithCities);
        if (work.paid) {
            delta += work.points;
            if (reason.empty()) reason = reasonDiplomat;
        }
        if (work.insufficientFunds) notifyInsufficientFunds(b.id, a.id, work.cost);
    }

    std::optional<bool> adjacent;
    // Adjacency is worked out at most once per pair, and only when drift or rivalry needs it,
    // because it walks every city of a.
    const auto neighbours = [&] {
        if (!adjacent) adjacent = areFactionsAdjacent(a.id, b.id);
        return *adjacent;
    };
    // Drift needs no diplomat assignment in either direction, not even an unpaid one, so any
    // assigned diplomat shields the pair from drift; a relation at -80 or below no longer drifts.
    if (!aToB && !bToA && value >= -79 && neighbours()) {
        const int drift = calculateRelationDeterioration(a, b, value);
        if (drift > 0) {
            delta = -drift;
            reason = reasonDrift;
        }
    }
    // Rivalry stacks on the diplomats' result. Example: three factions, a diplomat bought +4 and
    // the draw is 2, so delta = 4 - (2 + 10) = -8, and the diplomat reason gets the rivalry
    // suffix.
    if ((factionsWithCities == 3 || factionsWithCities == 4) && neighbours()) {
        const int k = newRandom().nextInt(0, 4);
        delta -= k + (factionsWithCities == 3 ? 10 : 6);
        reason = reason.empty() ? std::string(reasonRivalry) : reason + rivalrySuffix;
    }

    // A zero delta, such as a diplomat who only paid upkeep, leaves the relation untouched.
    if (delta != 0) adjustRelation(a.id, b.id, delta, reason);
}

void DiplomacyManager::adjustRelation(int a, int b, int delta, const std::string& reason) {
    // Without a known day, GameState's own adjustment is used.
    if (m_today)
        adjustFactionRelationOnDay(m_gameState, a, b, delta, reason, *m_today);
    else
        m_gameState->adjustFactionRelation(a, b, delta, reason);
}

// ---- Diplomats ----

int DiplomacyManager::relationCap(int factionsWithCities) {
    // processPair returns early for two factions, so within a run this 30 cap applies to three
    // factions.
    if (factionsWithCities <= 3) return 30;
    if (factionsWithCities == 4) return 50;
    return 80;
}

DiplomatWorkResult DiplomacyManager::processDiplomatImprovement(const DiplomatAssignment& assignment, int senderId,
                                                                int value, int factionsWithCities) {
    GameState& state = *m_gameState;
    const auto officerIt = state.officers.find(assignment.officerId);
    const auto targetIt = state.factions.find(assignment.toFactionId);
    const auto senderIt = state.factions.find(senderId);
    if (officerIt == state.officers.end() || targetIt == state.factions.end() || senderIt == state.factions.end())
        return {};
    const Officer& diplomat = officerIt->second;
    const Faction target = targetIt->second;
    // The sender's current record: earlier diplomats of this run may already have spent from it.
    const Faction sender = senderIt->second;
    const int politics = diplomat.politics;

    // charge reads the sender's record again from the state rather than using the copy, records
    // the cost on the assignment, and tells the player when the sender is his faction.
    const auto charge = [&](int cost) {
        state.updateFaction(updateFunds(state.factions.at(senderId), -cost));
        state.updateDiplomatCost(assignment.id, cost);
        if (senderId == state.selectedFactionId) notifyDiplomacyCost(senderId, cost, diplomat.displayName(), target.displayName());
    };

    // Points offered are 2 plus a draw plus up to 2 more for politics above 60; e.g. politics 80
    // and a draw of 1 offer 1 + 2 + 1 = 4.
    const int k = newRandom().nextInt(0, 2);
    const int offered = roundToInt(k + 2 + clampReal((politics - 60) / 20.0, 0, 2));
    const int cap = relationCap(factionsWithCities);

    if (value < cap) {
        // Points are capped at the gap to the cap: with cap 30 and value 28, 4 offered points
        // become 2.
        const int points = std::min(offered, cap - value);
        const int perPoint = calculateCostPerPoint(politics, sender, state.getCityCountForFaction(senderId), target,
                                                   state.getCityCountForFaction(target.id));
        const int full = points * perPoint;
        if (sender.funds >= full) {
            charge(full);
            return {.points = points, .insufficientFunds = false, .cost = full, .paid = true};
        }
        // When the full price is too high, as many whole points as the funds allow are bought:
        // perPoint 1000 and funds 2500 buy 2 points for 2000. The perPoint check keeps the
        // division defined.
        const int affordable = perPoint > 0 ? sender.funds / perPoint : 0;
        if (affordable > 0) {
            charge(affordable * perPoint);
            return {.points = affordable, .insufficientFunds = false, .cost = affordable * perPoint, .paid = true};
        }
        // Nothing is charged; cost carries the full price asked, for the warning.
        return {.points = 0, .insufficientFunds = true, .cost = full, .paid = false};
    }

    // At or above the cap, the diplomat only pays upkeep and buys no points; his assignment still
    // blocks drift in processPair.
    const int upkeep = calculateMaintenanceCost(politics);
    if (sender.funds >= upkeep) {
        charge(upkeep);
        return {.points = 0, .insufficientFunds = false, .cost = upkeep, .paid = true};
    }
    return {.points = 0, .insufficientFunds = true, .cost = upkeep, .paid = false};
}

int DiplomacyManager::calculateCostPerPoint(int politics, const Faction& sender, int senderCities,
                                            const Faction& target, int targetCities) {
    // Strength is the city count plus reserves in units of 10000; the target's strength is kept at
    // 0.1 or more so the ratio stays defined.
    const double senderStrength = senderCities + reserveTotal(sender) / 10000.0;
    const double targetStrength = clampReal(targetCities + reserveTotal(target) / 10000.0, 0.1, 999999);
    const double r = senderStrength / targetStrength;
    double sizeFactor;
    // A sender at least as strong pays the base price, and a weaker one pays up to 1.5 times it;
    // both formulas give 1.3 at r = 0.5.
    if (r >= 1)
        sizeFactor = 1.0;
    else if (r >= 0.5)
        sizeFactor = 1 + (1 - r) * 0.6;
    else
        sizeFactor = 1.3 + (0.5 - r) * 0.4;
    sizeFactor = clampReal(sizeFactor, 1.0, 1.5);
    // Example: the sender has 2 cities and no reserves, and the target has 5 cities and 10000
    // reserves, so r = 2/6. Then sizeFactor = 1.3 + (0.5 - 1/3) × 0.4 ≈ 1.367, politics 80 gives
    // 0.8, and one point costs about 1093 gold.
    return roundToInt(1000 * clampReal(1 - (politics - 60) / 100.0, 0.6, 1.3) * sizeFactor);
}

int DiplomacyManager::calculateMaintenanceCost(int politics) {
    // Politics 90 gives 500 × 0.8 = 400 gold; the factor stays within 0.6..1.2, so upkeep lies
    // between 300 and 600.
    return roundToInt(500 * clampReal(1 - (politics - 60) / 150.0, 0.6, 1.2));
}

// ---- Drift ----

bool DiplomacyManager::areFactionsAdjacent(int a, int b) const {
    const GameState& state = *m_gameState;
    // Only the links of a's cities are checked against b's set of cities; a city of a that is
    // missing from the city table is skipped.
    const auto ofB = state.getCityIndicesForFaction(b);
    for (const int idx : state.getCityIndicesForFaction(a)) {
        const auto city = state.cities.find(idx);
        if (city == state.cities.end()) continue;
        for (const int link : city->second.links)
            if (ofB.contains(link)) return true;
    }
    return false;
}

int DiplomacyManager::calculateRelationDeterioration(const Faction& a, const Faction& b, int value) {
    const double citiesA = m_gameState->getCityCountForFaction(a.id);
    const double citiesB = m_gameState->getCityCountForFaction(b.id);
    // Each ratio puts the larger side over the smaller, with denominators clamped to at least 1,
    // so equal factions give 1 and an empty side cannot cause a division by zero.
    const double cityRatio = std::max(citiesA / std::clamp(citiesB, 1.0, 999.0), citiesB / std::clamp(citiesA, 1.0, 999.0));
    const double troopsA = reserveTotal(a);
    const double troopsB = reserveTotal(b);
    const double troopRatio =
        std::max(troopsA / std::clamp(troopsB, 1.0, 999999.0), troopsB / std::clamp(troopsA, 1.0, 999999.0));
    const double w = 0.6 * cityRatio + 0.4 * troopRatio;

    RandomSource random = newRandom();
    int base;
    // Example: 6 cities against 2 and 20000 reserves against 10000 give w = 0.6 × 3 + 0.4 × 2 =
    // 2.6, so base is 5 plus a draw.
    if (w >= 3)
        base = 8 + random.nextInt(0, 2);
    else if (w >= 2)
        base = 5 + random.nextInt(0, 2);
    else if (w >= 1.5)
        base = 3 + random.nextInt(0, 2);
    else if (w >= 1.2)
        base = 2 + random.nextInt(0, 1);
    else
        base = 1 + random.nextInt(0, 1);

    double factor;
    // Friendly relations drift slower and hostile ones faster: a base of 6 at value 40 gives 6 ×
    // 0.7 = 4.2, rounded to 4.
    if (value >= 60)
        factor = 0.5;
    else if (value >= 30)
        factor = 0.7;
    else if (value >= 0)
        factor = 1.0;
    else if (value >= -30)
        factor = 1.2;
    else
        factor = 1.5;
    // Keeps the result within 1..15, so a pair that gets here always loses at least one point.
    return std::clamp(roundToInt(base * factor), 1, 15);
}

// ---- Notices ----

void DiplomacyManager::notifyInsufficientFunds(int senderId, int targetId, int cost) const {
    const GameState& state = *m_gameState;
    // Only the player's own faction is warned; an unknown target gets the fallback name.
    if (senderId != state.selectedFactionId) return;
    const auto target = state.factions.find(targetId);
    const std::string name = target != state.factions.end()
                                 ? target->second.displayName()
                                 : std::string(unknownFactionName());
    const std::string n = std::to_string(cost);
    postEvent(PlayerMessageEvent(
        byLocale("⚠️ 资金不足：与 " + name + " 的外交关系无法改善，需要 " + n + " 金",
                 "⚠️ 資金不足：與 " + name + " 的外交關係無法改善，需要 " + n + " 金",
                 "⚠️ 資金不足：" + name + "との外交関係を改善できません。" + n + "金が必要",
                 "⚠️ Insufficient funds: Cannot improve relations with " + name + ", requires " + n + " gold"),
        MessageType::warning));
}

void DiplomacyManager::notifyDiplomacyCost(int senderId, int cost, const std::string& diplomatName,
                                           const std::string& targetName) const {
    if (senderId != m_gameState->selectedFactionId) return;
    const std::string n = std::to_string(cost);
    postEvent(PlayerMessageEvent(
        byLocale("💰 外交花费：" + diplomatName + " 在 " + targetName + " 的外交活动消耗 " + n + " 金",
                 "💰 外交花費：" + diplomatName + " 在 " + targetName + " 的外交活動消耗 " + n + " 金",
                 "💰 外交費用：" + diplomatName + "の" + targetName + "での外交活動に" + n + "金消費",
                 "💰 Diplomacy cost: " + diplomatName + "'s activities in " + targetName + " cost " + n + " gold"),
        MessageType::info));
}

void DiplomacyManager::handleRelationChanged(int a, int b, int delta, const std::string& reason) {
    const GameState& state = *m_gameState;
    const auto fa = state.factions.find(a);
    const auto fb = state.factions.find(b);
    if (fa == state.factions.end() || fb == state.factions.end()) return;
    // The value and level are read after the change, so the message shows the new level.
    const int value = state.getFactionRelationValue(a, b);
    const FactionRelationLevel level = state.getFactionRelationLevel(a, b);
    // Counts every callback call in which both factions are known.
    ++m_levelChangesReported;
    logger().i("🔄 关系等级变化: " + fa->second.name + " - " + fb->second.name + " " +
               (delta >= 0 ? "+" : "") + std::to_string(delta) + " (" + reason + ") -> " + std::to_string(value) +
               " " + debugText(level));

    const int player = state.selectedFactionId;
    // Only changes that involve the player's faction become messages, and each one names the other
    // faction.
    if (a != player && b != player) return;
    const std::string name = (a == player ? fb : fa)->second.displayName();
    const std::string levelText(label(level));
    // A delta below 1, zero included, is reported as a downgrade.
    if (delta < 1) {
        postEvent(PlayerMessageEvent(byLocale("与 " + name + " 的关系降级为「" + levelText + "」！",
                                              "與 " + name + " 的關係降級為「" + levelText + "」！",
                                              name + "との関係が「" + levelText + "」に悪化！",
                                              "Relations with " + name + " downgraded to '" + levelText + "'!"),
                                     MessageType::warning));
    } else {
        postEvent(PlayerMessageEvent(byLocale("与 " + name + " 的关系升级为「" + levelText + "」！",
                                              "與 " + name + " 的關係升級為「" + levelText + "」！",
                                              name + "との関係が「" + levelText + "」に向上！",
                                              "Relations with " + name + " upgraded to '" + levelText + "'!"),
                                     MessageType::success));
    }
}

void DiplomacyManager::handleWarStateChanged(int a, int b, bool isAtWar, const std::string& reason) {
    const GameState& state = *m_gameState;
    const auto fa = state.factions.find(a);
    const auto fb = state.factions.find(b);
    if (fa == state.factions.end() || fb == state.factions.end()) return;
    logger().i(std::string(isAtWar ? "⚔️ 宣战: " : "🕊️ 停战: ") + fa->second.name + " - " + fb->second.name + " (" +
               reason + ")");
    const int player = state.selectedFactionId;
    // The war notice goes out only when the player's faction is one of the two sides; the names
    // follow the a, b order.
    if (a != player && b != player) return;
    postEvent(WarNotificationEvent(isAtWar ? "declaration" : "peace", fa->second.name, fb->second.name));
}

}  // namespace th
