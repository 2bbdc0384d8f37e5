/*
 * Drives the per-frame work of non-player characters and disposes of the dead ones. The think pass
 * first settles which characters are active, then runs the AI, the aim and the human update for
 * those alone, and finishes with the off-screen checks and the clearing of bodies. Aim drift turns
 * a weapon's profile into yaw and pitch errors stored on the character. Removal takes two stages:
 * a mark and a fade begin it, and a later call of the death update, or the think pass when no fade
 * can run, destroys the object.
 */
#include "characters/npc_update.h"

#include <algorithm>
#include <cmath>

#include "app/difficulty.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/human_damage.h"
#include "characters/human_death.h"
#include "characters/human_instance.h"
#include "characters/human_passes.h"
#include "characters/human_pending_steps.h"
#include "characters/human_ragdoll.h"
#include "characters/human_throw.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "render/scene/render_world.h"
#include "world/camera_position.h"
#include "world/world.h"

namespace {

constexpr int BASE_STATE_STANDING = 10;
constexpr int BASE_STATE_CROUCHED_FIRST = 12;
constexpr int BASE_STATE_LAST = 13;
constexpr int SUB_STATE_STANDING = 356;
constexpr float IDLE_BLEND_SECONDS = 0.3f;

constexpr int ACTION_STATE_IDLE = 0;
constexpr int ACTION_STATE_COVER = 12;
// Kinds 20 and 21 aim sideways along the cover node, 22 and 23 aim by height; npc_update_cover_aim
// depends on this split.
constexpr int MOVE_KIND_COVER_FIRST = 20;
constexpr int MOVE_KIND_COVER_LAST = 23;
constexpr float DEGREES_TO_RADIANS = 0.017453f;
constexpr int DIFFICULTY_AIM_ERROR = 3;
constexpr uint32_t AIM_DRIFT_SEED = 0x61696d64u;

// The aim drift's own generator: its wobble draws leave the sequences of the program-wide generator
// (the choices of plans, paths and animations) as they are; reseeded with each world.
mt_random_generator g_drift_random{AIM_DRIFT_SEED};

bool rig_bound(const npc* n) { return n->anim && anim_player_has_rig(n->anim); }

// A position outside every zone counts as not ready, so the think pass destroys a character that
// strays there just as it does one whose zone has no objects yet.
bool zone_ready(const world& w, const vector3& position) {
  const world_zone* zone = zone_from_position(&w, position);
  return zone && zone->state == ZONE_STATE_OBJECTS_CREATED;
}

// A body the clearing pass weighs.
struct body_candidate {
  npc* body;
  float distance_squared;
  bool in_view;
};

// Rotates the eight corners of the local box into the world and tests the axis-aligned box around
// them, which is never smaller than the turned body. The bits of the corner number pick the sides:
// corner 5 (binary 101) takes high x, low y and high z.
bool box_in_view(const npc* n) {
  vector3 low, high;
  const_cast<npc*>(n)->get_local_bbox(&low, &high);
  vector3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
  for (int corner = 0; corner < 8; ++corner) {
    const vector3 local{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z};
    const vector3 turned = n->position + vector3_rotated(local, n->orientation);
    min = {std::min(min.x, turned.x), std::min(min.y, turned.y), std::min(min.z, turned.z)};
    max = {std::max(max.x, turned.x), std::max(max.y, turned.y), std::max(max.z, turned.z)};
  }
  return camera_frustum_test_box(min, max);
}

// Height is ignored, so a body one floor below the camera counts as near.
float ground_distance_squared(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// Candidates of the clearing pass; those whose body timer ran out start their removal here.
int gather_bodies(body_candidate* out) {
  int count = 0;
  const vector3 camera = camera_world_position();
  // This walk runs to its end before any candidate is collected, so a body whose time is up has
  // its removal begun first, and the second walk tests the removal mark afresh.
  npcs_for_each(
      [](npc* n, void*) {
        if (!n->is_dead() || !n->has_flag_a(NPC_CLEAN_UP_FLAG)) return;
        if (!(n->human_flags[1] & HUMAN_F1_BODY_CLEARABLE) || (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED)) return;
        if (n->npc_flags[1] & NPC_F1_KILL_PENDING) return;
        if (timestamp_elapsed(n->status.timers[HUMAN_STATUS_BODY_TIMER])) npc_start_removal(n, NPC_BODY_FADE_MS);
      },
      nullptr);
  // The callbacks are plain function pointers and cannot capture, so the output array, the counter
  // and the camera position travel through the user pointer.
  struct gather_state {
    body_candidate* out;
    int* count;
    vector3 camera;
  } state{out, &count, camera};
  npcs_for_each(
      [](npc* n, void* user) {
        auto* s = static_cast<gather_state*>(user);
        if (!n->is_dead() || !n->has_flag_a(NPC_CLEAN_UP_FLAG)) return;
        if (!(n->human_flags[1] & HUMAN_F1_BODY_CLEARABLE) || (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED)) return;
        // The caller's array holds NPC_POOL_SIZE entries; the count test keeps the write below
        // inside it.
        if ((n->npc_flags[1] & NPC_F1_KILL_PENDING) || *s->count >= NPC_POOL_SIZE) return;
        s->out[(*s->count)++] = {n, ground_distance_squared(n->position, s->camera), box_in_view(n)};
      },
      &state);
  return count;
}

// Used when every candidate is in view. A body with no ragdoll state replaces whatever was chosen
// before it; otherwise the candidate's timer must lie further back than the chosen one's and its
// ragdoll must have come to rest.
bool body_replaces(const npc* candidate, const npc* chosen) {
  if (candidate->ragdoll_state == 0 || !chosen) return true;
  const int32_t since = timestamp_time_since(candidate->status.timers[HUMAN_STATUS_BODY_TIMER]);
  const int32_t chosen_since = timestamp_time_since(chosen->status.timers[HUMAN_STATUS_BODY_TIMER]);
  return since > chosen_since && !human_ragdoll_is_moving(candidate);
}

float vertical_limit(float error_angle, float scale, float limit) { return std::min(error_angle * scale, limit); }

}  // namespace

void npcs_think_pass(float frame_time) {
  character_ai_services_get().nav_housekeeping();
  npc_services_get().stimulus_pass();
  character_ai_services_get().ai_pre_pass();
  // Settles the active flag for every character before any of them thinks, so no think sees a flag
  // left over from the last frame for a character later in the list.
  npcs_for_each(
      [](npc* n, void*) {
        n->human_flags[1] &= ~HUMAN_F1_ACTIVE;
        if (n->is_being_destroyed()) return;
        world& w = world_main();
        if (!zone_ready(w, n->position)) {
          object_destroy(n, &w, false);
          return;
        }
        // Either a physics body or a controller is enough to count as present.
        const bool present = n->body != BODY_NONE || n->controller != nullptr;
        // One being removed that has no body or rig to run its fade on would wait for ever: it
        // goes now (nothing draws it).
        if ((n->npc_flags[2] & NPC_F2_REMOVAL_STARTED) && (!present || !rig_bound(n))) {
          object_destroy(n, &w, false);
          return;
        }
        if ((n->human_flags[0] & HUMAN_F0_NEVER_ACTIVE) || !present || !rig_bound(n)) return;
        n->human_flags[1] |= HUMAN_F1_ACTIVE;
        if (n->ai_info) character_ai_services_get().ai_npc_check_replan(n->ai_info);
      },
      nullptr);
  // The destroyed test is repeated because a character that passed the first walk may since have
  // been given up, for instance during another one's think.
  npcs_for_each(
      [](npc* n, void* user) {
        if (!(n->human_flags[1] & HUMAN_F1_ACTIVE) || n->is_being_destroyed()) return;
        const float dt = *static_cast<float*>(user);
        if (n->ai_info) character_ai_services_get().ai_npc_think(n->ai_info);
        if (!n->is_dead()) npc_update_aim_drift(n, dt);
        if (n->movement_state == ACTION_STATE_COVER && n->move_kind >= MOVE_KIND_COVER_FIRST &&
            n->move_kind <= MOVE_KIND_COVER_LAST)
          npc_update_cover_aim(n);
        human_think_update(n, dt);
      },
      &frame_time);
  npc_check_offscreen();
  npcs_clear_bodies();
}

// The delay is the latest moment for the fade to begin, not a guaranteed stay: the body becomes a
// candidate at once and can go earlier when too many lie about. A null body is ignored.
void human_body_clear_after(human* body, int32_t delay_ms) {
  if (!body) return;
  body->human_flags[1] |= HUMAN_F1_BODY_CLEARABLE;
  timestamp_set(body->status.timers[HUMAN_STATUS_BODY_TIMER], delay_ms);
}

// Starts at most one removal per call beyond those whose timer ran out. With 7 candidates nothing
// happens; with 8, the farthest one out of view goes without a fade, and only if all are in view
// does a visible one fade over 1000 ms.
void npcs_clear_bodies() {
  body_candidate bodies[NPC_POOL_SIZE];
  const int count = gather_bodies(bodies);
  if (count <= NPC_BODIES_KEPT) return;
  const body_candidate* farthest = nullptr;
  for (int i = 0; i < count; ++i)
    if (!bodies[i].in_view && (!farthest || bodies[i].distance_squared > farthest->distance_squared))
      farthest = &bodies[i];
  if (farthest) {
    npc_start_removal(farthest->body, 0);
    return;
  }
  npc* chosen = nullptr;
  for (int i = 0; i < count; ++i)
    if (body_replaces(bodies[i].body, chosen)) chosen = bodies[i].body;
  if (chosen) npc_start_removal(chosen, NPC_BODY_FADE_MS);
}

void npc_aim_drift_random_reset() { g_drift_random.seed_with(AIM_DRIFT_SEED); }

// Builds a target error in degrees, lets the current error follow it at a limited rate, then
// spreads that error over yaw and pitch by the wobble. Every early return leaves the previous yaw
// and pitch errors in place.
void npc_update_aim_drift(npc* n, float frame_time) {
  if (!n || n->is_dead()) return;
  const npc_weapon_aim weapon = npc_services_get().weapon_aim(n);
  const npc_aim_drift_profile* profile = weapon.profile;
  if (!profile) return;
  npc_aim_drift& drift = n->aim_drift;
  if (weapon.reloading) {
    // Restarted on every frame of a reload, so the acquire penalty begins at its full size once
    // the reload ends.
    timestamp_percent_set(drift.acquire_timer, static_cast<int32_t>(profile->acquire_time_ms));
    return;
  }
  object* target = object_from_handle(n->look_target);
  if (!weapon.turret && (!target || !(n->human_flags[1] & HUMAN_F1_AIM_AT_LOOK_TARGET))) return;
  // The invalid case starts the timer on first use. Each swing flips the horizontal side, from 1
  // to -1 and back, while the vertical end is a fresh random share.
  if (timestamp_elapsed(drift.direction_timer.time) || !timestamp_valid(drift.direction_timer.time)) {
    drift.old_horizontal = drift.new_horizontal;
    drift.old_vertical = drift.new_vertical;
    drift.new_horizontal = -drift.old_horizontal;
    drift.new_vertical = mt_random_unit_float(g_drift_random);
    timestamp_percent_set(drift.direction_timer,
                          mt_random_int_range(g_drift_random, profile->direction_min_ms,
                                              std::max(profile->direction_min_ms, profile->direction_max_ms)));
  }
  // Tested after the swing so that a turret's wobble keeps moving while it has no target.
  if (!target || target == n) return;
  const human* target_human = human_of(target);
  const float target_speed = target_human ? vector3_length(target_human->velocity) : 0.0f;
  float error = profile->error_min_degrees;
  if (n->is_off_screen()) error += profile->penalty_offscreen;
  if (target_human && target_human->subtype == OBJECT_SUBTYPE_PLAYER) {
    error += profile->penalty_player;
    if (target_human->movement_state == HUMAN_MOVE_COVER) error += profile->penalty_player_in_cover;
  }
  if (timestamp_valid(drift.acquire_timer.time) && !timestamp_elapsed(drift.acquire_timer.time))
    error += profile->acquire_penalty * timestamp_percent_left(drift.acquire_timer);
  error += profile->penalty_my_speed * vector3_length(n->velocity);
  error += profile->penalty_target_speed * target_speed;
  // The maximum bounds the sum of penalties only; the factors below apply afterwards. With a
  // maximum of 5, a sum of 8 becomes 5, and a character scale of 1.5 then makes it 7.5.
  error = std::clamp(error, 0.0f, std::max(0.0f, profile->error_max_degrees));
  error *= n->info ? n->info->aim_error_scale : 1.0f;
  const bool idle = n->movement_state == ACTION_STATE_IDLE && n->action_sub_state == 0;
  if (n->posture == 1 && (idle || n->movement_state == ACTION_STATE_COVER)) error *= profile->bonus_kneeling;
  if (n->npc_flags[0] & NPC_F0_RETURN_FIRE) error *= profile->bonus_return_fire;
  drift.target_error = error;
  float change = (drift.target_error - drift.current_error) * difficulty_value(DIFFICULTY_AIM_ERROR);
  // With a target of 4, a current error of 1, a difficulty factor of 1, a grow rate of 6 and a
  // frame time of 0.05, the wanted change of 3 is cut to 0.3. The rates must not be negative, or
  // the clamp's bounds would cross.
  change = std::clamp(change, -profile->decay_rate * frame_time, profile->grow_rate * frame_time);
  drift.current_error += change;
  const float angle = drift.current_error * DEGREES_TO_RADIANS;
  // The share left falls as the swing proceeds, moving the blend from the old end to the new. With
  // 0.75 left, old -1 and new 1, the horizontal blend is -0.5.
  const float p = timestamp_percent_left(drift.direction_timer);
  drift.blended_horizontal = p * drift.old_horizontal + (1.0f - p) * drift.new_horizontal;
  drift.blended_vertical = p * drift.old_vertical + (1.0f - p) * drift.new_vertical;
  const vector3 aim_at = target_human ? human_centre(target_human) : target->position;
  const float d = vector3_length(aim_at - human_eye(n));
  n->aim_error_yaw = drift.blended_horizontal * angle;
  // The angle that the profile's vertical distance spans at the target's range, so the permitted
  // pitch error shrinks as the target gets farther away.
  const float limit = std::atan2(profile->error_max_vert_meters, d);
  const float up = vertical_limit(angle, profile->pos_vert_scale, limit);
  const float down = std::max(-angle * profile->neg_vert_scale, -limit);
  // The vertical blend weighs the upper bound against the lower. With bounds 0.02 and -0.02, a
  // blend of 0.5 gives no pitch error and 0.75 gives -0.01.
  n->aim_error_pitch = -(up * drift.blended_vertical + (1.0f - drift.blended_vertical) * down);
}

// Aims at the look target, or along the facing without one. For a direction of (3, 4, 0), kinds 22
// and 23 blend by the height share, 0.8; kind 20 uses the flattened direction against the node's
// right axis, giving 1 when that axis is +x, and kind 21 gives -1.
void npc_update_cover_aim(npc* n) {
  object* node = n ? object_from_handle(n->status.cover_node) : nullptr;
  if (!node || node->type != OBJECT_TYPE_COVER_NODE) return;
  vector3 aim = n->facing;
  if (object* target = object_from_handle(n->look_target)) aim = target->position - human_eye(n);
  if (vector3_length(aim) <= 0.0f) return;
  aim = aim * (1.0f / vector3_length(aim));
  float blend = aim.y;
  if (n->move_kind == MOVE_KIND_COVER_FIRST || n->move_kind == MOVE_KIND_COVER_FIRST + 1) {
    vector3 flat{aim.x, 0.0f, aim.z};
    // A straight up or down aim has no flat part; it stays zero and the blend comes out as 0
    // instead of dividing by zero.
    if (vector3_length(flat) > 0.0f) flat = flat * (1.0f / vector3_length(flat));
    blend = vector3_dot(flat, node->orientation.right);
    if (n->move_kind == MOVE_KIND_COVER_FIRST + 1) blend = -blend;
  }
  human_set_cover_aim_blend(n, blend);
}

void npc_update_death(npc* n) {
  if (!n || n->is_being_destroyed()) return;
  if ((n->npc_flags[1] & NPC_F1_KILL_PENDING) && !n->is_dead()) {
    // Killed once: the mark goes with the kill.
    n->npc_flags[1] &= ~NPC_F1_KILL_PENDING;
    human_apply_damage(n, nullptr, -1.0f, 0, nullptr, HUMAN_DAMAGE_KILL);
    inventory_clear(n, false, false);
    human_begin_death(n);
    if (n->ragdoll_state != 0) {
      vector3 push{random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f)};
      const float length = vector3_length(push);
      // Scaled to unit length so each push is equally strong; a zero draw has no direction and
      // becomes straight up.
      push = length > 0.0f ? push * (1.0f / length) : vector3{0.0f, 1.0f, 0.0f};
      human_ragdoll_push(n, push);
    }
  }
  human_update_held_items(n);
  // The removal mark outlives the fade, so a marked character that is no longer fading is finished
  // with.
  if ((n->npc_flags[2] & NPC_F2_REMOVAL_STARTED) && !(n->human_flags[1] & HUMAN_F1_FADING_OUT))
    object_destroy(n, &world_main(), false);
}

// Unarmed characters draw a state from 10 up, or from 12 up when only crouching will do; armed
// ones stand, or are left unchanged if a crouch was asked for. States 12 and 13 set posture 1,
// which the aim drift also reads for its kneeling factor.
void npc_choose_idle_pose(npc* n, bool crouched_only) {
  if (!n) return;
  int state = BASE_STATE_STANDING;
  if (n->equipped_entry) {
    if (crouched_only) return;
  } else {
    state = random_int_range(crouched_only ? BASE_STATE_CROUCHED_FIRST : BASE_STATE_STANDING, BASE_STATE_LAST);
  }
  n->posture = state < BASE_STATE_CROUCHED_FIRST ? 0 : 1;
  human_set_idle_base_state(n, state, IDLE_BLEND_SECONDS, state == BASE_STATE_STANDING ? SUB_STATE_STANDING : -1);
}

// Only team 0 and civilians whose table entry is not marked female are switched; anyone else, or a
// character with no table entry, keeps the current set.
void npc_use_male_anim_set(npc* n) {
  if (!n || (n->team != 0 && n->team != TEAM_CIVILIAN)) return;
  if (!n->info || (n->info->flags & CHARACTER_FEMALE)) return;
  human_use_anim_set(n, "Male");
}
