#include "characters/human_movement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_names.h"
#include "characters/audio_services.h"
#include "characters/character_table.h"
#include "characters/character_tweaks.h"
#include "characters/footsteps.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_damage.h"
#include "characters/multi_services.h"
#include "characters/vehicle_services.h"
#include "physics/casts.h"
#include "physics/character_proxy.h"
#include "physics/collision_filter.h"
#include "world/inventory_items.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// ---- the neutral services ----
object_handle no_target() { return OBJECT_HANDLE_NONE; }
void no_shake(const char*, float) {}
int no_camera_mode() { return 0; }
bool not_overridden() { return false; }
void no_camera_switch(int, float) {}
void no_camera_return(float) {}
void no_view() {}
int no_zoom(const human*) { return 0; }
void no_zoom_set(human*, int) {}
bool no_turret_zoom(const human*) { return false; }
vector3 no_move_vector(const human*) { return vector3{}; }
void no_weapon_select(human*) {}
bool no_path(const human*) { return false; }
bool path_finished(human*) { return true; }
void no_path_release(human*) {}
void no_path_move(human*) {}
void no_cover(human*) {}
// MINIMAL: the ragdoll hand-off is not built; entering and requesting are only recorded in the
// human's ragdoll fields.
void ragdoll_entered(human* h, bool) { ++h->ragdoll_entries; }
void ragdoll_requested(human* h, float min_seconds, float, bool) {
  h->ragdoll_state = 4;
  h->ragdoll_duration = min_seconds;
}
void no_ragdoll_step(human*) {}
void no_blend_up(human*, const vector3&, float) {}
bool instance_ready(const human*) { return true; }
void no_effect(int32_t, const vector3&) {}

// MINIMAL: the camera, player and weapon subsystems install the real ones; the path following,
// cover, ragdoll hand-off and character instance install theirs; root motion installs the up-axis
// blend.
constexpr human_movement_hooks DEFAULTS{.camera_target = no_target,
                                        .camera_shake = no_shake,
                                        .camera_mode = no_camera_mode,
                                        .camera_overridden = not_overridden,
                                        .camera_set_mode = no_camera_switch,
                                        .camera_previous_mode = no_camera_return,
                                        .camera_view_normal = no_view,
                                        .player_zoom_mode = no_zoom,
                                        .player_set_zoom_mode = no_zoom_set,
                                        .turret_keeps_zoom = no_turret_zoom,
                                        .player_move_vector = no_move_vector,
                                        .select_pending_weapon = no_weapon_select,
                                        .path_exists = no_path,
                                        .path_advance = path_finished,
                                        .path_has_jump_link = no_path,
                                        .path_release = no_path_release,
                                        .start_path_move = no_path_move,
                                        .leave_cover = no_cover,
                                        .enter_ragdoll = ragdoll_entered,
                                        .request_ragdoll = ragdoll_requested,
                                        .ragdoll_step = no_ragdoll_step,
                                        .blend_up = no_blend_up,
                                        .render_instance_ready = instance_ready,
                                        .effect_create = no_effect};
human_movement_hooks g_hooks = DEFAULTS;

int g_airborne_frames = 0;

constexpr float AIR_DRAG_MIN_SPEED = 8.0f;
constexpr float TERMINAL_SPEED_UPRIGHT = 200.0f;
constexpr float TERMINAL_SPEED_FLAT = 120.0f;
constexpr float RAGDOLL_REQUEST_MIN = 0.1333f;
constexpr float LAND_MELEE_SPEED = 6.0f;
constexpr float NPC_MOVING_SPEED = 1.2f;
constexpr float PLAYER_MOVING_SQUARED = 0.5f;
constexpr float PLAYER_MOVING_DOT = 0.8f;
constexpr uint32_t LAND_FLAGS = 0x10;
constexpr uint32_t LAND_HARD_FLAGS = 0x20;
constexpr uint32_t LAND_UNRECORDED_FLAGS = 0x4010;
constexpr int TAKE_OFF_2_STOP_FRAMES = 4;  // about 0.133 s
constexpr int SHUFFLE_FADE_FRAMES = 3;
constexpr int MELEE_STOP_FRAMES = 3;
constexpr int HEADING_KIND_HOLDS = 2;

bool is_player(const human* h) { return human_is_player(h); }
bool is_npc(const human* h) { return !human_is_player(h); }

anim_controller* controller_of(const human* h) { return human_anim_controller(h); }

bool group_plays(const human* h, int group) {
  anim_controller* c = controller_of(h);
  return c && anim_controller_find_slot(group, c) >= 0;
}

bool action_plays(const human* h, const char* name) {
  anim_controller* c = controller_of(h);
  int id = anim_action_from_name(name);
  return c && id >= 0 && anim_controller_find_slot(id, c) >= 0;
}

void play(human* h, const char* name, int group, uint32_t flags) {
  anim_controller* c = controller_of(h);
  int id = anim_action_from_name(name);
  if (c && id >= 0) anim_play_action(c, id, group, flags, 1.0f, 1.0f);
}

bool ran_out(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

vector3 body_velocity(const human* h) {
  return h->controller ? character_proxy_get_velocity(h->controller) : h->velocity;
}

vector3 ground_direction(const vector3& v) {
  vector3 flat{v.x, 0.0f, v.z};
  vector3_normalize_safe(flat);
  return flat;
}

void set_heading_request(human* h, int group, const vector3& direction, int kind) {
  h->heading_request.action_group = group;
  h->heading_request.direction = direction;
  h->heading_request.kind = kind;
  h->heading_request.heading_offset = 0.0f;
}

bool jumping(const human* h) { return (h->human_state_flags & HUMAN_STATE_SCRIPTED_JUMP) != 0; }

// Leaving the ground: airborne, rising, action state 2, no landing speed yet.
void leave_ground(human* h, float desired_speed) {
  human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_RISING);
  h->human_state_flags |= HUMAN_STATE_AIRBORNE;
  h->movement_state = HUMAN_ACTION_AIRBORNE;
  h->landing_speed = 0.0f;
  h->desired_speed = desired_speed;
}

bool npc_follows_path(const human* h) { return is_npc(h) && g_hooks.path_exists(h); }

// A landing that ends with the animation: back to the path or stopped, on foot.
void end_landing(human* h, int sub_state) {
  human_set_move_mode(h, npc_follows_path(h) ? HUMAN_MODE_PATH : HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
  human_set_action_state(h, HUMAN_ACTION_ON_FOOT, sub_state, -1.0f);
}

void finish_landing(human* h) {
  if (is_npc(h) && group_plays(h, HUMAN_GROUP_LANDING)) return;
  if (action_plays(h, "land run")) return end_landing(h, HUMAN_SUB_RUN);
  if (action_plays(h, "land normal")) return end_landing(h, HUMAN_SUB_STILL);
  if (is_player(h)) g_hooks.select_pending_weapon(h);
  h->movement_state = HUMAN_ACTION_ON_FOOT;
  if (npc_follows_path(h)) {
    human_set_move_mode(h, HUMAN_MODE_PATH, HUMAN_KIND_PLAIN);
    if (h->human_flags[1] & HUMAN_F1_PARTIAL_PATH) g_hooks.start_path_move(h);
  } else {
    human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
  }
}

void long_fall_step(human* h) {
  h->human_state_flags |= HUMAN_STATE_AIRBORNE;
  human_apply_air_drag(h);
  h->human_state_flags |= HUMAN_STATE_LONG_FALL | HUMAN_STATE_LONG_FALL_2;
  float limit = game_is_multiplayer() ? character_multi_services_get().online_speed_limit()
                                      : (h->info ? h->info->max_speed : 0.0f);
  h->desired_speed = std::min(vector3_length_xz(h->velocity), limit);
  if (h->ragdoll_duration < RAGDOLL_REQUEST_MIN) g_hooks.request_ragdoll(h, 1.0f, 0.1f, true);
}

// ---- landing ----

// The airborne melee on touching down below 6 m/s: true when it goes on (no landing action), false
// when it was stopped past its impact end (a soft landing follows).
bool airborne_melee_goes_on(human* h) {
  anim_controller* c = controller_of(h);
  int marker = anim_standard_marker(12);  // "impact end"
  float frame = static_cast<float>(anim_controller_get_frame(HUMAN_GROUP_AIR_MELEE, c));
  if (frame > anim_controller_marker_time(HUMAN_GROUP_AIR_MELEE, c, 0, marker) * 30.0f + 0.01f) {
    anim_stop_action(HUMAN_GROUP_AIR_MELEE, c, MELEE_STOP_FRAMES);
    return false;
  }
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
  return (h->human_state_flags & HUMAN_STATE_MELEE_STANCE) && group_plays(h, HUMAN_GROUP_AIR_MELEE) &&
         h->landing_speed < LAND_MELEE_SPEED;
}

bool landing_moves(const human* h) {
  if (is_npc(h)) return h->desired_speed > NPC_MOVING_SPEED;
  vector3 move = g_hooks.player_move_vector(h);
  if (vector3_length_squared(move) <= PLAYER_MOVING_SQUARED) return false;
  vector3 direction = ground_direction(move);
  return vector3_is_zero(direction) ||
         vector3_dot(direction, ground_direction(h->orientation.forward)) >= PLAYER_MOVING_DOT;
}

const char* soft_landing(const human* h) {
  bool moving = landing_moves(h);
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
    bool jumped_down = action_plays(h, "jump down");
    if (anim_controller* c = controller_of(h)) anim_stop_action(HUMAN_GROUP_TAKE_OFF, c, 0);
    return jumped_down ? "land normal" : "land hard";
  }
  if (h->landing_speed > HUMAN_LAND_HARD_SPEED) {
    stop_upper_body_layers(h);
    play(h, "facial flinch", HUMAN_GROUP_FACE, 0);
    return (h->human_state_flags & HUMAN_STATE_MELEE_STANCE) ? "land melee hard" : "land hard";
  }
  if (melee_lands(h) && airborne_melee_goes_on(h)) return nullptr;
  return h->landing_speed >= HUMAN_LAND_LIGHT_SPEED ? soft_landing(h) : "land light";
}

void play_landing(human* h, const char* action) {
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
  if (h->hit_points <= 0.0f) {
    g_hooks.enter_ragdoll(h, true);
    return false;
  }
  return true;
}

void land_recorded_jump(human* h) {
  bool scripted = false;
  const char* action = choose_landing(h, &scripted);
  if (action) play_landing(h, action);
  bool alive = touch_down(h);
  if (alive && action && !scripted && std::strcmp(action, "land light") != 0)
    set_heading_request(h, HUMAN_GROUP_LANDING, ground_direction(h->orientation.forward), HEADING_KIND_HOLDS);
}

void land_unrecorded(human* h) {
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
  r.from = h->position + vector3{0.0f, 1.0f, 0.0f};
  r.to = h->position - vector3{0.0f, 2.0f, 0.0f};
  r.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits)) return;
  int material = hits[0].material_id_a;
  if (material == 1 || material == 0xff) return;
  int32_t effect = footstep_jump_effect(h->info->footsteps, material, 0, FOOTSTEP_LAND);
  if (effect >= 0) g_hooks.effect_create(effect, h->position);
}

// ---- crouching ----

bool head_room_filter(object* obj, void* data) {
  const human* h = static_cast<const human*>(data);
  if (!obj || obj == h) return false;
  if (obj->type == OBJECT_TYPE_ZONE) return false;
  return !(h->equipped_entry && obj->handle == h->equipped_entry->held);
}

}  // namespace

HOOK_TABLE_DEFINE(human_movement_hooks, g_hooks, DEFAULTS);

human_movement_hooks& human_movement_hooks_get() { return g_hooks; }
void human_movement_hooks_reset() { g_hooks = DEFAULTS; }

int human_airborne_frames() { return g_airborne_frames; }
void human_airborne_frames_clear() { g_airborne_frames = 0; }

void human_set_move_mode(human* h, int mode, int kind) {
  if (!h) return;
  bool npc = is_npc(h);
  if (npc && !h->is_dead() && h->movement_state == HUMAN_ACTION_COVER &&
      (kind < HUMAN_KIND_COVER_FIRST || kind > HUMAN_KIND_PLAYER_LAST))
    return;
  if (npc && (h->human_flags[1] & HUMAN_F1_ON_LADDER) && mode == HUMAN_MODE_STOPPED) return;
  if (mode == HUMAN_MODE_AIRBORNE && kind == HUMAN_KIND_LAUNCH && g_hooks.path_exists(h) && !jumping(h) &&
      g_hooks.path_has_jump_link(h))
    h->human_state_flags |= HUMAN_STATE_SCRIPTED_JUMP;
  if (mode == HUMAN_MODE_AIRBORNE && kind == HUMAN_KIND_LONG_FALL) {
    h->move_direction = ground_direction(body_velocity(h));
    h->human_state_flags |= HUMAN_STATE_LONG_FALL | HUMAN_STATE_LONG_FALL_2;
  }
  bool ragdoll_live = (h->ragdoll_state == 1 || h->ragdoll_state == 2) && mode != HUMAN_MODE_RAGDOLL;
  if (!ragdoll_live) {
    if (mode != h->move_mode) {
      if (mode == HUMAN_MODE_PATH || mode == HUMAN_MODE_PATH_2) {
        h->move_start = h->position;
        timestamp_set(h->move_start_time, 0);
      }
      if (mode == HUMAN_MODE_STOPPED) vector3_zero(h->move_direction);
      h->previous_move_mode = h->move_mode;
      h->move_mode = mode;
    }
    h->move_kind = kind;
  }
  if (h->move_mode < HUMAN_MODE_PATH || h->move_mode > HUMAN_MODE_AIRBORNE) {
    h->path_node = -1;
    g_hooks.path_release(h);
  }
}

void human_set_action_state(human* h, int state, int sub_state, float desired_speed) {
  if (!h) return;
  if (state != -1) h->movement_state = state;
  if (sub_state != -1) h->action_sub_state = sub_state;
  h->desired_speed = desired_speed;
}

void human_apply_move_input(human* h, float x, float z, bool sprint, bool hold) {
  if (!h) return;
  const human_heading_request& request = h->heading_request;
  if (request.action_group != -1 && (request.kind == 0 || request.kind == HEADING_KIND_HOLDS)) {
    x = z = 0.0f;
    if (!group_plays(h, HUMAN_GROUP_LANDING)) hold = true;
  }
  float m = x * x + z * z;
  if (m > 0.0f) {
    float length = std::sqrt(m);
    h->move_input = vector2{x / length, z / length};
  }
  if (h->movement_state == HUMAN_ACTION_JUMP_START || h->movement_state == HUMAN_ACTION_AIRBORNE) {
    if (sprint)
      timestamp_set(h->sprint_timer, HUMAN_SPRINT_HOLD_MS);
    else if (h->action_sub_state == HUMAN_SUB_SPRINT && ran_out(h->sprint_timer))
      h->action_sub_state = HUMAN_SUB_RUN;
    return;
  }
  if (sprint && !hold && h->action_sub_state != HUMAN_SUB_SPRINT) {
    if (h->crouch_state == 1) human_try_uncrouch(h);
    if (h->crouch_state == 1)
      sprint = false;
    else
      g_hooks.player_set_zoom_mode(h, 1);
  }
  if (!sprint || hold) {
    if (h->action_sub_state == HUMAN_SUB_SPRINT && g_hooks.player_zoom_mode(h) != 0 && !g_hooks.turret_keeps_zoom(h)) {
      g_hooks.player_set_zoom_mode(h, 0);
      if (h->is_local_player) g_hooks.camera_view_normal();
    }
    if (hold) {
      h->action_sub_state = HUMAN_SUB_STILL;
      return;
    }
  }
  if (!ran_out(h->sprint_timer)) m = 1.0f;
  int sub_state = HUMAN_SUB_WALK;
  if (sprint) {
    sub_state = HUMAN_SUB_SPRINT;
    timestamp_set(h->sprint_timer, HUMAN_SPRINT_HOLD_MS);
  } else if (m > HUMAN_WALK_RUN_THRESHOLD) {
    sub_state = HUMAN_SUB_RUN;
  } else if (m == 0.0f) {
    // A released stick stands still (after the sprint hold-over has run out).
    sub_state = HUMAN_SUB_STILL;
  }
  if (timestamp_valid(h->sprint_timer) && timestamp_elapsed(h->sprint_timer)) timestamp_set(h->sprint_timer, 0);
  human_set_action_state(h, -1, sub_state, h->desired_speed);
}

void human_update_move(human* h) {
  if (!h) return;
  switch (h->move_mode) {
    case HUMAN_MODE_PATH:
      if (!g_hooks.path_advance(h) || h->vehicle_handle != OBJECT_HANDLE_NONE) return;
      if (jumping(h))
        human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_LAUNCH);
      else
        human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
      human_set_action_state(h, HUMAN_ACTION_ON_FOOT, HUMAN_SUB_STILL, -1.0f);
      if (is_player(h)) human_set_move_mode(h, HUMAN_MODE_DIRECT, HUMAN_KIND_PLAIN);
      return;
    case HUMAN_MODE_TAKE_OFF:
      if (h->move_kind == HUMAN_KIND_TAKE_OFF_1) {
        human_set_move_mode(h, HUMAN_MODE_TAKE_OFF, HUMAN_KIND_TAKE_OFF_2);
      } else if (h->move_kind == HUMAN_KIND_TAKE_OFF_2) {
        h->movement_state = HUMAN_ACTION_JUMP_START;
        human_set_move_mode(h, HUMAN_MODE_TAKE_OFF, HUMAN_KIND_TAKE_OFF_3);
      } else if (h->move_kind == HUMAN_KIND_TAKE_OFF_3) {
        human_launch_jump(h);
      }
      return;
    case HUMAN_MODE_AIRBORNE: human_update_airborne(h); return;
    case HUMAN_MODE_RAGDOLL: g_hooks.ragdoll_step(h); return;
    default: return;
  }
}

void human_launch_jump(human* h) {
  if (!h) return;
  bool waits = (h->human_state_flags & HUMAN_STATE_WAIT_FOR_TAKE_OFF) || !g_hooks.render_instance_ready(h);
  if (h->human_flags[1] & HUMAN_F1_JUMP_BY_TAKE_OFF) {
    if (!waits) h->human_flags[1] &= ~HUMAN_F1_JUMP_BY_TAKE_OFF;
  } else if (!group_plays(h, HUMAN_GROUP_TAKE_OFF) && !(group_plays(h, HUMAN_GROUP_TAKE_OFF_2) && waits)) {
    leave_ground(h, h->desired_speed);
  }
  anim_controller* c = controller_of(h);
  if (h->move_mode == HUMAN_MODE_TAKE_OFF && group_plays(h, HUMAN_GROUP_TAKE_OFF) &&
      anim_controller_marker_triggered(HUMAN_GROUP_TAKE_OFF, c, anim_standard_marker(13)))  // "release movement"
    leave_ground(h, -1.0f);
}

void human_update_airborne(human* h) {
  if (!h || h->is_dead()) return;
  float vy = h->controller ? character_proxy_get_velocity(h->controller).y : 0.0f;
  ++g_airborne_frames;
  switch (h->move_kind) {
    case HUMAN_KIND_LAUNCH:
      if (is_player(h) && h->movement_state == HUMAN_ACTION_COVER) g_hooks.leave_cover(h);
      h->human_state_flags |= HUMAN_STATE_AIRBORNE;
      human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_RISING);
      h->movement_state = HUMAN_ACTION_AIRBORNE;
      return;
    case HUMAN_KIND_RISING:
      h->human_state_flags |= HUMAN_STATE_AIRBORNE;
      if (is_npc(h) && vy < -human_get_safe_fall_speed(h, true))
        human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_PAST_SAFE);
      h->movement_state = HUMAN_ACTION_AIRBORNE;
      return;
    case HUMAN_KIND_PAST_SAFE:
      h->human_state_flags |= HUMAN_STATE_AIRBORNE;
      if (vy < -human_get_fatal_fall_speed(h, true)) human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_PAST_FATAL);
      h->movement_state = HUMAN_ACTION_AIRBORNE;
      return;
    case HUMAN_KIND_PAST_FATAL: h->human_state_flags |= HUMAN_STATE_AIRBORNE; return;
    case HUMAN_KIND_LONG_FALL: long_fall_step(h); return;
    case HUMAN_KIND_LANDING: finish_landing(h); return;
    default: return;
  }
}

void human_apply_air_drag(human* h) {
  if (!h || h->current_speed < AIR_DRAG_MIN_SPEED) return;
  vector3 e = vector3_normalized_safe(human_eye(h) - h->position);
  vector3 u = h->ballistic_velocity;
  if (vector3_is_zero(u))
    u = vector3{1.0f, 0.0f, 0.0f};
  else
    vector3_normalize(u);
  float f = std::fabs(vector3_dot(e, u));
  float terminal = TERMINAL_SPEED_UPRIGHT * f + TERMINAL_SPEED_FLAT * (1.0f - f);
  float factor = 1.0f + (-9.8f / (terminal * terminal * 0.44704f)) * h->current_speed * frame_time_step();
  h->velocity = h->ballistic_velocity * factor;
}

float human_get_safe_fall_speed(const human* h, bool jumping_variant) {
  if (!h) return 0.0f;
  const character_tweak_values& t = g_character_tweaks;
  if (is_player(h)) return t.player_safe_fall_speed * character_multi_services_get().backpack_jump_factor(h);
  return jumping_variant && jumping(h) ? t.npc_safe_jumping_fall_speed : t.npc_safe_fall_speed;
}

float human_get_fatal_fall_speed(const human* h, bool jumping_variant) {
  if (!h) return 0.0f;
  const character_tweak_values& t = g_character_tweaks;
  if (is_player(h)) return t.player_fatal_fall_speed * character_multi_services_get().backpack_jump_factor(h);
  return jumping_variant && jumping(h) ? t.npc_fatal_jumping_fall_speed : t.npc_fatal_fall_speed;
}

void human_apply_fall_damage(human* h) {
  if (!h) return;
  float safe = human_get_safe_fall_speed(h, true);
  float fatal = human_get_fatal_fall_speed(h, true);
  // Fall speeds without a span (tweaks not loaded) hurt nobody rather than divide by zero.
  if (h->landing_speed <= safe || fatal <= safe) return;
  float damage = (h->landing_speed - safe) / (fatal - safe) * static_cast<float>(h->max_hit_points);
  if (!is_player(h) || !h->is_local_player) return;
  if (game_is_multiplayer()) {
    character_multi_services_get().send_self_damage(h, damage, HUMAN_SELF_DAMAGE_FALL);
  } else if (game_is_party_mode()) {
    // MINIMAL: the weapon row "mp_killzone_cliff_suicide" is not passed until weapon objects exist.
    human_apply_damage(h, nullptr, damage, 0, nullptr, 1);
  } else {
    human_apply_damage(h, nullptr, damage * difficulty_value(DIFFICULTY_FALL_DAMAGE_TAKEN), 0, nullptr, 1);
  }
}

void human_land(human* h) {
  if (!h) return;
  if (is_player(h) && group_plays(h, HUMAN_GROUP_NO_LANDING)) return;
  if (h->ragdoll_slot != -1 && h->ragdoll_state != 4) return;
  float fatal = human_get_fatal_fall_speed(h, true);
  float ratio = fatal > 0.0f ? h->landing_speed / fatal : 0.0f;
  if (h->handle != OBJECT_HANDLE_NONE && g_hooks.camera_target() == h->handle)
    g_hooks.camera_shake("jump_land", std::clamp(ratio, 0.0f, 1.0f));
  if (h->move_kind == HUMAN_KIND_LONG_FALL) {
    g_hooks.enter_ragdoll(h, true);
    timestamp_set(h->ragdoll_min_timer, static_cast<int32_t>(400.0f + 4000.0f * ratio));
    vector3_zero(h->move_direction);
    return;
  }
  vector3 eye = vector3_normalized_safe(human_eye(h) - h->position);
  if (eye.y < 0.999f) {
    g_hooks.blend_up(h, vector3{0.0f, 1.0f, 0.0f}, 0.4f);
    h->move_direction = ground_direction(h->orientation.forward);
  }
  if (h->movement_state == HUMAN_ACTION_JUMP_START || h->movement_state == HUMAN_ACTION_AIRBORNE)
    land_recorded_jump(h);
  else
    land_unrecorded(h);
  h->human_state_flags &= ~HUMAN_STATE_AIRBORNE;
  character_audio_services_get().play_landing_sound(h);
  landing_effect(h);
}

void human_crouch(human* h) {
  if (!h || !g_hooks.render_instance_ready(h)) return;
  timestamp_set(h->uncrouch_timer, 0);
  h->crouch_state = 1;
  if (!is_player(h)) return;
  if (h->is_local_player && !g_hooks.camera_overridden() && g_hooks.camera_mode() == HUMAN_CAMERA_MODE_STANDING)
    g_hooks.camera_set_mode(HUMAN_CAMERA_MODE_CROUCHED, HUMAN_CAMERA_CROUCH_BLEND);
  if (h->movement_state == HUMAN_ACTION_COVER) {
    if (h->move_kind == 19) h->move_kind = 18;
    if (h->move_kind == 17) h->move_kind = 16;
  }
}

void human_try_uncrouch(human* h) {
  if (!h || !ran_out(h->uncrouch_timer)) return;
  bool cover_crouch = h->movement_state == HUMAN_ACTION_COVER && (h->human_flags[2] & HUMAN_F2_COVER_CROUCH);
  if (h->crouch_state == 1 && !cover_crouch) {
    timestamp_set(h->uncrouch_timer, HUMAN_UNCROUCH_RETRY_MS);
    physics_ray_request r;
    r.from = h->position + vector3{0.0f, 1.0f, 0.0f};
    r.to = h->position + vector3{0.0f, 1.3f, 0.0f};
    r.radius = HUMAN_HEAD_ROOM_RADIUS;
    r.filter_info = COLLISION_INFO_HUMAN;
    r.filter_callback = head_room_filter;
    r.filter_data = h;
    physics_hit_list hits;
    if (!physics_linear_cast(&r, &hits)) {
      if (anim_controller* c = controller_of(h)) {
        anim_fade_out_action(HUMAN_GROUP_SHUFFLE_LEFT, c, SHUFFLE_FADE_FRAMES);
        anim_fade_out_action(HUMAN_GROUP_SHUFFLE_RIGHT, c, SHUFFLE_FADE_FRAMES);
      }
      h->crouch_state = 0;
    } else if (is_player(h)) {
      object* first = object_from_handle(hits[0].object);
      if (first && first->type == OBJECT_TYPE_VEHICLE)
        character_vehicle_services_get().escape_from_under_vehicle(h, first);
    }
  }
  if (is_player(h) && h->is_local_player && !g_hooks.camera_overridden() &&
      g_hooks.camera_mode() == HUMAN_CAMERA_MODE_CROUCHED)
    g_hooks.camera_previous_mode(HUMAN_CAMERA_CROUCH_BLEND);
}
