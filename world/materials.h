#pragma once
// Destruction materials: "zvk_effect_materials.xtbl" (how a surface looks and which effects its
// events play), "zvk_materials.xtbl" (link strength, density, brittleness, restitution, friction,
// flags and the effect material of each physical material), "zvk_melee_groups.xtbl" and
// "zvk_bullet_groups.xtbl" (the effect and bullet hole a weapon group makes on a material). Read
// once at start-up into one pool; every look-up answers a record, falling back to the default
// material or effect material.

#include <cstddef>
#include <cstdint>

#include "base/mempool.h"
#include "base/vector.h"

class object;
struct table_problems;
struct xml_node;

constexpr uint8_t MATERIAL_NONE = 255;  // no material, effect material, row or group
constexpr size_t MATERIAL_NAME_SIZE = 32;
constexpr size_t MATERIAL_SUFFIX_SIZE = 3;
// The "Effect candidate event pool": 51,200 bytes held the 32-bit records; ours hold 8-byte
// pointers and virtual tables, so the pool is twice that.
constexpr size_t MATERIALS_POOL_SIZE = 2 * 51200;

// Material flags ("Flags" names in bit order).
constexpr uint32_t MATERIAL_SHATTER = 0x1;
constexpr uint32_t MATERIAL_NO_MATERIAL_PICKUP = 0x2;
constexpr uint32_t MATERIAL_INDESTRUCTIBLE = 0x4;
constexpr uint32_t MATERIAL_BULLET_DAMAGE = 0x8;
constexpr uint32_t MATERIAL_MELEE_DAMAGE = 0x10;
constexpr uint32_t MATERIAL_STRUCTURAL = 0x20;
constexpr uint32_t MATERIAL_FLAMMABLE = 0x40;
constexpr uint32_t MATERIAL_TRANSPARENT = 0x80;
constexpr uint32_t MATERIAL_ELECTRIFIABLE = 0x100;
constexpr uint32_t MATERIAL_CRUSHABLE = 0x200;
constexpr uint32_t MATERIAL_ALLOW_JITTER = 0x400;
constexpr uint32_t MATERIAL_ALLOW_REGROW = 0x800;

enum impact_type : int { IMPACT_SOLID, IMPACT_SHEET, IMPACT_POLE, IMPACT_FENCE, IMPACT_CATWALK, IMPACT_TYPE_COUNT };
enum impact_size : int { IMPACT_SMALL, IMPACT_MEDIUM, IMPACT_LARGE, IMPACT_SIZE_COUNT };

enum effect_event : int {
  EFFECT_EVENT_EXPLODE,
  EFFECT_EVENT_LOAD_BALANCE,
  EFFECT_EVENT_STRESS,
  EFFECT_EVENT_DETACH,
  EFFECT_EVENT_GROAN,
  EFFECT_EVENT_SHATTER,
  EFFECT_EVENT_COLLAPSE,
  EFFECT_EVENT_MELEE,
  EFFECT_EVENT_BULLET,
  EFFECT_EVENT_IMPACT,
  EFFECT_EVENT_SHIFT,
  EFFECT_EVENT_ROLL,
  EFFECT_EVENT_SLIDE,
  EFFECT_EVENT_COUNT
};

enum event_candidate_kind : int { CANDIDATE_SINGLE, CANDIDATE_PAIR, CANDIDATE_MELEE, CANDIDATE_BULLET };

// The value of an event for an impact type and size: an effect row (for "explode" rows read as
// explosion names, the index of the explosion definition), -1 for none. Row, melee group and
// bullet group are bytes where 255 means none.
class base_event_candidate {
 public:
  virtual ~base_event_candidate() = default;
  virtual int32_t get(int type, int size, uint8_t row, uint8_t melee_group, uint8_t bullet_group) const = 0;
  virtual void set(int32_t value, int type, int size, uint8_t row, uint8_t melee_group, uint8_t bullet_group) = 0;

  float thresholds[IMPACT_SIZE_COUNT] = {};  // small, medium, large ("event_size")
};

constexpr int CANDIDATE_VALUES = int{IMPACT_TYPE_COUNT} * int{IMPACT_SIZE_COUNT};

// One value per type and size.
class single_event_candidate : public base_event_candidate {
 public:
  single_event_candidate();
  int32_t get(int type, int size, uint8_t row, uint8_t melee_group, uint8_t bullet_group) const override;
  void set(int32_t value, int type, int size, uint8_t row, uint8_t melee_group, uint8_t bullet_group) override;

 protected:
  int32_t values_[CANDIDATE_VALUES];
};

// The base values and, per other effect material (the row), a table made on its first value.
class pair_event_candidate : public single_event_candidate {
 public:
  // `rows` null pointers for `row_count` effect materials; rows come from `pool`.
  pair_event_candidate(int32_t** rows, int row_count, mempool_base* pool);
  int32_t get(int type, int size, uint8_t row, uint8_t melee_group, uint8_t bullet_group) const override;
  void set(int32_t value, int type, int size, uint8_t row, uint8_t melee_group, uint8_t bullet_group) override;
  bool has_row(uint8_t row) const { return row < row_count_ && rows_[row]; }

 private:
  int32_t** rows_;
  int row_count_;
  mempool_base* pool_;
};

// Five values (one per type) per weapon group; the size and the row are ignored.
class group_event_candidate : public base_event_candidate {
 public:
  // `values` holds 5 x `group_count` entries, all set to -1 here.
  group_event_candidate(int32_t* values, int group_count, bool bullet);
  int32_t get(int type, int size, uint8_t row, uint8_t melee_group, uint8_t bullet_group) const override;
  void set(int32_t value, int type, int size, uint8_t row, uint8_t melee_group, uint8_t bullet_group) override;
  int group_count() const { return group_count_; }

 protected:
  int32_t* values_;
  int group_count_;
  bool bullet_;
};

class melee_event_candidate : public group_event_candidate {
 public:
  melee_event_candidate(int32_t* values, int group_count) : group_event_candidate(values, group_count, false) {}
};

// Also one bullet-hole decal per bullet group (-1 none).
class bullet_event_candidate : public group_event_candidate {
 public:
  bullet_event_candidate(int32_t* values, int32_t* decals, int group_count);
  int32_t decal(uint8_t group) const { return group < group_count_ ? decals_[group] : -1; }
  // Sets the group's decal unless one was set before; false when nothing was set.
  bool set_decal(uint8_t group, int32_t decal);

 private:
  int32_t* decals_;
};

constexpr int EFFECT_GUSTS_MAX = 10;

struct effect_gust {
  int32_t effect = -1;
  float fade_in_time = 0.0f;
  float chance = 0.0f;
  uint8_t near = 0;
};

// A row of "zvk_effect_materials.xtbl".
struct effect_material {
  char name[MATERIAL_NAME_SIZE] = {};
  int32_t default_type = -1;
  float tint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t has_tint = 0;
  base_event_candidate* events[EFFECT_EVENT_COUNT] = {};
  int32_t blast_decal = -1;
  int32_t dust_trail = -1;
  int32_t fire_trail = -1;
  int32_t gust_count = 0;
  effect_gust gusts[EFFECT_GUSTS_MAX];
  uint8_t driving_tracks = 0;
  int32_t driving_front_effect = -1;
  int32_t driving_back_effect = -1;
};

// A row of "zvk_materials.xtbl"; its id is its index.
struct destruction_material {
  char name[MATERIAL_NAME_SIZE] = {};
  uint32_t name_crc = 0;
  char suffix[MATERIAL_SUFFIX_SIZE] = {};
  uint32_t suffix_crc = 0;
  const char* level_object_properties = "Default";
  float density = 0.0f;
  float brittleness = 1.0f;  // 1 / "Brittleness"
  float restitution = 0.05f;
  float friction = 1.0f;
  uint32_t link_strength = 0;  // "LinkStrength" x 1000
  const effect_material* effect = nullptr;
  uint32_t flags = 0;
};

// Everything the four tables load, in one pool.
struct materials_tables {
  mempool* pool = nullptr;
  effect_material* effect_materials = nullptr;
  int effect_material_count = 0;
  destruction_material* materials = nullptr;
  int material_count = 0;
  char (*melee_groups)[MATERIAL_NAME_SIZE] = nullptr;
  int melee_group_count = 0;
  char (*bullet_groups)[MATERIAL_NAME_SIZE] = nullptr;
  int bullet_group_count = 0;
  uint8_t default_material_id = MATERIAL_NONE;
  const destruction_material* default_material = nullptr;
  uint8_t default_effect_material_index = MATERIAL_NONE;
  const effect_material* default_effect_material = nullptr;
  uint8_t default_melee_group = MATERIAL_NONE;
  uint8_t default_bullet_group = MATERIAL_NONE;
  bool loaded = false;
};

// The program's tables (over the destruction-materials pool).
materials_tables& materials_main();

// Readers of one parsed table each, in the load order: effect materials, materials, then the
// default material and effect material (materials_defaults_settle), melee groups, bullet groups.
// The tables read so far stay; a table that does not fit the pool is not read (false). Field
// problems are noted and the reader goes on.
bool effect_materials_read(materials_tables& tables, const xml_node* table, table_problems& problems);
bool destruction_materials_read(materials_tables& tables, const xml_node* table, table_problems& problems);
// The material named "default" (else the first one, with a message) and its effect material
// (else the first effect material).
void materials_defaults_settle(materials_tables& tables);
bool melee_groups_read(materials_tables& tables, const xml_node* table, table_problems& problems);
bool bullet_groups_read(materials_tables& tables, const xml_node* table, table_problems& problems);

// Reads the four tables once (later calls do nothing); false when one is missing or refused (the
// ones before it stay).
bool materials_tables_load();
// Empties the program's tables and their pool; the next load reads the files again.
void materials_tables_reset();

// Look-ups of the program's tables. Unknown ids and names give the default material or effect
// material; without any material a built-in record stands in, so none answers null.
const destruction_material* material_from_id(uint8_t id);
uint8_t material_id_from_name(const char* name);
const destruction_material* material_from_key(uint32_t name_checksum);
// The id of the material with that name checksum; the default material's id when none has it.
uint8_t material_id_from_key(uint32_t name_checksum);
uint8_t effect_material_index(const char* name);                    // exact text compare
uint8_t effect_material_index_of(const effect_material* material);  // 255 for null or foreign
uint8_t material_effect_index(uint8_t material_id);
const effect_material* effect_material_from_index(uint8_t index);
// True when the effect material at `index` has that name (by checksum); false for 255 or beyond.
bool effect_material_name_is(uint8_t index, const char* name);
// The impact effect row of a bullet on material `material_index`: its effect material's bullet
// event for the group at the material's default type and small impacts, -1 when it has none. An
// unknown material takes material 0; false (with -1) when there is no material at all.
bool material_bullet_impact_effect(uint8_t material_index, uint8_t impact_group, int32_t* effect);
uint8_t impact_group_index(const char* name);  // melee group, exact compare
uint8_t bullet_group_index(const char* name);
// The group of exactly that name; -1 when none has it (no default).
int melee_group_find(const char* name);
int bullet_group_find(const char* name);
const char* melee_group_name(uint8_t group);  // null beyond the groups
int melee_group_count();
int bullet_group_count();

// 0..4 for "Solid", "Sheet", "Pole", "Fence", "Catwalk" (any case); -1 otherwise.
int impact_type_index(const char* name);
// Pole when 5 x the middle extent is below the largest, else Sheet when the smallest is below
// 0.1 x the middle one, else Solid.
int impact_type_from_extents(const vector3& box_max, const vector3& box_min);
// A building mover's piece gives -1; any other object, or piece -1, the type of the object's local
// box.
// missing: the cached impact type of a building mover's piece from its destroyable shape.
int mover_piece_impact_type(object* obj, int piece);

// The effect material's value for the event (bullet group 255); -1 when the event is above 12 or
// the material has no candidate for it. Index 255 or beyond uses the default effect material.
int32_t material_event_effect(uint8_t effect_material, int event, int type, int size, uint8_t row, uint8_t melee_group);
// 3 for events 0 and 1, 2 for 2 to 4, 1 for 5 to 12, 0 otherwise.
int effect_event_priority(int event);
// The first type with a small-size value (the preferred type when it has one); -1 when none.
int effect_candidate_best_type(const base_event_candidate* candidate, int preferred, uint8_t row);

// Registers the table checks of the four material tables (world's registry).
bool materials_checks_register();
