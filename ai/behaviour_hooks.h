#pragma once
// What the combat and civilian behaviours ask of the folders above the AI (multiplayer modes,
// activities, audio, the interface): one table, whose defaults are the neutral answers of a
// single-player game with nothing of theirs running; the game installs the owners' answers.
// The activities' claim test is activity_services' activity_any_claims.

#include "base/vector.h"
#include "services/activity_services.h"
#include "world/object_handle.h"

class npc;
class object;

// The raid activities `activity_is_current` is asked about.
enum behaviour_activity : int { ACTIVITY_RAID_OFFENSIVE = 0, ACTIVITY_RAID_DEFENSIVE = 1 };
#include <cstdint>

struct behaviour_hooks {
  // ---- multiplayer modes ----
  // A multiplayer game whose current mode has teams (default: not one).
  bool (*multi_mode_is_team_mode)();
  // Takes the NPC out of the player's ally squad when it is in it (default: nothing to leave).
  void (*npc_leave_player_squad)(npc* n);
  // ---- audio ----
  // Queues a radio line by name spoken by the character (default: nothing is heard).
  void (*radio_line_from_character)(const char* line, object_handle speaker, int priority);
  // ---- audio ----
  // A voice line drawn from those registered in the group, -1 none (default: none).
  int (*voice_line_group_choose)(int group);
  // Whether the public-address speaker talks (default: no).
  bool (*public_address_speaking)();
  // ---- interface ----
  // Ends the subtitle of the speaker's voice line (default: none is shown).
  void (*hud_message_end)(uint32_t speaker);
};
behaviour_hooks& behaviour_hooks_get();
void behaviour_hooks_reset();
