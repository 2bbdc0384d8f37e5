/*
 * Lets the local player carry one loose body while the physics keeps moving it.
 * player_update_hold_action looks for an object while nothing is held, and otherwise drops, throws
 * or smooths the held one; grab hands an action to the physics world, whose apply then pulls the
 * body in every simulation step. Those steps read g_hold and p->held_object, so the two must be
 * set and cleared together. The world keeps the action until it is removed, and whoever ends the
 * hold must also clear g_hold.action, or a freed pointer stays behind.
 */
#include "characters/player_hold.h"

#include <algorithm>
#include <cmath>

#include "base/hook_table.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "physics/casts.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "world/object.h"
#include "world/world.h"

namespace {

bool nothing_pressed() { return false; }
float full_value() { return 1.0f; }

constexpr player_hold_hooks HOOK_DEFAULTS{nothing_pressed, nothing_pressed, full_value, nothing_pressed};
player_hold_hooks g_hooks = HOOK_DEFAULTS;

// The module's state: the live action, the grab point in the object's frame, the orientation
// relative to the camera, the smoothed transform and the body's damping before the grab.
struct hold_state {
  player_hold_action* action = nullptr;
  vector3 grab_point;
  matrix33 hold_orientation;
  vector3 hold_position;
  matrix33 hold_transform_orientation;
  float saved_linear = 0.0f, saved_angular = 0.0f;
};
hold_state g_hold;

player* local() { return player_from_handle(local_player_handle()); }

bool camera_of(player_aim_camera* out) { return player_aim_hooks_get().camera(out); }

// Without a camera the result is -1, which equals neither of the hold's camera modes.
int camera_mode() {
  player_aim_camera cam;
  return camera_of(&cam) ? cam.mode : -1;
}

matrix33 orthonormal(const vector3& forward, const vector3& up) {
  matrix33 m;
  matrix33_from_forward_up(m, forward, up);
  return m;
}

// The object the 4 m camera ray hits, when it may be held.
object* grab_candidate(player* p) {
  player_aim_camera cam;
  if (!camera_of(&cam) || cam.mode != HOLD_CAMERA_MODE) return nullptr;
  physics_ray_request request;
  request.from = cam.position;
  request.to = cam.position + player_camera_forward() * HOLD_REACH;
  request.filter_info = HOLD_RAY_FILTER;
  request.exclude_flags = HOLD_RAY_QUERY_FLAGS;
  static physics_hit_list hits;  // main thread only
  if (!physics_ray_cast(&request, &hits) || hits.count() == 0) return nullptr;
  // Only the first hit is judged; when it is refused, no later hit of the list is tried.
  object* obj = object_from_handle(hits[0].object);
  if (!obj || obj == p || obj->type == OBJECT_TYPE_HUMAN || obj->type == HOLD_REFUSED_TYPE ||
      obj->subtype == HOLD_REFUSED_SUBTYPE)
    return nullptr;
  // MINIMAL: the multiplayer networking subsystem: the match's replicated-object test; every object
  // passes it.
  // Any mass may be held; fixed and keyframed bodies may not.
  if (obj->body == BODY_NONE || !physkit_body_is_valid(obj->body) || !physkit_body_is_movable(obj->body))
    return nullptr;
  // The ray measured 4 m from the camera to the surface; this measures from the hold point to the
  // object's position, which can lie much farther away on a large object.
  if (vector3_distance(obj->position, hold_target_point()) >= HOLD_REACH) return nullptr;
  return obj;
}

void grab(player* p, object* obj) {
  kit_world* world = physics_world_get();
  auto* action = new player_hold_action(obj->body);
  // The action is offered to the world before any player state changes, so a refusal needs nothing
  // more than the delete.
  if (!world || !kit_world_add_action(world, action)) {
    delete action;
    return;
  }
  player_aim_camera cam;
  camera_of(&cam);
  p->held_object = obj->handle;
  g_hold.action = action;
  // Stored in the object's own frame, so the point stays on the same spot of the object as it
  // moves and turns.
  g_hold.grab_point = vector3_unrotated(p->aim_point - obj->position, obj->orientation);
  matrix33 camera_transposed;
  matrix33_transpose_to(camera_transposed, cam.orientation);
  // This is the object's orientation times the inverse of the camera's. apply multiplies it by the
  // current camera orientation, which gives back the object's present orientation until the camera
  // turns, and then turns the object along with it.
  matrix33_multiply(g_hold.hold_orientation, obj->orientation, camera_transposed);
  // Both values must be read before the first simulation step, because apply overwrites the
  // damping and player_hold_drop restores it from here.
  g_hold.saved_linear = kit_body_linear_damping(obj->body);
  g_hold.saved_angular = kit_body_angular_damping(obj->body);
  g_hold.hold_position = obj->position;
  g_hold.hold_transform_orientation = obj->orientation;
  physkit_entity_set_ignore_object(obj->body, p->handle);
}

// Step 1 of the drop's throw: the camera forward raised for a light press, the impulse of the
// attack's value limited to 20 m/s.
void throw_body(body_handle body) {
  const float c = std::clamp(g_hooks.attack_value(), 0.0f, 1.0f);
  const float m = physkit_body_get_mass(body);
  if (!(m > 0.0f)) return;
  vector3 direction = player_camera_forward();
  // A press of 0 adds 0.5 to the upward part for a lob; a full press adds nothing and throws along
  // the view.
  direction.y += (1.0f - c) * 0.5f;
  vector3_normalize_safe(direction);
  // The mass power makes heavy bodies fly slower. At 1024 kg it is 128, so a full press gives 150
  // * 128 / 1024 = 18.75 m/s and the lightest 1.25 m/s. At 1 kg a full press would give 150 m/s
  // and is cut to 20.
  vector3 impulse = direction * ((c * HOLD_THROW_SCALE + HOLD_THROW_BASE) * std::pow(m, HOLD_THROW_MASS_POWER));
  const float speed = vector3_length(impulse) / m;
  if (speed > HOLD_THROW_SPEED_MAX) impulse *= HOLD_THROW_SPEED_MAX / speed;
  physkit_body_apply_linear_impulse(body, impulse);
}

void forget_action() {
  g_hold.action = nullptr;
  if (player* p = local()) p->held_object = OBJECT_HANDLE_NONE;
}

}  // namespace

HOOK_TABLE_DEFINE(player_hold_hooks, g_hooks, HOOK_DEFAULTS);

player_hold_hooks& player_hold_hooks_get() { return g_hooks; }
void player_hold_hooks_reset() { g_hooks = HOOK_DEFAULTS; }
const player_hold_action* player_hold_action_get() { return g_hold.action; }

// ---- the action ----

void player_hold_action::apply(kit_world*, float step_length) {
  player* p = local();
  player_aim_camera cam;
  if (!p || !camera_of(&cam)) return;
  const float m = physkit_body_get_mass(body_);
  if (!(m > 0.0f)) return;
  // Cancels the fall that a gravity of 9.8 would cause during this step, so the pull below need
  // not leave the body sagging under the target.
  physkit_body_apply_linear_impulse(body_, {0.0f, m * HOLD_GRAVITY * step_length, 0.0f});
  kit_body_set_damping(body_, HOLD_DAMPING, HOLD_DAMPING);
  // The target leads a moving player, or the body would trail behind: at 5 m/s it lies 0.35 m
  // further on.
  const vector3 target = hold_target_point() + p->velocity * HOLD_LEAD_SECONDS;
  matrix33 target_orientation;
  matrix33_multiply(target_orientation, g_hold.hold_orientation, cam.orientation);
  vector3 position;
  matrix33 orientation;
  object* obj = object_from_handle(p->held_object);
  if (!obj || !physkit_body_get_transform(body_, &position, &orientation)) return;
  vector3 min, max;
  obj->get_local_bbox(&min, &max);
  const vector3 half = (max - min) * 0.5f;
  const vector3 centre = vector3_to_world((min + max) * 0.5f, position, orientation);
  const vector3 axes[3] = {orientation.right, orientation.up, orientation.forward};
  const vector3 target_axes[3] = {target_orientation.right, target_orientation.up, target_orientation.forward};
  const float extents[3] = {half.x, half.y, half.z};
  // Pulls the centres of the six box faces towards goals set 1.5 times as far out around the
  // target. In the right pose the outward pulls of opposite faces cancel; when the body is turned,
  // they act off its centre and twist it back. Together the six move the box centre, not the
  // object's origin, to the target.
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {1.0f, -1.0f}) {
      const vector3 point = centre + axes[axis] * (side * extents[axis]);
      const vector3 goal = target + target_axes[axis] * (side * HOLD_TARGET_SPREAD * extents[axis]);
      physkit_body_apply_point_impulse(body_, (goal - point) * (m * HOLD_PULL * step_length), point);
    }
  }
}

kit_action* player_hold_action::clone(kit_object_id body) const { return new player_hold_action(body); }

// The action frees itself here, so g_hold has to forget it first; otherwise a later drop would
// remove and delete it again.
void player_hold_action::body_removed(kit_world*) {
  if (g_hold.action == this) forget_action();
  delete this;
}

// ---- the player's side ----

vector3 hold_target_point() {
  player_aim_camera cam;
  const player* p = local();
  const bool have_camera = camera_of(&cam);
  if (have_camera && (cam.mode == HOLD_CAMERA_MODE || cam.mode == HOLD_CAMERA_MODE_FREE))
    return cam.position + player_camera_forward() * HOLD_FORWARD - cam.orientation.up * HOLD_DROP_BELOW;
  // Only the horizontal part of the view counts here, so looking up or down changes neither the
  // distance nor the height of the point.
  const vector3 base = p ? p->position : cam.position;
  return base + vector3_normalized_xz(player_camera_forward()) * HOLD_FORWARD + vector3{0.0f, 1.0f, 0.0f};
}

void player_try_grab() {
  player* p = local();
  if (!p || p->held_object != OBJECT_HANDLE_NONE) return;
  object* obj = grab_candidate(p);
  if (!obj) return;
  // Set for an object in reach even when no button is pressed; player_update_hold_action clears it
  // at the start of the frame.
  p->can_hold = 1;
  const bool alternate = camera_mode() == HOLD_CAMERA_MODE && g_hooks.alternate_grab();
  if (g_hooks.hold_pressed() || alternate) grab(p, obj);
}

void player_hold_drop(player* p, bool throw_it) {
  if (!p || p->held_object == OBJECT_HANDLE_NONE) return;
  object* obj = object_from_handle(p->held_object);
  const body_handle body = obj ? obj->body : BODY_NONE;
  if (body != BODY_NONE && physkit_body_is_valid(body)) {
    kit_body_set_damping(body, g_hold.saved_linear, g_hold.saved_angular);
    if (physkit_body_get_filter_info(body) != COLLISION_INFO_DEFAULT_BODY) {
      collision_filter_info saved = 0;
      physkit_body_swap_filter_info(&saved, body, false);
    }
    physkit_entity_clear_ignore_object(body);
  }
  player_fire_lockout_start(HOLD_FIRE_LOCKOUT_MS);
  if (g_hold.action) {
    // The delete depends on a successful removal, because body_removed may already have freed the
    // action.
    if (obj && kit_world_remove_action(physics_world_get(), g_hold.action)) delete g_hold.action;
    g_hold.action = nullptr;
  }
  p->held_object = OBJECT_HANDLE_NONE;
  // The throw comes last: with the hold's damping still on the body, or the action still pulling,
  // the impulse would be largely lost.
  if (throw_it && body != BODY_NONE && physkit_body_is_valid(body)) throw_body(body);
}

void player_hold_update_transform() {
  player* p = local();
  object* obj = p ? object_from_handle(p->held_object) : nullptr;
  if (!obj) return;
  const float t = std::clamp(physics_interpolation_fraction, 0.0f, 1.0f);
  // This refers to the stored orientation itself, so the new one must be complete before it is
  // written back below.
  const matrix33& a = g_hold.hold_transform_orientation;
  // Moves from the last smoothed position, not from the last physics position: with the object 0.4
  // m further on and a fraction of 0.25, it advances 0.1 m.
  const vector3 position = vector3_lerp(g_hold.hold_position, obj->position, t);
  const matrix33 orientation =
      orthonormal(vector3_lerp(a.forward, obj->orientation.forward, t), vector3_lerp(a.up, obj->orientation.up, t));
  g_hold.hold_position = position;
  g_hold.hold_transform_orientation = orientation;
  obj->set_transform(position, orientation, false);
}

void player_update_hold_action() {
  player* p = local();
  if (!p) return;
  p->can_hold = 0;
  object* obj = object_from_handle(p->held_object);
  if (!obj) {
    if (p->held_object != OBJECT_HANDLE_NONE) {
      // The held object is gone: its action went with its body (or goes now).
      if (g_hold.action && kit_world_remove_action(physics_world_get(), g_hold.action)) delete g_hold.action;
      g_hold.action = nullptr;
      p->held_object = OBJECT_HANDLE_NONE;
    }
    player_try_grab();
    return;
  }
  const vector3 grab_world = vector3_to_world(g_hold.grab_point, obj->position, obj->orientation);
  const vector3 target = hold_target_point();
  const bool attack = g_hooks.attack_pressed();
  // Both the grabbed spot and the object's position must be out of reach, so a long object held by
  // one end is not dropped for its distant middle.
  const bool too_far =
      vector3_distance(target, grab_world) > HOLD_REACH && vector3_distance(target, obj->position) > HOLD_REACH;
  const bool alternate = camera_mode() == HOLD_CAMERA_MODE && g_hooks.alternate_grab();
  // The drop returns before any new search, so the press that lets go cannot pick the object up
  // again in the same call. The attack was read once above, and it both ends the hold and makes it
  // a throw.
  if (p->vehicle_handle != OBJECT_HANDLE_NONE || attack || g_hooks.hold_pressed() || too_far || alternate) {
    player_hold_drop(p, attack);
    return;
  }
  human_refresh_alert_timer(p, HOLD_ALERT_MS, false);
  p->can_hold = 1;
  player_hold_update_transform();
}
