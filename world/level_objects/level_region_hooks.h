#pragma once
// What trigger regions, safehouses and upgrade nodes ask of the layers above the world: the humans
// they test and kill, the explosion queue, the AI's pursuit and knowledge of the player, the
// spawn nodes they switch (the defaults are the spawn nodes' own code), and the interface (HUD messages, tool tips,
// map icons, the fog of war, localised text, the team-mode query). Each default is the neutral answer
// of a subsystem that has not filled the slot; the interface's defaults record what they were asked
// (region_hook_record) so tests and the demo can read it.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

struct explosion_info;

// What the regions read of a human.
struct region_human {
  vector3 position;
  vector3 previous_position;  // where it stood in the previous frame
  bool alive = false;
  bool npc = false;
  bool player = false;
  int32_t team = -1;
  object_handle vehicle = OBJECT_HANDLE_NONE;  // the vehicle it rides, or none
  bool protected_from_kill_regions = false;
};

struct level_region_hooks {
  // ---- characters ----
  // The human's fields; false when the handle names no human.
  bool (*human_view)(object_handle human, region_human* out);
  // A kill region's death: the killed-by-region flag, the lost state flag and lethal damage from
  // the weapon (-1 none) with no attacker.
  void (*human_kill)(object_handle human, int32_t weapon);
  // Wrecks the vehicle a human rides (the party mode's kill).
  void (*vehicle_wreck)(object_handle vehicle);
  // Gives the npc the flag that makes it give up its pursuit; false when its flag for pursuers
  // that ignore safehouses keeps it on.
  bool (*npc_give_up_pursuit)(object_handle npc);
  // The npc's awareness forgets the object.
  void (*ai_forget)(object_handle npc, object_handle target);
  // ---- effects and weapons ----
  // Queues an explosion of the row at the point with the weapon (-1 none); false when not queued.
  bool (*explosion_queue)(const explosion_info* row, const vector3& at, int32_t weapon);
  // The weapon table's row of a name, -1 when none.
  int32_t (*weapon_index)(const char* name);
  // ---- spawn nodes ----
  // Switches a low-tag spawn node (type 25 or 29) off or on with its safehouse disable bit.
  void (*spawn_node_switch)(object_handle node, bool off);
  // Spawns the vehicle of a vehicle spawn node, or keeps it (safehouse respawns).
  void (*vehicle_node_respawn)(object_handle node);
  // ---- the population ----
  // The index of the ambient behaviour list of a name, -1 when none.
  int32_t (*ambient_behavior_find)(const char* name);
};
level_region_hooks& level_region_hooks_get();
void level_region_hooks_reset();

// What the defaults were asked (cleared by level_region_hooks_reset).
struct region_hook_record {
  int kills = 0;
  object_handle last_killed = OBJECT_HANDLE_NONE;
  int explosions = 0;
  vector3 last_explosion;
  int gave_up = 0;
  int forgets = 0;
  int hud_messages = 0;
  int hud_hidden = 0;
  char last_hud_text[64] = "";
  int tool_tips = 0;
  int map_icons = 0;  // icons now shown
  int map_icons_added = 0;
  bool fog_lifted = false;  // what the fog default answers
};
region_hook_record& region_hook_record_get();

// Makes this file's recording stand-ins the defaults of the interface slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void level_region_hooks_stand_ins(bool reset);
