#pragma once
// Melee attacks: "melee.xtbl" names the melee moves, and for each move the strike data of up to five
// animation sets. A strike is an action of group 990 whose markers decide when it hits: between
// "impact start" and "impact end" a sphere is swept along the striking hand, foot or weapon, and at
// "secondary impact" forward from the body. Every object the sweep touches takes the strike's
// damage, which decays with the strike's hit count.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
struct camera_shake;
struct table_problems;
struct weapon_info;
struct xml_node;

constexpr const char* MELEE_TABLE_FILE = "melee.xtbl";
constexpr int MELEE_MOVES_MAX = 128;
constexpr int MELEE_ANIM_SETS_PER_MOVE = 5;
constexpr int MELEE_NAME_SIZE = 64;     // 63 characters
constexpr int MELEE_SET_KEY_SIZE = 32;  // the lookup keys keep 31 characters
constexpr int MELEE_STRIKE_POINTS = 2;
constexpr int HUMAN_GROUP_STRIKE = 990;

// Strike data flags.
constexpr uint8_t MELEE_ALWAYS_KNOCK_DOWN = 0x01;
constexpr uint8_t MELEE_NPC_KNOCKBACK = 0x02;
constexpr uint8_t MELEE_STRUCTURAL_DAMAGE = 0x04;
constexpr uint8_t MELEE_SECONDARY_IMPACT = 0x08;
constexpr uint8_t MELEE_NO_ORIENT_CORRECTION = 0x10;

// Attack points.
enum melee_attack_point {
  MELEE_POINT_RIGHT_HAND = 1,
  MELEE_POINT_LEFT_HAND = 2,
  MELEE_POINT_RIGHT_FOOT = 3,
  MELEE_POINT_LEFT_FOOT = 4,
  MELEE_POINT_WEAPON = 5,
};

// `human_flags` bits of a strike.
constexpr uint32_t HUMAN_F1_STRIKE_SWEEPING = 0x80000000;
constexpr uint32_t HUMAN_F2_AIR_STRIKE = 0x01;
constexpr uint32_t HUMAN_F2_PRIMARY_IMPACT = 0x04;
constexpr uint32_t HUMAN_STATE_LUNGE = 0x400000;

// The strike data of one move for one animation set.
struct human_melee_combat_move_data {
  char anim_set[MELEE_NAME_SIZE] = {};
  int32_t move_index = -1;
  int32_t attack_action = -1;
  int32_t attack_point = 0;
  const struct camera_shake* shake = nullptr;
  float hit_radius = 0.0f;
  float hit_range = 1.0f;
  float hit_height = 1.0f;
  float min_attack_distance = 0.0f;
  float max_attack_distance = 1.0f;
  float impact_force = 0.0f;
  float ragdoll_impulse = 0.0f;
  float away_impulse_scale = 0.0f;
  float default_damage = 0.0f;
  float npc_damage = 0.0f;
  float player_damage_from_npc = 0.0f;
  float player_damage_from_player = 0.0f;
  float vehicle_damage = 0.0f;
  float structure_damage = 0.0f;
  uint8_t flags = 0;
};

// One move: its name and its five-entry table from animation set to strike data.
struct melee_move {
  char name[MELEE_NAME_SIZE] = {};
  int set_count = 0;
  char set_keys[MELEE_ANIM_SETS_PER_MOVE][MELEE_SET_KEY_SIZE] = {};
  human_melee_combat_move_data* sets[MELEE_ANIM_SETS_PER_MOVE] = {};
};

struct melee_table {
  melee_move moves[MELEE_MOVES_MAX];
  int move_count = 0;
  human_melee_combat_move_data data[MELEE_MOVES_MAX * MELEE_ANIM_SETS_PER_MOVE];
  int data_count = 0;
};

// Reads the "MeleeMove" records of a parsed table into the table (emptied first). A table of more
// than 128 moves is refused whole with a message; a missing required field, an unknown attack point
// and a sixth animation set are noted and the record reads on.
bool melee_table_read(melee_table& table, const xml_node* parsed, table_problems& problems);
// Loads "melee.xtbl" (dlc -1; the base table loads once) or a package's "dlc%02d_melee.xtbl" (the
// base file when the package has none), and makes it the active table.
bool melee_table_load(int dlc);
// Forgets both tables (tests, world unload).
void melee_tables_clear();
// The move index of a name (any case) in the active table, -1 for null or unknown.
int melee_move_find(const char* name);
const melee_move* melee_move_get(int index);
int melee_move_count();
// The strike data of a move for an animation set name (its extension ignored), or null.
const human_melee_combat_move_data* melee_move_data(const melee_move* move, const char* anim_set);

// What the strikes ask of the camera, the weapons and the effects above the characters. The game
// installs each; the defaults shake nothing and find nothing.
struct melee_services {
  const camera_shake* (*camera_shake_find)(const char* name);
  void (*camera_shake_start)(const camera_shake* shake, float strength);
  void (*camera_shake_start_by_name)(const char* name, float strength);
  // The human the camera follows (OBJECT_HANDLE_NONE: none).
  object_handle (*camera_target)();
  // The camera's forward direction and position; false without a camera.
  bool (*camera_frame)(vector3* forward, vector3* position);
  // A non-human object's own melee hit; false when it did not count.
  // `striker` is the attacker's weapon row (null bare-handed).
  bool (*object_take_melee_hit)(object* struck, float damage, const vector3& point, const vector3& force,
                                object_handle attacker, const weapon_info* striker);
  // The weapon's melee tag positions (up to four): whether the tag exists and where. No weapon
  // names its melee tags, so a weapon strike has no strike point.
  bool (*weapon_melee_tag)(object* weapon, int index, vector3* out);
};
melee_services& melee_services_get();
void melee_services_reset();

const human_melee_combat_move_data* human_find_melee_attack(human* h, int move);
bool human_melee_attack(human* h, const human_melee_combat_move_data* data, bool force, bool running);
bool human_melee_attack_with_weapon(human* h, int index, bool force, bool running);
void human_melee_update(human* h);
float melee_damage(object* struck, const human_melee_combat_move_data* data, human* attacker);
void melee_apply_hit(object* struck, const vector3& point, const vector3& normal, const vector3& direction,
                     const weapon_info* weapon, human* attacker, const human_melee_combat_move_data* data,
                     uint8_t material, bool recoil_allowed);
bool human_is_blocking_melee(const human* h);
// One sweep of the strike's sphere from `from` to `to` (secondary: the forward sweep); the number
// of objects struck.
int melee_sweep(human* h, const vector3& from, const vector3& to, bool secondary);

// A strike plays that blocks a new attack.
bool human_melee_busy(const human* h);
// missing: the damage rules between teams; a living victim can be hurt by any attacker.
bool human_melee_can_damage(const human* attacker, human* victim);

// Starts a melee attack (index 0..3) with the weapon in hand; false when none may start.
bool human_start_melee_attack(human* h, int index, bool force, bool running);
// Starts the given attack (the strike data an AI chose) with the weapon in hand, under the same
// checks; a firearm's butt strike starts here, where the weapon's index would start none.
bool human_start_melee_strike(human* h, const human_melee_combat_move_data* data, bool force, bool running);
// missing: the attack kinds beyond the held weapon's melee moves; kind 0 (primary), 2 (melee) and 3
// (weapon melee) start its melee moves 0, 1 and 2.
bool human_start_attack(human* h, int kind);

// Registers the table check of the melee table (characters' registry).
bool melee_check_register();
