/*
 * Connects the player code to the level flow, the saved world, human movement and the camera by
 * storing small adapter functions in their hook tables. Installing only stores pointers and
 * registers one start-up step; the adapters run later, when those systems call them. Those that
 * take a human or an object look the player up by handle at each call and fall back to a neutral
 * answer when there is none.
 */
#include "game/player_wiring.h"

#include "app/gameflow.h"
#include "app/level_flow.h"
#include "app/startup.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/camera_subject.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "characters/player_sections.h"
#include "characters/player_update.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/level/level_start.h"
#include "world/level/saved_world.h"
#include "world/object.h"

namespace {

// Added to the player's y to place the eye: at y 10 it sits at 11.6 standing and 11.0 crouched.
constexpr float EYE_STANDING = 1.6f;
constexpr float EYE_CROUCHED = 1.0f;
constexpr float CAMERA_BONE_HEIGHT = 0.25f;

// A null human, an empty hand or an item without a weapon row each end in 1.0.
float weapon_move_speed(const human* h) {
  const inventory_entry* entry = h ? h->equipped_entry : nullptr;
  const weapon_info* row = entry ? weapon_info_find_by_inventory_item(entry->info) : nullptr;
  return row ? row->player_move_speed : 1.0f;
}

bool super_sprint_cheat() { return cheat_is_on(CHEAT_SUPER_SPRINTING); }

int camera_mode_now() { return camera_record().mode; }
float camera_pitch_now() { return camera_record().pitch; }

// The followed character as the on-foot camera reads it: stance, zoom, cover and the eye.
bool followed_player(const object* target, camera_player_state* out) {
  *out = camera_player_state{};
  // The output is already reset here, so a target that is no player leaves defaults behind, not
  // the last character's state.
  player* p = target ? player_from_handle(target->handle) : nullptr;
  if (!p) return false;
  out->player_character = true;
  // A player being destroyed still returns true with its state filled in; only this flag tells the
  // camera.
  out->active = !p->is_being_destroyed();
  out->crouched = p->crouch_state == 1;
  out->eye_point = p->position + vector3{0.0f, out->crouched ? EYE_CROUCHED : EYE_STANDING, 0.0f};
  out->aim_direction = p->orientation.forward;
  out->zoom_mode = p->zoom_mode;
  out->in_cover = p->movement_state == HUMAN_ACTION_COVER;
  out->on_ladder = p->movement_state == HUMAN_ACTION_LADDER;
  out->has_camera_bone = true;
  out->camera_bone = {0.0f, CAMERA_BONE_HEIGHT, 0.0f};
  out->holds_weapon = p->equipped_entry != nullptr;
  return true;
}

int zoom_of(const human* h) {
  const player* p = h ? player_from_handle(h->handle) : nullptr;
  return p ? p->zoom_mode : 0;
}

void set_zoom_of(human* h, int mode) { player_set_zoom_mode(h ? player_from_handle(h->handle) : nullptr, mode, 0); }

vector3 move_vector_of(const human* h) {
  const player* p = h ? player_from_handle(h->handle) : nullptr;
  return p ? p->desired_velocity : vector3{};
}

// The level start tells the player where it starts; its release destroys the players.
void forget_players() { players_destroy_all(); }

bool save_sections_step() { return player_install_save_sections(); }

}  // namespace

bool player_wiring_install() {
  level_player_install({player_set_start, forget_players});
  saved_world_player_install({player_save_transform, player_settle_action});
  // Changes one member of a copy and installs the whole again, which keeps the other entries;
  // starting from an empty level_world would drop them.
  level_world flow = level_world_get();
  flow.player_create = player_create_local;
  level_world_install(flow);
  player_hooks& hooks = player_hooks_get();
  hooks.weapon_move_speed = weapon_move_speed;
  hooks.camera_mode = camera_mode_now;
  hooks.camera_pitch = camera_pitch_now;
  hooks.camera_forward = camera_flat_forward;
  hooks.super_sprint_cheat = super_sprint_cheat;
  human_movement_hooks& movement = human_movement_hooks_get();
  movement.player_zoom_mode = zoom_of;
  movement.player_set_zoom_mode = set_zoom_of;
  movement.player_move_vector = move_vector_of;
  movement.select_pending_weapon = player_select_pending_weapon;
  camera_subject_hooks_get().player_state = followed_player;
  return startup_hook_add(STARTUP_SECOND_INIT, "player saves", save_sections_step);
}
