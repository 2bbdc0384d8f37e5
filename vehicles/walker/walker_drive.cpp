// The walker's steps around the physics step: before it the chassis and the part bodies are
// driven toward the rig's bones; after it the walker follows its foot body, plants its feet and
// gives every part its bone's place.
#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/frame_timer.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "physics/rigid_body.h"
#include "services/multiplayer_services.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_console.h"
#include "vehicles/walker/walker_controls.h"
#include "vehicles/walker/walker_legs.h"
#include "vehicles/walker/walker_locomotion.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

constexpr float KNOCK_DOWN_RANGE = 4.0f;
constexpr float KNOCK_DOWN_SPEED = 1.0f;
constexpr float KNOCK_DOWN_SECONDS = 2.0f;
constexpr float KNOCK_DOWN_SPEED_LIMIT = 7.0f;
constexpr float CROUCH_DRIVE = 0.125f;
constexpr float PART_SPEED_MARGIN = 12.0f;
constexpr float ATTACK_SPEED_CAP = 30.0f;
constexpr float STUCK_SHARE = 0.7f;
constexpr float TURN_MARGIN = 4.0f;
constexpr float ATTACK_TURN_MARGIN = 1.5f;
constexpr float BUMP_SPEED = 3.0f;
constexpr float BUMP_INPUT = 0.75f;
constexpr float MINI_UPRIGHT_Y = 0.995f;

// 0.125 while the crouch plays and the walker stands on its own.
float crouch_factor(const walker* w) {
  return walker_base_state(w) == WALKER_ANIM_CROUCH && w->parent_handle == OBJECT_HANDLE_NONE ? CROUCH_DRIVE : 1.0f;
}

vector3 clamp_length(const vector3& v, float limit) {
  const float length = vector3_length(v);
  return length > limit && length > 0.0f ? v * (limit / length) : v;
}

// Step 2: nobody aboard rests the walker; a driven walker on the move knocks people near it over.
void knock_down(walker* w) {
  if (w->driver_handle == OBJECT_HANDLE_NONE) {
    walker_reset_controls(w, 4, 0);
    return;
  }
  if (w->speed <= KNOCK_DOWN_SPEED) return;
  const world& wd = world_main();
  for (int i = 0; i < wd.object_count; ++i) {
    human* h = human_of(wd.objects[i]);
    if (!h || h->is_dead() || human_get_vehicle(h)) continue;
    if (vector3_distance_squared(h->position, w->position) <= KNOCK_DOWN_RANGE * KNOCK_DOWN_RANGE)
      human_request_ragdoll(h, KNOCK_DOWN_SECONDS, KNOCK_DOWN_SPEED_LIMIT, false);
  }
}

// Step 4: the chassis toward the root bone within a frame.
void drive_chassis(walker* w, float dt) {
  vector3 root;
  matrix33 root_orientation;
  if (w->body == BODY_NONE || !walker_bone_world(w, 0, &root, &root_orientation)) return;
  root.y -= w->height_offset;  // the root bone is not raised
  w->root_position = root;
  vector3 position;
  matrix33 orientation;
  if (!physkit_body_get_transform(w->body, &position, &orientation)) return;
  const float f = crouch_factor(w);
  const vector3 linear = (root - position) * (f / dt);
  const vector3 angular = walker_rotation_error(orientation, root_orientation, dt) * f;
  walker_drive_body(w, w->body, linear, angular, root, root_orientation, dt);
}

// Step 5 for one part.
void drive_part(walker* w, int index, float dt, bool attacking, float factor) {
  vehicle_part& part = w->model.parts[index];
  walker_part_drive& d = w->part_drive[index];
  vector3 target;
  matrix33 target_orientation;
  if (part.body == BODY_NONE || !walker_bone_world(w, w->model.part_bones[index], &target, &target_orientation)) return;
  vector3 position;
  matrix33 orientation;
  if (!physkit_body_get_transform(part.body, &position, &orientation)) return;
  d.previous_target = d.has_target ? d.target : target;
  // How fast the bone itself turns bounds how fast the part may.
  const float bone_turn =
      d.has_target ? vector3_length(walker_rotation_error(d.orientation, target_orientation, dt)) : 0.0f;
  d.target = target;
  d.orientation = target_orientation;
  d.has_target = 1;
  // The speed the part may take: how far its bone moved plus the walker's own speed, per second.
  float limit = (vector3_distance(d.target, d.previous_target) + w->measured_speed) / dt;
  limit = attacking ? std::min(limit, ATTACK_SPEED_CAP) : limit + PART_SPEED_MARGIN;
  limit *= factor;
  const vector3 error = target - position;
  const float wanted = vector3_length(error) / dt;
  d.speed = wanted;
  vector3 linear = error * (1.0f / dt);
  if (wanted > STUCK_SHARE * limit) {
    if (!timestamp_valid(d.stuck_timer)) timestamp_set(d.stuck_timer, WALKER_STUCK_MS);
    if (timestamp_elapsed(d.stuck_timer)) {
      // It lagged its bone for a whole second: put it there.
      physkit_body_set_transform(part.body, target, target_orientation);
      physkit_body_set_linear_velocity(part.body, vector3{});
      physkit_body_set_angular_velocity(part.body, vector3{});
      d.stuck_timer = timestamp{};
      return;
    }
    linear = clamp_length(linear, limit);
  } else {
    d.stuck_timer = timestamp{};
  }
  const float turn_limit = bone_turn + (attacking ? ATTACK_TURN_MARGIN : TURN_MARGIN);
  const vector3 angular = clamp_length(walker_rotation_error(orientation, target_orientation, dt), turn_limit) * factor;
  walker_drive_body(w, part.body, linear, angular, target, target_orientation, dt);
}

// Fills what the physics layer's collision handlers read of the walker.
void publish_contact(walker* w) {
  vehicle_contact_state& s = w->contact;
  const anim_controller* c = walker_controller(w);
  s.walk_mode = w->walker_kind;
  s.fall_speed = w->fall_speed;
  s.state_988_active = walker_action_plays(w, WALKER_SLOT_ATTACK);
  s.state_988_frames = 0;
  s.action_534_active = walker_current_attack(w) == 1;
  s.action_534_frames = 0;
  if (c && s.state_988_active) {
    const int slot = anim_controller_find_slot(WALKER_SLOT_ATTACK, c);
    const int frames = slot >= 0 ? anim_player_get_frames_played(c->player, c->slots[slot].play) : 0;
    s.state_988_frames = frames;
    if (s.action_534_active) s.action_534_frames = frames;
  }
}

}  // namespace

vector3 walker_rotation_error(const matrix33& from, const matrix33& to, float dt) {
  // The world turn taking `from` into `to`, as a rotation vector over the step.
  matrix33 inverse, turn;
  matrix33_transpose_to(inverse, from);
  matrix33_multiply(turn, inverse, to);
  vector3 axis;
  float angle = 0.0f;
  matrix33_to_axis_angle(turn, axis, angle);
  return dt > 0.0f ? axis * (angle / dt) : vector3{};
}

void walker_drive_body(walker* w, body_handle body, const vector3& linear, const vector3& angular,
                       const vector3& target_position, const matrix33& target_orientation, float dt) {
  if (body == BODY_NONE) return;
  if ((w->walker_flags & WALKER_NETWORK_PLACED) && multi_match_active()) {
    physkit_body_set_transform(body, target_position, target_orientation);
    return;
  }
  // The kit's linear velocity is its centre of mass's: the rotation moves that centre around the
  // origin, so the origin (not the centre of mass) follows the wanted velocity.
  vector3 local_com;
  float mass = 0.0f;
  matrix33 inertia;
  vector3 position;
  matrix33 orientation;
  vector3 corrected = linear;
  if (physkit_body_get_mass_properties(body, &local_com, &mass, &inertia) &&
      physkit_body_get_transform(body, &position, &orientation))
    corrected = linear + vector3_cross(angular, vector3_rotated(local_com, orientation));
  (void)dt;
  physkit_body_activate(body);
  physkit_body_set_linear_velocity(body, corrected);
  physkit_body_set_angular_velocity(body, angular);
}

void walker_pre_physics_update(walker* w, float dt) {
  // The vehicles' pre-physics step has advanced the rig (vehicle_update.h's rig step).
  if (!w || !w->model_active || dt <= 0.0f) return;
  if (multi_match_active()) multiplayer_services_get().multi_exchange(w);
  knock_down(w);
  // A console stick drives a walker whose controls gave no input this frame.
  float forward = 0.0f, side = 0.0f;
  if (w->input_frame != frame_timer_get().frame_count && walker_scripted_stick(w, &forward, &side))
    walker_set_move_input(w, forward, side);
  // The console's commands whose time has come, in their order.
  for (int move = 0; walker_scripted_strike_due(w, &move);) walker_command(w, move);
  walker_locomotion_step(w, dt);
  drive_chassis(w, dt);
  const bool attacking = walker_action_plays(w, WALKER_SLOT_ATTACK);
  const float factor = crouch_factor(w);
  for (int i = 0; i < w->parts_by_bone_count; ++i) drive_part(w, w->parts_by_bone[i], dt, attacking, factor);
  w->walker_flags &= ~WALKER_NETWORK_PLACED;
  w->ground_object = OBJECT_HANDLE_NONE;
  publish_contact(w);
}

void walker_post_physics_update(walker* w, float dt) {
  if (!w || !w->model_active) return;
  // 1.
  w->spawn_position = w->position;
  // 2.
  walker_ground_probe(w);
  // 3. The walker stands where its foot body is.
  vector3 foot;
  matrix33 foot_orientation;
  if ((w->parent_handle == OBJECT_HANDLE_NONE || (w->walker_flags & WALKER_MOUNTING)) && w->foot_body != BODY_NONE &&
      physkit_body_get_transform(w->foot_body, &foot, &foot_orientation)) {
    if (w->is_mini && w->orientation.up.y < MINI_UPRIGHT_Y)
      foot = foot + w->orientation.up * 2.0f - vector3{0.0f, 2.0f, 0.0f};
    w->set_transform(foot, w->orientation, false);
  }
  // 4. The feet.
  if (w->rig_id >= 0 && anim_player_get_model_matrices(w->rig_id, nullptr)) {
    bool solved = false;
    for (walker_leg& leg : w->legs) {
      if (!walker_foot_update(w, &leg, dt)) continue;
      walker_leg_ik(w, &leg, leg.placed_position);
      solved = true;
    }
    if (solved) walker_rebuild_pose(w);
  }
  // 5. The measured velocity; running into something eases the stick.
  if (w->foot_body != BODY_NONE) {
    w->measured_velocity = physkit_body_get_linear_velocity(w->foot_body);
    w->measured_speed = vector3_length(w->measured_velocity);
    const float horizontal =
        std::sqrt(w->measured_velocity.x * w->measured_velocity.x + w->measured_velocity.z * w->measured_velocity.z);
    if (w->ground_speed > 0.0f && std::fabs(horizontal - w->ground_speed) > BUMP_SPEED) {
      w->input_side *= BUMP_INPUT;
      w->input_forward *= BUMP_INPUT;
    }
  }
  // 6. The body's transform: bone 1.
  vector3 body;
  matrix33 body_orientation;
  if (walker_bone_world(w, 1, &body, &body_orientation)) {
    w->body_position = body;
    w->body_orientation = body_orientation;
  }
  // 7. Every part on its bone.
  for (uint32_t i = 0; i < w->model.part_count; ++i) {
    vector3 p;
    matrix33 o;
    if (walker_bone_world(w, w->model.part_bones[i], &p, &o))
      vehicle_part_set_world_transform(o, &w->model.parts[i], w, p);
  }
  object_update_attached_children(w, false, false);
  // 8.
  w->walker_flags &= ~WALKER_THRUSTING;
}
