#pragma once

#include "models/faction.hpp"
#include "services/ai/military/pending_march_queue.hpp"
#include "services/ai/military/situation_snapshot.hpp"

namespace th {

class MilitaryWorld;

/// When the faction has fewer armies than border cities, sends the strongest free garrison next to each
/// undefended enemy city whose capture takes two or more own cities off the front, until the shorter front
/// matches the armies. Queues the attacks directly (no morale or troop floor) and returns the net number
/// of border cities they would relieve; 0 outside the defensive posture.
int runOffensiveCompression(MilitaryWorld& world, const Faction& faction, const SituationSnapshot& snapshot,
                            const DefenseMap& defenseMap);

}  // namespace th
