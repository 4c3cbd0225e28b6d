// The diplomacy turn, the war step, the exchange with the player and the planner's memories.
#include "services/ai/diplomacy_ai.hpp"

#include "events/game_event_bus.hpp"
#include "events/game_events.hpp"
#include "models/game_state.hpp"
#include "services/ai/hosted_dialog_utils.hpp"

#include <algorithm>
#include <stdexcept>

namespace th {

namespace {

// No faction declares war before day 10.
constexpr int warProtectionDays = 10;
// A target's desirability must exceed 45, not merely reach it.
constexpr double warThreshold = 45;
// A refused or lapsed request blocks the same pair for 30 days: refused on day 40, it blocks
// through day 69.
constexpr int warRequestCooldownDays = 30;
// Counted from the day recorded in recentPeaceTreaties for the pair.
constexpr int postPeaceBarrierDays = 180;

}  // namespace

DiplomacyAI::DiplomacyAI(AIPlannerContext context, const AILogger& logger, RandomSource random)
    : m_context(std::move(context)),
      m_gameState(m_context.gameState),
      m_logger(logger),
      m_scope(m_context.scope ? m_context.scope : std::make_shared<async::Scope>()),
      m_random(std::move(random)) {
    // The context and the planner end up sharing one scope, whether given or newly made.
    m_context.scope = m_scope;
}

DiplomacyAI::~DiplomacyAI() { *m_alive = false; }

void DiplomacyAI::clearCache() {
    // recentPeaceTreaties is not cleared here, so the post-peace barrier outlives this reset.
    warRequestCooldowns.clear();
    peaceRequestCooldowns.clear();
    pendingPeaceRequests.clear();
    jointWarRequestCooldowns.clear();
    pendingJointWarRequests.clear();
    dispatchMemory.clear();
    lastExpansionDay.clear();
    peakCityCount.clear();
    currentDay = 0;
}

async::Task<void> DiplomacyAI::makeDecisions(Faction faction, AIDifficulty difficulty, AIPersonality personality,
                                             int day, bool isEmergency) {
    // The player's faction drops its pending peace requests at the start of each of its turns.
    if (faction.id == m_gameState->selectedFactionId) pendingPeaceRequests.clear();
    const AIDifficultyConfig difficultyRow = AIDifficultyConfig::getConfig(difficulty);
    const AIPersonalityConfig personalityRow = AIPersonalityConfig::forPersonality(personality);
    currentDay = day;
    // With a skip chance of 0.2, roughly one turn in five does nothing at all.
    if (m_random.nextDouble() < difficultyRow.skipChance) co_return;

    const std::vector<FactionRanking> rankings = rankAdjacentFactions(faction);
    updateExpansionTracking(faction, day);
    // Emergency turns leave diplomat assignments unchanged.
    if (!isEmergency) manageDiplomatAssignments(faction, rankings, personalityRow, day);

    // The planner, the game or the faction itself may be gone after any of the awaits below.
    const std::weak_ptr<bool> alive = m_alive;
    const async::AliveToken game = m_scope->token();
    // Each later step works from the faction as the state holds it after the previous await, not
    // from the turn's start copy.
    const auto stillHere = [&]() -> std::optional<Faction> {
        if (!alive.lock() || !game.alive()) return std::nullopt;
        return liveFaction(faction.id);
    };

    co_await considerDeclareWar(faction, difficultyRow, personalityRow, day);
    std::optional<Faction> current = stillHere();
    if (!current) co_return;
    co_await considerRequestJointWar(*current, personalityRow, day);
    current = stillHere();
    if (!current) co_return;
    co_await considerMakePeace(*current, day);
}

// ---- War step ----

async::Task<void> DiplomacyAI::considerDeclareWar(Faction faction, AIDifficultyConfig difficulty,
                                                  AIPersonalityConfig personality, int day) {
    if (day < warProtectionDays) co_return;
    GameState& state = *m_gameState;
    if (!state.factions.contains(faction.id)) co_return;

    int wars = 0;
    int adjacentWars = 0;
    for (const auto& [id, other] : state.factions) {
        if (id == faction.id || !state.isAtWar(faction.id, id)) continue;
        ++wars;
        if (areFactionsAdjacent(faction.id, id)) ++adjacentWars;
    }
    // No new war while already fighting two factions or any adjacent one.
    if (wars >= 2 || adjacentWars > 0) co_return;

    struct Candidate {
        Faction target;
        double score;
    };
    std::vector<Candidate> candidates;
    for (const auto& [id, other] : state.factions) {
        if (id == faction.id || state.getCityCountForFaction(id) <= 0) continue;
        if (state.isAtWar(faction.id, id)) continue;
        // Both cooldowns are checked with this faction as the first side of the key.
        if (isWarRequestOnCooldown(faction.id, id, day) || isPostPeaceWarOnCooldown(faction.id, id, day)) continue;
        // The game's own truce after any peace, the player's included, binds the computer too.
        if (!state.canDeclareWar(faction.id, id, day)) continue;
        const double score = evaluateWarDesirability(faction, other, difficulty, personality);
        if (score > warThreshold) candidates.push_back({other, score});
    }
    if (candidates.empty()) co_return;
    // Highest score first; ties keep the map's order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    const Faction target = candidates.front().target;

    // A faction not played by the player declares at once, with no question asked.
    if (faction.id != state.selectedFactionId) {
        state.declareWar(faction.id, target.id, day, "AI决策宣战");
        co_return;
    }

    // The computer plays the player's faction: the player may still say no.
    const std::weak_ptr<bool> alive = m_alive;
    const async::AliveToken game = m_scope->token();
    Reply reply = Reply::no;
    try {
        const int targetId = target.id;
        const std::string targetName = target.name;
        async::Task<Reply> asking = askPlayer(
            [targetId, targetName](std::function<void(bool)> respond) -> std::shared_ptr<const GameEvent> {
                return std::make_shared<const WarRequestEvent>(targetId, targetName, std::move(respond));
            },
            hostedWarPeaceWaitMs);
        reply = co_await asking;
    } catch (...) {
        // Any failure to ask, such as an unposted event, counts as a refusal.
        reply = Reply::no;
    }
    // A torn-down game or planner ends the step without setting a cooldown.
    if (reply == Reply::gone || !alive.lock() || !game.alive()) co_return;

    GameState& now = *m_gameState;
    const std::optional<Faction> self = liveFaction(faction.id);
    const std::optional<Faction> other = liveFaction(target.id);
    bool declare = reply == Reply::yes;
    if (reply == Reply::timedOut)
        declare = self && other && evaluateWarDesirability(*self, *other, difficulty, personality) > warThreshold;
    if (!declare) {
        setWarRequestCooldown(faction.id, target.id, day);
        co_return;
    }
    // The answer may come long after the question: both sides must still be there and at peace.
    if (!self || !other || now.isAtWar(self->id, other->id)) co_return;
    now.declareWar(self->id, other->id, day, "AI决策宣战");
}

// Directed: "3->5" and "5->3" are separate keys, so a cooldown binds one direction only.
std::string DiplomacyAI::makeWarRequestKey(int a, int b) { return std::to_string(a) + "->" + std::to_string(b); }

void DiplomacyAI::setWarRequestCooldown(int a, int b, int day) { warRequestCooldowns[makeWarRequestKey(a, b)] = day; }

bool DiplomacyAI::isWarRequestOnCooldown(int a, int b, int day) const {
    const auto it = warRequestCooldowns.find(makeWarRequestKey(a, b));
    return it != warRequestCooldowns.end() && day - it->second < warRequestCooldownDays;
}

bool DiplomacyAI::isPostPeaceWarOnCooldown(int a, int b, int day) const {
    const auto it = recentPeaceTreaties.find(makePeaceTreatyKey(a, b));
    return it != recentPeaceTreaties.end() && day - it->second < postPeaceBarrierDays;
}

// ---- Helpers ----

std::int64_t DiplomacyAI::playerWaitTime(std::int64_t hostedMs) const {
    // Hosted-player and all-AI games wait `hostedMs`; otherwise the wait is playerWaitMs.
    const GameState& state = *m_gameState;
    return HostedDialogUtils::isHostedPlayerMode(state) || HostedDialogUtils::isAllAIMode(state) ? hostedMs
                                                                                                  : playerWaitMs;
}

async::Task<DiplomacyAI::Reply> DiplomacyAI::askPlayer(
    std::function<std::shared_ptr<const GameEvent>(std::function<void(bool)>)> makeEvent, std::int64_t hostedMs) {
    // A cancelled scope answers gone without posting anything.
    if (m_scope->isCancelled()) co_return Reply::gone;
    async::Completer<Reply> answer;
    // The first answer wins; a late or repeated one finds the completer done and changes nothing.
    const bool posted = m_context.post(makeEvent([answer](bool yes) mutable {
        if (!answer.isCompleted()) answer.complete(yes ? Reply::yes : Reply::no);
    }));
    // The caller catches this and treats it as a refusal.
    if (!posted) throw std::runtime_error("the request to the player could not be posted: the bus is gone");
    const std::int64_t waitMs = playerWaitTime(hostedMs);

    // Both the timer and the pending answer belong to the game: tear-down cancels the one and answers
    // the other with `gone`.
    const std::shared_ptr<async::Scope> scope = m_scope;
    async::Timer timer = scope->setTimeout(waitMs, [answer]() mutable {
        if (!answer.isCompleted()) answer.complete(Reply::timedOut);
    });
    // If the scope is torn down before any answer, this completes with gone.
    async::Task<Reply> waiting = scope->track(answer, Reply::gone);
    const Reply reply = co_await waiting;
    // Cancels the timer once an answer arrives first, so it cannot fire later.
    timer.cancel();
    co_return reply;
}

std::optional<Faction> DiplomacyAI::liveFaction(int factionId) const {
    const auto it = m_gameState->factions.find(factionId);
    if (it == m_gameState->factions.end()) return std::nullopt;
    return it->second;
}

std::vector<Faction> DiplomacyAI::enemiesOf(int factionId) const {
    std::vector<Faction> enemies;
    for (const auto& [id, other] : m_gameState->factions)
        if (id != factionId && m_gameState->isAtWar(factionId, id)) enemies.push_back(other);
    return enemies;
}

int DiplomacyAI::countFactionsWithCities() const {
    int n = 0;
    for (const auto& [id, faction] : m_gameState->factions)
        if (m_gameState->getCityCountForFaction(id) >= 1) ++n;
    return n;
}

}  // namespace th
