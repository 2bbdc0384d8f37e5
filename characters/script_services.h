#pragma once
// Every question the characters ask of the mission scripts: their events and whether a mission
// runs, what it allows and how the player starts one. The game installs the mission scripts'
// answers in one place; the defaults are those of a world without missions (no mission runs,
// events go nowhere, combat damage stays on).

#include <cstdint>

#include "world/object_handle.h"

class object;
struct inventory_entry;

struct character_script_services {
  // Raises a mission-script event with up to two handles.
  void (*script_raise_event)(int event, uint32_t handle_a, uint32_t handle_b);
  // MINIMAL: script event 5 with a restocked weapon's row, and event 31 with a character that
  // joined the player's squad, go nowhere.
  void (*script_event_5)(const inventory_entry* e);
  void (*script_event_joined)(object_handle member);
  // MINIMAL: no mission runs, none with an activity, none is blocked by the alert; the running
  // mission's flags are 0 and it keeps the non-player characters' combat damage on.
  bool (*mission_running)();
  bool (*mission_or_activity_running)();
  bool (*missions_blocked)();
  int32_t (*current_mission_flags)();
  bool (*npc_combat_damage_enabled)();
  // MINIMAL: the mission runtime is not built: starting a mission at its start node does nothing.
  void (*mission_start)(object* marker);
  // MINIMAL: whether the mission of a district has become available (and announced); none has.
  bool (*district_mission_available)(const char* district);
};
character_script_services& character_script_services_get();
void character_script_services_reset();
