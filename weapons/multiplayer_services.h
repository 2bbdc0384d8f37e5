#pragma once
// Every question weapons/ asks of a multiplayer match: the match's state and settings, the
// replication of shots, hits and projectiles, the backpacks and flags of the modes, and the
// statistics. The multiplayer installer in game/ fills the table; until matches are built every
// default answers single player.

#include <cstdint>

#include "base/matrix.h"

class object;
class item;
class weapon;
struct shot_record;
struct weapon_info;

struct weapons_multiplayer_services {
  // Whether this machine is a match's client, whether a match runs, whether the party mode runs.
  // MINIMAL: no (single player).
  bool (*is_client)();
  bool (*is_multiplayer)();
  bool (*party_mode)();
  // The match's friendly-fire setting. MINIMAL: off.
  bool (*match_friendly_fire)();
  // Players within a sphere, at most `max`; the count. MINIMAL: the default walks the world's list
  // of characters for players.
  int (*players_in_sphere)(const vector3& centre, float radius, object** out, int max);
  // Whether the match's friendly-fire rule lets the attacker damage the victim. MINIMAL: always.
  bool (*team_may_damage)(object* attacker, object* victim);
  // Registers a projectile for replication on the host. MINIMAL: registers nothing.
  void (*replication_register)(object* projectile);
  // Whether the match's host owns the object (its hits count on every machine). MINIMAL: none
  // (only building movers and the terrain count).
  bool (*host_owned)(object* obj);
  // The charge factor of the backpack a player wears (1 without one).
  float (*backpack_charge_factor)(object* human_object);
  // Whether the match lets characters touch items (state 2). MINIMAL: always.
  bool (*match_allows_touch)();
  // The match's respawn time of a row's Respawn_Delay, for a weapon or not. MINIMAL: the row's
  // delay.
  int32_t (*respawn_time)(int32_t row_delay, bool weapon);
  // The backpack and flag pick-ups: consumed or not. MINIMAL: never consumed.
  bool (*backpack_pickup)(object* character, item* it);
  bool (*flag_pickup)(object* character, item* it);
  // The ray of a remote player's bullets from its replicated camera; false keeps the muzzle's.
  bool (*remote_player_fire_ray)(object* player, weapon* w, vector3* origin, vector3* direction);
  // Whether the hit object can take a replicated hit from the shooter (its mode lets the shooter
  // damage the target's team); any existing object by default.
  bool (*hit_valid_target)(object* shooter, object* target);
  // The active ability block of a player's worn backpack: its ammunition and refire factors and
  // its unlimited ammunition. MINIMAL: outside a match none is worn (false).
  bool (*backpack_factors)(object* holder, float* ammo_factor, float* refire_factor, bool* unlimited);
  // The length in milliseconds of the holder's reload action (989), 0 when unknown. MINIMAL: 0.
  int32_t (*holder_reload_length)(object* holder);
  // A player's weapon event (kind 3: a round fired) for the party mode, the backpack and the
  // match's stealth state. MINIMAL: dropped.
  void (*weapon_event)(const weapon_info* row, int kind, object* player);
  // The match's count of the local player's rounds. MINIMAL: not counted.
  void (*stats_weapon_fired)(object* player);
  // A bullet hit sent to the other players, or counted in the statistics. MINIMAL: nothing.
  void (*send_bullet_hit)(object* shooter, const shot_record& hit, float damage);
  void (*stats_hit)(object* shooter, const weapon_info* info);
};
weapons_multiplayer_services& weapons_multiplayer_services_get();
void weapons_multiplayer_services_reset();
