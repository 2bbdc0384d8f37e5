/*
 * Connects a player object's lifecycle calls to the human base class and adds the player's own
 * state on top. Reading a creation block runs the human's part first, then wipes the per-life
 * state and puts locomotion at rest, so both work from the position, orientation and info already
 * in place. Streaming in may send a one-time metrics event, and detaching closes an open metrics
 * record before the human's part runs. The public methods at the end only forward to the helpers,
 * apart from the constructor and the hit timer test.
 */
#include "app/gameflow.h"
#include "characters/character_table.h"
#include "characters/human_instance.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "characters/player_metrics.h"
#include "characters/player_pool.h"
#include "characters/player_progress.h"
#include "characters/player_squads.h"
#include "services/activity_services.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

// The player's object operations: its creation properties and per-life reset, its streaming, its
// detaching and its return to the pool. The record, the local player and the metrics
// (characters/player.h) stay below them.

namespace {

constexpr uint32_t HUMAN_STATE_MULTI = 0x1;
constexpr uint32_t HUMAN_STATE_RESET_CLEAR = 0x200 | 0x400;
constexpr uint32_t HUMAN_F0_RESET_CLEAR = 0x20;
constexpr uint32_t HUMAN_F3_RESET_CLEAR = 0x400000;

// Fills the whole trail with the present position at full age, so no point from an earlier life or
// place remains. The position must therefore be final before this runs.
void trail_reset(player* p) {
  for (player_trail_point& point : p->trail) point = {p->position, PLAYER_TRAIL_MS};
  p->trail_index = 0;
  timestamp_set(p->trail_timer, 0);
}

// The per-life state a fresh creation property block gives the player.
void reset_life(player* p) {
  p->backpack = nullptr;
  if (game_is_multiplayer())
    p->human_state_flags |= HUMAN_STATE_MULTI;
  else
    p->human_state_flags &= ~HUMAN_STATE_MULTI;
  p->human_state_flags &= ~HUMAN_STATE_RESET_CLEAR;
  // Both player flag words are replaced outright, whereas the human flag words around them keep
  // every bit outside their masks.
  p->player_flags = PLAYER_F_RESET;
  p->player_flags2 = 0;
  p->human_flags[0] = (p->human_flags[0] | PLAYER_HUMAN_F0_RESET_SET) & ~HUMAN_F0_RESET_CLEAR;
  p->human_flags[3] &= ~HUMAN_F3_RESET_CLEAR;
  p->jetpack_fuel = 1.0f;
  // -1 means no sound. The jetpack code treats 0 and above as a playing sound to stop, so 0 would
  // not do here.
  p->jetpack_sound = -1;
  p->jetpack_effect = OBJECT_HANDLE_NONE;
  p->can_hold = 0;
  p->held_object = OBJECT_HANDLE_NONE;
  for (player_attached_effect& e : p->attached_ring) e = {};
  p->attached_held = 0;
  p->vehicle_entry_state = 0;
  p->multi_slot_in_use = 0;
  p->spawn_object = OBJECT_HANDLE_NONE;
  for (float& damage : p->damage_by_participant) damage = 0.0f;
  timestamp_set(p->ladder_timer, 0);
  p->metrics_log_handle = 0;
  p->cover_lean = p->look_down_lean = 0.0f;
  timestamp_set(p->idle_action_timer, 0);
  timestamp_set(p->footstep_noise_timer, 0);
  timestamp_set(p->push_timer, 0);
  p->resupply_target = OBJECT_HANDLE_NONE;
  // An empty timestamp is an unset timer, unlike the timers set to 0 ms, which are valid and run
  // out at once.
  p->move_lock_timer = timestamp{};
  timestamp_set(p->dash_timer, 0);
  p->ally_squads[0] = p->ally_squads[1] = OBJECT_HANDLE_NONE;
  timestamp_set(p->squad_check_timer, 0);
  p->zoom_air_timer = timestamp{};
  p->ignored_item = OBJECT_HANDLE_NONE;
  p->aim_weight = -1.0f;
  player_meta_reset(&p->meta);
  p->radiation_timer = timestamp{};
  p->radiation_level = 0.0f;
  p->radiation_sound = -1;
  p->backpack_fade_timer = timestamp_percent{};
  trail_reset(p);
  p->move_target = p->position;
  p->remote_camera_position = p->position;
  p->remote_camera_orientation = p->orientation;
}

// Locomotion back at rest: no desired speed, on foot and still, stopped unless a ragdoll runs.
void reset_locomotion(player* p) {
  p->desired_speed = -1.0f;
  p->movement_state = HUMAN_ACTION_ON_FOOT;
  p->action_sub_state = HUMAN_SUB_STILL;
  // In ragdoll states 1 and 2 the move mode is left alone; the other resets here still apply.
  if (p->ragdoll_state != 1 && p->ragdoll_state != 2) human_set_move_mode(p, HUMAN_MODE_DIRECT, HUMAN_KIND_PLAIN);
  p->steer_velocity = p->desired_velocity = vector3{};
}

// Slot 5: the creation properties, then the per-life reset.
bool serialize_player(player* p, prop_block* block, bool read) {
  if (!p || !block) return false;
  if (read) {
    int32_t handle = -1;
    // A block without the key gives -1, so a handle from an earlier use of the object cannot
    // survive a read.
    p->game_data_handle = prop_block_get_value(pk_game_data_handle.hash, block, &handle, sizeof handle) ? handle : -1;
  }
  if (!human_serialize_prop_block(p, block, read)) return false;
  // Writing ends here: saving a player must not reset the life in progress.
  if (!read) return true;
  reset_life(p);
  int32_t team = p->info->team;
  int32_t multi_team = -1;
  // The block's team counts only in multiplayer. With an info team of 2 and a block value of 5, a
  // multiplayer player joins 5 and a single-player one 2; without the key both get 2.
  if (game_is_multiplayer() && prop_block_get_value(pk_multi_team.hash, block, &multi_team, sizeof multi_team))
    team = multi_team;
  p->set_team(team);
  reset_locomotion(p);
  return true;
}

// Slot 7.
bool stream_player(player* p, bool in) {
  if (!p) return false;
  // The qualified call is needed: a plain stream_in_out would come back to the player's version
  // and recurse without end.
  if (!p->human::stream_in_out(in)) return false;  // the human's part streams the character instance
  if (!in) return true;
  // The flag is shared rather than kept per player, so streaming in again sends nothing while it
  // stays set.
  if (!player_first_stream_in_sent() && p->handle == local_player_handle()) {
    player_metrics_event_2(p);
    player_first_stream_in_sent() = true;
  }
  return true;
}

// Slot 8.
void detach_player(player* p) {
  if (!p) return;
  if (p == local_player_get()) player_ally_squads_clear();
  p->ally_squads[0] = p->ally_squads[1] = OBJECT_HANDLE_NONE;
  p->player_flags &= ~PLAYER_F_DETACHED;
  // Handle 0 means no open record; zeroing it after the close keeps a second detach from closing
  // it twice.
  if (p->metrics_log_handle != 0) {
    log_close_record(p->metrics_log_handle);
    p->metrics_log_handle = 0;
  }
  p->human::detach_all();
}

}  // namespace

player::player() {
  // Handles and timestamps start at -1 and numbers at 0 (their initialisers); the progress block
  // is initialised.
  player_meta_reset(&meta);
}

bool player::serialize_prop_block(prop_block* block, bool read) { return serialize_player(this, block, read); }
bool player::stream_in_out(bool in) { return stream_player(this, in); }
void player::detach_all() { detach_player(this); }
void player::release() { player_pool_release(this); }

bool player::hit_timer_expired() {
  // The activities are asked only once the human's own timer has expired, and a veto holds the
  // answer at false.
  return human::hit_timer_expired() && !activity_services_get().activity_vetoes_hit_timer(this);
}
