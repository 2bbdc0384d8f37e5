#pragma once
// Stress and collapse: a background pass, one building at a time over many frames, walks the
// building's piece graph from its supports (world anchors, pieces resting on other buildings),
// carries every piece's weight (and the weight of objects resting on it) down layer by layer,
// and compares each layer's load with the strength of the links that carry it. Where a layer
// cannot hold, its links below break through link-broken requests; the fracture pass then lets
// the part above fall away. The same pass drives the creaking of stressed buildings: stress
// stimuli, the camera shake, small effect events and a stress episode that brings the building
// back sooner.
//
// Buildings wait in three rings (queue, in progress, parked); the stage machine (1 pick, 2 gather,
// 3 support walk, 4 external loads, 5 carry loads, 6 evaluate, 7 finish) runs once a frame from
// the destruction manager's update with the budget of the current "zvk_stress_controls.xtbl"
// entry. Main thread; the rings are guarded by one re-entrant critical section.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class zvk_mover;
struct xml_node;

constexpr int STRESS_CONTROLS_MAX = 4;
constexpr int STRESS_CONTROL_NAME_SIZE = 32;
constexpr int STRESS_NODE_POOL_SIZE = 2800;
constexpr int STRESS_RECHECK_BUDGET = 100;
constexpr int STRESS_EXTERNAL_OBJECTS_MAX = 100;
constexpr int STRESS_DOWN_LINKS_MAX = 256;
constexpr int32_t STRESS_WEAK_LINK_LIMIT = 32768;  // random draws are 0..32767
constexpr int32_t STRESS_LEVEL_MAX = 9;
// zvk_flags of the stress pass.
constexpr uint32_t ZVK_STRESS_EPISODE = 0x1;
constexpr uint32_t ZVK_NO_STRESS_STIMULUS = 0x1000;
// Piece marks of the walk.
constexpr uint32_t PIECE_STATE_REACHED = 0x200;
constexpr uint32_t PIECE_STATE_PARITY = 0x400;
// Chunk piece flag of pieces that neither carry nor count load.
constexpr uint8_t PIECE_NO_LOAD = 0x20;

enum stress_stage : int {
  STRESS_PICK = 1,
  STRESS_GATHER = 2,
  STRESS_WALK = 3,
  STRESS_EXTERNAL = 4,
  STRESS_CARRY = 5,
  STRESS_EVALUATE = 6,
  STRESS_FINISH = 7,
};

struct stress_control {
  char name[STRESS_CONTROL_NAME_SIZE] = {};
  int32_t objects_per_frame = 0;
  int32_t repeat_delay_min = 0;
  int32_t repeat_delay_max = 0;
  float force_scalar = 1.0f;
  float parent_yield_scalar = 1.0f;  // read and kept
};

// Used when the table has no entry at all.
constexpr stress_control STRESS_CONTROL_BUILT_IN = {"Built-in", 50, 4000, 12000, 1.0f, 1.0f};

// Reads "zvk_stress_controls.xtbl" (at most 4 "Stress_Control" elements). Without a "Default"
// entry the first entry serves (with a message), and without any the built-in values.
bool stress_controls_load();
bool stress_controls_read(const xml_node* table);
// Registers the table with the table check (app/table_check.h); false when the registry refuses.
bool stress_controls_check_register();
int stress_control_find(const char* name);
int stress_control_count();
// The entry the stages read their budgets from (never null).
const stress_control* stress_control_current();

// World start: nothing current, empty rings, stage 1, all nodes free.
void stress_reset();
// Asks for a pass (see the rings above); false when nothing changed.
bool stress_register(zvk_mover* mover, bool forced, bool by_distance);
// Takes the building out of every ring (finishing its pass when it is in progress).
bool stress_unregister(zvk_mover* mover);
bool stress_is_registered(zvk_mover* mover);
// Runs the current stage once.
void stress_update();

// State for tests and the destruction manager.
int stress_stage_now();
zvk_mover* stress_current();
int stress_ring_count(int ring);  // building_ring
zvk_mover* stress_ring_head(int ring);
int stress_nodes_free();
// Lifts the per-frame budget (benchmarks, tools); 0 restores it.
void stress_set_budget_override(int32_t budget);
// Decreases the episode's stress level by one step (the destruction manager, when the timer ran).
void stress_level_decay(zvk_mover* mover);

// The lever of a load at `centre` carried by a piece (its box) through a neighbour (its centre).
float stress_lever(const vector3& box_min, const vector3& box_max, const vector3& centre, const vector3& neighbour);

// What the pass calls elsewhere; defaults: none forbid, nothing raised, the "building_stress"
// camera shake (through the world's camera hooks), the program's random numbers.
struct stress_hooks {
  void (*stimulus)(zvk_mover* mover, float sum);
  void (*shake)(float strength);
  // The material's size class for a stress ratio (of the material effects); 2 allows all.
  int (*size_class)(uint8_t material, float ratio);
  void (*material_effect)(zvk_mover* mover, uint32_t piece, int size_class, int delay_ms);
  int32_t (*random_range)(int32_t min, int32_t max);  // inclusive
};
stress_hooks& stress_hooks_get();
void stress_hooks_reset();
