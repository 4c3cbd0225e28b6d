// Joint war: a faction at war asks a third faction, on bad terms with its enemy, to join in.
#include "services/ai/diplomacy_ai.hpp"

#include "events/game_events.hpp"
#include "models/game_state.hpp"
#include "models/relation_war.hpp"

#include <algorithm>

namespace th {

namespace {

// The requester must want help by more than this score before any partner is sought.
constexpr double requestThreshold = 50;
// When the player's faction is the requester and the player's wait times out, the desirability is
// computed again and must clear this higher bar.
constexpr double hostedAuthorisationThreshold = 60;
constexpr double willingnessThreshold = 30;
// The same requester, partner and enemy cannot be asked again within 30 days. An accepted request
// that starts a war erases the cooldown.
constexpr int jointWarCooldownDays = 30;

// The clamp keeps a troopless faction from dividing by zero: 0 troops divide by 1. It also caps
// the divisor at 999999.
double jointWarTroopDivisor(std::int64_t troops) { return static_cast<double>(std::clamp<std::int64_t>(troops, 1, 999999)); }

}  // namespace

// The key is ordered as requester, partner, enemy. The same string names both the cooldown entry
// and the pending entry.
std::string DiplomacyAI::makeJointWarRequestKey(int a, int b, int c) {
    return "joint_war_" + std::to_string(a) + "->" + std::to_string(b) + "->" + std::to_string(c);
}

void DiplomacyAI::setJointWarRequestCooldown(int a, int b, int c, int day) {
    jointWarRequestCooldowns[makeJointWarRequestKey(a, b, c)] = day;
}

bool DiplomacyAI::isJointWarRequestOnCooldown(int a, int b, int c, int day) const {
    const auto it = jointWarRequestCooldowns.find(makeJointWarRequestKey(a, b, c));
    return it != jointWarRequestCooldowns.end() && day - it->second < jointWarCooldownDays;
}

double DiplomacyAI::evaluateJointWarDesirability(const Faction& requester, const Faction& enemy,
                                                 const AIPersonalityConfig& personality) const {
    const GameState& state = *m_gameState;
    int wars = 0;
    for (const auto& [id, other] : state.factions)
        if (id != requester.id && state.isAtWar(requester.id, id)) ++wars;
    // Worked example: two wars give 30. Enemy troops of 26000 against own 10000 give a ratio of
    // 2.6, which adds (2.6-1.3)*30 = 39. Funds of 1500 add 20, 10000 own troops add nothing, and a
    // diplomacy bias adds 15, for a total of 104.
    double x = wars >= 2 ? 30 : 0;
    const std::int64_t own = getFactionTotalTroops(requester);
    const double v = static_cast<double>(getFactionTotalTroops(enemy)) / jointWarTroopDivisor(own);
    if (v > 1.3) x += (v - 1.3) * 30;
    if (requester.funds < 2000) x += 20;
    if (own < 5000) x += 20;
    if (personality.diplomacyBias > 0) x += 15;
    return x;
}

double DiplomacyAI::evaluateJointWarWillingness(const Faction& partner, const Faction& requester,
                                                const Faction& enemy) const {
    const GameState& state = *m_gameState;
    // Willingness starts at half the partner's relation with the requester and adds a third of any
    // hostility toward the enemy. For example, a relation of 40 and -60 toward the enemy give 20 +
    // 20 = 40 before the other terms.
    double s = state.getFactionRelationValue(partner.id, requester.id) / 2.0;
    const int towardEnemy = state.getFactionRelationValue(partner.id, enemy.id);
    if (towardEnemy < 0) s += -towardEnemy / 3.0;
    int wars = 0;
    for (const auto& [id, other] : state.factions)
        if (id != partner.id && state.isAtWar(partner.id, id)) ++wars;
    if (wars >= 2) s -= 30;
    if (areFactionsAdjacent(partner.id, enemy.id)) s += 20;
    const std::int64_t partnerTroops = getFactionTotalTroops(partner);
    if (static_cast<double>(partnerTroops) / jointWarTroopDivisor(getFactionTotalTroops(enemy)) > 1.2) s += 15;
    // Poverty or a small army costs 20 once; having both costs no more than that.
    if (partner.funds < 1000 || partnerTroops < 3000) s -= 20;
    return s;
}

async::Task<void> DiplomacyAI::considerRequestJointWar(Faction faction, AIPersonalityConfig personality, int day) {
    const std::vector<Faction> enemies = enemiesOf(faction.id);
    // Both handles are kept because the loop can await the player. After each wait they tell
    // whether the planner or the game ended.
    const std::weak_ptr<bool> alive = m_alive;
    const async::AliveToken game = m_scope->token();

    for (const Faction& listed : enemies) {
        if (!alive.lock() || !game.alive()) co_return;
        // Records are read again on every pass, because an earlier request may have waited on the
        // player while the world changed.
        const std::optional<Faction> self = liveFaction(faction.id);
        if (!self) co_return;
        const std::optional<Faction> enemy = liveFaction(listed.id);
        if (!enemy) continue;

        const double desire = evaluateJointWarDesirability(*self, *enemy, personality);
        if (desire <= requestThreshold) continue;

        const GameState& state = *m_gameState;
        std::optional<Faction> partner;
        // The first faction in map order that passes every test becomes the partner, so at most
        // one request goes out per enemy in a turn.
        for (const auto& [id, candidate] : state.factions) {
            if (id == self->id || id == enemy->id || getFactionCityCount(id) < 1) continue;
            if (state.isAtWar(self->id, id) || state.isAtWar(id, enemy->id)) continue;
            if (isJointWarRequestOnCooldown(self->id, id, enemy->id, day)) continue;
            if (pendingJointWarRequests.contains(makeJointWarRequestKey(self->id, id, enemy->id))) continue;
            if (state.getFactionRelationValue(self->id, id) < 20) continue;
            if (state.getFactionRelationValue(id, enemy->id) >= 0) continue;
            // A partner still bound by a recent peace with the enemy could not declare the war.
            if (!state.canDeclareWar(id, enemy->id, day)) continue;
            partner = candidate;
            break;
        }
        if (!partner) continue;
        // Awaited in turn: when the player is involved, the loop pauses until an answer or a
        // timeout.
        co_await sendJointWarRequest(*self, *partner, *enemy, day, desire, personality);
    }
}

async::Task<void> DiplomacyAI::sendJointWarRequest(Faction requester, Faction partner, Faction enemy, int day,
                                                   double /*desirability*/, AIPersonalityConfig personality) {
    const std::string key = makeJointWarRequestKey(requester.id, partner.id, enemy.id);
    // The request is marked pending and put on cooldown before any wait, so a later turn cannot
    // send it twice meanwhile.
    pendingJointWarRequests.insert(key);
    jointWarRequestCooldowns[key] = day;
    const int playerId = m_gameState->selectedFactionId;

    // Between two computer factions no one is asked; the partner's willingness decides at once.
    if (partner.id != playerId && requester.id != playerId) {
        const double willing = evaluateJointWarWillingness(partner, requester, enemy);
        handleJointWarResponse(requester.id, partner.id, enemy.id, willing > willingnessThreshold, day, key);
        co_return;
    }

    // When the player's faction is the requester, the player's reply only authorises sending; the
    // partner still accepts by willingness. When the player is the partner, the reply itself is
    // the answer.
    const bool partnerIsPlayer = partner.id == playerId;
    // Computed before the player is asked: the partner's mind is made up when the request leaves.
    const double willing = partnerIsPlayer ? 0 : evaluateJointWarWillingness(partner, requester, enemy);
    const std::weak_ptr<bool> alive = m_alive;
    const async::AliveToken game = m_scope->token();
    Reply reply = Reply::no;
    try {
        const std::string requesterName = requester.name;
        const std::string partnerName = partner.name;
        const std::string enemyName = enemy.name;
        async::Task<Reply> asking = askPlayer(
            [requesterName, partnerName, enemyName](std::function<void(bool)> respond) -> std::shared_ptr<const GameEvent> {
                return std::make_shared<const JointWarRequestEvent>(requesterName, partnerName, enemyName,
                                                                    std::move(respond));
            },
            hostedJointWarWaitMs);
        reply = co_await asking;
    } catch (...) {
        reply = Reply::no;
    }
    if (reply == Reply::gone || !alive.lock() || !game.alive()) co_return;

    if (partnerIsPlayer) {
        handleJointWarResponse(requester.id, partner.id, enemy.id, reply == Reply::yes, day, key);
        co_return;
    }
    bool authorised = reply == Reply::yes;
    // On a timeout, the requester's desirability is computed again from fresh records and must
    // exceed 60.
    if (reply == Reply::timedOut) {
        const std::optional<Faction> self = liveFaction(requester.id);
        const std::optional<Faction> foe = liveFaction(enemy.id);
        authorised = self && foe && evaluateJointWarDesirability(*self, *foe, personality) > hostedAuthorisationThreshold;
    }
    if (!authorised) {
        pendingJointWarRequests.erase(key);
        co_return;
    }
    handleJointWarResponse(requester.id, partner.id, enemy.id, willing > willingnessThreshold, day, key);
}

void DiplomacyAI::handleJointWarResponse(int requesterId, int partnerId, int enemyId, bool accepted, int day,
                                         const std::string& key) {
    // The pending entry is cleared first, so every outcome that reaches here frees the triple. The
    // cooldown stays unless a war is declared.
    pendingJointWarRequests.erase(key);
    GameState& state = *m_gameState;
    const std::optional<Faction> requester = liveFaction(requesterId);
    const std::optional<Faction> partner = liveFaction(partnerId);
    const std::optional<Faction> enemy = liveFaction(enemyId);
    // A faction destroyed while the request waited, or a partner that is already at war with the enemy,
    // leaves nothing to do.
    if (!requester || !partner || !enemy) return;
    if (accepted) {
        if (state.isAtWar(partnerId, enemyId)) return;
        jointWarRequestCooldowns.erase(key);
        // Declaring the war also erases the cooldown above and raises the requester–partner
        // relation by 15.
        state.declareWar(partnerId, enemyId, day, "响应" + requester->name + "的协战请求");
        state.adjustFactionRelation(requesterId, partnerId, 15, "协战成功");
    } else {
        // A refusal lowers the requester's relation with the partner by 10, recorded on the
        // request's day.
        adjustFactionRelationOnDay(m_gameState, requesterId, partnerId, -10, "协战请求被拒绝", day);
    }
}

}  // namespace th
