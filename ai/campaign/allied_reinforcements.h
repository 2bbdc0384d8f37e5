#pragma once
// The allied fighters' help: when the VIZ hunts the player hard (above yellow) while he fights on
// foot with at least two VIZ-side characters within 80 m, and the district backs the fighters
// enough, one allied squad comes by road from 150..250 m away and defends him. A HUD message
// announces it once it is within 60 m; at green it is let go and no new help comes until its
// entry's respawn delay has passed. On the vururedo side the support is the weakness of the
// VIZ's control instead of the civilians' morale. Runs inside the reinforcement update.

#include <cstdint>

#include "ai/campaign/reinforcement_tables.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object_squad;

constexpr float ALLIED_SPAWN_MIN_SQUARED = 22500.0f;  // 150 m
constexpr float ALLIED_SPAWN_MAX_SQUARED = 62500.0f;  // 250 m
constexpr float ALLIED_VIZ_NEAR_SQUARED = 6400.0f;    // 80 m
constexpr float ALLIED_MESSAGE_SQUARED = 3600.0f;     // 60 m
constexpr int ALLIED_VIZ_NEEDED = 2;
constexpr uint32_t ALLIED_SPAWN_FLAG = 0x10;
constexpr int32_t ALLIED_ORDERS_DEFEND = 1;
constexpr int ALLIED_VURUREDO_TEAM = 3;
constexpr const char* ALLIED_MESSAGE = "HM_KORRID_REINFORCEMENTS";
constexpr const char* ALLIED_MESSAGE_PACKAGE = "HM_MAURADER_REINFORCEMENTS";

struct allied_reinforcement_state {
  korrid_reinforcement_ref entry;  // the entry of the squad that came, kept by reference
  int32_t respawn_delay = 0;       // that entry's delay, kept in case a reload drops the entry
  object_handle squad = OBJECT_HANDLE_NONE;
  timestamp cooldown;
  bool message_shown = false;
  // The exit line's accounting since the world load.
  int32_t sent = 0;
  int32_t released = 0;
  int32_t messages = 0;
};

// What the help asks of the rest of the game; the defaults use the game's own answers.
struct allied_reinforcement_sources {
  // The activities' refusal of the help (the game installs the framework's; the default: none
  // refuses it).
  bool (*activities_allow)();
  // The number of the package whose content is in play, -1 for the base game.
  int (*active_package)();
  float (*morale_fraction)();
  // The VIZ control and its maximum of the player's district; false without a district.
  bool (*district_viz_control)(float* control, float* maximum);
};
allied_reinforcement_sources& allied_reinforcement_sources_get();
void allied_reinforcement_sources_reset();

// The turn of the reinforcement update: the update while the squad exists, else the check.
void korrid_reinforcements_run(int32_t alert_level);
// The spawn check, when no squad is out.
void korrid_reinforcement_check(int32_t alert_level);
// The upkeep of the squad that came.
void korrid_reinforcement_update(object_squad* squad, int32_t alert_level);
// The support the allied fighters have, 0..1.
float korrid_support_level();
// Characters of a team 0..3 that looks on the VIZ as allied, alive and within 80 m of the player.
int32_t viz_allies_near_player();

// World load: the record emptied, the cooldown now, the switch cleared.
void korrid_reinforcements_reset();
// The script switch "disable_korrid_reinforcement" (also set at a mission's start, cleared at its end).
void korrid_reinforcements_set_disabled(bool disabled);
bool korrid_reinforcements_disabled();
const allied_reinforcement_state& korrid_reinforcement_state();
