// Peace proposals: between computer factions, to the player, and by the player's faction under the computer.
#include "services/ai/diplomacy_ai.hpp"

#include "events/game_events.hpp"
#include "models/game_state.hpp"
#include "models/relation_war.hpp"

namespace th {

namespace {

// A peace needs both sides to score above 60.
constexpr double peaceThreshold = 60;
// A war younger than 180 days, counted from its recorded start day, is not reconsidered. A war
// with no start day faces no such wait.
constexpr int minWarDaysBeforePeace = 180;
constexpr int peaceRequestCooldownDays = 60;

std::shared_ptr<const GameEvent> peaceRequest(const Faction& proposer, const Faction& addressed,
                                              std::function<void(bool)> respond) {
    return std::make_shared<const PeaceRequestEvent>(proposer.id, proposer.name, addressed.name, std::move(respond),
                                                     addressed.id);
}

}  // namespace

// The request key is ordered proposer to addressed, unlike the treaty key below.
std::string DiplomacyAI::makePeaceRequestKey(int a, int b) {
    return "peace_" + std::to_string(a) + "->" + std::to_string(b);
}

void DiplomacyAI::setPeaceRequestCooldown(int a, int b, int day) { peaceRequestCooldowns[makePeaceRequestKey(a, b)] = day; }

bool DiplomacyAI::isPeaceRequestOnCooldown(int a, int b, int day) const {
    const auto it = peaceRequestCooldowns.find(makePeaceRequestKey(a, b));
    return it != peaceRequestCooldowns.end() && day - it->second < peaceRequestCooldownDays;
}

std::string DiplomacyAI::makePeaceTreatyKey(int a, int b) {
    // The smaller id comes first, so (5, 2) and (2, 5) yield the same key.
    return "peace_treaty_" + std::to_string(std::min(a, b)) + "_" + std::to_string(std::max(a, b));
}

void DiplomacyAI::setRecentPeaceTreaty(int a, int b, int day) { recentPeaceTreaties[makePeaceTreatyKey(a, b)] = day; }

// War-request cooldowns are set in both directions so that neither side turns straight back to
// war, and the relation improves by 30. Only the a-to-b request cooldown and pending entry are
// cleared.
void DiplomacyAI::concludePeace(int a, int b, int day, const std::string& reason) {
    GameState& state = *m_gameState;
    peaceRequestCooldowns.erase(makePeaceRequestKey(a, b));
    state.makePeace(a, b, day, reason);
    setWarRequestCooldown(a, b, day);
    setWarRequestCooldown(b, a, day);
    setRecentPeaceTreaty(a, b, day);
    state.adjustFactionRelation(a, b, 30, "停战后关系改善");
    pendingPeaceRequests.erase(makePeaceRequestKey(a, b));
}

async::Task<void> DiplomacyAI::considerMakePeace(Faction faction, int day) {
    const std::vector<Faction> enemies = enemiesOf(faction.id);
    const std::weak_ptr<bool> alive = m_alive;
    const async::AliveToken game = m_scope->token();

    for (const Faction& listed : enemies) {
        // After the authorisation wait below, the records of both sides are read again.
        if (!alive.lock() || !game.alive()) co_return;
        const std::optional<Faction> self = liveFaction(faction.id);
        if (!self) co_return;
        const std::optional<Faction> enemy = liveFaction(listed.id);
        if (!enemy) continue;
        GameState& state = *m_gameState;
        const std::string key = makePeaceRequestKey(self->id, enemy->id);

        if (isPeaceRequestOnCooldown(self->id, enemy->id, day) || pendingPeaceRequests.contains(key)) continue;
        const auto relation = state.getFactionRelation(self->id, enemy->id);
        if (relation && relation->warStartDay && day - *relation->warStartDay < minWarDaysBeforePeace) continue;
        const double desire = evaluatePeaceDesirability(*self, *enemy);
        if (desire <= peaceThreshold) continue;

        // The request is marked pending and put on cooldown before anything is asked, so a repeat
        // turn skips it while it waits.
        pendingPeaceRequests.insert(key);
        setPeaceRequestCooldown(self->id, enemy->id, day);
        const int playerId = state.selectedFactionId;

        if (enemy->id == playerId) {
            // The player answers whenever he likes; the turn goes on with the next enemy.
            async::detach(awaitPlayerPeaceAnswer(*self, *enemy, day, desire));
            continue;
        }

        if (self->id == playerId) {
            // The enemy's side is weighed before the wait; its answer is fixed when the proposal
            // leaves.
            const double theirs = evaluatePeaceDesirability(*enemy, *self);
            Reply reply = Reply::no;
            try {
                const Faction proposer = *self;
                const Faction addressed = *enemy;
                async::Task<Reply> asking = askPlayer(
                    [proposer, addressed](std::function<void(bool)> respond) {
                        return peaceRequest(proposer, addressed, std::move(respond));
                    },
                    hostedWarPeaceWaitMs);
                reply = co_await asking;
            } catch (...) {
                reply = Reply::no;
            }
            if (reply == Reply::gone || !alive.lock() || !game.alive()) co_return;

            GameState& now = *m_gameState;
            const std::optional<Faction> player = liveFaction(faction.id);
            const std::optional<Faction> other = liveFaction(listed.id);
            bool authorised = reply == Reply::yes;
            if (reply == Reply::timedOut)
                authorised = player && other && evaluatePeaceDesirability(*player, *other) > peaceThreshold;
            // Peace only between two factions that are still there and still at war.
            if (!player || !other || !now.isAtWar(player->id, other->id)) {
                pendingPeaceRequests.erase(key);
                if (!player) co_return;
                continue;
            }
            // A concluded peace ends this turn's peace step, so at most one such peace is made per
            // turn.
            if (authorised && theirs > peaceThreshold) {
                concludePeace(player->id, other->id, day, "托管玩家请求停战成功");
                co_return;
            }
            // An authorised proposal that the enemy refuses costs 15 relation and posts a
            // rejection event. An unauthorised one costs nothing, but its 60-day cooldown stays.
            if (authorised) {
                adjustFactionRelationOnDay(m_gameState, player->id, other->id, -15, "拒绝停战请求", day);
                m_context.post(std::make_shared<const PeaceRejectedEvent>(player->id, player->name, other->id,
                                                                          other->name));
            }
            pendingPeaceRequests.erase(key);
            continue;
        }

        // Between two computer factions the enemy decides at once, with no wait.
        const double theirs = evaluatePeaceDesirability(*enemy, *self);
        if (theirs > peaceThreshold) {
            concludePeace(self->id, enemy->id, day, "AI双方协商停战");
            co_return;
        }
        // A refusal costs 15 relation; the cooldown set above still blocks a new proposal for 60
        // days.
        adjustFactionRelationOnDay(m_gameState, self->id, enemy->id, -15, "拒绝停战请求", day);
        pendingPeaceRequests.erase(key);
    }
}

async::Task<void> DiplomacyAI::awaitPlayerPeaceAnswer(Faction proposer, Faction player, int day, double /*desire*/) {
    const std::weak_ptr<bool> alive = m_alive;
    const async::AliveToken game = m_scope->token();
    const std::string key = makePeaceRequestKey(proposer.id, player.id);
    Reply reply = Reply::no;
    // This flag tells an exception from a plain "no": a failure only refreshes the cooldown, with
    // no relation penalty.
    bool failed = false;
    try {
        async::Task<Reply> asking = askPlayer(
            [proposer, player](std::function<void(bool)> respond) {
                return peaceRequest(proposer, player, std::move(respond));
            },
            hostedWarPeaceWaitMs);
        reply = co_await asking;
    } catch (...) {
        failed = true;
    }
    // An answer after tear-down, or after the planner is gone, changes nothing.
    if (reply == Reply::gone || !alive.lock() || !game.alive()) co_return;

    pendingPeaceRequests.erase(key);
    if (failed) {
        setPeaceRequestCooldown(proposer.id, player.id, day);
        co_return;
    }
    GameState& state = *m_gameState;
    const std::optional<Faction> from = liveFaction(proposer.id);
    const std::optional<Faction> to = liveFaction(player.id);
    if (!from || !to || !state.isAtWar(from->id, to->id)) co_return;

    bool accepted = reply == Reply::yes;
    // On a timeout, the proposer's desirability is computed again from the fresh records.
    if (reply == Reply::timedOut) accepted = evaluatePeaceDesirability(*from, *to) > peaceThreshold;
    if (accepted) {
        concludePeace(from->id, to->id, day, "托管玩家同意停战");
        co_return;
    }
    // A refusal restarts the 60-day cooldown from the proposal day and costs 15 relation.
    setPeaceRequestCooldown(from->id, to->id, day);
    adjustFactionRelationOnDay(m_gameState, from->id, to->id, -15, "拒绝停战请求", day);
}

}  // namespace th
