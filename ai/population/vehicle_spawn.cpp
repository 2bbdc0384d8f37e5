/*
 * Places new vehicles from spawn requests and moves existing ones off blocked spots. A request
 * goes from vehicle_spawn_request_run through readiness checks to vehicle_spawn_request_spawn,
 * which chooses point, road or direct placement; each settles position and orientation in the
 * request before create builds the vehicle from them. Clearance tests gather what stands at a
 * spot, split it into removable and blocking objects, and pass the removable ones as a list to
 * sweep. Relocation reuses these tests along a road or over navigation cells, while flyers search
 * rings around themselves and look out for other flyers.
 */
#include "ai/population/vehicle_spawn.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "ai/driving/driving_queries.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/population/elevated_roads.h"
#include "ai/population/spawn_helpers.h"
#include "ai/population/spawn_request_counts.h"
#include "ai/population/spawn_types.h"
#include "app/match_state.h"
#include "app/stream2.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/say_once.h"
#include "base/thread.h"
#include "physics/queries.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "weapons/item.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/path_road.h"
#include "world/object_stream.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_zone.h"
#include "world/zone_grid.h"

namespace {

int g_bad_box_reports = 0;
const vehicle_info* g_bad_box_reported[64] = {};

// Before a zone's own objects exist, a box test could find a spot empty that is about to be
// filled, so placement waits for that state.
bool zone_ready(const vector3& position) {
  const world_zone* zone = zone_from_position(&world_main(), position);
  return zone && zone->state == ZONE_STATE_OBJECTS_CREATED;
}

// The type's box must be finite with its maximum above its minimum; a bad one is reported once.
bool type_box_ok(const vehicle_info* type) {
  const vector3& lo = type->spawn_box_min;
  const vector3& hi = type->spawn_box_max;
  if (vector3_is_finite(lo) && vector3_is_finite(hi) && hi.x > lo.x && hi.y > lo.y && hi.z > lo.z) return true;
  for (int i = 0; i < g_bad_box_reports; ++i)
    if (g_bad_box_reported[i] == type) return false;
  if (g_bad_box_reports < 64) g_bad_box_reported[g_bad_box_reports++] = type;
  debug_printf("vehicle spawn: type \"%s\" has no usable box; nothing is tested against it\n",
               type->name ? type->name : "");
  return false;
}

// The road list's zone index (row x 16 + column) of a zone cell byte (column << 4 | row).
int zone_index_of_cell(int cell) { return (cell & 0x0f) * 16 + ((cell >> 4) & 0x0f); }

bool orientation_ok(const matrix33& m) { return matrix33_is_finite(m) && matrix33_is_rotation(m); }

float type_radius(const vehicle_info* type) { return type ? type->spawn_radius : VEHICLE_UNTYPED_RADIUS; }

// Such a vehicle does not count as removable even where the caller lets vehicles be removed.
bool vehicle_protected(const vehicle* v) {
  return (v->veh_flags & (VEH_F_PLAYER_LOCKED | VEH_F_OCCUPIED)) != 0 || v->driver_handle != OBJECT_HANDLE_NONE;
}

bool removable(object* o, bool vehicles_removable) {
  // An object already on its way out does not block the spot, whatever its type.
  if (o->is_being_destroyed()) return true;
  switch (o->type) {
    case OBJECT_TYPE_ITEM:
    case DEBRIS_TYPE: return true;
    case OBJECT_TYPE_MOVER: return o->subtype == OBJECT_SUBTYPE_GENERAL_MOVER;
    case OBJECT_TYPE_VEHICLE: return vehicles_removable && !vehicle_protected(static_cast<vehicle*>(o));
    // Any type not named above keeps the spot blocked.
    default: return false;
  }
}

// Vehicles whose distance is below the two radii (at most 40).
int vehicles_near(const vector3& position, float radius, object_handle* out, const object* self) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  int n = 0;
  for (int i = 0; w.objects && i < list.count && n < VEHICLE_SPOT_VEHICLES_MAX; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o == self) continue;
    // Compares spheres, not boxes: radii of 3 and 2.5 m make vehicles up to 5.5 m apart count as
    // near, whatever way they face.
    const float reach = radius + type_radius(static_cast<vehicle*>(o)->info);
    if (vector3_distance_squared(o->position, position) <= reach * reach) out[n++] = o->handle;
  }
  return n;
}

// Objects overlapping the type's box at the spot: movers, debris, items that nobody holds (step 2
// of the clearance test), not those being destroyed, and the vehicles near it.
int collect_in_box(const vehicle_info* type, const vector3& position, const matrix33& orientation, const object* self,
                   object_handle* out, int capacity) {
  // When the box, orientation or position cannot be tested, nothing is found and the caller sees
  // no blocker from this test.
  if (!type || !type_box_ok(type) || !orientation_ok(orientation) || !vector3_is_finite(position)) return 0;
  int n = 0;
  object_handle found[VEHICLE_SPOT_OBJECTS_MAX];
  // The four queries share the found buffer, so each result must be copied to out before the next
  // query overwrites it.
  auto take = [&](int k, bool items) {
    for (int i = 0; i < k && n < capacity; ++i) {
      object* o = object_from_handle(found[i]);
      if (!o || o == self || o->is_being_destroyed()) continue;
      if (items && o->parent_handle != OBJECT_HANDLE_NONE) continue;  // held, attached or hanging
      out[n++] = o->handle;
    }
  };
  const vector3& lo = type->spawn_box_min;
  const vector3& hi = type->spawn_box_max;
  take(object_type_query_obb(OBJECT_TYPE_MOVER, lo, hi, position, orientation, found, VEHICLE_SPOT_OBJECTS_MAX), false);
  // The debris query takes a centre and half extents instead of corners: a box from -0.5 to 1.5 in
  // height has its centre 0.5 above the position and a half height of 1.
  const vector3 centre = position + vector3_rotated((lo + hi) * 0.5f, orientation);
  take(debris_query_obb(centre, orientation, (hi - lo) * 0.5f, found, VEHICLE_SPOT_OBJECTS_MAX), false);
  const float radius = type_radius(type);
  take(vehicles_near(position, radius, found, self), false);
  take(item_query_obb(lo, hi, position, orientation, found, VEHICLE_SPOT_OBJECTS_MAX), true);
  return n;
}

void list_add(vehicle_removable_list* list, object_handle h) {
  // The distance test and the box test can both find the same vehicle, which is listed once. When
  // the list is full, further handles are left out.
  for (int i = 0; i < list->count; ++i)
    if (list->items[i] == h) return;
  if (list->count < VEHICLE_REMOVABLE_MAX) list->items[list->count++] = h;
}

// Lists the removable objects among the found ones; false when any other one is there.
bool list_removables(const object_handle* found, int n, bool vehicles_removable, vehicle_removable_list* out) {
  // The loop goes on after a blocker, so that a forced placement still gets the removable objects
  // behind it in the list.
  bool clear = true;
  for (int i = 0; i < n; ++i) {
    object* o = object_from_handle(found[i]);
    if (!o) continue;
    if (removable(o, vehicles_removable))
      list_add(out, o->handle);
    else
      clear = false;
  }
  return clear;
}

// Removes the listed objects: a vehicle lets its occupants out first, and in a multiplayer match
// only the session's host removes vehicles.
void sweep(const vehicle_removable_list& list) {
  world& w = world_main();
  for (int i = 0; i < list.count; ++i) {
    // A listed object may be gone by the time its turn comes, so each handle is resolved again and
    // skipped if nothing answers.
    object* o = object_from_handle(list.items[i]);
    if (!o) continue;
    if (vehicle* v = vehicle_from_object(o)) {
      if (multi_match_active() && !multi_is_host()) continue;
      vehicle_occupants_all_out(v);
    }
    object_destroy(o, &w, false);
  }
}

// Samples the ground under the position and under the front end of the box, and pitches the
// vehicle along the line between them: ground at 10 here and at 11 some 2.5 m ahead gives a slope
// of 1 in 2.5. Without ground under the position it returns false and changes nothing.
bool ground_snap(const vehicle_info* type, vector3* position, matrix33* orientation) {
  float ground = 0.0f;
  if (!terrain_height_at(position->x, position->z, false, &ground, nullptr)) return false;
  const vector3 ahead = *position + orientation->forward * type->spawn_box_max.z;
  float ahead_ground = 0.0f;
  // With no ground ahead the orientation stays as it was passed in, and only the height is set.
  if (terrain_height_at(ahead.x, ahead.z, false, &ahead_ground, nullptr)) {
    const vector3 d{ahead.x - position->x, ahead_ground - ground, ahead.z - position->z};
    if (vector3_is_finite(d) && !vector3_is_zero(d)) {
      matrix33 m;
      matrix33_from_direction(m, d);
      if (matrix33_is_finite(m)) *orientation = m;
    }
  }
  // Puts the underside of the box on the ground: ground at 10 and a box minimum of -0.6 give a
  // height of 10.6.
  position->y = ground - type->spawn_box_min.y;
  return true;
}

float terrain_or(const vector3& p, float fallback) {
  float h = fallback;
  terrain_height_at(p.x, p.z, false, &h, nullptr);
  return h;
}

// The ground flag wins when both are set, so such a request is not treated as an air one.
bool air_placement(uint32_t flags) { return (flags & VEHICLE_SPAWN_AIR) && !(flags & VEHICLE_SPAWN_GROUND); }

const char* class_name(int32_t vehicle_class) {
  switch (vehicle_class) {
    case VEHICLE_CLASS_AUTOMOBILE: return "automobile";
    case VEHICLE_CLASS_FLYER: return "flyer";
    case VEHICLE_CLASS_WALKER: return "walker";
    default: return nullptr;
  }
}

bool create(vehicle_spawn_request* r) {
  const char* name = class_name(r->vehicle_type->vehicleclass);
  const int32_t index = vehicle_info_index(r->vehicle_type);
  // Leaving here, before the property block is made, means there is nothing to free.
  if (!name || index < 0) return false;
  const uint32_t move_flags = vehicle_spawn_move_at_stream_flags(*r);
  prop_block block;
  bool ok = prop_block_make_transform(r->position, &block, r->orientation, nullptr) &&
            prop_block_set_value(&block, pk_type.hash, &index, sizeof index) &&
            prop_block_set_value(&block, pk_initial_speed.hash, &r->initial_speed, sizeof r->initial_speed);
  // Both values are stored as raw buffers. Once an add fails, ok stays false, so the rest is
  // skipped and no object is created.
  for (auto [key, bytes, size] : {std::tuple{&pk_move_at_stream_flags, static_cast<const void*>(&move_flags),
                                             static_cast<uint16_t>(sizeof move_flags)},
                                  std::tuple{&pk_veh_flags, static_cast<const void*>(r->veh_flags),
                                             static_cast<uint16_t>(sizeof r->veh_flags)}}) {
    prop_record* record = ok ? prop_block_add(&block, *key, size, PROP_TYPE_BUFFER) : nullptr;
    ok = record != nullptr;
    if (ok) std::memcpy(prop_record_value(record), bytes, size);
  }
  object* o = nullptr;
  if (ok) {
    world& w = world_main();
    world_zone* zone = r->zone >= 0 ? zone_from_index(r->zone, &w) : zone_from_position(&w, r->position);
    o = object_create(&w, object_type_id(name), &block, zone, OBJECT_HANDLE_NONE);
  }
  // Must come after object_create, which is given the block, and runs on the failure path as well.
  prop_block_free(&block);
  vehicle* v = vehicle_from_object(o);
  if (!v) return false;
  if (r->flags & VEHICLE_SPAWN_DESPAWNABLE) v->flags_d |= OBJECT_D_DESPAWNABLE;
  if (r->flags & VEHICLE_SPAWN_CAR_BOMB) {
    v->bomb_armed = 1;
    activity_hooks_get().car_arm(v->handle);
  }
  // A set handle marks the request as served; running the same request again is refused.
  r->vehicle = v->handle;
  return true;
}

bool point_placement(vehicle_spawn_request* r) {
  const vehicle_info* type = r->vehicle_type;
  const bool exact = (r->flags & VEHICLE_SPAWN_EXACT) != 0;
  if (air_placement(r->flags)) {
    // An air request below the minimum height over the terrain is raised to it; a higher one keeps
    // its own height.
    const float floor = terrain_or(r->position, r->position.y) + VEHICLE_SPAWN_AIR_HEIGHT;
    if (r->position.y < floor) r->position.y = floor;
  } else if (exact || (r->flags & VEHICLE_SPAWN_AS_GIVEN)) {
    // The given height is taken as that of the underside: a request at 20 with a box minimum of
    // -0.6 puts the origin at 20.6. No terrain is consulted.
    r->position.y -= type->spawn_box_min.y;
  } else if (!ground_snap(type, &r->position, &r->orientation)) {
    return false;
  }
  vehicle_removable_list removables;
  // The spot test must stay ahead of the force test because it also fills the list: a forced
  // placement ignores blockers but still sweeps what can go. An exact request is not tested, so
  // its list stays empty.
  if (!exact &&
      !vehicle_spot_clear(type, &removables, r->position, r->orientation,
                          (r->flags & VEHICLE_SPAWN_SWEEP_VEHICLES) != 0) &&
      !(r->flags & VEHICLE_SPAWN_FORCE))
    return false;
  // Creation comes before the sweep, so a failed creation leaves the surroundings untouched.
  if (!create(r)) return false;
  sweep(removables);
  return true;
}

// A parameter behind the request's facing, 15 to 25 m along the road from the nearest point.
float road_parameter_behind(const object_path_road* road, float nearest, const vector3& nearest_point,
                            const vector3& forward) {
  const int last = road->node_count - 1;
  int node = static_cast<int>(std::lround(nearest));
  node = node < 0 ? 0 : (node > last ? last : node);
  // Points toward lower parameters; at node 0 the first segment is used, so the road needs at
  // least two nodes. A facing against this direction heads for higher parameters, which puts the
  // road's start behind the vehicle; otherwise the last node is behind.
  const vector3 back = node == 0 ? road->nodes[0].position - road->nodes[1].position
                                 : road->nodes[node - 1].position - road->nodes[node].position;
  const float far_end = vector3_dot(forward, back) < 0.0f ? 0.0f : static_cast<float>(last);
  float near_bound = nearest;
  float far_bound = far_end;
  float found = far_end;
  // Halves the stretch until a point falls in the distance band, which relies on distance growing
  // along the road. From 6 with the far end at 0, parameter 3 at 40 m is too far, and then 4.5 at
  // 20 m fits.
  for (int level = 0; level < 16 && std::fabs(far_bound - near_bound) > 0.01f; ++level) {
    const float mid = 0.5f * (near_bound + far_bound);
    const float d = vector3_distance_squared(path_road_get_point_at(road, mid), nearest_point);
    found = mid;
    if (d > VEHICLE_SPAWN_ROAD_MIN_SQ && d < VEHICLE_SPAWN_ROAD_MAX_SQ) break;
    if (d >= VEHICLE_SPAWN_ROAD_MAX_SQ)
      far_bound = mid;
    else
      near_bound = mid;
  }
  // Draws a place between the nearest point and the one found: nearest 6, found 4.5 and a draw of
  // 0.5 give 5.25. The result can therefore lie closer than the band.
  const float p = nearest + (found - nearest) * random_unit_float();
  return p < 0.0f || p > static_cast<float>(last) ? 0.0f : p;
}

// The road point's transform at the parameter: along the road (facing `forward` unless one-way),
// on the right half.
bool road_transform(const object_path_road* road, float p, const vector3& forward, bool shift_one_way,
                    vector3* position, matrix33* orientation) {
  vector3 t = path_road_get_tangent_at(road, p);
  // Dropping the height keeps the vehicle level on a slope; a tangent that points straight up
  // leaves nothing to normalise, and the call fails.
  t.y = 0.0f;
  if (vector3_is_zero(t) || !vector3_is_finite(t)) return false;
  vector3_normalize(t);
  const bool one_way = (road->flags & ROAD_FLAG_RESTRICTED_DIRECTION) != 0;
  // Turning the tangent on a two-way road also changes which side is right, so the shift below
  // lands on the half that matches the facing.
  if (!one_way && vector3_dot(t, forward) < 0.0f) t = t * -1.0f;
  matrix33_from_direction(*orientation, t);
  *position = path_road_get_point_at(road, p);
  // A road value of 8 shifts the vehicle by 4 to its own right. Spawning asks for the shift on
  // one-way roads too, relocation does not.
  if (!one_way || shift_one_way) *position = *position + orientation->right * (path_road_get_value_at(road, p) * 0.5f);
  return true;
}

bool snap_unless_air(vehicle_spawn_request* r) {
  if ((r->flags & VEHICLE_SPAWN_EXACT) || air_placement(r->flags)) return true;
  return ground_snap(r->vehicle_type, &r->position, &r->orientation);
}

bool road_placement(vehicle_spawn_request* r) {
  vector3 nearest_point;
  float nearest = -1.0f;
  const object_path_road* road =
      path_road_find_nearest_in_zone(r->position, &nearest_point, &nearest, zone_index_of_cell(r->zone_cell));
  if (road && road->node_count >= 2 && nearest >= 0.0f &&
      vector3_distance_squared(nearest_point, r->position) <= VEHICLE_SPAWN_ROAD_REACH_SQ) {
    const float p = road_parameter_behind(road, nearest, nearest_point, r->orientation.forward);
    const vector3 own = r->position;
    vector3 at;
    matrix33 facing;
    // A failed transform ends the request, whereas having no road in reach lets it go on at its
    // own position.
    if (!road_transform(road, p, r->orientation.forward, true, &at, &facing)) return false;
    r->position = at;
    r->orientation = facing;
    if (r->flags & VEHICLE_SPAWN_AIR) {
      // Carries the request's height over the terrain to the road: own height 60 over terrain at
      // 20 adds 40 to the road point's height. This needs the position from before the move, hence
      // the copy.
      const float d = terrain_or(own, own.y);
      r->position.y += own.y - d;
      if (r->position.y < d + 15.0f) r->position.y += 15.0f;
      float top = r->position.y;
      const vector3 half{10.0f, 0.0f, 10.0f};
      // Lifts the vehicle over what the query reports beneath the box: a top of 80 against a
      // height of 62 puts it at 90, while a top no more than 10 higher changes nothing.
      if (ground_height_under_box(half * -1.0f, half, matrix33{}, r->position, &top, true) &&
          top > r->position.y + 10.0f)
        r->position.y = top + 10.0f;
    }
  }
  return snap_unless_air(r) && create(r);
}

// ---- relocation ----

// The place test of an existing vehicle: the zone loaded, everything in its box removable
// (vehicles never); the removable ones listed.
bool place_test(vehicle* v, const vector3& position, const matrix33& orientation, vehicle_removable_list* out) {
  out->count = 0;
  // A zone that is not ready counts as a refusal, and the list stays empty.
  if (!zone_ready(position)) return false;
  object_handle found[VEHICLE_SPOT_OBJECTS_MAX];
  const int n = collect_in_box(v->info, position, orientation, v, found, VEHICLE_SPOT_OBJECTS_MAX);
  return list_removables(found, n, false, out);
}

// Destroys every removable object (other than the vehicle) in its box at the spot.
void destroy_removables_at(vehicle* v, const vector3& position, const matrix33& orientation) {
  object_handle found[VEHICLE_SPOT_OBJECTS_MAX];
  const int n = collect_in_box(v->info, position, orientation, v, found, VEHICLE_SPOT_OBJECTS_MAX);
  vehicle_removable_list list;
  for (int i = 0; i < n; ++i) {
    // Unlike place_test, this may also take unprotected vehicles, provided the moving vehicle
    // carries the sweep flag.
    object* o = object_from_handle(found[i]);
    if (o && removable(o, (v->move_at_stream_flags & MOVE_AT_STREAM_SWEEP) != 0)) list_add(&list, o->handle);
  }
  sweep(list);
}

bool flyer_near(const vehicle* v, const vector3& at) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  for (int i = 0; w.objects && i < list.count; ++i) {
    const object* o = w.objects[list.items[i]];
    // Flyers are measured against other flyers alone; ground vehicles and fixed objects play no
    // part.
    if (!o || o == v || o->subtype != VEHICLE_SUBTYPE_FLYER) continue;
    const float reach = type_radius(v->info) + type_radius(static_cast<const vehicle*>(o)->info);
    if (vector3_distance_squared(o->position, at) < reach * reach) return true;
  }
  return false;
}

// Moves the vehicle to the spot after sweeping it; stays put when the ground snap fails.
void move_to(vehicle* v, const vehicle_removable_list& removables, vector3 at, matrix33 orientation) {
  // Sweeping precedes the snap, so the listed objects are gone even when the vehicle then stays
  // where it is.
  sweep(removables);
  destroy_removables_at(v, at, orientation);
  if (!v->info || !ground_snap(v->info, &at, &orientation)) return;
  v->set_transform(at, orientation, true);
  spawn_request_count_relocation();
}

bool road_try(vehicle* v, const object_path_road* road, float from, float to) {
  // The four bands reach from 4 to 8, 8 to 16, 12 to 24 and 16 to 32 m from the vehicle, and the
  // closest is tried first.
  for (int k = 1; k <= 4; ++k) {
    const float lo_sq = static_cast<float>(16 * k * k);
    const float hi_sq = static_cast<float>(64 * k * k);
    float near_bound = from;
    float far_bound = to;
    for (int level = 0; level < 64 && std::fabs(far_bound - near_bound) > 0.05f; ++level) {
      const float mid = 0.5f * (near_bound + far_bound);
      const float d = vector3_distance_squared(path_road_get_point_at(road, mid), v->position);
      if (d > lo_sq && d < hi_sq) {
        vector3 at;
        matrix33 facing;
        if (!road_transform(road, mid, v->orientation.forward, false, &at, &facing)) break;
        vehicle_removable_list list;
        // Each band offers one candidate: if it is elevated or blocked, the next band starts again
        // from the whole stretch.
        if (road_position_is_elevated(road->handle, mid) || !place_test(v, at, facing, &list)) break;
        move_to(v, list, at, facing);
        return true;
      }
      if (d >= hi_sq)
        far_bound = mid;
      else
        near_bound = mid;
    }
  }
  return false;
}

}  // namespace

int vehicle_spawn_bad_box_reports() { return g_bad_box_reports; }

void vehicle_spawn_request_init(vehicle_spawn_request* request) { *request = vehicle_spawn_request{}; }

// Turns the request's flags into those the vehicle is created with, which vehicle_place_blocked
// and destroy_removables_at consult in the vehicle later on.
uint32_t vehicle_spawn_move_at_stream_flags(const vehicle_spawn_request& r) {
  uint32_t f = 0;
  if ((r.flags & VEHICLE_SPAWN_SWEEP_VEHICLES) || (r.veh_flags[0] & VEH_FLAGS0_SWEEP)) f |= MOVE_AT_STREAM_SWEEP;
  if (r.flags & VEHICLE_SPAWN_ROAD_OR_DIRECT) f |= MOVE_AT_STREAM_LOOSE;
  if (r.flags & (VEHICLE_SPAWN_AS_GIVEN | VEHICLE_SPAWN_EXACT)) f |= MOVE_AT_STREAM_AS_GIVEN;
  if (!((r.flags & VEHICLE_SPAWN_EXACT) || air_placement(r.flags))) f |= MOVE_AT_STREAM_GROUND;
  if (r.flags & VEHICLE_SPAWN_ROAD) f |= MOVE_AT_STREAM_ROAD;
  return f;
}

namespace {

// Answers 0 for spawned, 1 for not ready yet and 2 for refused. The checks do not alter the
// request, so one answered with 1 can be run again as it is.
int request_answer(vehicle_spawn_request* r) {
  if (!r || multi_match_active() || r->vehicle != OBJECT_HANDLE_NONE || !r->vehicle_type) return 2;
  // A position of all zeros is read as not set, unless the request says that it may be.
  if (vector3_is_zero(r->position) && !r->position_optional) return 2;
  if (!vector3_is_finite(r->position)) {
    msg_set("vehicle spawn: the request's position is not finite");
    return 2;
  }
  if (!zone_ready(r->position)) return 1;
  const spawn_type_record* record = spawn_type_record_vehicle(r->vehicle_type);
  if (!spawn_type_record_present(record)) return 2;
  // A container that is absent or not loaded yet is a reason to wait, not a failure.
  if (!record->container || spawn_type_services_get().container_state(record->container) != STREAM2_LOADED) return 1;
  if (!vehicle_spawn_request_spawn(r)) return 2;
  if (r->flags & VEHICLE_SPAWN_SET_SPAWN_FLAG)
    if (vehicle* v = vehicle_from_handle(r->vehicle)) v->spawn_flags |= VEH_SPAWN_BY_REQUEST;
  return 0;
}

}  // namespace

int vehicle_spawn_request_run(vehicle_spawn_request* r) {
  // Cleared first, so that a text found after the run belongs to this request and not to an
  // earlier failure.
  msg_clear();
  const int answer = request_answer(r);
  spawn_request_count_vehicle(answer);
  // A request that failed for a reason (a full pool, a bad place) says it once per reason; the
  // reason stays in the buffer for the caller.
  if (answer == 2 && *thread_scratch_text()) {
    const char* reason = thread_scratch_text();
    char cause[THREAD_MESSAGE_SIZE + 32];
    snprintf(cause, sizeof cause, "vehicle spawn: %s", reason);
    say_once(cause, "*** Warning: a vehicle could not be spawned: %s ***\n", reason);
  }
  return answer;
}

bool vehicle_spawn_request_spawn(vehicle_spawn_request* r) {
  if (!r || r->vehicle != OBJECT_HANDLE_NONE || !r->vehicle_type) return false;
  if ((vector3_is_zero(r->position) && !r->position_optional) || !vector3_is_finite(r->position)) return false;
  // An orientation that is no rotation gives way to the identity.
  if (!orientation_ok(r->orientation)) r->orientation = matrix33{};
  // road_placement looks up its road by this cell, so it must be set before the placement is
  // chosen.
  r->zone_cell = zone_cell_byte_at(r->position);
  // Force sends even a road request to point placement, the one path of the three that tests and
  // sweeps the spot.
  if ((r->flags & VEHICLE_SPAWN_FORCE) || !(r->flags & VEHICLE_SPAWN_ROAD_OR_DIRECT)) return point_placement(r);
  if (r->flags & VEHICLE_SPAWN_ROAD) return road_placement(r);
  return snap_unless_air(r) && create(r);
}

bool vehicle_spot_clear(const vehicle_info* type, vehicle_removable_list* out, const vector3& position,
                        const matrix33& orientation, bool vehicles_removable) {
  out->count = 0;
  object_handle found[VEHICLE_SPOT_OBJECTS_MAX];
  // Held in a variable, with the second listing placed left of &&, so that both tests add to the
  // list even when the first has met a blocker. The first result must be used up before found is
  // filled again.
  const bool vehicles_clear =
      list_removables(found, vehicles_near(position, type_radius(type), found, nullptr), vehicles_removable, out);
  const int n = collect_in_box(type, position, orientation, nullptr, found, VEHICLE_SPOT_OBJECTS_MAX);
  return list_removables(found, n, vehicles_removable, out) && vehicles_clear;
}

bool vehicle_place_blocked(vehicle* v) {
  const uint32_t state = v->move_at_stream_flags;
  // A vehicle can count as blocked only if it is flagged loose, not switched off and not placed as
  // given.
  if ((state & MOVE_AT_STREAM_OFF) || !(state & MOVE_AT_STREAM_LOOSE) || (state & MOVE_AT_STREAM_AS_GIVEN))
    return false;
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) return flyer_near(v, v->position);
  // Needed for the call but then dropped. As place_test refuses a zone that is not ready, a ground
  // vehicle there counts as blocked too.
  vehicle_removable_list list;
  return (state & MOVE_AT_STREAM_GROUND) && !place_test(v, v->position, v->orientation, &list);
}

void vehicle_clear_place(vehicle* v) {
  vehicle_removable_list list;
  // The answer is ignored on purpose of the list: what can be removed goes, even if a blocker
  // remains. The last step then adds vehicles that the sweep flag allows.
  place_test(v, v->position, v->orientation, &list);
  sweep(list);
  destroy_removables_at(v, v->position, v->orientation);
}

void flyer_relocate(vehicle* v) {
  static const vector3 directions[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
  const float radius = type_radius(v->info);
  for (int ring = 1; ring <= FLYER_RELOCATE_RINGS; ++ring) {
    // With a radius of 5 m the rings lie at 20, 30, 40 m and so on; twice the radius keeps the new
    // place from overlapping the old one.
    const float distance = static_cast<float>(ring) * 10.0f + 2.0f * radius;
    for (const vector3& d : directions) {
      const vector3 at = v->position + d * distance;
      if (flyer_near(v, at)) continue;
      v->set_transform(at, v->orientation, true);
      spawn_request_count_relocation();
      return;
    }
  }
  // When each direction on each ring is taken, the flyer goes up 10 m without a further test.
  v->set_transform(v->position + vector3{0.0f, 10.0f, 0.0f}, v->orientation, true);
  spawn_request_count_relocation();
}

bool vehicle_relocate_on_road(vehicle* v) {
  vector3 nearest_point;
  float nearest = -1.0f;
  const object_path_road* road = path_road_find_nearest_in_zone(v->position, &nearest_point, &nearest,
                                                                zone_index_of_cell(zone_cell_byte_at(v->position)));
  if (!road || road->node_count < 2 || nearest < 0.0f) return false;
  // Height is left out, so a vehicle well above or below the road can still be in reach of it.
  const float dx = nearest_point.x - v->position.x;
  const float dz = nearest_point.z - v->position.z;
  if (dx * dx + dz * dz >= VEHICLE_RELOCATE_ROAD_REACH_SQ) return false;
  // Searches toward the last node first, and toward node 0 only when that finds no place.
  return road_try(v, road, nearest, static_cast<float>(road->node_count - 1)) || road_try(v, road, nearest, 0.0f);
}

void vehicle_relocate_on_nav(vehicle* v) {
  nav_handle h = NAV_HANDLE_NONE;
  nav_cell* start = nav_find_nearest_cell(v->position, NAV_MESH_VEHICLE, &h, true, NAV_ALLOW_ALL, nullptr);
  if (!start) {
    // Second attempt at a start cell, in a box around the vehicle; the point it reports is not
    // used. If this fails too, the vehicle stays put.
    vector3 at;
    nav_find_cell_in_box(v->position, NAV_MESH_VEHICLE, vector3{20.0f, 20.0f, 20.0f}, &at, &start);
  }
  if (!start) return;
  mempool_mark mark;
  mempool_mark_init(&mark, nullptr);
  mempool_base* pool = thread_scratch_pool();
  auto** queue =
      pool ? static_cast<nav_cell**>(pool->allocate(sizeof(nav_cell*) * VEHICLE_RELOCATE_NAV_QUEUE, alignof(nav_cell*)))
           : nullptr;
  // Each way out after the mark is set has to release it, or the scratch memory stays taken.
  if (!queue) {
    mempool_mark_release(&mark);
    return;
  }
  int count = 0;
  queue[count++] = start;
  nav_cell* best = nullptr;
  float best_d = 0.0f;
  // Breadth-first search in which the queue is also the record of seen cells, so entries are not
  // taken out. It runs to the end because cells are not reached in order of distance.
  for (int head = 0; head < count; ++head) {
    nav_cell* c = queue[head];
    // Blocked cells, and those out of reach below, are not expanded, so the search does not go on
    // through them.
    if (c->flags & NAV_CELL_BLOCKED) continue;
    const vector3 centre = nav_cell_center(c);
    const float d = vector3_distance_squared(centre, v->position);
    if (d >= VEHICLE_RELOCATE_NAV_REACH_SQ) continue;
    vehicle_removable_list list;
    // Distance is compared first, which spares the box test for cells that could not win.
    if ((!best || d < best_d) && place_test(v, centre, v->orientation, &list)) best = c, best_d = d;
    for (nav_cell* next : c->neighbours) {
      // A null neighbour counts as seen; a new cell that meets a full queue is left out.
      bool seen = !next;
      for (int i = 0; i < count && !seen; ++i) seen = queue[i] == next;
      if (!seen && count < VEHICLE_RELOCATE_NAV_QUEUE) queue[count++] = next;
    }
  }
  const vector3 target = best ? nav_cell_center(best) : vector3{};
  mempool_mark_release(&mark);
  if (!best) return;
  vehicle_removable_list list;
  // The lists made during the search lasted one turn each, so the removable objects at the chosen
  // cell are gathered again for the move.
  place_test(v, target, v->orientation, &list);
  move_to(v, list, target, v->orientation);
}
