#include "ai/driving/avoid_rules.h"

#include "ai/driving/avoidance.h"
#include "ai/driving/junctions.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"

namespace {

drive_flee_test g_flee_test = nullptr;

// Horizontal distance from a point to the road's nearest point, and the road's half-width there.
bool road_offset(const object_path_road* road, const vector3& point, float* distance, float* half_width) {
  vector3 nearest;
  const float p = path_road_find_nearest_param(road, point, &nearest, false);
  if (p < 0.0f) return false;
  *distance = vector3_distance_xz(point, nearest);
  *half_width = path_road_get_value_at(road, p);
  return true;
}

const object_path_road* followed_road(const vehicle* v) {
  const route_request& q = v->ai_drive.request;
  return (q.flags & ROUTE_ROAD_FOLLOWING) ? path_road_from_handle(q.road) : nullptr;
}

float half_width_of(vehicle* v) {
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  return (hi.x - lo.x) * 0.5f;
}

}  // namespace

void drive_avoid_set_flee_test(drive_flee_test test) { g_flee_test = test; }

bool drive_avoid_human_ignored(vehicle* v, human* h) {
  if (!v || !h) return true;
  const bool ambient = drive_has_npc_driver(v);
  const float near2 = vector3_distance_squared(h->position, v->position);
  if (const object_path_road* road = followed_road(v)) {
    float own = 0.0f, own_half = 0.0f, theirs = 0.0f, their_half = 0.0f;
    if (road_offset(road, v->position, &own, &own_half) && own < own_half &&
        road_offset(road, h->position, &theirs, &their_half)) {
      const float reach = own + half_width_of(v) + DRIVE_ROADSIDE_MARGIN;
      if (theirs >= reach) return true;
    }
    if (near2 < DRIVE_YIELD_PERSON_RANGE * DRIVE_YIELD_PERSON_RANGE)
      drive_yield_to(v, DRIVE_YIELD_PERSON_MS, OBJECT_HANDLE_NONE);
    if (ambient && object_is_player(h) && near2 < DRIVE_YIELD_PLAYER_RANGE * DRIVE_YIELD_PLAYER_RANGE) {
      drive_yield_to(v, DRIVE_YIELD_PLAYER_MS, OBJECT_HANDLE_NONE);
      v->ai_drive.manoeuvre_flags |= AI_MANOEUVRE_PLAYER_NEAR;
    }
    return false;
  }
  if (ambient && (v->ai_drive.request.flags & ROUTE_STOPS_WHERE_BLOCKED) &&
      near2 < DRIVE_YIELD_PERSON_RANGE * DRIVE_YIELD_PERSON_RANGE)
    drive_yield_to(v, DRIVE_YIELD_PERSON_MS, OBJECT_HANDLE_NONE);
  return false;
}

float drive_avoid_human_radius_scale(const vehicle* v, const human* h) {
  if (!v || !h) return 1.0f;
  human* driver = human_from_handle(v->driver_handle);
  if (object_is_player(h)) {
    npc* n = driver && driver->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(driver) : nullptr;
    return n && g_flee_test && g_flee_test(n) ? DRIVE_PLAYER_BERTH_FLEEING : DRIVE_PERSON_BERTH;
  }
  return driver && objects_are_friendly(driver, h) ? DRIVE_PERSON_BERTH : 1.0f;
}
