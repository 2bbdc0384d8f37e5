#include "ai/combat/combat_probes.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_checks.h"
#include "ai/ai_helpers.h"
#include "ai/awareness.h"
#include "ai/awareness_checks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception.h"
#include "base/geometry.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "characters/teams.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/queries.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr float KEEP_AWAY_TOUCHING = 2.25f;
constexpr float KEEP_AWAY = 3.25f;
constexpr float AVOID_TOUCHING = 2.5f;
constexpr float AVOID = 4.0f;
constexpr float TOO_CLOSE_PUSH = 2.5f;
constexpr float NAVMESH_MARGIN = 1.25f;
constexpr float PARALLEL_EPSILON = 1e-7f;
constexpr float CHEST_HEIGHT = 1.2f;

bool timer_running(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }

vector3 up(const vector3& p, float h) { return vector3{p.x, p.y + h, p.z}; }

// The horizontal unit direction from a to b; (1, 0, 0) when they stand on one spot.
vector3 flat_direction(const vector3& from, const vector3& to) {
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length < PARALLEL_EPSILON) return vector3{1.0f, 0.0f, 0.0f};
  return vector3{dx / length, 0.0f, dz / length};
}

float flat_distance(const vector3& a, const vector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

float sign_of(float v) { return v < 0.0f ? -1.0f : 1.0f; }

struct ignore_context {
  const object* a;
  const object* b;
};

bool ignore_filter(object* obj, void* user) {
  const auto* c = static_cast<const ignore_context*>(user);
  return obj != c->a && obj != c->b;
}

// A sphere sweep of radius 0.5 from `from` to `to`: true when it meets anything but the ignored.
bool sweep_hits(const vector3& from, const vector3& to, collision_filter_info filter, const ignore_context* ignore,
                vector3* hit) {
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.radius = PROBE_SWEEP_RADIUS;
  r.filter_info = filter;
  if (ignore) {
    r.filter_callback = ignore_filter;
    r.filter_data = const_cast<ignore_context*>(ignore);
  }
  physics_hit_list hits;
  if (!physics_linear_cast(&r, &hits) || hits.count() == 0) return false;
  if (hit) *hit = hits[0].position;
  return true;
}

// The turret of an awareness entry, when it is usable, armed and operated.
bool manned_turret_fire(object_handle handle, vector3* muzzle, vector3* forward, float* reach, float* cone) {
  turret* t = turret_from_handle(handle);
  if (!t || !turret_is_usable(t, false) || !turret_get_operator(t)) return false;
  weapon* w = weapon_from_object(turret_get_primary_weapon(t));
  if (!w || !w->winfo) return false;
  matrix33 orientation;
  if (!weapon_get_muzzle_transform(w, muzzle, &orientation)) return false;
  *forward = orientation.forward;
  *reach = w->winfo->range * TURRET_FIRE_RANGE_SCALE;
  *cone = 2.0f * w->winfo->spread_max;
  return true;
}

bool strafe_ally(object* obj, void* user) {
  const npc* n = static_cast<const npc*>(user);
  human* h = human_of(obj);
  return h && h != n && !h->is_dead() && objects_are_allied(n, h) &&
         std::fabs(h->position.y - n->position.y) < STRAFE_ALLY_HEIGHT;
}

}  // namespace

bool closest_points_of_lines(const vector3& a0, const vector3& a1, const vector3& b0, const vector3& b1, float* s,
                             float* t, vector3* on_a, vector3* on_b) {
  const vector3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
  const float a = vector3_dot(d1, d1), e = vector3_dot(d2, d2), f = vector3_dot(d2, r);
  const float c = vector3_dot(d1, r), b = vector3_dot(d1, d2);
  const float denom = a * e - b * b;
  if (a < PARALLEL_EPSILON || e < PARALLEL_EPSILON || std::fabs(denom) < PARALLEL_EPSILON * a * e) return false;
  *s = (b * f - c * e) / denom;
  *t = (a * f - b * c) / denom;
  *on_a = a0 + d1 * *s;
  *on_b = b0 + d2 * *t;
  return true;
}

bool step_crosses_fire_line(const vector3& from, const vector3& to, const vector3& muzzle, const vector3& forward,
                            float reach, float cone_half_angle) {
  const vector3 end = muzzle + forward * reach;
  float s = 0.0f, t = 0.0f;
  vector3 on_step, on_fire;
  if (!closest_points_of_lines(from, to, muzzle, end, &s, &t, &on_step, &on_fire)) return false;
  if (s < TURRET_FIRE_MIN_STEP || t <= 0.0f || t > 1.0f) return false;
  if (s > 1.0f) {
    on_step = to;
    segment_closest_point(on_fire, to, muzzle, end);
  }
  if (vector3_distance_squared(on_step, on_fire) < TURRET_FIRE_CLEARANCE * TURRET_FIRE_CLEARANCE) return true;
  const vector3 toward = vector3_normalized_safe(on_step - muzzle);
  const float dot = std::clamp(vector3_dot(toward, forward), -1.0f, 1.0f);
  return std::acos(dot) <= cone_half_angle;
}

bool ai_segment_crosses_turret_fire(npc* n, const vector3& from, const vector3& to) {
  const ai_awareness* a = n && n->ai_info ? &n->ai_info->awareness : nullptr;
  if (!a) return false;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_TURRET); e; e = ai_awareness_next_entry(a, e)) {
    vector3 muzzle, forward;
    float reach = 0.0f, cone = 0.0f;
    if (!manned_turret_fire(e->handle, &muzzle, &forward, &reach, &cone)) continue;
    if (step_crosses_fire_line(from, to, muzzle, forward, reach, cone)) return true;
  }
  return false;
}

bool step_crosses_leader_line(const vector3& from, const vector3& to, const vector3& muzzle, const vector3& aim,
                              float length) {
  const vector3 fire_end = muzzle + vector3_normalized_safe(aim - muzzle) * length;
  float s = 0.0f, t = 0.0f;
  vector3 on_fire, on_step;
  if (!closest_points_of_lines(muzzle, fire_end, up(from, LEADER_FIRE_RAISE), up(to, LEADER_FIRE_RAISE), &s, &t,
                               &on_fire, &on_step))
    return false;
  s = std::clamp(s, 0.0f, 1.0f);
  t = std::clamp(t, 0.0f, 1.0f);
  const vector3 step_from = up(from, LEADER_FIRE_RAISE), step_to = up(to, LEADER_FIRE_RAISE);
  on_fire = muzzle + (fire_end - muzzle) * s;
  on_step = step_from + (step_to - step_from) * t;
  return s > 0.0f && t > 0.0f &&
         vector3_distance_squared(on_fire, on_step) <= LEADER_FIRE_CLEARANCE * LEADER_FIRE_CLEARANCE;
}

bool ai_segment_crosses_leader_fire(npc* n, const vector3& from, const vector3& to) {
  human* leader = n ? human_of(ai_get_squad_leader_or_player(n->ai_info, true)) : nullptr;
  if (!leader || !timer_running(leader->status.timers[HUMAN_STATUS_ALERT_TIMER])) return false;
  weapon* w = weapon_from_object(human_get_weapon(leader));
  if (!w || !weapon_info_ammo_is_attack_type(w->winfo)) return false;
  vector3 muzzle;
  matrix33 orientation;
  if (!weapon_get_muzzle_transform(w, &muzzle, &orientation)) muzzle = w->position;
  return step_crosses_leader_line(from, to, muzzle, human_aim_point(leader), w->winfo->max_engagement_distance);
}

bool ai_check_step_destination(npc* n, const vector3& destination, vector3* ground) {
  if (!n) return false;
  if (ai_segment_crosses_turret_fire(n, n->position, destination)) return false;
  if (ai_segment_crosses_leader_fire(n, n->position, destination)) return false;
  const ignore_context ignore{n, nullptr};
  if (sweep_hits(up(n->position, PROBE_SWEEP_HEIGHT), up(destination, PROBE_SWEEP_HEIGHT), COLLISION_INFO_AI_MOVEMENT,
                 &ignore, nullptr))
    return false;
  physics_ray_request r;
  r.from = up(destination, PROBE_SWEEP_HEIGHT);
  r.to = up(destination, -PROBE_FLOOR_DEPTH);
  r.filter_info = COLLISION_INFO_AI_MOVEMENT;
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits) || hits.count() == 0) return false;
  if (ground) *ground = hits[0].position;
  return true;
}

bool ai_standing_point_blocked(const vector3& point, npc* n, vector3* standing_point) {
  if (!n) return true;
  const ignore_context ignore{n, nullptr};
  if (sweep_hits(up(n->position, PROBE_SWEEP_HEIGHT), up(point, PROBE_SWEEP_HEIGHT), COLLISION_INFO_AI_STANDING,
                 &ignore, nullptr))
    return true;
  float h = 0.0f;
  if (!terrain_height_at(point.x, point.z, false, &h, nullptr)) return true;
  const float allowance = 0.5f * flat_distance(n->position, point);
  if (h - n->position.y > allowance) return true;
  if (n->position.y - h <= allowance) {
    if (standing_point) *standing_point = vector3{point.x, h, point.z};
    return false;
  }
  // The ground drops too far: a floor above it will do.
  vector3 floor;
  const vector3 low{point.x, point.y + PROBE_SWEEP_RADIUS - allowance, point.z};
  if (!sweep_hits(up(point, PROBE_SWEEP_HEIGHT), low, COLLISION_INFO_AI_STANDING, nullptr, &floor)) return true;
  if (standing_point) *standing_point = floor;
  return false;
}

bool combat_line_of_fire_from(const npc* n, const vector3& from, float eye_height, const human* target) {
  if (!n || !target) return false;
  ignore_context ignore{n, target};
  physics_ray_request r;
  r.from = up(from, eye_height);
  r.to = up(target->position, CHEST_HEIGHT);
  r.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
  r.filter_callback = ignore_filter;
  r.filter_data = &ignore;
  physics_hit_list hits;
  return !physics_ray_cast(&r, &hits) || hits.count() == 0;
}

bool shooter_line_get(human* h, shooter_line* out) {
  if (!h || !out) return false;
  *out = shooter_line{};
  out->shooter = h;
  const player* local = local_player_get();
  if (local && static_cast<const object*>(local) == static_cast<const object*>(h)) {
    out->aim_point = human_aim_point(h);
    out->has_aim = true;
    return true;
  }
  if (h->subtype != OBJECT_SUBTYPE_NPC) return false;
  if (human* target = human_from_handle(h->status.target)) {
    out->aim_point = target->position;
    out->has_aim = true;
  }
  return true;
}

vector3 shooter_line_avoidance(const vector3& target, const vector3& npc_position, const shooter_line& record,
                               float radius) {
  const vector3 shooter = record.shooter ? record.shooter->position : npc_position;
  const vector3 t = flat_direction(npc_position, target);
  const float along_target = flat_distance(npc_position, target);
  const vector3 w{npc_position.x - shooter.x, 0.0f, npc_position.z - shooter.z};
  const float ds = flat_distance(shooter, npc_position);
  const vector3 u = flat_direction(shooter, npc_position);
  const vector3 shooter_push = u * std::max(0.0f, radius - ds);
  vector3 own_push{0.0f, 0.0f, 0.0f};
  const float b = (shooter.x - npc_position.x) * t.x + (shooter.z - npc_position.z) * t.z;
  if (b >= 0.0f && b <= along_target) {
    const float c = w.x * t.z - w.z * t.x;
    own_push = vector3{t.z, 0.0f, -t.x} * (sign_of(c) * std::max(0.0f, radius - std::fabs(c)));
  }
  vector3 line_push{0.0f, 0.0f, 0.0f};
  if (record.has_aim) {
    const vector3 a = flat_direction(shooter, record.aim_point);
    const float reach = flat_distance(shooter, record.aim_point);
    const float k = w.x * a.x + w.z * a.z;
    if (k >= 0.0f && k <= reach) {
      const float g = w.x * a.z - w.z * a.x;
      line_push = vector3{a.z, 0.0f, -a.x} * (sign_of(g) * std::max(0.0f, radius - std::fabs(g)));
    }
  }
  return shooter_push * 2.0f + own_push + line_push;
}

bool ai_strafe_offset(vector3* offset, npc* n, const human* target) {
  if (!offset || !n || !target) return false;
  *offset = vector3{0.0f, 0.0f, 0.0f};
  const ai_awareness* a = n->ai_info ? &n->ai_info->awareness : nullptr;
  const bool touching =
      a && ai_building_distance(a) == 0.0f && !ai_object_on_navmesh_ground(n, NAVMESH_MARGIN, nullptr);
  const float keep_away = touching ? KEEP_AWAY_TOUCHING : KEEP_AWAY;
  const float avoid = touching ? AVOID_TOUCHING : AVOID;
  const float d = flat_distance(n->position, target->position);
  bool too_close = false;
  if (d < keep_away) {
    *offset = *offset + flat_direction(n->position, target->position) * (-TOO_CLOSE_PUSH * (keep_away - d));
    too_close = true;
  }
  object_handle found[SHOOTER_LINES_MAX];
  const int count =
      ai_query_objects_in_sphere(n->position, STRAFE_QUERY_RADIUS, found, SHOOTER_LINES_MAX, strafe_ally, n);
  shooter_line lines[SHOOTER_LINES_MAX];
  int used = 0;
  for (int i = 0; i < count; ++i) {
    human* h = human_from_handle(found[i]);
    const weapon* w = weapon_from_object(h ? human_get_weapon(h) : nullptr);
    if (!w) continue;
    const int32_t left = ai_weapon_refire_time_left(w);
    if (left < 0 || left > STRAFE_ALLY_REFIRE_MS) continue;
    if (shooter_line_get(h, &lines[used])) ++used;
  }
  if (used == 0 && !too_close) return false;
  for (int i = 0; i < used; ++i)
    *offset = *offset + shooter_line_avoidance(target->position, n->position, lines[i], avoid);
  return true;
}

int ai_query_objects_in_sphere(const vector3& centre, float radius, object_handle* out, int max,
                               ai_sphere_filter filter, void* user) {
  world& wm = world_main();
  if (!wm.objects || !out || max <= 0) return 0;
  const world_object_list& list = wm.type_lists[OBJECT_TYPE_HUMAN];
  int count = 0;
  for (int i = 0; i < list.count && count < max; ++i) {
    object* obj = wm.objects[list.items[i]];
    if (!obj || obj->subtype != OBJECT_SUBTYPE_NPC) continue;
    if (vector3_distance_squared(obj->position, centre) > radius * radius) continue;
    if (filter && !filter(obj, user)) continue;
    out[count++] = obj->handle;
  }
  return count;
}
