/*
 * Sends tank squads against a set of buildings and keeps a short list of their orders.
 * tank_attack_buildings filters the buildings and calls tank_attack_spawn once per squad, which
 * picks a random target, finds a spawn point, spawns the crew and lists the orders.
 * tank_orders_update then has to run regularly: it frees orders that have no target building left
 * and rebuilds the minimap markers from those that remain. The list, the markers and the counts
 * are shared by the functions here, and tank_orders_reset empties the first two but leaves the
 * counts.
 */
#include "ai/campaign/tank_attacks.h"

#include <algorithm>

#include "ai/campaign/campaign_services.h"
#include "ai/campaign/orders_upkeep.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "base/geometry.h"
#include "base/matrix.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "services/interface_services.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_region.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_life.h"
#include "world/level_objects/squad_spawn_service.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// Entries below g_count hold orders ids and the rest hold -1; list_orders, unlist and
// tank_orders_reset keep it so.
int32_t g_listed[TANK_ORDERS_MAX] = {-1, -1, -1, -1, -1};
int g_count = 0;
object_handle g_markers[TANK_ORDERS_MAX] = {};
int g_marker_count = 0;
tank_attack_counts g_counts;

bool valid(const object* o) { return o && !(o->flags_b & OBJECT_B_NOT_VALID); }

float horizontal_distance_sq(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// Spawn regions that take a VIZ squad with vehicles, 150 to 350 m across the ground from the
// building and at least 150 m from the player; one of up to 32 at random.
bool spawn_region_point(const object* building, vector3* out) {
  const object* player = object_from_handle(local_player_handle());
  world& w = world_main();
  // Candidates are taken in list order and the search ends when the array is full, so later
  // regions have no chance of being drawn.
  const world_object_list& list = w.type_lists[SPAWN_REGION_TYPE];
  vector3 found[TANK_SPAWN_CANDIDATES];
  int n = 0;
  for (int i = 0; w.objects && i < list.count && n < TANK_SPAWN_CANDIDATES; ++i) {
    const object_spawn_region* r = spawn_region_from_object(w.objects[list.items[i]]);
    if (!valid(r) || !spawn_region_accepts(r, TEAM_VIZ, true)) continue;
    const float d = horizontal_distance_sq(r->position, building->position);
    if (d < TANK_SPAWN_MIN_SQ || d > TANK_SPAWN_MAX_SQ) continue;
    // This distance includes height, unlike the one to the building, and the test is dropped when
    // there is no valid player.
    if (valid(player) && vector3_distance_squared(r->position, player->position) < TANK_PLAYER_MIN_SQ) continue;
    found[n++] = r->position;
  }
  if (n == 0) return false;
  *out = found[n == 1 ? 0 : random_int_range(0, n - 1)];
  return true;
}

// The building's world box grown by the other buildings' boxes, then by the margin along x and z.
bbox attack_box(object* const* buildings, int count, const object* target) {
  bbox box;
  // The target's own box is the starting value, which is why the loop skips it. The entries must
  // not be null; tank_attack_buildings sees to that.
  const_cast<object*>(target)->get_world_bbox(&box.min, &box.max);
  for (int i = 0; i < count; ++i) {
    if (buildings[i] == target) continue;
    bbox other;
    buildings[i]->get_world_bbox(&other.min, &other.max);
    bbox_min_max_add_bbox(box.min, box.max, other);
  }
  box.min.x -= TANK_BOX_MARGIN;
  box.min.z -= TANK_BOX_MARGIN;
  box.max.x += TANK_BOX_MARGIN;
  box.max.z += TANK_BOX_MARGIN;
  return box;
}

bool outside_across(const bbox& box, const vector3& p) {
  // Height is ignored, and a point exactly on the edge counts as inside.
  return p.x < box.min.x || p.x > box.max.x || p.z < box.min.z || p.z > box.max.z;
}

// The narrowest nav search that answers a reachable point outside the box: the vehicle mesh's
// point nearest each ground corner (in turn from a random one) that lies outside the box.
bool nav_point_outside(const bbox& box, vector3* out) {
  constexpr float REACH = 50.0f;
  const vector3 corners[4] = {{box.min.x, box.min.y, box.min.z},
                              {box.max.x, box.min.y, box.min.z},
                              {box.max.x, box.min.y, box.max.z},
                              {box.min.x, box.min.y, box.max.z}};
  // Starting from a random corner varies the side the tanks come from: a first of 2 tries corners
  // 2, 3, 0 and 1. A mesh point may lie back inside the box, and then the next corner is tried.
  const int first = random_int_range(0, 3);
  for (int i = 0; i < 4; ++i) {
    vector3 p;
    if (nav_find_nearest_mesh_point(corners[(first + i) % 4], REACH, NAV_MESH_VEHICLE, &p, nullptr, nullptr, nullptr) &&
        outside_across(box, p)) {
      *out = p;
      return true;
    }
  }
  return false;
}

// A random corner (0..7) of the box, put on the terrain.
vector3 box_corner_on_terrain(const bbox& box) {
  vector3 p;
  // The eight corners stand over four ground spots, so upper and lower ones lead to the same place
  // once put on the terrain.
  bbox_corner(p, random_int_range(0, BBOX_CORNER_COUNT - 1), box.min, box.max);
  return point_snap_to_terrain(p);
}

// Tries the choices from best to last: a proper spawn region, a drivable point outside the
// buildings, then a box corner, which needs no search and so gives a point even when the others
// fail.
vector3 spawn_point(object* const* buildings, int count, const object* target) {
  vector3 at;
  if (spawn_region_point(target, &at)) return at;
  const bbox box = attack_box(buildings, count, target);
  if (nav_point_outside(box, &at)) return at;
  return box_corner_on_terrain(box);
}

void list_orders(int32_t id) {
  // With a full list the squad is already out and keeps its orders, but they get no marker here
  // and are not freed by tank_orders_update; the unlisted count records this.
  if (g_count >= TANK_ORDERS_MAX) {
    ++g_counts.unlisted;
    return;
  }
  g_listed[g_count++] = id;
}

// Removes the entry by moving the last one into its place.
void unlist(int index) {
  // Removing entry 0 of a, b, c leaves c, b, -1. The order changes and a new id now stands at the
  // index, so a caller walking the list must look at the same index again.
  g_listed[index] = g_listed[--g_count];
  g_listed[g_count] = -1;
}

void draw_markers() {
  g_marker_count = 0;
  for (int i = 0; i < g_count; ++i) {
    object_squad* s = orders_squad(orders_from_id(g_listed[i]));
    object* v = s ? object_from_handle(s->vehicle) : nullptr;
    if (!valid(v) || v->type != OBJECT_TYPE_VEHICLE || v->is_dead()) continue;
    // At most one marker is added per listed order, so the array, as long as the list, cannot
    // overflow.
    g_markers[g_marker_count++] = v->handle;
    interface_services_get().campaign_minimap_marker(v->position);
  }
}

}  // namespace

bool tank_attack_spawn(object* const* buildings, int count) {
  const spawn_vehicle_group* group = spawn_vehicle_group_find(TANK_VEHICLE_GROUP);
  const squad_definition* crew = squad_definition_from_name(TANK_CREW_DEFINITION);
  if (!group || !crew || !buildings || count <= 0) {
    msg_set("attack_buildings: %s", !group  ? "no \"Tanks\" vehicle group"
                                    : !crew ? "no \"tank_crew\" squad definition"
                                            : "no building");
    return false;
  }
  // The cut comes before the draw, so the target is among the buildings later given to the orders.
  count = std::min(count, TANK_BUILDINGS_MAX);
  object* target = buildings[count == 1 ? 0 : random_int_range(0, count - 1)];
  squad_spawn_info info;
  squad_spawn_info_init(&info);
  info.definition = crew;
  info.group = group;
  info.request_flags |= TANK_REQUEST_FLAG;
  info.orders.kind = ORDERS_KIND_TANK;
  info.orders.team = TEAM_VIZ;
  info.orders.target = target->handle;
  info.orders.position = target->position;
  info.orders.flags &= static_cast<uint8_t>(~0x3u);
  info.position = spawn_point(buildings, count, target);
  vector3 facing = target->position - info.position;
  // With the height difference removed, the squad starts level even when the building stands
  // higher or lower.
  facing.y = 0.0f;
  matrix33_from_direction(info.orientation, facing);
  object_squad* s = squad_get_or_spawn(&info);
  if (!s) return false;
  orders* o = orders_from_id(info.orders_id);
  // A squad without orders would have nothing to attack and no id to list, so it is given back
  // before its members are spawned.
  if (!o) {
    squad_release(&info);
    msg_set("attack_buildings: the tank squad got no orders");
    return false;
  }
  squad_spawn_members(s, -1);
  list_orders(info.orders_id);
  // The orders get the whole list, not just the drawn target, and tank_orders_update keeps them
  // for as long as they have a target building.
  orders_set_target_list(o, buildings, count);
  ++g_counts.spawned;
  return true;
}

int tank_attack_buildings(int n, object* const* buildings, int count) {
  object* kept[TANK_BUILDINGS_MAX];
  int k = 0;
  // A null entry ends the list, while an invalid building is only left out.
  for (int i = 0; buildings && i < count && i < TANK_BUILDINGS_MAX && buildings[i]; ++i)
    if (valid(buildings[i])) kept[k++] = buildings[i];
  int spawned = 0;
  if (k == 0 || n <= 0) return 0;
  // Each squad draws its own target and spawn point. A failed spawn does not stop the rest, so the
  // result can be below n.
  for (int i = 0; i < n; ++i) spawned += tank_attack_spawn(kept, k) ? 1 : 0;
  return spawned;
}

void tank_orders_update() {
  // The index moves on only past orders that stay, since unlist puts the last entry in the freed
  // place.
  for (int i = 0; i < g_count;) {
    orders* o = orders_from_id(g_listed[i]);
    if (o && orders_has_target_building(o)) {
      ++i;
      continue;
    }
    // Orders that are already gone are just taken off the list and do not add to the freed count.
    if (o) {
      orders_free_by_id(g_listed[i]);
      ++g_counts.freed;
    }
    unlist(i);
  }
  // Drawing comes after the removals, so finished orders leave no marker behind.
  draw_markers();
}

void tank_orders_reset() {
  for (int i = 0; i < g_count; ++i) orders_free_by_id(g_listed[i]);
  for (int32_t& id : g_listed) id = -1;
  g_count = 0;
  g_marker_count = 0;
}

bool tank_orders_pending() { return g_count > 0; }
int tank_orders_count() { return g_count; }
int32_t tank_orders_at(int index) { return index >= 0 && index < g_count ? g_listed[index] : -1; }

bool tank_building_claimed(object_handle building, const orders* o) {
  for (int i = 0; i < g_count; ++i) {
    const orders* other = orders_from_id(g_listed[i]);
    // The asking squad's own orders are passed over, or its leader's look target would claim the
    // building against itself.
    if (!other || other == o) continue;
    object_squad* s = orders_squad(other);
    const npc* leader = s ? npc_from_handle(squad_get_leader(s)) : nullptr;
    // A claim is read from what the other squad's leader is looking at now, not from the target in
    // its orders, so it moves as the leader turns to another building.
    if (leader && leader->ai_info && leader->ai_info->awareness.look.target_handle == building) return true;
  }
  return false;
}

// Copies the vehicles marked at the last tank_orders_update, cut to the caller's capacity.
int tank_markers(object_handle* out, int capacity) {
  const int n = std::min(g_marker_count, capacity);
  for (int i = 0; i < n; ++i) out[i] = g_markers[i];
  return n;
}

const tank_attack_counts& tank_attack_counts_get() { return g_counts; }
