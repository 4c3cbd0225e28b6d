#include "models/relation_war.hpp"

#include "async/event_loop.hpp"
#include "models/game_state.hpp"

namespace th {

void adjustFactionRelationOnDay(const std::shared_ptr<GameState>& state, int a, int b, int delta,
                                const std::string& reason, int day) {
    if (!state || a == b) return;
    const bool wasAtWar = state->isAtWar(a, b);
    state->adjustFactionRelation(a, b, delta, reason);
    if (wasAtWar || !state->isAtWar(a, b)) return;

    // Without this the war would have no start day (so it could end ten days later) and nobody would hear of it.
    const int key = relationKey(a, b);
    state->factionRelations.insert_or_assign(key, state->factionRelations.at(key).copyWith({.warStartDay = day}));
    if (auto callback = state->onWarStateChanged()) callback(a, b, true, reason);
    if (!state->onWarDeclared()) return;
    std::weak_ptr<GameState> weak = state;
    async::queueMicrotask([weak, a, b, day] {
        const auto live = weak.lock();
        if (!live || !live->onWarDeclared()) return;
        // A copy: the handler may install another callback while it runs.
        WarDeclaredCallback handler = live->onWarDeclared();
        try {
            async::detach(handler(a, b, day));
        } catch (...) {
            async::reportUnobservedError(std::current_exception());
        }
    });
}

}  // namespace th
