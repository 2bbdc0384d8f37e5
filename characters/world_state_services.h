#pragma once
// Every question the characters ask of the world state: the faction control of the districts, the
// alert level and the ambient props that the population hands out. The game installs the world
// state's answers in one place; the defaults are a world without a state (no district controlled
// by the map's view, full control for a human's stance, no alert, no ambient prop).

#include <cstdint>

class human;
class npc;

struct character_world_state_services {
  // The control ratio a district shows, and the control ratio of the district a human stands in.
  float (*district_viz_control_ratio)(int district);
  float (*district_control_ratio)(const human* h);
  // The alert level (0..3) and whether it stands at yellow.
  int (*alert_level_get)();
  bool (*alert_is_yellow)();
  // The stand and walk states of an ambient prop the human carries (false: none), and the ambient
  // prop a character carries put into its hand as it streams in (false: none given).
  bool (*ambient_prop_states)(const human* h, int* stand, int* walk);
  bool (*ambient_prop_attach)(npc* n);
  // Takes the carried ambient prop away (destroyed with `destroy`); nothing without one.
  void (*ambient_prop_drop)(human* h, bool destroy);
  // The variation a new human created with an ambient behaviour list gets (false: none).
  bool (*ambient_behavior_choose)(human* h, int list);
  // Gives a new character the squad loadout its spawn request named (nothing by default).
  void (*loadout_equip)(npc* n, int32_t loadout);
};
character_world_state_services& character_world_state_services_get();
void character_world_state_services_reset();
