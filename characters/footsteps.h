#pragma once
// The footstep table ("footsteps.xtbl"): named footstep sets, each with four foley sounds and, per
// destruction material, the effects of steps (by shape type, foot and gait) and of jumps and
// landings (by shape type and kind). A character names its set; the callers decide when a step
// or a landing happens and ask here which effect it plays.

#include <cstddef>
#include <cstdint>

class mempool_base;
struct xml_node;

constexpr const char* FOOTSTEPS_TABLE_FILE = "footsteps.xtbl";
constexpr size_t FOOTSTEP_NAME_SIZE = 20;  // 19 characters and the terminating zero
constexpr int FOOTSTEP_SHAPE_TYPES = 5;    // "Solid", "Sheet", "Pole", "Fence", "Catwalk"
constexpr int FOOTSTEP_STEP_SLOTS = FOOTSTEP_SHAPE_TYPES * 4;
constexpr int FOOTSTEP_JUMP_SLOTS = FOOTSTEP_SHAPE_TYPES * 2;

enum footstep_foot { FOOTSTEP_LEFT, FOOTSTEP_RIGHT };
enum footstep_gait { FOOTSTEP_WALKING, FOOTSTEP_RUNNING };
enum footstep_jump_kind { FOOTSTEP_JUMP, FOOTSTEP_LAND };

struct footstep_set {
  char name[FOOTSTEP_NAME_SIZE] = {};
  int32_t walk_foley = -1;
  int32_t run_foley = -1;
  int32_t jump_foley = -1;
  int32_t land_foley = -1;
  // One pointer per destruction material (null where the material has no table): 20 effect
  // indices (shape type x 4 + foot x 2 + gait) or 10 (shape type x 2 + kind), -1 for none.
  int32_t** step_tables = nullptr;
  int32_t** jump_tables = nullptr;
  int32_t material_count = 0;  // entries of both arrays
};

// Reads "footsteps.xtbl" into records from `pool` (the static memory pool when null), replacing
// the sets read before. False, with the table reader's reason, when the file is missing or invalid
// or the pool has no room for the sets.
bool footsteps_load(mempool_base* pool);
// Reads a parsed table as footsteps_load does. A refused set (a name of 20 characters or more) is
// written as a debug line and counted in `refused` (may be null).
bool footsteps_read(const xml_node* parsed, const char* label, mempool_base* pool, int* refused = nullptr);
// Forgets every set (their memory belongs to the pool they came from).
void footsteps_clear();

int footstep_set_count();
const footstep_set* footstep_set_at(int index);
// The set of that name (any case), null for none.
const footstep_set* footstep_set_find(const char* name);

// The effect of a step, -1 for none. A material without a value for the slot falls back to the
// default destruction material's table; the default material has no further fallback.
int32_t footstep_step_effect(const footstep_set* set, int material, int foot, int shape_type, int gait);
// The effect of a jump (kind 0) or landing (kind 1), with the same fallback.
int32_t footstep_jump_effect(const footstep_set* set, int material, int shape_type, int kind);

// 0..4 for the shape-type names (any case); 0 ("Solid") for any other text.
int footstep_shape_type(const char* name);

// Registers the table check of the footstep table (characters' registry).
bool footsteps_check_register();
