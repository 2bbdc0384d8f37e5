#pragma once
// Territories and their districts from "territories.xtbl" (and a content package's
// "dlc%02d_territories.xtbl"): two fixed name tables of territory records (255 slots for the game,
// 20 for a package), each territory with a ring of district records in file order, the zone words
// of its streaming masks, and the look-ups by name, by index and by zone.

#include <cstddef>
#include <cstdint>

#include "base/hash_table.h"

class mempool_base;
class string_pool;
struct table_problems;
struct xml_node;

constexpr int TERRITORY_SLOTS = 255;
constexpr int TERRITORY_PACKAGE_SLOTS = 20;
constexpr size_t TERRITORY_NAME_SIZE = 64;  // the table's copy: 63 characters
constexpr int DISTRICT_GRID_ITEMS_MAX = 21;
constexpr int DISTRICT_AMBIENT_INFO_SIZE = 48;
constexpr int DISTRICT_LOAD_IMAGES_MAX = 5;

// District flags ("District_Flags" names in bit order).
constexpr uint8_t DISTRICT_ALLOW_AMBIENT_COUGH = 0x01;
constexpr uint8_t DISTRICT_ALLOW_AMB_VIZ_CIVILIAN_DUMP = 0x02;
constexpr uint8_t DISTRICT_PLAY_CAPSTONE_UNLOCKED_LINES = 0x04;
constexpr uint8_t DISTRICT_DISABLE_MORALE_CHANGE = 0x08;
constexpr uint8_t DISTRICT_DISABLE_CONTROL_CHANGE = 0x10;
// Grid item bits above the zone word.
constexpr uint32_t GRID_ITEM_PLAY_VURUREDO_HOWL = 1u << 16;
constexpr uint32_t GRID_ITEM_VURUREDO_ZONE = 1u << 17;

struct district_info {
  const char* name = nullptr;               // "District Name Pool"
  const char* liberated_radio = nullptr;    // "District Radio Lines"; null when absent
  uint32_t display_name_id = 0;             // name_crc of "Display_name" ("TERR_VUVAVI" when none)
  uint32_t display_name_id_no_article = 0;  // name_crc of "<display name>_NO_AR"
  float control = 0.0f;
  float control_max = 0.0f;
  float morale = 0.0f;
  float morale_max = 1000.0f;
  float liberated_tech = 0.0f;
  int32_t liberated_vururedo = 0;
  int32_t liberated_viz = 0;
  int32_t min_progression_viz = 0;
  uint8_t state = 0;
  uint8_t flags = 0;
  uint8_t grid_color[4] = {0x77, 0x77, 0x77, 0x3f};
  uint8_t tint_color[4] = {0xff, 0xff, 0xff, 0xff};
  int32_t disc_layer = 0;
  uint8_t district_index = 0;
  const char* thumbnail = nullptr;  // "District Thumbnail Name Pool", "ui_thumb_vuvavi" when absent
  const char* load_images[DISTRICT_LOAD_IMAGES_MAX] = {};
  // The name of the district's ambient spawn info record ("" when none; longer names are cut).
  char ambient_spawn_info[DISTRICT_AMBIENT_INFO_SIZE] = {};
  uint8_t load_image_count = 0;
  uint32_t grid_items[DISTRICT_GRID_ITEMS_MAX] = {};  // zone word in bits 0..15, grid flags above
  int grid_item_count = 0;
  district_info* next = nullptr;
  district_info* previous = nullptr;
};

struct territory_info {
  const char* name;  // the table's own copy
  float tech_level;
  float tech_level_max;
  uint8_t territory_index;
  district_info* districts;  // ring head, null when none
  uint16_t* vertical_mask;
  int32_t vertical_mask_count;
  uint16_t* horizontal_mask;
  int32_t horizontal_mask_count;
};

template <uint32_t N>
using territory_name_table = data_hash_table<string_key_policy<TERRITORY_NAME_SIZE>, territory_info, N>;

// Where a load puts what it reads: districts and masks in `records`, texts in the three pools.
struct territory_storage {
  mempool_base* records;
  string_pool* names;
  string_pool* thumbnails;
  string_pool* radio_lines;
};

// The zone word of a "Zone" text of four digits, column then row ("0708" gives 0x7800); a text
// that is not a number, or names a column or row above 15, is noted and its bits are kept as the
// formula leaves them.
uint16_t territory_zone_word(const char* text, const xml_node* node, table_problems& problems);

// Reads every "Territory" of a parsed table into `table` (255 or 20 slots). A territory that does
// not fit the table, or a district that does not fit the storage, is noted and left out.
bool territories_read(territory_name_table<TERRITORY_SLOTS>& table, const xml_node* parsed,
                      const territory_storage& storage, table_problems& problems);
bool territories_read(territory_name_table<TERRITORY_PACKAGE_SLOTS>& table, const xml_node* parsed,
                      const territory_storage& storage, table_problems& problems);

// The program's tables. With package -1 loads the main table (once; from `text` when given,
// else "territories.xtbl"), after emptying the three district pools; with a package (after the
// main table) marks the pools and reads "dlc%02d_territories.xtbl" (or `text`) into the package
// table, a missing file giving true. False when the table cannot be opened or read.
bool territories_load(int package, const char* text = nullptr);
// Returns the pools to their marks and empties the package table.
void territories_unload_dlc();
// Empties both tables and the pools (a new game data set, and tests).
void territories_reset();

const territory_info* territory_from_name(const char* name);
// Iteration in bucket order: the first occupied bucket upward, along each bucket's chain.
const territory_info* territory_first();
const territory_info* territory_next(const territory_info* territory);
const territory_info* territory_dlc_first();
const territory_info* territory_dlc_next(const territory_info* territory);
// With both indexes non-zero, the first district with that index in a territory with that
// index, main territories first; else null.
const district_info* district_find(int territory_index, int district_index);
// The first district of the territory with a grid item on the zone word; null when none.
const district_info* territory_district_at_zone(const territory_info* territory, uint16_t zone_word);

// Registers the table check of the territory table (world's registry).
bool territories_check_register();
