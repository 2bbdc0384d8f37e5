#pragma once
// "weapons.xtbl": one row per kind of weapon (firearms, launchers, thrown explosives, melee tools,
// the repair tool, turret guns). Weapon objects, turrets, projectiles, inventories and the AI keep
// pointers to the rows, so rows never move once loaded; what goes into a property block, a save
// or a message is the row's index or its unique id (one byte, 255 none). The base table makes room
// for its rows and 16 more, which content packages ("dlc%02d_weapons.xtbl") may fill. "MP
// Overrides" records replace fields of their namesakes while a multiplayer game is loaded; the
// normal records read again over them put the values back.

#include <cstddef>
#include <cstdint>

#include "base/string_pool.h"
#include "world/weapon_records.h"

struct aim_drift_profile;
struct camera_shake;
struct explosion_info;
struct firing_pattern;
struct inventory_item_info;
struct item_info;
struct table_problems;
struct xml_node;

constexpr const char* WEAPONS_FILE = "weapons.xtbl";
constexpr int WEAPON_INFO_SPARE = 16;
// The most rows the table holds (unique ids are one byte).
constexpr int WEAPON_INFO_MAX = 255;
constexpr uint8_t WEAPON_ID_NONE = 255;
constexpr int WEAPON_NPC_FIRE_SOUNDS_MAX = 16;
constexpr int WEAPON_ATTACHED_EFFECTS = 4;
constexpr int WEAPON_MELEE_MOVES = 6;
constexpr size_t WEAPON_ATTACHMENT_PROP_SIZE = 32;
constexpr size_t WEAPON_TABLE_TEXT_BYTES = 64 * 1024;

// "Flags" / "Flag", bit i for the i-th name.
constexpr uint32_t WEAPON_ARMOR_PIERCING = 1u << 0;
constexpr uint32_t WEAPON_CAN_FINE_AIM = 1u << 1;
constexpr uint32_t WEAPON_CAN_SCOPE = 1u << 2;
constexpr uint32_t WEAPON_SHATTER = 1u << 3;
constexpr uint32_t WEAPON_HELD_IN_LEFT_HAND = 1u << 4;
constexpr uint32_t WEAPON_DRAW_PROJECTILE_IN_OPPOSITE_HAND = 1u << 5;
constexpr uint32_t WEAPON_SILENT_BULLETS = 1u << 6;
constexpr uint32_t WEAPON_PENETRATING_BULLETS = 1u << 7;
constexpr uint32_t WEAPON_NON_INVENTORY = 1u << 8;
constexpr uint32_t WEAPON_USE_EVEN_SPREAD = 1u << 9;
constexpr uint32_t WEAPON_DISABLE_PLAYER_COVER = 1u << 10;
constexpr uint32_t WEAPON_MP_SELECTABLE = 1u << 11;
constexpr uint32_t WEAPON_IS_OBVIOUS_WEAPON = 1u << 12;
constexpr uint32_t WEAPON_AUTO_AIM_CURVED_TRAIL = 1u << 13;
constexpr uint32_t WEAPON_LOOPING_EFFECTS = 1u << 14;
constexpr uint32_t WEAPON_NEVER_IN_CABINET = 1u << 15;
constexpr uint32_t WEAPON_USE_SECONDARY_WEAPON_HEAT = 1u << 16;
constexpr uint32_t WEAPON_DONT_DROP_ON_DEATH = 1u << 17;
constexpr int WEAPON_FLAG_COUNT = 18;

// "Projectile_Info" / "Projectile_Flags" / "Flag", bit i for the i-th name.
constexpr uint32_t WEAPON_PROJECTILE_ROCKET_FLIGHT = 1u << 0;
constexpr uint32_t WEAPON_PROJECTILE_ATTACH_ON_IMPACT = 1u << 1;
constexpr uint32_t WEAPON_PROJECTILE_DETONATE_ON_IMPACT = 1u << 2;
constexpr uint32_t WEAPON_PROJECTILE_DETONATE_ON_EXPLOSION_IMPACT = 1u << 3;
constexpr uint32_t WEAPON_PROJECTILE_BOUNCE_ON_IMPACT = 1u << 4;
constexpr uint32_t WEAPON_PROJECTILE_ATTACH_TO_GROUND = 1u << 5;
constexpr uint32_t WEAPON_PROJECTILE_ALIGN_ORIENT_TO_FLIGHTPATH = 1u << 6;
constexpr uint32_t WEAPON_PROJECTILE_PLACEABLE = 1u << 7;
constexpr uint32_t WEAPON_PROJECTILE_TOSSABLE = 1u << 8;
constexpr uint32_t WEAPON_PROJECTILE_MP_IED = 1u << 9;
constexpr uint32_t WEAPON_PROJECTILE_DONT_ATTACH_TO_HUMANS = 1u << 10;
constexpr uint32_t WEAPON_PROJECTILE_PSEUDOSEEK = 1u << 11;
constexpr uint32_t WEAPON_PROJECTILE_DAMAGE_ON_IMPACT = 1u << 12;
constexpr uint32_t WEAPON_PROJECTILE_AIR_BOMB = 1u << 13;
constexpr uint32_t WEAPON_PROJECTILE_USE_CLOUD_SPLINE = 1u << 14;
constexpr uint32_t WEAPON_PROJECTILE_IMMEDIATE_EFFECT_DETACH = 1u << 15;
constexpr uint32_t WEAPON_PROJECTILE_ALLOW_MID_AIR_DETONATION = 1u << 16;
constexpr uint32_t WEAPON_PROJECTILE_ATTACH_ORIENT_TO_FLIGHT_PATH = 1u << 17;
constexpr int WEAPON_PROJECTILE_FLAG_COUNT = 18;

// "Weapon_Class" values (-1: not a class name).
enum weapon_class_id : int32_t {
  WEAPON_CLASS_BULLET,
  WEAPON_CLASS_LAUNCHER,
  WEAPON_CLASS_THROWN,
  WEAPON_CLASS_THROWN_CHARGE,
  WEAPON_CLASS_THROWN_MINE,
  WEAPON_CLASS_THROWN_GRENADE,
  WEAPON_CLASS_MELEE,
  WEAPON_CLASS_MELEE_SLEDGEHAMMER,
  WEAPON_CLASS_MELEE_GUTTER,
  WEAPON_CLASS_GRINDER,
  WEAPON_CLASS_ARC_WELDER,
  WEAPON_CLASS_NANO_RIFLE,
  WEAPON_CLASS_MASS_DRIVER,
  WEAPON_CLASS_HARPOON,
  WEAPON_CLASS_SINGULARITY_BOMB,
  WEAPON_CLASS_REPAIR,
  WEAPON_CLASS_FLAME,
  WEAPON_CLASS_COUNT
};

// "Trigger_Type" values.
enum weapon_trigger_type : int32_t { WEAPON_TRIGGER_SINGLE, WEAPON_TRIGGER_AUTOMATIC, WEAPON_TRIGGER_CHARGE };
constexpr int WEAPON_TRIGGER_TYPE_COUNT = 3;

// The name lists, in value order.
extern const char* const WEAPON_FLAG_NAMES[WEAPON_FLAG_COUNT];
extern const char* const WEAPON_PROJECTILE_FLAG_NAMES[WEAPON_PROJECTILE_FLAG_COUNT];
extern const char* const WEAPON_CLASS_NAMES[WEAPON_CLASS_COUNT];
extern const char* const WEAPON_TRIGGER_TYPE_NAMES[WEAPON_TRIGGER_TYPE_COUNT];
// The value of a name (any case); -1 for an unknown or null name.
int32_t weapon_class_from_name(const char* name);

// Damage per hit at a distance (vehicle -1 in the table: the NPC damage; player vehicle -1: the
// player damage).
struct weapon_damage {
  float threshold = 0.0f;  // metres
  float npc = 0.0f;
  float player = 0.0f;
  float vehicle = 0.0f;
  float player_vehicle = 0.0f;

  bool operator==(const weapon_damage&) const = default;
};

// One row. The base part holds the row's index, its class and its ammunition type, as the
// world's inventory reads them. A row's ammunition type defaults to "bullet" (the record alone
// has none).
struct weapon_info : weapon_info_record {
  weapon_info() { ammo_type = AMMO_BULLET; }

  const char* name = nullptr;
  uint32_t name_checksum = 0;  // checksum_stri of the name (seed 0)
  int32_t unique_id = WEAPON_ID_NONE;
  uint32_t flags = 0;  // WEAPON_* bits (24 bits stored)
  bool dummy = false;
  const item_info* item = nullptr;
  const inventory_item_info* inventory_item = nullptr;
  int32_t default_team = -1;
  const char* icon_name = nullptr;
  const char* small_icon_name = nullptr;
  const char* reticule_name = nullptr;
  const char* fine_aim_reticule = nullptr;
  const char* kill_phrase = nullptr;
  int32_t anim_group = -1;
  // Effect rows (-1 none).
  int32_t muzzle_flash_effect = -1;
  int32_t muzzle_smoke_effect = -1;
  int32_t special_hit_effect = -1;
  int32_t special_effect = -1;
  int32_t secondary_special_effect = -1;
  int32_t overheated_effect = -1;
  int32_t tracer_effect = -1;
  const camera_shake* fire_camera_shake = nullptr;
  const camera_shake* secondary_camera_shake = nullptr;
  const camera_shake* player_hit_camera_shake = nullptr;
  char attachment_prop[WEAPON_ATTACHMENT_PROP_SIZE] = {};  // empty: none
  // Foley ids (-1 none).
  int32_t fire_sound = -1;
  int32_t secondary_sound = -1;
  int32_t upgrade_sound = -1;
  int32_t reload_sound = -1;
  int32_t reload_sound_delay = 0;  // milliseconds
  int32_t no_ammo_sound = -1;
  int32_t special_sound = -1;
  int32_t flyby_sound = -1;
  int32_t npc_fire_sound_count = 0;
  int32_t npc_fire_sounds[WEAPON_NPC_FIRE_SOUNDS_MAX] = {};
  float range = 0.0f;  // metres
  float red_range = 0.0f;
  float max_engagement_distance = 0.0f;
  float min_engagement_distance = 0.0f;
  float ai_penetrating_distance = 0.0f;
  const firing_pattern* npc_firing_pattern = nullptr;  // "Other" when not named
  const aim_drift_profile* npc_aim_drift = nullptr;    // "Default" when not named
  int32_t trigger_type = WEAPON_TRIGGER_SINGLE;
  int16_t magazine_size = 0;
  int16_t magazines = 0;
  int16_t max_rounds = 0;
  int16_t max_rounds_upgrade = 0;
  int16_t ammo_box_restock = 0;
  int16_t to_spread_min = 0;
  int16_t to_spread_max = 0;
  uint8_t melee_group = 0;
  uint8_t bullet_group = 0;
  uint8_t tracer_frequency = 0;
  uint8_t shots_per_round = 1;
  float sound_radius = 0.0f;
  float npc_refire_delay = 0.0f;  // seconds
  float refire_delay = 0.0f;      // seconds
  float prefire_delay = 0.0f;     // seconds
  int32_t reload_delay = 0;       // milliseconds
  weapon_damage near_damage;
  weapon_damage far_damage;
  const explosion_info* explosion = nullptr;
  const explosion_info* ai_explosion = nullptr;
  float fire_cone = 1.0f;             // cosine of half the cone angle
  float even_spread_accuracy = 1.0f;  // cosine of half the angle
  float spread_max = 0.0f;            // radians
  float spread_min = 0.0f;
  float spread_fine_aim_max = 0.0f;
  float spread_fine_aim_min = 0.0f;
  float npc_spread_max = 0.0f;
  float npc_spread_min = 0.0f;
  float spread_multiplier_run = 1.0f;
  float ragdoll_force_shoot = 0.0f;
  float ragdoll_chance = 0.0f;
  float recoil_kick = 0.0f;
  float recoil_impulse = 0.0f;  // the table's value times 1000
  int32_t reload_time = 0;
  float overheat_cool_down_time = 0.0f;
  float overheat_per_shot = 0.0f;
  float dropped_ammo_scale = 1.0f;
  float bullet_hole_scale = 1.0f;
  float headshot_multiplier = 4.0f;
  float zoom = 0.625f;  // the reciprocal of the magnification
  float autoaim_override = 0.0f;
  float npc_autoaim = 0.0f;
  float aim_assist = 0.0f;
  float player_move_speed = 1.0f;
  float npc_move_speed = 1.0f;
  float alert_level_multiplier = 1.0f;
  // "Projectile_Info" (launched and thrown weapons).
  const item_info* projectile_model = nullptr;
  float start_speed = 0.0f;
  float max_speed = 0.0f;
  float acceleration = 0.0f;
  int16_t fuse_time = 0;  // milliseconds
  float fuse_distance = 50.0f;
  float gravity = -9.8f;
  int32_t projectile_sound = -1;
  int32_t attached_effects[WEAPON_ATTACHED_EFFECTS] = {-1, -1, -1, -1};
  uint32_t projectile_flags = 0;  // WEAPON_PROJECTILE_* bits
  float inaccurate_flight = 0.0f;
  float time_until_propelled = 0.0f;
  float time_until_prop_expire = 1500.0f;
  float time_until_drop = 2000.0f;
  int32_t damage_effect = -1;
  const camera_shake* projectile_hit_camera_shake = nullptr;
  int32_t melee_moves[WEAPON_MELEE_MOVES] = {-1, -1, -1, -1, -1, -1};

  bool operator==(const weapon_info&) const = default;
};

// Which records a read takes and how: the fresh pass makes rows of the normal records; an
// override pass reads the records of the "MP Overrides" state chosen over the rows of their names.
struct weapon_load_pass {
  int package = -1;  // -1 the base table
  bool mp_overrides = false;
  bool override_rows = false;
};

// An inventory item's back link to the first row that uses it.
struct weapon_inventory_link {
  const inventory_item_info* item = nullptr;
  const weapon_info* weapon = nullptr;
};

struct weapon_table {
  weapon_info rows[WEAPON_INFO_MAX];
  int count = 0;
  int capacity = 0;  // 0 until the base table is read
  weapon_inventory_link links[WEAPON_INFO_MAX];
  int link_count = 0;
  char base_text[WEAPON_TABLE_TEXT_BYTES];
  char package_text[WEAPON_TABLE_TEXT_BYTES];
  string_pool base_strings;
  string_pool package_strings;
  // The table check reads without the item table: projectile models name a scratch row.
  bool checking = false;
};

// Empties the table (no rows, no room made, no links).
void weapon_table_clear(weapon_table& table);
// Reads the "Weapon" records of a parsed table as `pass` says. The fresh base read makes room for
// its records and 16 more and sorts its rows by unique id; a package's rows follow in file order
// up to the room, those past it refused with a message naming them. A record missing a required
// element, or whose projectile model names no item row, is noted and left out; the others load.
// False when the base read has no room for its records.
bool weapon_table_read(weapon_table& table, const xml_node* parsed, const weapon_load_pass& pass,
                       table_problems& problems);
// The first row (in table order) whose name has the same checksum as `name`.
const weapon_info* weapon_table_find(const weapon_table& table, const char* name);
// Sets each inventory item's back link from the rows at `first` and after; a second row naming
// a linked item (other than "generic_inventory_item") is a data error noted with its message.
void weapon_table_link_inventory_items(weapon_table& table, int first, table_problems& problems);

// What the weapon table asks of the subsystems above it; every entry has a default.
struct weapon_table_hooks {
  // An effect row by name, -1 for none. Default: none.
  int (*effect_find)(const char* name);
  // A material effect row by name, -1 for none.
  int (*material_effect_find)(const char* name);
  // A melee move index by name, -1 for none.
  int (*melee_move_find)(const char* name);
  // An explosion's maximum damage to vehicles.
  float (*explosion_vehicle_damage_max)(const explosion_info* info);
};
weapon_table_hooks& weapon_table_hooks_get();
void weapon_table_hooks_reset();

// ---- the program's table ----
// Start-up: the firing patterns (once), then the base table afresh with its aim drift profiles,
// then the table-wide rows. False when a table is damaged or its rows cannot be made.
bool weapon_table_init();
// Reads "weapons.xtbl" (`package` -1) or "dlc%02d_weapons.xtbl". The normal pass first loads the
// aim drift profiles of the same package; an "MP Overrides" pass that is not an override pass
// does nothing. The multiplayer table load passes (-1, true, true); its unload (-1, false, true)
// puts the normal values back.
bool weapon_info_load(int package, bool mp_overrides, bool override_rows);
const weapon_table& weapon_table_main();
void weapon_table_main_clear();

// Lookups of the program's table.
const weapon_info* weapon_info_find(const char* name);
int weapon_info_index_by_name(const char* name);
int weapon_info_index_by_checksum(uint32_t checksum);
const weapon_info* weapon_info_find_by_checksum(uint32_t checksum);
// The index of the row whose pooled name is `name` (the same pointer); -1 for any other text.
int weapon_info_index_by_pooled_name(const char* name);
// Index of a row of the table; -1 for null or a record that is not a row.
int weapon_info_index(const weapon_info* info);
const weapon_info* weapon_info_get(int index);
// Whether row `index` is the gauss rifle's bullet row ("gauss_rifle", any case, of the bullet
// class): while many explosions wait, its explosions play only their first effect.
bool weapon_info_is_gauss_bullet(int index);
// First row with that unique id; null for 255 or no match.
const weapon_info* weapon_info_find_by_id(int id);
const weapon_info* weapon_info_find_by_inventory_item(const inventory_item_info* item);
// The row the inventory item's back link names; null when none.
const weapon_info* weapon_info_inventory_owner(const inventory_item_info* item);
int weapon_info_count();
// A grinder: whether the local player has the grinder's upgrade; any other class: whether its
// explosion harms vehicles.
bool weapon_info_can_damage_structures(const weapon_info* info);

// The table-wide rows found at start-up: the effect "wep_nanorifle_chunk_a" and the material
// effects "reconstructor_shards" and "weapon_sheen" (-1 none).
int weapon_nanorifle_chunk_effect();
int weapon_reconstructor_shards_effect();
int weapon_sheen_effect();

// Registers the table check of the weapon table (weapons' registry).
bool weapon_table_check_register();
