#pragma once
// Where and when activities appear: the ambient spawner that places an activity at its node
// nearest the player (by district, alert and the spawner's holds), the direct start of the
// activity a node offers, and the follower squad of Korrid fighters that comes to a player who
// has been sprinting a long while in a calm world.

#include <cstdint>

#include "activities/activity_types.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;
struct activity_data;
struct district_activity_list;

// The mission whose camp defense holds the ambient activities back until every district is free.
constexpr const char* ACTIVITY_CAMP_DEFENSE_MISSION = "Save the Korrid Camp";

constexpr int32_t ACTIVITY_HOLD_MISSION_MIN_MS = 60000;
constexpr int32_t ACTIVITY_HOLD_MISSION_MAX_MS = 90000;
constexpr int32_t ACTIVITY_HOLD_SAFEHOUSE_MIN_MS = 30000;
constexpr int32_t ACTIVITY_HOLD_SAFEHOUSE_MAX_MS = 60000;
constexpr int32_t ACTIVITY_HINT_MS = 5000;
constexpr int ACTIVITY_CANDIDATES_MAX = ACTIVITY_TYPE_COUNT;

// What the spawner asks of the rest of the game; the defaults are the game's own answers.
struct activity_spawn_sources {
  // The local player's position; false without a local player.
  bool (*player_position)(vector3* out);
  bool (*player_at_safehouse)();
  bool (*in_restricted_area)(const vector3& position);
  // The activity list of a district, and the activity data of a node; null when none.
  const district_activity_list* (*district_list)(uint32_t district);
  const activity_data* (*node_data)(object* node);
};
activity_spawn_sources& activity_spawn_sources_get();
void activity_spawn_sources_reset();

// The mission "Save the Korrid Camp" exists, is active (unlocked and not done), and the world's
// activity override is off.
bool mission_camp_defense_active();
// The district's control fraction (VIZ control over its maximum); `limited` keeps it in 0..1.
float activity_control_fraction(uint32_t district, bool limited);
// The open activities of the district's list (counted for the modal cooldown): not done, offered
// at the district's control, modal and either current or clear of the exclusive group.
int32_t activity_open_count(uint32_t district);

// One attempt of the ambient spawner (the manager calls it every 4 to 6 s).
void ambient_activity_spawn();
// Starts the activity the node offers, by the node's object type. With `checkpoint` (unless the
// type's start ended the call) the player leaves his vehicle, the node becomes pending and a
// checkpoint is taken at a spawn point of the node. False when nothing was started.
bool activity_start_at_node(object* node, bool checkpoint);

// The world's nodes of the object type that offers the activity type (the raid node for both
// raids), within the district (any district for DISTRICT_NONE) and available to be offered, in the
// world's order.
struct activity_node_list;
void activity_collect_type_nodes(int type, activity_node_list* list, uint32_t district);

// A type's own start from its node; the types not built yet have none (the start answers false).
using activity_node_start = bool (*)(object* node);
void activity_node_start_set(int type, activity_node_start start);

// ---- the follower squad ----
constexpr int32_t KORRID_SQUAD_POLL_MIN_MS = 1000;
constexpr int32_t KORRID_SQUAD_POLL_MAX_MS = 2000;
constexpr int32_t KORRID_SQUAD_SPRINT_MS = 10000;
constexpr int32_t KORRID_SQUAD_COOLDOWN_MS = 60000;
constexpr float KORRID_SQUAD_MORALE = 0.3f;
constexpr float KORRID_SQUAD_BEHIND = 60.0f;
constexpr float KORRID_SQUAD_EXCLUSION = 50.0f;
constexpr float KORRID_SQUAD_CELL_RADIUS = 30.0f;
constexpr int KORRID_SQUAD_CELL_TRIES = 128;
constexpr int32_t KORRID_SQUAD_FOLLOW_ORDERS = 17;
constexpr const char* KORRID_SQUAD_DEFINITION = "korid_squad_1";

// The player as the squad's check sees him.
struct korrid_player_view {
  vector3 position;
  vector3 facing;
  bool sprinting = false;
  bool on_foot = true;
  bool at_safehouse = false;
};

struct korrid_squad_sources {
  bool (*player)(korrid_player_view* out);
  bool (*in_restricted_area)(const vector3& position);
  // The nearest object of the world's reinforcement exclusion list, squared; a large number when
  // the list is empty.
  float (*exclusion_distance_squared)(const vector3& position);
  // A free (not excluded) navigation cell near the player exists.
  bool (*free_cell_near)(const vector3& position);
  // The spot of the squad: the free cell within 30 m nearest the point; false when none.
  bool (*spot_near)(const vector3& point, vector3* out);
  // Spawns the squad at the spot, facing the direction, on the player's team following him; its
  // handle, none when it could not be made (its spawn record released).
  object_handle (*spawn)(const vector3& at, const vector3& facing);
  bool (*squad_exists)(object_handle squad);
};
korrid_squad_sources& korrid_squad_sources_get();
void korrid_squad_sources_reset();

struct korrid_squad_state {
  object_handle squad = OBJECT_HANDLE_NONE;
  timestamp cooldown;
  timestamp sprint;  // restarted while the player does not sprint
  timestamp poll;
  int32_t spawned = 0;
};
korrid_squad_state& korrid_squad_state_get();
void korrid_squad_reset();
// Once a frame from the alert's pass.
void activity_korrid_squad_update();
