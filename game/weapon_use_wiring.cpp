#include "game/weapon_use_wiring.h"

#include "app/gameflow.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "characters/teams.h"
#include "effects/tracers.h"
#include "script/script_events.h"
#include "ui/hud_messages.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "world/world.h"

namespace {

// Single player's unlimited-ammunition cheat.
// MINIMAL: the multiplayer lobby subsystem: a match's and the party mode's unlimited-ammunition
// options; they are off.
bool unlimited_ammo_setting() { return game_is_plain_single_player() && cheat_is_on(CHEAT_UNLIMITED_AMMO); }

void player_weapon_used(object* holder, weapon* w) {
  player_round_fired(player_from_handle(holder->handle), w->magazine_rounds == 0 && w->reserve_rounds == 0);
}

// A player flagged for unlimited ammunition (an activity sets the flag for its attempt).
bool holder_unlimited_ammo(object* holder) {
  const player* p = holder ? player_from_handle(holder->handle) : nullptr;
  return p && (p->player_flags & PLAYER_F_UNLIMITED_AMMO) != 0;
}

float hostile_spread_factor(object* holder) { return teams_spread_factor(holder); }

bool zone_loaded(const vector3& position) { return zone_is_loaded_at(&world_main(), position); }

int local_zoom_mode() {
  const player* p = local_player_get();
  return p ? p->zoom_mode : 0;
}

bool local_in_scope() { return player_is_zoomed_scope(local_player_get()); }
bool player_in_scope(object* holder) { return player_is_zoomed_scope(player_from_handle(holder->handle)); }

// The penetrating trace's human and point: the player's aim takes them as what it rests on.
void set_last_hit(object* holder, object_handle hit, const vector3& point) {
  player* p = player_from_handle(holder->handle);
  if (!p) return;
  p->penetration_target = hit;
  p->penetration_point = point;
}

void prepare_sounds(object* obj) {
  if (weapon* w = weapon_from_object(obj)) w->prepare_sounds();
}

}  // namespace

void weapon_use_wiring_install_hooks() {
  weapon_services_table& services = weapon_services_table_get();
  services.unlimited_ammo_setting = unlimited_ammo_setting;
  services.activity_running = game_activity_running;
  services.player_weapon_used = player_weapon_used;
  services.holder_unlimited_ammo = holder_unlimited_ammo;
  services.hostile_spread_factor = hostile_spread_factor;
  services.zone_loaded = zone_loaded;
  services.player_zoom_mode = local_zoom_mode;
  services.player_in_scope = local_in_scope;
  weapon_fire_services& fire = weapon_fire_services_get();
  fire.set_last_hit = set_last_hit;
  fire.tracer_start_curved = tracer_start_curved;
  fire.player_in_scope = player_in_scope;
  equipment_services_get().weapon_prepare_sounds = prepare_sounds;
}

bool weapon_use_wiring_install() {
  weapon_use_wiring_install_hooks();
  return true;
}
