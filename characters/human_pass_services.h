#pragma once
// The services the per-frame human update and the damage ask of the effects, the weapons, the
// player's squads and the difficulty settings (installed by game/), apart from the passes so that
// the damage reaches them without the passes.

#include "world/object_handle.h"

class human;

// What the per-frame update asks of the effects, the weapons, the player's squads and the
// difficulty settings. The front end, the vehicles, the multiplayer game and the mission scripts
// answer through their services tables.
struct human_pass_services {
  // Effects on objects: the row index of a name (-1 none), creation on an object at a tag (-1 the
  // object's own transform), and a stop.
  int (*effect_find_index)(const char* name);
  object_handle (*effect_create_on_object)(object_handle host, int row, int tag);
  void (*effect_stop)(object_handle effect);
  // The inventory's weapons that ask to follow their owner are moved to it: no weapon asks, so
  // nothing is moved.
  void (*items_follow_owner)(human* h);
  // Whether the non-player character belongs to a squad a player owns.
  bool (*npc_in_player_squad)(const human* h);
  // The regeneration delay factor of the current difficulty (the difficulty table's own value).
  float (*difficulty_regen_delay_factor)();
};
human_pass_services& human_pass_services_get();
void human_pass_services_reset();
