#include "ai/driving/drive_blocked.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/drive_record.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle.h"
#include "world/object.h"

namespace {

struct blocked_way {
  vector3 forward, right;
  float half_width = 0.0f;
};

blocked_way blocked_way_of(vehicle* v) {
  blocked_way f;
  f.forward = vector3_normalized_safe({v->orientation.forward.x, 0.0f, v->orientation.forward.z});
  f.right = {f.forward.z, 0.0f, -f.forward.x};
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  f.half_width = (hi.x - lo.x) * 0.5f;
  return f;
}

// A person on foot or a vehicle other than the car itself.
object* blocked_candidate_object(const vehicle* v, object_handle h) {
  object* o = object_from_handle(h);
  if (!o || o == v) return nullptr;
  if (o->type == OBJECT_TYPE_VEHICLE) return o;
  if (o->type != OBJECT_TYPE_HUMAN) return nullptr;
  human* person = human_from_handle(h);
  if (!person || person->is_dead() || person->vehicle_handle != OBJECT_HANDLE_NONE) return nullptr;
  return o;
}

// How far ahead of the car the object lies, or -1 when it lies behind, beyond reach or beside its
// way (`in_way` false: only ahead and reach count).
float blocked_ahead_of(vehicle* v, const blocked_way& f, object* o, bool in_way) {
  const vector3 to = o->position - v->position;
  const float ahead = vector3_dot(to, f.forward);
  if (ahead <= 0.0f || ahead > DRIVE_BLOCKER_AHEAD) return -1.0f;
  if (!in_way) return ahead;
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  const float half_size = 0.5f * std::max(hi.x - lo.x, hi.z - lo.z);
  return std::fabs(vector3_dot(to, f.right)) <= f.half_width + half_size + DRIVE_BLOCKER_SIDE_MARGIN ? ahead : -1.0f;
}

}  // namespace

bool drive_blocked_held(const vehicle* v) {
  return v && (ai_drive_yielding(&v->ai_drive) || timestamp_valid(v->ai_drive.stuck_since));
}

int drive_blockers_ahead(vehicle* v, object_handle out[DRIVE_BLOCKERS]) {
  for (int i = 0; i < DRIVE_BLOCKERS; ++i) out[i] = OBJECT_HANDLE_NONE;
  if (!v) return 0;
  const ai_drive_record& r = v->ai_drive;
  const blocked_way f = blocked_way_of(v);
  int count = 0;
  // The one it yields to (a car it lets go first) comes first wherever it stands ahead.
  if (ai_drive_yielding(&r)) {
    object* o = blocked_candidate_object(v, r.yield_to);
    if (o && blocked_ahead_of(v, f, o, false) >= 0.0f) out[count++] = o->handle;
  }
  // Then the nearest of the memory's people and vehicles in its way.
  struct candidate {
    object_handle handle;
    float ahead;
  };
  candidate found[AVOID_OBSTACLES];
  int n = 0;
  const int memory = std::min<int>(r.probe.obstacle_count, AVOID_OBSTACLES);
  for (int i = 0; i < memory; ++i) {
    const object_handle h = r.probe.obstacle_handles[i];
    if (count > 0 && out[0] == h) continue;
    object* o = blocked_candidate_object(v, h);
    const float ahead = o ? blocked_ahead_of(v, f, o, true) : -1.0f;
    if (ahead >= 0.0f) found[n++] = {h, ahead};
  }
  std::stable_sort(found, found + n, [](const candidate& a, const candidate& b) { return a.ahead < b.ahead; });
  for (int i = 0; i < n && count < DRIVE_BLOCKERS; ++i) out[count++] = found[i].handle;
  return count;
}

void drive_blocked_update(vehicle* v) {
  if (!v) return;
  ai_drive_record& r = v->ai_drive;
  float speed = 0.0f;
  if (!vehicle_get_forward_speed(v, &speed)) speed = vector3_dot(v->linear_velocity, v->orientation.forward);
  // A car that gets going again, or backs up to free itself, is no longer held up.
  if (r.mode != AI_DRIVE_MODE_ON || v->subtype == VEHICLE_SUBTYPE_FLYER || std::fabs(speed) >= DRIVE_BLOCKED_SPEED ||
      timestamp_valid(r.backup_since)) {
    r.slow_since = timestamp{};
    return;
  }
  // Held up from the first slow frame something holds it, until it gets going again (a car standing
  // for a person keeps waiting when its yield lapses between two looks ahead).
  if (!timestamp_valid(r.slow_since)) {
    if (drive_blocked_held(v)) timestamp_set(r.slow_since, 0);
    return;
  }
  if (timestamp_time_since(r.slow_since) < DRIVE_BLOCKED_AFTER_MS) return;
  if (timestamp_valid(r.blocked_timer) && !timestamp_elapsed(r.blocked_timer)) return;
  object_handle found[DRIVE_BLOCKERS];
  if (drive_blockers_ahead(v, found) == 0) return;
  timestamp_set(r.blocked_timer, DRIVE_BLOCKED_MS);
  for (int i = 0; i < DRIVE_BLOCKERS; ++i) r.blockers[i] = found[i];
  r.slow_since = timestamp{};
}
