#pragma once
// The upgrades table ("upgrades.xtbl"): the 39 upgrades the player buys with salvage, in table
// order, each with up to 16 level records (level 0, the state before any purchase, included),
// and the queries about the local player's upgrades.

#include <cstdint>

struct xml_node;

constexpr int UPGRADE_COUNT = 39;
constexpr int UPGRADE_LEVELS_MAX = 16;
constexpr uint8_t UPGRADE_NONE = 39;  // "Also_Unlock" of a level that unlocks nothing
constexpr int UPGRADE_NAME_SIZE = 48;

// Upgrades with rules of their own.
enum upgrade_id {
  UPGRADE_JETPACK = 0,
  UPGRADE_LOCK_ON = 13,
  UPGRADE_RADIATION_PROTECTION = 18,
  UPGRADE_SLEDGE_1 = 20,
  UPGRADE_SLEDGE_2 = 21,
  UPGRADE_ARMOUR = 26,
  UPGRADE_VEHICLE_PICKUP = 30,
};

enum upgrade_type : uint8_t { UPGRADE_TYPE_ABILITY = 0, UPGRADE_TYPE_WEAPON = 1, UPGRADE_TYPE_WEAPON_UNLOCK = 2 };

struct upgrade_level {
  uint16_t cost = 0;
  uint8_t value = 0;
  uint8_t also_unlock = UPGRADE_NONE;
  uint8_t also_unlock_level = 0;
  uint8_t chain_on_purchase = 0;  // 1: the chained upgrade unlocks when this level is bought
};

struct upgrade_row {
  char name[UPGRADE_NAME_SIZE] = {};
  uint32_t key = 0;  // checksum_stri of the name
  uint8_t type = UPGRADE_TYPE_ABILITY;
  uint8_t level_count = 0;
  uint16_t default_available = 0;
  int32_t voice_line = -1;
  int32_t cabinet_weapon = -1;  // weapon table row of "Cabinet_Weapon"; -1 none
  upgrade_level levels[UPGRADE_LEVELS_MAX];
};

// What the upgrades ask of the weapons above them.
struct upgrade_hooks {
  // The weapon table row of a name (any case), -1 when none. Default: none (no weapon table).
  int (*weapon_index)(const char* name);
  // The local player's level owned of an upgrade, -1 without a local player. Default: no player.
  int (*player_level)(int index);
};
upgrade_hooks& upgrade_hooks_get();
void upgrade_hooks_reset();

// Reads a parsed "upgrades.xtbl" (the gameplay-table hub hands it over, or a package's variant).
// The table must hold exactly 39 "Upgrade" records; a bad table is refused and the loaded rows
// stay.
bool upgrades_table_read(const xml_node* table, const char* label);
// Registers that reader as the gameplay table and the table check of "upgrades.xtbl" (app's
// registry).
bool upgrades_register();
// Null for an index out of range or before a table was loaded.
const upgrade_row* upgrade_row_at(int index);
// Index of the row whose name checksum is `key`, -1 when none.
int upgrade_index_from_key(uint32_t key);

// The price of a level: 0 for a cost of 0, 0 with the free-upgrades cheat outside a
// multiplayer match (unless `ignore_cheat`), else the cost times the upgrade cost multiplier of
// the difficulty (single player outside the party mode; 1.0 otherwise), truncated, moved to a
// multiple of 25 (up when that multiplier is below 1.0, down otherwise) and at least 25.
uint16_t upgrade_level_price(const upgrade_level& level, bool ignore_cheat);

// The Value of the local player's current level of an upgrade, 0 when none.
uint8_t upgrade_current_value(int index);

uint8_t upgrade_armour_level();
float player_armor_damage_factor();
bool upgrade_jetpack_enabled();
int upgrade_sledge_level();
bool upgrade_lock_on_enabled();
bool upgrade_radiation_protection_enabled();
bool upgrade_vehicle_pickup_enabled();
// The player-upgrade test of the weapons: "arc_welder_3rd_arc" is on in a multiplayer match and
// during activities; every named upgrade is on in single player outside activities when the local
// player's current level of it has a value. False for an unknown name.
bool player_upgrade_enabled(const char* name);

// The number of remote charges the local player may have placed: 4 in a multiplayer match, 12 in
// the party mode, else the Value of the local player's current level of "remote_charge_count"; 2
// without a local player or that row.
constexpr int UPGRADE_CHARGES_MULTIPLAYER = 4;
constexpr int UPGRADE_CHARGES_PARTY = 12;
constexpr int UPGRADE_CHARGES_NO_PLAYER = 2;
int upgrade_max_charges();
// Rockets per launcher shot: the Value of the local player's current level of "rocket_volley" (at
// least 1) in plain single player; 1 otherwise, without a local player or that row.
int upgrade_rocket_count();
// Whether mines spare the owner's friends: always in the party mode, else as the player-upgrade
// test of "mine_safety" answers.
bool upgrade_mine_safety_enabled();

// No rows.
void upgrades_reset();
