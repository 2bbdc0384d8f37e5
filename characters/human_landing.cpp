/*
 * Turns a human's touch-down into a landing action, fall damage, and a sound and ground effect.
 * human_land is the entry: it filters out humans that must not land, sends long falls straight to
 * a ragdoll, and otherwise picks the recorded or unrecorded path by movement_state. Both paths end
 * in touch_down, which applies the damage and reports whether the human lived. The paths share the
 * human's landing_speed, state flags and animation controller, so landing_speed must be set before
 * the call.
 */
#include "characters/human_landing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_names.h"
#include "characters/character_table.h"
#include "characters/footsteps.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_damage.h"
#include "characters/human_movement.h"
#include "physics/casts.h"
#include "physics/character_proxy.h"
#include "physics/collision_filter.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "world/inventory_items.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr float LAND_MELEE_SPEED = 6.0f;
constexpr float NPC_MOVING_SPEED = 1.2f;
// Compared with a squared length, so the move vector must be longer than about 0.71.
constexpr float PLAYER_MOVING_SQUARED = 0.5f;
// The cosine of about 37 degrees: a move further off the facing direction counts as stopping.
constexpr float PLAYER_MOVING_DOT = 0.8f;
constexpr uint32_t LAND_FLAGS = 0x10;
constexpr uint32_t LAND_HARD_FLAGS = 0x20;
constexpr uint32_t LAND_UNRECORDED_FLAGS = 0x4010;
constexpr int TAKE_OFF_2_STOP_FRAMES = 4;  // about 0.133 s
constexpr int MELEE_STOP_FRAMES = 3;
constexpr int HEADING_KIND_HOLDS = 2;

bool is_player(const human* h) { return human_is_player(h); }
bool is_npc(const human* h) { return !human_is_player(h); }
bool jumping(const human* h) { return (h->human_state_flags & HUMAN_STATE_SCRIPTED_JUMP) != 0; }
anim_controller* controller_of(const human* h) { return human_anim_controller(h); }

vector3 ground_direction(const vector3& v) {
  vector3 flat{v.x, 0.0f, v.z};
  vector3_normalize_safe(flat);
  return flat;
}

// A name without an action id, or a human without a controller, plays nothing and reports nothing.
void play(human* h, const char* name, int group, uint32_t flags) {
  anim_controller* c = controller_of(h);
  int id = anim_action_from_name(name);
  if (c && id >= 0) anim_play_action(c, id, group, flags, 1.0f, 1.0f);
}

void set_heading_request(human* h, int group, const vector3& direction, int kind) {
  h->heading_request.action_group = group;
  h->heading_request.direction = direction;
  h->heading_request.kind = kind;
  h->heading_request.heading_offset = 0.0f;
}

// The airborne melee on touching down below 6 m/s: true when it goes on (no landing action), false
// when it was stopped past its impact end (a soft landing follows).
bool airborne_melee_goes_on(human* h) {
  anim_controller* c = controller_of(h);
  int marker = anim_standard_marker(12);  // "impact end"
  float frame = static_cast<float>(anim_controller_get_frame(HUMAN_GROUP_AIR_MELEE, c));
  // Marker time is in seconds and the frame count runs at 30 per second. A marker at 0.4 s gives
  // 12.01, so frame 12 goes on and frame 13 stops; the 0.01 absorbs rounding on the marker frame
  // itself.
  if (frame > anim_controller_marker_time(HUMAN_GROUP_AIR_MELEE, c, 0, marker) * 30.0f + 0.01f) {
    anim_stop_action(HUMAN_GROUP_AIR_MELEE, c, MELEE_STOP_FRAMES);
    return false;
  }
  // The first of the two that the controller's current group has replaces the airborne animation.
  // With neither, the airborne one simply carries on.
  for (const char* name : {"melee", "melee2"}) {
    int id = anim_action_from_name(name);
    if (anim_controller_find_anim(c, id, c->anim_group) < 0) continue;
    anim_controller_replace_anim(HUMAN_GROUP_AIR_MELEE, c, id, -1);
    break;
  }
  set_heading_request(h, HUMAN_GROUP_AIR_MELEE, ground_direction(h->orientation.forward), HEADING_KIND_HOLDS);
  return true;
}

bool melee_lands(const human* h) {
  return (h->human_state_flags & HUMAN_STATE_MELEE_STANCE) && human_group_plays(h, HUMAN_GROUP_AIR_MELEE) &&
         h->landing_speed < LAND_MELEE_SPEED;
}

bool landing_moves(const human* h) {
  if (is_npc(h)) return h->desired_speed > NPC_MOVING_SPEED;
  vector3 move = human_movement_hooks_get().player_move_vector(h);
  if (vector3_length_squared(move) <= PLAYER_MOVING_SQUARED) return false;
  vector3 direction = ground_direction(move);
  // A move with no ground part has no direction to compare, so it counts as moving.
  return vector3_is_zero(direction) ||
         vector3_dot(direction, ground_direction(h->orientation.forward)) >= PLAYER_MOVING_DOT;
}

const char* soft_landing(const human* h) {
  bool moving = landing_moves(h);
  // The melee stance is tested before the sub-state, so a running human in that stance still gets
  // a melee landing.
  if (h->human_state_flags & HUMAN_STATE_MELEE_STANCE) return moving ? "land melee run" : "land melee stop";
  if (h->action_sub_state >= HUMAN_SUB_RUN) return moving ? "land run" : "land run stop";
  return moving ? "land normal" : "land normal stop";
}

void stop_upper_body_layers(human* h) {
  anim_controller* c = controller_of(h);
  if (!c) return;
  for (int i = 0; i < c->slot_count; ++i) {
    const anim_slot& s = c->slots[i];
    if ((s.flags & ANIM_SLOT_IN_USE) && (s.flags & ANIM_SLOT_LAYER)) anim_fade_out_action(s.play, c, 0);
  }
}

// The landing action of a recorded jump (null: none plays).
const char* choose_landing(human* h, bool* scripted) {
  *scripted = jumping(h);
  if (*scripted) {
    // Asked before the take-off group is stopped, because stopping an action can change what
    // plays.
    bool jumped_down = human_action_plays(h, "jump down");
    if (anim_controller* c = controller_of(h)) anim_stop_action(HUMAN_GROUP_TAKE_OFF, c, 0);
    return jumped_down ? "land normal" : "land hard";
  }
  // The order of the cases matters: a hard landing overrides an airborne melee, and the melee is
  // settled before the light and soft landings are considered.
  if (h->landing_speed > HUMAN_LAND_HARD_SPEED) {
    stop_upper_body_layers(h);
    play(h, "facial flinch", HUMAN_GROUP_FACE, 0);
    return (h->human_state_flags & HUMAN_STATE_MELEE_STANCE) ? "land melee hard" : "land hard";
  }
  if (melee_lands(h) && airborne_melee_goes_on(h)) return nullptr;
  return h->landing_speed >= HUMAN_LAND_LIGHT_SPEED ? soft_landing(h) : "land light";
}

void play_landing(human* h, const char* action) {
  // The action is recognised by its text, so these names must match the ones choose_landing
  // returns. A light landing goes to group -1 and leaves the landing group unused.
  bool light = std::strcmp(action, "land light") == 0;
  bool hard = std::strcmp(action, "land hard") == 0 || std::strcmp(action, "land melee hard") == 0;
  play(h, action, light ? -1 : HUMAN_GROUP_LANDING, hard ? LAND_HARD_FLAGS : LAND_FLAGS);
  if (anim_controller* c = controller_of(h)) c->base_blend_time = HUMAN_LAND_BLEND;
}

// Touching down after the landing action was chosen: kind 9, fall damage, a ragdoll for the dead.
bool touch_down(human* h) {
  human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_LANDING);
  h->human_flags[1] &= ~HUMAN_F1_JUMP_BY_TAKE_OFF;
  human_apply_fall_damage(h);
  // Also catches a human whose hit points were already gone before this landing, including one
  // that takes no fall damage.
  if (h->hit_points <= 0.0f) {
    human_movement_hooks_get().enter_ragdoll(h, true);
    return false;
  }
  return true;
}

void land_recorded_jump(human* h) {
  bool scripted = false;
  const char* action = choose_landing(h, &scripted);
  if (action) play_landing(h, action);
  bool alive = touch_down(h);
  // Without an action the airborne melee has already made its own heading request, which must not
  // be overwritten. A light landing does not play in the landing group, so it has nothing to hold.
  if (alive && action && !scripted && std::strcmp(action, "land light") != 0)
    set_heading_request(h, HUMAN_GROUP_LANDING, ground_direction(h->orientation.forward), HEADING_KIND_HOLDS);
}

void land_unrecorded(human* h) {
  // The result is not used: "land normal" plays whether the melee goes on or was stopped.
  if (melee_lands(h)) airborne_melee_goes_on(h);
  anim_controller* c = controller_of(h);
  if (c) anim_stop_action(HUMAN_GROUP_TAKE_OFF_2, c, TAKE_OFF_2_STOP_FRAMES);
  play(h, "land normal", HUMAN_GROUP_LANDING, LAND_UNRECORDED_FLAGS);
  bool alive = touch_down(h);
  if (c) c->base_blend_time = HUMAN_LAND_BLEND;
  if (alive) set_heading_request(h, HUMAN_GROUP_LANDING, ground_direction(h->orientation.forward), HEADING_KIND_HOLDS);
}

// The landing effect of the human's footstep set for the ground's material under it.
void landing_effect(human* h) {
  if (!h->info || !h->info->footsteps) return;
  physics_ray_request r;
  // The ray starts above the feet so that ground level with or slightly over the position is still
  // hit.
  r.from = h->position + vector3{0.0f, 1.0f, 0.0f};
  r.to = h->position - vector3{0.0f, 2.0f, 0.0f};
  r.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits)) return;
  int material = hits[0].material_id_a;
  if (material == 1 || material == 0xff) return;
  int32_t effect = footstep_jump_effect(h->info->footsteps, material, 0, FOOTSTEP_LAND);
  // The effect appears at the human's position, not at the point the ray hit.
  if (effect >= 0) human_movement_hooks_get().effect_create(effect, h->position);
}

}  // namespace

void human_apply_fall_damage(human* h) {
  if (!h) return;
  float safe = human_get_safe_fall_speed(h, true);
  float fatal = human_get_fatal_fall_speed(h, true);
  // Fall speeds without a span (tweaks not loaded) hurt nobody rather than divide by zero.
  if (h->landing_speed <= safe || fatal <= safe) return;
  // Linear between the two speeds and not capped: with safe 10, fatal 20 and 100 max hit points,
  // landing at 15 costs 50 and at 25 costs 150.
  float damage = (h->landing_speed - safe) / (fatal - safe) * static_cast<float>(h->max_hit_points);
  // Only the local player is hurt here; NPCs and other players leave without damage.
  if (!is_player(h) || !h->is_local_player) return;
  if (game_is_multiplayer()) {
    multiplayer_services_get().send_self_damage(h, damage, HUMAN_SELF_DAMAGE_FALL);
  } else if (game_is_party_mode()) {
    // missing: the weapon row "mp_killzone_cliff_suicide" passed with the party mode's fall damage.
    human_apply_damage(h, nullptr, damage, 0, nullptr, 1);
  } else {
    human_apply_damage(h, nullptr, damage * difficulty_value(DIFFICULTY_FALL_DAMAGE_TAKEN), 0, nullptr, 1);
  }
}

void human_land(human* h) {
  if (!h) return;
  // Returning here or at the next check skips the whole landing, so the airborne flag stays set
  // and no damage is applied.
  if (is_player(h) && human_group_plays(h, HUMAN_GROUP_NO_LANDING)) return;
  if (h->ragdoll_slot != -1 && h->ragdoll_state != 4) return;
  float fatal = human_get_fatal_fall_speed(h, true);
  float ratio = fatal > 0.0f ? h->landing_speed / fatal : 0.0f;
  if (h->handle != OBJECT_HANDLE_NONE && human_movement_hooks_get().camera_target() == h->handle)
    human_movement_hooks_get().camera_shake("jump_land", std::clamp(ratio, 0.0f, 1.0f));
  if (h->move_kind == HUMAN_KIND_LONG_FALL) {
    human_movement_hooks_get().enter_ragdoll(h, true);
    // Uses the unclamped ratio, unlike the camera shake: landing at 1.5 times the fatal speed
    // gives 6400.
    timestamp_set(h->ragdoll_min_timer, static_cast<int32_t>(400.0f + 4000.0f * ratio));
    vector3_zero(h->move_direction);
    return;
  }
  vector3 eye = vector3_normalized_safe(human_eye(h) - h->position);
  // True when the body leans more than about 2.6 degrees from upright; it is then blended back up
  // and its movement turned to its facing.
  if (eye.y < 0.999f) {
    human_movement_hooks_get().blend_up(h, vector3{0.0f, 1.0f, 0.0f}, 0.4f);
    h->move_direction = ground_direction(h->orientation.forward);
  }
  if (h->movement_state == HUMAN_ACTION_JUMP_START || h->movement_state == HUMAN_ACTION_AIRBORNE)
    land_recorded_jump(h);
  else
    land_unrecorded(h);
  // Reached by the dead as well, since neither path reports death: a fatal landing still clears
  // the flag and makes its sound and effect.
  h->human_state_flags &= ~HUMAN_STATE_AIRBORNE;
  audio_services_get().play_landing_sound(h);
  landing_effect(h);
}
