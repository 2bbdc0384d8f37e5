#pragma once
// The character table ("character.xtbl" and each package's "dlcNN_character.xtbl"): one
// `character_info` per character type (model, rig, animation set, hit points, speed, team, voice
// personas, inventory, heads, props, cash, flags), the origin districts, the look-ups by name and
// checksum and the choice of a voice persona for a new human. Records live for the whole run; a
// human keeps a pointer to its type's record.

#include <cstddef>
#include <cstdint>

class mempool_base;
struct footstep_set;
struct head_info;
struct inventory_item_info;
struct item_info;
struct stream2_container;
struct xml_node;
struct voice_persona;

constexpr int CHARACTER_INFO_MAX = 165;
constexpr size_t CHARACTER_STRING_POOL_SIZE = 6200;
constexpr int CHARACTER_PERSONAS_MAX = 64;
constexpr int CHARACTER_INVENTORY_MAX = 15;
constexpr int CHARACTER_HEADS_MAX = 4;
constexpr int ORIGIN_DISTRICTS_MAX = 16;
constexpr int HEAD_INFO_MAX = 140;
constexpr const char* CHARACTER_TABLE_FILE = "character.xtbl";

// The bones a character keeps the rig's index of, in this order.
enum character_bone {
  CHARACTER_BONE_SPINE,
  CHARACTER_BONE_SPINE1,
  CHARACTER_BONE_PELVIS,
  CHARACTER_BONE_HEAD,
  CHARACTER_BONE_NECK,
  CHARACTER_BONE_L_EYE,
  CHARACTER_BONE_R_EYE,
  CHARACTER_BONE_L_CALF,
  CHARACTER_BONE_R_CALF,
  CHARACTER_BONE_CAMERA,
  CHARACTER_BONE_COUNT
};

// flags
constexpr uint8_t CHARACTER_FEMALE = 0x01;
constexpr uint8_t CHARACTER_CASH_IS_COIN = 0x02;
constexpr uint8_t CHARACTER_PRELOAD = 0x04;
constexpr uint8_t CHARACTER_OFFICER = 0x08;
constexpr uint8_t CHARACTER_UNARMED = 0x10;
constexpr uint8_t CHARACTER_VIP = 0x20;
constexpr uint8_t CHARACTER_USE_TECH_LEVEL = 0x40;
constexpr uint8_t CHARACTER_CAN_SCOPE = 0x80;
// flags 2
constexpr uint8_t CHARACTER2_ELITE_DODGE = 0x01;
constexpr uint8_t CHARACTER2_RIOT_SHIELD = 0x02;
constexpr uint8_t CHARACTER2_BODY_ARMOR = 0x04;
constexpr uint8_t CHARACTER2_NONFLAMMABLE = 0x08;
constexpr uint8_t CHARACTER2_NO_ATTACHING_PROJECTILES = 0x10;
constexpr uint8_t CHARACTER2_VARUZAD = 0x20;
constexpr uint8_t CHARACTER2_ZV_COMMANDER = 0x40;
constexpr uint8_t CHARACTER2_RIZOZAD = 0x80;
// flags 3
constexpr uint8_t CHARACTER3_ZOR = 0x01;
constexpr uint8_t CHARACTER3_ZODAD = 0x02;
// The "Zodad" definition idles with the "sam" stand and fidgets.
constexpr uint8_t CHARACTER3_SAM_IDLE = CHARACTER3_ZODAD;

struct character_inventory_entry {
  const inventory_item_info* item = nullptr;
  int32_t count = 0;
  int32_t slot = -1;  // -1: any
};

// An item of a prop; a sub-item has no sub-items of its own.
struct character_prop_item {
  const item_info* item = nullptr;  // the 3-D item row of "Name", null when the table has none
  const char* item_prop = nullptr;
  const char* character_prop = nullptr;
  int32_t attachment_point = -1;  // filled when the container loads
  float chance = 0.0f;
  int32_t sub_item_count = 0;
  character_prop_item* sub_items = nullptr;
};

struct character_prop {
  const char* name = nullptr;
  float chance = 0.0f;
  int32_t trigger_type = -1;
  int32_t item_count = 0;
  character_prop_item* items = nullptr;
};

struct character_info {
  int32_t max_hit_points = 0;
  int32_t knock_down_hits = 0;
  float max_speed = 0.0f;
  const inventory_item_info* equip_item = nullptr;
  const inventory_item_info* last_equip_item = nullptr;
  const char* name = nullptr;
  uint32_t name_checksum = 0;
  const char* model = nullptr;  // "" for "walker"
  const char* anim_set = nullptr;
  uint32_t anim_set_checksum = 0;
  const char* rig = nullptr;
  stream2_container* container = nullptr;  // the container of its meshes, or none
  int32_t spawn_resource_index = -1;
  float height = 0.0f;
  float variation = 0.0f;
  int32_t team = -1;
  int16_t hurt_threshold = 80;
  int32_t origin_district = -1;
  float aim_error_scale = 1.0f;
  const footstep_set* footsteps = nullptr;  // the "FootstepsControl" set, or none
  int32_t head_count = 0;
  head_info* heads[CHARACTER_HEADS_MAX] = {};
  voice_persona** personas = nullptr;
  int32_t persona_capacity = 0;
  int32_t persona_count = 0;
  character_inventory_entry inventory[CHARACTER_INVENTORY_MAX] = {};
  int32_t inventory_count = 0;
  int32_t prop_count = 0;
  character_prop* props = nullptr;
  int32_t bones[CHARACTER_BONE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t cash_min = 0;  // or the coin amount
  int32_t cash_max = 0;
  int32_t light_effect = -1;
  const char* light_tags[2] = {};
  uint8_t flags = 0;
  uint8_t flags2 = 0;
  uint8_t flags3 = 0;
};

// Loads the base table (package -1) or a package's; the string pool, persona and prop arrays come
// from `pool`. False, with the reason, when the file is missing or damaged (a package without its
// own table loads nothing and answers true) or the string pool cannot be had.
bool character_tables_load(int package, mempool_base* pool);
// Reads a parsed table as `character_tables_load` does (the table check and the fuzz harness); a
// refused entry is written as a debug line and counted in `refused` (may be null).
bool character_table_read(const xml_node* parsed, const char* label, mempool_base* pool, bool base_load,
                          int* refused = nullptr);
// Empties the table, its string pool and the origin districts, and lets the string pool go.
void character_tables_clear();
// "Head" elements left out (a record holds four) since the last clear; each is written as a warning.
int character_heads_skipped();

int character_info_count();
const character_info* character_info_at(int index);
// The same record for the containers, which fill its bone indices and prop attachment points.
character_info* character_info_edit(int index);
const character_info* character_info_find(const char* name);
int character_info_index(const char* name);
const character_info* character_info_find_by_crc(uint32_t checksum);

int origin_district_find(const char* name);
int origin_district_register(const char* name);
int origin_district_count();
const char* origin_district_name(int index);

// A voice persona for a new human of the character: only personas with each requested flag bit
// (0x80, 0x100, 0x200, 0x400), or all of them when none has them; null without personas.
voice_persona* character_pick_persona(const character_info* info, bool need_80, bool need_100, bool need_200,
                                      bool need_400);
voice_persona* persona_list_pick(voice_persona* const* list, int count);

// Registers the table check of the character table (characters' registry).
bool character_table_check_register();
