#pragma once
// Local avoidance: a walking human bends its move target around the objects and navpoints just
// ahead of it. Every obstacle gets a simple shape (an oriented box and a radius); the obstacles
// in a look-ahead box become contact groups (boxes that nearly touch merge, each group with a
// horizontal bounding circle); each group pushes the target sideways, harder the closer and
// faster, and one that already touches blocks the move. The group holding the local player grows
// to the walls beside the player so nobody squeezes between them. A move blocked for long makes
// the human step back. Also the per-frame navigation update (obstacle pass, group pass and the
// walls around the local player) and three small helpers shared with other code.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
class physkit_game_filter;

// An oriented box: full sizes, centre and orientation.
struct obstacle_shape {
  vector3 size;
  vector3 centre;
  matrix33 orientation;
};

constexpr int NAV_CONTACT_ITEMS_MAX = 8;
constexpr int NAV_CONTACT_GROUPS_MAX = 8;
constexpr int NAV_AVOID_CONTACTS_MAX = 2 * NAV_CONTACT_GROUPS_MAX;

struct nav_contact_item {
  object* obj = nullptr;
  obstacle_shape shape;
};

struct nav_contact_group {
  int32_t count = 0;
  nav_contact_item items[NAV_CONTACT_ITEMS_MAX];
  vector3 circle_centre;  // its y is the avoiding human's height
  float circle_radius = 0.0f;
};

// One group's effect on the move: kind 1 for objects, 2 for navpoints.
struct nav_avoid_contact {
  int32_t kind = 0;
  vector3 push;
  bool blocked = false;
};

// Sizes and limits.
constexpr float NAV_CONTACT_MERGE_GROWTH = 1.0f;
constexpr float NAV_CONTACT_HUMAN_RADIUS = 0.5f;
constexpr float NAV_CONTACT_FAR_GAP = 10.0f;
constexpr float NAV_CONTACT_PUSH_MAX = 1000.0f;
constexpr float NAV_CONTACT_EDGE_REACH = 1.0f;
constexpr float NAV_CONTACT_TARGET_NEAR = 0.5f;
constexpr float NAV_CONTACT_AT_TARGET_SQUARED = 0.3f;
constexpr float NAV_MOVER_DIAGONAL_SQUARED_MAX = 36.0f;
constexpr float NAV_PLAYER_WALL_RADIUS = 1.0f;
constexpr float NAV_AVOID_HALF_WIDTH = 2.5f;
constexpr float NAV_AVOID_HEIGHT = 1.9f;
constexpr float NAV_AVOID_NAVPOINT_HALF_HEIGHT = 2.0f;
constexpr int32_t NAV_REQUERY_MIN_MS = 200;
constexpr int32_t NAV_REQUERY_MAX_MS = 1500;
constexpr float NAV_REQUERY_SPREAD_MIN = 1000.0f;
constexpr float NAV_REQUERY_SPREAD_MAX = 1500.0f;
constexpr int32_t NAV_BACKOFF_MIN_MS = 6250;
constexpr int32_t NAV_BACKOFF_MAX_MS = 7750;
constexpr float NAV_BORDER_REFLECT_RADIUS = 0.1f;
constexpr int NAV_AVOID_PROJECTILE_FACTS = 6;
constexpr uint32_t NAV_CONTACT_MOVER_FILTER = 7;          // layer 7, system group 0
constexpr uint32_t NAV_CONTACT_SKIPPED_MOVER = 0x6002Cu;  // layer 44, system group 6
// The cube of a projectile's obstacle box is its radius times this (2 / sqrt(3)).
constexpr float NAV_PROJECTILE_CUBE = 1.1547005f;
// Posture whose obstacle box lies flat (a human on the ground).
constexpr int32_t NAV_HUMAN_LYING_POSTURE = 2;

// ---- the helpers ----
// The physics world's group filter test: a shared non-zero system group never collides, else the
// layer matrix decides (everything collides without a filter).
bool collision_filter_pair_enabled(uint32_t a, uint32_t b, const physkit_game_filter* filter);
// The object's attachment is set or its parent handle names something.
bool object_is_attached(const object* obj);
// Whether two oriented boxes (full sizes) overlap.
bool obstacle_shapes_overlap(const vector3& size_a, const vector3& centre_a, const matrix33& orientation_a,
                             const vector3& size_b, const vector3& centre_b, const matrix33& orientation_b);

// ---- obstacle shapes ----
bool object_obstacle_box(object* obj, obstacle_shape* out);
float object_obstacle_radius(object* obj, const obstacle_shape& shape);
// The radius of a projectile's obstacle by its projectile kind (3: size - 1, 4: the global value,
// 14: other size - 2, others 0).
float item_obstacle_radius_of(int32_t kind, float size, float other_size);
float item_obstacle_radius(object* item);

// ---- filters ----
bool avoid_object_filter(object* obj, int32_t ignored, void* avoiding_human);
bool avoid_navpoint_filter(object* obj, int32_t ignored, void* user);
// Whether a projectile of this kind counts as an obstacle: kind 3 only while attached to an
// object that is neither a human nor a vehicle (a parent type of -1: none), 4 and 14 always.
bool projectile_kind_is_obstacle(int32_t kind, bool attached, int parent_type);
void npc_obstacles_add_projectiles(human* h);

// ---- contacts ----
bool nav_contact_skip_test(object* obj, human* h, const vector3& target, const vector3& start,
                           const obstacle_shape& shape);
void sphere_enclose_sphere(vector3* c, float* r, const vector3& d, float s);
void nav_contact_group_circle(nav_contact_group* group, const human* h);
// Merges groups whose boxes, grown by 1.0, overlap (zvk movers and navpoints start no merge) and
// gives each its circle; the new group count.
int nav_contact_groups_merge(nav_contact_group* groups, int count, const human* h);
int nav_obstacle_contacts_build(int handle_count, const object_handle* handles, nav_contact_group* groups, human* h,
                                const vector3& start, const vector3& target);
bool nav_contact_group_extend_to_edge(nav_contact_group* group, const nav_wall_edge& edge);
void nav_contact_groups_extend_to_walls(nav_contact_group* groups, int count);
bool nav_contact_push(const vector3& start, const vector3& direction, const human* h, const nav_contact_group& group,
                      vector3* push);

// ---- the player's walls and the frame update ----
// The cached cell is the frame update's remembered cell (nav_frame_remembered_cell), which the
// navigation reset clears at a game's start.
struct nav_player_walls {
  vector3 mesh_point;
  nav_wall_edge edges[NAV_BORDER_EDGES_MAX];
  int32_t count = 0;
};
nav_player_walls& nav_player_wall_list();
// The walls around a position (the local player's): refilled when a cell is found, else kept.
void nav_player_walls_update(const vector3& position);
void nav_frame_update();

// ---- the avoidance ----
// The re-query time for a speed and a random spread of 1000..1500: spread / speed, in 200..1500.
int32_t nav_avoid_requery_ms(float speed, float spread);
// Bends the desired target around obstacles; the corrected target and the contacts (at most
// NAV_AVOID_CONTACTS_MAX) with their count.
vector3 human_avoid_obstacles(human* h, const vector3& desired, bool start_on_mesh, int* contact_count,
                              nav_avoid_contact* contacts);
// The path follower's steering hook.
vector3 nav_human_steer(human* h, const vector3& goal, bool replanned);
