/*
 * Keeps the running game's mode bits, mode indices, local user, two switches and cheat flags in
 * file-local variables behind small accessors, with no locking. The mode bits answer the
 * single-player and multiplayer queries, and the multiplayer answer in turn gates the cheats.
 * gameflow_reset returns all of it to a fresh single-player game.
 */
#include "app/gameflow.h"

#include <strings.h>

namespace {

// The position is the cheat's number, so the order must match the cheat_index enum: entry 5 is
// MENU_UNLIMITED_AMMO, as CHEAT_UNLIMITED_AMMO is 5.
constexpr const char* CHEAT_NAMES[CHEAT_COUNT] = {
    "MENU_SUPER_HAMMER",  "MENU_SUPER_DEBRIS",   "MENU_SUPER_TOUGHNESS",     "MENU_SUPER_SPRINTING",
    "MENU_SUPER_JETPACK", "MENU_UNLIMITED_AMMO", "MENU_COOL_TURRETS",        "MENU_FREE_UPGRADES",
    "MENU_MAX_MORALE",    "MENU_MAX_TECHNOLOGY", "MENU_ALWAYS_YELLOW_ALERT",
};

uint32_t g_mode_bits = 0;
int g_mp_mode_index = -1;
int g_party_mode_index = -1;
int g_local_user = 0;
bool g_vehicle_controls = true;
bool g_world_frozen = false;
uint8_t g_cheat_flags[CHEAT_COUNT] = {};

}  // namespace

uint32_t game_mode_bits() { return g_mode_bits; }
void game_mode_set_bits(uint32_t bits) { g_mode_bits = bits; }
bool game_is_multiplayer() { return (g_mode_bits & GAME_MODE_MULTIPLAYER_MASK) != 0; }
bool game_is_party_mode() { return (g_mode_bits & GAME_MODE_PARTY) != 0; }
bool game_activity_running() { return (g_mode_bits & GAME_MODE_ACTIVITY) != 0; }
// An activity still counts as plain single player: bits 8 give true, bits 8 + 16 give false.
bool game_is_plain_single_player() { return !game_is_multiplayer() && !game_is_party_mode(); }

int game_mp_mode_index() { return g_mp_mode_index; }
void game_set_mp_mode_index(int index) { g_mp_mode_index = index; }
int game_party_mode_index() { return g_party_mode_index; }
void game_set_party_mode_index(int index) { g_party_mode_index = index; }

int active_local_user() { return g_local_user; }
void set_active_local_user(int user) { g_local_user = user; }

bool vehicle_controls_allowed() { return g_vehicle_controls; }
void vehicle_controls_set_allowed(bool allowed) { g_vehicle_controls = allowed; }

bool world_frozen() { return g_world_frozen; }
void world_frozen_set(bool frozen) { g_world_frozen = frozen; }

void gameflow_reset() {
  // These values repeat the initial ones above, so the two places must be changed together.
  g_vehicle_controls = true;
  g_world_frozen = false;
  g_mode_bits = 0;
  g_mp_mode_index = -1;
  g_party_mode_index = -1;
  g_local_user = 0;
  for (uint8_t& flag : g_cheat_flags) flag = 0;
}

const char* cheat_name(int index) { return index >= 0 && index < CHEAT_COUNT ? CHEAT_NAMES[index] : nullptr; }

int cheat_index_from_name(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < CHEAT_COUNT; ++i) {
    if (strcasecmp(CHEAT_NAMES[i], name) == 0) return i;
  }
  return -1;
}

bool cheat_is_on(int index) {
  if (index < 0 || index >= CHEAT_COUNT) return false;
  // The flag itself stays stored and shows again once a mode index is set or the multiplayer bits
  // go.
  if (game_is_multiplayer() && g_mp_mode_index == -1) return false;
  return g_cheat_flags[index] != 0;
}

bool cheat_set(int index, bool on) {
  if (index < 0 || index >= CHEAT_COUNT) return false;
  g_cheat_flags[index] = on ? 1 : 0;
  return true;
}
