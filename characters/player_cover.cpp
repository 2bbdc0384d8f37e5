/*
 * Takes a player into cover, follows the wall and turns the stick into slides, edge stops,
 * step-outs, pop-ups and blind fire until the cover ends. player_update_cover_detection arms and
 * tries an entry, or runs the wall checks once in cover; player_update_cover_control acts on the
 * stick. Both meet in the player's cover state, where normal and lateral form the wall's frame,
 * and in move_kind, which names the current pose. The A and POS kinds belong to the positive
 * lateral side, B and NEG to the negative. human_end_cover is the common way out and clears that
 * state.
 */
#include "characters/player_cover.h"

#include <algorithm>
#include <cmath>

#include "app/gameflow.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "characters/character_table.h"
#include "characters/character_tweaks.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "physics/casts.h"
#include "physics/character_proxy.h"
#include "services/interface_services.h"
#include "world/inventory_items.h"
#include "world/materials.h"
#include "world/mover_rules.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr uint8_t OBJECT_TYPE_ITEM = 1;
constexpr uint8_t MOVER_SUBTYPE_GENERAL = 0;
constexpr vector3 UP{0.0f, 1.0f, 0.0f};
constexpr float PI = 3.14159265f;

// Entry.
constexpr float APPROACH_LIMIT_WALK_IN = -0.573f;
constexpr float APPROACH_LIMIT_BUTTON = -0.4f;
constexpr float WALL_CONTACT_COSINE = -0.4f;
// Used twice on the same hold time: a longer sprint hold blocks an entry, and in cover it discards
// a press that would have meant leaving.
constexpr int32_t SPRINT_HOLD_MS = 350;
constexpr int ACTION_HEAVY_PICK_UP = 1001;
constexpr int ACTION_AIR_MELEE = 990;
constexpr float ENTRY_PROBE_DEPTH = 0.7f;
constexpr float RAISED_PROBE = 0.45f;
constexpr int ENTRY_PROBES = 7;
constexpr int ENTRY_HITS_MIN = 4;
// Pairs of height and lateral offset. They are sorted by lateral from -0.3 to 0.3 because
// consistent_normal compares neighbouring hits; in another order a smooth curve could look like a
// series of breaks.
constexpr float ENTRY_PROBES_AT[ENTRY_PROBES][2] = {{0.35f, -0.3f}, {1.2f, -0.2f}, {0.45f, -0.1f}, {0.65f, 0.0f},
                                                    {1.0f, 0.1f},   {0.55f, 0.2f}, {1.1f, 0.3f}};
constexpr float HEADING_WRAP_LIMIT = 1.8f;
constexpr float HEADING_STEP_LIMIT = 0.15f;
constexpr float INTO_WALL_COSINE = -0.5f;
// Sweeps along the wall: radius, height, start depth into the wall, start lateral, extra depth and
// extra lateral.
constexpr float SIDE_SWEEP_RADIUS = 0.125f;
constexpr float SIDE_SWEEP_IN = 0.07f;
constexpr float SIDE_SWEEP_OUT = 0.5f;
constexpr float SIDE_SWEEP_DEPTH = 0.88f;
constexpr float SIDE_SWEEP_FURTHER = 0.2f;
// Wall checks.
constexpr float HEIGHT_SWEEP_RADIUS = 0.05f;
constexpr float HEIGHT_SWEEP_DEPTH = 1.0f;
constexpr float PRESENCE_DEPTH = 0.6f;
constexpr float PRESENCE_WIDE_DEPTH = 0.8f;
// Controls.
constexpr float STICK_DEAD = 0.05f;
constexpr float LOOK_AWAY_COSINE = 0.4f;
constexpr float PULL_AWAY = -0.65f;
constexpr float PROBE_TURN_COSINE = 0.95f;
constexpr int32_t LEAVE_GRACE_MS = 100;
constexpr float LOOK_AT_WALL_COSINE = -0.6f;
constexpr float LATERAL_MIN = 0.3f;
constexpr float LATERAL_REVERSE_MIN = 0.8f;
constexpr float RAMP_RISE = 10.0f;
constexpr float RAMP_FALL = 10.0f;
constexpr float RAMP_EDGE_MAX = 2.0f;
constexpr float RAMP_EDGE_FALL = 14.0f;
constexpr float EDGE_PROBE_DEPTH = 0.8f;
constexpr float EDGE_PROBE_RADIUS = 0.1f;
constexpr float EDGE_REACH_MIN = 0.35f;
constexpr float EDGE_REACH_STEP = 0.05f;
constexpr int32_t EDGE_MS = 1000;
constexpr int32_t EDGE_STOP_MS = 100;
constexpr float LOOK_BACK_COSINE = -0.822f;
constexpr float STEP_OUT_HEIGHT = 1.45f;
constexpr float STEP_OUT_LOW_HEIGHT = 1.0f;
constexpr float STEP_OUT_LOWER = 0.45f;
constexpr float LOW_SLIDE_FACTOR = 0.7f;
constexpr float POP_UP_INPUT = 0.5f;
constexpr int32_t AIM_MOVE_MS = 100;
constexpr int32_t AIM_MOVE_WEAPON_MS = 200;
constexpr int32_t RETURN_MS = 300;
constexpr int32_t FIRE_HOLD_MS = 200;
constexpr float LEAVE_STICK = -0.823f;
constexpr int32_t BLIND_FIRE_MS = 300;
constexpr float DIVE_PROBE_HEIGHT = 1.75f;
constexpr float DIVE_PROBE_RADIUS = 0.4f;
constexpr float DIVE_MOVE_INPUT = 0.2f;
constexpr float LOOK_YAW_LIMIT = 3.4906f;
constexpr float LOOK_PITCH_MIN = -1.0472f;
constexpr float LOOK_PITCH_MAX = 0.34906f;
constexpr float LOOK_DISTANCE = 10000.0f;

bool no_query(const player*) { return false; }
void no_view(const char*) {}
bool never_busy(const human*) { return false; }
void no_shatter(object*, const vector3&, const vector3&) {}

// With these defaults no button counts as held or pressed and no weapon as busy, while camera view
// and shatter requests are dropped.
const player_cover_hooks DEFAULT_HOOKS = {no_query, no_query, no_query, no_view, never_busy, no_shatter};
player_cover_hooks g_hooks = DEFAULT_HOOKS;

// The last frame's cover control values, read by the exit animation choice.
float g_last_move_value = 0.0f;

bool in_cover(const human* h) { return h->movement_state == HUMAN_ACTION_COVER; }
// A crouched player counts as in low cover even at a tall wall, so slide speed, edge probing and
// step-out height follow the posture as well as the flag.
bool low_cover(const player* p) { return (p->cover.flags & COVER_F_LOW) || p->posture == 1; }
bool raised(const human* h) { return (h->flags & HUMAN_FLAG_WALL_IS_VEHICLE) != 0; }

// Looking straight up or down leaves no flat part, so +z stands in. Callers can rely on a usable
// direction and need no zero test.
vector3 camera_flat_forward() {
  vector3 f = player_hooks_get().camera_forward();
  f.y = 0.0f;
  return vector3_is_zero(f) ? vector3{0.0f, 0.0f, 1.0f} : vector3_normalized(f);
}

vector3 flat_unit(vector3 v) {
  v.y = 0.0f;
  return vector3_normalized_safe(v);
}

float heading_of(const vector3& v) { return std::atan2(v.x, v.z); }

// Brings an angle difference into -PI to PI, so that two headings on either side of the seam
// compare as close. A difference of 3.5 becomes about -2.78.
float wrap_angle(float a) {
  while (a > PI) a -= 2.0f * PI;
  while (a < -PI) a += 2.0f * PI;
  return a;
}

// Moves towards the target by at most one step and stops on it without overshooting. Both steps
// are given as positive amounts: from 1.0 towards 2.0 with a rise of 0.5 the result is 1.5.
float approach(float value, float target, float rise, float fall) {
  if (value < target) return std::min(target, value + rise);
  return std::max(target, value - fall);
}

// Probes ignore the prober itself and, where asked, the weapon it holds.
struct cast_filter {
  const human* h = nullptr;
  bool ignore_weapon = false;
};

// Returning true accepts a hit. A hit without an object is accepted, so surfaces that belong to no
// object still count for the probes.
bool cover_cast_accept(object* obj, void* data) {
  if (!obj) return true;
  const cast_filter* f = static_cast<const cast_filter*>(data);
  if (obj == f->h) return false;
  return !(f->ignore_weapon && f->h->equipped_entry && obj->handle == f->h->equipped_entry->held);
}

// A ray (radius 0) or sphere sweep; the closest accepted hit.
bool cast(const human* h, const vector3& from, const vector3& to, float radius, bool ignore_weapon,
          physics_ray_hit* out) {
  // The filter lives on the stack and the request holds its address, so the request must not be
  // used after this function returns.
  cast_filter filter{h, ignore_weapon};
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.radius = radius;
  r.filter_info = COLLISION_INFO_CHARACTER_PROXY;
  r.filter_callback = cover_cast_accept;
  r.filter_data = &filter;
  physics_hit_list hits;
  const bool hit = radius > 0.0f ? physics_linear_cast(&r, &hits) : physics_ray_cast(&r, &hits);
  if (!hit || hits.count() == 0) return false;
  if (out) *out = hits[0];
  return true;
}

// Whether the hit surface counts as cover: not an item, not a general mover flagged without cover.
bool counts_as_cover(const physics_ray_hit& hit) {
  object* obj = object_from_handle(hit.object);
  // A surface with no object behind it counts as cover; the exclusions below apply to objects
  // alone.
  if (!obj) return true;
  if (obj->type == OBJECT_TYPE_ITEM) return false;
  if (obj->type == OBJECT_TYPE_MOVER && obj->subtype == MOVER_SUBTYPE_GENERAL) {
    const mover_rules* rules = mover_rules_get(obj);
    if (rules && rules->wall_exempt) return false;
  }
  return true;
}

// A surface without cover at the height checks: a mover of any subtype flagged without cover.
bool surface_without_cover(const physics_ray_hit& hit) {
  object* obj = object_from_handle(hit.object);
  const mover_rules* rules = obj && obj->type == OBJECT_TYPE_MOVER ? mover_rules_get(obj) : nullptr;
  return rules && rules->wall_exempt;
}

bool surface_shatters(const physics_ray_hit& hit) {
  const destruction_material* m = material_from_id(hit.material_id_a);
  return m && (m->flags & MATERIAL_SHATTER);
}

// The sweep along the wall on one side (sign -1: along -R) at a height.
bool side_sweep_blocked(player* p, float sign, float height) {
  const player_cover_state& c = p->cover;
  // The normal points from the wall to the player, so subtracting it goes into the wall. The sweep
  // starts 0.07 in and 0.5 to the side and ends 0.95 in and 0.7 to the side, crossing the space
  // just past the player's shoulder.
  const vector3 base = p->position + UP * height;
  const vector3 from = base - c.normal * SIDE_SWEEP_IN + c.lateral * (sign * SIDE_SWEEP_OUT);
  const vector3 to = from - c.normal * SIDE_SWEEP_DEPTH + c.lateral * (sign * SIDE_SWEEP_FURTHER);
  return cast(p, from, to, SIDE_SWEEP_RADIUS, false, nullptr);
}

float walk_speed(const player* p) { return p->info ? p->info->max_speed : 0.0f; }

// Desired, current and actual speed are set together, so the change is immediate with no
// acceleration. The vertical velocity is left alone.
void set_move(player* p, const vector3& direction, float speed) {
  p->move_direction = direction;
  p->desired_speed = speed;
  p->current_speed = speed;
  p->velocity.x = direction.x * speed;
  p->velocity.z = direction.z * speed;
}

void clear_busy_timers(human* h) { h->busy_timer = timestamp{}; }

// The body turns towards the direction while the exit animation plays.
void turn_to(human* h, const vector3& direction) {
  // The request is tied to this animation group: the movement controls drop a body turn once no
  // action of its group plays. An exit action in the same group must therefore go with it.
  h->heading_request.action_group = HUMAN_GROUP_HELD_ACTION;
  h->heading_request.direction = direction;
  h->heading_request.kind = 1;
  h->heading_request.heading_offset = 0.0f;
}

// The trigger stays held at least this long (a fire hold of the cover's own).
void hold_fire(player_cover_state& c, int32_t ms, bool unless_running) {
  // With unless_running a running hold is left as it is. Otherwise the hold is extended but not
  // shortened: with 150 left and 200 asked for it becomes 200, with 250 left it stays.
  if (unless_running && timestamp_valid(c.fire_hold_timer) && !timestamp_elapsed(c.fire_hold_timer)) return;
  if (!unless_running && timestamp_valid(c.fire_hold_timer) && timestamp_time_left(c.fire_hold_timer) >= ms) return;
  timestamp_set(c.fire_hold_timer, ms);
}

bool weapon_disables_cover(const human* h) {
  if (!h->equipped_entry || !h->equipped_entry->info) return false;
  const weapon_info* row = equipment_services_get().weapon_row_of_item(h->equipped_entry->info);
  return (weapon_row_view_get(row).flags & WEAPON_ROW_DISABLE_PLAYER_COVER) != 0;
}

bool weapon_allows_entry(const human* h) {
  // Empty hands refuse an entry here, whereas weapon_disables_cover answers false for them. A
  // player who loses the weapon in cover can stay but cannot enter again without one.
  if (!h->equipped_entry || !h->equipped_entry->info) return false;
  const weapon_info* row = equipment_services_get().weapon_row_of_item(h->equipped_entry->info);
  const uint32_t flags = weapon_row_view_get(row).flags;
  return !(flags & (WEAPON_ROW_DISABLE_PLAYER_COVER | WEAPON_ROW_NON_INVENTORY));
}

// ---- entry ----

// Step 3: every condition of an entry attempt; consumes the armed flag.
bool entry_allowed(player* p) {
  player_cover_state& c = p->cover;
  // These first refusals return before the armed flag is touched, so a button press made during
  // the re-entry delay, a sprint or a jump can still lead to an entry afterwards.
  if (timestamp_valid(c.reentry_timer) && !timestamp_elapsed(c.reentry_timer)) return false;
  if ((p->player_flags & PLAYER_F_SPRINTING) || g_hooks.jump_held(p)) return false;
  if ((c.bits & COVER_P_SPRINT_HELD) && timestamp_time_since(c.sprint_hold) > SPRINT_HOLD_MS) {
    c.bits &= ~COVER_P_ARMED;
    return false;
  }
  if (!(c.bits & COVER_P_ARMED)) return false;
  // Cleared before the remaining tests, so one press gives one attempt even when those tests or
  // the wall probes fail. Without the button setting arm_entry sets it again on the next frame.
  c.bits &= ~COVER_P_ARMED;
  if (p->movement_state != HUMAN_ACTION_ON_FOOT || !weapon_allows_entry(p)) return false;
  if (human_action_is_playing(p, ACTION_HEAVY_PICK_UP) || human_action_is_playing(p, ACTION_AIR_MELEE)) return false;
  return (p->zoom_mode == 0 || p->zoom_mode == 1) && !g_hooks.weapon_busy(p);
}

// Step 4: the wall direction from the contact, or (with the button setting) the forward ray.
bool wall_direction(player* p, bool button, vector3* d) {
  if (p->flags & HUMAN_FLAG_WALL) {
    *d = flat_unit(p->wall_normal);
    return !vector3_is_zero(*d);
  }
  if (!button) return false;
  const vector3 f = camera_flat_forward();
  // The ray starts 0.15 ahead at height 0.5 and is 1.35 long, so it finds a wall up to 1.5 in
  // front of the player.
  const vector3 from = p->position + UP * 0.5f + f * 0.15f;
  physics_ray_hit hit;
  if (!cast(p, from, from + f * 1.35f, 0.0f, false, &hit)) return false;
  *d = flat_unit(hit.normal);
  // The button can be pressed while standing still. try_entry later demands movement into the
  // wall, and this supplies the direction for it.
  p->move_direction = -*d;
  return !vector3_is_zero(*d);
}

// Step 7: the normal of the middle of the longest run of agreeing headings, when enough agree.
bool consistent_normal(const vector3* normals, int hits, vector3* out) {
  // Needs at least one hit; try_entry calls it with four or more.
  float headings[ENTRY_PROBES];
  for (int i = 0; i < hits; ++i) headings[i] = heading_of(normals[i]);
  // Small steps can add up to a strong curve without any single one reaching the step limit, so a
  // large angle between the first and last heading counts as one disagreement.
  int disagreements = std::fabs(wrap_angle(headings[hits - 1] - headings[0])) >= HEADING_WRAP_LIMIT ? 1 : 0;
  int run = 1, longest = 1, longest_end = 0;
  for (int i = 1; i < hits; ++i) {
    if (std::fabs(wrap_angle(headings[i] - headings[i - 1])) >= HEADING_STEP_LIMIT) {
      ++disagreements;
      run = 1;
    } else if (++run > longest) {
      longest = run;
      longest_end = i;
    }
  }
  // A long run of agreement forgives one disagreement. Seven hits with one break after the fifth
  // have a run of 5, so 1 becomes 0 and they pass. Four hits with one break have a run of at most
  // 3, keep the disagreement and fail with 4 - 1 = 3.
  if (longest >= ENTRY_HITS_MIN) --disagreements;
  if (hits - disagreements < ENTRY_HITS_MIN) return false;
  *out = normals[std::max(0, longest_end - (longest + 1) / 2)];
  return true;
}

// Normal, probe direction and lateral must change together because probes, slides and stick
// mapping combine them. For a normal of (0, 0, 1) lateral is (-1, 0, 0), which is the player's
// right when facing the wall.
void set_wall(player_cover_state& c, const vector3& n) {
  c.normal = n;
  c.probe_direction = n;
  c.lateral = vector3_cross(n, UP);
}

// Expects the wall to be set already, since the side sweep below uses its normal and lateral.
void commit_entry(player* p) {
  player_cover_state& c = p->cover;
  set_move(p, p->move_direction, 0.0f);
  p->movement_state = HUMAN_ACTION_COVER;
  p->action_sub_state = 0;
  // Where something blocks the negative side the player takes the positive one, and otherwise the
  // negative one.
  p->move_kind = side_sweep_blocked(p, -1.0f, 0.55f) ? COVER_MOVE_WALL_A : COVER_MOVE_WALL_B;
  timestamp_set(c.settle_timer, COVER_SETTLE_MS);
  // Starts the checks with the height, so low cover is recognised at the first wall check after
  // the entry.
  c.check_phase = COVER_PHASE_HEIGHT;
  clear_busy_timers(p);
  c.bits |= COVER_P_ENTERING;
  c.slide_ramp = 0.0f;
  c.near_edge = false;
  g_hooks.camera_view("cover");
}

void try_entry(player* p) {
  const bool button = g_character_tweaks.mp_player_cover_use_button;
  if (!entry_allowed(p)) return;
  vector3 d;
  if (!wall_direction(p, button, &d)) return;
  const float limit = button ? APPROACH_LIMIT_BUTTON : APPROACH_LIMIT_WALK_IN;
  // The camera must face the wall: within about 55 degrees when walking in, about 66 with the
  // button.
  if (vector3_dot(camera_flat_forward(), d) >= limit) return;
  player_cover_state& c = p->cover;
  // The probes are cast along the stored normal, so the contact direction has to be in place
  // before them. It also remains the wall when the hits yield no consistent normal.
  set_wall(c, d);
  const float lift = raised(p) ? RAISED_PROBE : 0.0f;
  vector3 normals[ENTRY_PROBES];
  int hits = 0;
  // A failed probe writes nothing and does not advance the count, so the normals stay packed and
  // in lateral order.
  for (const auto& at : ENTRY_PROBES_AT)
    if (player_cover_probe(p, at[0] + lift, at[1], &normals[hits], 0.0f, nullptr, ENTRY_PROBE_DEPTH)) ++hits;
  if (hits < ENTRY_HITS_MIN) return;
  vector3 n;
  if (consistent_normal(normals, hits, &n)) set_wall(c, n);
  // The probes may have turned the wall, so the camera test is repeated. The next test then
  // demands movement within 60 degrees of straight into it.
  if (vector3_dot(camera_flat_forward(), c.probe_direction) >= limit) return;
  if (vector3_dot(p->move_direction, c.probe_direction) >= INTO_WALL_COSINE) return;
  commit_entry(p);
}

// Arming: every frame without the button setting; the sprint hold's start is recorded.
void arm_entry(player* p) {
  player_cover_state& c = p->cover;
  const bool button = g_character_tweaks.mp_player_cover_use_button;
  if (!button && p->is_local_player) c.bits |= COVER_P_ARMED;
  // A press does not arm while the settle timer that an entry starts is still running. Otherwise
  // the press that took cover could also be read as the wish to leave it.
  if (button && g_hooks.cover_pressed(p) && (!timestamp_valid(c.settle_timer) || timestamp_elapsed(c.settle_timer)))
    c.bits |= COVER_P_ARMED;
  if (g_hooks.sprint_held(p)) {
    // Stamped on the first frame of the hold only. Stamping it each frame would keep the measured
    // hold at zero and the sprint limit would not be reached.
    if (!(c.bits & COVER_P_SPRINT_HELD)) timestamp_set(c.sprint_hold, 0);
    c.bits |= COVER_P_SPRINT_HELD;
  } else {
    c.bits &= ~COVER_P_SPRINT_HELD;
  }
}

void dive_update(player* p) {
  player_cover_state& c = p->cover;
  const bool diving = timestamp_valid(c.dive_timer) && !timestamp_elapsed(c.dive_timer);
  if (diving) {
    c.flags |= COVER_F_DIVING;
  } else {
    c.flags &= ~COVER_F_DIVING;
  }
  // missing: the character controller's dive mark; the diving flag stands for it.
}

// ---- wall checks ----

// Step 2: the wall line of the probes follows a sliding player.
void follow_wall(player* p) {
  player_cover_state& c = p->cover;
  const vector3 base = p->position + UP * 0.4f;
  const vector3 deep = base - c.normal * 1.3f;
  physics_ray_hit hit;
  // The thin sphere sweep and the ray must both hit, so a gap that the ray slips through does not
  // change the wall. The normal comes from the ray.
  if (!cast(p, base, deep, 0.05f, false, nullptr) || !cast(p, base, deep, 0.0f, false, &hit)) return;
  const vector3 n = flat_unit(hit.normal);
  const vector3 f = camera_flat_forward();
  // The surface must lie within about 45 degrees of the current wall and the camera must face it
  // within about 32 degrees, which keeps a sharp corner from becoming the new wall.
  if (vector3_dot(n, c.normal) <= 0.7f || vector3_dot(n, f) >= -0.85f) return;
  if (c.near_edge && c.slide_ramp <= 2.5f) return;
  static constexpr float AT[4][2] = {{0.2f, -0.3f}, {0.8f, -0.1f}, {0.4f, 0.1f}, {0.6f, 0.3f}};
  vector3 points[4];
  int good = 0, count = 0;
  for (const auto& at : AT) {
    vector3 normal, point;
    if (!player_cover_probe(p, at[0], at[1], &normal, 0.0f, &point, 0.6f)) continue;
    points[count++] = point;
    const float agree = vector3_dot(normal, c.normal);
    // A probe supports the change when its normal has turned by roughly 18 to 45 degrees, or when
    // it still matches the old wall and the camera looks nearly straight at it.
    if ((agree > 0.706f && agree < 0.95f) || (vector3_dot(normal, f) < -0.85f && agree > 0.95f)) ++good;
  }
  if (good < 2 || count < 2) return;
  // The wall line runs from the first hit to the average of the others. Averaging dampens one
  // uneven point, while the order of the offsets keeps the line pointing along the wall.
  vector3 rest{};
  for (int i = 1; i < count; ++i) rest += points[i];
  rest *= 1.0f / static_cast<float>(count - 1);
  const vector3 line = flat_unit(rest - points[0]);
  if (vector3_is_zero(line)) return;
  // The cross product can point to either side of the line, so it is turned to the side of the old
  // normal. A line of (1, 0, 0) gives (0, 0, -1), which becomes (0, 0, 1) when the old normal
  // points that way.
  vector3 n2 = vector3_cross(UP, line);
  if (vector3_dot(n2, c.normal) < 0.0f) n2 = -n2;
  set_wall(c, n2);
  c.near_edge = false;
}

void presence_check(player* p) {
  if (raised(p)) {
    if (!player_cover_probe(p, 0.8f, 0.0f, nullptr, 0.3f, nullptr, PRESENCE_DEPTH)) human_end_cover(p, 0);
    return;
  }
  // A single probe at a random spot is enough on most walls, and the random offset samples
  // different places over time. The wider pairs run only after it misses.
  if (player_cover_probe(p, random_float_range(0.2f, 0.6f), random_float_range(-0.2f, 0.2f), nullptr, 0.0f, nullptr,
                         PRESENCE_DEPTH))
    return;
  int hits = (player_cover_probe(p, 0.2f, -0.3f, nullptr, 0.0f, nullptr, PRESENCE_WIDE_DEPTH) ? 1 : 0) +
             (player_cover_probe(p, 0.4f, 0.1f, nullptr, 0.0f, nullptr, PRESENCE_WIDE_DEPTH) ? 1 : 0);
  // Two hits must come from the same pair: one low and one high do not add up. The second pair
  // sits higher and uses a sphere, so it tolerates narrow gaps. Ending with 0 skips the exit
  // animation.
  if (hits < 2)
    hits = (player_cover_probe(p, 0.8f, -0.1f, nullptr, 0.15f, nullptr, PRESENCE_WIDE_DEPTH) ? 1 : 0) +
           (player_cover_probe(p, 0.6f, 0.3f, nullptr, 0.15f, nullptr, PRESENCE_WIDE_DEPTH) ? 1 : 0);
  if (hits < 2) human_end_cover(p, 0);
}

void height_check(player* p) {
  player_cover_state& c = p->cover;
  // All three sweeps, between 1.35 and 1.6 high, must meet a surface that gives cover. A single
  // miss makes the cover low, so a wall with a notch at head height is treated as low.
  static constexpr float AT[3][2] = {{1.6f, 0.15f}, {1.5f, -0.15f}, {1.35f, 0.0f}};
  bool low = false;
  for (const auto& at : AT) {
    const vector3 from = p->position + UP * at[0] + c.lateral * at[1];
    physics_ray_hit hit;
    if (!cast(p, from, from - c.normal * HEIGHT_SWEEP_DEPTH, HEIGHT_SWEEP_RADIUS, false, &hit) ||
        surface_without_cover(hit))
      low = true;
  }
  if (!low) {
    c.flags &= ~COVER_F_LOW;
    p->human_flags[2] &= ~HUMAN_F2_COVER_CROUCH;
    return;
  }
  c.flags |= COVER_F_LOW;
  p->human_flags[2] |= HUMAN_F2_COVER_CROUCH;
  // Runs on the change to crouching alone. An edge found while standing may exist just at the
  // upper probe, so edge kinds return to the wall kind of the same side and the edge has to be
  // found again.
  if (p->posture != 1) {
    p->posture = 1;
    c.near_edge = false;
    if (p->move_kind == COVER_MOVE_EDGE_NEG) p->move_kind = COVER_MOVE_WALL_B;
    if (p->move_kind == COVER_MOVE_EDGE_POS) p->move_kind = COVER_MOVE_WALL_A;
    c.bits &= ~COVER_P_ENTERING;
  }
  g_hooks.camera_view("cover_low");
}

// Step 6: the look target of blind fire past an edge.
void blind_look_target(player* p) {
  if (!p->equipped_entry || (p->move_kind != COVER_MOVE_BLIND_EDGE_POS && p->move_kind != COVER_MOVE_BLIND_EDGE_NEG))
    return;
  const player_cover_state& c = p->cover;
  const float wall = heading_of(-c.normal);
  // The yaw is measured from the direction into the wall, so the side limits below turn with the
  // wall.
  float yaw = wrap_angle(heading_of(flat_unit(p->look_point - p->position)) - wall);
  if (p->move_kind == COVER_MOVE_BLIND_EDGE_POS)
    yaw = std::min(yaw, LOOK_YAW_LIMIT);
  else
    yaw = std::max(yaw, -LOOK_YAW_LIMIT);
  const float pitch = std::clamp(player_hooks_get().camera_pitch(), LOOK_PITCH_MIN, LOOK_PITCH_MAX);
  const float heading = wall + yaw;
  // A positive pitch looks down, hence the negative sine for y. The target is placed very far
  // along this direction, so it acts as a direction and the player's own position hardly matters.
  const vector3 d{std::sin(heading) * std::cos(pitch), -std::sin(pitch), std::cos(heading) * std::cos(pitch)};
  human_set_look_target(p->position + d * LOOK_DISTANCE, p, true, -1.0f);
}

void wall_checks(player* p) {
  player_cover_state& c = p->cover;
  // The phase rises by one per call until it is idle, and a check runs in the call whose phase
  // matches it. This spreads the casts over several frames, and the round starts again while the
  // settle timer runs.
  if (timestamp_valid(c.settle_timer) && !timestamp_elapsed(c.settle_timer) && c.check_phase == COVER_PHASE_IDLE)
    c.check_phase = 1;
  if (p->desired_speed > 0.0f) follow_wall(p);
  if (c.check_phase == COVER_PHASE_PRESENCE) presence_check(p);
  // The presence check may just have ended the cover. The height check would otherwise set crouch
  // flags on a player who is back on foot.
  if (!in_cover(p)) return;
  if (c.check_phase == COVER_PHASE_HEIGHT) height_check(p);
  if (c.check_phase < COVER_PHASE_IDLE) ++c.check_phase;
  blind_look_target(p);
}

// ---- controls ----

void relax(player* p) {
  p->human_flags[2] &= ~HUMAN_F2_COVER_AIMING;
  if (p->zoom_mode != 0) player_leave_zoom(p);
  human_release_trigger(p);
}

bool should_leave(player* p, float z) {
  const player_cover_state& c = p->cover;
  const bool wants =
      vector3_dot(c.normal, camera_flat_forward()) > LOOK_AWAY_COSINE || z < PULL_AWAY || (c.bits & COVER_P_ARMED);
  // A weapon that forbids cover ends it at once, before stick, camera or grace time are looked at.
  if (weapon_disables_cover(p)) return true;
  if (!wants) return false;
  if (vector3_dot(c.probe_direction, c.previous_probe_direction) < PROBE_TURN_COSINE) {
    timestamp_set(p->cover.grace_timer, LEAVE_GRACE_MS);
    return false;
  }
  return !timestamp_valid(c.grace_timer) || timestamp_elapsed(c.grace_timer);
}

// Step 1 of the controls: a requested shot slides the player to a near edge or is dropped.
void shot_request(player* p, float* x, float z) {
  player_cover_state& c = p->cover;
  if (!(c.bits & COVER_P_SHOT_REQUEST)) return;
  // Clear stick input on both axes at once shows that the player is steering on purpose, so the
  // pending shot no longer takes over the movement.
  if (std::fabs(*x) >= STICK_DEAD && std::fabs(z) >= STICK_DEAD) {
    c.bits &= ~COVER_P_SHOT_REQUEST;
    return;
  }
  float side = 0.0f;
  if (p->move_kind == COVER_MOVE_WALL_A) side = 1.0f;
  if (p->move_kind == COVER_MOVE_WALL_B) side = -1.0f;
  // A hit at the slide reach means that the wall goes on and no edge is near enough. The request
  // also ends here once the slide has turned the wall kind into an edge kind, since side stays 0
  // then.
  if (side == 0.0f ||
      player_cover_probe(p, 0.5f, side * COVER_SHOT_SLIDE_REACH, nullptr, EDGE_PROBE_RADIUS, nullptr, 0.6f)) {
    c.bits &= ~COVER_P_SHOT_REQUEST;
    return;
  }
  *x = side;
}

// Step 6: aiming from cover or relaxing against the wall.
void aim_or_relax(player* p) {
  const bool looks_at_wall = vector3_dot(p->cover.normal, camera_flat_forward()) <= LOOK_AT_WALL_COSINE;
  const weapon_row_view view =
      weapon_row_view_get(p->equipped_entry && p->equipped_entry->info
                              ? equipment_services_get().weapon_row_of_item(p->equipped_entry->info)
                              : nullptr);
  // The range tests and the BACK table below depend on the numeric order of the move kinds.
  // Inserting a kind in between changes what they cover.
  if (p->move_kind >= COVER_MOVE_WALL_A && p->move_kind <= COVER_MOVE_EDGE_NEG) {
    if (looks_at_wall || !p->equipped_entry || view.weapon_class == WEAPON_ROW_CLASS_THROWN_CHARGE) {
      relax(p);
    } else {
      p->human_flags[2] |= HUMAN_F2_COVER_AIMING;
      // The camera chooses the side while aiming, so the player turns towards the end of the wall
      // being looked at without moving the stick.
      const bool right = vector3_dot(camera_flat_forward(), p->cover.lateral) > 0.0f;
      if (p->move_kind == COVER_MOVE_WALL_A || p->move_kind == COVER_MOVE_WALL_B)
        p->move_kind = right ? COVER_MOVE_WALL_A : COVER_MOVE_WALL_B;
    }
  }
  // missing: the facial action "facial cover"; the face channel has no cover line.
  static constexpr int BACK[4] = {COVER_MOVE_EDGE_POS, COVER_MOVE_EDGE_NEG, COVER_MOVE_WALL_A, COVER_MOVE_WALL_B};
  if (p->move_kind >= COVER_MOVE_BLIND_EDGE_POS && p->move_kind <= COVER_MOVE_BLIND_TOP_B)
    p->move_kind = BACK[p->move_kind - COVER_MOVE_BLIND_EDGE_POS];
}

// The edge probe ahead of a slide: the reach left before the wall ends (EDGE_REACH_MIN at the edge).
float edge_reach(player* p, float sign) {
  player_cover_state& c = p->cover;
  const float s = low_cover(p) ? 0.1f : 0.18f;
  // A faster slide looks farther ahead and so has time to slow down. Standing at a ramp of 5 the
  // reach is 4 * 0.18 + 0.35 = 1.07; at a ramp of 1 or less it is the minimum.
  float reach = std::max(EDGE_REACH_MIN, (c.slide_ramp - 1.0f) * s + EDGE_REACH_MIN);
  const float height = raised(p) ? 1.0f : 0.5f;
  for (;;) {
    vector3 point;
    bool hit = player_cover_probe(p, height, sign * reach, nullptr, EDGE_PROBE_RADIUS, &point, EDGE_PROBE_DEPTH);
    // A standing player needs the wall at height 1.5 too, otherwise the slide would go on behind a
    // part that covers only the legs.
    if (hit && !low_cover(p))
      hit = player_cover_probe(p, 1.5f, sign * reach, nullptr, EDGE_PROBE_RADIUS, nullptr, EDGE_PROBE_DEPTH);
    if (hit) {
      c.last_wall_point = point;
      return reach;
    }
    c.edge_point = p->position + c.lateral * (sign * reach);
    c.near_edge = true;
    timestamp_set(c.edge_timer, EDGE_MS);
    // A result below the minimum tells slide to stop. The reach is clamped to exactly the minimum,
    // so this test is met and the loop ends.
    if (reach <= EDGE_REACH_MIN) return EDGE_REACH_MIN - EDGE_REACH_STEP;
    reach = std::max(EDGE_REACH_MIN, reach - EDGE_REACH_STEP);
  }
}

// Step 8: sliding along the wall, stopping at its edge.
void slide(player* p, float x, float frame_time) {
  player_cover_state& c = p->cover;
  const float sign = x > 0.0f ? 1.0f : -1.0f;
  // Uses the edge mark left by an earlier probe, as edge_reach runs after the ramp. The ramp then
  // falls towards 2.0 instead of rising to full speed, so the player does not arrive at the edge
  // at full slide.
  const bool near = c.near_edge && timestamp_valid(c.edge_timer) && !timestamp_elapsed(c.edge_timer);
  c.slide_ramp = near ? approach(c.slide_ramp, RAMP_EDGE_MAX, RAMP_RISE * frame_time, RAMP_EDGE_FALL * frame_time)
                      : approach(c.slide_ramp, COVER_SLIDE_SPEED_MAX, RAMP_RISE * frame_time, RAMP_FALL * frame_time);
  const float reach = edge_reach(p, sign);
  if (reach >= EDGE_REACH_MIN) {
    // The slide leans a quarter into the wall, which keeps the body against it on small bends.
    const vector3 direction = vector3_normalized_safe(c.lateral * sign - c.normal * 0.25f);
    // A ramp of 4 with the stick at 0.5 gives 2.0, or 1.4 in low cover. The animation rate below
    // is the ratio to walking speed and is skipped when that is unknown.
    float speed = c.slide_ramp * std::fabs(x);
    if (low_cover(p)) speed *= LOW_SLIDE_FACTOR;
    set_move(p, direction, speed);
    p->action_sub_state = 1;
    const float walk = walk_speed(p);
    if (walk > 0.0f) p->anim_rate = speed / walk;
    return;
  }
  set_move(p, c.normal, 0.0f);
  p->action_sub_state = 0;
  c.slide_ramp = 0.0f;
  p->move_kind = sign > 0.0f ? COVER_MOVE_EDGE_POS : COVER_MOVE_EDGE_NEG;
  // The control update ignores the stick while this timer runs, so the push that brought the
  // player to the edge does not step out in the same motion.
  timestamp_set(c.move_timer, EDGE_STOP_MS);
}

// Step 9: a push past the edge steps out when the room past it is free.
void push_at_edge(player* p, float x) {
  const player_cover_state& c = p->cover;
  const int edge = p->move_kind;
  const float sign = edge == COVER_MOVE_EDGE_POS ? 1.0f : -1.0f;
  if ((x > 0.0f) != (sign > 0.0f)) return;
  // Looking back along the wall, more than about 145 degrees from the outward side, keeps the
  // player at the edge.
  if (vector3_dot(camera_flat_forward(), c.lateral * sign) < LOOK_BACK_COSINE) {
    p->move_kind = edge;
    return;
  }
  const float height = low_cover(p) ? STEP_OUT_LOW_HEIGHT : STEP_OUT_HEIGHT;
  const int out = edge == COVER_MOVE_EDGE_POS ? COVER_MOVE_STEP_OUT_POS : COVER_MOVE_STEP_OUT_NEG;
  if (!side_sweep_blocked(p, sign, height)) {
    player_cover_start_aim(p, out, 0.0f);
    return;
  }
  // With the camera turned away from the outward side a lower opening is accepted, at 1.45 - 0.45
  // = 1.0 when standing. The low flag is set so that the following poses use the crouched height.
  const bool other_side = vector3_dot(camera_flat_forward(), c.lateral * sign) < 0.0f;
  if (other_side && !side_sweep_blocked(p, sign, height - STEP_OUT_LOWER)) {
    p->cover.flags |= COVER_F_LOW;
    player_cover_start_aim(p, out, 0.0f);
    return;
  }
  // Neither height is free, so the edge pose is restored; this also starts the return pause and
  // leaves any zoom.
  player_cover_end_aim(p, edge);
}

// A shatterable surface in front is shattered; otherwise a second look higher up tells whether
// the top of the cover is free.
void look_over(player* p, const vector3& from, const vector3& to, float radius, float higher) {
  player_cover_state& c = p->cover;
  physics_ray_hit hit;
  // The held weapon is ignored because it can reach into the path. After a surface that shatters
  // the top flags keep their values, and a later look judges the space without it.
  if (cast(p, from, to, radius, true, &hit) && surface_shatters(hit)) {
    object* obj = object_from_handle(hit.object);
    if (obj && obj->type == OBJECT_TYPE_MOVER) g_hooks.shatter(obj, from, to);
    return;
  }
  const vector3 up = UP * higher;
  if (!cast(p, from + up, to + up, radius, true, nullptr)) {
    c.flags = (c.flags | COVER_F_TOP_FREE) & ~COVER_F_TOP_BLOCKED;
  } else {
    // The two top flags exclude each other. The blocked one keeps player_cover_low_aim from
    // popping up.
    c.flags = (c.flags | COVER_F_TOP_BLOCKED) & ~COVER_F_TOP_FREE;
  }
}

void popped_up_update(player* p) {
  const vector3 f = player_hooks_get().camera_forward();
  // The blend follows the downward part of the view: level or upward gives 0, y at -0.25 gives
  // 0.5, and from -0.5 down it is 1.
  p->cover.lean_blend = std::min(1.0f, std::max(0.0f, -2.0f * f.y));
  human_set_cover_aim_blend(p, p->cover.lean_blend);
  const vector3 from = p->position + UP * 1.2f;
  look_over(p, from, from - p->cover.normal * 1.0f, 0.04f, 0.4f);
}

}  // namespace

HOOK_TABLE_DEFINE(player_cover_hooks, g_hooks, DEFAULT_HOOKS);

player_cover_hooks& player_cover_hooks_get() { return g_hooks; }
void player_cover_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

bool player_cover_probe(const human* h, float height, float lateral, vector3* out_normal, float radius,
                        vector3* out_point, float depth) {
  // The wall frame is stored on players alone, so any other human gets false.
  const player* p = h ? dynamic_cast<const player*>(h) : nullptr;
  if (!p) return false;
  const player_cover_state& c = p->cover;
  const float a = std::fabs(lateral);
  // Side probes start nearer the body but are longer by the same amount, so all end equally deep.
  // With depth 0.7 the middle probe runs from 0.35 to 1.05, and one at lateral 0.3 from 0.23 to
  // 1.05.
  const vector3 start = p->position + UP * height - c.normal * (0.35f - 0.4f * a) + c.lateral * lateral;
  const vector3 end = start - c.normal * (depth + 0.4f * a);
  physics_ray_hit hit;
  // The closest hit decides: an item in front of a wall makes the probe fail, and nothing behind
  // it is looked at. The outputs are written on success only.
  if (!cast(p, start, end, radius, false, &hit) || !counts_as_cover(hit)) return false;
  if (out_normal) *out_normal = flat_unit(hit.normal);
  if (out_point) *out_point = hit.position;
  return true;
}

void player_update_cover_detection(player* p) {
  if (!p || game_is_multiplayer() || game_is_party_mode() || interface_services_get().cover_disabled()) return;
  player_cover_state& c = p->cover;
  // Arming must come before the entry attempt that consumes it. The dive flag is refreshed first,
  // from its timer, in cover and out of it.
  dive_update(p);
  arm_entry(p);
  if (p->is_local_player && p->controller) {
    // The controller's wall contact compares the contact normal with the camera's flat forward.
    p->facing = camera_flat_forward();
  }
  if (!in_cover(p)) {
    try_entry(p);
  } else {
    // No entry is attempted in cover: only the cover button's press stays armed (it leaves).
    if (!g_character_tweaks.mp_player_cover_use_button ||
        ((c.bits & COVER_P_SPRINT_HELD) && timestamp_time_since(c.sprint_hold) > SPRINT_HOLD_MS))
      c.bits &= ~COVER_P_ARMED;
    wall_checks(p);
  }
  c.previous_probe_direction = c.probe_direction;
}

void player_update_cover_control(player* p, float strafe, float move) {
  if (!p || !in_cover(p)) return;
  player_cover_state& c = p->cover;
  // Stored before the leave test, because the exit animation chosen in this same call reads it to
  // decide on a dive.
  g_last_move_value = move;
  // The stick turned from the camera's heading into the wall's frame: x along +R, z into the wall.
  const vector3 f = camera_flat_forward();
  const vector3 right{f.z, 0.0f, -f.x};
  const vector3 world = right * strafe + f * move;
  // With the camera facing the wall, strafing right gives x 1 and pushing forward gives z 1. With
  // the camera looking along the wall, pushing forward becomes a slide instead.
  float x = vector3_dot(world, c.lateral);
  float z = -vector3_dot(world, c.normal);
  shot_request(p, &x, z);
  if (should_leave(p, z)) {
    human_end_cover(p, 1);
    return;
  }
  c.bits &= ~COVER_P_ARMED;
  // Comes after the leave test, so pulling away still works during an edge stop or a return pause
  // while sliding and stepping out wait.
  if (timestamp_valid(c.move_timer) && !timestamp_elapsed(c.move_timer)) x = z = 0.0f;
  // The player is stopped each frame and slide sets the speed again when it runs. The branches
  // that return early thus leave no old speed behind.
  set_move(p, c.normal, 0.0f);
  if (low_cover(p)) player_cover_low_aim(p, z);
  // Blind fire takes the rest of the frame. aim_or_relax must not run meanwhile, because it would
  // turn the blind kinds back into wall and edge kinds.
  if (timestamp_valid(c.shot_timer) && !timestamp_elapsed(c.shot_timer)) {
    player_cover_blind_fire(p);
    return;
  }
  aim_or_relax(p);
  // Read after the aim and low-cover steps, since both can change the kind.
  const int kind = p->move_kind;
  if (kind == COVER_MOVE_EDGE_POS || kind == COVER_MOVE_EDGE_NEG) {
    if (std::fabs(x) >= LATERAL_MIN && (x > 0.0f) == (kind == COVER_MOVE_EDGE_POS)) {
      push_at_edge(p, x);
      return;
    }
  }
  if (kind == COVER_MOVE_STEP_OUT_POS || kind == COVER_MOVE_STEP_OUT_NEG) {
    const float outward = kind == COVER_MOVE_STEP_OUT_POS ? x : -x;
    player_cover_start_aim(p, kind, outward >= LATERAL_MIN ? 0.0f : -outward);
    // Starting the aim may have ended the cover, so that is checked before the player is moved
    // back to the edge.
    if (in_cover(p) && outward < LATERAL_MIN)
      player_cover_end_aim(p, kind == COVER_MOVE_STEP_OUT_POS ? COVER_MOVE_EDGE_POS : COVER_MOVE_EDGE_NEG);
    return;
  }
  if (kind > COVER_MOVE_EDGE_NEG) return;
  const bool reverses = ((kind == COVER_MOVE_WALL_B || kind == COVER_MOVE_EDGE_NEG) && x > 0.0f) ||
                        ((kind == COVER_MOVE_WALL_A || kind == COVER_MOVE_EDGE_POS) && x < 0.0f);
  // Moving against the side the player faces needs 0.8 instead of 0.3, so a slight wobble does not
  // turn the player around. In wall kind A, x 0.5 slides while x -0.5 stands still.
  if (std::fabs(x) < (reverses ? LATERAL_REVERSE_MIN : LATERAL_MIN)) {
    p->action_sub_state = 0;
    return;
  }
  if (kind == COVER_MOVE_EDGE_POS || kind == COVER_MOVE_EDGE_NEG)
    p->move_kind = x > 0.0f ? COVER_MOVE_WALL_A : COVER_MOVE_WALL_B;
  slide(p, x, frame_time_step());
}

void player_cover_start_aim(player* p, int move, float stick) {
  if (!p || !in_cover(p)) return;
  player_cover_state& c = p->cover;
  // A running pose change or blind-fire period must finish first, otherwise it would be cut off by
  // a new pose.
  if ((timestamp_valid(c.move_timer) && !timestamp_elapsed(c.move_timer)) ||
      (timestamp_valid(c.aim_timer) && !timestamp_elapsed(c.aim_timer)))
    return;
  // The timer starts only when the pose changes, so repeated calls with the same kind go on to
  // update the lean. It is longer with a weapon in hand.
  if (p->move_kind != move) {
    p->move_kind = move;
    timestamp_set(c.move_timer, p->equipped_entry ? AIM_MOVE_WEAPON_MS : AIM_MOVE_MS);
    c.bits &= ~(COVER_P_ENTERING | COVER_P_AIMING_IN_COVER);
    c.blend = 2.0f;
  }
  if (stick < LEAVE_STICK) {
    human_end_cover(p, 1);
    return;
  }
  c.lean_blend = stick < 0.0f ? std::min(-2.0f * stick, 3.0f) : 0.0f;
  human_set_cover_aim_blend(p, c.lean_blend);
}

void player_cover_end_aim(player* p, int move) {
  if (!p) return;
  player_cover_state& c = p->cover;
  p->move_kind = move;
  clear_busy_timers(p);
  // Sliding and stepping out pause for this long while the body returns.
  timestamp_set(c.move_timer, RETURN_MS);
  c.blend = 1.0f;
  c.bits &= ~COVER_P_ENTERING;
  c.bits |= COVER_P_AIMING_IN_COVER;
  hold_fire(c, FIRE_HOLD_MS, true);
  if (p->zoom_mode != 0) player_leave_zoom(p);
}

bool player_cover_shield_normal(const human* h, vector3* out) {
  if (!h || h->subtype != OBJECT_SUBTYPE_PLAYER || h->movement_state != HUMAN_ACTION_COVER) return false;
  // These kinds expose the body past or above the wall, so no shield is reported. The test relies
  // on them being consecutive values.
  if (h->move_kind >= COVER_MOVE_STEP_OUT_POS && h->move_kind <= COVER_MOVE_POP_UP_B) return false;
  const vector3& normal = static_cast<const player*>(h)->cover.normal;
  // Without a recorded wall there is no direction to shield from, and the output stays untouched.
  if (vector3_length_squared(normal) == 0.0f) return false;
  *out = normal;
  return true;
}

// Outside cover firing is allowed with no side effect. In cover the answer also changes state for
// the next control update.
bool player_cover_allows_fire(player* p) {
  if (!p || !in_cover(p)) return true;
  const bool standing = p->move_kind == COVER_MOVE_WALL_A || p->move_kind == COVER_MOVE_WALL_B;
  const bool aiming = (p->human_flags[2] & HUMAN_F2_COVER_AIMING) != 0;
  if (!standing || (p->cover.flags & COVER_F_LOW) || aiming) {
    // A shot fired blind (over low cover or past an edge) runs the blind-fire logic for a while.
    const bool blind = p->move_kind <= COVER_MOVE_EDGE_NEG && (!standing || (p->cover.flags & COVER_F_LOW));
    // Renewed by each allowed blind shot, so continuous fire keeps the control update in blind
    // fire and it ends this long after the last one.
    if (blind && !aiming) timestamp_set(p->cover.shot_timer, BLIND_FIRE_MS);
    return true;
  }
  // Standing against a tall wall there is nothing to shoot past. The shot is refused now and
  // shot_request tries to bring the player to a near edge.
  p->cover.bits |= COVER_P_SHOT_REQUEST;
  return false;
}

void player_cover_low_aim(player* p, float z) {
  player_cover_state& c = p->cover;
  const int kind = p->move_kind;
  const bool side_a = kind == COVER_MOVE_WALL_A || kind == COVER_MOVE_EDGE_POS || kind == COVER_MOVE_BLIND_TOP_A;
  const bool side_b = kind == COVER_MOVE_WALL_B || kind == COVER_MOVE_EDGE_NEG || kind == COVER_MOVE_BLIND_TOP_B;
  if (kind == COVER_MOVE_POP_UP_A || kind == COVER_MOVE_POP_UP_B) {
    // Staying up needs the stick held into the wall and a weapon. Once either is gone the player
    // drops to the wall kind of the same side.
    if (z > POP_UP_INPUT && p->equipped_entry) {
      popped_up_update(p);
      return;
    }
    c.bits &= ~COVER_P_POPPED_UP;
    p->move_kind = kind == COVER_MOVE_POP_UP_A ? COVER_MOVE_WALL_A : COVER_MOVE_WALL_B;
    return;
  }
  if (z <= POP_UP_INPUT || !p->equipped_entry || (c.flags & COVER_F_TOP_BLOCKED) || (!side_a && !side_b)) return;
  const vector3 from = p->position + UP * 1.0f;
  // The body needs headroom to rise, so a wide sphere is swept upwards from 1.0 to 1.5. The
  // player's own weapon is ignored, as it would block the way.
  if (cast(p, from, from + UP * 0.5f, 0.38f, true, nullptr)) return;
  p->move_kind = side_a ? COVER_MOVE_POP_UP_A : COVER_MOVE_POP_UP_B;
  c.bits |= COVER_P_POPPED_UP;
}

void player_cover_blind_fire(player* p) {
  player_cover_state& c = p->cover;
  // Not renewed while it runs. player_cover_start_aim refuses to act during this time, so a
  // step-out cannot interrupt the shot pose.
  if (!timestamp_valid(c.aim_timer) || timestamp_elapsed(c.aim_timer)) timestamp_set(c.aim_timer, BLIND_FIRE_MS);
  const int kind = p->move_kind;
  if (kind == COVER_MOVE_WALL_A || kind == COVER_MOVE_WALL_B) {
    if (!(c.flags & COVER_F_LOW)) return;
    const float sign = kind == COVER_MOVE_WALL_A ? 1.0f : -1.0f;
    // Looks over the cover 0.4 to the side the player faces, where the weapon is held out, rather
    // than above the middle of the body.
    const vector3 from = p->position + UP * 1.2f + c.lateral * (0.4f * sign);
    look_over(p, from, from - c.normal * 1.0f, 0.0f, 0.55f);
    p->move_kind = kind == COVER_MOVE_WALL_A ? COVER_MOVE_BLIND_TOP_A : COVER_MOVE_BLIND_TOP_B;
  } else if (kind == COVER_MOVE_EDGE_POS || kind == COVER_MOVE_EDGE_NEG) {
    p->move_kind = kind == COVER_MOVE_EDGE_POS ? COVER_MOVE_BLIND_EDGE_POS : COVER_MOVE_BLIND_EDGE_NEG;
    // Keeps the trigger held long enough for the pose past the edge; a longer hold that is already
    // running is kept.
    hold_fire(c, FIRE_HOLD_MS, false);
  }
  // Tests the kind from before this call, so a pose begun just above is not undone at once. When
  // the cover is no longer low there is no top to fire over, and the trigger is released with the
  // pose.
  if ((kind == COVER_MOVE_BLIND_TOP_A || kind == COVER_MOVE_BLIND_TOP_B) && !(c.flags & COVER_F_LOW)) {
    p->move_kind = kind == COVER_MOVE_BLIND_TOP_A ? COVER_MOVE_WALL_A : COVER_MOVE_WALL_B;
    human_release_trigger(p);
  }
}

// The exit animation of the cover move; false when none plays.
namespace {

bool dive_room(player* p) {
  return player_cover_probe(p, DIVE_PROBE_HEIGHT, 0.0f, nullptr, DIVE_PROBE_RADIUS, nullptr, 0.6f) == false;
}

// Reads the move kind and the low flag, so it has to run before human_end_cover resets them.
void play_exit(player* p) {
  const int kind = p->move_kind;
  const bool crouched = p->posture == 1 || (p->cover.flags & COVER_F_LOW);
  const char* name = nullptr;
  bool dive = false;
  // From low cover a stick pushed forward at least 0.2 becomes a dive over the top. In other wall
  // poses no name is chosen and the player leaves without an animation.
  if ((kind == COVER_MOVE_WALL_A || kind == COVER_MOVE_WALL_B) && (p->cover.flags & COVER_F_LOW) &&
      g_last_move_value >= DIVE_MOVE_INPUT) {
    name = "cover crouch exit dive";
    dive = true;
  } else if (kind == COVER_MOVE_EDGE_POS || kind == COVER_MOVE_STEP_OUT_POS) {
    name = crouched ? "cover crouch exit right" : "cover stand exit right";
  } else if (kind == COVER_MOVE_EDGE_NEG || kind == COVER_MOVE_STEP_OUT_NEG) {
    name = crouched ? "cover crouch exit left" : "cover stand exit left";
    if (kind == COVER_MOVE_EDGE_NEG) turn_to(p, -p->cover.lateral);
  } else if (kind == COVER_MOVE_POP_UP_A) {
    name = "cover crouch exit dive";
    dive = true;
  } else if (kind == COVER_MOVE_POP_UP_B) {
    name = "cover crouch exit dive left";
    dive = true;
  }
  if (!name || (dive && !dive_room(p))) return;
  human_anim_play_action(p, name, HUMAN_GROUP_HELD_ACTION);
  human_release_trigger(p);
  if (dive) {
    turn_to(p, p->cover.normal);
    // This timer is what marks the player as diving; human_end_cover and the detection update both
    // derive the flag from it.
    timestamp_set(p->cover.dive_timer, COVER_DIVE_MS);
  }
}

}  // namespace

void human_end_cover(human* h, int how) {
  if (!h || !in_cover(h)) return;
  player* p = dynamic_cast<player*>(h);
  if (p && how) play_exit(p);
  // Clearing the wall contact means that walking into cover again needs a new contact.
  h->flags &= ~HUMAN_FLAG_WALL;
  h->human_flags[2] &= ~(HUMAN_F2_COVER_AIMING | HUMAN_F2_COVER_CROUCH);
  // Only cover kinds are reset, so a move kind that belongs to some other movement survives.
  if (h->move_kind >= COVER_MOVE_WALL_A && h->move_kind <= COVER_MOVE_BLIND_TOP_B) h->move_kind = 0;
  h->movement_state = HUMAN_ACTION_ON_FOOT;
  h->action_sub_state = 0;
  h->status.cover_node = OBJECT_HANDLE_NONE;
  // The rest is player state. Other humans are finished here and get neither an exit animation nor
  // a re-entry delay.
  if (!p) return;
  player_cover_state& c = p->cover;
  c.bits &= ~(COVER_P_ARMED | COVER_P_ENTERING | COVER_P_AIMING_IN_COVER | COVER_P_SHOT_REQUEST | COVER_P_POPPED_UP);
  c.flags &= ~(COVER_F_LOW | COVER_F_TOP_FREE | COVER_F_TOP_BLOCKED);
  // The detection update may already have run this frame, so a dive that play_exit just began is
  // flagged here without waiting for the next one.
  if (timestamp_valid(c.dive_timer) && !timestamp_elapsed(c.dive_timer)) c.flags |= COVER_F_DIVING;
  if (p->zoom_mode != 0 && p->status.turret == OBJECT_HANDLE_NONE) {
    // The mode is saved before the zoom is left, as it would be lost afterwards. A player at a
    // turret keeps the zoom.
    p->previous_zoom_mode = p->zoom_mode;
    player_leave_zoom(p);
  }
  if (p->is_local_player) g_hooks.camera_view("normal");
  c.blend = 1.0f;
  c.slide_ramp = 0.0f;
  c.near_edge = false;
  // The player still stands at the wall, and without this delay an automatic entry could take
  // cover again straight away.
  timestamp_set(c.reentry_timer, COVER_REENTRY_MS);
}
