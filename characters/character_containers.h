#pragma once
// Character containers and heads. The meshes, textures, morphs and materials of a character type
// stream in as one container named after the character (or after the container it shares with
// others): this module lists each container's files when the character tables load, sets up the
// character's rig instance, bone indices, props and head slots when the container has loaded and
// takes them down when it unloads, and keeps the head records of the character table with the 18
// head slots from which every human takes its head.

#include <cstddef>
#include <cstdint>

#include "app/stream2_file.h"
#include "base/hash_table.h"

class human;
class mempool_base;
struct character_info;
struct character_mesh;
struct item_info;
struct material_file;
struct rig_instance;
struct anim_rig;
struct stream2_container;
struct xml_node;

constexpr int CHARACTER_PROP_ITEM_CAPACITY = 500;
constexpr int HEAD_SLOT_COUNT = 18;
constexpr size_t HEAD_STRING_POOL_SIZE = 2048;
constexpr int CHARACTER_CONTAINER_COLLECT_MAX = 25;
constexpr int CHARACTER_CONTAINER_FILES_MAX = 96;
constexpr int HUMAN_STREAM_CATEGORY = 20;
constexpr int PLAYER_STREAM_CATEGORY = 21;
constexpr const char* ITEMS_3D_TABLE_FILE = "items_3d.xtbl";

// Stream types of a character container's files.
constexpr int CONTAINER_TEXTURE_TYPE = 1;
constexpr int CONTAINER_STATIC_MESH_TYPE = 5;
constexpr int CONTAINER_CHARACTER_MESH_TYPE = 6;
constexpr int CONTAINER_MATERIAL_TYPE = 8;
constexpr int CONTAINER_MORPH_TYPE = 15;

// ---- character prop items ----
// What a container build reads of a "Character prop" or "Character prop mesh only" item.
struct item_container_info {
  const char* static_mesh = nullptr;     // ".csmesh_pc", null for none
  const char* character_mesh = nullptr;  // ".ccmesh_pc", null for none
  uint8_t character_prop = 0;            // 1: "Character prop" (its textures are listed too)
};
using character_prop_item_table = str_data_hash_table_cached<item_container_info*, CHARACTER_PROP_ITEM_CAPACITY>;

// Enters the prop items of a parsed "items_3d.xtbl" (records and names from `pool`); a name
// already entered keeps its first record. False with a reason when the pool has no room; a full
// table or a name of 64 characters or more leaves the item out with a debug line.
bool character_prop_items_read(const xml_node* parsed, mempool_base* pool, character_prop_item_table* table);
// The item's record, null for none (or a null table or name).
const item_container_info* character_prop_item_find(const character_prop_item_table* table, const char* name);

// ---- container builds ----
struct character_container_file {
  char name[STREAM2_NAME_SIZE] = {};
  uint8_t stream_type = 0;
};
// The container of one "Character": its name (the "shared_container" text, else the character's
// name), its category and its files in listing order.
struct character_container_plan {
  char name[STREAM2_NAME_SIZE] = {};
  int category = HUMAN_STREAM_CATEGORY;
  int file_count = 0;
  character_container_file files[CHARACTER_CONTAINER_FILES_MAX];
};
using container_file_exists_fn = bool (*)(const char* name);
// Lists the files of a "Character" element (`exists` answers for the files listed only when they
// exist). False with a reason when the element has no name or model, a name does not fit or the
// list is full.
bool character_container_plan_build(const xml_node* character, const character_prop_item_table* items,
                                    container_file_exists_fn exists, character_container_plan* out);

// Builds and queues the containers of every character of "character.xtbl" (package -1) or of the
// package's variant, in the package set "character_containers" or "dlc_character_containers". The
// item records come from `pool` (the static memory pool when null), which goes back to its mark
// when the build ends. A package load gathers up to 25 containers in a collection. False only when
// the pool is missing; containers that cannot be built are written as warnings.
bool character_containers_build(int package, mempool_base* pool = nullptr);
// The containers the builds queued, each holding one reference until released.
int character_containers_held();
stream2_container* character_container_held(int index);
// Gives back every held reference (shut-down and tests).
void character_containers_release();
// The containers the last package build gathered.
int character_containers_collected();

// The load and unload callbacks of the streaming categories "Human" (20) and "Player" (21).
void character_container_loaded(stream2_container* container);
void character_container_unloaded(stream2_container* container);
// Installs them on both categories.
bool character_container_callbacks_install();

// ---- heads ----
struct head_info {
  const char* name = nullptr;      // interned in "Human hap strings"
  const char* lod_name = nullptr;  // the "Lod_Head" text, or "None"
  const item_info* base_item = nullptr;
  const item_info* pending_item = nullptr;  // the base item while its rig instance was not found
  rig_instance* rig_record = nullptr;
  const character_mesh* lod_mesh = nullptr;
  const anim_rig* rig = nullptr;
  stream2_container* container = nullptr;  // the character's container
  int32_t head_morph = -1;
  int32_t base_morph = -1;
};

struct head_slot {
  uint8_t in_use = 0;
  uint8_t flag = 0;
  head_info* head = nullptr;
  stream2_container* container = nullptr;
  rig_instance* rig_record = nullptr;
  const material_file* material = nullptr;
};

// Attaches the string pool "Human hap strings" on the first call; empties it, forgets every head
// and frees every head slot.
void heads_reset();
// A head record for a "Head" element; null with a reason when all 140 are used or its texts do
// not fit the string pool.
head_info* head_info_parse(const xml_node* head, const char* character);
int head_info_count();
const head_slot* head_slot_at(int index);
// A head slot for a new human of the character: one of its heads drawn at random, and the first
// slot in use holding it; -1 without heads or when the drawn head has no slot.
int character_pick_head_slot(const character_info* info);
int human_pick_head_slot(const human* h);
