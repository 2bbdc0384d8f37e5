/*
 * Answers, for one object at a time, the questions that can keep it from blocking navigation,
 * mostly by switching on the object's type. Humans and vehicles go to the AI services for
 * exemption and motion, while movers are judged here from their subtype, body and damage record. A
 * type no switch lists comes out exempt, moving and off the mesh. No state is kept between calls,
 * so the obstacle pass stores the answers as flags.
 */
#include "ai/navigation/nav_obstacle_checks.h"

#include <cstring>

#include "ai/navigation/nav_ai_services.h"
#include "destruction/general_mover.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_types.h"
#include "world/camera_position.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/nav_mesh_records.h"
#include "world/object_hierarchy.h"
#include "world/object_stream.h"

namespace {

bool low_mover(object* mover) {
  vector3 min, max;
  mover->get_world_bbox(&min, &max);
  return max.y - min.y < NAV_OBSTACLE_LOW_MOVER;
}

bool mover_exempt(object* obj) {
  auto* mover = static_cast<object_mover*>(obj);
  if (obj->subtype == OBJECT_SUBTYPE_ZVK_MOVER) {
    const auto* z = static_cast<zvk_mover*>(obj);
    if (z->mtype == 0 && !(mover->mover_flags & MOVER_DYNAMIC_OBJECT)) return true;
    return low_mover(obj);
  }
  // A fixed body stays exempt unless its record has a non-zero kind and a spent count. Kind 50
  // with count 10 is exempt; with count 0 it goes on to the height test.
  if (obj->body != BODY_NONE && physkit_body_get_motion_type(obj->body) == KIT_MOTION_FIXED) {
    int kind = 0, count = 1;
    if (!mover_damage_record(mover, &kind, &count) || kind == 0 || count > 0) return true;
  }
  return low_mover(obj);
}

float body_speed(object* obj) {
  return obj->body == BODY_NONE ? 0.0f : vector3_length(physkit_body_get_linear_velocity(obj->body));
}

}  // namespace

// Leaves both outputs untouched when it returns false, so callers must test the result before
// reading them.
bool mover_damage_record(const object_mover* mover, int* kind, int* count) {
  if (!mover || !mover->level_state) return false;
  const level_object_state* s = mover->level_state;
  *kind = s->info ? s->info->dislodge_hitpoints : 0;
  *count = s->dislodge_hitpoints;
  return true;
}

bool nav_obstacle_is_exempt(object* obj, int part) {
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN:
    case OBJECT_TYPE_VEHICLE: return nav_ai_services_get().agent_obstacle_exempt(obj, part);
    case NAV_OBJECT_TYPE_ITEM:
    case NAV_OBJECT_TYPE_TURRET: return false;
    case OBJECT_TYPE_MOVER: return mover_exempt(obj);
    default: return true;
  }
}

bool nav_obstacle_is_far(object* obj) {
  if (obj->type != NAV_OBJECT_TYPE_ITEM && obj->type != OBJECT_TYPE_MOVER) return false;
  // Compares squared distances, 3600 for the range of 60, which avoids a square root.
  return vector3_distance_squared(obj->position, camera_world_position()) > NAV_OBSTACLE_RANGE * NAV_OBSTACLE_RANGE;
}

bool nav_obstacle_is_moving(object* obj, bool has_detour) {
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN:
    case OBJECT_TYPE_VEHICLE: return nav_ai_services_get().agent_obstacle_moving(obj, has_detour);
    case NAV_OBJECT_TYPE_ITEM:
    case OBJECT_TYPE_MOVER:
      // The limit is lower once a detour exists: at speed 0.2 a body without one counts as still,
      // a body with one as moving.
      return body_speed(obj) > (has_detour ? NAV_OBSTACLE_BODY_SPEED_DETOUR : NAV_OBSTACLE_BODY_SPEED);
    case NAV_OBJECT_TYPE_TURRET: return false;
    default: return true;
  }
}

bool nav_obstacle_off_mesh(object* obj) {
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN:
    case OBJECT_TYPE_VEHICLE: return false;
    case NAV_OBJECT_TYPE_ITEM:
    case OBJECT_TYPE_MOVER:
    case NAV_OBJECT_TYPE_TURRET: {
      vector3 min, max;
      obj->get_local_bbox(&min, &max);
      // The box is lowered in the object's own frame, so the reach follows its orientation.
      min.y -= NAV_OBSTACLE_MESH_REACH;
      nav_cell* cell = nullptr;
      // One cell is enough to prove contact with the mesh, hence the capacity of 1.
      return nav_cells_query_box(obj->position, obj->orientation, min, max, &cell, 1, NAV_MESH_FOOT, nullptr) == 0;
    }
    default: return true;
  }
}
