#include "ai/navigation/nav_obstacle_checks.h"

#include <cstring>

#include "ai/navigation/nav_obstacles.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "destruction/general_mover.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "platform/physics/kit_types.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/walker/walker.h"
#include "weapons/item.h"
#include "weapons/turret.h"
#include "world/camera_position.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/nav_mesh_records.h"
#include "world/object_stream.h"

namespace {

constexpr int HUMAN_MOVE_MODE_EXEMPT_LOW = 2;
constexpr int HUMAN_MOVE_MODE_EXEMPT_HIGH = 3;
// Walker kinds that block navigation.
constexpr int WALKER_KIND_BLOCKS = 1;
constexpr int WALKER_KIND_BLOCKS_TOO = 106;

bool low_mover(object* mover) {
  vector3 min, max;
  mover->get_world_bbox(&min, &max);
  return max.y - min.y < NAV_OBSTACLE_LOW_MOVER;
}

bool human_exempt(object* obj) {
  const human* h = static_cast<const human*>(obj);
  return human_is_ragdolled(h) || human_uses_vehicle(h, nullptr) || h->move_mode == HUMAN_MOVE_MODE_EXEMPT_LOW ||
         h->move_mode == HUMAN_MOVE_MODE_EXEMPT_HIGH;
}

bool mover_exempt(object* obj) {
  auto* mover = static_cast<object_mover*>(obj);
  if (obj->subtype == OBJECT_SUBTYPE_ZVK_MOVER) {
    const auto* z = static_cast<zvk_mover*>(obj);
    if (z->mtype == 0 && !(mover->mover_flags & MOVER_DYNAMIC_OBJECT)) return true;
    return low_mover(obj);
  }
  if (obj->body != BODY_NONE && physkit_body_get_motion_type(obj->body) == KIT_MOTION_FIXED) {
    int kind = 0, count = 1;
    if (!mover_damage_record(mover, &kind, &count) || kind == 0 || count > 0) return true;
  }
  return low_mover(obj);
}

// The vehicle is simulated: streamed in with its model and not frozen.
bool vehicle_active(const vehicle* v) { return v->model_present && !(v->veh_flags & VEH_F_FROZEN); }

bool vehicle_exempt(object* obj, int part) {
  vehicle* v = vehicle_from_object(obj);
  if (!v || !vehicle_active(v)) return true;
  if (part >= 0 &&
      (static_cast<uint32_t>(part) >= v->model.part_count || (v->model.parts[part].flags & VEHICLE_PART_DETACHED)))
    return true;
  if (obj->subtype != VEHICLE_SUBTYPE_WALKER) return false;
  const walker* w = walker_from_object(obj);
  if (w && w->walker_kind != WALKER_KIND_BLOCKS && w->walker_kind != WALKER_KIND_BLOCKS_TOO) return true;
  return human_in_vehicle_seat_role(local_player_get(), obj, 0);
}

float body_speed(object* obj) {
  return obj->body == BODY_NONE ? 0.0f : vector3_length(physkit_body_get_linear_velocity(obj->body));
}

}  // namespace

bool mover_damage_record(const object_mover* mover, int* kind, int* count) {
  if (!mover || !mover->level_state) return false;
  const level_object_state* s = mover->level_state;
  *kind = s->info ? s->info->dislodge_hitpoints : 0;
  *count = s->dislodge_hitpoints;
  return true;
}

bool nav_obstacle_is_exempt(object* obj, int part) {
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: return human_exempt(obj);
    case OBJECT_TYPE_ITEM:
    case OBJECT_TYPE_TURRET: return false;
    case OBJECT_TYPE_MOVER: return mover_exempt(obj);
    case OBJECT_TYPE_VEHICLE: return vehicle_exempt(obj, part);
    default: return true;
  }
}

bool nav_obstacle_is_far(object* obj) {
  if (obj->type != OBJECT_TYPE_ITEM && obj->type != OBJECT_TYPE_MOVER) return false;
  return vector3_distance_squared(obj->position, camera_world_position()) > NAV_OBSTACLE_RANGE * NAV_OBSTACLE_RANGE;
}

bool nav_obstacle_is_moving(object* obj, bool has_detour) {
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: {
      const human* h = static_cast<const human*>(obj);
      return h && h->current_speed > NAV_OBSTACLE_HUMAN_SPEED;
    }
    case OBJECT_TYPE_ITEM:
    case OBJECT_TYPE_MOVER:
      return body_speed(obj) > (has_detour ? NAV_OBSTACLE_BODY_SPEED_DETOUR : NAV_OBSTACLE_BODY_SPEED);
    case OBJECT_TYPE_VEHICLE: {
      vector3 velocity;
      vehicle_get_chassis_velocity(vehicle_from_object(obj), &velocity);
      return vector3_length(velocity) > (has_detour ? NAV_OBSTACLE_VEHICLE_SPEED_DETOUR : NAV_OBSTACLE_VEHICLE_SPEED);
    }
    case OBJECT_TYPE_TURRET: return false;
    default: return true;
  }
}

bool nav_obstacle_off_mesh(object* obj) {
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN:
    case OBJECT_TYPE_VEHICLE: return false;
    case OBJECT_TYPE_ITEM:
    case OBJECT_TYPE_MOVER:
    case OBJECT_TYPE_TURRET: {
      vector3 min, max;
      obj->get_local_bbox(&min, &max);
      min.y -= NAV_OBSTACLE_MESH_REACH;
      nav_cell* cell = nullptr;
      return nav_cells_query_box(obj->position, obj->orientation, min, max, &cell, 1, NAV_MESH_FOOT, nullptr) == 0;
    }
    default: return true;
  }
}
