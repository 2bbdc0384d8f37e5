/*
 * Turns a human's wanted movement into a velocity and runs the related steps for ground, vehicle
 * contacts, outline, cloth and navigation cells. human_integrate_move takes the frame's root
 * motion, derives a desired velocity, smooths it, updates the blend weights and the playback rate,
 * and leaves its result in root_motion_velocity. human_root_motion_update then hands that field to
 * the animation controller, so the integration has to come first. State kept between frames sits
 * in the human's loco record, in move_velocity, anim_rate and speed_scale, and in bits of
 * human_flags. Weapon speed and outline colours come through the replaceable table g_services.
 */
#include "characters/human_locomotion.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/anim_player.h"
#include "characters/character_table.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/standing_spot.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/casts.h"
#include "physics/character_proxy.h"
#include "physics/collision_filter.h"
#include "physics/ragdoll_impulses.h"
#include "physics/ragdoll_pose.h"
#include "physics/ragdoll_slots.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "render/assets/cloth.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

constexpr uint8_t OBJECT_TYPE_VEHICLE = 3;
constexpr int MOVE_KIND_CAMERA = 8;
constexpr float ROOT_VERTICAL_EPSILON = 0.0001f;
// For unit directions the squared change is 2 - 2cos(angle), so 0.4 is a turn of about 37 degrees
// and TURN_ANY's 0.01 one of about 6 degrees.
constexpr float TURN_SHARP = 0.4f;  // squared change of direction
constexpr float TURN_ANY = 0.01f;
constexpr float TURN_SLOWDOWN = 0.75f;
constexpr float TURN_RECOVERY = 1.15f;
// A blend weight stays 0 until the speed falls short by more than 4 %, and the factor 2 beside it
// brings the weight to 1 at a shortfall of 54 %.
constexpr float BLEND_MARGIN = 0.04f;
constexpr float RATE_FALL = 1.4f;
constexpr float RATE_RATIO_LIMIT = 3.0f;
constexpr float SNAP_ABOVE = 1.0f;
constexpr float SNAP_BELOW = 4.0f;

// ---- the services' defaults ----
// The game installs the weapons' move speed factor; without it no weapon changes the move speed.
float plain_weapon_factor(const human*) { return 1.0f; }
// The highlight colours of friendly and hostile humans: the colour index is 1 for friends and 0 for
// the others.
uint8_t plain_color(bool friendly) { return friendly ? 1 : 0; }

constexpr human_locomotion_services SERVICE_DEFAULTS{.weapon_speed_factor = plain_weapon_factor,
                                                     .highlight_color = plain_color};
// The working copy of the table. Both pointers are called without a null test, so whoever replaces
// one has to leave a callable function in it.
human_locomotion_services g_services = SERVICE_DEFAULTS;

// ---- helpers ----

bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }
bool is_local_player(const human* h) { return h->is_local_player || h->handle == local_player_handle(); }
bool riding(const human* h) { return h->vehicle_handle != OBJECT_HANDLE_NONE; }

int player_handle_of(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  return c ? c->player : -1;
}

// Steps toward the target and stops exactly on it, with separate step sizes for going up and down.
// With a rise of 0.2, a value of 0.5 heading for 1.0 gives 0.7, and 0.95 gives 1.0. Both steps are
// expected to be zero or positive.
float approach(float value, float target, float rise, float fall) {
  if (value < target) return std::min(target, value + rise);
  return std::max(target, value - fall);
}

// The root translation (in the animation's own frame) and turn of the frame's update.
vector3 frame_root_translation(const human* h) {
  vector3 delta, sync, raw;
  // Without root motion to read, the frame counts as one without movement.
  if (!anim_player_get_root_motion(&delta, &sync, &raw, player_handle_of(h))) return {};
  return delta + sync;
}

// Whether the integration ends before it touches the blends, the playback rate and move_velocity,
// which then keep their last values.
bool integration_stops(const human* h) {
  if (interface_services_get().cutscene_playing()) return true;
  // A ragdoll state stops a player, except for a request whose blend bit is not yet set: until
  // then the player keeps moving. Other humans are not stopped by this test.
  if (is_player(h) && h->ragdoll_state != HUMAN_RAGDOLL_NONE &&
      !(h->ragdoll_state == HUMAN_RAGDOLL_REQUESTED && !(h->human_flags[2] & HUMAN_F2_RAGDOLL_BLEND)))
    return true;
  if (is_local_player(h) && h->movement_state == HUMAN_ACTION_CAMERA) return true;
  return !h->controller || h->hit_points <= 0.0f || h->move_kind == MOVE_KIND_CAMERA;
}

// The desired velocity of the frame (step 5).
vector3 desired_velocity(const human* h, const vector3& root, float dt) {
  // A desired speed of zero or more is taken as it is, without the weapon factor. A negative one
  // means that the animation sets the speed.
  if (h->desired_speed >= 0.0f) return h->move_direction * h->desired_speed;
  const float rate = h->anim_rate > 0.0f ? h->anim_rate : 1.0f;
  // The root motion was played at the current rate, so dividing by it gives the speed at rate 1. A
  // root step of 0.1 m in 0.05 s at rate 1.25 is 2 m/s played and 1.6 m/s at rate 1.
  const float speed = dt > 0.0f ? vector3_length(root) / dt / rate : 0.0f;
  return h->move_direction * (speed * g_services.weapon_speed_factor(h));
}

// Step 7: x and z move toward the desired values by at most the step; y takes the desired y.
void smooth_velocity(human* h, const vector3& desired, float dt) {
  // The local player's move_velocity is not written here; human_integrate_move builds that body's
  // velocity from h->velocity instead.
  if (is_local_player(h)) return;
  float step = dt * (h->loco.foot_state == 2 ? HUMAN_ACCELERATION * 0.5f : HUMAN_ACCELERATION);
  // The zig-zag penalty works through the acceleration: at a scale of 0.35 the step is 40 * 0.35 =
  // 14 m/s per second. A running action timer lifts it.
  if (!human_action_timer_running(h)) step *= h->speed_scale;
  // The step limits each axis by itself, so a change of (3, 1) with a step of 1 moves by (1, 1)
  // and the path to the new velocity may bend.
  h->move_velocity.x = approach(h->move_velocity.x, desired.x, step, step);
  h->move_velocity.z = approach(h->move_velocity.z, desired.z, step, step);
  h->move_velocity.y = desired.y;
}

// Spots repeated turning and returns the target for blend_b, forced to 0 while the human counts as
// stuck. The first turn only opens a window of 1.5 s; another turn inside it sets the stuck bit.
// update_blends calls this on moving frames only, and the new speed_scale acts on the next frame,
// because smooth_velocity has already run.
float zig_zag(human* h, float blend_b_target) {
  const vector3 change = h->move_direction - h->loco.last_move_direction;
  const float d = vector3_length_squared(change);
  const bool window = timestamp_valid(h->loco.turn_timer) && !timestamp_elapsed(h->loco.turn_timer);
  const bool stuck = (h->human_flags[2] & HUMAN_F2_STUCK) != 0;
  if (d > TURN_ANY && !window) {
    // A turn outside the window starts a fresh count, so it drops the stuck bit and restores the
    // full scale.
    timestamp_set(h->loco.turn_timer, HUMAN_TURN_WINDOW_MS);
    h->human_flags[2] &= ~HUMAN_F2_STUCK;
    h->speed_scale = 1.0f;
  } else if (d > TURN_ANY || stuck) {
    h->human_flags[2] |= HUMAN_F2_STUCK;
    blend_b_target = 0.0f;
    // Each call in the stuck state opens the window again. Within this function the bit is
    // therefore dropped only by a turn that follows at least 1.5 s without such a call, for
    // instance after standing still.
    timestamp_set(h->loco.turn_timer, HUMAN_TURN_WINDOW_MS);
    // Sharp turns on successive calls take the scale from 1 to 0.75, 0.56, 0.42 and then the floor
    // of 0.35. From there the recovery by 1.15 a call needs eight calls to reach 1 again.
    if (d > TURN_SHARP)
      h->speed_scale = std::max(HUMAN_SPEED_SCALE_MIN, h->speed_scale * TURN_SLOWDOWN);
    else
      h->speed_scale = std::min(1.0f, h->speed_scale * TURN_RECOVERY);
  } else {
    h->speed_scale = std::min(1.0f, h->speed_scale * TURN_RECOVERY);
  }
  h->loco.last_move_direction = h->move_direction;
  return blend_b_target;
}

// The base slot's own root speed (a blend samples every weighted clip), taken once a frame and only
// by the steps that need it.
struct base_root_speed {
  const human* h;
  bool known = false;
  float value = 0.0f;
  float get() {
    if (!known) value = anim_controller_root_speed(human_anim_controller(h), ANIM_ID_BASE_SLOT);
    // Set for a result of 0 too, so that a clip without root speed is not sampled twice. The
    // record is good for one frame and one human, as it never forgets its value.
    known = true;
    return value;
  }
};

// The clip's speed at rate 1 from the base slot's own speed, else from the frame's root motion
// played at the last rate.
float clip_speed(const human* h, float own, const vector3& root, float dt) {
  if (own > 0.0f) return own;
  // The floor keeps a tiny or zero rate from blowing up the quotient.
  const float rate = h->anim_rate > HUMAN_PLAYBACK_RATE_MIN ? h->anim_rate : HUMAN_PLAYBACK_RATE_MIN;
  return dt > 0.0f ? vector3_length(root) / dt / rate : 0.0f;
}

// Steps 8 to 10: the locomotion blend weights and the zig-zag test. `s` is the move speed.
void update_blends(human* h, const vector3& desired, float s, float dt, base_root_speed& root_speed) {
  // Sub-states other than run and sprint count as not moving here, even with a move direction set.
  const bool moving = !vector3_is_zero(h->move_direction) &&
                      (h->action_sub_state == HUMAN_SUB_RUN || h->action_sub_state == HUMAN_SUB_SPRINT);
  if (!moving) {
    // blend_a fades from 1 to 0 in about 67 ms, while blend_b drops at once.
    h->loco.blend_a = std::max(0.0f, h->loco.blend_a - HUMAN_BLEND_A_RATE * dt);
    h->loco.blend_b = 0.0f;
    return;
  }
  const float a = root_speed.get();
  // blend_a measures how far the move speed lies below the clip's own speed. With s = 3 and a = 5
  // the target is (1 - 0.6 - 0.04) * 2 = 0.72; at or above the clip's speed it is 0.
  const float target_a = a > 0.0f ? std::clamp((1.0f - s / a - BLEND_MARGIN) * 2.0f, 0.0f, 1.0f) : 0.0f;
  h->loco.blend_a = approach(h->loco.blend_a, target_a, HUMAN_BLEND_A_RATE * dt, HUMAN_BLEND_A_RATE * dt);
  const float wanted = vector3_length(desired);
  // blend_b measures the same shortfall against the desired speed, so it grows while the human is
  // still accelerating. It rises fully in 0.1 s and falls in 0.5 s.
  float target_b = wanted > 0.0f ? std::clamp((1.0f - s / wanted - BLEND_MARGIN) * 2.0f, 0.0f, 1.0f) : 0.0f;
  target_b = zig_zag(h, target_b);
  h->loco.blend_b = approach(h->loco.blend_b, target_b, HUMAN_BLEND_B_RISE * dt, HUMAN_BLEND_B_FALL * dt);
}

// Step 12. The rate heads for the move speed over the locomotion clip's own speed (its root
// speed at rate 1), so that the feet keep pace with the ground.
void update_playback_rate(human* h, float s, float f, const vector3& root, float dt, base_root_speed& root_speed) {
  // The rate is set to f outright in a jump, in the air and at a standstill. It is also held when
  // the animation sets the speed and blend_a is low, since the ratio would then chase a speed
  // taken from the clip itself.
  const bool held = h->movement_state == HUMAN_ACTION_JUMP_START || h->movement_state == HUMAN_ACTION_AIRBORNE ||
                    (h->desired_speed < 0.0f && h->loco.blend_a < 0.2f) || s <= 0.0001f;
  if (held) {
    h->anim_rate = f;
  } else {
    // The small addend prevents a division by zero. A clip speed of 0 gives a huge ratio, which
    // human_playback_rate_step reads as 1.
    h->anim_rate =
        human_playback_rate_step(h->anim_rate, s / (clip_speed(h, root_speed.get(), root, dt) + 0.0001f), dt);
  }
  anim_player_set_phase_speed(player_handle_of(h), h->anim_rate);
}

// Tests run from the cheapest to the most specific. The subtype that knocks humans down decides by
// itself, before riding, ragdoll state or the touched body are looked at.
bool knocked_by_vehicle(human* h, object* vehicle) {
  if (vehicle->subtype == HUMAN_VEHICLE_SUBTYPE_KNOCKS_DOWN) return !is_local_player(h);
  if (riding(h) || h->ragdoll_state != HUMAN_RAGDOLL_NONE) return false;
  const body_handle touched = h->loco.contact_body;
  // The contact fields describe the last touch, which may belong to another object than the
  // vehicle passed in.
  if (physics_entity_owner(touched) != vehicle) return false;
  const vehicle_contact_state* state = vehicle_contact_state_of(vehicle);
  const vector3 linear = state ? state->physics_velocity : vector3{};
  // The faster of the touched body and the vehicle's recorded velocity counts. Speeds stay
  // squared, so the limits are squared as well.
  const float l =
      std::max(vector3_length_squared(physkit_body_get_linear_velocity(touched)), vector3_length_squared(linear));
  // The vehicle's own turning is its bodies' (the touched one's here).
  const float r = vector3_length_squared(physkit_body_get_angular_velocity(touched));
  const character_tweak_values& t = g_character_tweaks;
  if (l > t.human_ragdoll_on_vehicle_speed * t.human_ragdoll_on_vehicle_speed) return true;
  if (r > t.human_ragdoll_on_vehicle_rotation * t.human_ragdoll_on_vehicle_rotation) return true;
  float first = 0.0f, second = 0.0f;
  // Spinning wheels knock a human over even at low vehicle speed, but only if the main body was
  // touched at a shape with the wheels property and both wheel speeds exceed the limit. The speeds
  // are filled in by the call before they are compared.
  return touched == character_vehicle_services_get().vehicle_main_body(vehicle) &&
         character_vehicle_services_get().vehicle_wheel_speeds(vehicle, &first, &second) &&
         std::fabs(first) > t.human_ragdoll_on_wheels_speed && std::fabs(second) > t.human_ragdoll_on_wheels_speed &&
         character_vehicle_services_get().vehicle_shape_property(vehicle, h->loco.contact_shape) ==
             HUMAN_WHEELS_SHAPE_PROPERTY;
}

void cloth_step(human* h) {
  cloth_instance* cloth = h->loco.cloth;
  if (!cloth) return;
  matrix43* bones = h->anim ? anim_player_get_rig(h->anim) : nullptr;
  if (!bones) {
    // Without bones the cloth cannot begin its frame; the flag records that it is still due.
    h->loco.cloth_waits = true;
    return;
  }
  h->loco.cloth_waits = false;
  cloth_begin_frame(cloth, h, bones, anim_player_bone_count(h->anim), nullptr, nullptr);
}

void nav_cells_step(human* h) {
  // In these two cases the cells keep their last values, whereas a riding human's are reset to -1.
  if (multi_match_active() || h->is_dead()) return;
  if (riding(h)) {
    std::fill(std::begin(h->loco.nav_cells), std::end(h->loco.nav_cells), -1);
    return;
  }
  // The constant holds two bits, and either one alone stops the update.
  if ((h->human_flags[1] & HUMAN_F1_NO_NAV_CELLS) == 0)
    character_ai_services_get().nav_cells_update(h, h->loco.nav_cells);
}

// Every human of the world in list order.
void for_each_human(void (*visit)(human* h)) {
  world& w = world_main();
  if (!w.objects) return;
  // This is the live list, not a copy, so a visitor must not add or remove humans during the walk.
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < list.count; ++i)
    if (human* h = human_of(w.objects[list.items[i]]); h && !h->is_being_destroyed()) visit(h);
}

// A scripted speed limit caps the body's horizontal velocity (the vertical part is kept).
void limit_horizontal_speed(const human* h, vector3& velocity) {
  // A limit of zero or less means no limit. With a limit of 5, a velocity of (6, y, 8) has the
  // speed 10 and becomes (3, y, 4), so the direction is kept.
  const float limit = h->move_speed_limit;
  if (!(limit > 0.0f)) return;
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
  if (!(speed > limit)) return;
  const float scale = limit / speed;
  velocity.x *= scale;
  velocity.z *= scale;
}

}  // namespace

HOOK_TABLE_DEFINE(human_locomotion_services, g_services, SERVICE_DEFAULTS);

void human_cloth_step(human* h) { cloth_step(h); }
void human_nav_cells_step(human* h) { nav_cells_step(h); }

human_locomotion_services& human_locomotion_services_get() { return g_services; }
void human_locomotion_services_reset() { g_services = SERVICE_DEFAULTS; }

// ---- the character body ----

bool human_on_ground(const human* h) { return h && h->controller && (h->controller->flags & CHARACTER_SUPPORTED) != 0; }

void human_get_body_velocity(const human* h, vector3* out) {
  // The output is written even without a human or a body, as zero, so callers need not preset it.
  if (out) *out = h && h->controller ? character_proxy_get_velocity(h->controller) : vector3{};
}

vector3 human_contact_velocity(const human* h) {
  if (!h) return {};
  // A ragdolled human without a slot reports zero; its character body is not asked instead.
  if (human_is_ragdolled(h)) return h->ragdoll_slot >= 0 ? ragdoll_get_root_velocity(h->ragdoll_slot) : vector3{};
  return h->controller ? character_proxy_get_velocity(h->controller) : vector3{};
}

void human_set_body_velocity(human* h, const vector3& velocity) {
  if (!h || !h->controller || (riding(h) && character_vehicle_services_get().rides_real_seat(h))) return;
  character_proxy_set_velocity(h->controller, velocity);
}

void human_get_body_position(const human* h, vector3* out) {
  if (out) *out = h && h->controller ? character_proxy_get_position(h->controller) : vector3{};
}

void human_set_body_position(human* h, const vector3& position) {
  if (h && h->controller) character_proxy_set_position(h->controller, position);
}

void human_stop_body(human* h) {
  if (!h || !h->controller) return;
  h->controller->flags &= ~(CHARACTER_SLIDING | CHARACTER_STEEP | CHARACTER_PENDING_PUSH);
  character_proxy_set_velocity(h->controller, vector3{});
  // The recorded velocity is cleared with the body's, so that nothing reads the old speed before
  // the next physics step.
  h->loco.body_velocity = vector3{};
}

void human_record_standing_spot(human* h) {
  if (!h || h->hit_points <= 0.0f) return;
  human_record_standing_position(h);
}

bool human_snap_to_ground(human* h) {
  if (!h) return false;
  physics_ray_request r;
  // Starting above the feet finds ground the human has sunk into slightly. At a height of 10 the
  // ray runs from 11 down to 6; on a miss the human stays where it is.
  r.from = h->position + vector3{0.0f, SNAP_ABOVE, 0.0f};
  r.to = h->position - vector3{0.0f, SNAP_BELOW, 0.0f};
  r.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits)) return false;
  h->set_transform(hits[0].position, h->orientation, true);
  return true;
}

// ---- the per-frame steps ----

float human_clip_speed(const human* h, const vector3& root, float dt) {
  return clip_speed(h, anim_controller_root_speed(human_anim_controller(h), ANIM_ID_BASE_SLOT), root, dt);
}

float human_playback_rate_step(float rate, float q, float dt) {
  if (q > RATE_RATIO_LIMIT) q = 1.0f;
  if (rate < q) {
    rate += dt;
    if (rate < 1.0f) rate += dt;
  } else if (rate > q) {
    rate -= RATE_FALL * dt;
    if (rate < 1.0f) rate -= RATE_FALL * dt;
    if (q < 2.0f * rate) rate -= dt;
  }
  return std::clamp(rate, HUMAN_PLAYBACK_RATE_MIN, HUMAN_PLAYBACK_RATE_MAX);
}

void human_integrate_move(human* h) {
  if (!h) return;
  const float dt = frame_time_step();
  h->loco.body_speed = 0.0f;
  // A rider leaves before root_motion_velocity is touched, so that field keeps what it held.
  if (riding(h)) {
    h->loco.blend_a = std::max(0.0f, h->loco.blend_a - HUMAN_BLEND_A_RATE * dt);
    h->loco.blend_b = 0.0f;
    return;
  }
  // Clearing before the stop test means a stopped human gets no velocity left over from the last
  // frame. With either flag set, the field holds a value that has to survive.
  if (!(h->human_flags[1] & (HUMAN_F1_ADD_ROOT_MOTION | HUMAN_F1_MOVE_DIRECTION_FORCED)))
    h->root_motion_velocity = vector3{};
  if (integration_stops(h)) return;
  // Step 4: the frame's root motion, handed to the controller.
  const vector3 root = frame_root_translation(h);
  h->loco.root_motion_step = root;
  anim_controller* c = human_anim_controller(h);
  if (c) {
    c->last_root_step = root;
    if (std::fabs(root.y) > ROOT_VERTICAL_EPSILON) c->flags |= ANIM_CTRL_ROOT_REPLACED;
  }
  // missing: the full-body actions with a phase of their own that hold the human, and the
  // locomotion animations of kind 24 and 25 that scale the move; the base factor stays 1.
  const float f = 1.0f;
  // The desired speed divides by the rate the root motion was played at, so update_playback_rate
  // has to come after it.
  const vector3 desired = desired_velocity(h, root, dt);
  smooth_velocity(h, desired, dt);
  const float s = vector3_length(h->move_velocity) * f;
  base_root_speed root_speed{h};
  update_blends(h, desired, s, dt, root_speed);
  update_playback_rate(h, s, f, root, dt, root_speed);
  // Step 13: the body's velocity, with the animation's vertical motion and the root-motion carry.
  vector3 velocity = is_local_player(h) ? h->velocity : h->move_velocity;
  // The root step is turned into world space and only its height is used: 0.02 m up in 0.02 s adds
  // 1 m/s.
  if (dt > 0.0f && c && (c->flags & ANIM_CTRL_ROOT_REPLACED))
    velocity.y += vector3_rotated(root, h->orientation).y / dt;
  if (h->human_flags[1] & HUMAN_F1_ADD_ROOT_MOTION) {
    velocity += h->root_motion_velocity;
    // The field is input above and output below. Left set, the flag would add this frame's result
    // to the next one.
    h->human_flags[1] &= ~HUMAN_F1_ADD_ROOT_MOTION;
  }
  // The cap comes after the carry, so added root motion cannot exceed a scripted limit.
  limit_horizontal_speed(h, velocity);
  h->root_motion_velocity = velocity;
}

void human_root_motion_update(human* h) {
  anim_controller* c = human_anim_controller(h);
  if (!c) return;
  // The root motion is taken before finished slots are removed, so a slot ending now is still
  // present for it.
  anim_controller_root_motion(c, h->position, h->orientation, h->root_motion_velocity);
  anim_controller_remove_finished(c);
}

void human_update_highlight(human* h) {
  const object_handle local = local_player_handle();
  if (!h || local == OBJECT_HANDLE_NONE || local == h->handle) return;
  const object* player = object_from_handle(local);
  // If the local player's object cannot be found, the human counts as not friendly.
  const uint8_t color = g_services.highlight_color(player && objects_are_friendly(h, player));
  uint8_t alpha = 255;
  if (h->is_dead()) {
    const int32_t elapsed = static_cast<int32_t>(real_clock_ms()) - h->death_time;
    // Times before the recorded death count as 0 elapsed. At 2500 ms half the fade is left, and
    // the alpha is 30 + 113 = 143.
    const int32_t left = std::max(0, HUMAN_HIGHLIGHT_FADE_MS - std::max(0, elapsed));
    alpha = static_cast<uint8_t>(
        HUMAN_HIGHLIGHT_DEAD_ALPHA +
        std::lround((255.0f - HUMAN_HIGHLIGHT_DEAD_ALPHA) * static_cast<float>(left) / HUMAN_HIGHLIGHT_FADE_MS));
  }
  // Unchanged values return early, which spares the render data an update on each frame.
  if (color == h->loco.hostility_color && alpha == h->loco.highlight_alpha) return;
  h->loco.hostility_color = color;
  h->loco.highlight_alpha = alpha;
  object_mark_dirty(h, HUMAN_RENDER_CHANGE_HIGHLIGHT);
}

void human_vehicle_contact(human* h) {
  if (h) human_vehicle_contact_with(h, object_from_handle(h->loco.contact_object));
}

void human_vehicle_contact_with(human* h, object* vehicle) {
  if (!h || !vehicle || vehicle->type != OBJECT_TYPE_VEHICLE) return;
  const int state = h->ragdoll_state;
  // A ragdoll in other states is left alone. Of the states let through, knocked_by_vehicle accepts
  // getting up and requested only for the subtype that always knocks down.
  if (!(state == HUMAN_RAGDOLL_NONE || state == HUMAN_RAGDOLL_GETTING_UP ||
        (state == HUMAN_RAGDOLL_REQUESTED && !(h->human_flags[2] & HUMAN_F2_RAGDOLL_BLEND))))
    return;
  if (!knocked_by_vehicle(h, vehicle)) return;
  object_handle blame = OBJECT_HANDLE_NONE;
  const object_handle local = local_player_handle();
  const vehicle_contact_state* contact = vehicle_contact_state_of(vehicle);
  const object_handle driver = contact ? contact->driver : OBJECT_HANDLE_NONE;
  // A vehicle that counts for an activity puts the blame on the local player, whoever drives.
  // Otherwise the driver is blamed unless that is the local player; with nobody to blame,
  // last_attacker keeps its value.
  if (activity_services_get().vehicle_counts_for_activity(vehicle))
    blame = local;
  else if (driver != local)
    blame = driver;
  if (blame != OBJECT_HANDLE_NONE) h->status.last_attacker = blame;
  human_movement_hooks_get().enter_ragdoll(h, false);
}

// ---- what the cloth asks ----

bool human_cloth_owner_is_player(const object* owner) {
  // The test for the empty handle keeps an owner without a handle from matching an absent local
  // player.
  return owner && owner->handle != OBJECT_HANDLE_NONE && owner->handle == local_player_handle();
}

bool human_local_player_in_vehicle_seat() {
  const human* p = human_from_handle(local_player_handle());
  return p && riding(p);
}

// ---- the passes ----

void humans_root_motion_pass(float) { for_each_human(human_root_motion_update); }
