#pragma once

#include <memory>
#include <string>

namespace th {

class GameState;

/// GameState::adjustFactionRelation on a given game day. When the change puts a pair at peace at war (its
/// value reached -100), that war begins as a declared one does: its start day is `day`, the war-state
/// callback runs, and the war-declared callback runs after the current step (on whatever callback is
/// installed then, and not at all once the state is gone), with `a` as the side that began it.
void adjustFactionRelationOnDay(const std::shared_ptr<GameState>& state, int a, int b, int delta,
                                const std::string& reason, int day);

}  // namespace th
