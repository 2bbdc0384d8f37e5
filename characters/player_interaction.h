#pragma once
// The player's interaction slot: several times a second the surroundings are searched for the best
// thing to interact with (an item or weapon, an ammo box, a mission marker, a safehouse, an
// activity, a vehicle, a turret, an action node); the slot keeps it for the HUD's prompt and the
// context button runs its action. An action answers whether it can be done with `execute` false
// and does it with `execute` true.

#include <cstdint>

#include "base/vector.h"
#include "characters/player_interaction_state.h"
#include "world/object_handle.h"

class object;
class ladder;
class player;

constexpr int32_t INTERACTION_SEARCH_MS = 100;
constexpr float INTERACTION_VEHICLE_SCORE = 0.01f;
constexpr float INTERACTION_MISSION_RANGE = 3.0f;
constexpr float INTERACTION_SAFEHOUSE_RANGE = 1.0f;
constexpr float INTERACTION_NODE_RANGE = 15.0f;

// What the finders and actions ask of the turrets and the controls. The game installs them; the
// defaults offer nothing and refuse. The activities, vehicles, missions, safehouse screen and HUD
// answer through their services tables.
struct player_interaction_hooks {
  // The turrets: the nearest usable turret for the player (none), and mounting it.
  object_handle (*turret_near)(player* p);
  bool (*turret_mount)(player* p, object_handle turret, bool execute);
  // The weapon-menu control is held.
  bool (*weapon_menu_held)(const player* p);
};
player_interaction_hooks& player_interaction_hooks_get();
void player_interaction_hooks_reset();

// The slot emptied (score and distance -1, no action).
void interaction_slot_clear(interaction_candidate* slot);
bool interaction_is_allowed(const player* p, const interaction_candidate& candidate);
bool interaction_is_better(const player* p, const interaction_candidate& candidate);
constexpr float LADDER_FIND_AHEAD = 0.06f;
constexpr float LADDER_FIND_RADIUS = 0.1f;
constexpr float LADDER_FIND_SPEED = 1.0f;
constexpr float LADDER_FIND_BLOCK_RADIUS = 0.5f;
constexpr float LADDER_FIND_FACING = 0.70710677f;  // 45 degrees between the way to it and the facing
constexpr float LADDER_FIND_AXIS = 0.8660254f;     // 30 degrees between its axis and the facing
constexpr float LADDER_FIND_TOP_REACH = 1.9f;

// The per-frame search and re-validation of the slot.
void player_update_interaction(player* p);
// The context button: runs the slot's action: -1 when none is pending (or it is not allowed), else
// 1 when it acted and 0 when it refused.
int player_interaction_execute(player* p);
// The finders (each fills `out` and answers whether it found something).
bool player_find_item(player* p, interaction_candidate* out);
bool player_find_mission_start(player* p, interaction_candidate* out);
bool player_find_safehouse(player* p, interaction_candidate* out);
bool player_find_vehicle(player* p, interaction_candidate* out);
bool player_find_turret(player* p, interaction_candidate* out);
bool player_find_action_node(player* p, interaction_candidate* out);
// The usable ladder ahead of a player moving into it (null none): enabled, facing the player, not
// blocked by a standing character, and within reach of its top when the player comes from behind.
ladder* player_find_ladder(player* p);
// Running into a free ladder starts the climb at once (no prompt); whether it started.
bool player_climb_ladder_check(player* p);
// The actions of the slot.
bool player_pickup_weapon(player* p, bool execute);
bool player_start_mission(player* p, bool execute);
bool player_enter_safehouse(player* p, bool execute);
bool player_enter_vehicle(player* p, bool execute);
bool player_push_vehicle(player* p, bool execute);
bool player_mount_turret(player* p, bool execute);
// The facing score of a point: the cosine between the flat forward and the flat direction to it.
float interaction_facing(const vector3& forward, const vector3& from, const vector3& to);
