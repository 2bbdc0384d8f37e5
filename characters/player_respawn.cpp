#include "characters/player_respawn.h"

#include "app/game_state.h"
#include "app/gameflow.h"
#include "app/mission_flow.h"
#include "base/timestamp.h"
#include "characters/character_table.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_ragdoll.h"
#include "characters/human_services.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/player_inventory.h"
#include "characters/player_life.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "world/level_objects/safehouse.h"
#include "world/world.h"

namespace {

player* local() { return player_from_handle(local_player_handle()); }
bool is_local(const player* p) { return p && (p->is_local_player || p->handle == local_player_handle()); }
int32_t play(const char* name, const player* p) { return audio_services_get().game_sound_play(name, p, is_local(p)); }

// The player start nearest to the point within the search reach, or null.
const object* nearest_player_start(const vector3& point) {
  constexpr float REACH = 2000.0f;
  constexpr int MAX_STARTS = 32;
  object_handle found[MAX_STARTS];
  const vector3 reach{REACH, REACH, REACH};
  const world* w = &world_main();
  const int n = player_starts_in_box(w, point - reach, point + reach, found, MAX_STARTS);
  const object* best = nullptr;
  float best_d2 = 0.0f;
  for (int i = 0; i < n; ++i) {
    const object* start = player_start_from_handle(w, found[i]);
    if (!start) continue;
    const float d2 = vector3_distance_squared(start->position, point);
    if (!best || d2 < best_d2) best = start, best_d2 = d2;
  }
  return best;
}

}  // namespace

void player_start_death(player* p) {
  if (!p || timestamp_valid(p->death_timer) || game_state_top() == PLAYER_DEATH_HELD_STATE) return;
  timestamp_set(p->death_timer, PLAYER_DEATH_MS);
  if (is_local(p)) player_on_death_local(p);
}

void player_on_death_local(player* p) {
  if (!p) return;
  player_life_hooks_get().camera_death();
  if (!game_is_multiplayer()) {
    // The current activity hears first: a death it takes as its failure costs no morale.
    activity_services_get().activity_player_died();
    player_life_hooks_get().morale_on_death();
    play("Player_dies", p);
    p->meta.play_time_at_death = p->meta.play_time_ms;
  }
  player_life_hooks_get().camera_shake("player_died", 1.0f);
  // missing: the upgrades' special material effects and the human's active bit.
  // The running mission fails with his death.
  if (mission_flow.running_mission != -1) mission_player_died = true;
}

void player_respawn_reset(player* p, const vector3& position, const matrix33& orientation) {
  if (!p) return;
  const bool here = vector3_is_zero(position);
  const vector3 to = here ? p->position : position;
  const matrix33 facing = here ? p->orientation : orientation;
  player_update_jetpack(p, 0);
  player_leave_zoom(p);
  // A player in a vehicle leaves it at once, where he is (the vehicle frees his seat).
  if (p->vehicle_handle != OBJECT_HANDLE_NONE) character_vehicle_services_get().exit_vehicle(p, VEHICLE_EXIT_NOW);
  if (game_is_multiplayer()) {
    p->set_transform(to, facing, true);
  } else {
    human_teleport(p, to, facing, PLAYER_RESPAWN_SEARCH, false);
  }
  p->hit_points = static_cast<float>(p->max_hit_points);
  // The ragdoll ends at once: a body left lying would get up where the player died.
  if (p->ragdoll_state != HUMAN_RAGDOLL_NONE || p->ragdoll_slot >= 0) human_exit_ragdoll(p, false);
  p->jetpack_fuel = 1.0f;
  p->jetpack_flags = 0;
  p->death_timer = timestamp{};
  if (p->crouch_state != 0) human_try_uncrouch(p);
  p->velocity = p->ballistic_velocity = vector3{};
  p->movement_state = HUMAN_ACTION_ON_FOOT;
  p->action_sub_state = HUMAN_SUB_STILL;
  p->desired_speed = -1.0f;
  if (is_local(p)) player_life_hooks_get().camera_reset();
  player_reset_inventory(p);
}

bool player_respawn_step(player* p) {
  if (!p || !is_local(p) || game_is_multiplayer() || !p->is_dead()) return false;
  if (!timestamp_valid(p->death_timer) || !timestamp_elapsed(p->death_timer)) return false;
  // The nearest usable safehouse takes the player in at its own start; without one the nearest
  // player start does.
  if (const object_safehouse* house = safehouse_nearest(p->position)) {
    vector3 at;
    matrix33 facing;
    player_start_find_near(house, &at, &facing);
    safehouse_respawned() = true;
    player_respawn_reset(p, at, facing);
    return true;
  }
  const object* start = nearest_player_start(p->position);
  player_respawn_reset(p, start ? start->position : vector3{}, start ? start->orientation : p->orientation);
  return true;
}

void player_spawn_at(int spawn_index) {
  player* p = spawn_index == 0 ? local() : nullptr;
  if (p) player_respawn_reset(p, vector3{}, p->orientation);
}

void player_reset_inventory(player* p) {
  if (!p) return;
  human_put_away_weapon(p);
  inventory_clear(p, false, false);
  p->next_inventory_entry = p->previous_inventory_entry = p->previous_inventory_entry_2 = nullptr;
  human_give_character_inventory(p);
  const character_info* info = p->info;
  inventory_entry* primary = info && info->equip_item ? inventory_find_by_info(p, info->equip_item) : nullptr;
  if (primary) {
    player_select_weapon(p, primary);
    p->next_inventory_entry = primary;
  }
  inventory_entry* secondary =
      info && info->last_equip_item ? inventory_find_by_info(p, info->last_equip_item) : nullptr;
  if (secondary) p->previous_inventory_entry = secondary;
}
