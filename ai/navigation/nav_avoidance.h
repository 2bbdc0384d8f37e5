#pragma once
// The geometry of local avoidance: a walking agent bends its move target around the objects and
// navpoints just ahead of it (the AI's human_avoidance.h). Every obstacle gets a simple shape (an
// oriented box and a radius); the obstacles in a look-ahead box become contact groups (boxes that
// nearly touch merge, each group with a horizontal bounding circle); each group pushes the target
// sideways, harder the closer and faster the agent, and one that already touches blocks the move.
// The group holding the local player grows to the walls beside the player so nobody squeezes
// between them. Also the walls around the local player and three small helpers shared with other
// code.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;
class physkit_game_filter;
struct nav_agent;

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
  float radius = 0.0f;  // the obstacle's radius (the group's circle encloses one of it per item)
};

struct nav_contact_group {
  int32_t count = 0;
  nav_contact_item items[NAV_CONTACT_ITEMS_MAX];
  vector3 circle_centre;  // its y is the avoiding agent's height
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
constexpr float NAV_CONTACT_HUMAN_RADIUS = 0.5f;  // the avoiding radius without an agent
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
constexpr uint32_t NAV_CONTACT_MOVER_FILTER = 7;          // layer 7, system group 0
constexpr uint32_t NAV_CONTACT_SKIPPED_MOVER = 0x6002Cu;  // layer 44, system group 6

// ---- the helpers ----
// The physics world's group filter test: a shared non-zero system group never collides, else the
// layer matrix decides (everything collides without a filter).
bool collision_filter_pair_enabled(uint32_t a, uint32_t b, const physkit_game_filter* filter);
// The object's attachment is set or its parent handle names something.
bool object_is_attached(const object* obj);
// Whether two oriented boxes (full sizes) overlap.
bool obstacle_shapes_overlap(const vector3& size_a, const vector3& centre_a, const matrix33& orientation_a,
                             const vector3& size_b, const vector3& centre_b, const matrix33& orientation_b);

// ---- filters ----
// The look-ahead's navpoint filter: breach floor navpoints only (everything for a null object).
bool avoid_navpoint_filter(object* obj, int32_t ignored, void* user);

// ---- contacts ----
void sphere_enclose_sphere(vector3* c, float* r, const vector3& d, float s);
// The group's circle round its items' radii, at the agent's height (0 without one).
void nav_contact_group_circle(nav_contact_group* group, const nav_agent* agent);
// Merges groups whose boxes, grown by 1.0, overlap (zvk movers and navpoints start no merge) and
// gives each its circle; the new group count.
int nav_contact_groups_merge(nav_contact_group* groups, int count, const nav_agent* agent);
bool nav_contact_group_extend_to_edge(nav_contact_group* group, const nav_wall_edge& edge);
// The group holding the player (none: nothing) grows to the player's walls.
void nav_contact_groups_extend_to_walls(nav_contact_group* groups, int count, const object* player);
// The group's push on a move along `direction` at the agent's speed (0 without one); true when
// the group already touches the agent.
bool nav_contact_push(const vector3& start, const vector3& direction, const nav_agent* agent,
                      const nav_contact_group& group, vector3* push);

// ---- the player's walls ----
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

// ---- the avoidance's timing ----
// The re-query time for a speed and a random spread of 1000..1500: spread / speed, in 200..1500.
int32_t nav_avoid_requery_ms(float speed, float spread);
