/*
 * Turns the main camera's ray into the local player's aim target and aim point, then derives a
 * lock, an assist candidate and a remembered enemy from them. player_update_aim_target runs first
 * in a frame: the trace writes the target and point, the lock and candidate search read them, and
 * the candidate's distance feeds the two factors in g_assist. player_apply_aim_assist later reads
 * g_assist to slow and turn the look state. The fire handlers are separate from that path and
 * share just the lock-out timer. Camera, trace and weapon answers come through g_hooks, so without
 * a camera the update stops early.
 */
#include "characters/player_aim.h"

#include <algorithm>
#include <cmath>

#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/timestamp.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/player_cover.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "services/interface_services.h"
#include "world/human_actor.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// The value of player_lock_state that means the lock is finished. In update_lock it picks which
// cone applies and stops another object under the crosshair from replacing the lock.
constexpr int LOCK_COMPLETE = 2;

bool no_camera(player_aim_camera*) { return false; }
void no_look(player_aim_look*) {}
void no_look_set(const player_aim_look&) {}
bool no_trace(human*, const vector3&, const vector3&, player_aim_hit*) { return false; }
bool no_lock(const human*) { return false; }
float plain_assist(const human*) { return 1.0f; }
// Without the game's upgrades every player has the lock-on.
bool lock_on_owned(const player*) { return true; }
object_handle no_operator(const object*) { return OBJECT_HANDLE_NONE; }
void no_alt_fire(human*, bool) {}

// The entries follow the field order of player_aim_hooks. A hook added to the struct needs its
// default in the same position here, because a field left out at the end would be a null pointer
// when called.
constexpr player_aim_hooks HOOK_DEFAULTS{no_camera,    no_look,       no_look_set, no_trace,   no_lock,
                                         plain_assist, lock_on_owned, no_operator, no_alt_fire};
player_aim_hooks g_hooks = HOOK_DEFAULTS;

// Target and distance stay from the last frame that found a candidate, while the two factors are
// rewritten by each completed update. An old target therefore carries strength 0 and gets no
// slowing or steering.
player_aim_assist_state g_assist;
timestamp g_fire_lockout;

const character_tweak_values& tw() { return g_character_tweaks; }

// Humans resolve through the humans in play, everything else through the world.
object* resolve(object_handle handle) {
  if (human* h = human_from_handle(handle)) return h;
  return object_from_handle(handle);
}

bool is_human(const object* obj) { return obj && obj->type == OBJECT_TYPE_HUMAN; }
bool is_vehicle(const object* obj) { return obj && obj->type == OBJECT_TYPE_VEHICLE; }

// The cosine between two directions, 0 when either is degenerate.
float cosine(const vector3& a, const vector3& b) {
  // A zero-length vector would divide by zero. The 0 returned instead lies at a right angle, and
  // find_candidate rejects it as not in front. Rounding can push the result slightly above 1,
  // which callers that invert it must clamp.
  const float la = vector3_length(a), lb = vector3_length(b);
  if (la <= 0.0f || lb <= 0.0f) return 0.0f;
  return vector3_dot(a, b) / (la * lb);
}

// A lock may stay on the object: it exists, is no dead or friendly human, no destroyed, seatless or
// friendly vehicle.
bool lock_still_valid(const player* p, const object* locked) {
  if (!locked) return false;
  if (is_human(locked)) {
    const human* h = human_of(const_cast<object*>(locked));
    return h && h->hit_points > 0.0f && !objects_are_friendly(locked, p);
  }
  player_aim_vehicle v;
  // An object for which the vehicle service has no state keeps its lock.
  // aim_assist_is_valid_target decides the same case the other way and refuses the object.
  if (!character_vehicle_services_get().vehicle_state(locked, &v)) return true;
  return !v.destroyed && v.seats > 0 && !human_team_attitude_is_friendly(p, v.team);
}

void drop_lock(player* p) {
  p->lock_target = OBJECT_HANDLE_NONE;
  timestamp_set(p->lock_timer, 0);
}

bool rig_ready(const human* h) { return h->human_actor::anim.controller != nullptr; }

bool lockable(const object* obj) { return is_human(obj) || is_vehicle(obj); }

void update_lock(player* p, const vector3& ray_start) {
  // Dropping comes first so that the equality test below compares against a lock that is still
  // valid. With no lock and nothing aimed at, both handles are none and the function ends there.
  if (!lock_still_valid(p, resolve(p->lock_target))) drop_lock(p);
  if (p->lock_target == p->aim_target) return;
  const object* aimed = resolve(p->aim_target);
  // An unfinished lock moves at once to another valid object under the crosshair and its timer
  // starts again. A finished lock ignores that object and holds until its own target leaves the
  // cone.
  const bool complete = player_lock_state(p) == LOCK_COMPLETE;
  // A new lock is taken only on what the drop test would keep: a destroyed or friendly vehicle
  // under the crosshair is not locked again every frame.
  if (lockable(aimed) && lock_still_valid(p, aimed) && !complete) {
    p->lock_target = p->aim_target;
    timestamp_set(p->lock_timer, 0);
    return;
  }
  const object* locked = resolve(p->lock_target);
  if (!lockable(locked)) return;
  // The angle is measured at the ray's start, between the locked object's position and the aim
  // point. A cosine below the tweak's minimum means the crosshair has drifted too far from the
  // object.
  const float cone = complete ? tw().rpg_locked_target_min_dot_prod : tw().rpg_locking_target_min_dot_prod;
  if (cosine(locked->position - ray_start, p->aim_point - ray_start) < cone) drop_lock(p);
}

// Steps 2 and 3 of the update: the camera ray and its trace.
void trace_aim(player* p, const player_aim_camera& cam, float range, bool penetrating, vector3* ray_start) {
  const vector3 f = player_camera_forward();
  const float flat = vector3_length_xz(f);
  // Moves the start along the ray until it is level with the player, so things between camera and
  // player are not hit. With the camera 4 away on the flat and a forward whose flat length is 0.8,
  // reach is 5, and 5 * 0.8 covers those 4. Looking straight up or down leaves the start at the
  // camera.
  const float reach = flat > 0.0f ? vector3_distance_xz(cam.position, p->position) / flat : 0.0f;
  const vector3 start = cam.position + f * reach;
  const vector3 end = start + f * range;
  *ray_start = start;
  player_aim_hit hit;
  if (!g_hooks.trace(p, start, end, &hit)) {
    p->aim_target = OBJECT_HANDLE_NONE;
    p->aim_point = end;
    return;
  }
  if (penetrating) {
    // For a penetrating weapon the hit merely opens this branch: target and point come from the
    // player's penetration record. The record is resolved before it is cleared, and clearing it
    // keeps a later frame from using the same one again.
    p->aim_target = p->penetration_target;
    p->aim_point = resolve(p->penetration_target) ? p->penetration_point : end;
    p->penetration_target = OBJECT_HANDLE_NONE;
    return;
  }
  p->aim_point = hit.point;
  const human* struck = human_from_handle(hit.target);
  // A dead human gives no target, yet the aim point stays on the body. Handles that are not humans
  // pass through unchanged.
  p->aim_target = struck && struck->hit_points <= 0.0f ? OBJECT_HANDLE_NONE : hit.target;
}

bool counts_as_standing(const human* h) { return !human_is_ragdolled(h); }

// Result of one search. best_distance starts as the search range, so it is a measured distance
// only when best is set.
struct candidate_search {
  object_handle best = OBJECT_HANDLE_NONE;
  float best_distance = 0.0f;
  float strength = 0.0f;
};

// Step 5: the nearest valid human close to the view ray, beyond the player.
candidate_search find_candidate(const player* p, const player_aim_camera& cam, const vector3& f) {
  candidate_search s;
  s.best_distance = tw().aim_assist_dist;
  const float reference = vector3_distance(cam.position, human_aim_point(p));
  const float aim_distance = vector3_distance(cam.position, p->aim_point);
  const float max = tw().aim_assist_offset_max, min = tw().aim_assist_offset_min;
  float best_lateral = 0.0f;
  for (int i = 0; i < human_count(); ++i) {
    human* h = human_of(human_at(i));
    if (!h || !aim_assist_is_valid_target(h, p) || !counts_as_standing(h)) continue;
    const vector3 v = human_aim_point(h) - cam.position;
    const float d = vector3_length(v);
    if (d < reference) continue;  // between the camera and the player
    const float c = std::min(cosine(v, f), 1.0f);
    if (c <= 0.0f) continue;
    // This is the squared distance times the squared tangent of the angle to the view ray. With d
    // 10 and c 0.8 it is 100 * 0.5625 = 56.25, an offset of 7.5. The clamp of c to 1 keeps it from
    // going negative, and the test above keeps c from being zero.
    const float lateral2 = d * d * (1.0f / (c * c) - 1.0f);
    if (lateral2 >= max * max || d >= s.best_distance) continue;
    // A human farther off than the aim point is hidden by whatever the crosshair hit, so it counts
    // only when nothing was hit or when it is the aim target itself.
    if (!(d < aim_distance || p->aim_target == OBJECT_HANDLE_NONE || p->aim_target == h->handle)) continue;
    s.best = h->handle;
    s.best_distance = d;
    best_lateral = std::sqrt(std::max(lateral2, 0.0f));
  }
  if (s.best != OBJECT_HANDLE_NONE) {
    const float span = max - min;
    // Strength falls linearly from 1 at the minimum offset to 0 at the maximum. With min 0.5, max
    // 1.5 and an offset of 1.0 it is 0.5. Equal or reversed limits would make the division
    // invalid, so they turn into a plain step at min.
    const float raw = span > 0.0f ? 1.0f - (best_lateral - min) / span : (best_lateral <= min ? 1.0f : 0.0f);
    s.strength = std::clamp(raw, 0.0f, 1.0f);
  }
  return s;
}

bool assist_weapon_ready(const player* p) {
  if (human_get_operated_turret(p)) return true;
  human_weapon_view v;
  return human_weapon_view_of(p, &v) && human_ammo_is_ranged(v.ammo_type);
}

// Step 7: the factors the camera's assist reads.
void update_factors(const player* p, const candidate_search& s) {
  if (!assist_weapon_ready(p) || p->zoom_mode == AIM_ZOOM_SCOPE) {
    g_assist.range_factor = g_assist.strength = 0.0f;
    return;
  }
  // MINIMAL: the multiplayer modes subsystem: the backpacks; no candidate runs a backpack ability.
  g_assist.strength = s.best != OBJECT_HANDLE_NONE ? s.strength : 0.0f;
  const float dist = tw().aim_assist_dist;
  // Reads the distance stored in g_assist, so a new candidate must be stored before this runs. A
  // range of 40 and a distance of 10 give 0.75; at or past the range the factor is 0.
  g_assist.range_factor = dist > 0.0f ? std::clamp(1.0f - g_assist.distance / dist, 0.0f, 1.0f) : 0.0f;
}

human* occupant_if_hostile(const object* shooter, object_handle handle) {
  human* h = human_from_handle(handle);
  return h && h->hit_points > 0.0f && objects_are_hostile(h, shooter) ? h : nullptr;
}

void steer(player* p, const human* target, player_aim_look& look, float gain) {
  const float speed = vector3_length(p->velocity);
  // Steering needs some activity: look input on either axis or movement of the player. With all
  // three below the threshold the view is left alone.
  if (std::fabs(look.input_x) < AIM_STEER_INPUT_MIN && std::fabs(look.input_y) < AIM_STEER_INPUT_MIN &&
      speed < AIM_STEER_INPUT_MIN)
    return;
  player_aim_camera cam;
  if (!g_hooks.camera(&cam) || g_assist.distance <= 0.0f) return;
  const vector3 mine = vector3_unrotated(p->velocity, cam.orientation);
  const vector3 theirs = vector3_unrotated(target->velocity, cam.orientation);
  const float k = g_assist.range_factor * g_assist.strength * frame_time_step();
  // Relative sideways speed over distance approximates how fast the target drifts across the view.
  // A difference of 4 at distance 20 gives 0.2 before gain, tweak amount and k scale it. The clamp
  // below limits one frame's turn to 0.03 radians.
  const float x = (theirs.x - mine.x) * gain * tw().aim_assist_steer_amount_x / g_assist.distance * k;
  const float y = (theirs.y - mine.y) * gain * tw().aim_assist_steer_amount_y / g_assist.distance * k;
  look.yaw -= std::clamp(x, -AIM_STEER_STEP_MAX, AIM_STEER_STEP_MAX);
  look.pitch += std::clamp(y, -AIM_STEER_STEP_MAX, AIM_STEER_STEP_MAX);
}

}  // namespace

HOOK_TABLE_DEFINE(player_aim_hooks, g_hooks, HOOK_DEFAULTS);

player_aim_hooks& player_aim_hooks_get() { return g_hooks; }
void player_aim_hooks_reset() { g_hooks = HOOK_DEFAULTS; }

const player_aim_assist_state& player_aim_assist_get() { return g_assist; }
// Clears the fire lock-out together with the candidate; the installed hooks stay as they are.
void player_aim_reset() {
  g_assist = player_aim_assist_state{};
  g_fire_lockout = timestamp{};
}

vector3 player_camera_forward() {
  player_aim_camera cam;
  if (!g_hooks.camera(&cam)) return {1.0f, 0.0f, 0.0f};
  const vector3 f = cam.orientation.forward;
  const float length = vector3_length(f);
  // Written as a negated comparison so that a NaN length fails it too. An infinite length passes
  // the first test and is caught by the second.
  if (!(length > 0.0f) || !std::isfinite(length)) return {1.0f, 0.0f, 0.0f};
  return f * (1.0f / length);
}

// missing: the pose's chest bone; the point stands at the chest height of a standing human.
vector3 human_aim_point(const human* h) {
  return h ? h->position + vector3{0.0f, AIM_HUMAN_POINT_HEIGHT, 0.0f} : vector3{};
}

bool aim_assist_is_valid_target(const object* obj, const object* shooter) {
  if (!obj || obj == shooter) return false;
  if (!is_human(obj)) {
    player_aim_vehicle v;
    return is_vehicle(obj) && character_vehicle_services_get().vehicle_state(obj, &v) && v.seats > 0;
  }
  const human* h = human_of(const_cast<object*>(obj));
  // missing: the NPC flag that makes a human targetable whatever its attitude and the human flag
  // that keeps it from being targeted; neither is read.
  if (!h || !objects_are_hostile(h, shooter)) return false;
  // A human seated in a vehicle is no target in its own right, and one without an animation
  // controller is refused as well.
  return h->vehicle_handle == OBJECT_HANDLE_NONE && rig_ready(h) && h->hit_points > 0.0f;
}

human* object_get_hostile_occupant(const object* shooter, const object* obj) {
  if (!obj) return nullptr;
  if (is_human(obj)) return occupant_if_hostile(shooter, obj->handle);
  if (obj->type == AIM_OBJECT_TYPE_TURRET) return occupant_if_hostile(shooter, g_hooks.turret_operator(obj));
  player_aim_vehicle v;
  if (!is_vehicle(obj) || !character_vehicle_services_get().vehicle_state(obj, &v)) return nullptr;
  // Normally the driver alone speaks for the vehicle. When all seats are checked, the first living
  // hostile in seat order is returned, so seat order decides between several.
  if (!v.check_all_seats) return occupant_if_hostile(shooter, v.driver);
  for (object_handle seated : v.seat_humans)
    if (human* h = occupant_if_hostile(shooter, seated)) return h;
  return nullptr;
}

void player_update_remembered_enemy(player* p, const object* aim_object, object_handle candidate) {
  if (!p) return;
  // While the memory timer runs, a living hostile enemy is kept whatever the player aims at. After
  // it, a hostile occupant of the aimed object is preferred, then the assist candidate.
  const bool memory_over = !timestamp_valid(p->target_memory_timer) || timestamp_elapsed(p->target_memory_timer);
  if (memory_over) {
    const human* occupant = object_get_hostile_occupant(p, aim_object);
    const object_handle pick = occupant ? occupant->handle : candidate;
    if (pick != OBJECT_HANDLE_NONE) {
      p->remembered_enemy = pick;
      return;
    }
  }
  const human* enemy = human_from_handle(p->remembered_enemy);
  if (enemy && enemy->hit_points > 0.0f && objects_are_hostile(enemy, p)) {
    player_aim_camera cam;
    const bool have_camera = g_hooks.camera(&cam);
    const vector3 to = enemy->position - cam.position;
    // With the timer over and no new pick, the old enemy stays if it is within 5 of the camera or
    // within 30 degrees of the view. At distance 20 and 40 degrees off the cosine is about 0.77,
    // below 0.866, and it is forgotten.
    if (!memory_over || (have_camera && (vector3_length(to) <= AIM_ENEMY_NEAR ||
                                         cosine(player_camera_forward(), to) >= AIM_ENEMY_CONE_COS)))
      return;
  }
  p->remembered_enemy = OBJECT_HANDLE_NONE;
}

void player_update_aim_target() {
  player* p = player_from_handle(local_player_handle());
  player_aim_camera cam;
  if (!p || p->is_dead() || !g_hooks.camera(&cam)) return;
  const bool armed = human_get_weapon(p) != nullptr;
  const float range = armed ? cam.far_distance : AIM_RAY_UNARMED;
  const bool can_lock = armed && g_hooks.weapon_locks_on(p) && g_hooks.lock_on_enabled(p);
  const vector3 f = player_camera_forward();
  // In these two camera modes trace and lock are skipped, so the earlier aim target, aim point and
  // lock stand, and the candidate search below works with them.
  if (cam.mode != AIM_CAMERA_MODE_SPECIAL_A && cam.mode != AIM_CAMERA_MODE_SPECIAL_B) {
    vector3 ray_start;
    trace_aim(p, cam, range, human_weapon_penetrates(p), &ray_start);
    if (can_lock)
      update_lock(p, ray_start);
    else
      drop_lock(p);
  }
  const candidate_search s = find_candidate(p, cam, f);
  if (s.best != OBJECT_HANDLE_NONE) {
    g_assist.target = s.best;
    g_assist.distance = s.best_distance;
  }
  player_update_remembered_enemy(p, resolve(p->aim_target), s.best);
  update_factors(p, s);
}

void player_apply_aim_assist() {
  player* p = player_from_handle(local_player_handle());
  if (!p || !interface_services_get().assist_option()) return;
  const human* target = human_from_handle(g_assist.target);
  // MINIMAL: the multiplayer modes subsystem: the backpacks; none switches the assist off.
  if (!target || (p->player_flags & PLAYER_F_SPRINTING)) return;
  player_aim_look look;
  g_hooks.look_get(&look);
  // Full strength gives the tweak's slow amount and zero strength gives 1.0. With an amount of 0.6
  // and strength 0.5 the look speed is 1 - 0.5 * 0.4 = 0.8.
  if (tw().aim_assist_slow)
    look.speed_pitch = look.speed_yaw = 1.0f - g_assist.strength * (1.0f - tw().aim_assist_slow_amount);
  if (tw().aim_assist_steer) {
    // MINIMAL: the multiplayer lobby subsystem: the match's rubber-band factor (1.0).
    float gain = p->zoom_mode == AIM_ZOOM_FINE ? AIM_SCOPE_STEER_GAIN : 1.0f;
    if (human_get_weapon(p)) gain *= g_hooks.weapon_aim_assist(p);
    steer(p, target, look, gain);
  }
  g_hooks.look_set(look);
}

bool player_fire_input(bool pressed, bool secondary) {
  player* p = player_from_handle(local_player_handle());
  if (!p || !rig_ready(p) || !human_has_ranged_weapon(p)) return false;
  if (human_weapon_is_charging(p, secondary) || human_action_is_playing(p, AIM_ACTION_NO_FIRE)) return false;
  // player_cover_allows_fire is more than a query: it can start the blind-fire period or record a
  // shot request that makes the player slide to an edge. Calling it elsewhere just to ask would
  // have those effects.
  if (p->movement_state == HUMAN_ACTION_STATE_COVER && !player_cover_allows_fire(p)) return false;
  if (p->held_object != OBJECT_HANDLE_NONE || player_fire_locked_out()) return false;
  // missing: the entering-cover flag of the player's cover; it is not read.
  if (secondary) {
    if (!human_get_operated_turret(p)) return false;
    human_fire_turret_secondary(p, pressed);
    return true;
  }
  if (pressed)
    human_fire_weapon(p);
  else
    human_release_trigger(p);
  return true;
}

bool player_alt_fire_input(bool pressed) {
  player* p = player_from_handle(local_player_handle());
  human_weapon_view v;
  if (!p || !human_weapon_view_of(p, &v) || !human_ammo_is_ranged(v.ammo_type)) return false;
  // The result tells that a ranged weapon was in use, not that the hook acted on the input.
  g_hooks.alt_fire(p, pressed);
  return true;
}

// Each start overwrites the running lock-out, so a shorter one begun later ends it sooner.
void player_fire_lockout_start(int32_t ms) { timestamp_set(g_fire_lockout, ms); }
bool player_fire_locked_out() { return timestamp_valid(g_fire_lockout) && !timestamp_elapsed(g_fire_lockout); }
