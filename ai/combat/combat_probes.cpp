/*
 * Answers short-range movement questions for an NPC in combat by mixing physics casts, line
 * geometry and navigation-mesh walks. The step checks gather a turret's or the leader's line of
 * fire and pass it to plain geometry tests, then sweep for room and floor. The strafe offset
 * queries nearby allies, turns them into shooter lines and sums a horizontal push from each. The
 * escape and retreat probes first settle on a start cell, then walk a fan of directions from it.
 * The flee search instead expands cells inside a scratch area shared with other navigation
 * searches, so it must be opened and closed around the search.
 */
#include "ai/combat/combat_probes.h"

#include <algorithm>
#include <cmath>

#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_obstacles.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/nav_walks.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/perception.h"
#include "base/geometry.h"
#include "base/math_scalar.h"
#include "base/random.h"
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
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// Horizontal distances used by ai_strafe_offset: KEEP_AWAY is measured to the target, AVOID to
// allies and their lines of fire. The smaller TOUCHING values apply when the building distance is
// zero and the NPC is off the navmesh ground.
constexpr float KEEP_AWAY_TOUCHING = 2.25f;
constexpr float KEEP_AWAY = 3.25f;
constexpr float AVOID_TOUCHING = 2.5f;
constexpr float AVOID = 4.0f;
// Metres of push per metre of intrusion. With a keep-away of 3.25 and the target 2.25 away, the
// push is 2.5 * 1.0 = 2.5.
constexpr float TOO_CLOSE_PUSH = 2.5f;
constexpr float NAVMESH_MARGIN = 1.25f;
// Serves both as the shortest usable length and as the relative tolerance for parallel lines.
constexpr float PARALLEL_EPSILON = 1e-7f;
constexpr float CHEST_HEIGHT = 1.2f;
// Used as a limit for "within 75 degrees of" tests on unit vectors, and as the forward part of the
// 75 degree retreat candidates.
constexpr float COS_75 = 0.258819f;
constexpr int BUILDING_RETREAT_LAST_KIND = 21;  // the navpoint kinds of building paths, 10..21

vector3 up(const vector3& p, float h) { return vector3{p.x, p.y + h, p.z}; }

// The horizontal unit direction from a to b; (1, 0, 0) when they stand on one spot.
vector3 flat_direction(const vector3& from, const vector3& to) {
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // The fixed fallback avoids a division by zero and still hands callers a unit vector they can
  // scale.
  if (length < PARALLEL_EPSILON) return vector3{1.0f, 0.0f, 0.0f};
  return vector3{dx / length, 0.0f, dz / length};
}

// Zero counts as positive, so an NPC exactly on a line of fire is still pushed to one side instead
// of having its push multiplied by zero.
float sign_of(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Up to two objects that a cast passes through; a null member excludes nothing. The cast keeps a
// bare pointer to this, so it has to outlive the call.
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
    // The request takes a non-const pointer; ignore_filter casts it back to const and does not
    // write through it.
    r.filter_data = const_cast<ignore_context*>(ignore);
  }
  physics_hit_list hits;
  // A failed cast and an empty hit list both count as a clear path, and `hit` is then left
  // unwritten.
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
  // All four outputs are set only when this succeeds. Reach is stretched a quarter beyond the
  // weapon's range, so a range of 40 gives 50, and the cone is twice the largest spread.
  if (!weapon_get_muzzle_transform(w, muzzle, &orientation)) return false;
  *forward = orientation.forward;
  *reach = w->winfo->range * TURRET_FIRE_RANGE_SCALE;
  *cone = 2.0f * w->winfo->spread_max;
  return true;
}

// Sphere filter for ai_strafe_offset: living allies other than the NPC itself. The height limit
// leaves out allies on another storey, whose lines of fire do not matter to a sideways step.
bool strafe_ally(object* obj, void* user) {
  const npc* n = static_cast<const npc*>(user);
  human* h = human_of(obj);
  return h && h != n && !h->is_dead() && objects_are_allied(n, h) &&
         std::fabs(h->position.y - n->position.y) < STRAFE_ALLY_HEIGHT;
}

}  // namespace

bool closest_points_of_lines(const vector3& a0, const vector3& a1, const vector3& b0, const vector3& b1, float* s,
                             float* t, vector3* on_a, vector3* on_b) {
  // Minimises the distance between the two lines by solving for both parameters at once. For a
  // from (0,0,0) to (2,0,0) and b from (1,0,-1) to (1,0,1): a = e = 4, b = 0, c = -2, f = 2, so s
  // = t = 0.5 and both points are (1,0,0). The parameters are not clamped, so callers must handle
  // values outside 0..1.
  const vector3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
  const float a = vector3_dot(d1, d1), e = vector3_dot(d2, d2), f = vector3_dot(d2, r);
  const float c = vector3_dot(d1, r), b = vector3_dot(d1, d2);
  const float denom = a * e - b * b;
  // The determinant equals a * e times the squared sine of the angle between the lines, so scaling
  // the tolerance by a * e makes the parallel test independent of segment length. The outputs stay
  // untouched on false, and both fire-line tests then report no crossing.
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
  // The step is the first line, so s runs along the step and t along the fire. With fire from the
  // origin along +z for 50, a step from (-2,0,10) to (2,0,10) gives s = 0.5 and t = 0.2 at
  // distance 0, which is a crossing.
  if (!closest_points_of_lines(from, to, muzzle, end, &s, &t, &on_step, &on_fire)) return false;
  if (s < TURRET_FIRE_MIN_STEP || t <= 0.0f || t > 1.0f) return false;
  // The lines come closest beyond the end of the step, so the destination is measured against the
  // fire segment instead. A step from (-4,0,10) to (-2,0,10) gives s = 2; it ends 2 from the line,
  // and then counts only if the cone is at least about 0.197 radians.
  if (s > 1.0f) {
    on_step = to;
    segment_closest_point(on_fire, to, muzzle, end);
  }
  if (vector3_distance_squared(on_step, on_fire) < TURRET_FIRE_CLEARANCE * TURRET_FIRE_CLEARANCE) return true;
  const vector3 toward = vector3_normalized_safe(on_step - muzzle);
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN. `forward` must be a unit vector for this to be an angle.
  const float dot = std::clamp(vector3_dot(toward, forward), -1.0f, 1.0f);
  return std::acos(dot) <= cone_half_angle;
}

bool ai_segment_crosses_turret_fire(npc* n, const vector3& from, const vector3& to) {
  const ai_awareness* a = n && n->ai_info ? &n->ai_info->awareness : nullptr;
  // An NPC without AI data knows of no turrets, so nothing is crossed.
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
  // The fire is the first line here, the reverse of step_crosses_fire_line: s runs along the fire
  // and t along the step.
  float s = 0.0f, t = 0.0f;
  vector3 on_fire, on_step;
  if (!closest_points_of_lines(muzzle, fire_end, up(from, LEADER_FIRE_RAISE), up(to, LEADER_FIRE_RAISE), &s, &t,
                               &on_fire, &on_step))
    return false;
  // The points returned above belong to infinite lines, so both are rebuilt below from the clamped
  // parameters. A step at z = 10 from x = -4 to x = -1 against fire along +z has t = 4/3; clamped
  // to 1 it ends 1.0 from the line and counts.
  s = std::clamp(s, 0.0f, 1.0f);
  t = std::clamp(t, 0.0f, 1.0f);
  const vector3 step_from = up(from, LEADER_FIRE_RAISE), step_to = up(to, LEADER_FIRE_RAISE);
  on_fire = muzzle + (fire_end - muzzle) * s;
  on_step = step_from + (step_to - step_from) * t;
  // A parameter clamped to 0 means the closest approach lies behind the muzzle or behind the start
  // of the step, so a step leading away from the line is allowed.
  return s > 0.0f && t > 0.0f &&
         vector3_distance_squared(on_fire, on_step) <= LEADER_FIRE_CLEARANCE * LEADER_FIRE_CLEARANCE;
}

bool ai_segment_crosses_leader_fire(npc* n, const vector3& from, const vector3& to) {
  human* leader = n ? human_of(ai_get_squad_leader_or_player(n->ai_info, true)) : nullptr;
  // The leader's line matters only while the alert timer runs; with no leader or a stopped timer
  // the step is free.
  if (!leader || !ai_timer_running(leader->status.timers[HUMAN_STATUS_ALERT_TIMER])) return false;
  weapon* w = weapon_from_object(human_get_weapon(leader));
  if (!w || !weapon_info_ammo_is_attack_type(w->winfo)) return false;
  vector3 muzzle;
  matrix33 orientation;
  // Without a muzzle transform the weapon's own position is close enough to start the line.
  if (!weapon_get_muzzle_transform(w, &muzzle, &orientation)) muzzle = w->position;
  return step_crosses_leader_line(from, to, muzzle, human_aim_point(leader), w->winfo->max_engagement_distance);
}

bool ai_check_step_destination(npc* n, const vector3& destination, vector3* ground) {
  if (!n) return false;
  if (ai_segment_crosses_turret_fire(n, n->position, destination)) return false;
  if (ai_segment_crosses_leader_fire(n, n->position, destination)) return false;
  // The sweep starts inside the NPC's own body, which would otherwise block every step.
  const ignore_context ignore{n, nullptr};
  if (sweep_hits(up(n->position, PROBE_SWEEP_HEIGHT), up(destination, PROBE_SWEEP_HEIGHT), COLLISION_INFO_AI_MOVEMENT,
                 &ignore, nullptr))
    return false;
  // The sweep proves there is room but not that there is ground, so this ray rejects steps over a
  // drop. For a destination at height 5 it runs from 5.8 down to 4.0. `ground` is written only
  // when the whole check passes.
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
  // With no NPC there is nothing to measure from, so the point counts as blocked.
  if (!n) return true;
  const ignore_context ignore{n, nullptr};
  if (sweep_hits(up(n->position, PROBE_SWEEP_HEIGHT), up(point, PROBE_SWEEP_HEIGHT), COLLISION_INFO_AI_STANDING,
                 &ignore, nullptr))
    return true;
  float h = 0.0f;
  if (!terrain_height_at(point.x, point.z, false, &h, nullptr)) return true;
  // The height change allowed is half the horizontal distance, a slope of one in two. For a point
  // 4 away the allowance is 2: terrain 2.5 higher is refused, terrain 1.5 lower is accepted, and
  // terrain 3 lower goes on to the floor search.
  const float allowance = 0.5f * vector3_distance_xz(n->position, point);
  if (h - n->position.y > allowance) return true;
  if (n->position.y - h <= allowance) {
    if (standing_point) *standing_point = vector3{point.x, h, point.z};
    return false;
  }
  // The ground drops too far: a floor above it will do.
  vector3 floor;
  // Adding the radius puts the bottom of the sphere, not its centre, at the allowance below the
  // point. With an allowance of 2 the centre stops 1.5 below the point and the sphere reaches 2
  // below.
  const vector3 low{point.x, point.y + PROBE_SWEEP_RADIUS - allowance, point.z};
  if (!sweep_hits(up(point, PROBE_SWEEP_HEIGHT), low, COLLISION_INFO_AI_STANDING, nullptr, &floor)) return true;
  if (standing_point) *standing_point = floor;
  return false;
}

bool combat_line_of_fire_from(const npc* n, const vector3& from, float eye_height, const human* target) {
  if (!n || !target) return false;
  // Both ends of the ray lie within bodies, so shooter and target are passed through and any
  // remaining hit is something in between. `from` need not be where the NPC stands, which lets a
  // caller test a position before moving there.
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
  // Both pointers are converted to the common base so that the same object compares equal.
  if (local && static_cast<const object*>(local) == static_cast<const object*>(h)) {
    out->aim_point = human_aim_point(h);
    out->has_aim = true;
    return true;
  }
  // A human that is neither the local player nor an NPC gives no record, although `out` has
  // already been reset.
  if (h->subtype != OBJECT_SUBTYPE_NPC) return false;
  // An NPC without a target still succeeds with has_aim false; shooter_line_avoidance then keeps
  // it clear of the shooter's body and skips the line of fire.
  if (human* target = human_from_handle(h->status.target)) {
    out->aim_point = target->position;
    out->has_aim = true;
  }
  return true;
}

vector3 shooter_line_avoidance(const vector3& target, const vector3& npc_position, const shooter_line& record,
                               float radius) {
  // Everything here is horizontal. Three pushes are added: away from the shooter, sideways off the
  // shooter when it stands along the NPC's way to the target, and sideways out of the shooter's
  // line of fire. Each fades to zero at `radius`.
  const vector3 shooter = record.shooter ? record.shooter->position : npc_position;
  const vector3 t = flat_direction(npc_position, target);
  const float along_target = vector3_distance_xz(npc_position, target);
  const vector3 w{npc_position.x - shooter.x, 0.0f, npc_position.z - shooter.z};
  const float ds = vector3_distance_xz(shooter, npc_position);
  const vector3 u = flat_direction(shooter, npc_position);
  const vector3 shooter_push = u * std::max(0.0f, radius - ds);
  vector3 own_push{0.0f, 0.0f, 0.0f};
  // Projects the shooter onto the NPC's path; a shooter behind the NPC or beyond the target does
  // not obstruct it.
  const float b = (shooter.x - npc_position.x) * t.x + (shooter.z - npc_position.z) * t.z;
  if (b >= 0.0f && b <= along_target) {
    // Signed sideways offset of the NPC from the shooter, so the push widens the gap on the side
    // the NPC is already on. With the NPC at the origin, the target at (0,0,10), the shooter at
    // (1,0,3) and radius 4: b = 3, c = -1, and the push is (-3,0,0).
    const float c = w.x * t.z - w.z * t.x;
    own_push = vector3{t.z, 0.0f, -t.x} * (sign_of(c) * std::max(0.0f, radius - std::fabs(c)));
  }
  vector3 line_push{0.0f, 0.0f, 0.0f};
  if (record.has_aim) {
    const vector3 a = flat_direction(shooter, record.aim_point);
    const float reach = vector3_distance_xz(shooter, record.aim_point);
    // How far along the aim the NPC stands; behind the shooter or past the aim point it is out of
    // the line of fire. For a shooter at (0,0,-5) aiming at (0,0,10), an NPC at (1,0,0) and radius
    // 4: k = 5, g = 1, and the push is (3,0,0).
    const float k = w.x * a.x + w.z * a.z;
    if (k >= 0.0f && k <= reach) {
      const float g = w.x * a.z - w.z * a.x;
      line_push = vector3{a.z, 0.0f, -a.x} * (sign_of(g) * std::max(0.0f, radius - std::fabs(g)));
    }
  }
  // The shooter's body weighs double, so separation wins over the sideways pushes at close range.
  return shooter_push * 2.0f + own_push + line_push;
}

bool ai_strafe_offset(vector3* offset, npc* n, const human* target) {
  if (!offset || !n || !target) return false;
  *offset = vector3{0.0f, 0.0f, 0.0f};
  const ai_awareness* a = n->ai_info ? &n->ai_info->awareness : nullptr;
  // Both conditions must hold: zero building distance and no navmesh ground under the NPC within
  // the margin.
  const bool touching =
      a && ai_building_distance(a) == 0.0f && !ai_object_on_navmesh_ground(n, NAVMESH_MARGIN, nullptr);
  const float keep_away = touching ? KEEP_AWAY_TOUCHING : KEEP_AWAY;
  const float avoid = touching ? AVOID_TOUCHING : AVOID;
  const float d = vector3_distance_xz(n->position, target->position);
  bool too_close = false;
  if (d < keep_away) {
    *offset = *offset + flat_direction(n->position, target->position) * (-TOO_CLOSE_PUSH * (keep_away - d));
    too_close = true;
  }
  object_handle found[SHOOTER_LINES_MAX];
  // The query is capped at the size of `lines`, and `used` cannot pass `count`, so the array
  // cannot overflow.
  const int count =
      ai_query_objects_in_sphere(n->position, STRAFE_QUERY_RADIUS, found, SHOOTER_LINES_MAX, strafe_ally, n);
  shooter_line lines[SHOOTER_LINES_MAX];
  int used = 0;
  for (int i = 0; i < count; ++i) {
    human* h = human_from_handle(found[i]);
    const weapon* w = weapon_from_object(h ? human_get_weapon(h) : nullptr);
    if (!w) continue;
    const int32_t left = ai_weapon_refire_time_left(w);
    // Keeps allies whose weapon is due to fire again within 8 seconds; a negative time is skipped.
    if (left < 0 || left > STRAFE_ALLY_REFIRE_MS) continue;
    // A failed record does not advance `used`, so the next ally overwrites its slot.
    if (shooter_line_get(h, &lines[used])) ++used;
  }
  // The offset is already zero here, so a caller that ignores the result still adds nothing.
  if (used == 0 && !too_close) return false;
  for (int i = 0; i < used; ++i)
    *offset = *offset + shooter_line_avoidance(target->position, n->position, lines[i], avoid);
  return true;
}

namespace {

bool box_within(object* obj, const vector3& centre, float radius) {
  vector3 lo, hi;
  obj->get_world_bbox(&lo, &hi);
  // Clamping the centre to the box on each axis gives the box's nearest point; a centre inside the
  // box gives distance 0. A body therefore counts as soon as its box reaches the sphere, even when
  // its position lies outside.
  const vector3 nearest{std::clamp(centre.x, lo.x, hi.x), std::clamp(centre.y, lo.y, hi.y),
                        std::clamp(centre.z, lo.z, hi.z)};
  return vector3_distance_squared(nearest, centre) <= radius * radius;
}

}  // namespace

int ai_query_objects_in_sphere(const vector3& centre, float radius, object_handle* out, int max,
                               ai_sphere_filter filter, void* user) {
  world& wm = world_main();
  if (!wm.objects || !out || max <= 0) return 0;
  // missing: the spatial index's sphere query for lists above 100 characters (in the combat fire
  // benchmark's scene it finds none of the characters); the walk serves every list length.
  const world_object_list& list = wm.type_lists[OBJECT_TYPE_HUMAN];
  int count = 0;
  // Stops at `max` in list order, so with too many matches the earliest in the list are kept, not
  // the nearest.
  for (int i = 0; i < list.count && count < max; ++i) {
    object* obj = wm.objects[list.items[i]];
    // The box test runs before the caller's filter. Dead characters are not removed here; a filter
    // such as strafe_ally has to do that.
    if (!obj || obj->subtype != OBJECT_SUBTYPE_NPC || !box_within(obj, centre, radius)) continue;
    if (filter && !filter(obj, user)) continue;
    out[count++] = obj->handle;
  }
  return count;
}

// ---- walk probes and retreat searches ----

namespace {

// A positive angle turns +z toward +x: (0,0,1) turned by 90 degrees becomes (1,0,0). The height
// component is kept.
vector3 rotate_about_y(const vector3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return vector3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// Null is accepted because a cell edge without a neighbour is a null pointer.
bool cell_usable(const nav_cell* cell) { return cell && (cell->flags & NAV_CELL_BLOCKED) == 0; }

// The start of a probe: the point's own cell when the hint holds it (or a walk from the hint finds
// it), else the nearest cell; the point moved into that cell. False when none is found.
bool probe_start_cell(const vector3& q, nav_cell* hint, vector3* start, nav_cell** cell) {
  nav_cell* found = nullptr;
  if (hint && nav_cell_contains_point(hint, q)) {
    // A hint that holds the point but is blocked leaves `found` null, so the nearest-cell search
    // below takes over.
    if (cell_usable(hint)) found = hint;
  } else if (hint && nav_cell_edge_distance(q, hint) <= 100.0f) {
    nav_cell* walked = nullptr;
    if (nav_cell_walk_to_point(hint, q, NAV_AVOID_BLOCKED, &walked)) found = walked;
  }
  if (!found) found = nav_find_nearest_cell(q, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, nullptr);
  if (!found) return false;
  *cell = found;
  *start = nav_cell_clamp_point(found, q);
  return true;
}

// The nearest cell to the point (moved into it), else the nearest border point moved a little
// further from `from`; false when there is neither.
bool nearest_start(const vector3& point, const vector3& from, float border_reach, vector3* start, nav_cell** cell) {
  if (nav_cell* c = nav_find_nearest_cell(point, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, nullptr)) {
    *cell = c;
    *start = nav_cell_clamp_point(c, point);
    return true;
  }
  vector3 border;
  nav_cell* border_cell = nullptr;
  if (!nav_find_nearest_border_point(point, NAV_MESH_FOOT, &border, &border_cell) || !border_cell) return false;
  // A border_reach of 0 means no distance limit.
  if (border_reach > 0.0f && vector3_distance_xz(from, border) > border_reach) return false;
  *cell = border_cell;
  *start = nav_cell_clamp_point(border_cell, border + flat_direction(from, border) * PROBE_BORDER_STEP);
  return true;
}

}  // namespace

float nav_probe_walkable_distance(const vector3& start, nav_cell* start_cell, const vector3& direction, float reach,
                                  nav_cell** end_cell) {
  nav_move_request request;
  request.start = start;
  request.start_cell = start_cell;
  request.dx = direction.x * reach;
  request.dz = direction.z * reach;
  // The walk is started one direction-length ahead of `start` when a cell is found there;
  // otherwise the caller's start and cell are used unchanged.
  const vector3 q = start + direction;
  vector3 moved;
  nav_cell* moved_cell = nullptr;
  if (probe_start_cell(q, start_cell, &moved, &moved_cell)) {
    request.start = moved;
    request.start_cell = moved_cell;
  }
  request.flags = NAV_MOVE_TEST_START_DETOUR;
  nav_move_result result;
  nav_move_probe_fan(&result, request);
  if (end_cell) *end_cell = result.end_cell;
  // A completed walk returns the exact square of the reach, which lets nav_probe_fan see equal
  // results as ties. Otherwise the distance is taken from the caller's `start`, not from the moved
  // one: stopping 3 away returns 9.
  if (result.kind == NAV_MOVE_REACHED) return reach * reach;
  const float d = vector3_distance_xz(start, result.end);
  return d * d;
}

bool nav_probe_fan(const vector3& start, nav_cell* start_cell, const vector3& direction, float walk_step,
                   float walk_reach, vector3* out_direction, vector3* out_point, uint64_t* cell_handle) {
  vector3 candidates[7];
  candidates[0] = direction;
  const float fractions[3] = {1.0f / 6.0f, 0.5f, 1.0f};
  // Makes three random draws on each call, even if the straight direction wins, so a call advances
  // the generator by a fixed amount. The jitter is up to 3.75 degrees, and sharing it within a
  // pair keeps left and right symmetrical.
  for (int k = 0; k < 3; ++k) {
    const float jitter = random_float_range(-PROBE_FAN_JITTER, PROBE_FAN_JITTER);
    const float angle = (fractions[k] + jitter) * PROBE_FAN_SPAN_DEGREES * PI / 180.0f;
    candidates[2 * k + 1] = rotate_about_y(direction, angle);
    candidates[2 * k + 2] = rotate_about_y(direction, -angle);
  }
  int best = -1;
  float best_score = 0.0f;
  nav_cell* best_cell = nullptr;
  for (int i = 0; i < 7; ++i) {
    nav_cell* end = nullptr;
    const float r2 = nav_probe_walkable_distance(start, start_cell, candidates[i], walk_reach, &end);
    if (r2 < walk_step * walk_step) continue;
    // On open ground all seven walks reach the full distance and tie, so the unrotated direction
    // at index 0 is kept.
    if (best >= 0 && r2 <= best_score) continue;
    best = i;
    best_score = r2;
    best_cell = end;
  }
  if (best < 0) return false;
  // Scores are squared distances, hence the root: a best score of 36 puts the point 5.75 from the
  // start.
  vector3 point = start + candidates[best] * (std::sqrt(best_score) - PROBE_FAN_SHORTFALL);
  // Asking for the handle makes an end cell mandatory and clamps the point into it; without it the
  // point is returned unclamped.
  if (cell_handle) {
    if (!best_cell) return false;
    *cell_handle = nav_cell_to_handle(best_cell);
    point = nav_cell_clamp_point(best_cell, point);
  }
  if (out_direction) *out_direction = candidates[best];
  if (out_point) *out_point = point;
  return true;
}

int ai_probe_escape_direction(npc* n, const vector3& direction, float walk_step, float walk_reach,
                              vector3* out_direction, vector3* out_point, uint64_t* cell_handle) {
  if (!n) return PROBE_NONE;
  vector3 start = n->position;
  nav_cell* cell = nullptr;
  if (!ai_object_on_navmesh_ground(n, NAVMESH_MARGIN, &cell) || !cell) {
    vector3 border;
    // Cleared because the failed ground test may have left a cell behind.
    cell = nullptr;
    if (!nav_find_nearest_border_point(n->position, NAV_MESH_FOOT, &border, &cell)) return PROBE_NONE;
    if (vector3_distance_xz(n->position, border) > PROBE_ESCAPE_BORDER_REACH) return PROBE_NONE;
    // Carries on past the border in the direction from the NPC, so the start lies beyond the edge
    // before it is clamped into the cell.
    start = border + flat_direction(n->position, border) * PROBE_BORDER_STEP;
  }
  if (!cell) return PROBE_NONE;
  start = nav_cell_clamp_point(cell, start);
  // Done only once a start is known, so a PROBE_NONE result leaves the detour in place. A fan that
  // then fails has still dropped it.
  if (nav_obstacle_has_detour(n->nav_obstacle)) nav_obstacle_drop_detour(n->nav_obstacle);
  return nav_probe_fan(start, cell, direction, walk_step, walk_reach, out_direction, out_point, cell_handle)
             ? PROBE_FOUND
             : PROBE_FAILED;
}

int object_probe_escape_direction(object* obj, const vector3& direction, float walk_step, float walk_reach,
                                  vector3* out_direction, vector3* out_point, uint64_t* cell_handle) {
  if (!obj) return PROBE_NONE;
  vector3 start;
  nav_cell* cell = nullptr;
  // The zero reach accepts a border point at any distance, unlike the NPC version above.
  if (!nearest_start(obj->position, obj->position, 0.0f, &start, &cell)) return PROBE_NONE;
  return nav_probe_fan(start, cell, direction, walk_step, walk_reach, out_direction, out_point, cell_handle)
             ? PROBE_FOUND
             : PROBE_FAILED;
}

int ai_retreat_candidate(npc* n, const vector3& base_direction, int k, float walk_step, float walk_reach,
                         vector3* out_direction, vector3* out_point, uint64_t* cell_handle) {
  if (!n || k < 0 || k >= RETREAT_CANDIDATES) return PROBE_NONE;
  // PROBE_NONE at k = 0 can mean just that the NPC has no start on the mesh; candidates 1 to 5 do
  // not need one and may still succeed.
  if (k == 0)
    return ai_probe_escape_direction(n, base_direction, walk_step, walk_reach, out_direction, out_point, cell_handle);
  constexpr float COS40 = 0.7660444f, SIN40 = 0.6427876f, SIN75 = 0.965926f;
  // The base direction turned 90 degrees: +z gives +x. It must be horizontal and of unit length,
  // or the step will not be `walk_step` long.
  const vector3 side{base_direction.z, 0.0f, -base_direction.x};
  // Indexed directly by k; entry 0 is a placeholder, since k = 0 has already returned. For base
  // (0,0,1), k = 2 gives about (0.643,0,0.766) and k = 3 its mirror image.
  const float along[6] = {0.0f, 1.0f, COS40, COS40, COS_75, COS_75};
  const float across[6] = {0.0f, 0.0f, SIN40, -SIN40, SIN75, -SIN75};
  const vector3 direction = base_direction * along[k] + side * across[k];
  const vector3 point = n->position + direction * walk_step;
  // Direction and point are filled in before the checks, so they are written even when the result
  // is PROBE_FAILED; the cell handle is written only on PROBE_FOUND.
  if (out_direction) *out_direction = direction;
  if (out_point) *out_point = point;
  if (ai_standing_point_blocked(point, n, nullptr)) return PROBE_FAILED;
  nav_handle handle = NAV_HANDLE_NONE;
  if (!nav_find_nearest_cell(point, NAV_MESH_FOOT, &handle, true, NAV_AVOID_BLOCKED, nullptr)) return PROBE_FAILED;
  if (cell_handle) *cell_handle = handle;
  return PROBE_FOUND;
}

bool ai_find_building_retreat(npc* n, const vector3& wanted_direction, vector3* out_direction, vector3* out_point,
                              object_handle* navpoint_handle) {
  if (navpoint_handle) *navpoint_handle = OBJECT_HANDLE_NONE;
  if (!n) return false;
  navpoint* link_end = nullptr;
  float unused = 0.0f;
  navpoint* on = navpoint_nearest_or_link(n->position, NAVPOINT_PATH, BUILDING_RETREAT_LAST_KIND, &link_end, &unused);
  if (!on) return false;
  // Distance to the edge of the navpoint's disc, negative when the NPC is inside it.
  const float d = vector3_distance_xz(n->position, on->position) - on->outer_radius;
  // Writes whichever outputs were asked for and returns true, so each successful branch can end
  // with it.
  auto pick = [&](const vector3& direction, const vector3& point, object_handle handle) {
    if (out_direction) *out_direction = direction;
    if (out_point) *out_point = point;
    if (navpoint_handle) *navpoint_handle = handle;
    return true;
  };
  // The NPC is on a link between two navpoints rather than at one. The smaller of the two radii
  // serves as the half-width of the link.
  if (link_end && d > BUILDING_RETREAT_DISC_MARGIN) {
    const vector3 p = nav_segment_closest_point(on->position, link_end->position, n->position);
    const float r = std::min(on->outer_radius, link_end->outer_radius);
    // Inside the link's width the NPC heads for the end that better fits the wanted direction, the
    // far end on a tie. With radii 2 and 1 and a link from x = 0 to x = 10, an NPC at (5,0,1.2) is
    // 0.2 outside and still qualifies; at (5,0,2) it is 1.0 outside.
    if (vector3_distance_xz(p, n->position) - r <= BUILDING_RETREAT_DISC_MARGIN) {
      const vector3 to_on = flat_direction(n->position, on->position);
      const vector3 to_end = flat_direction(n->position, link_end->position);
      if (vector3_dot(wanted_direction, to_on) > vector3_dot(wanted_direction, to_end))
        return pick(to_on, on->position, on->handle);
      return pick(to_end, link_end->position, link_end->handle);
    }
    // Too far from the link: first return to its nearest point, whatever the wanted direction. The
    // handle names the navpoint, but the point is on the link.
    return pick(flat_direction(n->position, p), p, on->handle);
  }
  // Starting from this value rejects links more than 75 degrees off the wanted direction, so no
  // retreat is found when they all point elsewhere.
  float best = COS_75;
  navpoint* kept = nullptr;
  vector3 kept_direction;
  for (int i = 0; i < on->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    navpoint* linked = on->links[i];
    if (!linked) continue;
    const bool closed = (on->link_flags[i] & NAV_LINK_DETOUR_BLOCKED) != 0 || !navpoint_usable(linked);
    // The override switch admits closed links as well.
    if (closed && !nav_override_switch()) continue;
    const vector3 direction = flat_direction(n->position, linked->position);
    const float dot = vector3_dot(direction, wanted_direction);
    if (dot <= best) continue;
    best = dot;
    kept = linked;
    kept_direction = direction;
  }
  if (!kept) return false;
  return pick(kept_direction, kept->position, kept->handle);
}

float flee_cell_score(const vector3& cell_point, const npc* n, const vector3& threat_position, const object* box_from,
                      const nav_cell* cell) {
  // Lower is better for the fallback choice in nav_search_flee_cell, so distance from the threat
  // is negated: a cell 30 away starts at -30.
  float score = -vector3_distance(threat_position, cell_point);
  const vector3 back{-n->orientation.forward.x, 0.0f, -n->orientation.forward.z};
  const float back_length = vector3_length_xz(back);
  if (back_length > PARALLEL_EPSILON &&
      vector3_dot(flat_direction(n->position, cell_point), back * (1.0f / back_length)) >= COS_75)
    score += FLEE_BEHIND_BONUS;
  vector3 corners[3];
  if (!box_from || !cell || !nav_cell_vertices(cell, corners)) return score;
  // Flattens the vehicle's heading to a horizontal unit vector, so the box stays level on a slope.
  const vector3 forward = flat_direction(vector3{0.0f, 0.0f, 0.0f}, box_from->orientation.forward);
  const vector3 right{forward.z, 0.0f, -forward.x};
  for (const vector3& c : corners) {
    const vector3 offset = c - box_from->position;
    const float x = vector3_dot(offset, right), y = offset.y, z = vector3_dot(offset, forward);
    // The box covers 75 ahead of the vehicle and 15 to either side, with nothing behind it.
    // Corners are tested one by one, so a cell fully inside gains 120, while one at -30 with two
    // corners inside ends at 50 and can no longer be the fallback.
    if (x >= -15.0f && x <= 15.0f && y >= -100.0f && y <= 100.0f && z >= 0.0f && z <= 75.0f)
      score += FLEE_BOX_CORNER_PENALTY;
  }
  return score;
}

namespace {

struct flee_search {
  const npc* owner;
  vector3 threat_position;
  const object* box_from;  // the threat vehicle when its box counts
};

// The best-first search over the foot cells: the first cell at least `wanted` from the start, else
// the remembered cell of the lowest (negative) heuristic; the scratch is released by the caller.
bool nav_search_flee_cell(const flee_search& s, nav_cell* start_cell, const vector3& start, float wanted,
                          vector3* out) {
  // The large positive heuristic keeps the start cell from being remembered as a fallback, and
  // entry edge -1 means no edge is skipped when it is expanded.
  if (!nav_search_push(start_cell, start, 0.0f, FLEE_START_HEURISTIC, -1)) return false;
  const nav_cell* remembered = nullptr;
  float remembered_heuristic = 0.0f;
  while (nav_cell* c = nav_search_pop()) {
    // Copied, so the values stay as they were at the pop while neighbours are pushed and updated.
    const nav_search_node node = *nav_search_node_of(c);
    // Straight-line distance from the start, not the length of the path walked.
    if (vector3_distance(node.entry_point, start) >= wanted) {
      *out = node.entry_point;
      return true;
    }
    if (node.heuristic < 0.0f && (!remembered || node.heuristic < remembered_heuristic)) {
      remembered = c;
      remembered_heuristic = node.heuristic;
    }
    for (int i = 0; i < 3; ++i) {
      if (i == node.entry_edge) continue;
      nav_cell* next = c->neighbours[i];
      if (!cell_usable(next)) continue;
      const vector3 centre = nav_cell_center(next);
      // Path length so far, measured from cell centre to cell centre after the start point.
      const float cost = node.cost + vector3_distance(node.entry_point, centre);
      nav_search_node* seen = nav_search_node_of(next);
      int back_edge = -1;
      // Finds the neighbour's own edge that leads back to this cell, so its expansion can skip it;
      // it stays -1 if there is none.
      for (int e = 0; e < 3; ++e)
        if (next->neighbours[e] == c) back_edge = e;
      if (seen) {
        // Cells already expanded are not reopened, and an open one changes only for a cheaper
        // path. Its heuristic needs no update because it does not depend on the path.
        if (!seen->open || cost >= seen->cost) continue;
        seen->cost = cost;
        seen->entry_edge = static_cast<int8_t>(back_edge);
        // The lower cost can move the node ahead of its parents, so the heap order must be
        // restored.
        nav_search_sift_up(seen->heap_index);
        continue;
      }
      const float h = flee_cell_score(centre, s.owner, s.threat_position, s.box_from, next);
      if (!nav_search_push(next, centre, cost, h, back_edge)) break;  // full: as if nothing were left open
    }
  }
  if (!remembered) return false;
  *out = nav_cell_center(remembered);
  return true;
}

}  // namespace

bool ai_find_flee_point(vector3* point, npc* n, human* threat, float min_distance, float wanted_distance) {
  if (!point || !n || !threat) return false;
  vector3 start;
  nav_cell* cell = nullptr;
  if (!nearest_start(n->position, n->position, 0.0f, &start, &cell)) return false;
  object* vehicle = human_get_vehicle(threat);
  // A threat in a vehicle is measured from the vehicle.
  flee_search s{n, vehicle ? vehicle->position : threat->position, nullptr};
  // Draws 0 to 50 pass, 51 in 100. The draw is made only when there is a vehicle.
  if (vehicle && random_int_range(0, 99) <= FLEE_VEHICLE_PENALTY_CHANCE) s.box_from = vehicle;
  nav_search_begin();
  vector3 found;
  // The result is stored rather than returned, so nav_search_end runs whether or not a cell was
  // found.
  const bool ok = nav_search_flee_cell(s, cell, start, wanted_distance, &found);
  nav_search_end();
  // The minimum is measured from the NPC's real position, while the wanted distance counts from
  // the start on the mesh. A point that is too near ends in failure; the search is not resumed for
  // another.
  if (!ok || vector3_distance(found, n->position) < min_distance) return false;
  *point = found;
  return true;
}
