/*
 * Decides whether a human or vehicle can count as a navigation obstacle at all, whether it is
 * moving too fast to be one, and what box a vehicle blocks. The three questions are independent
 * and answered from the object's current state, with a negative part standing for the whole
 * vehicle. Whole-vehicle boxes end in a shared adjustment step that depends on the row indices in
 * g_rows. nav_vehicle_footprint_rows_find has to fill those first; until then no vehicle matches a
 * named row and the row-based adjustments stay off.
 */
#include "ai/nav_obstacle_agents.h"

#include <cstdint>

#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_obstacle_checks.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "vehicles/walker/walker.h"
#include "weapons/item.h"
#include "weapons/turret.h"

// Navigation's own codes of the weapons' types.
static_assert(NAV_OBJECT_TYPE_ITEM == OBJECT_TYPE_ITEM && NAV_OBJECT_TYPE_TURRET == OBJECT_TYPE_TURRET);

namespace {

constexpr int HUMAN_MOVE_MODE_EXEMPT_LOW = 2;
constexpr int HUMAN_MOVE_MODE_EXEMPT_HIGH = 3;
// Walker kinds that block navigation.
constexpr int WALKER_KIND_BLOCKS = 1;
constexpr int WALKER_KIND_BLOCKS_TOO = 106;

// The vehicle rows whose whole-vehicle footprints are adjusted.
enum adjusted_row { ROW_RAIDER, ROW_WALKER_FLAMER, ROW_WALKER_MIN, ROW_WALKER_MIN2, ROW_WALKER_MIN3, ROW_COUNT };
constexpr const char* ROW_NAMES[ROW_COUNT] = {"mar_raider_1", "walker_flamer", "walker_min", "walker_min2",
                                              "walker_min3"};

constexpr float FLYER_MIN_X = -3.95f, FLYER_MAX_X = 3.95f;
constexpr float FLYER_MIN_Z = -9.105f, FLYER_MAX_Z = 3.105f;
constexpr float PART_Z_GROWTH = 0.5f;
constexpr uint64_t VEHICLE_NO_ADJUSTMENTS = 1ull << 10;

// Indexed by adjusted_row. A negative entry means the row is unknown, and row_is then answers
// false for every vehicle.
int g_rows[ROW_COUNT] = {-1, -1, -1, -1, -1};

bool human_exempt(object* obj) {
  const human* h = static_cast<const human*>(obj);
  return human_is_ragdolled(h) || human_uses_vehicle(h, nullptr) || h->move_mode == HUMAN_MOVE_MODE_EXEMPT_LOW ||
         h->move_mode == HUMAN_MOVE_MODE_EXEMPT_HIGH;
}

// The vehicle is simulated: streamed in with its model and not frozen.
bool vehicle_active(const vehicle* v) { return v->model_present && !(v->veh_flags & VEH_F_FROZEN); }

// The order of the tests matters: the model must be present before its parts are looked at, and
// the part must be in range before its flags are read. A negative part skips the part test.
bool vehicle_exempt(object* obj, int part) {
  vehicle* v = vehicle_from_object(obj);
  if (!v || !vehicle_active(v)) return true;
  if (part >= 0 &&
      (static_cast<uint32_t>(part) >= v->model.part_count || (v->model.parts[part].flags & VEHICLE_PART_DETACHED)))
    return true;
  // Other vehicles that got this far block. The tests below apply to walkers alone.
  if (obj->subtype != VEHICLE_SUBTYPE_WALKER) return false;
  const walker* w = walker_from_object(obj);
  if (w && w->walker_kind != WALKER_KIND_BLOCKS && w->walker_kind != WALKER_KIND_BLOCKS_TOO) return true;
  return human_in_vehicle_seat_role(local_player_get(), obj, 0);
}

// Compares record addresses, so it matches only when the vehicle's info points into the table
// itself, not at a copy of the record. The index is checked against the current count on each
// call.
bool row_is(const vehicle* v, adjusted_row row) {
  const int index = g_rows[row];
  return index >= 0 && index < vehicle_table_count() && v->info == &vehicle_table_records()[index];
}

// The whole vehicle's box and margin: its body's shape (or its own box), the flyer's fixed extents
// without a shape, then the walker and raider adjustments.
void vehicle_box(vehicle* v, vector3* min, vector3* max, float* margin) {
  *margin = NAV_DETOUR_MARGIN;
  if (v->body == BODY_NONE || !physkit_body_shape_bbox_at(v->body, vector3{}, matrix33{}, min, max)) {
    v->get_local_bbox(min, max);
    // The flyer's extents replace x and z only; y keeps the height of the vehicle's own box. The
    // fixed box is 7.9 wide and 12.21 long, with its centre at z = -3.
    if (v->subtype == VEHICLE_SUBTYPE_FLYER) {
      min->x = FLYER_MIN_X;
      max->x = FLYER_MAX_X;
      min->z = FLYER_MIN_Z;
      max->z = FLYER_MAX_Z;
    }
  }
  nav_vehicle_footprint_kind kind;
  kind.no_adjustments = (v->veh_flags & VEHICLE_NO_ADJUSTMENTS) != 0;
  kind.walker = v->subtype == VEHICLE_SUBTYPE_WALKER;
  kind.flamer = row_is(v, ROW_WALKER_FLAMER);
  kind.walker_min = row_is(v, ROW_WALKER_MIN) || row_is(v, ROW_WALKER_MIN2) || row_is(v, ROW_WALKER_MIN3);
  kind.raider = row_is(v, ROW_RAIDER);
  kind.ridden = kind.walker && human_is_in_vehicle(local_player_get(), v);
  nav_detour_vehicle_adjust(kind, min, max, margin);
}

}  // namespace

bool nav_agent_obstacle_exempt(object* obj, int part) {
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: return human_exempt(obj);
    case OBJECT_TYPE_VEHICLE: return vehicle_exempt(obj, part);
    // Any other object type is exempt here, and nav_agent_obstacle_moving likewise answers true
    // for it.
    default: return true;
  }
}

bool nav_agent_obstacle_moving(object* obj, bool has_detour) {
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: {
      const human* h = static_cast<const human*>(obj);
      return h && h->current_speed > NAV_OBSTACLE_HUMAN_SPEED;
    }
    case OBJECT_TYPE_VEHICLE: {
      vector3 velocity;
      vehicle_get_chassis_velocity(vehicle_from_object(obj), &velocity);
      // With a detour present the limit is lower: a chassis at 0.25 counts as moving then (above
      // 0.2), but not without one (below 0.3).
      return vector3_length(velocity) > (has_detour ? NAV_OBSTACLE_VEHICLE_SPEED_DETOUR : NAV_OBSTACLE_VEHICLE_SPEED);
    }
    default: return true;
  }
}

bool nav_vehicle_footprint(object* obj, int part, nav_footprint_source* s) {
  vehicle* v = vehicle_from_object(obj);
  if (!v) return false;
  // Added to whatever flags the caller has set, and set even if the part turns out to be missing
  // and the answer is false.
  s->flags |= NAV_DETOUR_VEHICLE;
  if (part < 0) {
    // Position and orientation are not written for a whole vehicle, so the caller's values stand.
    vehicle_box(v, &s->min, &s->max, &s->margin);
    return true;
  }
  if (static_cast<uint32_t>(part) >= v->model.part_count) return false;
  const vehicle_part& p = v->model.parts[part];
  vehicle_part_get_local_bbox(v, &p, &s->min, &s->max);
  // Both ends grow, so the part's box becomes 1.0 longer in its own z direction.
  s->min.z -= PART_Z_GROWTH;
  s->max.z += PART_Z_GROWTH;
  s->position = p.world_position;
  s->orientation = p.world_orientation;
  s->margin = nav_detour_part_margin(p.def);
  return true;
}

void nav_vehicle_footprint_rows_find() {
  for (int row = 0; row < ROW_COUNT; ++row) g_rows[row] = vehicle_info_index_by_name(ROW_NAMES[row]);
}

float nav_detour_part_margin(const vehicle_mesh_part* part) {
  return vehicle_part_def_is(part, VEHICLE_PART_DOOR) ? 0.0f : NAV_DETOUR_MARGIN;
}
