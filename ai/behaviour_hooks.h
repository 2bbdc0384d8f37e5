#pragma once
// What the combat and civilian behaviours ask of the folders above the AI (multiplayer modes,
// activities, audio, the interface): one table, whose defaults are the neutral answers of a
// single-player game with nothing of theirs running; the game installs the owners' answers.
// The activities' claim test is ai_activity_services' activity_any_claims.

#include "base/vector.h"

class npc;

// The raid activities `activity_is_current` is asked about.
enum behaviour_activity : int { ACTIVITY_RAID_OFFENSIVE = 0, ACTIVITY_RAID_DEFENSIVE = 1 };

struct behaviour_hooks {
  // ---- multiplayer modes ----
  // A multiplayer game whose current mode has teams (default: not one).
  bool (*multi_mode_is_team_mode)();
  // ---- activities ----
  // MINIMAL: the activities are not built: no raid is current, nobody defends one and it has no
  // object (a test installs its own).
  bool (*activity_is_current)(int activity);
  bool (*raid_npc_is_defender)(const npc* n);
  bool (*raid_get_object_position)(vector3* out);
};
behaviour_hooks& behaviour_hooks_get();
void behaviour_hooks_reset();
