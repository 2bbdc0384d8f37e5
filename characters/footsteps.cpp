/*
 * Turns the footstep table into sets that map a ground material, shape type and foot or jump
 * action to an effect index. footsteps_load opens the file and footsteps_read builds the sets in a
 * memory pool, then publishes them in one shared holder that the find and count functions read.
 * Each set keeps an array of per-material slot tables, made only for materials that have a
 * definition. The materials table must be loaded first, as names are resolved to its rows during
 * reading. Effect lookups try the material itself, then the default material.
 */
#include "characters/footsteps.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "characters/character_services.h"
#include "services/audio_services.h"
#include "world/materials.h"

namespace {

// The position is the shape type used in slot arithmetic, so reordering the names changes what a
// table entry selects. Entry 0 also serves for unknown names.
constexpr const char* SHAPE_TYPE_NAMES[FOOTSTEP_SHAPE_TYPES] = {"Solid", "Sheet", "Pole", "Fence", "Catwalk"};
// By foot x 2 + gait.
constexpr const char* STEP_EFFECT_NAMES[4] = {"LeftFootstepWalking", "LeftFootstepRunning", "RightFootstepWalking",
                                              "RightFootstepRunning"};
constexpr const char* JUMP_EFFECT_NAMES[2] = {"JumpDefault", "LandDefault"};

// Points into pool memory and does not own it; the pool must outlive the published sets.
struct footstep_tables {
  footstep_set* sets = nullptr;
  int count = 0;
};

footstep_tables& tables() {
  static footstep_tables instance;
  return instance;
}

// The row of the destruction material named `text` (by its name checksum), MATERIAL_NONE when no
// row has it.
int material_row(const char* text) {
  const materials_tables& m = materials_main();
  if (!text || !m.materials) return MATERIAL_NONE;
  const uint32_t checksum = name_crc(text, 0);
  // The second bound keeps a row number from ever equalling MATERIAL_NONE, which means no match.
  // With duplicate checksums the first row wins.
  for (int i = 0; i < m.material_count && i < MATERIAL_NONE; ++i)
    if (m.materials[i].name_crc == checksum) return i;
  return MATERIAL_NONE;
}

int32_t foley_of(const xml_node* element, const char* name) {
  const char* text = xtbl_get_text(element, name);
  if (!text || !text[0]) return -1;
  return audio_services_get().foley_find(text);
}

// The effect named by the child `name`, -1 when it is missing (with a message), has no text or
// names no effect.
int32_t read_effect(const xml_node* definition, const char* name, const char* set_name) {
  const xml_node* child = xtbl_get_required(definition, name);
  if (!child) {
    debug_printf("%s\n", thread_scratch_text());
    msg_set("Unrecognized effect version \"%s\" found \nparsing entry \"%s\" in footsteps.xtbl", name, set_name);
    debug_printf("%s\n", thread_scratch_text());
    return -1;
  }
  // An empty element is a silent way to say no effect, while a missing one is logged above.
  // Callers skip -1 in both cases.
  if (!child->text || !child->text[0]) return -1;
  return character_services_get().effect_find_index(child->text);
}

int32_t** pointer_array(mempool_base* pool, int count) {
  if (count <= 0) return nullptr;
  void* memory = pool->allocate(sizeof(int32_t*) * static_cast<size_t>(count), alignof(int32_t*));
  if (!memory) return nullptr;
  int32_t** array = static_cast<int32_t**>(memory);
  // Null marks a material without a slot table; store_effect and slot_value both depend on that.
  for (int i = 0; i < count; ++i) array[i] = nullptr;
  return array;
}

// Writes `value` for (shape type, `sub`) of the material's table, made on first use (all -1). The
// first value of a (material, sub) slot is the default of every shape type; later ones refine
// their own shape type.
void store_effect(int32_t** array, int material, int slots, int shape_type, int sub, int32_t value,
                  mempool_base* pool) {
  // A reference to the array entry, so assigning the new table below also records it in the set.
  int32_t*& table = array[material];
  if (!table) {
    void* memory = pool->allocate(sizeof(int32_t) * static_cast<size_t>(slots), alignof(int32_t));
    // The value is dropped and the entry stays null, so lookups treat the material as having no
    // table.
    if (!memory) return;
    table = static_cast<int32_t*>(memory);
    for (int i = 0; i < slots; ++i) table[i] = -1;
  }
  // Must come out as 4 for steps and 2 for jumps, the strides that footstep_step_effect and
  // footstep_jump_effect use.
  const int per_shape = slots / FOOTSTEP_SHAPE_TYPES;
  // Definition order matters. If effect 7 arrives first for Fence, left foot walking (sub 0),
  // slots 0, 4, 8, 12 and 16 all become 7; a later 9 for Pole then changes slot 8 alone. Since -1
  // means unset, callers never pass it as a value.
  if (table[shape_type * per_shape + sub] == -1) {
    for (int s = 0; s < FOOTSTEP_SHAPE_TYPES; ++s) table[s * per_shape + sub] = value;
  } else {
    table[shape_type * per_shape + sub] = value;
  }
}

void read_step_definitions(footstep_set* set, const xml_node* control, mempool_base* pool) {
  for (const xml_node* d = xml_find_child(control, "FootstepDefinition"); d;
       d = xml_find_next(control, d, "FootstepDefinition")) {
    const int material = material_row(xtbl_get_required_text(d, "FootstepMaterial"));
    // Guards the index into step_tables, which has material_count entries. A definition with an
    // unknown material is skipped without a message.
    if (material == MATERIAL_NONE || material >= set->material_count) continue;
    const int shape = footstep_shape_type(xtbl_get_required_text(d, "FootstepShapeType"));
    for (int foot = 0; foot < 2; ++foot) {
      for (int gait = 0; gait < 2; ++gait) {
        // Foot 0 is left and gait 0 is walking, so right foot running is 1 * 2 + 1 = 3, the same
        // number as the slot within the shape.
        const int32_t effect = read_effect(d, STEP_EFFECT_NAMES[foot * 2 + gait], set->name);
        if (effect != -1)
          store_effect(set->step_tables, material, FOOTSTEP_STEP_SLOTS, shape, foot * 2 + gait, effect, pool);
      }
    }
  }
}

void read_jump_definitions(footstep_set* set, const xml_node* control, mempool_base* pool) {
  for (const xml_node* d = xml_find_child(control, "JumpDefinition"); d;
       d = xml_find_next(control, d, "JumpDefinition")) {
    const int material = material_row(xtbl_get_required_text(d, "JumpMaterial"));
    if (material == MATERIAL_NONE || material >= set->material_count) continue;
    const int shape = footstep_shape_type(xtbl_get_required_text(d, "JumpShapeType"));
    // Kind 0 is the jump and 1 the landing, in the order of JUMP_EFFECT_NAMES.
    for (int kind = 0; kind < 2; ++kind) {
      const int32_t effect = read_effect(d, JUMP_EFFECT_NAMES[kind], set->name);
      if (effect != -1) store_effect(set->jump_tables, material, FOOTSTEP_JUMP_SLOTS, shape, kind, effect, pool);
    }
  }
}

// Fills one set; false (with the reason) for a set to leave out, or when the pool has no room for
// its material arrays (`*out_of_memory` then ends the whole load).
bool read_set(footstep_set* set, const xml_node* element, mempool_base* pool, bool* out_of_memory) {
  const char* name = xtbl_get_required_text(element, "Name");
  if (!name) return false;
  // Equality is refused too, because the terminator needs the last byte; a long name is rejected
  // instead of being cut into one that no search would find.
  if (strlen(name) >= FOOTSTEP_NAME_SIZE) {
    msg_set("The footstep set \"%s\": a name has at most %zu characters", name, FOOTSTEP_NAME_SIZE - 1);
    return false;
  }
  str_ncopy(set->name, name, sizeof set->name);
  set->walk_foley = foley_of(element, "Walk");
  set->run_foley = foley_of(element, "Run");
  set->jump_foley = foley_of(element, "Jump");
  set->land_foley = foley_of(element, "Land");
  const materials_tables& m = materials_main();
  // Capped so that each usable row stays below MATERIAL_NONE, and 0 without a materials table.
  set->material_count = m.materials ? (m.material_count < MATERIAL_NONE ? m.material_count : MATERIAL_NONE) : 0;
  set->step_tables = pointer_array(pool, set->material_count);
  set->jump_tables = pointer_array(pool, set->material_count);
  // Null arrays are normal when the count is 0, so only a positive count makes them a failure.
  if (set->material_count > 0 && (!set->step_tables || !set->jump_tables)) {
    msg_set("No room for the footstep set \"%s\" in \"%s\"", name, pool->name());
    *out_of_memory = true;
    return false;
  }
  // A missing control element is logged but does not refuse the set; its lookups of that kind give
  // -1.
  if (const xml_node* steps = xtbl_get_required(element, "FootstepsControl")) {
    read_step_definitions(set, steps, pool);
  } else {
    debug_printf("%s\n", thread_scratch_text());
  }
  if (const xml_node* jumps = xtbl_get_required(element, "JumpControl")) {
    read_jump_definitions(set, jumps, pool);
  } else {
    debug_printf("%s\n", thread_scratch_text());
  }
  return true;
}

// The table check: the sets read into a scratch pool (without the materials table every definition
// is skipped, so only the sets themselves are checked).
bool footsteps_check(const xml_node* parsed, const char* label) {
  // Static keeps these 65536 bytes off the stack, but all calls share them, so checks must not
  // overlap.
  alignas(16) static uint8_t buffer[1 << 16];
  mempool pool(buffer, sizeof buffer, "footsteps check", 8);
  int refused = 0;
  bool ok = footsteps_read(parsed, label, &pool, &refused);
  if (ok && refused > 0) {
    msg_set("The footstep table \"%s\": %d sets refused", label, refused);
    ok = false;
  }
  // footsteps_read published pointers into the scratch buffer, so they are withdrawn before
  // returning. Running the check therefore also drops sets loaded earlier.
  footsteps_clear();
  return ok;
}

// The slot of the material's table, -1 without one.
int32_t slot_value(int32_t* const* array, int material_count, int material, int slot) {
  // The slot is not checked here; the public lookups limit foot, gait, shape type and kind
  // beforehand.
  if (!array || material < 0 || material >= material_count || !array[material]) return -1;
  return array[material][slot];
}

// The fallback works per slot: a material with its own table still borrows the default material's
// value where its slot is -1. For the default material itself a second try would repeat the first,
// so it ends at -1.
int32_t lookup(const footstep_set* set, int32_t* const* array, int material, int slot) {
  if (!set || !array) return -1;
  const int32_t own = slot_value(array, set->material_count, material, slot);
  if (own != -1) return own;
  const int fallback = materials_main().default_material_id;
  if (material == fallback) return -1;
  return slot_value(array, set->material_count, fallback, slot);
}

}  // namespace

bool footsteps_read(const xml_node* parsed, const char* label, mempool_base* pool, int* refused) {
  if (refused) *refused = 0;
  // Clearing first means that a failed allocation leaves no old sets in place.
  footsteps_clear();
  const int count = xml_count_children(parsed, "Footsteps");
  if (count == 0) return true;
  void* memory = pool->allocate(sizeof(footstep_set) * static_cast<size_t>(count), alignof(footstep_set));
  if (!memory) {
    msg_set("No room for %d footstep sets in \"%s\"", count, pool->name());
    return false;
  }
  footstep_set* sets = static_cast<footstep_set*>(memory);
  int kept = 0;
  bool out_of_memory = false;
  for (const xml_node* e = xml_find_child(parsed, "Footsteps"); e && kept < count && !out_of_memory;
       e = xml_find_next(parsed, e, "Footsteps")) {
    // A refused set does not advance kept, so the next one is constructed afresh in the same place
    // and the kept sets stay contiguous.
    footstep_set* set = new (&sets[kept]) footstep_set();
    if (read_set(set, e, pool, &out_of_memory)) {
      ++kept;
      continue;
    }
    debug_printf("%s (line %d): %s\n", label, e->line, thread_scratch_text());
    if (refused) ++*refused;
  }
  tables().sets = sets;
  tables().count = kept;
  // Running out of room returns false, yet the sets completed before it are published. Refused
  // sets alone do not make the read fail; they are only counted.
  return !out_of_memory;
}

bool footsteps_load(mempool_base* pool) {
  if (!pool) pool = static_memory_pool();
  if (!pool) {
    msg_set("The static memory pool is not made yet");
    return false;
  }
  xml_node* parsed = xtbl_open(FOOTSTEPS_TABLE_FILE);
  if (!parsed) return false;
  const bool ok = footsteps_read(parsed, FOOTSTEPS_TABLE_FILE, pool);
  // The tree can be closed after either result, since sets hold copied names and numbers, not
  // pointers into it.
  xtbl_close(parsed);
  return ok;
}

// Only forgets the sets; their memory stays with the pool.
void footsteps_clear() {
  tables().sets = nullptr;
  tables().count = 0;
}

int footstep_set_count() { return tables().count; }

const footstep_set* footstep_set_at(int index) {
  return index >= 0 && index < tables().count ? &tables().sets[index] : nullptr;
}

// Ignores case, and the first of several equal names wins.
const footstep_set* footstep_set_find(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < tables().count; ++i)
    if (strcasecmp(tables().sets[i].name, name) == 0) return &tables().sets[i];
  return nullptr;
}

int32_t footstep_step_effect(const footstep_set* set, int material, int foot, int shape_type, int gait) {
  if (foot < 0 || foot > 1 || gait < 0 || gait > 1 || shape_type < 0 || shape_type >= FOOTSTEP_SHAPE_TYPES) return -1;
  // Pole (2), right foot (1), running (1) gives slot 2 * 4 + 1 * 2 + 1 = 11. The material's range
  // is left to slot_value, so a bad material falls back to the default one.
  return set ? lookup(set, set->step_tables, material, shape_type * 4 + foot * 2 + gait) : -1;
}

int32_t footstep_jump_effect(const footstep_set* set, int material, int shape_type, int kind) {
  if (kind < 0 || kind > 1 || shape_type < 0 || shape_type >= FOOTSTEP_SHAPE_TYPES) return -1;
  // Two slots per shape: landing (1) on Catwalk (4) is 4 * 2 + 1 = 9.
  return set ? lookup(set, set->jump_tables, material, shape_type * 2 + kind) : -1;
}

int footstep_shape_type(const char* name) {
  const int found = name ? str_list_find_nocase(SHAPE_TYPE_NAMES, FOOTSTEP_SHAPE_TYPES, name) : -1;
  // A null or unknown name becomes 0, Solid, so the result is always a usable shape index.
  return found < 0 ? 0 : found;
}

bool footsteps_check_register() { return table_check_register(FOOTSTEPS_TABLE_FILE, footsteps_check); }
