#pragma once
// What the combat and civilian behaviours ask of the folders above the AI (multiplayer modes,
// activities, audio, the interface): one table, whose defaults are the neutral answers of a
// single-player game with nothing of theirs running; the game installs the owners' answers.
// The activities' claim test is activity_services' activity_any_claims.

#include "base/vector.h"
#include "world/object_handle.h"

class npc;
class object;

// The raid activities `activity_is_current` is asked about.
enum behaviour_activity : int { ACTIVITY_RAID_OFFENSIVE = 0, ACTIVITY_RAID_DEFENSIVE = 1 };
#include <cstdint>

struct behaviour_hooks {
  // Takes the NPC out of the player's ally squad when it is in it (default: nothing to leave).
  void (*npc_leave_player_squad)(npc* n);
};
behaviour_hooks& behaviour_hooks_get();
void behaviour_hooks_reset();
