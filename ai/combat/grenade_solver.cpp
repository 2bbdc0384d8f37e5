/*
 * Finds a launch velocity that brings a grenade to its target, or reports that no throw fits.
 * grenade_throw_solve fills a throw_context with the target point, the release point and the
 * weapon's limits, rejects throws that would catch friends, moves the aim to a cover node if
 * needed, then tries the throw kinds in order of preference. The kinds share a set of ray and
 * navigation tests whose results are cached in the context, so each runs when first asked for.
 * Cached results depend on the aim point; whoever moves it must clear the ones already computed.
 */
#include "ai/combat/grenade_solver.h"

#include <cmath>

#include "ai/combat/cover_choice.h"
#include "ai/combat/cover_search.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/target_acquisition.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_hits.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "vehicles/vehicle.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// Used by the flight equation y = vy * t - HALF_G * t * t and by the apex height vy * vy / TWO_G.
constexpr float HALF_G = THROW_GRAVITY / 2.0f;
constexpr float TWO_G = THROW_GRAVITY * 2.0f;
constexpr float DEGREES = 3.14159265f / 180.0f;
constexpr float PI = 3.14159265f;

// Per mode and kind: the distance jitter range [min, max) (none: both 0) and the cone half-angle.
struct throw_kind_row {
  float jitter_min, jitter_max, cone_degrees;
};
// Indexed by mode, then kind. A negative jitter drops the grenade short of the aim point and a
// positive one carries it past.
constexpr throw_kind_row THROW_KIND_TABLE[THROW_MODE_COUNT][THROW_KIND_COUNT] = {
    {{-2.5f, 1.5f, 7.5f}, {0.0f, 0.0f, 5.0f}, {-2.0f, 1.0f, 5.0f}},
    {{-1.0f, 1.5f, 3.0f}, {0.0f, 0.0f, 3.0f}, {-1.0f, 1.5f, 3.0f}},
    {{-1.5f, 1.5f, 7.5f}, {0.0f, 0.0f, 5.0f}, {-1.0f, 1.0f, 5.0f}},
};
// Cosines of the cone half-angles, the form finish hands to vector3_random_in_cone. They are zero
// until grenade_solver_init has run.
float g_cone_cos[THROW_MODE_COUNT][THROW_KIND_COUNT];
bool g_cones_ready = false;
// Off, it removes the distance jitter and the cone; the random shares of flight time and speed in
// the throw kinds remain.
bool g_scatter = true;

// Local release offsets (right, up, forward).
constexpr vector3 RELEASE_POSE_0{-1.0f, 1.2f, 0.0f};
constexpr vector3 RELEASE_POSE_1{1.0f, 1.2f, 0.0f};
constexpr vector3 RELEASE_POSE_LOW{0.0f, 1.2f, 0.0f};
constexpr vector3 RELEASE_STANDING{0.3f, 2.0f, 0.4f};
constexpr vector3 RELEASE_CROUCHED{-0.15f, 1.5f, 0.3f};

vector3 raised(const vector3& p, float by) { return {p.x, p.y + by, p.z}; }

// d (unit horizontal direction, (1, 0, 0) when the points coincide horizontally), h and dy.
struct throw_geometry {
  vector3 d{1.0f, 0.0f, 0.0f};
  float h = 0.0f;
  float dy = 0.0f;
};

// Splits the path into horizontal and vertical parts so the arcs can be solved in two dimensions.
// From (0, 2, 0) to (3, 1, 4): h = 5, d = (0.6, 0, 0.8), dy = -1.
throw_geometry geometry_to(const vector3& from, const vector3& to) {
  throw_geometry g;
  const vector3 flat{to.x - from.x, 0.0f, to.z - from.z};
  g.h = vector3_length(flat);
  if (g.h > 0.0f) g.d = flat * (1.0f / g.h);
  g.dy = to.y - from.y;
  return g;
}

float jitter(const throw_context* c, int kind) {
  const throw_kind_row& r = THROW_KIND_TABLE[c->mode][kind];
  if (!g_scatter || r.jitter_max <= r.jitter_min) return 0.0f;
  return random_float_range(r.jitter_min, r.jitter_max);
}

// Only the direction scatters; the speed stays as solved, so the start speed limit checked by the
// caller still holds.
bool finish(throw_context* c, int kind, const vector3& direction, float speed) {
  vector3 unit = direction;
  if (g_scatter) unit = vector3_random_in_cone(direction, g_cone_cos[c->mode][kind], 1.0f);
  c->launch_velocity = unit * speed;
  return true;
}

// ---- the rays ----

struct throw_ray_context {
  const npc* thrower;
};

// A hit on the thrower or on a human unfriendly to it is ignored; anything else counts.
bool throw_ray_filter(object* obj, void* data) {
  const auto* rc = static_cast<const throw_ray_context*>(data);
  if (!obj || obj->type != OBJECT_TYPE_HUMAN) return true;
  // The ray starts at the thrower's hand, so its own body would otherwise block nearly every
  // throw.
  if (obj == rc->thrower) return false;
  return !objects_are_unfriendly(obj, rc->thrower);
}

// The closest hit of the ray, or none (false).
bool throw_ray(const throw_context* c, const vector3& from, const vector3& to, physics_ray_hit* out) {
  throw_ray_context rc{c->thrower};
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.filter_info = COLLISION_INFO_PROJECTILE;
  r.filter_callback = throw_ray_filter;
  r.filter_data = &rc;
  r.hit_mode = PHYSICS_HIT_CLOSEST;
  physics_hit_list hits;
  // A cast that fails is treated like one that hits nothing: the way counts as clear.
  if (!physics_ray_cast(&r, &hits) || hits.count() == 0) return false;
  *out = hits[0];
  return true;
}

// A hit less than 1 m from the end has practically arrived. Something the target holds in its
// hands does not shield it from a blast either, so such a hit is forgiven too.
bool hit_harmless(const throw_context* c, const physics_ray_hit& hit, const vector3& end) {
  if (vector3_distance_squared(hit.position, end) < 1.0f) return true;
  object* o = object_from_handle(hit.object);
  return o && object_is_held_by_human(o, c->target);
}

bool ray_clear_or_harmless(const throw_context* c, const vector3& from, const vector3& to) {
  physics_ray_hit hit;
  return !throw_ray(c, from, to, &hit) || hit_harmless(c, hit, to);
}

// ---- the five tests ----

float line_raise(const throw_context* c) { return c->node ? 0.0f : THROW_LINE_RAISE; }

// The aim is raised off the ground so the ray does not graze it; the exposed point of a cover node
// is used as it is.
bool test_line_clear(throw_context* c) {
  return ray_clear_or_harmless(c, c->release_point, raised(c->aim_point, line_raise(c)));
}

// Checks an arc that takes the whole fuse time. The vertical speed comes from solving dy = vy * t
// - HALF_G * t * t for t = fuse_time, and the curve is approximated by two straight rays, hand to
// apex and apex to aim point.
bool test_lob_arc_clear(throw_context* c) {
  if (c->fuse_time <= 0.0f) return false;  // no fuse: no timed arc
  const throw_geometry g = geometry_to(c->release_point, c->aim_point);
  const float vh = g.h / c->fuse_time;
  const float vy = g.dy / c->fuse_time + HALF_G * c->fuse_time;
  if (std::sqrt(vh * vh + vy * vy) > c->start_speed) return false;
  const float ta = vy / THROW_GRAVITY;
  const vector3 apex = c->release_point + g.d * (vh * ta) + vector3{0.0f, vy * vy / TWO_G, 0.0f};
  physics_ray_hit hit;
  // The rising half tolerates no hit at all; the falling half accepts one near its end, where the
  // grenade is meant to come down.
  if (throw_ray(c, c->release_point, apex, &hit)) return false;
  return ray_clear_or_harmless(c, apex, c->aim_point);
}

// Prefers the cell at the aim point and falls back to the nearest border point of the mesh. The
// cell and the clamped point are kept in the context for test_half_path_clear.
bool test_landing_on_mesh(throw_context* c) {
  vector3 p = c->aim_point;
  nav_cell* cell = nav_find_nearest_cell(c->aim_point, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, nullptr);
  if (!cell && !nav_find_nearest_border_point(c->aim_point, NAV_MESH_FOOT, &p, &cell)) return false;
  if (!cell) return false;
  float navpoint_d2 = 0.0f;
  // Matters for the border fallback: with a cell found directly, p is still the aim point, its
  // distance is 0 and no navpoint can be nearer.
  if (navpoint_find_nearest(c->aim_point, &navpoint_d2) && navpoint_d2 < vector3_distance_squared_xz(c->aim_point, p))
    return false;
  c->landing_cell = cell;
  c->landing_point = nav_cell_clamp_point(cell, p);
  return true;
}

bool test_half_path_clear(throw_context* c) {
  // Not just a condition: this call fills landing_cell and landing_point, which the probe below
  // starts from.
  if (!throw_test_holds(c, THROW_TEST_LANDING_ON_MESH)) return false;
  nav_move_request r;
  r.start = c->landing_point;
  r.start_cell = c->landing_cell;
  r.dx = (c->release_point.x - c->landing_point.x) * 0.5f;
  r.dz = (c->release_point.z - c->landing_point.z) * 0.5f;
  nav_move_result m;
  nav_move_probe_fan(&m, r);
  if (m.kind == NAV_MOVE_REACHED) return true;
  const float half = std::sqrt(vector3_distance_squared_xz(c->landing_point, c->release_point)) * 0.5f;
  // A probe that stops within 1 m of the halfway point is good enough. With 12 m between the
  // points half is 6: stopping at 5.3 passes, stopping at 4.5 fails.
  return half - m.distance <= 1.0f;
}

// Here a hit is the good result: something stands behind the aim point that can stop a grenade
// flying past.
bool test_backstop(throw_context* c) {
  const throw_geometry g = geometry_to(c->release_point, c->aim_point);
  const vector3 from = raised(c->aim_point, line_raise(c));
  physics_ray_hit hit;
  return throw_ray(c, from, from + g.d * THROW_BACKSTOP_DISTANCE, &hit);
}

bool run_test(throw_context* c, throw_test test) {
  switch (test) {
    case THROW_TEST_LINE_CLEAR: return test_line_clear(c);
    case THROW_TEST_LOB_ARC_CLEAR: return test_lob_arc_clear(c);
    case THROW_TEST_LANDING_ON_MESH: return test_landing_on_mesh(c);
    case THROW_TEST_HALF_PATH_CLEAR: return test_half_path_clear(c);
    case THROW_TEST_BACKSTOP: return test_backstop(c);
  }
  return false;
}

// Two bits per test: one says the answer is known, the other what it is. This also lets a caller
// dictate a result without running the test.
void record_test(throw_context* c, throw_test test, bool holds) {
  c->tests_computed |= test;
  if (holds)
    c->tests_hold |= test;
  else
    c->tests_hold &= static_cast<uint8_t>(~test);
}

// ---- the kinds ----

bool throw_lob(throw_context* c) {
  if (c->fuse_time <= 0.0f || !throw_test_holds(c, THROW_TEST_LOB_ARC_CLEAR)) return false;
  const throw_geometry g = geometry_to(c->release_point, c->aim_point);
  const float j = jitter(c, THROW_KIND_LOB);
  // Landing after 70 to 90 percent of the fuse leaves a moment on the ground before the blast.
  // With a 3 s fuse and a share of 0.8 the flight takes 2.4 s, and 12 m without jitter needs 5 m/s
  // horizontally.
  const float t = c->fuse_time * random_float_range(0.7f, 0.9f);
  const vector3 v = g.d * ((g.h + j) / t) + vector3{0.0f, g.dy / t + HALF_G * t, 0.0f};
  const float speed = vector3_length(v);
  // The arc test checked the speed for the full fuse time; the shorter flight and the jitter
  // change it, so the limit is applied again.
  if (speed > c->start_speed || speed <= 0.0f) return false;
  return finish(c, THROW_KIND_LOB, v * (1.0f / speed), speed);
}

bool throw_direct(throw_context* c) {
  if (!throw_test_holds(c, THROW_TEST_LINE_CLEAR)) return false;
  // On foot, a target with walkable ground at the landing point and nothing behind it gets no
  // direct throw, as the grenade would carry on past. Vehicles skip this check.
  if (!human_get_vehicle(c->target) && !throw_test_holds(c, THROW_TEST_BACKSTOP) &&
      throw_test_holds(c, THROW_TEST_LANDING_ON_MESH))
    return false;
  const vector3 aim = raised(c->aim_point, line_raise(c));
  const throw_geometry g = geometry_to(c->release_point, aim);
  const float v = c->start_speed * random_float_range(0.8f, 1.0f);
  if (v <= 0.0f || g.h <= 0.0f) return false;
  // Solves for x = sin(2 * alpha) in p * x^2 + q * x + s = 0, from the flight equation with the
  // time eliminated. Example with dy = 0, h = 10 and v * v = 20 * THROW_GRAVITY: a = -5, p = 100,
  // q = -100, disc = 0 and x = 0.5, so alpha is 15 or 75 degrees.
  const float a = -THROW_GRAVITY * g.h * g.h / (v * v);
  const float p = g.h * g.h + g.dy * g.dy;
  const float q = 2.0f * g.h * (a - g.dy);
  // q^2 - 4ps with s = (a - dy)^2 - dy^2 reduces to 4 dy^2 (h^2 + dy^2 - (a - dy)^2). Taken in
  // that form it loses nothing to cancellation, and with the aim level with the hand (dy = 0) the
  // two roots meet at 0 instead of rounding to no root at all.
  const float disc = 4.0f * g.dy * g.dy * (g.h * g.h + g.dy * g.dy - (a - g.dy) * (a - g.dy));
  if (disc < 0.0f) return false;
  const float root = std::sqrt(disc);
  const float xs[2] = {(-q - root) / (2.0f * p), (-q + root) / (2.0f * p)};
  bool found = false;
  float best_t = 0.0f, best_alpha = 0.0f;
  for (float x : xs) {
    if (x < -1.0f || x > 1.0f) continue;
    const float as = std::asin(x);
    // Two angles share each sine, as = 2 * alpha and its supplement, which makes up to four
    // candidates: a flat and a steep arc per root.
    for (float alpha : {as / 2.0f, (PI - as) / 2.0f}) {
      const float t = g.h / (v * std::cos(alpha));
      // A flight time of 0 or below (aim points far below the hand) is no arc.
      if (!(t > 0.0f)) continue;
      const float y = c->release_point.y + v * std::sin(alpha) * t - HALF_G * t * t;
      // Squaring the equation brings in roots that miss the aim, so each candidate is flown and
      // its height compared. The negated comparison also rejects NaN.
      if (!(std::fabs(y - aim.y) < THROW_DIRECT_HEIGHT_TOLERANCE)) continue;
      // The shortest flight wins, which in the example above is the 15 degree arc.
      if (found && !(t < best_t)) continue;
      found = true;
      best_t = t;
      best_alpha = alpha;
    }
  }
  if (!found) return false;
  const vector3 direction = g.d * std::cos(best_alpha) + vector3{0.0f, std::sin(best_alpha), 0.0f};
  return finish(c, THROW_KIND_DIRECT, direction, v);
}

// Throws short so that the grenade touches down part of the way and covers the rest along the
// ground. That is why the half of the path nearer the landing point must be open.
bool throw_bounce(throw_context* c) {
  if (c->fuse_time <= 0.0f) return false;
  if (!throw_test_holds(c, THROW_TEST_LINE_CLEAR) || !throw_test_holds(c, THROW_TEST_LANDING_ON_MESH) ||
      !throw_test_holds(c, THROW_TEST_HALF_PATH_CLEAR))
    return false;
  const throw_geometry g = geometry_to(c->release_point, c->aim_point);
  const float j = jitter(c, THROW_KIND_BOUNCE);
  const float t = 0.85f * c->fuse_time;
  const float vh = (g.h + j) / t;
  // On a very short throw a negative jitter can outweigh the distance, which would send the
  // grenade backwards.
  if (!(vh > 0.0f)) return false;
  const float k = random_float_range(0.5f, 0.75f);
  // Time of the first touchdown, at 50 to 75 percent of the distance. With h = 12, no jitter and a
  // 4 s fuse: t = 3.4, vh is about 3.53, and for k = 0.5 the grenade lands 6 m out after 1.7 s.
  // The vertical speed is then chosen to meet the straight line to the aim point there.
  const float t1 = k * g.h / vh;
  if (!(t1 > 0.0f)) return false;
  const vector3 v = g.d * vh + vector3{0.0f, k * g.dy / t1 + HALF_G * t1, 0.0f};
  const float speed = vector3_length(v);
  if (speed > c->start_speed) return false;
  return finish(c, THROW_KIND_BOUNCE, v * (1.0f / speed), speed);
}

// The order given is the order throw_try_kinds tries them in; entries beyond the list's capacity
// are dropped.
void set_kinds(throw_context* c, std::initializer_list<int> kinds) {
  c->kind_count = 0;
  for (int k : kinds)
    if (c->kind_count < THROW_KIND_LIST_CAPACITY) c->kinds[c->kind_count++] = static_cast<int8_t>(k);
}

bool vehicle_target_point(throw_context* c, bool lead) {
  object* o = object_from_handle(c->target->vehicle_handle);
  if (!o || o->type != OBJECT_TYPE_VEHICLE) return false;
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  // Aims at the bottom of the vehicle rather than its origin: at height 10 with lo.y = -0.5 the
  // point lies at 9.5.
  c->target_point = raised(o->position, lo.y);
  if (lead) {
    // Vururedo throwers lead by the time their throw needs at an assumed speed, so lead grows with
    // distance; other teams lead by a fixed share of the fuse.
    const float seconds = c->thrower->team == TEAM_VURUREDO
                              ? vector3_distance(c->target_point, c->thrower->position) / THROW_TEAM3_LEAD_SPEED
                              : THROW_LEAD_SHARE * c->fuse_time;
    vector3 velocity{0.0f, 0.0f, 0.0f};
    if (vehicle* v = vehicle_from_object(o)) vehicle_get_chassis_velocity(v, &velocity);
    c->target_point = c->target_point + velocity * seconds;
    float ground = 0.0f;
    // A straight prediction can run into a rising slope, so the point is lifted to the terrain,
    // but it is not lowered where the ground falls away.
    if (terrain_height_at(c->target_point.x, c->target_point.z, false, &ground, nullptr) && ground > c->target_point.y)
      c->target_point.y = ground;
  }
  if (c->thrower->team == TEAM_VURUREDO)
    set_kinds(c, {THROW_KIND_DIRECT, THROW_KIND_BOUNCE, THROW_KIND_LOB});
  else
    set_kinds(c, {THROW_KIND_BOUNCE, THROW_KIND_LOB});
  return true;
}

// The cover node the target is assumed to hide behind (tests a to d of the search).
bool cover_candidate_passes(const throw_context* c, const cover_node* node) {
  if (std::fabs(node->position.y - c->target_point.y) > THROW_COVER_HEIGHT) return false;
  // Compares with the blast radius that throw_context_build set, margin included, so the thrower
  // does not aim at cover close enough to be hit itself.
  if (!(vector3_distance_squared(node->position, c->thrower->position) > c->blast_radius_squared)) return false;
  // A node without standing fire qualifies only if it is not low and can be fired from on the left
  // or right side.
  if (!(node->firing_flags & COVER_FIRE_STANDING)) {
    if (node->state_flags & COVER_NODE_LOW) return false;
    if (!(node->firing_flags & (COVER_FIRE_LEFT | COVER_FIRE_RIGHT))) return false;
  }
  return cover_node_rate_against_point(node, c->target->handle, c->release_point, false) == 2;
}

cover_node* cover_the_target_hides_behind(const throw_context* c) {
  // The node the target actually holds wins outright, without the candidate tests. Only when there
  // is none are nearby nodes searched.
  if (cover_node* own = cover_node_from_handle(c->target->status.cover_node)) return own;
  object_handle found[THROW_COVER_CANDIDATES];
  const int count =
      ai_collect_cover_nodes_near(c->target_point, THROW_COVER_SEARCH_RADIUS, found, THROW_COVER_CANDIDATES);
  cover_node* best = nullptr;
  float best_d2 = 0.0f;
  for (int i = 0; i < count; ++i) {
    cover_node* node = cover_node_from_handle(found[i]);
    if (!node || !cover_candidate_passes(c, node)) continue;
    const float d2 = vector3_distance_squared_xz(node->position, c->target_point);
    if (best && !(d2 < best_d2)) continue;
    best = node;
    best_d2 = d2;
    // Within 1 m of the target point no other node would make a useful difference, so the search
    // stops.
    if (best_d2 < 1.0f) break;
  }
  return best;
}

}  // namespace

// Runs on demand from throw_context_build; calling it again merely recomputes the same values.
bool grenade_solver_init() {
  for (int m = 0; m < THROW_MODE_COUNT; ++m)
    for (int k = 0; k < THROW_KIND_COUNT; ++k)
      g_cone_cos[m][k] = std::cos(THROW_KIND_TABLE[m][k].cone_degrees * DEGREES);
  g_cones_ready = true;
  return true;
}

void grenade_solver_set_scatter(bool on) { g_scatter = on; }

const explosion_info* grenade_explosion(const weapon_info* info) {
  if (!info) return nullptr;
  // An explosion set aside for AI use takes precedence over the weapon's normal one. The actions
  // read their radii through this too, so planning and solving work with the same blast.
  return info->ai_explosion ? info->ai_explosion : info->explosion;
}

// Picks the hand offset by cover pose or posture and turns it into the world by the NPC's
// orientation. A pose or posture without an offset gives the NPC's own position.
vector3 throw_release_point(const npc* n) {
  if (!n) return {};
  const vector3* offset = nullptr;
  if (n->movement_state == HUMAN_ACTION_STATE_COVER) {
    switch (human_get_cover_pose(n)) {
      case 0: offset = &RELEASE_POSE_0; break;
      case 1: offset = &RELEASE_POSE_1; break;
      case 2:
      case 3: offset = &RELEASE_POSE_LOW; break;
      default: break;
    }
  } else if (n->posture == 0) {
    offset = &RELEASE_STANDING;
  } else if (n->posture == 1) {
    offset = &RELEASE_CROUCHED;
  }
  return offset ? vector3_to_world(*offset, n->position, n->orientation) : n->position;
}

// Answers from the cache when the test has run before, including when it failed. A test may ask
// for another one, as the half path test does for the landing.
bool throw_test_holds(throw_context* c, throw_test test) {
  if (c->tests_computed & test) return (c->tests_hold & test) != 0;
  const bool holds = run_test(c, test);
  record_test(c, test, holds);
  return holds;
}

// Resets the context first, so nothing cached survives from an earlier throw. On false the context
// is only partly filled and must not be used.
bool throw_context_build(throw_context* c, npc* thrower, object* grenade, human* target, int mode, bool lead) {
  *c = throw_context{};
  if (!g_cones_ready) grenade_solver_init();
  weapon* w = weapon_from_object(grenade);
  const weapon_info* info = w ? w->winfo : nullptr;
  const explosion_info* blast = grenade_explosion(info);
  if (!thrower || !thrower->ai_info || !target || !blast) return false;
  c->thrower = thrower;
  c->info = info;
  c->fuse_time = static_cast<float>(static_cast<uint16_t>(info->fuse_time)) / 1000.0f;
  c->fuse_range = info->fuse_distance;
  c->start_speed = info->start_speed;
  c->mode = mode;
  c->target = target;
  c->release_point = throw_release_point(thrower);
  ai_awareness* a = &thrower->ai_info->awareness;
  c->entry = ai_awareness_find_entry(a, target->handle, AI_AW_ENEMY_LOCATION);
  // An awareness entry is required in every mode, even when the aim comes from the target's real
  // position.
  if (!c->entry) return false;
  switch (mode) {
    case THROW_MODE_TARGET:
      if (lead) {
        vector3 velocity;
        // Without a tracked velocity there is no lead and the build fails; the caller can then try
        // again with lead off.
        if (!ai_track_velocity(a, target, &velocity) ||
            !ai_track_predict(a, target, THROW_LEAD_SHARE * c->fuse_time, &velocity, &c->target_point))
          return false;
      } else {
        c->target_point = target->position;
      }
      set_kinds(c, {THROW_KIND_BOUNCE, THROW_KIND_DIRECT, THROW_KIND_LOB});
      break;
    case THROW_MODE_LAST_KNOWN:
      c->aim_at_last_known = 1;
      c->target_point = c->entry->position;
      set_kinds(c, {THROW_KIND_BOUNCE, THROW_KIND_DIRECT, THROW_KIND_LOB});
      break;
    case THROW_MODE_VEHICLE:
      if (!vehicle_target_point(c, lead)) return false;
      break;
    default: return false;
  }
  const float reach = THROW_RANGE_SHARE * c->fuse_range;
  // Measured in three dimensions from the hand, after any lead, so a fast target can move out of
  // range by prediction alone.
  if (vector3_distance_squared(c->release_point, c->target_point) > reach * reach) return false;
  c->aim_point = c->target_point;
  const float r = blast->knockdown_radius + THROW_BLAST_MARGIN;
  c->blast_radius_squared = r * r;
  return true;
}

bool throw_friendly_in_blast(const throw_context* c) {
  const world& w = world_main();
  if (!w.objects) return false;
  const int own_team = c->thrower->team;
  // Checked because the team numbers are handed to the attitude lookup below.
  if (own_team < 0 || own_team >= TEAM_COUNT) return false;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < list.count; ++i) {
    human* h = human_of(w.objects[list.items[i]]);
    if (!h || h->team < 0 || h->team >= TEAM_COUNT) continue;
    // team_get_attitude answers 0 in a match without teams: nobody is friendly there.
    if (team_get_attitude(h->team, own_team) < ATTITUDE_FRIENDLY) continue;
    if (h->is_dead() || h->has_flag_b(OBJECT_B_NOT_VALID)) continue;
    // Measured around the target point, as the aim has not yet been moved to cover when this runs.
    // The thrower is not skipped, so it counts like any other human of a friendly team.
    if (vector3_distance_squared(h->position, c->target_point) < c->blast_radius_squared) return true;
  }
  return false;
}

bool throw_aim_at_cover(throw_context* c) {
  if (throw_test_holds(c, THROW_TEST_LINE_CLEAR)) return true;
  // The line test was run for the old aim point. Forgetting it makes the throw kinds test the new
  // one; no other test has run yet at this stage of grenade_throw_solve.
  c->tests_computed &= static_cast<uint8_t>(~THROW_TEST_LINE_CLEAR);
  cover_node* node = cover_the_target_hides_behind(c);
  if (!node) return false;
  vector3 exposed;
  int pose = -1;
  bool over = false;
  if (!cover_node_fire_position(c->thrower->position, node, &exposed, &pose, &over)) return false;
  c->node = node;
  c->aim_point = exposed;
  c->cover_pose = pose;
  c->cover_kind = over ? 1 : 0;
  // A target exposed over the top of its cover is not reached by a bounce, so that kind is
  // dropped. The backstop is recorded as present, which lets throw_direct pass without a ray for
  // it.
  if (c->cover_kind == 1) {
    set_kinds(c, {THROW_KIND_DIRECT, THROW_KIND_LOB});
    record_test(c, THROW_TEST_BACKSTOP, true);
  }
  return true;
}

// Stops at the first kind that works, leaving its result in launch_velocity. The rolls are random,
// so the same context can yield another kind on another call.
bool throw_try_kinds(throw_context* c, int* out_kind) {
  *out_kind = -1;
  for (int i = 0; i < c->kind_count; ++i) {
    bool ok = false;
    switch (c->kinds[i]) {
      case THROW_KIND_LOB: ok = throw_lob(c); break;
      case THROW_KIND_DIRECT: ok = throw_direct(c); break;
      case THROW_KIND_BOUNCE: ok = throw_bounce(c); break;
      default: break;
    }
    if (ok) {
      *out_kind = c->kinds[i];
      return true;
    }
  }
  return false;
}

bool grenade_throw_solve(npc* thrower, object* grenade, human* target, int mode, bool lead, vector3* out_velocity,
                         int* out_kind) {
  int kind = -1;
  if (out_kind) *out_kind = -1;
  throw_context c;
  if (!throw_context_build(&c, thrower, grenade, target, mode, lead)) return false;
  if (throw_friendly_in_blast(&c)) return false;
  // Only the last-known mode looks for cover. A blocked line with no usable node ends the solve
  // here, before any lob is considered.
  if (c.aim_at_last_known && !throw_aim_at_cover(&c)) return false;
  if (!throw_try_kinds(&c, &kind)) return false;
  // Written on success alone; after a failure the velocity is untouched and out_kind holds -1.
  if (out_velocity) *out_velocity = c.launch_velocity;
  if (out_kind) *out_kind = kind;
  return true;
}
