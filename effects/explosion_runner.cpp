/*
 * Drains the explosion request queue once per call and applies each request in two sphere
 * searches, first to the movers, then to the remaining bodies. The requests are copied to a local
 * array before the first one runs, so a request queued while they run is not part of that pass.
 */
#include "effects/explosion_runner.h"

#include "destruction/explosion_requests.h"
#include "destruction/object_mover.h"
#include "physics/collision_filter.h"
#include "physics/human_proxy_state.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "world/explosion_info.h"
#include "world/spatial_index.h"
#include "world/world.h"

namespace {

constexpr int EXPLOSION_TARGETS_MAX = 64;

int g_run_count = 0;

// Up when the request gives no direction.
vector3 direction_of(const explosion_request& r) {
  // The fallback is the up axis of the request's own orientation, not the world's, so a tilted
  // request gives a tilted direction.
  return vector3_length(r.direction) > 1e-4f ? r.direction : r.orientation.up;
}

// Bodies other than movers' and characters': the movers take the explosion themselves.
bool other_body(object* obj, uint32_t, void*) {
  return obj && obj->type != OBJECT_TYPE_MOVER && obj->type != OBJECT_TYPE_HUMAN && !obj->is_being_destroyed();
}

void push_body(object* target, const explosion_info* info, const vector3& centre) {
  if (target->body == BODY_NONE || target->get_mass() <= 0.0f) return;
  const vector3 impulse = explosion_impulse_at(info, centre, target->position, 1.0f, info->radius);
  if (vector3_length(impulse) > 0.0f) physkit_body_apply_point_impulse(target->body, impulse, centre);
}

void run(const explosion_request& r) {
  // Counted before the definition is checked, so requests that do nothing are in the total too.
  ++g_run_count;
  const explosion_info* info = r.info;
  if (!info || info->radius <= 0.0f) return;
  object_handle found[EXPLOSION_TARGETS_MAX];
  int count = object_query_sphere(r.position, info->radius, SPATIAL_DYNAMIC, OBJECT_TYPE_MOVER, -1, found,
                                  EXPLOSION_TARGETS_MAX, nullptr, nullptr);
  const vector3 direction = direction_of(r);
  for (int i = 0; i < count; ++i) {
    object* target = object_from_handle(found[i]);
    if (target && !target->is_being_destroyed())
      object_mover_apply_explosion(static_cast<object_mover*>(target), r.attacker, info, r.position, direction);
  }
  // The array is used again, as the movers in it are done with. other_body keeps movers out of
  // this search, so none is hit twice.
  count = physics_query_sphere(r.position, info->radius, found, EXPLOSION_TARGETS_MAX, COLLISION_INFO_OVERLAP_QUERY,
                               other_body, nullptr);
  for (int i = 0; i < count; ++i)
    if (object* target = object_from_handle(found[i])) push_body(target, info, r.position);
}

}  // namespace

void explosion_runner_frame(float) {
  explosion_request taken[EXPLOSION_REQUESTS_MAX];
  const int count = explosion_requests_drain(taken, EXPLOSION_REQUESTS_MAX);
  for (int i = 0; i < count; ++i) run(taken[i]);
}

void explosion_runner_clear() { explosion_requests_clear(); }

int explosion_runner_run_count() { return g_run_count; }
