/*
 * Turns the cover spots of a vehicle's cover entry into cover node objects and keeps
 * v->cover_nodes in order. A spot is moved from vehicle space onto the terrain, its capsule is
 * tested for obstacles, and then the node is created with the vehicle's handle. Both tests go
 * through g_queries, which can be replaced and reset. The two frame marks are just recorded here:
 * nothing in these functions refuses a second creation or check, so the caller has to clear the
 * marks when the pass begins and ask them before calling.
 */
#include "vehicles/vehicle_cover_nodes.h"

#include <cmath>

#include "base/hook_table.h"
#include "physics/queries.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/node_geometry.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint8_t OBJECT_TYPE_ITEM = 1;
constexpr collision_filter_info SPOT_FILTER_INFO = 19;
constexpr int SPOT_QUERY_MAX = 16;
constexpr float SAME_SPOT_SQ = 1.0f;
// The capsule that fills (-0.5, 0.1, -0.5)..(0.5, 1.9, 0.5) around the spot.
constexpr float SPOT_RADIUS = 0.5f;
constexpr float SPOT_BOTTOM = 0.1f + SPOT_RADIUS;
constexpr float SPOT_TOP = 1.9f - SPOT_RADIUS;
// A vehicle slower than this stands.

bool g_created = false;
bool g_checked = false;

bool physics_terrain(float x, float z, float* out) { return terrain_height_at(x, z, false, out, nullptr); }

bool blocks(object* o, uint32_t, void* user) { return vehicle_cover_object_blocks(o, static_cast<object*>(user)); }

bool physics_spot_blocked(const vector3& position, const object* v) {
  object_handle found[SPOT_QUERY_MAX];
  return object_query_capsule_exact(position + vector3{0.0f, SPOT_TOP, 0.0f},
                                    position + vector3{0.0f, SPOT_BOTTOM, 0.0f}, SPOT_RADIUS, SPOT_FILTER_INFO, found,
                                    SPOT_QUERY_MAX, blocks, const_cast<object*>(v)) > 0;
}

constexpr vehicle_cover_queries DEFAULT_QUERIES{physics_terrain, physics_spot_blocked};
vehicle_cover_queries g_queries = DEFAULT_QUERIES;

// The spot's world placement standing on the terrain; false over a ledge or without terrain.
bool spot_placement(const vehicle_cover_node& spot, const vehicle* v, vector3* position, matrix33* orientation) {
  const matrix33& m = v->orientation;
  const vector3& o = spot.offset;
  *position = v->position + m.right * o.x + m.up * o.y + m.forward * o.z;
  const vector3& d = spot.direction;
  *orientation = node_upright_frame(m.right * d.x + m.up * d.y + m.forward * d.z);
  float ground = 0.0f;
  if (!g_queries.terrain_height(position->x, position->z, &ground)) return false;
  // The ground may differ by 0.3 either way: a spot computed at height 10.0 is refused over ground
  // at 9.6 but lowered to 9.8 over ground at 9.8. On false the outputs are already written and
  // must not be used.
  if (std::fabs(ground - position->y) > VEHICLE_COVER_LEDGE) return false;
  position->y = ground;
  return true;
}

object_handle make_node(const vehicle_cover_node& spot, vehicle* v, const vector3& position,
                        const matrix33& orientation) {
  prop_block block;
  if (!prop_block_set_transform(&block, pk_op, position, orientation)) return OBJECT_HANDLE_NONE;
  const struct {
    const prop_key& key;
    float value;
  } angles[] = {{pk_def_angle_left, spot.def_left},
                {pk_def_angle_right, spot.def_right},
                {pk_off_angle_left, spot.off_left},
                {pk_off_angle_right, spot.off_right}};
  for (const auto& a : angles)
    if (!prop_block_set_value(&block, a.key.hash, &a.value, sizeof a.value)) return OBJECT_HANDLE_NONE;
  const uint16_t flags = spot.flags;
  if (!prop_block_set_value(&block, pk_binary_flags.hash, &flags, sizeof flags)) return OBJECT_HANDLE_NONE;
  world& w = world_main();
  object* node = object_create(&w, object_type_id("cover_node"), &block, zone_from_handle(v->handle, &w), v->handle);
  return node ? node->handle : OBJECT_HANDLE_NONE;
}

// The last node fills the gap, so the order changes: removing index 0 of A, B, C leaves C, B and
// an emptied third slot. The index must lie below the count.
void remove_node_at(vehicle* v, int index) {
  object_destroy_by_handle(v->cover_nodes[index], &world_main(), false);
  v->cover_nodes[index] = v->cover_nodes[--v->cover_node_count];
  v->cover_nodes[v->cover_node_count] = OBJECT_HANDLE_NONE;
}

int spot_count(const vehicle* v) { return v->info && v->info->cover ? v->info->cover->nodes.count : 0; }

}  // namespace

bool vehicle_cover_object_blocks(const object* o, const object* vehicle) {
  if (!o || o == vehicle) return false;
  return o->type != OBJECT_TYPE_HUMAN && o->type != OBJECT_TYPE_ITEM && o->type != OBJECT_TYPE_ZONE;
}

HOOK_TABLE_DEFINE(vehicle_cover_queries, g_queries, DEFAULT_QUERIES);

vehicle_cover_queries& vehicle_cover_queries_get() { return g_queries; }
void vehicle_cover_queries_reset() { g_queries = DEFAULT_QUERIES; }

void vehicle_cover_frame_begin() { g_created = g_checked = false; }
bool vehicle_cover_created_this_frame() { return g_created; }
bool vehicle_cover_checked_this_frame() { return g_checked; }
void vehicle_cover_mark_created() { g_created = true; }
void vehicle_cover_mark_checked() { g_checked = true; }

object_handle vehicle_cover_create_node(const vehicle_cover_node& spot, vehicle* v) {
  // The mark is set before the spot is tested, so a failed attempt also uses up the frame's
  // creation. The handle is just returned; the caller has to store it in cover_nodes for later
  // checks and destruction.
  g_created = true;
  if (!v) return OBJECT_HANDLE_NONE;
  vector3 position;
  matrix33 orientation;
  if (!spot_placement(spot, v, &position, &orientation) || g_queries.spot_blocked(position, v))
    return OBJECT_HANDLE_NONE;
  return make_node(spot, v, position, orientation);
}

void vehicle_cover_place_node(vehicle* v, const vehicle_cover_node& spot) {
  g_checked = true;
  if (!v) return;
  vector3 position;
  matrix33 orientation;
  if (!spot_placement(spot, v, &position, &orientation)) return;
  for (int i = 0; i < v->cover_node_count; ++i) {
    const object* node = object_from_handle(v->cover_nodes[i]);
    // A handle whose node is gone is skipped but still counts towards the limits below.
    if (!node) continue;
    const float dx = node->position.x - position.x, dz = node->position.z - position.z;
    if (dx * dx + dz * dz >= SAME_SPOT_SQ) continue;
    // The test uses the node's own position, not the freshly computed one. Returning straight
    // after the removal matters, since the swap has changed the array the loop walks.
    if (g_queries.spot_blocked(node->position, v)) remove_node_at(v, i);
    return;
  }
  if (v->cover_node_count < spot_count(v) && v->cover_node_count < VEHICLE_COVER_NODES) {
    if (g_queries.spot_blocked(position, v)) return;
    g_created = true;
    const object_handle made = make_node(spot, v, position, orientation);
    if (made != OBJECT_HANDLE_NONE) v->cover_nodes[v->cover_node_count++] = made;
    return;
  }
  // No node stands near this spot although the list is full, so the nodes no longer fit the
  // vehicle's pose. The wait is started and the whole set is dropped to be built anew.
  timestamp_set(v->cover_wait_time, VEHICLE_COVER_REBUILD_WAIT_MS);
  vehicle_cover_nodes_destroy(v);
}

void vehicle_cover_nodes_destroy(vehicle* v) {
  if (!v) return;
  while (v->cover_node_count > 0) remove_node_at(v, v->cover_node_count - 1);
}
