#pragma once
// The shared questions the goals, the behaviours, the awareness and the reactions ask about a
// non-player character and the world: ground on the navigation mesh, a target building in reach,
// building facts, vision ranges, points in view, what it knows about the player, whether it may
// engage a person, melee reach, where it stands for path finding, the navpoint graph, heavy
// vehicles, the player's line of fire, objects in a sphere, and a few operations on its facts.
// (The clear line, the target test, the forget operations and the engagement check are declared
// with the awareness's other questions in ai/perception/awareness_checks.h.)

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
class player;
struct ai_awareness;
struct ai_awareness_entry;
struct ai_track_sample;
struct nav_cell;
struct npc_ai_info;
struct weapon_info;

constexpr float AI_GROUND_TOLERANCE = 1.25f;
// AI_BUILDING_FEET_SLACK, the feet slack of a building, is ai/perception/perception.h's.
// The foot cell flag of ground no character stands on (no navmesh ground, no perimeter point).
constexpr uint8_t AI_CELL_NOT_STANDING = 0x8;
constexpr float AI_MELEE_NEAR_SQ = 1.44f;
constexpr int AI_COLLECT_LIST_MAX = 100;

// ---- ground, buildings and vision ----
bool ai_object_on_navmesh_ground(object* obj, float tolerance, nav_cell** out_cell);
bool ai_target_mover_in_reach(object* obj, const ai_awareness* a, float range, float tolerance, object** out_mover);
bool ai_building_fact_matches(object* obj, const ai_awareness* a, bool strict);
object* ai_first_stressed_building(const ai_awareness* a);
float building_threat_value(object* mover);
// A first contact, or an "enemy exists" fact and the human's aim point (where it is believed to
// stand) within the view cone.
bool ai_perceives_enemy(ai_awareness* a, human* h);
float ai_vision_range(const ai_awareness* a, const object* subject);
float ai_vision_range_for(const ai_awareness* a, const human* h);
bool ai_point_in_view(const ai_awareness* a, const vector3& point);
bool ai_unfriendly_in_sight(const ai_awareness* a, object_handle handle);

// ---- the player and the alert ----
void ai_count_friendly_corpses(npc_ai_info* info);
void note_shot_at(ai_awareness* a, const weapon_info* weapon, human* shooter);
void say_player_weapon_use(ai_awareness* a, int weapon_class);
void say_player_jetpack_use(ai_awareness* a);
bool ai_has_player_first_contact(const npc_ai_info* info);
bool ai_knows_player_enemy(const npc_ai_info* info);
// Stores the player-ignored switch; switched on, every living NPC forgets the player.
void ai_set_player_ignored(bool ignored);

// ---- vehicles, turrets and the player's aim ----
bool vehicle_is_heavy(object* vehicle);
bool human_rides_heavy_vehicle(const human* h);
bool ai_point_near_ally_turret_aim(const npc_ai_info* info, const vector3& point);
bool ai_in_player_line_of_fire(const ai_awareness* a);

// ---- navigation ----
struct ai_nav_position {
  nav_cell* cell = nullptr;
  object_handle navpoint = OBJECT_HANDLE_NONE;
  vector3 position;
  float distance_sq = 0.0f;
};
bool ai_find_nav_position(npc* n, ai_nav_position* out);
bool navpoint_graph_reachable(object_handle from, object_handle to, object* obj, const vector3& point);
bool ai_melee_reach(const ai_awareness* a, human* target, float range, float height_limit);
// The navigation queries ai_melee_reach made since start-up (probes and navpoint searches).
int ai_melee_nav_queries();

// ---- world queries ----
// Fills the filter callback's answer for a candidate (object, -1, user value).
using ai_collect_filter = bool (*)(object* obj, int32_t unused, void* user);
int ai_collect_objects_in_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                                 ai_collect_filter filter, void* user);
// The same, answering objects (the ambient weather's and the utility weapons' form).
int ai_collect_objects_in_sphere_objects(const vector3& centre, float radius, object** out, int capacity);
// How the last collection ran: by the list scan or by the physics query.
bool ai_collect_used_physics();

// ---- track, pair ring and iterators ----
const ai_track_sample* ai_track_current(const ai_awareness* a);
const ai_track_sample* ai_track_back(const ai_awareness* a, int k);
struct ai_pair_ring {
  int32_t slots[2] = {0, 0};
  int32_t count = 0;
  int32_t newest = -1;
};
int pair_ring_push(ai_pair_ring* ring, int32_t value);
struct ai_fact_iter {
  const ai_awareness* awareness = nullptr;
  ai_awareness_entry* current = nullptr;
  object* current_object = nullptr;
};
void ai_building_iter_begin(ai_fact_iter* it, const ai_awareness* a);
void ai_building_iter_next(ai_fact_iter* it);
void ai_iter_skip_to_object(ai_fact_iter* it);
void ai_iter_skip_to_building(ai_fact_iter* it);
void ai_iter_skip_to_player(ai_fact_iter* it);
object* object_as_player(object* obj);
vector3 vector3_divided_by(const vector3& v, float s);
