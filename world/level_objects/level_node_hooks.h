#pragma once
// What action, cover and guard nodes ask of the layers above the world: animation and effect
// names, the humans that use nodes, the terrain, the navigation mesh, the AI's guard claims, the
// hotspots and props that mark nodes, and script events. Each default is the neutral answer (an
// unknown name, no user, no terrain, no mesh point, nothing made).

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;

// What a node asks of the human that may use it.
struct node_human_info {
  int32_t team = -1;
  bool player = false;
  bool female = false;
  bool alive = false;
  bool npc = false;
  int32_t ambient_action_type = -1;  // index into the ambient action list, -1 none
  bool in_cover = false;             // in its cover state
  int32_t locomotion_state = 0;
  object_handle cover_node = OBJECT_HANDLE_NONE;  // the cover node it uses
  float weapon_range = -1.0f;                     // range of its usable weapon, -1 none
};

struct level_node_hooks {
  // Ids of an animation state, action and trigger by name; false when the name is unknown.
  bool (*anim_state_id)(const char* name, int32_t* out);
  bool (*anim_action_id)(const char* name, int32_t* out);
  bool (*anim_trigger_id)(const char* name, int32_t* out);
  // The effect table's row of a name, -1 when unknown.
  int32_t (*effect_row)(const char* name);
  // The living human that has the node in its claimed chain or as its current node.
  object_handle (*action_node_user)(object_handle node);
  // The human gives up its claimed chain (its first node is `node`).
  void (*human_release_action_node)(object_handle human, object_handle node);
  // What a node reads of a human; false when the handle names none.
  bool (*human_info)(object_handle human, node_human_info* out);
  // The first human other than `except` that uses the cover node or stands within the squared
  // distance of it; none when there is none.
  object_handle (*cover_node_other_user)(object_handle node, object_handle except, float limit_squared);
  // Every human that uses the cover node leaves its cover.
  void (*cover_node_users_leave)(object_handle node);
  // Terrain height under a point; false when no terrain is there.
  bool (*terrain_height)(const vector3& at, float* out);
  // The closest point of the walkable mesh within the radius and its cell; false when none.
  bool (*nav_closest_point)(const vector3& point, float radius, vector3* out, int64_t* out_cell);
  // The navigation layer forgets a node that streams out.
  void (*nav_object_remove)(object* node);
  // The AI claims a guard node for an NPC; whether the NPC may guard at a point (the ground its
  // squad defends).
  void (*ai_claim_guard_node)(object_handle npc, object* node);
  bool (*ai_guard_spot_allowed)(object_handle npc, const vector3& point);
  // Another living NPC not hostile to `npc` stands within the squared distance of the point.
  bool (*npc_other_near)(object_handle npc, const vector3& point, float limit_squared);
  // A hotspot effect at a transform (its object handle, -1 none) and its stop.
  object_handle (*hotspot_effect_start)(int32_t effect_row, const vector3& position, const matrix33& orientation);
  void (*hotspot_effect_stop)(object_handle effect);
  // An ambient prop of a type at a transform (its item handle, -1 none).
  object_handle (*ambient_prop_create)(const char* prop_type, const vector3& position, const matrix33& orientation);
  // Script event `event` with the node, the human and a value.
  void (*script_event)(int event, object_handle node, object_handle human, int value);
};
level_node_hooks& level_node_hooks_get();
void level_node_hooks_reset();
