#pragma once
// The kit's memory as the game runs it: the "Physkit" arena figures, the reserved solver block
// sizes, the memory listener, and the watch-dog that destroys the least important physical objects
// (highest auto-removal level first) when the arena runs low.

#include <cstddef>
#include <cstdint>

#include "base/timestamp.h"

struct kit_world;

constexpr uint64_t PHYSICS_ARENA_SIZE = 20971520;
constexpr uint64_t PHYSICS_ARENA_SIZE_FIGURE = PHYSICS_ARENA_SIZE - 102400;
constexpr uint64_t PHYSICS_ARENA_SOFT_LIMIT = PHYSICS_ARENA_SIZE - 2097152;
constexpr uint64_t PHYSICS_WATCH_DOG_MIN_FREE = 2097152;
constexpr uint64_t PHYSICS_LARGEST_BLOCK_MIN = 0x80000;  // below this the watch-dog runs again
constexpr uint64_t PHYSICS_MAIN_STACK_SIZE = 0x80000;
constexpr uint64_t PHYSICS_WORKER_STACK_SIZE = 262144;
constexpr int PHYSICS_WATCH_DOG_MAX_REMOVALS = 50;
constexpr int PHYSICS_WATCH_DOG_RETRY_MS = 500;
constexpr int PHYSICS_AUTO_REMOVE_TOP_LEVEL = 5;

// The reserved solver blocks: sizes and counts.
struct physics_solver_block {
  uint32_t size;
  int count;
};
constexpr int PHYSICS_SOLVER_BLOCK_KINDS = 7;
extern const physics_solver_block PHYSICS_SOLVER_BLOCKS[PHYSICS_SOLVER_BLOCK_KINDS];
// The biggest reserved size (at least 1,038,336 once the memory is set up).
extern uint64_t physics_largest_solver_block;

struct physics_memory_figures {
  uint64_t used = 0;
  uint64_t total_free = 0;
  // The greater of the largest free block and the size figure less the bytes allocated.
  uint64_t largest_block = 0;
};
void physics_memory_get_figures(physics_memory_figures* out);

// Start and stop the kit's memory and base system; false with a reason when the kit refuses.
bool physics_memory_init();
void physics_memory_shutdown();
// Before a step: the watch-dog when memory is short; garbage collection a frame after a pass that
// removed something. Nothing in a multiplayer match.
void physics_memory_check();

// The watch-dog: its retry time and the frame of its last successful pass (-1 none).
struct physics_watch_dog_state {
  timestamp retry;
  int64_t last_pass_frame = -1;
};
extern physics_watch_dog_state g_physics_watch_dog;
// (5 x free - 10 MB) / 2 MB, rounded down, limited to 0..4.
int physics_watch_dog_floor_level(uint64_t free_bytes);
// One pass over the world's islands; the number of objects destroyed.
int physics_watch_dog_free_memory(kit_world* world);

// An island of the kit's island view.
struct physics_island_ref {
  bool active = false;
  int index = 0;
};
// Destroys the owners of the island's entities at or above `level` (last entity first), stopping
// at `limit` removals; entities without owners count too. `skipped_level` (may be null) receives
// the highest level below `level` seen, or 0.
int physics_remove_island_entities(kit_world* world, physics_island_ref island, int level, int limit,
                                   int* skipped_level);
// Up to `count` removals from the island, highest auto-removal level first.
int physics_trim_island(kit_world* world, int count, physics_island_ref island);

// Whether the kit may take another body: false, with a reason, while it cannot provide the
// watch-dog's minimum free memory, so that the arena never runs out under new bodies. The first
// refusal of a shortage also says one warning (once per run: say_once); a body admitted again ends the shortage.
constexpr const char* PHYSICS_NO_BODIES_CAUSE = "physics memory: no new bodies";
bool physics_memory_admits_body();
// True while the shortage lasts (its warning said): a caller whose body was refused for it need
// not say the same reason again.
bool physics_memory_refusing_bodies();

// The listener's reaction to a refused allocation: warning level 2 and the emergency release.
// Its pair of lines (the figures before and after the release) is said once per shortage cause
// (say_once), however many steps the shortage lasts.
constexpr const char* PHYSICS_LOW_MEMORY_CAUSE = "physics memory: running low";
void physics_memory_cannot_allocate(uint64_t requested_bytes);
// How many times the kit reported running low since start-up.
int physics_memory_shortages();
// After a run that ran short: "zvk: physics memory: ..." with the kit's peak, its use at the end
// and its budget (kit_memory_statistics), and the count of shortages; nothing otherwise.
void physics_memory_exit_line();
void physics_memory_emergency_release();
// "1,234,567" style numbers in the statistics lines; the line as formatted last.
const char* physics_memory_last_line();

// The kit's system allocation routines while the world exists: the game heap under the tag
// "physkit_mem_alloc". A failed allocation formats its line and ends through the fatal path.
void* physics_alloc(size_t size, size_t alignment);
// True once an allocation failed for good (the kit is then left alone).
bool physics_memory_failed();
void physics_free(void* block);
