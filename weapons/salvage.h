#pragma once
// Salvage: the small pick-up items of three materials that explosions and collapsing buildings
// throw out. "salvage.xtbl" says for each material which item rows can appear and what one piece
// is worth; a spawned piece is an ordinary item that lies for three minutes unless picked up.

#include <cstdint>

#include "base/matrix.h"

class object;
class item;
struct item_info;
struct xml_node;

constexpr int SALVAGE_MATERIALS = 3;  // "metal", "ore", "chemical"
constexpr int SALVAGE_ENTRIES_MAX = 32;
constexpr uint32_t SALVAGE_ITEM_FLAGS = 0x6004;
constexpr uint32_t SALVAGE_COLLISION_FILTER = 0x90004;
constexpr int32_t SALVAGE_LIFETIME_MS = 180000;

struct salvage_material_record {
  int32_t first = -1;  // the material's first entry, -1 while it has none
  int32_t last = -1;
  int32_t value = 0;  // salvage units one piece is worth
};

struct salvage_entry {
  int32_t material = -1;
  const item_info* row = nullptr;  // null when the item table lacks the name
};

// The material index of "metal", "ore" or "chemical" (any case); -1 for anything else.
int salvage_material_index(const char* name);

// "salvage.xtbl", replacing what was loaded. False with a reason naming the file when it is
// missing; a material with an unknown name, one without "Item_list" and entries past the 32nd
// are refused with a message (the rest of the table is kept).
bool salvage_table_load();
// The same from a parsed table (`label` names the file in messages); false when a record was
// refused.
bool salvage_table_read(const xml_node* table, const char* label);
void salvage_table_reset();
const salvage_material_record* salvage_material_at(int material);
const salvage_entry* salvage_entry_at(int index);
int salvage_entry_count();

// A piece of the material (one of its entries, at random) at the place; null for material -1, a
// material without entries, an entry without an item row or a full item pool. The caller pushes
// the piece itself.
item* salvage_spawn_piece(int material, const vector3& position, const matrix33& orientation);
// Buildings throw out metal (material 0).
constexpr int SALVAGE_BUILDING_MATERIAL = 0;
// A piece thrown out of a breaking building from the piece object `at` (nothing for null): a
// piece of SALVAGE_BUILDING_MATERIAL at its place, pushed by `impulse` when it has a body.
void salvage_throw_building_piece(object* at, const vector3& impulse);

// Salvage removes its own pieces once their deletion timer runs out (once a frame), unless they
// were picked up or taken by other code.
void salvage_pieces_expire();
// Level release: the pieces went with the level.
void salvage_pieces_forget();

// Whether pieces may be spawned at all: not in a match, the party mode, under an activity that
// suppresses salvage, in the satellite camera (mode 12), while riding the vehicle rail or with
// the switch "Disable_salvage" set.
bool salvage_spawning_allowed();

// Registers the game switch "Disable_salvage" and the table check of the salvage table (weapons' registry).
bool salvage_register();
