#pragma once
// Game mode and cheats: what kind of game runs (single player, a multiplayer match as host or
// client, an activity, the local party mode) and the eleven cheat switches of the menu.

#include <cstdint>

enum game_mode_bit : uint32_t {
  GAME_MODE_MP_HOST = 2,
  GAME_MODE_MP_CLIENT = 4,
  GAME_MODE_ACTIVITY = 8,
  GAME_MODE_PARTY = 16,
};
// Both multiplayer bits: full-screen videos never start while either is set.
constexpr uint32_t GAME_MODE_MULTIPLAYER_MASK = GAME_MODE_MP_HOST | GAME_MODE_MP_CLIENT;

uint32_t game_mode_bits();
void game_mode_set_bits(uint32_t bits);
bool game_is_multiplayer();
bool game_is_party_mode();
bool game_activity_running();
// Single player outside the party mode: where difficulty and upgrades apply in full.
bool game_is_plain_single_player();

// Index of the multiplayer mode of the match (-1 none) and of the party mode (-1 none).
int game_mp_mode_index();
void game_set_mp_mode_index(int index);
int game_party_mode_index();
void game_set_party_mode_index(int index);

// Only local user 0 is served by the controls; any other user makes those queries false.
int active_local_user();
void set_active_local_user(int user);

// Whether the player may work a vehicle's weapons and walker moves (scripts take it away for a
// while); allowed in a fresh game.
bool vehicle_controls_allowed();
void vehicle_controls_set_allowed(bool allowed);

// The world-freeze switch: while set, the world state's per-frame passes do nothing.
bool world_frozen();
void world_frozen_set(bool frozen);

// Puts the mode, indices, user, vehicle-control switch and cheats back to a fresh single-player
// game.
void gameflow_reset();

enum cheat_index {
  CHEAT_SUPER_HAMMER,
  CHEAT_SUPER_DEBRIS,
  CHEAT_SUPER_TOUGHNESS,
  CHEAT_SUPER_SPRINTING,
  CHEAT_SUPER_JETPACK,
  CHEAT_UNLIMITED_AMMO,
  CHEAT_COOL_TURRETS,
  CHEAT_FREE_UPGRADES,
  CHEAT_MAX_MORALE,
  CHEAT_MAX_TECHNOLOGY,
  CHEAT_ALWAYS_YELLOW_ALERT,
  CHEAT_COUNT
};

// "MENU_" + the cheat's name ("MENU_SUPER_HAMMER"), null for an index out of range.
const char* cheat_name(int index);
// Index of a cheat by its menu name (any case), -1 when unknown.
int cheat_index_from_name(const char* name);
// False for an index out of range, and in a multiplayer match while the mode index is -1.
bool cheat_is_on(int index);
bool cheat_set(int index, bool on);
